// The figures the dashboard and the reports work out from the lists the
// program sends: all-time profit and loss from the trial balance and the
// chart, cash on hand from the default accounts, what customers and
// suppliers owe, the stock's value at cost and the aging's column totals.
// The statements themselves are the program's; nothing here re-derives them.
import type {
  Account,
  AppSettings,
  ArAgingRow,
  JournalEntryPageItem,
  Product,
  Supplier,
  TrialBalanceRow,
} from "./commands";
import { trialBalanceTotals } from "./ledger";
import { stockValueCents } from "./products";

// What an account's rows add up to, debit side positive.
export function debitBalance(row: Pick<TrialBalanceRow, "total_debits" | "total_credits">): number {
  return row.total_debits - row.total_credits;
}

export interface ProfitAndLoss {
  revenueCents: number;
  expensesCents: number;
  netProfitCents: number;
}

// All time: income accounts' credit balances less expense accounts' debit
// balances; a row whose account is not in the chart counts for nothing.
export function profitAndLoss(
  accounts: readonly Pick<Account, "id" | "account_type">[],
  rows: readonly TrialBalanceRow[],
): ProfitAndLoss {
  const typeOf = new Map(accounts.map((account) => [account.id, account.account_type]));
  let revenueCents = 0;
  let expensesCents = 0;
  for (const row of rows) {
    const type = typeOf.get(row.account_id);
    if (type === "income") revenueCents -= debitBalance(row);
    else if (type === "expense") expensesCents += debitBalance(row);
  }
  return { revenueCents, expensesCents, netProfitCents: revenueCents - expensesCents };
}

type CashSettings = Pick<AppSettings, "default_cash_account_id" | "default_mobile_money_account_id">;

export interface CashAccount {
  accountId: number;
  // Null when the account has no trial-balance row.
  balanceCents: number | null;
}

// The default cash account, then the mobile-money one, each that is set.
export function cashAccounts(settings: CashSettings, rows: readonly TrialBalanceRow[]): CashAccount[] {
  const ids = [settings.default_cash_account_id, settings.default_mobile_money_account_id];
  return ids
    .filter((id): id is number => id != null)
    .map((accountId) => {
      const row = rows.find((candidate) => candidate.account_id === accountId);
      return { accountId, balanceCents: row ? debitBalance(row) : null };
    });
}

// Cash and mobile money on hand; an account without rows holds nothing.
export function currentCash(settings: CashSettings, rows: readonly TrialBalanceRow[]): number {
  return cashAccounts(settings, rows).reduce((sum, account) => sum + (account.balanceCents ?? 0), 0);
}

// What is owed over the balances above zero: a credit in someone's favour
// does not reduce what the others owe.
export function owedTotal(parties: readonly { balance_cents: number }[]): number {
  return parties.reduce((sum, party) => sum + Math.max(0, party.balance_cents), 0);
}

// Halves upward, for negative numbers too (-25.5 → -25).
function roundHalfUp(value: number): number {
  return Math.floor(value + 0.5);
}

// Net profit as a whole percentage of revenue; 0 without revenue.
export function marginPercent({ revenueCents, netProfitCents }: ProfitAndLoss): number {
  if (revenueCents <= 0) return 0;
  return roundHalfUp((netProfitCents / revenueCents) * 100);
}

export const RING_TICKS = 48;

// How many of the ring's ticks a margin lights: none for a loss, at most all.
export function litTicks(percent: number): number {
  return Math.min(RING_TICKS, Math.max(0, roundHalfUp((percent / 100) * RING_TICKS)));
}

// The trial balance's verdict: debits and credits agree to the cent.
export function trialBalanceBalanced(rows: readonly TrialBalanceRow[]): boolean {
  return trialBalanceTotals(rows).equal;
}

export interface ValuedProduct {
  product: Product;
  totalQuantity: number;
  valueCents: number;
  // In stock with no cost: its value is missing from the total.
  uncosted: boolean;
}

export interface InventoryValuation {
  rows: ValuedProduct[];
  totalCents: number;
  uncostedCount: number;
}

