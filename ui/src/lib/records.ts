// The records that the commands take and reply, keyed exactly as the C++
// readers and reply writers spell them. Money is integer cents and dates are
// YYYY-MM-DD text unless a field says otherwise. A field marked `?` may be
// left out, as the reader then takes its default; `| null` is a value the
// reader accepts or the writer puts out.

// ---- Closed sets ------------------------------------------------------------

export type Role = "owner" | "bookkeeper" | "cashier";
export type Currency = "USD" | "SOS";
export type PaymentMethod = "cash" | "mobile_money";
export type AccountType = "asset" | "liability" | "equity" | "income" | "expense";
export type FulfillmentLocation = "store" | "warehouse";
export type StockAdjustmentReason = "manual_adjustment" | "purchase" | "correction";
export type StockTransferDirection = "to_warehouse" | "to_store";
export type InvoiceStatus = "draft" | "sent" | "paid" | "overdue" | "void";
export type PurchaseOrderStatus = "draft" | "received" | "void";
export type MobileMoneySourceKind = "sale" | "payment";

// ---- Terminal, devices and diagnostics --------------------------------------

export interface SaveSecondaryConfigInput {
  primary_ip: string;
  primary_port: number;
  device_token: string;
}
// The name the first screens were written against.
export type SecondaryConfigInput = SaveSecondaryConfigInput;

export interface LocalNetworkInfo {
  // Null when no address was found and the server's failure is the answer.
  ip: string | null;
  port: number;
  // Why the network server is not running (its port could not be bound), or
  // null while it serves.
  server_error: string | null;
}

export interface AuthorizedDevice {
  id: number;
  device_name: string;
  // The database's creation time, UTC.
  created_at: string;
  revoked: boolean;
}

export interface ReportErrorInput {
  error_type: string;
  message: string;
  stack_trace?: string | null;
  context?: string | null;
}

export interface SubmitBugReportInput {
  description: string;
  contact_info?: string | null;
}

export interface DebugLogEntry {
  seq: number;
  level: "info" | "warn";
  source: string;
  message: string;
}

export interface HealthCheckIssue {
  // "unbalanced_entry", "control_account_mismatch", ...
  check: string;
  description: string;
}

export interface HealthCheckReport {
  // RFC 3339, UTC.
  checked_at: string;
  issues: HealthCheckIssue[];
}

export interface BackupInfo {
  file_name: string;
  // RFC 3339 text.
  created_at: string;
  size_bytes: number;
}

// ---- Staff and settings -----------------------------------------------------

export interface User {
  id: number;
  name: string;
  role: Role;
  is_active: boolean;
}

export interface FirstUserInput {
  name: string;
  pin: string;
}

export interface NewUserInput {
  name: string;
  pin: string;
  role: Role;
}

export interface ReactivateUserInput {
  user_id: number;
  // The new PIN.
  pin: string;
}

export interface AppSettings {
  default_cash_account_id: number | null;
  default_mobile_money_account_id: number | null;
  default_revenue_account_id: number | null;
  default_ar_account_id: number | null;
  default_usd_to_sos_rate: number | null;
  low_stock_threshold: number | null;
  default_ap_account_id: number | null;
  default_inventory_account_id: number | null;
  default_cogs_account_id: number | null;
  logo_path: string | null;
  business_name: string | null;
  default_discount_account_id: number | null;
  default_general_expense_account_id: number | null;
  business_address: string | null;
  business_phone: string | null;
  tax_id: string | null;
  default_opening_balance_equity_account_id: number | null;
  device_identifier: string | null;
  tax_rate_bps: number;
  tax_label: string;
  default_tax_payable_account_id: number | null;
}

// ---- Paged lists ------------------------------------------------------------

// The interface writes a filter as [field, value]; the reader takes either form.
export type FilterPair = readonly [field: string, value: string] | { field: string; value: string };

export interface PageRequest {
  // Counted from 1.
  page: number;
  page_size: number;
  search?: string | null;
  sort_by?: string | null;
  sort_order?: string | null;
  filters?: readonly FilterPair[] | null;
  start_date?: string | null;
  end_date?: string | null;
}

export interface Page<T> {
  items: T[];
  // Every match over all pages.
  total_count: number;
}

// ---- Catalogue and stock ----------------------------------------------------

export interface Product {
  id: number;
  sku: string | null;
  name: string;
  price_cents: number;
  cost_cents: number;
  currency: Currency;
  // In the store.
  stock_qty: number;
  warehouse_qty: number;
  is_active: boolean;
  is_taxable: boolean;
}

