import { describe, expect, it } from "vitest";

import { importOpeningAccounts, openingAccounts, readOpeningBalance, type PartyKind } from "./openingBalance";

const BOTH = { default_ar_account_id: 3, default_ap_account_id: 7, default_opening_balance_equity_account_id: 12 };

describe("a typed opening balance", () => {
  it.each([
    { text: "", cents: 0 },
    { text: "   ", cents: 0 },
    { text: "0", cents: 0 },
    { text: "250", cents: 25_000 },
    { text: "1,000.50", cents: 100_050 },
    { text: "12,345,678.09", cents: 1_234_567_809 },
    { text: "0.1", cents: 10 },
  ])("$text is $cents cents", ({ text, cents }) => {
    const read = readOpeningBalance(text, "customer", BOTH);
    expect(read).toEqual({
      ok: true,
      value: { cents, accounts: cents === 0 ? null : { partyAccountId: 3, offsetAccountId: 12 } },
    });
  });

  it.each([
    // Read as their first group these would post a thousandth of what they show.
    { text: "1,00", message: "the opening balance has commas out of place — write it like 1,000.50" },
    { text: "1.000,50", message: "the opening balance has commas out of place — write it like 1,000.50" },
    { text: "10,0000", message: "the opening balance has commas out of place — write it like 1,000.50" },
    { text: "abc", message: "the opening balance must be a number" },
    { text: "-5", message: "the opening balance cannot be negative" },
    { text: "\u22125", message: "the opening balance cannot be negative" },
  ])("$text is refused: $message", ({ text, message }) => {
    expect(readOpeningBalance(text, "customer", BOTH)).toEqual({ ok: false, message });
  });

  it("posts a supplier's balance to Accounts Payable", () => {
    expect(readOpeningBalance("40", "supplier", BOTH)).toEqual({
      ok: true,
      value: { cents: 4000, accounts: { partyAccountId: 7, offsetAccountId: 12 } },
    });
  });

  it("needs no account for no balance", () => {
    expect(readOpeningBalance("", "supplier", undefined)).toEqual({ ok: true, value: { cents: 0, accounts: null } });
  });
});

describe("the accounts an opening balance posts to", () => {
  it.each<{ kind: PartyKind; unset: keyof typeof BOTH; names: string }>([
    { kind: "customer", unset: "default_ar_account_id", names: "Accounts Receivable" },
    { kind: "customer", unset: "default_opening_balance_equity_account_id", names: "Opening balances offset to" },
    { kind: "supplier", unset: "default_ap_account_id", names: "Accounts Payable" },
    { kind: "supplier", unset: "default_opening_balance_equity_account_id", names: "Opening balances offset to" },
  ])("a $kind's balance is refused without $unset, naming $names", ({ kind, unset, names }) => {
    const settings = { ...BOTH, [unset]: null };
    const expected = {
      ok: false,
      message: `choose a default "${names}" account in Settings before entering opening balances`,
    };
    expect(openingAccounts(kind, settings)).toEqual(expected);
    expect(readOpeningBalance("10", kind, settings)).toEqual(expected);
  });

  it("does not guess while the settings are unread", () => {
    expect(openingAccounts("customer", undefined)).toEqual({ ok: false, message: "the settings have not loaded yet" });
  });

  it("a customer's balance does not need Accounts Payable, nor a supplier's Receivable", () => {
    expect(openingAccounts("customer", { ...BOTH, default_ap_account_id: null }).ok).toBe(true);
    expect(openingAccounts("supplier", { ...BOTH, default_ar_account_id: null }).ok).toBe(true);
  });
});

describe("the accounts an import posts opening balances to", () => {
  it("are none when the balances were not asked for, whatever Settings holds", () => {
    const none = { ok: true, value: { partyAccountId: null, offsetAccountId: null } };
    expect(importOpeningAccounts("supplier", BOTH, false)).toEqual(none);
    expect(importOpeningAccounts("customer", undefined, false)).toEqual(none);
  });

  it.each<{ kind: PartyKind; unset: keyof typeof BOTH; names: string }>([
    { kind: "customer", unset: "default_ar_account_id", names: "Accounts Receivable" },
    { kind: "supplier", unset: "default_ap_account_id", names: "Accounts Payable" },
    { kind: "supplier", unset: "default_opening_balance_equity_account_id", names: "Opening balances offset to" },
  ])("asked for, a $kind import without $unset is refused naming $names", ({ kind, unset, names }) => {
    expect(importOpeningAccounts(kind, { ...BOTH, [unset]: null }, true)).toEqual({
      ok: false,
      message: `choose a default "${names}" account in Settings before importing opening balances`,
    });
  });

  it("asked for with both defaults set, posts to the party's account and the offset", () => {
    expect(importOpeningAccounts("customer", BOTH, true)).toEqual({ ok: true, value: { partyAccountId: 3, offsetAccountId: 12 } });
  });
});
