import { describe, expect, it } from "vitest";

import type { Account, AccountType } from "./commands";
import { grandTotal } from "./discount";
import { accountBalanceCents, accountChoices, groupAccounts, readJournalDraft, saleSubtotalCents, sourceLabel, trialBalanceTotals } from "./ledger";

const account = (id: number, name: string, account_type: AccountType): Account => ({
  id,
  name,
  account_type,
  parent_id: null,
  is_active: true,
});

describe("an account's balance on its normal side", () => {
  it.each([
    { type: "asset", debits: 5_000, credits: 1_500, balance: 3_500 },
    { type: "expense", debits: 200, credits: 0, balance: 200 },
    { type: "asset", debits: 0, credits: 500, balance: -500 },
    { type: "liability", debits: 0, credits: 9_000, balance: 9_000 },
    { type: "liability", debits: 700, credits: 200, balance: -500 },
    { type: "equity", debits: 100, credits: 10_000, balance: 9_900 },
    { type: "income", debits: 300, credits: 2_000, balance: 1_700 },
  ] as const)("$type with debits $debits and credits $credits holds $balance", ({ type, debits, credits, balance }) => {
    expect(accountBalanceCents(type, { account_id: 1, total_debits: debits, total_credits: credits })).toBe(balance);
  });

  it("is 0 for an account without lines", () => {
    expect(accountBalanceCents("liability", undefined)).toBe(0);
  });
});

describe("the chart's groups", () => {
  it("come in the statements' order, only those with accounts, each in the list's order", () => {
    const groups = groupAccounts([
      account(1, "Cash", "asset"),
      account(2, "Rent", "expense"),
      account(3, "Bank", "asset"),
      account(4, "Sales", "income"),
    ]);
    expect(groups.map((group) => [group.heading, group.accounts.map((each) => each.name)])).toEqual([
      ["Assets", ["Cash", "Bank"]],
      ["Income", ["Sales"]],
      ["Expenses", ["Rent"]],
    ]);
  });
});

describe("what an account picker offers", () => {
  const chart = [
    account(1, "Mobile Money", "asset"),
    account(2, "Inventory", "asset"),
    account(3, "Owner's Equity", "equity"),
    account(4, "Cash", "asset"),
    account(5, "Rent", "expense"),
  ];
  const names = (choice: Parameters<typeof accountChoices>[1]) => accountChoices(chart, choice).map((each) => each.name);

  it.each([
    { name: "every account by name", choice: {}, offered: ["Cash", "Inventory", "Mobile Money", "Owner's Equity", "Rent"] },
    { name: "one type by name", choice: { type: "asset" as const }, offered: ["Cash", "Inventory", "Mobile Money"] },
    { name: "the left-out account nowhere", choice: { type: "asset" as const, leaveOut: 2 }, offered: ["Cash", "Mobile Money"] },
    {
      name: "the first account ahead of the rest, whatever its type",
      choice: { type: "asset" as const, leaveOut: 2, first: 3 },
      offered: ["Owner's Equity", "Cash", "Mobile Money"],
    },
    { name: "a first account of the type only once", choice: { type: "asset" as const, first: 4 }, offered: ["Cash", "Inventory", "Mobile Money"] },
    { name: "a first account that is left out not at all", choice: { type: "asset" as const, leaveOut: 2, first: 2 }, offered: ["Cash", "Mobile Money"] },
    { name: "a first account the chart lacks not at all", choice: { type: "asset" as const, first: 99 }, offered: ["Cash", "Inventory", "Mobile Money"] },
  ])("$name", ({ choice, offered }) => {
    expect(names(choice)).toEqual(offered);
  });
});

