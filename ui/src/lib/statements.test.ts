import { describe, expect, it } from "vitest";

import type { Account, JournalEntryPageItem, Product, TrialBalanceRow } from "./commands";
import {
  activityLabel,
  agingTotals,
  cashAccounts,
  currentCash,
  greeting,
  inventoryValuation,
  litTicks,
  marginPercent,
  owedTotal,
  profitAndLoss,
  recentActivities,
  suppliersOwed,
  trialBalanceBalanced,
  uncostedNotice,
} from "./statements";

const row = (account_id: number, total_debits: number, total_credits: number): TrialBalanceRow => ({
  account_id,
  total_debits,
  total_credits,
});
const account = (id: number, account_type: Account["account_type"]) => ({ id, account_type });

describe("profit and loss from the trial balance", () => {
  // 1 cash, 2 sales (income), 3 rent (expense), 4 a refund-heavy income
  // account, 9 a row whose account is not in the chart.
  const chart = [account(1, "asset"), account(2, "income"), account(3, "expense"), account(4, "income")];
  it.each([
    { name: "nothing posted", rows: [], revenue: 0, expenses: 0 },
    {
      name: "a sale of 100.00 and rent of 30.00",
      rows: [row(1, 10_000, 3_000), row(2, 0, 10_000), row(3, 3_000, 0)],
      revenue: 10_000,
      expenses: 3_000,
    },
    {
      // 50.00 sold, 20.00 of it refunded: only the income side nets.
      name: "refunds net against their income account",
      rows: [row(2, 0, 5_000), row(4, 2_000, 0)],
      revenue: 3_000,
      expenses: 0,
    },
    { name: "a row outside the chart is skipped", rows: [row(9, 0, 99_999), row(3, 500, 0)], revenue: 0, expenses: 500 },
  ])("$name", ({ rows, revenue, expenses }) => {
    expect(profitAndLoss(chart, rows)).toEqual({
      revenueCents: revenue,
      expensesCents: expenses,
      netProfitCents: revenue - expenses,
    });
  });
});

describe("the margin ring", () => {
  it.each([
    { revenue: 100_000, net: 33_300, percent: 33, ticks: 16 },
    { revenue: 100_000, net: 50_000, percent: 50, ticks: 24 },
    { revenue: 0, net: 0, percent: 0, ticks: 0 },
    // A loss with no revenue still shows 0 %, not a division by zero.
    { revenue: 0, net: -5_000, percent: 0, ticks: 0 },
    { revenue: 20_000, net: -5_000, percent: -25, ticks: 0 },
    // 0.5 % rounds up to 1 %; 1 % lights 0.48 → 0 ticks.
    { revenue: 20_000, net: 100, percent: 1, ticks: 0 },
    // Expenses below zero can push the margin over 100 %: the ring stays full.
    { revenue: 10_000, net: 12_000, percent: 120, ticks: 48 },
  ])("revenue $revenue and net $net give $percent% and $ticks ticks", ({ revenue, net, percent, ticks }) => {
    const shown = marginPercent({ revenueCents: revenue, expensesCents: revenue - net, netProfitCents: net });
    expect(shown).toBe(percent);
    expect(litTicks(shown)).toBe(ticks);
  });
});

describe("cash on hand from the default accounts", () => {
  const rows = [row(1, 50_000, 12_000), row(5, 9_000, 1_000)];
  it.each([
    { name: "both set", cash: 1, mobile: 5, total: 46_000, shown: [38_000, 8_000] },
    { name: "only cash set", cash: 1, mobile: null, total: 38_000, shown: [38_000] },
    { name: "an account without rows holds nothing", cash: 7, mobile: 5, total: 8_000, shown: [null, 8_000] },
    { name: "neither set", cash: null, mobile: null, total: 0, shown: [] },
  ])("$name", ({ cash, mobile, total, shown }) => {
    const settings = { default_cash_account_id: cash, default_mobile_money_account_id: mobile };
    expect(currentCash(settings, rows)).toBe(total);
    expect(cashAccounts(settings, rows).map((each) => each.balanceCents)).toEqual(shown);
  });
});

