// How the settings screen's controls read what is typed into the settings
// record, and which accounts each default-account picker offers.
import type { Account, AccountType, AppSettings } from "../../lib/commands";
import { parseQuantity } from "../../lib/format";

export type DefaultAccountField = Extract<keyof AppSettings, `default_${string}_account_id`>;

export interface AccountPickerRule {
  field: DefaultAccountField;
  label: string;
  // Only accounts of this type are offered; every account when absent.
  type?: AccountType;
}

// The Accounts tab's pickers, in the order they are shown.
export const DEFAULT_ACCOUNT_PICKERS: readonly AccountPickerRule[] = [
  { field: "default_cash_account_id", label: "Cash payments go to" },
  { field: "default_cogs_account_id", label: "Cost of Goods Sold posts to", type: "expense" },
  { field: "default_mobile_money_account_id", label: "Mobile money payments go to" },
  { field: "default_revenue_account_id", label: "Sales revenue posts to" },
  { field: "default_ar_account_id", label: "Accounts Receivable" },
  { field: "default_ap_account_id", label: "Accounts Payable" },
  { field: "default_inventory_account_id", label: "Inventory posts to" },
  { field: "default_discount_account_id", label: "Sales discounts post to", type: "expense" },
  { field: "default_opening_balance_equity_account_id", label: "Opening balances offset to", type: "equity" },
];

export const TAX_PAYABLE_PICKER: AccountPickerRule = {
  field: "default_tax_payable_account_id",
  label: "Tax collected is recorded in",
  type: "liability",
};

// The accounts a picker offers, in the order received. The account already
// chosen stays among them even when it is of another type, so the picker
// shows what is stored rather than a blank.
export function pickerAccounts(accounts: readonly Account[], rule: AccountPickerRule, chosen: number | null): Account[] {
  return accounts.filter((account) => rule.type === undefined || account.account_type === rule.type || account.id === chosen);
}

// A business text field: what was typed, or null when it is empty.
export function businessText(text: string): string | null {
  return text === "" ? null : text;
}

// The threshold read as a whole number from the start of the text ("7 units"
// → 7, "3.9" → 3, "-3" → -3); null when empty or not a number.
export function thresholdFromText(text: string): number | null {
  const quantity = parseQuantity(text);
  return Number.isNaN(quantity) ? null : quantity;
}

export function thresholdText(threshold: number | null): string {
  return threshold === null ? "" : String(threshold);
}

export function isDefaultAccountField(key: keyof AppSettings): key is DefaultAccountField {
  return /^default_.*_account_id$/.test(key);
}

// `record` with every default-account field taken from `source`.
export function withDefaultAccountsOf(record: AppSettings, source: AppSettings): AppSettings {
  const result = { ...record };
  for (const key of Object.keys(source) as (keyof AppSettings)[]) {
    if (isDefaultAccountField(key)) result[key] = source[key];
  }
  return result;
}
