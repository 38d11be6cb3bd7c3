// The one typed road to the C++ core. Every command the interface may send is
// declared here once: its argument record, its reply, its argument keys as
// the program reads them, and who may run it. A screen calls `invoke`; a
// renamed key fails the type check, and the contract test compares the keys
// and levels with the program's own command table.
import { runCommand, type TerminalRole } from "./command";
import type * as R from "./records";
import type { Role } from "./records";

export type { TerminalRole };
export type * from "./records";

// The levels of the program's authorization table.
export type Access = "public" | "setup" | "staff" | "manager" | "owner";

// ---- The command map -------------------------------------------------------

type None = Record<string, never>;

export interface Commands {
  // Terminal set-up: always run on this terminal.
  get_terminal_config: { args: None; reply: TerminalRole };
  needs_terminal_setup: { args: None; reply: boolean };
  confirm_primary_setup: { args: None; reply: null };
  save_secondary_config: { args: { input: R.SaveSecondaryConfigInput }; reply: null };
  ping: { args: None; reply: boolean };
  get_app_version: { args: None; reply: string };

  // The local network and paired devices.
  get_local_network_info: { args: None; reply: R.LocalNetworkInfo };
  // Six digits as text.
  generate_pairing_code: { args: None; reply: string };
  list_authorized_devices: { args: None; reply: R.AuthorizedDevice[] };
  revoke_authorized_device: { args: { deviceId: number }; reply: null };

  // Sign-in and staff.
  needs_first_user_setup: { args: None; reply: boolean };
  // Both reply the new user's id.
  create_first_user: { args: { input: R.FirstUserInput }; reply: number };
  login: { args: { pin: string }; reply: R.User };
  logout: { args: None; reply: null };
  list_users: { args: None; reply: R.User[] };
  create_user: { args: { input: R.NewUserInput }; reply: number };
  reactivate_user: { args: { input: R.ReactivateUserInput }; reply: null };
  deactivate_user: { args: { userId: number }; reply: null };

  // Settings, the logo and the ledger's health.
  get_settings: { args: None; reply: R.AppSettings };
  update_settings: { args: { settings: R.AppSettings }; reply: null };
  seed_default_chart_of_accounts: { args: None; reply: null };
  // The stored copy's path; null when the dialog was cancelled.
  set_business_logo: { args: None; reply: string | null };
  run_ledger_health_check: { args: None; reply: R.HealthCheckReport };

  // Backups and the first-run restore.
  list_backups: { args: None; reply: R.BackupInfo[] };
  create_backup_now: { args: None; reply: R.BackupInfo };
  // The destination's path; null when the dialog was cancelled.
  export_backup: { args: { fileName: string }; reply: string | null };
  pick_restore_file: { args: None; reply: string | null };
  // On success the program restarts and no reply arrives.
  restore_backup_and_relaunch: { args: { sourcePath: string }; reply: null };

  // Diagnostics.
  report_error: { args: { input: R.ReportErrorInput }; reply: null };
  submit_bug_report: { args: { input: R.SubmitBugReportInput }; reply: null };
  get_debug_logs: { args: None; reply: R.DebugLogEntry[] };

  // Catalogue and stock. The create commands reply the new id.
  list_products: { args: None; reply: R.Product[] };
  get_product_page: { args: { request: R.PageRequest }; reply: R.Page<R.Product> };
  create_product: { args: { input: R.NewProductInput }; reply: number };
  update_product: { args: { product: R.UpdateProductInput }; reply: null };
  adjust_stock: { args: { input: R.AdjustStockInput }; reply: null };
  transfer_stock: { args: { input: R.TransferStockInput }; reply: null };
  get_stock_movements: { args: { productId: number }; reply: R.StockMovement[] };

  // Customers and suppliers.
  list_customers: { args: None; reply: R.Customer[] };
  get_customer_page: { args: { request: R.PageRequest }; reply: R.Page<R.Customer> };
  get_customer_detail: { args: { input: R.GetCustomerDetailInput }; reply: R.CustomerDetail | null };
  create_customer: { args: { input: R.NewCustomerInput }; reply: number };
  update_customer: { args: { customer: R.CustomerUpdate }; reply: null };
  list_suppliers: { args: None; reply: R.Supplier[] };
  create_supplier: { args: { input: R.NewSupplierInput }; reply: number };

