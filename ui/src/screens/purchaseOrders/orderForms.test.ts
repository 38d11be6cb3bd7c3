import { describe, expect, it } from "vitest";

import {
  blankLine,
  editorOf,
  orderInput,
  orderNumber,
  receiveLocations,
  receivingAccounts,
  returnLines,
  runningTotalCents,
  statusText,
  withProduct,
  type EditorLine,
} from "./orderForms";

const line = (productId: number | null, quantity: string, unitCost: string): EditorLine => ({ productId, quantity, unitCost });
const context = { orderDate: "2024-03-05", createdBy: 2 };

describe("the editor's running total", () => {
  it.each<[string, EditorLine[], number]>([
    ["one line", [line(1, "3", "7.50")], 2250],
    ["a line without a product still counts", [line(1, "2", "1.00"), line(null, "4", "0.25")], 300],
    ["an amount grouped in thousands reads as it shows", [line(1, "2", "1,000.50")], 200_100],
    ["letters in a quantity or a cost count as nothing", [line(1, "abc", "5"), line(2, "2", "five"), line(3, "1", "0.10")], 10],
    ["an empty cost is nothing", [line(1, "9", "")], 0],
    ["the blank line", [blankLine()], 0],
  ])("%s", (_name, lines, cents) => {
    expect(runningTotalCents(lines)).toBe(cents);
  });
});

describe("the order the editor sends", () => {
  it("sends the lines with a product, in order, on the date it is given", () => {
    const state = { supplierId: 4, lines: [line(7, "3", "7.50"), line(null, "2", "1"), line(9, "1,200", "")] };
    expect(orderInput(state, context)).toEqual({
      ok: true,
      value: {
        supplier_id: 4,
        order_date: "2024-03-05",
        currency: "USD",
        items: [
          { product_id: 7, qty: 3, unit_cost_cents: 750 },
          { product_id: 9, qty: 1200, unit_cost_cents: 0 },
        ],
        created_by: 2,
      },
    });
  });

  it.each<[string, { supplierId: number | null; lines: EditorLine[] }, string]>([
    ["no supplier", { supplierId: null, lines: [line(1, "1", "1")] }, "choose the supplier"],
    ["no line with a product", { supplierId: 1, lines: [line(null, "1", "1")] }, "choose a product for at least one line"],
    // Sent as 1, these would order what nobody typed.
    ["a quantity of 0", { supplierId: 1, lines: [line(1, "2", "1"), line(2, "0", "1")] }, "line 2: the quantity must be above 0"],
    ["letters as the quantity", { supplierId: 1, lines: [line(1, "two", "1")] }, "line 1: the quantity must be a number"],
    ["an empty quantity", { supplierId: 1, lines: [line(1, " ", "1")] }, "line 1: enter the quantity"],
    ["a part of a unit", { supplierId: 1, lines: [line(1, "1.5", "1")] }, "line 1: the quantity must be a whole number"],
    ["a negative quantity", { supplierId: 1, lines: [line(1, "-2", "1")] }, "line 1: the quantity must be above 0"],
    ["letters as the cost", { supplierId: 1, lines: [line(1, "2", "cheap")] }, "line 1: the unit cost must be a number"],
    [
      "a cost with commas out of place",
      { supplierId: 1, lines: [line(1, "2", "1,00")] },
      "line 1: the unit cost has commas out of place — write it like 1,000.50",
    ],
  ])("refuses %s", (_name, state, message) => {
    expect(orderInput(state, context)).toEqual({ ok: false, message });
  });
});

describe("filling the editor", () => {
  it("takes a chosen product's cost when it has one, and empties it otherwise", () => {
    expect(withProduct(line(null, "4", "3.00"), { id: 5, cost_cents: 750 })).toEqual(line(5, "4", "7.50"));
    expect(withProduct(line(2, "4", "3.00"), { id: 6, cost_cents: 0 })).toEqual(line(6, "4", ""));
  });

  it("shows a stored order's lines as typed text", () => {
    const order = {
      supplier_id: 3,
      items: [
        { product_id: 8, qty: 12, unit_cost_cents: 125_005 },
        { product_id: 9, qty: 1, unit_cost_cents: 5 },
      ],
    } as Parameters<typeof editorOf>[0];
    expect(editorOf(order)).toEqual({ supplierId: 3, lines: [line(8, "12", "1250.05"), line(9, "1", "0.05")] });
  });
});

describe("receiving and returning", () => {
  it("receives every line, into the store unless toggled", () => {
    expect(receiveLocations([{ id: 11 }, { id: 12 }], { 12: "warehouse" })).toEqual([
      { purchase_order_item_id: 11, fulfillment_location: "store" },
      { purchase_order_item_id: 12, fulfillment_location: "warehouse" },
    ]);
  });

  const items = [
    { id: 21, product_name: "Rice" },
    { id: 22, product_name: "Oil" },
    { id: 23, product_name: "Tea" },
  ];

  it.each<[Record<number, string>, unknown]>([
    [{ 21: "2", 22: "", 23: "0" }, { ok: true, value: [{ purchase_order_item_id: 21, qty: 2 }] }],
    [{}, { ok: true, value: [] }],
    [{ 22: "1,000", 23: "3" }, { ok: true, value: [{ purchase_order_item_id: 22, qty: 1000 }, { purchase_order_item_id: 23, qty: 3 }] }],
    [{ 21: "some" }, { ok: false, message: "Rice: the return quantity must be a number" }],
    [{ 22: "-1" }, { ok: false, message: "Oil: the return quantity cannot be negative" }],
    [{ 23: "0.5" }, { ok: false, message: "Tea: the return quantity must be a whole number" }],
  ])("boxes %j return %j", (typed, expected) => {
    expect(returnLines(items, typed)).toEqual(expected);
  });

  it("needs both the payable and the inventory default", () => {
    expect(receivingAccounts({ default_ap_account_id: 4, default_inventory_account_id: 6 })).toEqual({ apAccountId: 4, inventoryAccountId: 6 });
    expect(receivingAccounts({ default_ap_account_id: null, default_inventory_account_id: 6 })).toBeNull();
    expect(receivingAccounts({ default_ap_account_id: 4, default_inventory_account_id: null })).toBeNull();
    expect(receivingAccounts(undefined)).toBeNull();
  });
});

describe("the printed order", () => {
  it.each([
    [42, "000042"],
    [7, "000007"],
    [1_234_567, "1234567"],
  ])("order %i is No. %s", (id, number) => {
    expect(orderNumber(id)).toBe(number);
  });

  it("capitalises the status", () => {
    expect(["draft", "received", "void"].map(statusText)).toEqual(["Draft", "Received", "Void"]);
  });
});
