import { describe, expect, it } from "vitest";

import type { InvoiceDetail, InvoiceLine } from "./commands";
import {
  balanceOf,
  blankInvoiceLine,
  invoiceFigures,
  invoiceNumber,
  isMissingInvoice,
  isOpen,
  methodText,
  postingAccounts,
  previewInvoice,
  readCreditItems,
  readInvoiceItems,
  readyToPost,
  stockHint,
  typedLinesOf,
  type TypedInvoiceLine,
} from "./invoices";
import { senderKey } from "./register";

const line = (change: Partial<TypedInvoiceLine>): TypedInvoiceLine => ({ ...blankInvoiceLine(), ...change });
const flat = (text: string) => ({ mode: "flat" as const, text });

describe("the editor's preview", () => {
  const products = [
    { id: 1, is_taxable: true },
    { id: 2, is_taxable: false },
  ];

  it.each([
    {
      name: "two lines at 5% with no discount",
      lines: [line({ description: "Tea", qty: "2", price: "5.00" }), line({ productId: 2, qty: "1", price: "3" })],
      discount: flat(""),
      rate: 500,
      // Only the free line is taxed: 1000 × 5% = 50.
      expected: { subtotal: 1_300, discount: 0, tax: 50, total: 1_350 },
    },
    {
      name: "a discount spread before tax",
      lines: [line({ productId: 1, qty: "1", price: "10" }), line({ productId: 1, qty: "1", price: "10" })],
      discount: flat("2"),
      rate: 1_000,
      // Each line 1000 less 100 of discount, 10% of 900 is 90.
      expected: { subtotal: 2_000, discount: 200, tax: 180, total: 1_980 },
    },
    {
      name: "a quantity not typed counts nothing",
      lines: [line({ description: "Tea", qty: "", price: "5" })],
      discount: flat(""),
      rate: 0,
      expected: { subtotal: 0, discount: 0, tax: 0, total: 0 },
    },
    {
      name: "thousands grouped as shown",
      lines: [line({ description: "Roof", qty: "1", price: "1,000.50" })],
      discount: flat(""),
      rate: 0,
      expected: { subtotal: 100_050, discount: 0, tax: 0, total: 100_050 },
    },
  ])("$name", ({ lines, discount, rate, expected }) => {
    const preview = previewInvoice(lines, discount, products, rate);
    expect({ subtotal: preview.subtotal, discount: preview.discount, tax: preview.tax, total: preview.total }).toEqual(expected);
  });
});

describe("the items the editor sends", () => {
  it("sends what was previewed, leaving out only lines nobody typed in", () => {
    const items = readInvoiceItems([
      line({ description: " Tea ", qty: "2", price: "1,000.50" }),
      line({}),
      line({ productId: 4, qty: "3", price: "2", location: "warehouse" }),
    ]);
    expect(items).toEqual({
      ok: true,
      value: [
        { description: "Tea", qty: 2, unit_price_cents: 100_050, product_id: null, fulfillment_location: "store" },
        { description: "", qty: 3, unit_price_cents: 200, product_id: 4, fulfillment_location: "warehouse" },
      ],
    });
  });

  it.each([
    // Previewed as 0, never sent as 1.
    { name: "an empty quantity", lines: [line({ description: "Tea", qty: "", price: "5" })], message: "enter the quantity" },
    { name: "a part of a unit", lines: [line({ description: "Tea", qty: "1.5", price: "5" })], message: "the quantity must be a whole number" },
    // Counted in the subtotal, so not dropped in silence.
    {
      name: "a price with nothing to say what it is",
      lines: [line({ description: "Tea", price: "5" }), line({ price: "3" })],
      message: "line 2: describe the line or link a product",
    },
    {
      name: "a price whose commas are out of place",
      lines: [line({ description: "Tea", price: "1,00" })],
      message: "the price has commas out of place — write it like 1,000.50",
    },
    { name: "no line at all", lines: [line({})], message: "add at least one line" },
  ])("refuses $name", ({ lines, message }) => {
    expect(readInvoiceItems(lines)).toEqual({ ok: false, message });
  });

  it("fills the form of a stored draft so that saving it unchanged sends it back as stored", () => {
    const items = [
      { id: 9, description: "Note", qty: 3, unit_price_cents: 125_050, product_id: 4, product_name: "Soap", fulfillment_location: "warehouse" },
    ] as InvoiceLine[];
    const typed = typedLinesOf({ items });
    expect(readInvoiceItems(typed)).toEqual({
      ok: true,
      value: [{ description: "Note", qty: 3, unit_price_cents: 125_050, product_id: 4, fulfillment_location: "warehouse" }],
    });
  });
});

describe("the stock hint", () => {
  const product = { stock_qty: 4, warehouse_qty: 10 };
  it.each([
    { location: "store", qty: "4", text: "4 in store", short: false },
    { location: "store", qty: "5", text: "Only 4 in store — sending will fail until restocked", short: true },
    { location: "warehouse", qty: "5", text: "10 in warehouse", short: false },
    { location: "store", qty: "", text: "4 in store", short: false },
  ] as const)("$qty from the $location", ({ location, qty, text, short }) => {
    expect(stockHint(product, location, qty)).toEqual({ text, short });
  });
});