// Every product, store and warehouse together, largest value first; equal
// values keep the list's order.
export function inventoryValuation(products: readonly Product[]): InventoryValuation {
  const rows = products.map((product) => {
    const totalQuantity = product.stock_qty + product.warehouse_qty;
    return {
      product,
      totalQuantity,
      valueCents: stockValueCents(product.cost_cents, totalQuantity),
      uncosted: product.cost_cents === 0 && totalQuantity > 0,
    };
  });
  // Array.prototype.sort is stable.
  rows.sort((a, b) => b.valueCents - a.valueCents);
  return {
    rows,
    totalCents: rows.reduce((sum, row) => sum + row.valueCents, 0),
    uncostedCount: rows.filter((row) => row.uncosted).length,
  };
}

// The notice over an understated valuation.
export function uncostedNotice(count: number): string | null {
  if (count <= 0) return null;
  if (count === 1) return "1 product in stock has no cost set — the total below is understated until it's corrected.";
  return `${count} products in stock have no cost set — the total below is understated until they're corrected.`;
}

// The suppliers the shop owes, most owed first; equal balances keep the
// list's order.
export function suppliersOwed(suppliers: readonly Supplier[]): Supplier[] {
  return suppliers.filter((supplier) => supplier.balance_cents > 0).sort((a, b) => b.balance_cents - a.balance_cents);
}

export const AGING_BUCKETS = [
  { field: "current_cents", header: "Current", overdue: false },
  { field: "days_1_30_cents", header: "1–30 days", overdue: true },
  { field: "days_31_60_cents", header: "31–60 days", overdue: true },
  { field: "days_61_90_cents", header: "61–90 days", overdue: true },
  { field: "days_90_plus_cents", header: "90+ days", overdue: true },
] as const satisfies readonly { field: keyof ArAgingRow; header: string; overdue: boolean }[];

export type AgingField = (typeof AGING_BUCKETS)[number]["field"] | "total_cents";

// Each bucket's and the total column's sum over the rows.
export function agingTotals(rows: readonly ArAgingRow[]): Record<AgingField, number> {
  const totals: Record<AgingField, number> = {
    current_cents: 0,
    days_1_30_cents: 0,
    days_31_60_cents: 0,
    days_61_90_cents: 0,
    days_90_plus_cents: 0,
    total_cents: 0,
  };
  for (const row of rows) {
    for (const field of Object.keys(totals) as AgingField[]) totals[field] += row[field];
  }
  return totals;
}

export const ACTIVITY_KINDS = {
  sale: "POS Sale",
  invoice: "Invoice Sent",
  payment: "Payment Received",
} as const;

export type ActivityKind = keyof typeof ACTIVITY_KINDS;

export function isActivityKind(sourceType: string): sourceType is ActivityKind {
  return Object.hasOwn(ACTIVITY_KINDS, sourceType);
}

// The sales, invoices and payments among the newest entries, in their order.
export function recentActivities(
  entries: readonly JournalEntryPageItem[],
): (JournalEntryPageItem & { source_type: ActivityKind })[] {
  return entries.filter((entry): entry is JournalEntryPageItem & { source_type: ActivityKind } =>
    isActivityKind(entry.source_type),
  );
}

// How an entry of the kind is named in the activity column.
export function activityLabel(entry: Pick<JournalEntryPageItem, "memo"> & { source_type: ActivityKind }): string {
  const label = ACTIVITY_KINDS[entry.source_type];
  return entry.memo ? `${label} — ${entry.memo}` : label;
}

// The greeting of the local hour: morning before noon, afternoon before six.
export function greeting(hour: number): string {
  if (hour < 12) return "Good Morning";
  if (hour < 18) return "Good Afternoon";
  return "Good Evening";
}

export const CASH_FLOW_ACTIVITY: Readonly<Record<string, string>> = {
  sale: "POS Sales",
  invoice: "Invoices Sent",
  payment: "Payments Received",
  purchase_order: "Purchase Orders",
  manual: "Manual Entries",
};

// A cash-flow source as the table names it; an unnamed one as its own text.
export function cashFlowActivity(sourceType: string): string {
  return Object.hasOwn(CASH_FLOW_ACTIVITY, sourceType) ? CASH_FLOW_ACTIVITY[sourceType] : sourceType;
}