export interface NewProductInput {
  sku?: string | null;
  name: string;
  price_cents: number;
  cost_cents: number;
  currency: Currency;
  stock_qty: number;
  opening_stock_offset_account_id?: number | null;
  inventory_account_id?: number | null;
  created_by: number;
  // Taxable when left out.
  is_taxable?: boolean | null;
}

export interface UpdateProductInput {
  id: number;
  // Left out, the stored SKU is cleared.
  sku?: string | null;
  name: string;
  price_cents: number;
  cost_cents: number;
  // Left out, the stored flag stays.
  is_taxable?: boolean | null;
}

export interface AdjustStockInput {
  product_id: number;
  // Signed, never 0.
  qty_change: number;
  reason: StockAdjustmentReason;
  offset_account_id: number;
  inventory_account_id: number;
  created_by: number;
}

export interface TransferStockInput {
  product_id: number;
  qty: number;
  direction: StockTransferDirection;
  created_by: number;
}

export interface StockMovement {
  id: number;
  qty_change: number;
  // The stored reason: "sale", "invoice", "refund", "purchase", "correction",
  // "manual_adjustment" or "transfer".
  reason: string;
  // The database's UTC time, to the second.
  created_at: string;
}

// ---- Customers and suppliers ------------------------------------------------

export interface Customer {
  id: number;
  name: string;
  phone: string;
  balance_cents: number;
  currency: Currency;
  guarantor_name: string | null;
  guarantor_phone: string | null;
}

export interface NewCustomerInput {
  name: string;
  phone: string;
  currency: Currency;
  guarantor_name?: string | null;
  guarantor_phone?: string | null;
  ar_account_id?: number | null;
  opening_balance_offset_account_id?: number | null;
  opening_balance_cents?: number;
  created_by: number;
}

export interface CustomerUpdate {
  id: number;
  name: string;
  phone?: string | null;
  // Left out, the stored one is cleared.
  guarantor_name?: string | null;
  guarantor_phone?: string | null;
}

export interface GetCustomerDetailInput {
  customerId: number;
}

export interface CustomerInvoice {
  id: number;
  invoice_date: string;
  due_date: string | null;
  total_cents: number;
  amount_paid_cents: number;
  status: InvoiceStatus;
  // What credit notes took off the receivable.
  amount_credited_cents: number;
}

// The customer's own fields, then its invoices, newest first.
export interface CustomerDetail extends Customer {
  invoices: CustomerInvoice[];
}

export interface Supplier {
  id: number;
  name: string;
  phone: string | null;
  balance_cents: number;
  currency: Currency;
}

export interface NewSupplierInput {
  name: string;
  phone?: string | null;
  currency: Currency;
  ap_account_id?: number | null;
  opening_balance_offset_account_id?: number | null;
  opening_balance_cents?: number;
  created_by: number;
}

// ---- Purchase orders --------------------------------------------------------

export interface PurchaseOrderLineItemInput {
  product_id: number;
  qty: number;
  unit_cost_cents: number;
}

export interface NewPurchaseOrderInput {
  supplier_id: number;
  order_date: string;
  currency: Currency;
  items: PurchaseOrderLineItemInput[];
  created_by: number;
}

export interface ReceiveLineLocationInput {
  purchase_order_item_id: number;
  fulfillment_location?: FulfillmentLocation;
}

export interface ReceivePurchaseOrderInput {
  po_id: number;
  entry_date: string;
  ap_account_id: number;
  inventory_account_id: number;
  created_by: number;
  // A line not named here goes to the store.
  item_locations?: ReceiveLineLocationInput[];
}

export interface PurchaseOrderReturnLineItemInput {
  purchase_order_item_id: number;
  qty: number;
}

export interface NewPurchaseOrderReturnInput {
  purchase_order_id: number;
  items: PurchaseOrderReturnLineItemInput[];
  reason?: string | null;
  entry_date: string;
  ap_account_id: number;
  inventory_account_id: number;
  created_by: number;
}

export interface PurchaseOrder {
  id: number;
  supplier_id: number;
  order_date: string;
  total_cents: number;
  currency: Currency;
  status: PurchaseOrderStatus;
}

export interface PurchaseOrderItem {
  // The line's id.
  id: number;
  product_id: number;
  product_name: string;
  qty: number;
  unit_cost_cents: number;
  returned_qty: number;
  // Where the goods went in on receipt; "store" until then.
  fulfillment_location: FulfillmentLocation;
}

export interface PurchaseOrderReturnItem {
  product_id: number;
  product_name: string;
  qty: number;
}

