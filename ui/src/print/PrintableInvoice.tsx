// The printed invoice: the business header, the number padded to six digits,
// who is billed, the lines, the totals and what is still due after payments
// and credit notes.
import { Button } from "../components/ui/button";
import { lineAmountCents } from "../lib/discount";
import { formatMoney } from "../lib/format";
import { balanceOf, invoiceNumber } from "../lib/invoices";
import { cn } from "../lib/utils";
import { BusinessHeader } from "./BusinessHeader";
import { PrintableDocument } from "./printDocument";
import { taxRowLabel } from "./SaleReceipt";

export interface PrintableInvoiceItem {
  description: string;
  qty: number;
  unitPriceCents: number;
}

export interface PrintableInvoiceProps {
  invoiceId: number;
  customerName: string;
  invoiceDate: string;
  dueDate: string | null;
  items: readonly PrintableInvoiceItem[];
  discountCents: number;
  taxCents?: number;
  taxRateBps?: number;
  taxLabel?: string;
  totalCents: number;
  amountPaidCents: number;
  // What credit notes took off; shown only when there is some.
  amountCreditedCents?: number;
  onClose?: () => void;
}

function TotalLine({ label, amount, className }: { label: string; amount: string; className?: string }) {
  return (
    <div className={cn("flex justify-between gap-8", className)}>
      <span>{label}</span>
      <span className="tabular-nums">{amount}</span>
    </div>
  );
}

export function PrintableInvoice({
  invoiceId,
  customerName,
  invoiceDate,
  dueDate,
  items,
  discountCents,
  taxCents = 0,
  taxRateBps = 0,
  taxLabel = "Tax",
  totalCents,
  amountPaidCents,
  amountCreditedCents = 0,
  onClose,
}: PrintableInvoiceProps) {
  const subtotal = totalCents - taxCents + discountCents;
  const due = balanceOf({
    total_cents: totalCents,
    amount_paid_cents: amountPaidCents,
    amount_credited_cents: amountCreditedCents,
  });
  const actions = onClose && (
    <Button variant="outline" onClick={onClose}>
      Close
    </Button>
  );
  return (
    <PrintableDocument kind="invoice" documentId={invoiceId} actions={actions}>
      <BusinessHeader />
      <div className="mb-4 flex items-start justify-between gap-4">
        <p className="text-3xl font-black tracking-tight">INVOICE</p>
        <div className="text-right text-xs text-muted-foreground">
          <p>{`No. ${invoiceNumber(invoiceId)}`}</p>
          <p>{`Date: ${invoiceDate}`}</p>
          {dueDate && <p>{`Due: ${dueDate}`}</p>}
        </div>
      </div>
      <div className="mb-4">
        <p className="font-bold">Billed to:</p>
        <p>{customerName}</p>
      </div>
      <table className="mb-4 w-full text-left">
        <thead>
          <tr className="border-b">
            <th className="py-1 font-medium">Item</th>
            <th className="py-1 text-right font-medium">Quantity</th>
            <th className="py-1 text-right font-medium">Price</th>
            <th className="py-1 text-right font-medium">Amount</th>
          </tr>
        </thead>
        <tbody>
          {items.map((item, index) => (
            <tr key={index} className="border-b border-dashed">
              <td className="py-1">{item.description}</td>
              <td className="py-1 text-right tabular-nums">{item.qty}</td>
              <td className="py-1 text-right tabular-nums">{formatMoney(item.unitPriceCents)}</td>
              <td className="py-1 text-right tabular-nums">{formatMoney(lineAmountCents(item.unitPriceCents, item.qty))}</td>
            </tr>
          ))}
        </tbody>
      </table>
      <div className="ml-auto flex w-64 flex-col gap-1">
        <TotalLine label="Subtotal" amount={formatMoney(subtotal)} />
        {discountCents > 0 && <TotalLine label="Discount" amount={"-" + formatMoney(discountCents)} />}
        {taxCents > 0 && <TotalLine label={taxRowLabel(taxLabel, taxRateBps)} amount={formatMoney(taxCents)} />}
        <TotalLine label="Total" amount={formatMoney(totalCents)} className="border-t pt-1 font-bold" />
        <TotalLine label="Paid" amount={formatMoney(amountPaidCents)} />
        {amountCreditedCents > 0 && <TotalLine label="Credited" amount={formatMoney(amountCreditedCents)} />}
        {due > 0 ? (
          <TotalLine label="Balance Due" amount={formatMoney(due)} className="font-bold text-red-700" />
        ) : (
          <TotalLine label="Paid in Full" amount={formatMoney(due)} className="font-bold text-emerald-700" />
        )}
      </div>
      <p className="mt-6 text-xs text-muted-foreground">Note: Thank you for your business.</p>
    </PrintableDocument>
  );
}