describe("the trial balance's totals", () => {
  it.each([
    { name: "equal sides", rows: [[10_000, 0], [0, 10_000]], debits: 10_000, credits: 10_000, equal: true },
    { name: "a cent apart", rows: [[10_000, 0], [0, 10_001]], debits: 10_000, credits: 10_001, equal: false },
    { name: "no rows", rows: [], debits: 0, credits: 0, equal: true },
    // Debits of 2^53 + 1 against credits of 2^53: summed in doubles both read
    // 2^53 and the ledger would pass for balanced.
    {
      name: "a cent apart past what a double holds exactly",
      rows: [[2 ** 53, 0], [1, 0], [0, 2 ** 53]],
      debits: 2 ** 53,
      credits: 2 ** 53,
      equal: false,
    },
  ])("$name", ({ rows, debits, credits, equal }) => {
    const totals = trialBalanceTotals(
      rows.map(([total_debits, total_credits], index) => ({ account_id: index + 1, total_debits, total_credits })),
    );
    expect(totals).toEqual({ debits, credits, equal });
  });
});

describe("source labels", () => {
  it.each([
    ["sale", "Sale"],
    ["purchase_order", "Purchase"],
    ["transfer", "Transfer"],
    [null, "Manual"],
    ["manual", "Manual"],
  ])("%s reads %s", (source, label) => {
    expect(sourceLabel(source)).toBe(label);
  });
});

describe("a manual entry as typed", () => {
  const line = (accountId: number | null, debit: string, credit: string) => ({ accountId, debit, credit });

  it.each([
    {
      name: "two lines that balance",
      lines: [line(1, "12.50", ""), line(2, "", "12.50")],
      debits: 1_250,
      credits: 1_250,
      balanced: true,
      sent: [
        { account_id: 1, debit_cents: 1_250, credit_cents: 0 },
        { account_id: 2, debit_cents: 0, credit_cents: 1_250 },
      ],
    },
    {
      // The amount without an account is neither counted nor sent, so the
      // panel does not call balanced what the program would refuse.
      name: "an amount on a line without an account",
      lines: [line(1, "10", ""), line(null, "", "10")],
      debits: 1_000,
      credits: 0,
      balanced: false,
      sent: [{ account_id: 1, debit_cents: 1_000, credit_cents: 0 }],
    },
    { name: "an empty panel", lines: [line(null, "", ""), line(null, "", "")], debits: 0, credits: 0, balanced: false, sent: [] },
    {
      name: "thousands grouped as shown",
      lines: [line(1, "1,000.50", ""), line(2, "", "1000.50")],
      debits: 100_050,
      credits: 100_050,
      balanced: true,
      sent: [
        { account_id: 1, debit_cents: 100_050, credit_cents: 0 },
        { account_id: 2, debit_cents: 0, credit_cents: 100_050 },
      ],
    },
    {
      name: "one line on both sides",
      lines: [line(1, "5", "5"), line(2, "", "")],
      debits: 500,
      credits: 500,
      balanced: false,
      sent: [
        { account_id: 1, debit_cents: 500, credit_cents: 500 },
        { account_id: 2, debit_cents: 0, credit_cents: 0 },
      ],
    },
    {
      name: "a negative side",
      lines: [line(1, "-5", ""), line(2, "", "-5")],
      debits: -500,
      credits: -500,
      balanced: false,
      sent: [
        { account_id: 1, debit_cents: -500, credit_cents: 0 },
        { account_id: 2, debit_cents: 0, credit_cents: -500 },
      ],
    },
  ])("$name", ({ lines, debits, credits, balanced, sent }) => {
    const draft = readJournalDraft(lines);
    expect({ debits: draft.debits, credits: draft.credits, balanced: draft.balanced }).toEqual({ debits, credits, balanced });
    expect(draft.lines).toEqual({ ok: true, value: sent });
  });

  it("refuses an amount whose commas are out of place rather than read its first group", () => {
    const draft = readJournalDraft([line(1, "1,00", ""), line(2, "", "1")]);
    expect(draft.lines).toEqual({ ok: false, message: "the debit has commas out of place — write it like 1,000.50" });
    expect(draft.balanced).toBe(false);
  });
});

describe("a reprinted receipt", () => {
  it("totals back to the sale's own total", () => {
    const sale = { total_cents: 10_450, tax_cents: 950, discount_cents: 500 };
    const subtotal = saleSubtotalCents(sale);
    expect(subtotal).toBe(10_000);
    expect(grandTotal(subtotal, sale.discount_cents, sale.tax_cents)).toBe(sale.total_cents);
  });
});