  // Purchase orders.
  list_purchase_orders: { args: None; reply: R.PurchaseOrder[] };
  get_purchase_order_details: { args: { poId: number }; reply: R.PurchaseOrderDetail | null };
  create_draft_purchase_order: { args: { input: R.NewPurchaseOrderInput }; reply: number };
  update_draft_purchase_order: { args: { po_id: number; input: R.NewPurchaseOrderInput }; reply: null };
  delete_draft_purchase_order: { args: { po_id: number }; reply: null };
  receive_purchase_order: { args: { input: R.ReceivePurchaseOrderInput }; reply: null };
  // The new return's id.
  record_purchase_order_return: { args: { input: R.NewPurchaseOrderReturnInput }; reply: number };

  // The register and refunds.
  record_sale: { args: { input: R.NewSaleInput }; reply: number };
  // A filter left out or null is not applied.
  search_sales: {
    args: { total_cents?: number | null; start_date?: string | null; end_date?: string | null };
    reply: R.SaleSummary[];
  };
  get_sale_detail: { args: { input: R.GetSaleDetailInput }; reply: R.SaleDetail | null };
  record_refund: { args: { input: R.NewRefundInput }; reply: number };

  // Mobile money.
  // The stored notification's id.
  record_sms_payment: { args: { notification: R.NewSmsPaymentNotification }; reply: number };
  list_pending_sms_payments: { args: None; reply: R.SmsPaymentNotification[] };
  get_pending_sms_payments_page: { args: { request: R.PageRequest }; reply: R.Page<R.SmsPaymentNotification> };
  match_sms_payment: { args: { input: R.MatchSmsPaymentInput }; reply: null };
  mark_reconciled: { args: { input: R.MarkReconciledInput }; reply: null };
  list_mobile_money_transactions: { args: None; reply: R.MobileMoneyTransaction[] };
  get_mobile_money_transactions_page: {
    args: { request: R.PageRequest };
    reply: R.Page<R.MobileMoneyTransaction>;
  };

  // Invoices. The postings reply the new payment's or credit note's id.
  create_draft_invoice: { args: { input: R.NewInvoiceInput }; reply: number };
  update_draft_invoice: { args: { invoice_id: number; input: R.NewInvoiceInput }; reply: null };
  delete_draft_invoice: { args: { invoice_id: number }; reply: null };
  send_invoice: { args: { input: R.SendInvoiceInput }; reply: null };
  void_invoice: { args: { input: R.VoidInvoiceInput }; reply: null };
  record_payment: { args: { input: R.RecordPaymentInput }; reply: number };
  record_credit_note: { args: { input: R.NewCreditNoteInput }; reply: number };
  list_invoices: { args: None; reply: R.Invoice[] };
  get_invoice_page: { args: { request: R.PageRequest }; reply: R.Page<R.InvoiceSummary> };
  get_invoice_detail: { args: { invoiceId: number }; reply: R.InvoiceDetail };
  get_ar_aging: { args: None; reply: R.ArAgingRow[] };
  get_invoice_payment_candidates: {
    args: { invoice_id: number; balance_cents: number };
    reply: R.SmsPaymentNotification[];
  };

  // Accounts and the journal.
  list_accounts: { args: None; reply: R.Account[] };
  create_account: { args: { input: R.NewAccountInput }; reply: number };
  get_account_ledger: { args: { accountId: number }; reply: R.AccountLedgerLine[] };
  create_journal_entry: { args: { input: R.NewJournalEntryInput }; reply: number };
  list_journal_entries: { args: None; reply: R.JournalEntrySummary[] };
  get_journal_entries_page: { args: { request: R.PageRequest }; reply: R.Page<R.JournalEntryPageItem> };
  get_journal_entry_detail: { args: { input: R.JournalEntryDetailInput }; reply: R.JournalEntryDetail | null };
  record_fund_transfer: { args: { input: R.FundTransferInput }; reply: number };

  // Financial statements.
  get_trial_balance: { args: None; reply: R.TrialBalanceRow[] };
  get_balance_sheet: { args: { input: R.BalanceSheetInput }; reply: R.BalanceSheet };
  get_income_statement: { args: { input: R.IncomeStatementInput }; reply: R.IncomeStatement };
  get_cash_flow: { args: { input: R.CashFlowInput }; reply: R.CashFlowStatement };
  get_equity_statement: { args: { input: R.EquityStatementInput }; reply: R.EquityStatement };