export interface PurchaseOrderReturn {
  id: number;
  return_date: string;
  reason: string | null;
  journal_entry_id: number | null;
  items: PurchaseOrderReturnItem[];
}

export interface PurchaseOrderDetail {
  id: number;
  supplier_id: number;
  supplier_name: string;
  order_date: string;
  total_cents: number;
  currency: Currency;
  status: PurchaseOrderStatus;
  items: PurchaseOrderItem[];
  // Newest first.
  returns: PurchaseOrderReturn[];
}

// ---- Sales and refunds ------------------------------------------------------

export interface SaleLineItemInput {
  product_id: number;
  qty: number;
  fulfillment_location: FulfillmentLocation;
}

export interface NewSaleInput {
  entry_date: string;
  cashier_id: number;
  // None for a walk-in.
  customer_id?: number | null;
  items: SaleLineItemInput[];
  payment_method: PaymentMethod;
  payment_account_id: number;
  revenue_account_id: number;
  currency: Currency;
  reference_number?: string | null;
  cogs_account_id: number;
  inventory_account_id: number;
  // 0 when the shop has none.
  discount_account_id: number;
  discount_cents: number;
  // Each line names its own; the register leaves this out.
  fulfillment_location?: FulfillmentLocation | null;
  // One per order, kept across retries: a checkout sent again after its
  // answer was lost is answered with the sale it already recorded.
  idempotency_key?: string | null;
}

export interface GetSaleDetailInput {
  // The sale's id, under this key.
  entryId: number;
}

export interface RefundLineItemInput {
  product_id: number;
  qty: number;
  fulfillment_location?: FulfillmentLocation;
}

export interface NewRefundInput {
  sale_id: number;
  items: RefundLineItemInput[];
  reason?: string | null;
  entry_date: string;
  payment_account_id: number;
  revenue_account_id: number;
  // 0 when the shop has none.
  discount_account_id: number;
  cogs_account_id: number;
  inventory_account_id: number;
  created_by: number;
}

export interface SaleDetailItem {
  product_id: number;
  product_name: string;
  qty: number;
  unit_price_cents: number;
  // qty × unit price, before discount and tax.
  line_total_cents: number;
  // Per unit.
  cost_cents: number;
  refunded_qty: number;
  tax_cents: number;
}

export interface RefundItem {
  product_id: number;
  product_name: string;
  qty: number;
}

export interface Refund {
  id: number;
  refund_date: string;
  reason: string | null;
  journal_entry_id: number | null;
  items: RefundItem[];
  gross_cents: number;
  discount_cents: number;
  tax_cents: number;
  total_cents: number;
}

export interface SaleDetail {
  id: number;
  sale_date: string;
  customer_id: number | null;
  cashier_id: number;
  // Subtotal − discount + tax.
  total_cents: number;
  currency: Currency;
  payment_method: PaymentMethod;
  reference_number: string | null;
  items: SaleDetailItem[];
  // Newest first; null when never refunded.
  refunds: Refund[] | null;
  discount_cents: number;
  tax_cents: number;
  tax_rate_bps: number;
}

export interface SaleSummary {
  id: number;
  // The sale's creation time, not its sale date.
  entry_date: string;
  total_cents: number;
  // None for a walk-in.
  customer_name: string | null;
}

// ---- Mobile money -----------------------------------------------------------

export interface NewSmsPaymentNotification {
  amount_cents: number;
  sender_number: string;
  // As the paired app writes it.
  sms_timestamp: string;
  idempotency_key: string;
}

export interface SmsPaymentNotification {
  id: number;
  amount_cents: number;
  sender_number: string;
  sms_timestamp: string;
  idempotency_key: string;
  matched_sale_id: number | null;
  // UTC, YYYY-MM-DD HH:MM:SS.
  received_at: string;
  // Only among an invoice's payment candidates.
  match_reason: "both" | "amount" | "phone" | null;
}

export interface MobileMoneySource {
  type: MobileMoneySourceKind;
  id: number;
}

export interface MobileMoneyTransaction {
  source: MobileMoneySource;
  date: string;
  amount_cents: number;
  reference_number: string | null;
  is_reconciled: boolean;
}

export interface MatchSmsPaymentInput {
  notification_id: number;
  sale_id: number;
}

export interface MarkReconciledInput {
  source: MobileMoneySource;
  reconciled: boolean;
}

// ---- Invoices ---------------------------------------------------------------

export interface InvoiceLineItemInput {
  description: string;
  qty: number;
  unit_price_cents: number;
  product_id?: number | null;
  product_name?: string | null;
  fulfillment_location?: FulfillmentLocation;
}

