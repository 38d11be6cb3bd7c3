import { describe, expect, it } from "vitest";

import type { AppSettings } from "./records";
import {
  addToOrder,
  checkoutChoicesText,
  numpadQuantity,
  orderAgainstSale,
  offeredNotifications,
  orderFigures,
  pressNumpadKey,
  readyToCheckOut,
  saleInput,
  saleRecordedBeforeChange,
  senderKey,
  setLineLocation,
  skuIndex,
  stepLineQty,
  type NumpadKey,
  type OrderLine,
  type OrderProduct,
} from "./register";

const product = (id: number, price_cents: number, is_taxable = true, sku: string | null = null): OrderProduct => ({
  id,
  sku,
  name: `Product ${id}`,
  price_cents,
  stock_qty: 10,
  warehouse_qty: 4,
  is_taxable,
});

const ACCOUNTS = {
  default_cash_account_id: 1,
  default_mobile_money_account_id: 2,
  default_revenue_account_id: 3,
  default_cogs_account_id: 4,
  default_inventory_account_id: 5,
  default_discount_account_id: 6,
  default_tax_payable_account_id: 7,
};

describe("the order", () => {
  it("keeps one line per product in order of first addition, and minus stops at one", () => {
    const tea = product(1, 250);
    const rice = product(2, 900);
    let lines: OrderLine[] = [];
    for (const each of [tea, rice, tea, tea]) lines = addToOrder(lines, each);
    expect(lines.map((line) => [line.product.id, line.qty, line.fulfillmentLocation])).toEqual([
      [1, 3, "store"],
      [2, 1, "store"],
    ]);
    lines = stepLineQty(stepLineQty(lines, 2, -1), 2, -1);
    expect(lines[1].qty).toBe(1);
    expect(stepLineQty(lines, 1, 1)[0].qty).toBe(4);
  });

  it.each([
    ["", null],
    ["0", null],
    ["0.", null],
    ["0.5", null],
    ["2.5", 2],
    ["12", 12],
  ])("the numpad text %j sets the quantity to %j", (text, qty) => {
    expect(numpadQuantity(text)).toBe(qty);
  });
});

describe("the numpad", () => {
  const press = (start: string, replaceNext: boolean, keys: NumpadKey[]) =>
    keys.reduce((state, key) => pressNumpadKey(state, key), { value: start, replaceNext });

  it.each<{ name: string; start: string; replaceNext: boolean; keys: NumpadKey[]; value: string }>([
    { name: "a digit after another line was chosen replaces the value", start: "3", replaceNext: true, keys: ["5"], value: "5" },
    { name: "later digits are appended", start: "3", replaceNext: true, keys: ["1", "2"], value: "12" },
    { name: "a point first gives 0.", start: "1", replaceNext: true, keys: [".", "5"], value: "0.5" },
    { name: "a second point is ignored", start: "1", replaceNext: false, keys: [".", "."], value: "1." },
    { name: "digits without the flag are appended", start: "3", replaceNext: false, keys: ["5"], value: "35" },
    { name: "backspace clears the flag", start: "3", replaceNext: true, keys: ["backspace", "7"], value: "7" },
    { name: "backspace keeps the rest", start: "35", replaceNext: true, keys: ["backspace", "7"], value: "37" },
    { name: "clear sets one", start: "35", replaceNext: true, keys: ["clear"], value: "1" },
    { name: "clear then a digit appends", start: "35", replaceNext: true, keys: ["clear", "2"], value: "12" },
  ])("$name", ({ start, replaceNext, keys, value }) => {
    expect(press(start, replaceNext, keys).value).toBe(value);
  });
});

describe("scanning", () => {
  const products = [product(1, 100, true, "ABC-1"), product(2, 100, true, "abc-1"), product(3, 100, true, null)];
  it.each([
    ["abc-1", 1],
    ["ABC-1", 1],
    ["ABC", undefined],
    ["Product 3", undefined],
  ])("%j finds product %j", (scanned, id) => {
    expect(skuIndex(products).get(scanned.toLowerCase())?.id).toBe(id);
  });
});

