// What the products screen's panels send, read from what was typed. Each
// reader either gives the exact request or the reason it cannot be sent, so
// a value the screen shows is the value the program gets.
import type {
  AdjustStockInput,
  AppSettings,
  NewProductInput,
  Product,
  StockAdjustmentReason,
  TransferStockInput,
  UpdateProductInput,
} from "../../lib/commands";
import { mergeChangedFields } from "../../lib/changedFields";
import { formatAmount, readAmountEntry, readQuantityEntry, type Entry } from "../../lib/format";

export interface ProductFields {
  name: string;
  sku: string;
  price: string;
  cost: string;
  taxable: boolean;
}

export interface NewProductFields extends ProductFields {
  stock: string;
}

export const emptyNewProduct: NewProductFields = { name: "", sku: "", price: "", cost: "", taxable: true, stock: "" };

export function productFieldsOf(product: Product): ProductFields {
  return {
    name: product.name,
    sku: product.sku ?? "",
    price: formatAmount(product.price_cents),
    cost: formatAmount(product.cost_cents),
    taxable: product.is_taxable,
  };
}

// Starting stock has value, and so needs the accounts it is booked between,
// only when both a quantity and a cost above 0 were typed.
export function startingStockHasValue(fields: Pick<NewProductFields, "stock" | "cost">): boolean {
  const stock = readQuantityEntry(fields.stock, { field: "starting stock", empty: 0 });
  const cost = readAmountEntry(fields.cost, { field: "cost", empty: 0 });
  return stock.ok && cost.ok && stock.value.quantity > 0 && cost.value > 0;
}

interface Priced {
  name: string;
  sku?: string;
  price_cents: number;
  cost_cents: number;
}

function readPriced(fields: ProductFields): Entry<Priced> {
  const name = fields.name.trim();
  if (name === "") return { ok: false, message: "enter the name" };
  const price = readAmountEntry(fields.price, { field: "price" });
  if (!price.ok) return price;
  const cost = readAmountEntry(fields.cost, { field: "cost", empty: 0 });
  if (!cost.ok) return cost;
  const sku = fields.sku.trim();
  return { ok: true, value: { name, ...(sku === "" ? {} : { sku }), price_cents: price.value, cost_cents: cost.value } };
}

export interface StockValueSource {
  leaveOut: number | null;
  first: number | null;
}

// Where the value of stock the shop already holds came from. Not the
// Inventory account the entry debits: booked from itself, the stock would
// have a value that no account holds. First, and chosen until the user picks
// another, the account Settings offsets opening balances to (Owner's Equity
// once seeded): stock the shop owned before it kept its books here.
export function stockValueSource(
  settings: Pick<AppSettings, "default_inventory_account_id" | "default_opening_balance_equity_account_id"> | undefined,
): StockValueSource {
  const leaveOut = settings?.default_inventory_account_id ?? null;
  const offset = settings?.default_opening_balance_equity_account_id ?? null;
  return { leaveOut, first: offset === leaveOut ? null : offset };
}

export interface NewProductContext {
  // The account chosen under "Paid from (asset account)".
  offsetAccountId: number | null;
  inventoryAccountId: number | null;
  createdBy: number;
}

export function newProductInput(fields: NewProductFields, context: NewProductContext): Entry<NewProductInput> {
  const priced = readPriced(fields);
  if (!priced.ok) return priced;
  const stock = readQuantityEntry(fields.stock, { field: "starting stock", empty: 0 });
  if (!stock.ok) return stock;
  const valued = startingStockHasValue(fields);
  if (valued && context.inventoryAccountId === null) {
    return { ok: false, message: "set a default Inventory account in Settings before adding starting stock with a cost" };
  }
  if (valued && context.offsetAccountId === null) {
    return { ok: false, message: "choose the account the starting stock was paid from" };
  }
  return {
    ok: true,
    value: {
      ...priced.value,
      currency: "USD",
      stock_qty: stock.value.quantity,
      opening_stock_offset_account_id: valued ? context.offsetAccountId : null,
      inventory_account_id: valued ? context.inventoryAccountId : null,
      created_by: context.createdBy,
      is_taxable: fields.taxable,
    },
  };
}

export function updateProductInput(id: number, fields: ProductFields): Entry<UpdateProductInput> {
  const priced = readPriced(fields);
  if (!priced.ok) return priced;
  return { ok: true, value: { id, ...priced.value, is_taxable: fields.taxable } };
}

// The fields the edit panel owns, a missing SKU as null so that clearing it
// counts as a change.
interface ProductEdit {
  name: string;
  sku: string | null;
  price_cents: number;
  cost_cents: number;
  is_taxable: boolean;
}

const editOf = (record: UpdateProductInput | Product): ProductEdit => ({
  name: record.name,
  sku: record.sku || null,
  price_cents: record.price_cents,
  cost_cents: record.cost_cents,
  is_taxable: record.is_taxable ?? true,
});

