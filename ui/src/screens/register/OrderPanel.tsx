// The register view of the order panel: the order's lines (or the last
// sale's receipt), the discount, tax and total, the numpad, and the way on
// to payment.
import { Keyboard, Minus, Plus, X } from "lucide-react";

import { Button } from "../../components/ui/button";
import { DiscountInput } from "../../components/ui/discount-input";
import type { DiscountState } from "../../lib/discount";
import { formatBps, formatMoney } from "../../lib/format";
import { availableAt, type OrderFigures, type OrderLine } from "../../lib/register";
import type { FulfillmentLocation } from "../../lib/records";
import { cn } from "../../lib/utils";
import { SaleReceipt, type SaleReceiptProps } from "../../print/SaleReceipt";
import { Numpad } from "./Numpad";

export interface OrderPanelProps {
  lines: readonly OrderLine[];
  figures: OrderFigures;
  selectedId: number | null;
  onSelect: (line: OrderLine) => void;
  onStep: (productId: number, step: 1 | -1) => void;
  onRemove: (productId: number) => void;
  onLocation: (productId: number, location: FulfillmentLocation) => void;
  discount: DiscountState;
  onDiscount: (discount: DiscountState) => void;
  showNumpad: boolean;
  onToggleNumpad: () => void;
  quantityText: string;
  onQuantityText: (text: string) => void;
  receipt: SaleReceiptProps | null;
  onContinue: () => void;
}

const LOCATIONS: { location: FulfillmentLocation; label: string }[] = [
  { location: "store", label: "Store" },
  { location: "warehouse", label: "Warehouse" },
];

export function OrderPanel(props: OrderPanelProps) {
  const { lines, figures, receipt } = props;
  return (
    <div className="flex min-h-0 flex-1 flex-col gap-3">
      <div className={cn("min-h-0 flex-1", receipt ? "flex flex-col" : "overflow-y-auto")}>
        {receipt ? (
          <SaleReceipt {...receipt} fitted />
        ) : lines.length === 0 ? (
          <p className="py-8 text-center text-sm text-muted-foreground">Tap a product to start an order.</p>
        ) : (
          <ul className="flex flex-col gap-2" aria-label="Order">
            {lines.map((line, index) => (
              <OrderRow key={line.product.id} line={line} amount={figures.lineAmounts[index]} {...props} />
            ))}
          </ul>
        )}
      </div>

      {!receipt && (
        <div className="flex flex-col gap-1 border-t pt-3 text-sm">
          <div className="flex items-center justify-between gap-2">
            <label htmlFor="register-discount">Discount</label>
            <DiscountInput id="register-discount" value={props.discount} onChange={props.onDiscount} />
          </div>
          {figures.discount > 0 && (
            <p className="text-right text-xs text-emerald-700">{`You're taking ${formatMoney(figures.discount)} off`}</p>
          )}
          {figures.tax > 0 && (
            <div className="flex justify-between text-muted-foreground">
              <span>{`${figures.taxLabel} (${formatBps(figures.taxRateBps)})`}</span>
              <span>{formatMoney(figures.tax)}</span>
            </div>
          )}
          {lines.length > 0 && (
            <div className="flex justify-between text-base font-bold">
              <span>Total</span>
              <span data-testid="order-total">{formatMoney(figures.total)}</span>
            </div>
          )}
        </div>
      )}

      <Button variant="ghost" size="sm" className="self-start" onClick={props.onToggleNumpad}>
        <Keyboard aria-hidden="true" />
        {props.showNumpad ? "Hide numpad" : "Show numpad"}
      </Button>
      {props.showNumpad && (
        <div className="flex flex-col gap-1">
          <Numpad
            value={props.quantityText}
            onChange={props.onQuantityText}
            disabled={props.selectedId === null}
            resetToken={props.selectedId}
          />
          {props.selectedId === null && (
            <p className="text-xs text-muted-foreground">Select an order line above to adjust its quantity.</p>
          )}
        </div>
      )}

      <Button size="lg" disabled={lines.length === 0} onClick={props.onContinue}>
        {`Continue to Payment — ${formatMoney(lines.length === 0 ? 0 : figures.total)}`}
      </Button>
    </div>
  );
}

function OrderRow({
  line,
  amount,
  selectedId,
  onSelect,
  onStep,
  onRemove,
  onLocation,
  showNumpad,
}: OrderPanelProps & { line: OrderLine; amount: number }) {
  const id = line.product.id;
  const selected = selectedId === id;
  return (
    <li
      className={cn("flex flex-col gap-2 rounded-md border p-2", selected && "border-primary bg-accent")}
      aria-current={selected || undefined}
    >
      <div className="flex items-center gap-1">
        <button type="button" className="flex flex-1 justify-between gap-2 text-left text-sm" onClick={() => onSelect(line)}>
          <span>{`${line.product.name} × ${line.qty}`}</span>
          <span className="font-medium tabular-nums">{formatMoney(amount)}</span>
        </button>
        {!showNumpad && (
          <>
            <Button variant="outline" size="icon" className="size-7" aria-label="Decrease quantity" onClick={() => onStep(id, -1)}>
              <Minus aria-hidden="true" />
            </Button>
            <Button variant="outline" size="icon" className="size-7" aria-label="Increase quantity" onClick={() => onStep(id, 1)}>
              <Plus aria-hidden="true" />
            </Button>
          </>
        )}
        <Button variant="ghost" size="icon" className="size-7" aria-label="Remove line" onClick={() => onRemove(id)}>
          <X aria-hidden="true" />
        </Button>
      </div>
      <div className="flex items-center gap-2 text-xs">
        <div className="inline-flex overflow-hidden rounded-md border" role="group" aria-label="Take from">
          {LOCATIONS.map(({ location, label }) => (
            <button
              key={location}
              type="button"
              aria-pressed={line.fulfillmentLocation === location}
              onClick={() => onLocation(id, location)}
              className={cn(
                "px-2 py-1 transition-colors",
                line.fulfillmentLocation === location ? "bg-primary text-primary-foreground" : "bg-background hover:bg-accent",
              )}
            >
              {label}
            </button>
          ))}
        </div>
        <span className="text-muted-foreground">{`${availableAt(line.product, line.fulfillmentLocation)} available`}</span>
      </div>
    </li>
  );
}
