// The receipt of a sale: shown by the register after checkout and from a
// sale's journal entry.
import type { ReactNode } from "react";

import { Button } from "../components/ui/button";
import { grandTotal, lineAmountCents } from "../lib/discount";
import { formatBps, formatMoney } from "../lib/format";
import type { PaymentMethod } from "../lib/records";
import { BusinessHeader } from "./BusinessHeader";
import { AmountRow, Note, Section } from "./documentRows";
import { PrintableDocument } from "./printDocument";

export interface ReceiptItem {
  name: string;
  qty: number;
  priceCents: number;
}

export interface SaleReceiptProps {
  saleId: number;
  date: string;
  items: readonly ReceiptItem[];
  // Before discount and tax.
  totalCents: number;
  discountCents?: number;
  taxCents?: number;
  taxLabel?: string;
  taxRateBps?: number;
  paymentMethod: PaymentMethod;
  onStartNewOrder?: () => void;
  // At the register: the receipt scrolls inside the panel, its buttons stay in view.
  fitted?: boolean;
}

const PAID_BY: Record<PaymentMethod, string> = { cash: "Cash", mobile_money: "Mobile Money" };

// "VAT (5%)", or the label alone when the rate is not known.
export function taxRowLabel(taxLabel: string, taxRateBps: number): string {
  return taxRateBps > 0 ? `${taxLabel} (${formatBps(taxRateBps)})` : taxLabel;
}

export function SaleReceipt({
  saleId,
  date,
  items,
  totalCents,
  discountCents = 0,
  taxCents = 0,
  taxLabel = "Tax",
  taxRateBps = 0,
  paymentMethod,
  onStartNewOrder,
  fitted = false,
}: SaleReceiptProps) {
  const actions: ReactNode = onStartNewOrder && <Button onClick={onStartNewOrder}>Start new order</Button>;
  return (
    <PrintableDocument
      kind="receipt"
      documentId={saleId}
      actions={actions}
      scrollBody={fitted}
      className={fitted ? "flex-1" : undefined}
    >
      <BusinessHeader />
      <Note>{`Sale #${saleId} — ${date}`}</Note>
      <Section>
        {items.map((item, index) => (
          <AmountRow
            key={index}
            label={`${item.name} × ${item.qty}`}
            amount={formatMoney(lineAmountCents(item.priceCents, item.qty))}
          />
        ))}
      </Section>
      <Section>
        <AmountRow label="Subtotal" amount={formatMoney(totalCents)} />
        {discountCents > 0 && <AmountRow label="Discount" amount={"-" + formatMoney(discountCents)} />}
        {taxCents > 0 && <AmountRow label={taxRowLabel(taxLabel, taxRateBps)} amount={formatMoney(taxCents)} />}
      </Section>
      <Section>
        <AmountRow
          className="font-bold"
          label="Total"
          amount={formatMoney(grandTotal(totalCents, discountCents, taxCents))}
        />
      </Section>
      <Note className="mt-2">{`Paid by ${PAID_BY[paymentMethod]}`}</Note>
      <Note>Thank you for your business</Note>
    </PrintableDocument>
  );
}