  // Spreadsheets: the bytes forms carry the workbook as Base 64 text; the
  // path forms name a file that a native dialog of the primary returned.
  import_products_bytes: { args: { input: R.ImportProductsBytesInput }; reply: R.ImportResult };
  import_customers_bytes: { args: { input: R.ImportCustomersBytesInput }; reply: R.ImportResult };
  import_suppliers_bytes: { args: { input: R.ImportSuppliersBytesInput }; reply: R.ImportResult };
  import_products: { args: PathImport<{ inventory_account_id?: number | null }>; reply: R.ImportResult };
  import_customers: { args: PathImport<{ ar_account_id?: number | null }>; reply: R.ImportResult };
  import_suppliers: { args: PathImport<{ ap_account_id?: number | null }>; reply: R.ImportResult };
  export_products_bytes: { args: None; reply: string };
  export_customers_bytes: { args: None; reply: string };
  export_suppliers_bytes: { args: None; reply: string };
  export_balance_sheet_bytes: { args: BalanceSheetExport; reply: string };
  export_income_statement_bytes: { args: IncomeStatementExport; reply: string };
  export_products: { args: { path: string }; reply: null };
  export_customers: { args: { path: string }; reply: null };
  export_suppliers: { args: { path: string }; reply: null };
  export_balance_sheet: { args: { path: string } & BalanceSheetExport; reply: null };
  export_income_statement: { args: { path: string } & IncomeStatementExport; reply: null };
}

type PathImport<Account> = { path: string; created_by: number } & Account & { offset_account_id?: number | null };
type BalanceSheetExport = { as_of_date: string };
// Both accounts are required here, unlike the statement itself.
type IncomeStatementExport = {
  start_date: string;
  end_date: string;
  cogs_account_id: number;
  discount_account_id: number;
};

export type CommandName = keyof Commands;
export type ArgsOf<K extends CommandName> = Commands[K]["args"];
export type ReplyOf<K extends CommandName> = Commands[K]["reply"];

interface CommandRule<K extends CommandName> {
  // The argument keys, as the program's table declares them.
  keys: readonly (keyof ArgsOf<K> & string)[];
  access: Access;
  // Runs on the primary's own window only: not offered on a secondary.
  primaryOnly?: true;
}

