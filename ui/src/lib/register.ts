// The register's order and what it sends. The figures on screen, the receipt
// and the sale's `discount_cents` all come from `orderFigures`, which runs the
// same discount and tax rules the program applies when it records the sale.
import { discountCents, grandTotal, lineAmountCents, sumCents, taxPreview, type DiscountState } from "./discount";
import { parseQuantity } from "./format";
import { taxLabel } from "./settings";
import type {
  AppSettings,
  FulfillmentLocation,
  NewSaleInput,
  PaymentMethod,
  Product,
  SaleDetailItem,
  SmsPaymentNotification,
} from "./records";

export type OrderProduct = Pick<Product, "id" | "sku" | "name" | "price_cents" | "stock_qty" | "warehouse_qty" | "is_taxable">;

export interface OrderLine {
  product: OrderProduct;
  qty: number;
  fulfillmentLocation: FulfillmentLocation;
}

// ---- The order --------------------------------------------------------------

// One line per product, in the order each was first added.
export function addToOrder(lines: readonly OrderLine[], product: OrderProduct): OrderLine[] {
  if (lines.some((line) => line.product.id === product.id)) {
    return lines.map((line) => (line.product.id === product.id ? { ...line, qty: line.qty + 1 } : line));
  }
  return [...lines, { product, qty: 1, fulfillmentLocation: "store" }];
}

function changeLine(lines: readonly OrderLine[], productId: number, change: (line: OrderLine) => OrderLine): OrderLine[] {
  return lines.map((line) => (line.product.id === productId ? change(line) : line));
}

export function setLineQty(lines: readonly OrderLine[], productId: number, qty: number): OrderLine[] {
  return changeLine(lines, productId, (line) => ({ ...line, qty }));
}

// The plus and minus buttons: never below one.
export function stepLineQty(lines: readonly OrderLine[], productId: number, step: 1 | -1): OrderLine[] {
  return changeLine(lines, productId, (line) => ({ ...line, qty: Math.max(1, line.qty + step) }));
}

export function setLineLocation(lines: readonly OrderLine[], productId: number, location: FulfillmentLocation): OrderLine[] {
  return changeLine(lines, productId, (line) => ({ ...line, fulfillmentLocation: location }));
}

export function removeLine(lines: readonly OrderLine[], productId: number): OrderLine[] {
  return lines.filter((line) => line.product.id !== productId);
}

// What the numpad's text sets the quantity to: its leading digits ("2.5" is
// 2), or nothing when they read as no number or 0 ("", "0", "0.").
export function numpadQuantity(text: string): number | null {
  const qty = parseQuantity(text);
  return Number.isInteger(qty) && qty > 0 ? qty : null;
}

// The listed stock at the line's location, as the order is not taken off it.
export function availableAt(product: OrderProduct, location: FulfillmentLocation): number {
  return location === "store" ? product.stock_qty : product.warehouse_qty;
}

// ---- Scanning ---------------------------------------------------------------

// The first product, in list order, whose SKU is the scanned text whole,
// letter case aside. A scan never matches part of a SKU or a name.
export function skuIndex<P extends Pick<Product, "sku">>(products: readonly P[]): Map<string, P> {
  const index = new Map<string, P>();
  for (const product of products) {
    if (product.sku === null) continue;
    const key = product.sku.toLowerCase();
    if (!index.has(key)) index.set(key, product);
  }
  return index;
}

// The catalogue by id, to price the order's lines as last listed. An array
// indexed by id rather than a Map: ids are row ids counted from 1, and the
// array takes a fraction of the memory for a catalogue of 20,000.
export function idIndex<P extends Pick<Product, "id">>(products: readonly P[]): readonly (P | undefined)[] {
  const index: (P | undefined)[] = [];
  for (const product of products) index[product.id] = product;
  return index;
}

export function missMessage(scanned: string): string {
  return `No product found for "${scanned}"`;
}

export const MISS_MESSAGE_MS = 2_000;

// ---- The numpad ---------------------------------------------------------------

export type NumpadKey = "0" | "1" | "2" | "3" | "4" | "5" | "6" | "7" | "8" | "9" | "." | "backspace" | "clear";