describe("an invoice's postings", () => {
  const all = {
    default_ar_account_id: 3,
    default_revenue_account_id: 6,
    default_cogs_account_id: 7,
    default_inventory_account_id: 4,
    default_discount_account_id: 8 as number | null,
    default_tax_payable_account_id: 11 as number | null,
  };

  it.each([
    { name: "all defaults", settings: all, invoice: { discount_cents: 100, tax_cents: 50 }, ready: true },
    { name: "no receivable", settings: { ...all, default_ar_account_id: null }, invoice: { discount_cents: 0, tax_cents: 0 }, ready: false },
    {
      name: "a discount without its account",
      settings: { ...all, default_discount_account_id: null },
      invoice: { discount_cents: 100, tax_cents: 0 },
      ready: false,
    },
    {
      name: "no discount and no discount account",
      settings: { ...all, default_discount_account_id: null },
      invoice: { discount_cents: 0, tax_cents: 0 },
      ready: true,
    },
    {
      name: "tax without its account",
      settings: { ...all, default_tax_payable_account_id: null },
      invoice: { discount_cents: 0, tax_cents: 50 },
      ready: false,
    },
    { name: "settings not read", settings: undefined, invoice: { discount_cents: 0, tax_cents: 0 }, ready: false },
  ])("$name: ready is $ready", ({ settings, invoice, ready }) => {
    expect(readyToPost(settings, invoice)).toBe(ready);
  });

  it("sends 0 for a discount account the shop does not have, and nothing while a default is unset", () => {
    expect(postingAccounts({ ...all, default_discount_account_id: null })).toEqual({
      ar_account_id: 3,
      revenue_account_id: 6,
      discount_account_id: 0,
      cogs_account_id: 7,
      inventory_account_id: 4,
    });
    expect(postingAccounts({ ...all, default_cogs_account_id: null })).toBeNull();
  });

  it("works out the subtotal and a negative balance when overpaid", () => {
    expect(
      invoiceFigures({ total_cents: 10_500, amount_paid_cents: 10_700, amount_credited_cents: 0, discount_cents: 500, tax_cents: 1_000 }),
    ).toEqual({
      tax: 1_000,
      subtotal: 10_000,
      balance: -200,
    });
  });
});

describe("what an invoice still asks for", () => {
  it.each([
    { name: "sent, unpaid", status: "sent", paid: 0, credited: 0, balance: 10_000, open: true },
    { name: "part paid and part credited", status: "sent", paid: 4_000, credited: 2_500, balance: 3_500, open: true },
    { name: "overdue, credited only", status: "overdue", paid: 0, credited: 9_000, balance: 1_000, open: true },
    { name: "settled by a payment and a credit note", status: "sent", paid: 7_500, credited: 2_500, balance: 0, open: false },
    { name: "credited past what was left", status: "sent", paid: 8_000, credited: 2_500, balance: -500, open: false },
    { name: "a draft is never open", status: "draft", paid: 0, credited: 0, balance: 10_000, open: false },
  ] as const)("$name: $balance", ({ status, paid, credited, balance, open }) => {
    const invoice = { status, total_cents: 10_000, amount_paid_cents: paid, amount_credited_cents: credited };
    expect(balanceOf(invoice)).toBe(balance);
    expect(invoiceFigures({ ...invoice, discount_cents: 0, tax_cents: 0 }).balance).toBe(balance);
    expect(isOpen(invoice)).toBe(open);
  });
});

describe("a credit note's items", () => {
  const invoice = { items: [{ id: 1 }, { id: 2 }, { id: 3 }] } as Pick<InvoiceDetail, "items">;
  it.each([
    { name: "only quantities above 0", typed: { 1: "2", 2: "", 3: "0" }, expected: { ok: true, value: [{ invoice_item_id: 1, qty: 2 }] } },
    { name: "a part of a unit", typed: { 1: "1.5" }, expected: { ok: false, message: "the credit quantity must be a whole number" } },
    { name: "a negative quantity", typed: { 2: "-1" }, expected: { ok: false, message: "the credit quantity cannot be negative" } },
  ] as { name: string; typed: Record<number, string>; expected: unknown }[])("$name", ({ typed, expected }) => {
    expect(readCreditItems(invoice, typed)).toEqual(expected);
  });
});

describe("texts", () => {
  it.each([
    [7, "000007"],
    [42, "000042"],
    [1_234_567, "1234567"],
  ])("invoice %i prints as No. %s", (id, text) => {
    expect(invoiceNumber(id)).toBe(text);
  });

  it.each([
    ["0123456789", "3 - 89"],
    ["+252 61-555-0142", "6 - 42"],
  ])("the sender %s shows as %s", (sender, key) => {
    expect(senderKey(sender)).toBe(key);
  });

  it("writes a method as words", () => {
    expect([methodText("cash"), methodText("mobile_money")]).toEqual(["Cash", "Mobile Money"]);
  });
});

describe("a failed read of an invoice", () => {
  it.each([
    { failure: new Error("invalid input: invoice 7 not found"), missing: true },
    // The refusal about another invoice says nothing of this one.
    { failure: new Error("invalid input: invoice 70 not found"), missing: false },
    { failure: new Error("repository error: database is locked"), missing: false },
    { failure: new Error("Could not reach the Primary Terminal. Check your connection."), missing: false },
    { failure: "invalid input: invoice 7 not found", missing: true },
    { failure: null, missing: false },
  ])("$failure is a missing invoice: $missing", ({ failure, missing }) => {
    expect(isMissingInvoice(failure, 7)).toBe(missing);
  });
});
