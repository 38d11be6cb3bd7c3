// The rules of a customer's or supplier's opening balance, typed in an add
// panel or asked of an import: which default accounts it posts to, and what
// is refused before anything is sent.
import type { AppSettings } from "./commands";
import { readAmountEntry, type Entry } from "./format";

// Which side of the books a party's opening balance sits on.
export type PartyKind = "customer" | "supplier";

type AccountField = "default_ar_account_id" | "default_ap_account_id" | "default_opening_balance_equity_account_id";

// Each default account an opening balance posts to, as Settings names it.
const OPENING_ACCOUNTS: Record<PartyKind, { field: AccountField; label: string }[]> = {
  customer: [
    { field: "default_ar_account_id", label: "Accounts Receivable" },
    { field: "default_opening_balance_equity_account_id", label: "Opening balances offset to" },
  ],
  supplier: [
    { field: "default_ap_account_id", label: "Accounts Payable" },
    { field: "default_opening_balance_equity_account_id", label: "Opening balances offset to" },
  ],
};

export interface OpeningAccounts {
  partyAccountId: number;
  offsetAccountId: number;
}

// The default accounts an opening balance posts to, or the message naming the
// first one Settings lacks: nothing is posted half-way to an unset account.
export function openingAccounts(
  kind: PartyKind,
  settings: Pick<AppSettings, AccountField> | undefined,
  doing: "entering" | "importing" = "entering",
): Entry<OpeningAccounts> {
  if (settings === undefined) return { ok: false, message: "the settings have not loaded yet" };
  const ids: number[] = [];
  for (const { field, label } of OPENING_ACCOUNTS[kind]) {
    const id = settings[field];
    if (id === null || id === undefined) {
      return { ok: false, message: `choose a default "${label}" account in Settings before ${doing} opening balances` };
    }
    ids.push(id);
  }
  return { ok: true, value: { partyAccountId: ids[0], offsetAccountId: ids[1] } };
}

export interface OpeningBalance {
  cents: number;
  // Null when there is no balance to post.
  accounts: OpeningAccounts | null;
}

// A typed opening balance: empty is none; a negative amount, or one whose
// accounts Settings lacks, is refused before anything is sent.
export function readOpeningBalance(
  text: string,
  kind: PartyKind,
  settings: Pick<AppSettings, AccountField> | undefined,
): Entry<OpeningBalance> {
  const amount = readAmountEntry(text, { field: "opening balance", empty: 0 });
  if (!amount.ok) return amount;
  if (amount.value < 0) return { ok: false, message: "the opening balance cannot be negative" };
  if (amount.value === 0) return { ok: true, value: { cents: 0, accounts: null } };
  const accounts = openingAccounts(kind, settings);
  if (!accounts.ok) return accounts;
  return { ok: true, value: { cents: amount.value, accounts: accounts.value } };
}

// The accounts an import posts its opening balances to: none when the shop
// did not ask for balances; refused, naming the account, when it asked and
// Settings lacks one, rather than importing every row without its balance.
export function importOpeningAccounts(
  kind: PartyKind,
  settings: Pick<AppSettings, AccountField> | undefined,
  includeBalances: boolean,
): Entry<{ partyAccountId: number | null; offsetAccountId: number | null }> {
  if (!includeBalances) return { ok: true, value: { partyAccountId: null, offsetAccountId: null } };
  return openingAccounts(kind, settings, "importing");
}