describe("the figures", () => {
  const settings = { tax_rate_bps: 500, tax_label: "VAT" };
  it.each([
    {
      name: "a taxed $9.99 line with 10 % off: 99.9 rounds to 100, the tax 44.95 to 45",
      lines: [{ product: product(1, 999), qty: 1 }],
      discount: { mode: "percent", text: "10" } as const,
      figures: { subtotal: 999, discount: 100, tax: 45, total: 944 },
    },
    {
      name: "an untaxed line adds no tax, and the discount spreads by amount",
      lines: [
        { product: product(1, 1000), qty: 2 },
        { product: product(2, 1000, false), qty: 1 },
      ],
      discount: { mode: "flat", text: "3" } as const,
      figures: { subtotal: 3000, discount: 300, tax: 90, total: 2790 },
    },
    {
      name: "a flat discount above the subtotal is cut to it",
      lines: [{ product: product(1, 500), qty: 1 }],
      discount: { mode: "flat", text: "9" } as const,
      figures: { subtotal: 500, discount: 500, tax: 0, total: 0 },
    },
  ])("$name", ({ lines, discount, figures }) => {
    const order = lines.map((line) => ({ ...line, fulfillmentLocation: "store" as const }));
    expect(orderFigures(order, discount, settings)).toMatchObject({ ...figures, taxLabel: "VAT", taxRateBps: 500 });
  });

  it("has no tax and the label Tax without settings", () => {
    const figures = orderFigures([{ product: product(1, 999), qty: 1, fulfillmentLocation: "store" }], { mode: "flat", text: "" }, undefined);
    expect(figures).toMatchObject({ tax: 0, total: 999, taxLabel: "Tax" });
  });

  it("names the tax as every other screen does, Tax for a label of spaces", () => {
    const order = [{ product: product(1, 999), qty: 1, fulfillmentLocation: "store" as const }];
    expect(orderFigures(order, { mode: "flat", text: "" }, { tax_rate_bps: 500, tax_label: "  " }).taxLabel).toBe("Tax");
    expect(orderFigures(order, { mode: "flat", text: "" }, { tax_rate_bps: 500, tax_label: " VAT " }).taxLabel).toBe("VAT");
  });
});

describe("checking out", () => {
  it.each([
    { name: "every account set", unset: [], discount: 100, tax: 45, ready: true },
    { name: "no cash account", unset: ["default_cash_account_id"], discount: 0, tax: 0, ready: false },
    { name: "a discount without its account", unset: ["default_discount_account_id"], discount: 100, tax: 0, ready: false },
    { name: "no discount, no discount account needed", unset: ["default_discount_account_id"], discount: 0, tax: 0, ready: true },
    { name: "a tax without a Tax Payable account", unset: ["default_tax_payable_account_id"], discount: 0, tax: 45, ready: false },
    { name: "no COGS account", unset: ["default_cogs_account_id"], discount: 0, tax: 0, ready: false },
  ])("$name", ({ unset, discount, tax, ready }) => {
    const settings: Record<string, number | null> = { ...ACCOUNTS };
    for (const key of unset) settings[key] = null;
    expect(readyToCheckOut(settings as unknown as AppSettings, "cash", { discount, tax })).toBe(ready);
  });

  it("sends each line's location, the discount shown and the mobile-money reference", () => {
    let lines: OrderLine[] = [];
    lines = addToOrder(addToOrder(lines, product(1, 999)), product(2, 500));
    lines = setLineLocation(lines, 2, "warehouse");
    const figures = orderFigures(lines, { mode: "flat", text: "1.49" }, { tax_rate_bps: 0, tax_label: "Tax" });
    const base = { lines, figures, settings: ACCOUNTS, customerId: 9, cashierId: 3, entryDate: "2026-03-01" };
    expect(saleInput({ ...base, method: "mobile_money", reference: " 0612 " })).toEqual({
      entry_date: "2026-03-01",
      cashier_id: 3,
      customer_id: 9,
      items: [
        { product_id: 1, qty: 1, fulfillment_location: "store" },
        { product_id: 2, qty: 1, fulfillment_location: "warehouse" },
      ],
      payment_method: "mobile_money",
      payment_account_id: 2,
      revenue_account_id: 3,
      reference_number: "0612",
      currency: "USD",
      cogs_account_id: 4,
      inventory_account_id: 5,
      discount_cents: 149,
      discount_account_id: 6,
    });
    expect(saleInput({ ...base, method: "cash", reference: "0612" })).toMatchObject({ payment_account_id: 1, reference_number: null });
    expect(saleInput({ ...base, method: "mobile_money", reference: "  " })?.reference_number).toBeNull();
    expect(saleInput({ ...base, lines: [], method: "cash", reference: "" })).toBeNull();
  });
});

