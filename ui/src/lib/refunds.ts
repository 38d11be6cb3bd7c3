// One sale as its detail page reads it, and what a refund of part of it
// sends: the lines typed, the account the money leaves from, and whether the
// default accounts a refund posts to are set. The program re-checks every
// quantity inside its transaction; this only decides what is sent.
import { useMutation, useQuery, useQueryClient } from "@tanstack/react-query";

import {
  invoke,
  type AppSettings,
  type NewRefundInput,
  type Refund,
  type RefundLineItemInput,
  type SaleDetail,
  type SaleDetailItem,
} from "./commands";
import { readQuantityEntry, type Entry } from "./format";
import { queryKeys } from "./queryClient";

// Read only for a real id; the route's text may name none.
export function useSaleDetail(saleId: number) {
  return useQuery({
    queryKey: queryKeys.saleDetail(saleId),
    queryFn: () => invoke("get_sale_detail", { input: { entryId: saleId } }),
    enabled: saleId !== 0,
  });
}

// On success the sale is read again, with its new refund and the lines'
// refunded quantities; nothing else changes on this page.
export function useRecordRefund(saleId: number) {
  const client = useQueryClient();
  return useMutation({
    mutationFn: (input: NewRefundInput) => invoke("record_refund", { input }),
    onSuccess: () => client.invalidateQueries({ queryKey: queryKeys.saleDetail(saleId) }),
  });
}

// What the sale's lines came to before discount and tax.
export function saleSubtotalCents(sale: Pick<SaleDetail, "total_cents" | "tax_cents" | "discount_cents">): number {
  return sale.total_cents - sale.tax_cents + sale.discount_cents;
}

export function remainingQuantity(item: Pick<SaleDetailItem, "qty" | "refunded_qty">): number {
  return item.qty - item.refunded_qty;
}

// The typed "Refund qty" of each sale line, by the line's place on the sale:
// a product sold on two lines (store and warehouse) keeps two fields.
export type TypedRefundQuantities = Readonly<Record<number, string>>;

// The lines to send, in the sale's order, one per line typed above 0. An
// empty field or 0 refunds nothing of that line; a field that does not read
// as a whole number of at least 0 is refused rather than sent as a guess.
export function refundLines(
  items: readonly Pick<SaleDetailItem, "product_id" | "product_name" | "qty" | "refunded_qty">[],
  typed: TypedRefundQuantities,
): Entry<RefundLineItemInput[]> {
  const lines: RefundLineItemInput[] = [];
  for (const [index, item] of items.entries()) {
    if (remainingQuantity(item) <= 0) continue;
    const field = `refund quantity of ${item.product_name}`;
    const entry = readQuantityEntry(typed[index] ?? "", { field, empty: 0 });
    if (!entry.ok) return entry;
    const { quantity } = entry.value;
    if (quantity < 0) return { ok: false, message: `the ${field} cannot be negative` };
    if (quantity > 0) lines.push({ product_id: item.product_id, qty: quantity });
  }
  return { ok: true, value: lines };
}

type RefundDefaults = Pick<
  AppSettings,
  | "default_cash_account_id"
  | "default_mobile_money_account_id"
  | "default_revenue_account_id"
  | "default_cogs_account_id"
  | "default_inventory_account_id"
>;

// The money goes back the way it came: cash from the cash account, mobile
// money from the mobile-money account.
export function defaultRefundAccount(
  sale: Pick<SaleDetail, "payment_method">,
  settings: RefundDefaults | undefined,
): number | null {
  if (!settings) return null;
  return (sale.payment_method === "cash" ? settings.default_cash_account_id : settings.default_mobile_money_account_id) ?? null;
}

// A refund reverses revenue, cost and stock: all three defaults must be set,
// and an account chosen for the money. Settings not yet read count as unset.
export function refundReady(settings: RefundDefaults | undefined, refundAccount: number | null): boolean {
  return (
    refundAccount !== null &&
    settings?.default_revenue_account_id != null &&
    settings.default_cogs_account_id != null &&
    settings.default_inventory_account_id != null
  );
}

export interface RefundForm {
  saleId: number;
  lines: RefundLineItemInput[];
  reason: string;
  refundAccount: number;
  // The posting date.
  entryDate: string;
  userId: number | null;
}

// The record as the program reads it; no location is sent, as refunded
// goods always go back to the store.
export function refundInput(form: RefundForm, settings: AppSettings): NewRefundInput {
  const reason = form.reason.trim();
  return {
    sale_id: form.saleId,
    items: form.lines,
    reason: reason === "" ? null : reason,
    entry_date: form.entryDate,
    payment_account_id: form.refundAccount,
    revenue_account_id: settings.default_revenue_account_id ?? 0,
    discount_account_id: settings.default_discount_account_id ?? 0,
    cogs_account_id: settings.default_cogs_account_id ?? 0,
    inventory_account_id: settings.default_inventory_account_id ?? 0,
    created_by: form.userId ?? 0,
  };
}

export interface RefundReceiptLine {
  name: string;
  qty: number;
  priceCents: number;
}

// Each refunded line at the unit price it was sold for; 0 when the sale no
// longer names the product.
export function refundReceiptLines(
  refund: Pick<Refund, "items">,
  sale: Pick<SaleDetail, "items">,
): RefundReceiptLine[] {
  return refund.items.map((item) => ({
    name: item.product_name,
    qty: item.qty,
    priceCents: sale.items.find((line) => line.product_id === item.product_id)?.unit_price_cents ?? 0,
  }));
}

