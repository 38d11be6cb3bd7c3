// The printed purchase order: shown in a dialog over the detail and kept in
// the print area, under the business header of every printed document.
import { Button } from "../../components/ui/button";
import { Dialog, DialogContent, DialogDescription, DialogHeader, DialogTitle } from "../../components/ui/dialog";
import type { PurchaseOrderDetail } from "../../lib/commands";
import { formatMoney } from "../../lib/format";
import { stockValueCents } from "../../lib/products";
import { BusinessHeader } from "../../print/BusinessHeader";
import { AmountRow } from "../../print/documentRows";
import { PrintableDocument } from "../../print/printDocument";
import { orderNumber, statusText } from "./orderForms";

export function PurchaseOrderDocument({ order }: { order: PurchaseOrderDetail }) {
  return (
    <div className="flex flex-col gap-4">
      <BusinessHeader />
      <div className="flex items-start justify-between gap-4">
        <p className="text-2xl font-black tracking-tight">PURCHASE ORDER</p>
        <div className="text-right text-xs text-muted-foreground">
          <p>No. {orderNumber(order.id)}</p>
          <p>Date: {order.order_date}</p>
          <p>Status: {statusText(order.status)}</p>
        </div>
      </div>
      <p>
        <span className="font-bold">Supplier:</span> {order.supplier_name}
      </p>
      <table className="w-full text-left">
        <thead>
          <tr className="border-b">
            <th className="py-1 font-semibold">Item</th>
            <th className="py-1 text-right font-semibold">Quantity</th>
            <th className="py-1 text-right font-semibold">Unit Cost</th>
            <th className="py-1 text-right font-semibold">Amount</th>
          </tr>
        </thead>
        <tbody>
          {order.items.map((item) => (
            <tr key={item.id} className="border-b border-dashed">
              <td className="py-1">{item.product_name}</td>
              <td className="py-1 text-right tabular-nums">{item.qty}</td>
              <td className="py-1 text-right tabular-nums">{formatMoney(item.unit_cost_cents)}</td>
              <td className="py-1 text-right tabular-nums">{formatMoney(stockValueCents(item.unit_cost_cents, item.qty))}</td>
            </tr>
          ))}
        </tbody>
      </table>
      <AmountRow label="Total" amount={formatMoney(order.total_cents)} className="border-t pt-2 font-bold" />
    </div>
  );
}

export function PrintPurchaseOrderDialog({
  order,
  open,
  onOpenChange,
}: {
  order: PurchaseOrderDetail;
  open: boolean;
  onOpenChange: (open: boolean) => void;
}) {
  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent className="sm:max-w-2xl">
        <DialogHeader className="sr-only">
          <DialogTitle>{`Purchase order ${orderNumber(order.id)}`}</DialogTitle>
          <DialogDescription>The order as it prints.</DialogDescription>
        </DialogHeader>
        <PrintableDocument
          kind="purchaseOrder"
          documentId={order.id}
          actions={
            <Button variant="outline" onClick={() => onOpenChange(false)}>
              Close
            </Button>
          }
        >
          <PurchaseOrderDocument order={order} />
        </PrintableDocument>
      </DialogContent>
    </Dialog>
  );
}