export interface NewInvoiceInput {
  customer_id: number;
  invoice_date: string;
  due_date?: string | null;
  currency: Currency;
  discount_cents?: number | null;
  items: InvoiceLineItemInput[];
}

export interface SendInvoiceInput {
  invoice_id: number;
  entry_date: string;
  ar_account_id: number;
  revenue_account_id: number;
  cogs_account_id: number;
  inventory_account_id: number;
  created_by: number;
  discount_account_id: number;
}

export interface VoidInvoiceInput {
  invoice_id: number;
  entry_date: string;
  ar_account_id: number;
  revenue_account_id: number;
  discount_account_id: number;
  cogs_account_id: number;
  inventory_account_id: number;
  created_by: number;
}

export interface RecordPaymentInput {
  invoice_id: number;
  payment_date: string;
  amount_cents: number;
  currency: Currency;
  method: PaymentMethod;
  reference_number?: string | null;
  ar_account_id: number;
  payment_account_id: number;
  created_by: number;
  matched_notification_id?: number | null;
}

export interface CreditNoteLineItemInput {
  invoice_item_id: number;
  qty: number;
}

export interface NewCreditNoteInput {
  invoice_id: number;
  items: CreditNoteLineItemInput[];
  reason?: string | null;
  entry_date: string;
  ar_account_id: number;
  revenue_account_id: number;
  discount_account_id: number;
  cogs_account_id: number;
  inventory_account_id: number;
  created_by: number;
}

export interface Invoice {
  // The invoice's number.
  id: number;
  customer_id: number;
  invoice_date: string;
  due_date: string | null;
  // Subtotal − discount + tax.
  total_cents: number;
  currency: Currency;
  status: InvoiceStatus;
  discount_cents: number;
  tax_cents: number;
  // The rate when the draft was last saved.
  tax_rate_bps: number;
}

export interface InvoiceSummary {
  id: number;
  customer_id: number;
  invoice_date: string;
  due_date: string | null;
  total_cents: number;
  currency: Currency;
  status: InvoiceStatus;
  created_at: string;
  customer_name: string;
  amount_paid_cents: number;
  discount_cents: number;
  // What credit notes took off the receivable.
  amount_credited_cents: number;
}

export interface InvoiceLine {
  id: number;
  description: string;
  qty: number;
  unit_price_cents: number;
  // None for a free-text line.
  product_id: number | null;
  // The product's current name.
  product_name: string | null;
  fulfillment_location: FulfillmentLocation;
  // Per unit, captured when the invoice is sent.
  cost_cents: number | null;
  credited_qty: number;
  tax_cents: number;
}

export interface Payment {
  payment_date: string;
  amount_cents: number;
  method: PaymentMethod;
  reference_number: string | null;
}

export interface CreditNoteItem {
  product_id: number | null;
  product_name: string | null;
  description: string;
  qty: number;
}

export interface CreditNote {
  id: number;
  credit_date: string;
  reason: string | null;
  journal_entry_id: number | null;
  items: CreditNoteItem[];
}

export interface InvoiceDetail {
  id: number;
  customer_id: number;
  customer_name: string;
  invoice_date: string;
  due_date: string | null;
  total_cents: number;
  amount_paid_cents: number;
  // What credit notes took off the receivable.
  amount_credited_cents: number;
  currency: Currency;
  status: InvoiceStatus;
  items: InvoiceLine[];
  // Oldest first.
  payments: Payment[];
  discount_cents: number;
  // Newest first.
  credit_notes: CreditNote[];
  tax_cents: number;
  tax_rate_bps: number;
}

export interface ArAgingRow {
  customer_id: number;
  customer_name: string;
  current_cents: number;
  days_1_30_cents: number;
  days_31_60_cents: number;
  days_61_90_cents: number;
  days_90_plus_cents: number;
  total_cents: number;
}

// ---- Accounts, journal and statements ---------------------------------------

export interface Account {
  id: number;
  name: string;
  account_type: AccountType;
  parent_id: number | null;
  is_active: boolean;
}

export interface NewAccountInput {
  name: string;
  account_type: AccountType;
  parent_id?: number | null;
}

export interface JournalLineInput {
  account_id: number;
  debit_cents: number;
  credit_cents: number;
}

export interface NewJournalEntryInput {
  entry_date: string;
  memo?: string | null;
  currency: Currency;
  lines: JournalLineInput[];
  created_by: number;
}

