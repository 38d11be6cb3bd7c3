// The slip of a refund, shown from a sale's refund history.
import type { ReactNode } from "react";

import { Button } from "../components/ui/button";
import { lineAmountCents, sumCents } from "../lib/discount";
import { formatMoney } from "../lib/format";
import { BusinessHeader } from "./BusinessHeader";
import { AmountRow, Note, Section } from "./documentRows";
import { PrintableDocument } from "./printDocument";
import { taxRowLabel, type ReceiptItem } from "./SaleReceipt";

export interface RefundReceiptProps {
  refundId: number;
  saleId: number;
  date: string;
  reason?: string | null;
  // Each line's refunded quantity at the sale line's unit price.
  items: readonly ReceiptItem[];
  // 0 for a refund stored without its breakdown.
  grossCents?: number;
  // The sale's discount on the refunded lines, which lowers what is paid back.
  discountCents?: number;
  taxCents?: number;
  totalCents?: number;
  taxLabel?: string;
  taxRateBps?: number;
  onClose?: () => void;
}

export function RefundReceipt({
  refundId,
  saleId,
  date,
  reason,
  items,
  grossCents = 0,
  discountCents = 0,
  taxCents = 0,
  totalCents = 0,
  taxLabel = "Tax",
  taxRateBps = 0,
  onClose,
}: RefundReceiptProps) {
  const itemAmounts = items.map((item) => lineAmountCents(item.priceCents, item.qty));
  const hasBreakdown = grossCents > 0;
  // A refund stored without its breakdown paid back what its lines list.
  const refunded = hasBreakdown ? totalCents : sumCents(itemAmounts);
  const actions: ReactNode = onClose && (
    <Button variant="outline" onClick={onClose}>
      Close
    </Button>
  );
  return (
    <PrintableDocument kind="refund" documentId={refundId} actions={actions}>
      <BusinessHeader />
      <p className="text-center font-bold text-destructive uppercase">Refund</p>
      <Note>{`Refund #${refundId} for Sale #${saleId} — ${date}`}</Note>
      {reason && <Note>{`Reason: ${reason}`}</Note>}
      <Section>
        {items.map((item, index) => (
          <AmountRow key={index} label={`${item.name} × ${item.qty}`} amount={"-" + formatMoney(itemAmounts[index])} />
        ))}
      </Section>
      {hasBreakdown && (discountCents > 0 || taxCents > 0) && (
        <Section className="text-muted-foreground">
          <AmountRow label="Subtotal" amount={"-" + formatMoney(grossCents)} />
          {discountCents > 0 && <AmountRow label="Discount" amount={"+" + formatMoney(discountCents)} />}
          {taxCents > 0 && <AmountRow label={taxRowLabel(taxLabel, taxRateBps)} amount={"-" + formatMoney(taxCents)} />}
        </Section>
      )}
      <Section>
        <AmountRow className="font-bold" label="Total Refunded" amount={"-" + formatMoney(refunded)} />
      </Section>
    </PrintableDocument>
  );
}
