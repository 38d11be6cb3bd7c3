// Invoices as the screens work them out: the editor's preview and the items
// it sends, the stock hint of a product line, the figures of an invoice,
// whether the defaults its postings need are set, and the credit note's
// items. The program totals and posts; these only show and read.
import { discountCents, grandTotal, subtotalCents, taxPreview, type DiscountState } from "./discount";
import type {
  AppSettings,
  FulfillmentLocation,
  InvoiceDetail,
  InvoiceLineItemInput,
  InvoiceStatus,
  PaymentMethod,
  Product,
} from "./commands";
import { formatAmount, parseAmountCents, readAmountEntry, readQuantityEntry, type Entry } from "./format";

// "overdue" → "Overdue".
export function statusText(status: string): string {
  return status.charAt(0).toUpperCase() + status.slice(1);
}

export const STATUS_BADGE: Record<InvoiceStatus, string> = {
  draft: "",
  sent: "border-amber-200 bg-amber-50 text-amber-700 dark:border-amber-700 dark:bg-amber-900/30 dark:text-amber-200",
  paid: "border-emerald-200 bg-emerald-50 text-emerald-700 dark:border-emerald-700 dark:bg-emerald-800/30 dark:text-emerald-200",
  overdue: "",
  void: "border-red-200 bg-red-50 text-red-700 dark:border-red-700 dark:bg-red-700/30 dark:text-red-200",
};

export const INVOICE_STATUSES: readonly InvoiceStatus[] = ["draft", "sent", "paid", "overdue", "void"];

// The program answers an id that names no invoice with this refusal, never
// with null. Any other failure (a locked database, a primary out of reach)
// is no answer about the invoice, which may well exist.
export function isMissingInvoice(failure: unknown, invoiceId: number): boolean {
  const text = failure instanceof Error ? failure.message : failure;
  return text === `invalid input: invoice ${invoiceId} not found`;
}

// ---- The editor -------------------------------------------------------------

export interface TypedInvoiceLine {
  description: string;
  qty: string;
  price: string;
  productId: number | null;
  location: FulfillmentLocation;
}

export const blankInvoiceLine = (): TypedInvoiceLine => ({
  description: "",
  qty: "1",
  price: "",
  productId: null,
  location: "store",
});

// A line nobody typed in: dropped on submit.
function isBlank(line: TypedInvoiceLine): boolean {
  return line.description.trim() === "" && line.productId === null && line.price.trim() === "";
}

// A typed quantity as the preview counts it: nothing unreadable counts.
function previewQuantity(text: string): number {
  const read = readQuantityEntry(text, { field: "quantity" });
  return read.ok ? read.value.quantity : 0;
}

function previewPrice(text: string): number {
  const cents = parseAmountCents(text);
  return Number.isNaN(cents) ? 0 : cents;
}

export interface InvoicePreview {
  lineAmounts: number[];
  subtotal: number;
  discount: number;
  tax: number;
  total: number;
}

// The totals as the editor shows them on every keystroke, by the rules the
// program applies when it saves the draft.
export function previewInvoice(
  lines: readonly TypedInvoiceLine[],
  discount: DiscountState,
  products: readonly Pick<Product, "id" | "is_taxable">[],
  taxRateBps: number,
): InvoicePreview {
  const taxLines = lines.map((line) => {
    const product = line.productId === null ? undefined : products.find((each) => each.id === line.productId);
    return { amount: previewPrice(line.price) * previewQuantity(line.qty), taxable: product?.is_taxable ?? true };
  });
  const subtotal = subtotalCents(taxLines);
  const discountAmount = discountCents(discount, subtotal);
  const tax = taxPreview(taxLines, discountAmount, taxRateBps).totalTax;
  return {
    lineAmounts: taxLines.map((line) => line.amount),
    subtotal,
    discount: discountAmount,
    tax,
    total: grandTotal(subtotal, discountAmount, tax),
  };
}

// The items as the program will receive them, or why they cannot be sent.
// What the preview counted is what is sent: a quantity that is empty or not
// a whole number, a price that does not read as shown, and a priced line
// with nothing to say what it is are refused, never guessed. Only a line
// nobody typed in is left out.
export function readInvoiceItems(lines: readonly TypedInvoiceLine[]): Entry<InvoiceLineItemInput[]> {
  const items: InvoiceLineItemInput[] = [];
  for (const [index, line] of lines.entries()) {
    if (isBlank(line)) continue;
    const which = lines.length > 1 ? `line ${index + 1}: ` : "";
    const description = line.description.trim();
    if (description === "" && line.productId === null) {
      return { ok: false, message: `${which}describe the line or link a product` };
    }
    const qty = readQuantityEntry(line.qty, { field: "quantity" });
    if (!qty.ok) return { ok: false, message: which + qty.message };
    const price = readAmountEntry(line.price, { field: "price", empty: 0 });
    if (!price.ok) return { ok: false, message: which + price.message };
    items.push({
      description,
      qty: qty.value.quantity,
      unit_price_cents: price.value,
      product_id: line.productId,
      fulfillment_location: line.location,
    });
  }
  if (items.length === 0) return { ok: false, message: "add at least one line" };
  return { ok: true, value: items };
}

export interface StockHint {
  text: string;
  short: boolean;
}

// What the chosen location holds against the line's quantity.
export function stockHint(
  product: Pick<Product, "stock_qty" | "warehouse_qty">,
  location: FulfillmentLocation,
  qtyText: string,
): StockHint {
  const stock = location === "store" ? product.stock_qty : product.warehouse_qty;
  const short = previewQuantity(qtyText) > stock;
  return {
    text: short ? `Only ${stock} in ${location} — sending will fail until restocked` : `${stock} in ${location}`,
    short,
  };
}

