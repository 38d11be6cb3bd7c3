// The catalogue as buttons, and the scan field above it. The grid is
// memoised: the order changing under it does not redraw thousands of
// buttons.
import { memo, useEffect, useMemo, useRef, useState, type RefObject } from "react";

import { Badge } from "../../components/ui/badge";
import { Input } from "../../components/ui/input";
import { LoadFailure } from "../../components/ui/load-failure";
import { failureText } from "../../gate/errorText";
import { formatMoney } from "../../lib/format";
import { MISS_MESSAGE_MS, missMessage, skuIndex } from "../../lib/register";
import type { Product } from "../../lib/records";

export const ProductGrid = memo(function ProductGrid({
  products,
  onAdd,
}: {
  products: readonly Product[];
  onAdd: (product: Product) => void;
}) {
  return (
    <div className="grid grid-cols-2 gap-3 md:grid-cols-3 xl:grid-cols-4">
      {products.map((product) => (
        <button
          key={product.id}
          type="button"
          onClick={() => onAdd(product)}
          className="flex flex-col items-start gap-1 rounded-lg border bg-card p-3 text-left shadow-xs transition-colors hover:bg-accent focus-visible:ring-[3px] focus-visible:ring-ring/50 focus-visible:outline-none"
        >
          <span className="line-clamp-2 font-medium">{product.name}</span>
          <span className="text-sm font-semibold text-primary">{formatMoney(product.price_cents)}</span>
          <span className="text-xs text-muted-foreground">{`${product.stock_qty} in stock`}</span>
        </button>
      ))}
    </div>
  );
});

export function CatalogueFailure({ error, onRetry }: { error: unknown; onRetry: () => void }) {
  return <LoadFailure error={failureText(error)} onRetry={onRetry} />;
}

// Enter looks the text up as a whole SKU; a miss says so for two seconds.
export function SkuForm({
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
}