export interface NumpadState {
  value: string;
  // Set when another line becomes selected: the next digit replaces the
  // value instead of being appended to the old line's quantity.
  replaceNext: boolean;
}

export function pressNumpadKey({ value, replaceNext }: NumpadState, key: NumpadKey): NumpadState {
  switch (key) {
    case "backspace":
      return { value: value.slice(0, -1), replaceNext: false };
    case "clear":
      return { value: "1", replaceNext: false };
    case ".":
      if (replaceNext) return { value: "0.", replaceNext: false };
      return { value: value.includes(".") ? value : value + ".", replaceNext: false };
    default:
      return { value: replaceNext ? key : value + key, replaceNext: false };
  }
}

// ---- The figures --------------------------------------------------------------

export interface OrderFigures {
  lineAmounts: number[];
  subtotal: number;
  discount: number;
  tax: number;
  total: number;
  taxRateBps: number;
  taxLabel: string;
}

type TaxSettings = Pick<AppSettings, "tax_rate_bps" | "tax_label">;

export function orderFigures(
  lines: readonly OrderLine[],
  discountInput: DiscountState,
  settings: TaxSettings | undefined,
): OrderFigures {
  const lineAmounts = lines.map((line) => lineAmountCents(line.product.price_cents, line.qty));
  const subtotal = sumCents(lineAmounts);
  const discount = discountCents(discountInput, subtotal);
  const taxRateBps = settings?.tax_rate_bps ?? 0;
  const { totalTax } = taxPreview(
    lines.map((line, index) => ({ amount: lineAmounts[index], taxable: line.product.is_taxable !== false })),
    discount,
    taxRateBps,
  );
  return {
    lineAmounts,
    subtotal,
    discount,
    tax: totalTax,
    total: grandTotal(subtotal, discount, totalTax),
    taxRateBps,
    taxLabel: taxLabel(settings),
  };
}

// ---- Readiness and the record sent ---------------------------------------------

type AccountSettings = Pick<
  AppSettings,
  | "default_cash_account_id"
  | "default_mobile_money_account_id"
  | "default_revenue_account_id"
  | "default_cogs_account_id"
  | "default_inventory_account_id"
  | "default_discount_account_id"
  | "default_tax_payable_account_id"
>;

export function paymentAccountId(settings: AccountSettings | undefined, method: PaymentMethod): number | null {
  if (!settings) return null;
  return (method === "cash" ? settings.default_cash_account_id : settings.default_mobile_money_account_id) ?? null;
}

// Every account the sale's entry will post to is set; with no settings read,
// none is.
export function readyToCheckOut(
  settings: AccountSettings | undefined,
  method: PaymentMethod,
  figures: Pick<OrderFigures, "discount" | "tax">,
): boolean {
  if (!settings) return false;
  const needed = [
    paymentAccountId(settings, method),
    settings.default_revenue_account_id,
    settings.default_cogs_account_id,
    settings.default_inventory_account_id,
  ];
  if (figures.discount !== 0) needed.push(settings.default_discount_account_id);
  if (figures.tax !== 0) needed.push(settings.default_tax_payable_account_id);
  return needed.every((account) => account != null);
}

export const PAYMENT_METHOD_TEXT: Record<PaymentMethod, string> = { cash: "cash", mobile_money: "mobile money" };

export interface CheckoutChoices {
  lines: readonly OrderLine[];
  figures: OrderFigures;
  settings: AccountSettings | undefined;
  method: PaymentMethod;
  customerId: number | null;
  reference: string;
  cashierId: number;
  entryDate: string;
}

// The sale as "record_sale" takes it, or null when it cannot be sent.
export function saleInput(choices: CheckoutChoices): NewSaleInput | null {
  const { lines, figures, settings, method } = choices;
  if (lines.length === 0 || !settings || !readyToCheckOut(settings, method, figures)) return null;
  const reference = choices.reference.trim();
  return {
    entry_date: choices.entryDate,
    cashier_id: choices.cashierId,
    customer_id: choices.customerId,
    items: lines.map((line) => ({
      product_id: line.product.id,
      qty: line.qty,
      fulfillment_location: line.fulfillmentLocation,
    })),
    payment_method: method,
    payment_account_id: paymentAccountId(settings, method)!,
    revenue_account_id: settings.default_revenue_account_id!,
    reference_number: method === "mobile_money" && reference !== "" ? reference : null,
    currency: "USD",
    cogs_account_id: settings.default_cogs_account_id!,
    inventory_account_id: settings.default_inventory_account_id!,
    discount_cents: figures.discount,
    discount_account_id: settings.default_discount_account_id ?? 0,
  };
}