describe("payment notifications", () => {
  const now = Date.parse("2026-03-01T12:00:00Z");
  it.each([
    { name: "9 minutes 59 seconds old", received_at: "2026-03-01 11:50:01", amount_cents: 944, offered: true },
    { name: "10 minutes old", received_at: "2026-03-01 11:50:00", amount_cents: 944, offered: false },
    { name: "one cent off the total", received_at: "2026-03-01 11:59:00", amount_cents: 945, offered: false },
  ])("$name", ({ received_at, amount_cents, offered }) => {
    expect(offeredNotifications([{ received_at, amount_cents }], 944, now).length === 1).toBe(offered);
  });

  it.each([
    ["0123456789", "3 - 89"],
    ["+252 61-555 0147", "6 - 47"],
  ])("the sender %j shows as %j", (number, key) => {
    expect(senderKey(number)).toBe(key);
  });
});

describe("a checkout sent again after its answer was lost", () => {
  it.each([
    ["invalid input: this checkout was already recorded as sale 12; the order has changed since", 12],
    ["invalid input: this checkout was already recorded as sale 12", null],
    ["Could not reach the Primary Terminal. Check your connection.", null],
    ["invalid input: insufficient stock_qty for product 3: have 0, need 1", null],
  ])("reads the recorded sale out of %j as %j", (text, saleId) => {
    expect(saleRecordedBeforeChange(text)).toBe(saleId);
  });

  it("names what the order holds beyond the recorded sale, and what the sale holds beyond the order", () => {
    const lamp = { ...product(1, 1200), name: "Lamp" };
    const oil = { ...product(2, 350), name: "Oil" };
    const soap = { ...product(3, 100), name: "Soap" };
    let lines: OrderLine[] = [];
    for (const each of [lamp, oil, lamp, soap]) lines = addToOrder(lines, each);
    const item = (product_id: number, product_name: string, qty: number) => ({ product_id, product_name, qty });
    // The sale took one lamp, the soap in two lines, and a candle taken off
    // the order since.
    const sold = [item(1, "Lamp", 1), item(3, "Soap", 1), item(9, "Candle", 4), item(3, "Soap", 1)];
    expect(orderAgainstSale(lines, sold)).toEqual({
      notRecorded: [
        { name: "Lamp", qty: 1 },
        { name: "Oil", qty: 1 },
      ],
      removedSince: [
        { name: "Soap", qty: 1 },
        { name: "Candle", qty: 4 },
      ],
    });
    expect(orderAgainstSale(lines, [item(1, "Lamp", 2), item(2, "Oil", 1), item(3, "Soap", 1)])).toEqual({
      notRecorded: [],
      removedSince: [],
    });
  });

  it("tells the cashier's own changes apart from the figures a polled price moves", () => {
    const tea = product(1, 250);
    const choices = {
      lines: addToOrder([], tea),
      discount: { mode: "percent" as const, text: "10" },
      customerId: null,
      method: "cash" as const,
      reference: "",
    };
    const text = checkoutChoicesText(choices);
    expect(checkoutChoicesText({ ...choices, lines: addToOrder([], { ...tea, price_cents: 300 }) })).toBe(text);
    expect(checkoutChoicesText({ ...choices, reference: " " })).toBe(text);
    for (const changed of [
      { lines: addToOrder(addToOrder([], tea), tea) },
      { lines: setLineLocation(addToOrder([], tea), 1, "warehouse") },
      { discount: { mode: "percent" as const, text: "15" } },
      { discount: { mode: "flat" as const, text: "10" } },
      { customerId: 4 },
      { method: "mobile_money" as const },
      { reference: "061" },
    ]) {
      expect(checkoutChoicesText({ ...choices, ...changed }), JSON.stringify(changed)).not.toBe(text);
    }
  });
});
