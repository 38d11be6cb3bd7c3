import { describe, expect, it } from "vitest";

import type { Product, UpdateProductInput } from "../../lib/commands";
import {
  adjustmentChange,
  adjustStockInput,
  emptyNewProduct,
  importStockAccounts,
  newProductInput,
  productFieldsOf,
  productUpdate,
  reasonText,
  startingStockHasValue,
  stockValueSource,
  transferQuantity,
  updateProductInput,
  type NewProductFields,
  type ProductFields,
} from "./productForms";

const typed = (change: Partial<NewProductFields>): NewProductFields => ({ ...emptyNewProduct, name: "Rice", price: "10", ...change });
const context = { offsetAccountId: 4, inventoryAccountId: 3, createdBy: 9 };

describe("a new product", () => {
  it.each([
    // Stock without a cost, or a cost without stock, books nothing.
    ["10", "", false],
    ["", "7.00", false],
    ["0", "7.00", false],
    ["10", "7.00", true],
    ["10", "0.00", false],
    ["abc", "7.00", false],
  ])("starting stock %j at cost %j has value: %s", (stock, cost, valued) => {
    expect(startingStockHasValue({ stock, cost })).toBe(valued);
  });

  it("sends starting stock without value with neither account, whatever was chosen", () => {
    expect(newProductInput(typed({ stock: "10", sku: "  " }), context)).toEqual({
      ok: true,
      value: {
        name: "Rice",
        price_cents: 1000,
        cost_cents: 0,
        currency: "USD",
        stock_qty: 10,
        opening_stock_offset_account_id: null,
        inventory_account_id: null,
        created_by: 9,
        is_taxable: true,
      },
    });
  });

  it("sends starting stock of value with both accounts, and grouped amounts as they show", () => {
    const input = newProductInput(typed({ price: "1,250.00", cost: "1,000.50", stock: "1,200", sku: " 600123 " }), context);
    expect(input).toEqual({
      ok: true,
      value: expect.objectContaining({
        sku: "600123",
        price_cents: 125000,
        cost_cents: 100050,
        stock_qty: 1200,
        opening_stock_offset_account_id: 4,
        inventory_account_id: 3,
      }),
    });
  });

  it.each([
    ["a name of blanks", typed({ name: "   " }), context, "enter the name"],
    ["no price", typed({ price: "" }), context, "enter the price"],
    ["a price with its first group only readable", typed({ price: "1,00" }), context, "the price has commas out of place — write it like 1,000.50"],
    ["a cost that is no number", typed({ cost: "seven" }), context, "the cost must be a number"],
    ["a starting stock that is no number", typed({ stock: "ten" }), context, "the starting stock must be a number"],
    ["a part of a unit", typed({ stock: "2.5" }), context, "the starting stock must be a whole number"],
    ["no account for stock of value", typed({ stock: "10", cost: "7" }), { ...context, offsetAccountId: null }, "choose the account the starting stock was paid from"],
    [
      "no default Inventory account",
      typed({ stock: "10", cost: "7" }),
      { ...context, inventoryAccountId: null },
      "set a default Inventory account in Settings before adding starting stock with a cost",
    ],
  ])("is refused with %s", (_case, fields, given, message) => {
    expect(newProductInput(fields, given)).toEqual({ ok: false, message });
  });
});

describe("where starting stock's value came from", () => {
  it.each([
    {
      name: "never the Inventory account the entry debits; the opening-balance offset first",
      settings: { default_inventory_account_id: 3, default_opening_balance_equity_account_id: 8 },
      source: { leaveOut: 3, first: 8 },
    },
    {
      name: "no account first while Settings names no offset",
      settings: { default_inventory_account_id: 3, default_opening_balance_equity_account_id: null },
      source: { leaveOut: 3, first: null },
    },
    {
      name: "an offset that is the Inventory account itself is not offered",
      settings: { default_inventory_account_id: 3, default_opening_balance_equity_account_id: 3 },
      source: { leaveOut: 3, first: null },
    },
    { name: "nothing while the settings are unread", settings: undefined, source: { leaveOut: null, first: null } },
  ])("$name", ({ settings, source }) => {
    expect(stockValueSource(settings)).toEqual(source);
  });
});