export interface FundTransferInput {
  // Credited.
  from_account_id: number;
  // Debited.
  to_account_id: number;
  amount_cents: number;
  entry_date: string;
  memo?: string | null;
  created_by: number;
}

export interface JournalEntryDetailInput {
  entryId: number;
}

// An entry of the full list; totals are 0 for an entry without lines.
export interface JournalEntrySummary {
  id: number;
  entry_date: string;
  memo: string | null;
  source_type: string | null;
  source_id: number | null;
  total_debit_cents: number;
  total_credit_cents: number;
}

// An entry of the paged list: one stored without a source type reads "manual".
export interface JournalEntryPageItem {
  id: number;
  entry_date: string;
  memo: string | null;
  source_type: string;
  created_by: number | null;
  total_debit_cents: number;
  total_credit_cents: number;
  // The entry's amount as the shop reads it: a sale's total, otherwise the
  // money it moved into or out of cash, bank or receivables.
  amount_cents: number;
}

export interface JournalEntryDetailLine {
  account_id: number;
  // The account's current name.
  account_name: string;
  debit_cents: number;
  credit_cents: number;
}

export interface JournalEntryDetail {
  id: number;
  entry_date: string;
  memo: string | null;
  source_type: string | null;
  source_id: number | null;
  // Only for a refund's entry: the sale refunded.
  related_sale_id: number | null;
  created_by: number | null;
  // In posting order.
  lines: JournalEntryDetailLine[];
}

export interface AccountLedgerLine {
  entry_id: number;
  entry_date: string;
  memo: string | null;
  debit_cents: number;
  credit_cents: number;
}

export interface TrialBalanceRow {
  account_id: number;
  total_debits: number;
  total_credits: number;
}

export interface AccountAmount {
  account_id: number;
  account_name: string;
  amount_cents: number;
}

export interface AccountBalance {
  account_id: number;
  account_name: string;
  balance_cents: number;
}

export interface IncomeStatementInput {
  start_date: string;
  end_date: string;
  cogs_account_id: number;
  // A shop without a discount account leaves it out and sees no discount.
  discount_account_id?: number | null;
}

export interface IncomeStatement {
  start_date: string;
  end_date: string;
  revenue_cents: number;
  discount_cents: number;
  net_revenue_cents: number;
  cogs_cents: number;
  gross_profit_cents: number;
  operating_expenses_cents: number;
  net_income_cents: number;
  revenue_accounts: AccountAmount[];
  expense_accounts: AccountAmount[];
}

export interface BalanceSheetInput {
  as_of_date: string;
}

export interface BalanceSheet {
  as_of_date: string;
  assets: AccountBalance[];
  total_assets_cents: number;
  liabilities: AccountBalance[];
  total_liabilities_cents: number;
  equity_accounts: AccountBalance[];
  total_equity_cents: number;
  current_earnings_cents: number;
  total_liabilities_and_equity_cents: number;
}

export interface CashFlowInput {
  start_date: string;
  end_date: string;
  cash_account_id: number;
  mobile_money_account_id: number;
}

export interface CashFlowBySource {
  // "manual" for an entry stored without one.
  source_type: string;
  net_cash_cents: number;
}

export interface CashFlowStatement {
  start_date: string;
  end_date: string;
  beginning_cash_cents: number;
  by_source: CashFlowBySource[];
  net_change_cents: number;
  ending_cash_cents: number;
}

export interface EquityStatementInput {
  start_date: string;
  end_date: string;
}

export interface EquityStatement {
  start_date: string;
  end_date: string;
  beginning_equity_cents: number;
  net_income_cents: number;
  // What was paid into and taken out of the equity accounts in the period.
  contributions_cents: number;
  draws_cents: number;
  ending_equity_cents: number;
}

// ---- Spreadsheets -----------------------------------------------------------

// The workbook travels as Base 64 text.
export interface ImportProductsBytesInput {
  fileBase64: string;
  created_by: number;
  inventory_account_id?: number | null;
  offset_account_id?: number | null;
}

export interface ImportCustomersBytesInput {
  fileBase64: string;
  created_by: number;
  ar_account_id?: number | null;
  offset_account_id?: number | null;
}

export interface ImportSuppliersBytesInput {
  fileBase64: string;
  created_by: number;
  ap_account_id?: number | null;
  offset_account_id?: number | null;
}

export interface ImportSkippedRow {
  row_number: number;
  name: string;
}

export interface ImportRowError {
  row_number: number;
  reason: string;
}

export interface ImportResult {
  imported_count: number;
  skipped_duplicates: ImportSkippedRow[];
  errors: ImportRowError[];
}