export const COMMAND_RULES = {
  get_terminal_config: { keys: [], access: "public" },
  needs_terminal_setup: { keys: [], access: "public" },
  confirm_primary_setup: { keys: [], access: "public" },
  save_secondary_config: { keys: ["input"], access: "public" },
  ping: { keys: [], access: "public" },
  get_app_version: { keys: [], access: "public" },

  get_local_network_info: { keys: [], access: "public" },
  generate_pairing_code: { keys: [], access: "owner", primaryOnly: true },
  list_authorized_devices: { keys: [], access: "owner", primaryOnly: true },
  revoke_authorized_device: { keys: ["deviceId"], access: "owner", primaryOnly: true },

  needs_first_user_setup: { keys: [], access: "public" },
  create_first_user: { keys: ["input"], access: "public" },
  login: { keys: ["pin"], access: "public" },
  logout: { keys: [], access: "public" },
  list_users: { keys: [], access: "staff" },
  create_user: { keys: ["input"], access: "owner" },
  reactivate_user: { keys: ["input"], access: "owner" },
  deactivate_user: { keys: ["userId"], access: "owner" },

  get_settings: { keys: [], access: "public" },
  update_settings: { keys: ["settings"], access: "setup" },
  seed_default_chart_of_accounts: { keys: [], access: "setup", primaryOnly: true },
  set_business_logo: { keys: [], access: "setup", primaryOnly: true },
  run_ledger_health_check: { keys: [], access: "manager" },

  list_backups: { keys: [], access: "setup", primaryOnly: true },
  create_backup_now: { keys: [], access: "owner", primaryOnly: true },
  export_backup: { keys: ["fileName"], access: "owner", primaryOnly: true },
  pick_restore_file: { keys: [], access: "setup", primaryOnly: true },
  restore_backup_and_relaunch: { keys: ["sourcePath"], access: "setup", primaryOnly: true },

  report_error: { keys: ["input"], access: "public" },
  submit_bug_report: { keys: ["input"], access: "public" },
  get_debug_logs: { keys: [], access: "staff", primaryOnly: true },

  list_products: { keys: [], access: "staff" },
  get_product_page: { keys: ["request"], access: "staff" },
  create_product: { keys: ["input"], access: "staff" },
  update_product: { keys: ["product"], access: "staff" },
  adjust_stock: { keys: ["input"], access: "staff" },
  transfer_stock: { keys: ["input"], access: "staff" },
  get_stock_movements: { keys: ["productId"], access: "staff" },

  list_customers: { keys: [], access: "staff" },
  get_customer_page: { keys: ["request"], access: "staff" },
  get_customer_detail: { keys: ["input"], access: "staff" },
  create_customer: { keys: ["input"], access: "staff" },
  update_customer: { keys: ["customer"], access: "staff" },
  list_suppliers: { keys: [], access: "manager" },
  create_supplier: { keys: ["input"], access: "manager" },

  list_purchase_orders: { keys: [], access: "manager" },
  get_purchase_order_details: { keys: ["poId"], access: "manager" },
  create_draft_purchase_order: { keys: ["input"], access: "manager" },
  update_draft_purchase_order: { keys: ["po_id", "input"], access: "manager" },
  delete_draft_purchase_order: { keys: ["po_id"], access: "manager" },
  receive_purchase_order: { keys: ["input"], access: "manager" },
  record_purchase_order_return: { keys: ["input"], access: "manager" },

  record_sale: { keys: ["input"], access: "staff" },
  search_sales: { keys: ["total_cents", "start_date", "end_date"], access: "staff" },
  get_sale_detail: { keys: ["input"], access: "staff" },
  record_refund: { keys: ["input"], access: "manager" },

  // A paired device posts these without a staff login; the window's level is staff.
  record_sms_payment: { keys: ["notification"], access: "staff" },
  list_pending_sms_payments: { keys: [], access: "staff" },
  get_pending_sms_payments_page: { keys: ["request"], access: "staff" },
  match_sms_payment: { keys: ["input"], access: "staff" },
  mark_reconciled: { keys: ["input"], access: "staff" },
  list_mobile_money_transactions: { keys: [], access: "staff" },
  get_mobile_money_transactions_page: { keys: ["request"], access: "staff" },

  create_draft_invoice: { keys: ["input"], access: "staff" },
  update_draft_invoice: { keys: ["invoice_id", "input"], access: "staff" },
  delete_draft_invoice: { keys: ["invoice_id"], access: "staff" },
  send_invoice: { keys: ["input"], access: "staff" },
  void_invoice: { keys: ["input"], access: "manager" },
  record_payment: { keys: ["input"], access: "staff" },
  record_credit_note: { keys: ["input"], access: "manager" },
  list_invoices: { keys: [], access: "staff" },
  get_invoice_page: { keys: ["request"], access: "staff" },
  get_invoice_detail: { keys: ["invoiceId"], access: "staff" },
  get_ar_aging: { keys: [], access: "manager" },
  get_invoice_payment_candidates: { keys: ["invoice_id", "balance_cents"], access: "staff" },

  list_accounts: { keys: [], access: "staff" },
  create_account: { keys: ["input"], access: "manager" },
  get_account_ledger: { keys: ["accountId"], access: "manager" },
  create_journal_entry: { keys: ["input"], access: "manager" },
  list_journal_entries: { keys: [], access: "manager" },
  get_journal_entries_page: { keys: ["request"], access: "manager" },
  get_journal_entry_detail: { keys: ["input"], access: "manager" },
  record_fund_transfer: { keys: ["input"], access: "manager" },

  get_trial_balance: { keys: [], access: "manager" },
  get_balance_sheet: { keys: ["input"], access: "manager" },
  get_income_statement: { keys: ["input"], access: "manager" },
  get_cash_flow: { keys: ["input"], access: "manager" },
  get_equity_statement: { keys: ["input"], access: "manager" },

  import_products_bytes: { keys: ["input"], access: "manager" },
  import_customers_bytes: { keys: ["input"], access: "manager" },
  import_suppliers_bytes: { keys: ["input"], access: "manager" },
  import_products: {
    keys: ["path", "created_by", "inventory_account_id", "offset_account_id"],
    access: "manager",
  },
  import_customers: { keys: ["path", "created_by", "ar_account_id", "offset_account_id"], access: "manager" },
  import_suppliers: { keys: ["path", "created_by", "ap_account_id", "offset_account_id"], access: "manager" },
  export_products_bytes: { keys: [], access: "manager" },
  export_customers_bytes: { keys: [], access: "manager" },
  export_suppliers_bytes: { keys: [], access: "manager" },
  export_balance_sheet_bytes: { keys: ["as_of_date"], access: "manager" },
  export_income_statement_bytes: {
    keys: ["start_date", "end_date", "cogs_account_id", "discount_account_id"],
    access: "manager",
  },
  export_products: { keys: ["path"], access: "manager" },
  export_customers: { keys: ["path"], access: "manager" },
  export_suppliers: { keys: ["path"], access: "manager" },
  export_balance_sheet: { keys: ["path", "as_of_date"], access: "manager" },
  export_income_statement: {
    keys: ["path", "start_date", "end_date", "cogs_account_id", "discount_account_id"],
    access: "manager",
  },
} as const satisfies { [K in CommandName]: CommandRule<K> };