describe("an edited product", () => {
  const product: Product = {
    id: 7,
    sku: "600123",
    name: "Rice",
    price_cents: 125000,
    cost_cents: 5,
    currency: "USD",
    stock_qty: 3,
    warehouse_qty: 0,
    is_active: true,
    is_taxable: false,
  };

  it("fills the fields from the row and sends them back unchanged", () => {
    const fields = productFieldsOf(product);
    expect(fields).toEqual({ name: "Rice", sku: "600123", price: "1250.00", cost: "0.05", taxable: false });
    expect(updateProductInput(7, fields)).toEqual({
      ok: true,
      value: { id: 7, name: "Rice", sku: "600123", price_cents: 125000, cost_cents: 5, is_taxable: false },
    });
  });

  it("leaves the SKU out when it is cleared or blank, which clears it", () => {
    const input = updateProductInput(7, { ...productFieldsOf(product), sku: "   " });
    expect(input.ok && "sku" in input.value).toBe(false);
  });

  // The panel was filled from `product`; another terminal then stored `stored`.
  const stored: Product = { ...product, name: "Rice 5kg", sku: "600999", price_cents: 130000, cost_cents: 9, is_taxable: true };
  it.each<{ name: string; typed: Partial<ProductFields>; sent: Omit<UpdateProductInput, "id"> }>([
    {
      name: "nothing changed here sends the product as stored now",
      typed: {},
      sent: { name: "Rice 5kg", sku: "600999", price_cents: 130000, cost_cents: 9, is_taxable: true },
    },
    {
      name: "a rename keeps the price, cost, SKU and tax flag stored elsewhere",
      typed: { name: "  Basmati rice " },
      sent: { name: "Basmati rice", sku: "600999", price_cents: 130000, cost_cents: 9, is_taxable: true },
    },
    {
      name: "a price retyped to the same value is no change",
      typed: { price: "1,250", cost: "0.050" },
      sent: { name: "Rice 5kg", sku: "600999", price_cents: 130000, cost_cents: 9, is_taxable: true },
    },
    {
      name: "a new price and the tax flag changed here win over the stored ones",
      typed: { price: "1300.50", taxable: true },
      sent: { name: "Rice 5kg", sku: "600999", price_cents: 130050, cost_cents: 9, is_taxable: true },
    },
    {
      name: "a SKU cleared here is cleared, though another terminal changed it",
      typed: { sku: "" },
      sent: { name: "Rice 5kg", price_cents: 130000, cost_cents: 9, is_taxable: true },
    },
  ])("$name", ({ typed: change, sent }) => {
    const edited = updateProductInput(7, { ...productFieldsOf(product), ...change });
    if (!edited.ok) throw new Error(edited.message);
    expect(productUpdate(stored, product, edited.value)).toEqual({ id: 7, ...sent });
  });

  it("keeps a SKU stored elsewhere on a product that had none when loaded", () => {
    const edited = updateProductInput(7, { ...productFieldsOf({ ...product, sku: null }), name: "Rice bag" });
    if (!edited.ok) throw new Error(edited.message);
    expect(productUpdate({ ...product, sku: "600777" }, { ...product, sku: null }, edited.value)).toMatchObject({
      name: "Rice bag",
      sku: "600777",
    });
  });
});

describe("a stock adjustment", () => {
  it.each([
    ["3", "in", 3],
    ["+3", "in", 3],
    ["3", "out", -3],
    ["-3", "out", -3],
    ["\u22123", "out", -3],
  ] as const)("%j with %s changes the store by %d", (text, direction, change) => {
    expect(adjustmentChange(text, direction)).toEqual({ ok: true, value: change });
  });

  it.each([
    ["", "in", "enter the quantity"],
    ["abc", "out", "the quantity must be a number"],
    ["0", "in", "the quantity must be above 0"],
    ["1.5", "in", "the quantity must be a whole number"],
    ["-3", "in", 'a minus sign does not go with "Stock in" — choose "Stock out" to take stock away'],
    ["\u22123", "in", 'a minus sign does not go with "Stock in" — choose "Stock out" to take stock away'],
    ["+3", "out", 'a plus sign does not go with "Stock out" — choose "Stock in" to add stock'],
  ] as const)("%j with %s is refused", (text, direction, message) => {
    expect(adjustmentChange(text, direction)).toEqual({ ok: false, message });
  });

  const adjustment = { productId: 7, reason: "correction", offsetAccountId: 5, inventoryAccountId: 3, createdBy: 9 } as const;

  it("sends the change with both accounts and the user", () => {
    expect(adjustStockInput("4", "out", adjustment)).toEqual({
      ok: true,
      value: { product_id: 7, qty_change: -4, reason: "correction", offset_account_id: 5, inventory_account_id: 3, created_by: 9 },
    });
  });

  it.each([
    [{ ...adjustment, inventoryAccountId: null }, "set a default Inventory account in Settings first"],
    [{ ...adjustment, offsetAccountId: null }, "choose the account the adjustment is booked against"],
  ])("is refused without an account", (given, message) => {
    expect(adjustStockInput("4", "in", given)).toEqual({ ok: false, message });
  });
});

describe("a transfer quantity", () => {
  it.each([
    ["5", { ok: true, value: 5 }],
    ["1,000", { ok: true, value: 1000 }],
    ["0", { ok: false, message: "the quantity must be above 0" }],
    ["-5", { ok: false, message: "the quantity must be above 0" }],
    ["", { ok: false, message: "enter the quantity" }],
    ["five", { ok: false, message: "the quantity must be a number" }],
  ])("%j", (text, entry) => {
    expect(transferQuantity(text)).toEqual(entry);
  });
});

describe("movement reasons", () => {
  it.each([
    ["manual_adjustment", "Manual Adjustment"],
    ["transfer", "Transfer"],
    ["purchase", "Purchase"],
  ])("%s shows as %s", (reason, text) => {
    expect(reasonText(reason)).toBe(text);
  });
});

describe("the accounts a catalogue import books starting stock against", () => {
  const none = { ok: true, value: { inventory_account_id: null, offset_account_id: null } };
  it.each([
    { include: false, source: null, inventory: null, read: none },
    { include: false, source: 4, inventory: undefined, read: none },
    {
      include: true,
      source: null,
      inventory: 3,
      read: {
        ok: false,
        message: 'You checked "include starting stock" but haven\'t selected an account for it. Please choose an account before importing.',
      },
    },
    // Rows would otherwise come in without their stock while the import reports success.
    {
      include: true,
      source: 4,
      inventory: null,
      read: { ok: false, message: "set a default Inventory account in Settings before importing starting stock" },
    },
    { include: true, source: 4, inventory: undefined, read: { ok: false, message: "the settings have not loaded yet" } },
    { include: true, source: 4, inventory: 3, read: { ok: true, value: { inventory_account_id: 3, offset_account_id: 4 } } },
  ])("ticked $include, paid from $source, inventory $inventory", ({ include, source, inventory, read }) => {
    expect(importStockAccounts(include, source, inventory)).toEqual(read);
  });
});
