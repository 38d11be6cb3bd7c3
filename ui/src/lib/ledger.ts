// The ledger as the screens read it: the chart and the trial balance under
// their shared keys, each account's balance on its normal side, the grand
// totals, the journal's source labels, and a manual entry's typed lines read
// as the program will take them.
import { useQuery } from "@tanstack/react-query";

import {
  invoke,
  type Account,
  type AccountType,
  type JournalLineInput,
  type SaleDetail,
  type TrialBalanceRow,
} from "./commands";
import { readAmountEntry, type Entry } from "./format";
import { queryKeys } from "./queryClient";

export function useAccounts() {
  return useQuery({ queryKey: queryKeys.accounts, queryFn: () => invoke("list_accounts") });
}

export function useTrialBalance() {
  return useQuery({ queryKey: queryKeys.trialBalance, queryFn: () => invoke("get_trial_balance") });
}

// The chart's groups in the order the statements use.
export const ACCOUNT_GROUPS: readonly { type: AccountType; heading: string }[] = [
  { type: "asset", heading: "Assets" },
  { type: "liability", heading: "Liabilities" },
  { type: "equity", heading: "Equity" },
  { type: "income", heading: "Income" },
  { type: "expense", heading: "Expenses" },
];

export const ACCOUNT_TYPES: readonly AccountType[] = ACCOUNT_GROUPS.map((group) => group.type);

// "liability" → "Liability".
export function capitalised(text: string): string {
  return text.charAt(0).toUpperCase() + text.slice(1);
}

export interface AccountChoice {
  // Every account when left out.
  type?: AccountType;
  // An account that makes no sense here, such as the one the entry posts to on its other side.
  leaveOut?: number | null;
  // Offered before the rest, whatever its type: the usual answer.
  first?: number | null;
}

// What an account picker offers: the accounts of its type by name, the
// first one ahead of them, the left-out one nowhere.
export function accountChoices(accounts: readonly Account[], { type, leaveOut = null, first = null }: AccountChoice): Account[] {
  const offered = (account: Account) => account.id !== leaveOut;
  const head = accounts.filter((account) => account.id === first && offered(account));
  const rest = accounts
    .filter((account) => (type === undefined || account.account_type === type) && account.id !== first && offered(account))
    .sort((a, b) => a.name.localeCompare(b.name));
  return [...head, ...rest];
}

export interface AccountGroup {
  type: AccountType;
  heading: string;
  accounts: Account[];
}

// Only the groups that hold an account, each in the list's own order.
export function groupAccounts(accounts: readonly Account[]): AccountGroup[] {
  return ACCOUNT_GROUPS.map(({ type, heading }) => ({
    type,
    heading,
    accounts: accounts.filter((account) => account.account_type === type),
  })).filter((group) => group.accounts.length > 0);
}

// What an account holds on its normal side: debits less credits for assets
// and expenses, the other way round for the rest; 0 without a row.
export function accountBalanceCents(type: AccountType, row: TrialBalanceRow | undefined): number {
  if (!row) return 0;
  const debitSide = type === "asset" || type === "expense";
  return debitSide ? row.total_debits - row.total_credits : row.total_credits - row.total_debits;
}

export interface SideTotals {
  debits: number;
  credits: number;
  // Exactly equal in cents, summed without loss.
  equal: boolean;
}

// Sums of debits and credits: of the trial balance's rows, a ledger's lines
// or an entry's lines.
export function sideTotals<T>(rows: readonly T[], debit: (row: T) => number, credit: (row: T) => number): SideTotals {
  let debits = 0n;
  let credits = 0n;
  for (const row of rows) {
    debits += BigInt(debit(row));
    credits += BigInt(credit(row));
  }
  return { debits: Number(debits), credits: Number(credits), equal: debits === credits };
}

export function trialBalanceTotals(rows: readonly TrialBalanceRow[]): SideTotals {
  return sideTotals(
    rows,
    (row) => row.total_debits,
    (row) => row.total_credits,
  );
}

// A sale's lines before discount and tax, as its receipt shows them: the
// receipt's total then comes back to the sale's own.
export function saleSubtotalCents(sale: Pick<SaleDetail, "total_cents" | "tax_cents" | "discount_cents">): number {
  return sale.total_cents - sale.tax_cents + sale.discount_cents;
}

// The labels of what produced an entry; an entry without one was typed by hand.
export const SOURCE_LABELS = {
  sale: "Sale",
  invoice: "Invoice",
  payment: "Payment",
  refund: "Refund",
  purchase_order: "Purchase",
  transfer: "Transfer",
  manual: "Manual",
} as const;

export type SourceType = keyof typeof SOURCE_LABELS;

export function sourceLabel(sourceType: string | null | undefined): string {
  if (sourceType == null) return SOURCE_LABELS.manual;
  return (SOURCE_LABELS as Record<string, string>)[sourceType] ?? sourceType;
}

// A line of the manual entry panel as typed.
export interface TypedJournalLine {
  accountId: number | null;
  debit: string;
  credit: string;
}

export const blankJournalLine = (): TypedJournalLine => ({ accountId: null, debit: "", credit: "" });

export interface JournalDraft {
  // Over the lines that have an account: only those are sent.
  debits: number;
  credits: number;
  // Shown only for an entry the program would post: at least one line,
  // sides equal, each line on one side and none negative, all readable.
  balanced: boolean;
  lines: Entry<JournalLineInput[]>;
}

// Reads the typed lines by the amount entry rule, an empty side being 0. A
// line without an account is neither counted nor sent, so what the balance
// line calls balanced is what the program receives.
export function readJournalDraft(typed: readonly TypedJournalLine[]): JournalDraft {
  const lines: JournalLineInput[] = [];
  let refusal: string | null = null;
  for (const line of typed) {
    if (line.accountId === null) continue;
    const debit = readAmountEntry(line.debit, { field: "debit", empty: 0 });
    const credit = readAmountEntry(line.credit, { field: "credit", empty: 0 });
    if (!debit.ok) refusal ??= debit.message;
    if (!credit.ok) refusal ??= credit.message;
    if (!debit.ok || !credit.ok) continue;
    lines.push({ account_id: line.accountId, debit_cents: debit.value, credit_cents: credit.value });
  }
  const totals = sideTotals(
    lines,
    (line) => line.debit_cents,
    (line) => line.credit_cents,
  );
  const wellFormed = lines.every(
    (line) => line.debit_cents >= 0 && line.credit_cents >= 0 && !(line.debit_cents > 0 && line.credit_cents > 0),
  );
  return {
    debits: totals.debits,
    credits: totals.credits,
    balanced: refusal === null && lines.length > 0 && wellFormed && totals.equal,
    lines: refusal === null ? { ok: true, value: lines } : { ok: false, message: refusal },
  };
}