// Every argument key of a record is listed in its rule, so the runtime keys
// and the types cannot drift apart.
type MissingKeys<K extends CommandName> = string extends keyof ArgsOf<K>
  ? never // takes no arguments
  : Exclude<keyof ArgsOf<K>, (typeof COMMAND_RULES)[K]["keys"][number]>;
type Unlisted = { [K in CommandName]: [MissingKeys<K>] extends [never] ? never : K }[CommandName];
// A type error naming a command here means its rule lacks one of its keys.
const everyKeyListed: [Unlisted] extends [never] ? true : Unlisted = true;
void everyKeyListed;

// The arguments after the name: optional for a command that takes none.
export type ArgsParameter<K extends CommandName> = string extends keyof ArgsOf<K>
  ? [args?: ArgsOf<K>]
  : [args: ArgsOf<K>];

export function invoke<K extends CommandName>(command: K, ...args: ArgsParameter<K>): Promise<ReplyOf<K>> {
  return runCommand<ReplyOf<K>>(command, args[0]);
}

// The roles that pass each level once the shop has staff; "setup" is then
// the owner's.
const ROLES_OF: Record<Access, readonly Role[] | "anyone"> = {
  public: "anyone",
  setup: ["owner"],
  staff: ["owner", "bookkeeper", "cashier"],
  manager: ["owner", "bookkeeper"],
  owner: ["owner"],
};

// Whether the navigation may offer what sends `command` to a user of `role`
// on a terminal of `terminal` role.
export function mayRun(
  command: CommandName,
  role: Role | null | undefined,
  terminal?: TerminalRole["role"] | null,
): boolean {
  const rule: { access: Access; primaryOnly?: true } = COMMAND_RULES[command];
  if (rule.primaryOnly && terminal === "secondary") return false;
  const roles = ROLES_OF[rule.access];
  if (roles === "anyone") return true;
  return role != null && roles.includes(role);
}

// How a role is written on screen and in the program's texts, in the order
// the staff screen offers them.
export const ROLE_TEXT: Record<Role, string> = { owner: "Owner", bookkeeper: "Bookkeeper", cashier: "Cashier" };

// What the program answers when a user of `role` sends `command`, word for
// word, or null when it would run it: a page reached by its address shows
// this in place of a screen it could not load.
export function refusalText(
  command: CommandName,
  role: Role | null | undefined,
  terminal?: TerminalRole["role"] | null,
): string | null {
  if (mayRun(command, role, terminal)) return null;
  // The primary's endpoint does not offer what only its own window runs.
  const rule: { access: Access; primaryOnly?: true } = COMMAND_RULES[command];
  if (rule.primaryOnly && terminal === "secondary") return `unknown command: ${command}`;
  if (role == null) return "invalid input: not logged in";
  const roles = ROLES_OF[rule.access] as readonly Role[];
  const required = roles.map((each) => ROLE_TEXT[each]).join(", ");
  return `invalid input: this action requires one of [${required}] — your role is ${ROLE_TEXT[role]}`;
}