describe("totals over what parties owe", () => {
  it("counts only balances above zero", () => {
    expect(owedTotal([{ balance_cents: -5_000 }, { balance_cents: 10_000 }, { balance_cents: 20_000 }])).toBe(30_000);
  });

  it("lists the suppliers owed, most first, ties in the list's order", () => {
    const supplier = (id: number, balance_cents: number) => ({ id, name: `S${id}`, phone: null, balance_cents, currency: "USD" as const });
    const listed = suppliersOwed([supplier(1, 500), supplier(2, 0), supplier(3, 900), supplier(4, -10), supplier(5, 500)]);
    expect(listed.map((each) => each.id)).toEqual([3, 1, 5]);
  });

  it("sums each aging column", () => {
    const aging = (customer_id: number, amounts: number[]) => ({
      customer_id,
      customer_name: `C${customer_id}`,
      current_cents: amounts[0],
      days_1_30_cents: amounts[1],
      days_31_60_cents: amounts[2],
      days_61_90_cents: amounts[3],
      days_90_plus_cents: amounts[4],
      total_cents: amounts.reduce((sum, each) => sum + each, 0),
    });
    expect(agingTotals([aging(1, [100, 0, 0, 0, 700]), aging(2, [0, 250, 0, 0, 0])])).toEqual({
      current_cents: 100,
      days_1_30_cents: 250,
      days_31_60_cents: 0,
      days_61_90_cents: 0,
      days_90_plus_cents: 700,
      total_cents: 1_050,
    });
    expect(agingTotals([]).total_cents).toBe(0);
  });
});

describe("the trial balance's verdict", () => {
  it.each([
    { rows: [], balanced: true },
    { rows: [row(1, 1_000, 0), row(2, 0, 1_000)], balanced: true },
    { rows: [row(1, 1_001, 0), row(2, 0, 1_000)], balanced: false },
  ])("$rows.length rows: $balanced", ({ rows, balanced }) => {
    expect(trialBalanceBalanced(rows)).toBe(balanced);
  });
});

describe("the inventory valuation", () => {
  const product = (id: number, cost_cents: number, stock_qty: number, warehouse_qty: number): Product => ({
    id,
    sku: null,
    name: `P${id}`,
    price_cents: 0,
    cost_cents,
    currency: "USD",
    stock_qty,
    warehouse_qty,
    is_active: id !== 4,
    is_taxable: true,
  });

  it("values store and warehouse together, largest first, and counts what is in stock uncosted", () => {
    const valuation = inventoryValuation([
      product(1, 250, 4, 6),
      product(2, 0, 3, 0),
      product(3, 0, 0, 0),
      // Inactive products still hold stock.
      product(4, 1_000, 0, 5),
      product(5, 250, 10, 0),
      product(6, 0, 0, 2),
    ]);
    expect(valuation.rows.map((each) => [each.product.id, each.totalQuantity, each.valueCents, each.uncosted])).toEqual([
      [4, 5, 5_000, false],
      [1, 10, 2_500, false],
      [5, 10, 2_500, false],
      [2, 3, 0, true],
      [3, 0, 0, false],
      [6, 2, 0, true],
    ]);
    expect(valuation.totalCents).toBe(10_000);
    expect(valuation.uncostedCount).toBe(2);
  });

  it.each([
    { count: 0, notice: null },
    { count: 1, notice: "1 product in stock has no cost set — the total below is understated until it's corrected." },
    { count: 2, notice: "2 products in stock have no cost set — the total below is understated until they're corrected." },
  ])("notice for $count uncosted", ({ count, notice }) => {
    expect(uncostedNotice(count)).toBe(notice);
  });
});

describe("the recent activities", () => {
  const entry = (id: number, source_type: string, memo: string | null = null): JournalEntryPageItem => ({
    id,
    entry_date: "2026-03-01",
    memo,
    source_type,
    created_by: 1,
    total_debit_cents: 100,
    total_credit_cents: 100,
    amount_cents: 100,
  });

  it("keeps sales, invoices and payments in their order", () => {
    const kept = recentActivities([
      entry(8, "sale"),
      entry(7, "manual"),
      entry(6, "payment"),
      entry(5, "refund"),
      entry(4, "invoice"),
      entry(3, "transfer"),
      entry(2, "sale"),
      entry(1, "purchase_order"),
    ]);
    expect(kept.map((each) => each.id)).toEqual([8, 6, 4, 2]);
  });

  it.each([
    { source: "sale", memo: "POS sale", label: "POS Sale — POS sale" },
    { source: "invoice", memo: null, label: "Invoice Sent" },
    { source: "payment", memo: "", label: "Payment Received" },
  ] as const)("$source with memo $memo reads $label", ({ source, memo, label }) => {
    expect(activityLabel({ source_type: source, memo })).toBe(label);
  });
});

describe("the greeting follows the local hour", () => {
  it.each([
    { hour: 0, text: "Good Morning" },
    { hour: 11, text: "Good Morning" },
    { hour: 12, text: "Good Afternoon" },
    { hour: 17, text: "Good Afternoon" },
    { hour: 18, text: "Good Evening" },
    { hour: 23, text: "Good Evening" },
  ])("$hour h: $text", ({ hour, text }) => {
    expect(greeting(hour)).toBe(text);
  });
});