// ---- A checkout sent again after its answer was lost ----------------------------

// The primary's refusal of an order changed since its key recorded a sale:
// that earlier sale, not the order on screen, is what was sold.
const RECORDED_BEFORE_CHANGE =
  /^invalid input: this checkout was already recorded as sale (\d+); the order has changed since$/;

export function saleRecordedBeforeChange(failureText: string): number | null {
  const found = RECORDED_BEFORE_CHANGE.exec(failureText);
  return found ? Number(found[1]) : null;
}

export interface CountedLine {
  name: string;
  qty: number;
}

export interface OrderAgainstSale {
  // On the order but not sold: still to be rung up.
  notRecorded: CountedLine[];
  // Sold, though taken off the order since: handed over or refunded.
  removedSince: CountedLine[];
}

// The order on screen against the sale its key recorded, product by product.
export function orderAgainstSale(
  lines: readonly OrderLine[],
  sold: readonly Pick<SaleDetailItem, "product_id" | "product_name" | "qty">[],
): OrderAgainstSale {
  const counted = (items: readonly { id: number; name: string; qty: number }[]) => {
    const byId = new Map<number, CountedLine>();
    for (const item of items) {
      const known = byId.get(item.id);
      byId.set(item.id, { name: known?.name ?? item.name, qty: (known?.qty ?? 0) + item.qty });
    }
    return byId;
  };
  const ordered = counted(lines.map((line) => ({ id: line.product.id, name: line.product.name, qty: line.qty })));
  const recorded = counted(sold.map((item) => ({ id: item.product_id, name: item.product_name, qty: item.qty })));
  const beyond = (from: Map<number, CountedLine>, other: Map<number, CountedLine>) =>
    [...from].flatMap(([id, line]) => {
      const extra = line.qty - (other.get(id)?.qty ?? 0);
      return extra > 0 ? [{ name: line.name, qty: extra }] : [];
    });
  return { notRecorded: beyond(ordered, recorded), removedSince: beyond(recorded, ordered) };
}

export interface CheckoutOwnChoices {
  lines: readonly OrderLine[];
  discount: DiscountState;
  customerId: number | null;
  method: PaymentMethod;
  reference: string;
}

// What the cashier chose for an order, as one comparable text: unlike the
// sale's figures it does not move when a polled price does.
export function checkoutChoicesText(choices: CheckoutOwnChoices): string {
  return JSON.stringify([
    choices.lines.map((line) => [line.product.id, line.qty, line.fulfillmentLocation]),
    choices.discount.mode,
    choices.discount.text.trim(),
    choices.customerId,
    choices.method,
    choices.reference.trim(),
  ]);
}

// ---- Payment notifications ------------------------------------------------------

export const OFFER_WINDOW_MS = 600_000;

// The primary stores the arrival as "YYYY-MM-DD HH:MM:SS" in UTC.
export function receivedAtMs(receivedAt: string): number {
  return Date.parse(receivedAt.replace(" ", "T") + "Z");
}

// Offered at the register: exactly the order's total, and arrived less
// than ten minutes ago.
export function offeredNotifications<N extends Pick<SmsPaymentNotification, "amount_cents" | "received_at">>(
  pending: readonly N[],
  totalCents: number,
  nowMs: number,
): N[] {
  return pending.filter((notification) => {
    const age = nowMs - receivedAtMs(notification.received_at);
    return notification.amount_cents === totalCents && age < OFFER_WINDOW_MS;
  });
}

// How a cashier tells notifications apart without the whole number: the
// fourth digit, then the last two ("0123456789" → "3 - 89").
export function senderKey(senderNumber: string): string {
  const digits = senderNumber.replace(/[^0-9]/g, "");
  return `${digits.charAt(3)} - ${digits.slice(-2)}`;
}