// What the edit panel sends: the product as stored now, with only the fields
// changed since the panel was filled from `loaded`. What was loaded is read
// back through the panel's own reader, so a price left as "3.00" is no
// change, while one retyped as "3" is the same value and no change either.
export function productUpdate(stored: Product, loaded: Product, edited: UpdateProductInput): UpdateProductInput {
  const base = updateProductInput(loaded.id, productFieldsOf(loaded));
  const merged = mergeChangedFields(editOf(stored), editOf(base.ok ? base.value : loaded), editOf(edited));
  const { sku, ...rest } = merged;
  // Left out, the program clears the SKU.
  return { id: stored.id, ...rest, ...(sku === null ? {} : { sku }) };
}

export type StockDirection = "in" | "out";

export const DIRECTION_TEXT: Record<StockDirection, string> = { in: "Stock in", out: "Stock out" };

export const ADJUSTMENT_REASONS: readonly { value: StockAdjustmentReason; label: string }[] = [
  { value: "purchase", label: "Received stock (purchase)" },
  { value: "correction", label: "Correction (fix a miscount)" },
  { value: "manual_adjustment", label: "Other adjustment" },
];

// The signed change of the store quantity. A sign that contradicts the
// direction is refused rather than guessed at: "-3" with "Stock in" could
// be a slip either way.
export function adjustmentChange(text: string, direction: StockDirection): Entry<number> {
  const typed = readQuantityEntry(text, { field: "quantity" });
  if (!typed.ok) return typed;
  const { quantity, signed } = typed.value;
  if (quantity === 0) return { ok: false, message: "the quantity must be above 0" };
  if (direction === "in" && quantity < 0) {
    return { ok: false, message: 'a minus sign does not go with "Stock in" — choose "Stock out" to take stock away' };
  }
  if (direction === "out" && quantity > 0 && signed) {
    return { ok: false, message: 'a plus sign does not go with "Stock out" — choose "Stock in" to add stock' };
  }
  return { ok: true, value: direction === "in" ? quantity : -Math.abs(quantity) };
}

export interface AdjustmentContext {
  productId: number;
  reason: StockAdjustmentReason;
  offsetAccountId: number | null;
  inventoryAccountId: number | null;
  createdBy: number;
}

export function adjustStockInput(text: string, direction: StockDirection, context: AdjustmentContext): Entry<AdjustStockInput> {
  const change = adjustmentChange(text, direction);
  if (!change.ok) return change;
  if (context.inventoryAccountId === null) return { ok: false, message: "set a default Inventory account in Settings first" };
  if (context.offsetAccountId === null) return { ok: false, message: "choose the account the adjustment is booked against" };
  return {
    ok: true,
    value: {
      product_id: context.productId,
      qty_change: change.value,
      reason: context.reason,
      offset_account_id: context.offsetAccountId,
      inventory_account_id: context.inventoryAccountId,
      created_by: context.createdBy,
    },
  };
}

export const TRANSFER_DIRECTIONS: readonly { value: TransferStockInput["direction"]; label: string }[] = [
  { value: "to_warehouse", label: "Store → Warehouse" },
  { value: "to_store", label: "Warehouse → Store" },
];

export function transferQuantity(text: string): Entry<number> {
  const typed = readQuantityEntry(text, { field: "quantity" });
  if (!typed.ok) return typed;
  if (typed.value.quantity <= 0) return { ok: false, message: "the quantity must be above 0" };
  return { ok: true, value: typed.value.quantity };
}

// "manual_adjustment" → "Manual Adjustment".
export function reasonText(reason: string): string {
  return reason
    .replaceAll("_", " ")
    .split(" ")
    .map((word) => (word === "" ? word : word[0].toUpperCase() + word.slice(1)))
    .join(" ");
}

export interface ImportStockAccounts {
  inventory_account_id: number | null;
  offset_account_id: number | null;
}

// The accounts a catalogue import books starting stock against: none while
// "Include starting stock" is unticked. Ticked, both must be known before a
// file is asked for: otherwise every row would come in without its stock and
// the import would still report success.
export function importStockAccounts(
  includeStock: boolean,
  offsetAccountId: number | null,
  inventoryAccountId: number | null | undefined,
): Entry<ImportStockAccounts> {
  if (!includeStock) return { ok: true, value: { inventory_account_id: null, offset_account_id: null } };
  if (offsetAccountId === null) {
    return {
      ok: false,
      message:
        'You checked "include starting stock" but haven\'t selected an account for it. Please choose an account before importing.',
    };
  }
  if (inventoryAccountId === undefined) return { ok: false, message: "the settings have not loaded yet" };
  if (inventoryAccountId === null) {
    return { ok: false, message: "set a default Inventory account in Settings before importing starting stock" };
  }
  return { ok: true, value: { inventory_account_id: inventoryAccountId, offset_account_id: offsetAccountId } };
}