// A stored draft as the editor's typed lines.
export function typedLinesOf(invoice: Pick<InvoiceDetail, "items">): TypedInvoiceLine[] {
  return invoice.items.map((item) => ({
    description: item.description,
    qty: String(item.qty),
    price: formatAmount(item.unit_price_cents),
    productId: item.product_id,
    location: item.fulfillment_location,
  }));
}

// ---- One invoice ------------------------------------------------------------

export interface InvoiceFigures {
  tax: number;
  subtotal: number;
  balance: number;
}

export function invoiceFigures(
  invoice: Pick<InvoiceDetail, "total_cents" | "amount_paid_cents" | "amount_credited_cents" | "discount_cents" | "tax_cents">,
): InvoiceFigures {
  const tax = invoice.tax_cents ?? 0;
  return {
    tax,
    subtotal: invoice.total_cents - tax + invoice.discount_cents,
    balance: balanceOf(invoice),
  };
}

// What the invoice still asks for: its total less what was paid and what
// credit notes took off, negative when overpaid.
export function balanceOf(invoice: { total_cents: number; amount_paid_cents: number; amount_credited_cents: number }): number {
  return invoice.total_cents - invoice.amount_paid_cents - invoice.amount_credited_cents;
}

type PostingSettings = Pick<
  AppSettings,
  | "default_ar_account_id"
  | "default_revenue_account_id"
  | "default_cogs_account_id"
  | "default_inventory_account_id"
  | "default_discount_account_id"
  | "default_tax_payable_account_id"
>;

// The four defaults every invoice posting needs.
export function invoiceDefaultsSet(settings: Partial<PostingSettings> | undefined): boolean {
  return (
    settings?.default_ar_account_id != null &&
    settings.default_revenue_account_id != null &&
    settings.default_cogs_account_id != null &&
    settings.default_inventory_account_id != null
  );
}

// Also the discount's account when there is a discount, and the tax's when
// there is tax.
export function readyToPost(
  settings: Partial<PostingSettings> | undefined,
  invoice: Pick<InvoiceDetail, "discount_cents" | "tax_cents">,
): boolean {
  if (!invoiceDefaultsSet(settings)) return false;
  if (invoice.discount_cents > 0 && settings?.default_discount_account_id == null) return false;
  if ((invoice.tax_cents ?? 0) > 0 && settings?.default_tax_payable_account_id == null) return false;
  return true;
}

export interface PostingAccounts {
  ar_account_id: number;
  revenue_account_id: number;
  discount_account_id: number;
  cogs_account_id: number;
  inventory_account_id: number;
}

// The accounts the send, void and credit records carry, or null while a
// default they need is unset; a shop without a discount account sends 0.
export function postingAccounts(settings: Partial<PostingSettings> | undefined): PostingAccounts | null {
  if (!settings || !invoiceDefaultsSet(settings)) return null;
  return {
    ar_account_id: settings.default_ar_account_id!,
    revenue_account_id: settings.default_revenue_account_id!,
    discount_account_id: settings.default_discount_account_id ?? 0,
    cogs_account_id: settings.default_cogs_account_id!,
    inventory_account_id: settings.default_inventory_account_id!,
  };
}

// The receiving account a method starts with, when Settings names one.
export function defaultReceivingAccount(
  settings: Pick<AppSettings, "default_cash_account_id" | "default_mobile_money_account_id"> | undefined,
  method: PaymentMethod,
): number | null {
  if (!settings) return null;
  return method === "cash" ? settings.default_cash_account_id : settings.default_mobile_money_account_id;
}

// "mobile_money" → "Mobile Money".
export function methodText(method: string): string {
  return method
    .split("_")
    .map((word) => word.charAt(0).toUpperCase() + word.slice(1))
    .join(" ");
}

export function matchReasonLabel(reason: string | null): string {
  switch (reason) {
    case "both":
      return "Matches saved phone & amount";
    case "phone":
      return "Matches saved phone";
    case "amount":
      return "Matches amount";
    default:
      return reason ?? "";
  }
}

// Payment candidates are offered only while the invoice is still owed.
export function isOpen(
  invoice: Pick<InvoiceDetail, "status" | "total_cents" | "amount_paid_cents" | "amount_credited_cents">,
): boolean {
  return (invoice.status === "sent" || invoice.status === "overdue") && balanceOf(invoice) > 0;
}

// A credit note's items: the lines whose typed quantity is a whole number
// above 0. A quantity typed that is not one is refused, not left out.
export function readCreditItems(
  invoice: Pick<InvoiceDetail, "items">,
  typed: Readonly<Record<number, string>>,
): Entry<{ invoice_item_id: number; qty: number }[]> {
  const items = [];
  for (const line of invoice.items) {
    const text = typed[line.id] ?? "";
    const qty = readQuantityEntry(text, { field: "credit quantity", empty: 0 });
    if (!qty.ok) return qty;
    if (qty.value.quantity < 0) return { ok: false, message: "the credit quantity cannot be negative" };
    if (qty.value.quantity > 0) items.push({ invoice_item_id: line.id, qty: qty.value.quantity });
  }
  return { ok: true, value: items };
}

// The printed number: six digits at least, 7 → "000007".
export function invoiceNumber(id: number): string {
  return String(id).padStart(6, "0");
}
