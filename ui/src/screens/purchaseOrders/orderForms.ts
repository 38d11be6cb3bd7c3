// What the purchase-order screens send, read from what was typed: the
// editor's lines and running total, the receipt's places, the return's
// lines. Each reader gives the exact request or the reason it cannot be
// sent, so a quantity the screen cannot read is never sent as a guess.
import type {
  AppSettings,
  FulfillmentLocation,
  NewPurchaseOrderInput,
  Product,
  PurchaseOrderDetail,
  PurchaseOrderItem,
  PurchaseOrderReturnLineItemInput,
  PurchaseOrderStatus,
  ReceiveLineLocationInput,
} from "../../lib/commands";
import { formatAmount, readAmountEntry, readQuantityEntry, type Entry } from "../../lib/format";
import { stockValueCents } from "../../lib/products";

export interface EditorLine {
  productId: number | null;
  quantity: string;
  unitCost: string;
}

export const blankLine = (): EditorLine => ({ productId: null, quantity: "1", unitCost: "" });

export interface EditorState {
  supplierId: number | null;
  lines: EditorLine[];
}

export const blankEditor = (): EditorState => ({ supplierId: null, lines: [blankLine()] });

// An order as the editor shows it again: quantities as typed text, costs as
// money with two decimals.
export function editorOf(order: Pick<PurchaseOrderDetail, "supplier_id" | "items">): EditorState {
  return {
    supplierId: order.supplier_id,
    lines: order.items.map((item) => ({
      productId: item.product_id,
      quantity: String(item.qty),
      unitCost: formatAmount(item.unit_cost_cents),
    })),
  };
}

// A product chosen for a line brings its cost along, when it has one.
export function withProduct(line: EditorLine, product: Pick<Product, "id" | "cost_cents">): EditorLine {
  return { ...line, productId: product.id, unitCost: product.cost_cents > 0 ? formatAmount(product.cost_cents) : "" };
}

// The running total in cents: each line's cost times its quantity (goods at
// cost, as the program multiplies them when the order is saved), a line
// without a product included and what cannot be read counted as nothing.
export function runningTotalCents(lines: readonly EditorLine[]): number {
  let total = 0;
  for (const line of lines) {
    const cost = readAmountEntry(line.unitCost, { field: "unit cost", empty: 0 });
    const quantity = readQuantityEntry(line.quantity, { field: "quantity" });
    if (!cost.ok || !quantity.ok) continue;
    total += stockValueCents(cost.value, quantity.value.quantity);
  }
  return total;
}

export interface OrderContext {
  orderDate: string;
  createdBy: number;
}

// The order to send. Lines without a product are left out; a line with one
// needs a whole quantity above 0 and a readable cost (empty is 0), so "0" or
// letters are refused rather than sent as 1.
export function orderInput(state: EditorState, context: OrderContext): Entry<NewPurchaseOrderInput> {
  if (state.supplierId === null) return { ok: false, message: "choose the supplier" };
  const items: NewPurchaseOrderInput["items"] = [];
  for (const [index, line] of state.lines.entries()) {
    if (line.productId === null) continue;
    const quantity = readQuantityEntry(line.quantity, { field: "quantity" });
    if (!quantity.ok) return { ok: false, message: `line ${index + 1}: ${quantity.message}` };
    if (quantity.value.quantity <= 0) return { ok: false, message: `line ${index + 1}: the quantity must be above 0` };
    const cost = readAmountEntry(line.unitCost, { field: "unit cost", empty: 0 });
    if (!cost.ok) return { ok: false, message: `line ${index + 1}: ${cost.message}` };
    items.push({ product_id: line.productId, qty: quantity.value.quantity, unit_cost_cents: cost.value });
  }
  if (items.length === 0) return { ok: false, message: "choose a product for at least one line" };
  return {
    ok: true,
    value: { supplier_id: state.supplierId, order_date: context.orderDate, currency: "USD", items, created_by: context.createdBy },
  };
}

// One place per line, each "store" until toggled.
export function receiveLocations(
  items: readonly Pick<PurchaseOrderItem, "id">[],
  chosen: Readonly<Record<number, FulfillmentLocation>>,
): ReceiveLineLocationInput[] {
  return items.map((item) => ({ purchase_order_item_id: item.id, fulfillment_location: chosen[item.id] ?? "store" }));
}

// The lines of a return: every box that reads as a whole number above 0.
// An empty box or 0 returns nothing of its line; anything else unreadable
// is refused, naming the product, rather than skipped in silence.
export function returnLines(
  items: readonly Pick<PurchaseOrderItem, "id" | "product_name">[],
  typed: Readonly<Record<number, string>>,
): Entry<PurchaseOrderReturnLineItemInput[]> {
  const lines: PurchaseOrderReturnLineItemInput[] = [];
  for (const item of items) {
    const quantity = readQuantityEntry(typed[item.id] ?? "", { field: "return quantity", empty: 0 });
    if (!quantity.ok) return { ok: false, message: `${item.product_name}: ${quantity.message}` };
    if (quantity.value.quantity < 0) return { ok: false, message: `${item.product_name}: the return quantity cannot be negative` };
    if (quantity.value.quantity > 0) lines.push({ purchase_order_item_id: item.id, qty: quantity.value.quantity });
  }
  return { ok: true, value: lines };
}

export interface ReceivingAccounts {
  apAccountId: number;
  inventoryAccountId: number;
}

// Receiving and returning post to both defaults; null while either is unset.
export function receivingAccounts(
  settings: Pick<AppSettings, "default_ap_account_id" | "default_inventory_account_id"> | undefined,
): ReceivingAccounts | null {
  const ap = settings?.default_ap_account_id;
  const inventory = settings?.default_inventory_account_id;
  if (ap == null || inventory == null) return null;
  return { apAccountId: ap, inventoryAccountId: inventory };
}

// Order 42 prints as 000042; a longer id prints whole.
export function orderNumber(id: number): string {
  return String(id).padStart(6, "0");
}

// "received" → "Received".
export function statusText(status: PurchaseOrderStatus | string): string {
  return status
    .split(" ")
    .map((word) => (word === "" ? word : word[0].toUpperCase() + word.slice(1)))
    .join(" ");
}
