// The catalogue as buttons, and the scan field above it. A change of the
// order draws none of the grid: each card is memoised on its product, which
// the catalogue's re-read keeps as the same object while it is unchanged,
// and only the rows in view are drawn at all, so a tap or a scan costs the
// same with 200 products or 20,000.
import { memo, useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, type RefObject } from "react";

import { Badge } from "../../components/ui/badge";
import { Input } from "../../components/ui/input";
import { LoadFailure } from "../../components/ui/load-failure";
import { failureText } from "../../gate/errorText";
import { formatMoney } from "../../lib/format";
import { gridWindow, type GridLayout } from "../../lib/gridWindow";
import { MISS_MESSAGE_MS, missMessage, skuIndex } from "../../lib/register";
import type { Product } from "../../lib/records";
import { cn } from "../../lib/utils";

export const ProductGrid = memo(function ProductGrid({
  products,
  onAdd,
  className,
}: {
  products: readonly Product[];
  onAdd: (product: Product) => void;
  className?: string;
}) {
  const scroller = useRef<HTMLDivElement | null>(null);
  const grid = useRef<HTMLDivElement | null>(null);
  const [layout, setLayout] = useState<GridLayout | null>(null);
  const [scrollTop, setScrollTop] = useState(0);

  // Cards are all of one height, so the first drawn one measures every row;
  // the columns are those the grid's breakpoints chose for this width.
  const measure = useCallback(() => {
    const measured = scroller.current && grid.current ? measureGrid(scroller.current, grid.current) : null;
    setLayout((current) => (sameLayout(current, measured) ? current : measured));
  }, []);
  useLayoutEffect(measure);
  // The window's size, and the cards' with the text size chosen in Settings.
  useEffect(() => {
    if (!scroller.current || !grid.current || typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(measure);
    observer.observe(scroller.current);
    observer.observe(grid.current);
    return () => observer.disconnect();
  }, [measure]);

  // Only a scroll onto another row draws anything.
  const rowPitch = layout?.rowPitch ?? 0;
  const onScroll = () => {
    const top = scroller.current?.scrollTop ?? 0;
    setScrollTop(rowPitch > 0 ? Math.floor(top / rowPitch) * rowPitch : top);
  };

  const drawn = gridWindow(products.length, layout, scrollTop);
  return (
    <div
      ref={scroller}
      onScroll={onScroll}
      data-testid="product-grid"
      className={cn("overflow-y-auto [overflow-anchor:none]", className)}
    >
      <div style={layout ? { height: drawn.totalHeight, paddingTop: drawn.offsetTop } : undefined}>
        <div ref={grid} className="grid grid-cols-2 gap-3 md:grid-cols-3 xl:grid-cols-4">
          {products.slice(drawn.start, drawn.end).map((product) => (
            <ProductCard key={product.id} product={product} onAdd={onAdd} />
          ))}
        </div>
      </div>
    </div>
  );
});

// One height for every card, whatever the length of the name, so that the
// rows can be placed without drawing them.
const ProductCard = memo(function ProductCard({ product, onAdd }: { product: Product; onAdd: (product: Product) => void }) {
  return (
    <button
      type="button"
      onClick={() => onAdd(product)}
      className="flex h-30 flex-col items-start gap-1 overflow-hidden rounded-lg border bg-card p-3 text-left shadow-xs transition-colors hover:bg-accent focus-visible:ring-[3px] focus-visible:ring-ring/50 focus-visible:outline-none"
    >
      <span className="line-clamp-2 leading-snug font-medium">{product.name}</span>
      <span className="mt-auto text-sm font-semibold text-primary">{formatMoney(product.price_cents)}</span>
      <span className="text-xs text-muted-foreground">{`${product.stock_qty} in stock`}</span>
    </button>
  );
});

function measureGrid(scroller: HTMLElement, grid: HTMLElement): GridLayout | null {
  const card = grid.firstElementChild;
  if (!(card instanceof HTMLElement)) return null;
  // Not rounded: a row pitch off by a fraction of a pixel adds up over thousands of rows.
  const height = card.getBoundingClientRect().height;
  if (height === 0) return null;
  const style = getComputedStyle(grid);
  const gap = Number.parseFloat(style.rowGap) || 0;
  return {
    columns: Math.max(1, style.gridTemplateColumns.split(" ").filter(Boolean).length),
    rowPitch: height + gap,
    gap,
    viewportHeight: scroller.clientHeight,
  };
}

function sameLayout(a: GridLayout | null, b: GridLayout | null): boolean {
  if (a === null || b === null) return a === b;
  return a.columns === b.columns && a.rowPitch === b.rowPitch && a.gap === b.gap && a.viewportHeight === b.viewportHeight;
}

export function CatalogueFailure({ error, onRetry }: { error: unknown; onRetry: () => void }) {
  return <LoadFailure error={failureText(error)} onRetry={onRetry} />;
}

// Enter looks the text up as a whole SKU in an index made once per read of
// the catalogue; a miss says so for two seconds.
export const SkuForm = memo(function SkuForm({
  products,
  onAdd,
  inputRef,
}: {
  products: readonly Product[];
  onAdd: (product: Product) => void;
  inputRef: RefObject<HTMLInputElement | null>;
}) {
  const [text, setText] = useState("");
  const [message, setMessage] = useState<string | null>(null);
  const index = useMemo(() => skuIndex(products), [products]);
  const timers = useRef(new Set<ReturnType<typeof setTimeout>>());
  useEffect(() => {
    const pending = timers.current;
    return () => pending.forEach(clearTimeout);
  }, []);

  return (
    <form
      className="flex flex-col gap-1"
      onSubmit={(event) => {
        event.preventDefault();
        const scanned = text.trim();
        setText("");
        inputRef.current?.focus();
        if (scanned === "") return;
        const found = index.get(scanned.toLowerCase());
        if (found) {
          setMessage(null);
          onAdd(found);
          return;
        }
        setMessage(missMessage(scanned));
        // Each miss clears whatever message stands when its own time is up.
        const timer = setTimeout(() => {
          timers.current.delete(timer);
          setMessage(null);
        }, MISS_MESSAGE_MS);
        timers.current.add(timer);
      }}
    >
      <div className="flex items-center gap-2">
        <Input
          ref={inputRef}
          aria-label="SKU"
          autoFocus
          autoComplete="off"
          placeholder="Scan barcode or type SKU, then Enter…"
          value={text}
          onChange={(event) => setText(event.target.value)}
        />
        <Badge variant="secondary">All</Badge>
      </div>
      {message && (
        <p role="status" className="text-sm text-destructive">
          {message}
        </p>
      )}
    </form>
  );
});
