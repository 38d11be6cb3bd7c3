import { describe, expect, it } from "vitest";

import type { AppSettings } from "./commands";
import { defaultRefundAccount, refundInput, refundLines, refundReady, refundReceiptLines, saleSubtotalCents } from "./refunds";

// Three lines: 3 sold and 1 refunded, 2 sold and all refunded, 4 sold.
const items = [
  { product_id: 7, product_name: "Rice", qty: 3, refunded_qty: 1, unit_price_cents: 300 },
  { product_id: 8, product_name: "Oil", qty: 2, refunded_qty: 2, unit_price_cents: 900 },
  { product_id: 9, product_name: "Salt", qty: 4, refunded_qty: 0, unit_price_cents: 50 },
];

describe("refundLines", () => {
  it.each([
    ["nothing typed", {}, []],
    ["one line typed, the others empty", { 0: "2" }, [{ product_id: 7, qty: 2 }]],
    ["0 refunds nothing of its line", { 0: "0", 2: "1" }, [{ product_id: 9, qty: 1 }]],
    ["spaces count as empty", { 0: "  ", 2: " 3 " }, [{ product_id: 9, qty: 3 }]],
    ["lines in the sale's order", { 2: "4", 0: "1" }, [{ product_id: 7, qty: 1 }, { product_id: 9, qty: 4 }]],
    // The program refuses more than remains; the screen sends what was typed.
    ["more than remains is sent for the program to refuse", { 0: "5" }, [{ product_id: 7, qty: 5 }]],
    ["a fully refunded line has no field, whatever the state holds", { 1: "1" }, []],
  ])("%s", (_case, typed, expected) => {
    expect(refundLines(items, typed)).toEqual({ ok: true, value: expected });
  });

  it.each([
    ["abc", "the refund quantity of Rice must be a number"],
    ["1.5", "the refund quantity of Rice must be a whole number"],
    ["-1", "the refund quantity of Rice cannot be negative"],
    ["\u22121", "the refund quantity of Rice cannot be negative"],
    ["1,0", "the refund quantity of Rice has commas out of place — write it like 1,000.50"],
  ])("refuses %j rather than guess at it", (text, message) => {
    expect(refundLines(items, { 0: text, 2: "1" })).toEqual({ ok: false, message });
  });

  it("keeps two lines of one product apart", () => {
    const twice = [
      { product_id: 7, product_name: "Rice", qty: 2, refunded_qty: 0 },
      { product_id: 7, product_name: "Rice", qty: 5, refunded_qty: 0 },
    ];
    expect(refundLines(twice, { 1: "3" })).toEqual({ ok: true, value: [{ product_id: 7, qty: 3 }] });
  });
});

const defaults = {
  default_cash_account_id: 1,
  default_mobile_money_account_id: 2,
  default_revenue_account_id: 3,
  default_cogs_account_id: 7,
  default_inventory_account_id: 6,
};

describe("the refund account and readiness", () => {
  it.each([
    ["cash", defaults, 1],
    ["mobile_money", defaults, 2],
    ["cash", { ...defaults, default_cash_account_id: null }, null],
    ["mobile_money", { ...defaults, default_mobile_money_account_id: null }, null],
    ["cash", undefined, null],
  ] as const)("a %s sale refunds from %j by default", (method, settings, expected) => {
    expect(defaultRefundAccount({ payment_method: method }, settings)).toBe(expected);
  });

  it.each([
    ["every default and an account", defaults, 1, true],
    ["no account chosen", defaults, null, false],
    ["no revenue default", { ...defaults, default_revenue_account_id: null }, 1, false],
    ["no cost default", { ...defaults, default_cogs_account_id: null }, 1, false],
    ["no inventory default", { ...defaults, default_inventory_account_id: null }, 1, false],
    ["settings not read", undefined, 1, false],
  ])("%s: ready %s", (_case, settings, account, ready) => {
    expect(refundReady(settings, account)).toBe(ready);
  });
});

describe("refundInput", () => {
  const settings = { ...defaults, default_discount_account_id: null } as unknown as AppSettings;
  const form = { saleId: 12, lines: [{ product_id: 7, qty: 2 }], refundAccount: 2, entryDate: "2026-03-05", userId: 4 };

  it("sends the defaults, 0 for a missing discount account, and a trimmed reason", () => {
    expect(refundInput({ ...form, reason: "  damaged bag " }, settings)).toEqual({
      sale_id: 12,
      items: [{ product_id: 7, qty: 2 }],
      reason: "damaged bag",
      entry_date: "2026-03-05",
      payment_account_id: 2,
      revenue_account_id: 3,
      discount_account_id: 0,
      cogs_account_id: 7,
      inventory_account_id: 6,
      created_by: 4,
    });
  });

  it("sends no reason for a blank one, and 0 for an unknown user", () => {
    expect(refundInput({ ...form, reason: "   ", userId: null }, settings)).toMatchObject({ reason: null, created_by: 0 });
  });
});

describe("sale figures", () => {
  // $100.00 of goods, $10.00 off, 5 % tax on $90.00.
  it("takes the subtotal back from what the customer paid", () => {
    expect(saleSubtotalCents({ total_cents: 9450, tax_cents: 450, discount_cents: 1000 })).toBe(10000);
  });

  it("prices each refunded line at the sale's unit price, 0 for a product the sale lacks", () => {
    const refund = {
      items: [
        { product_id: 7, product_name: "Rice", qty: 2 },
        { product_id: 99, product_name: "Gone", qty: 1 },
      ],
    };
    expect(refundReceiptLines(refund, { items: items as never })).toEqual([
      { name: "Rice", qty: 2, priceCents: 300 },
      { name: "Gone", qty: 1, priceCents: 0 },
    ]);
  });
});
