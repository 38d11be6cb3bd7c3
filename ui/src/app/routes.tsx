// The route table: every screen's path, its title and the command it cannot
// do without. That command decides whether the navigation offers the screen
// to the signed-in role, and whether a page reached by its address shows the
// program's refusal instead. Each screen's element is one import.
import type { ReactElement } from "react";
import { Navigate, Route, Routes } from "react-router";

import type { CommandName } from "../lib/commands";
import { ActivitiesScreen } from "../screens/activities/ActivitiesScreen";
import { AlertsScreen } from "../screens/alerts/AlertsScreen";
import { CustomerDetailScreen } from "../screens/customers/CustomerDetailScreen";
import { CustomersScreen } from "../screens/customers/CustomersScreen";
import { DashboardScreen } from "../screens/dashboard/DashboardScreen";
import { InvoiceDetailScreen } from "../screens/invoices/InvoiceDetailScreen";
import { InvoicesScreen } from "../screens/invoices/InvoicesScreen";
import { JournalEntryScreen } from "../screens/journal/JournalEntryScreen";
import { JournalScreen } from "../screens/journal/JournalScreen";
import { AccountLedgerScreen } from "../screens/ledger/AccountLedgerScreen";
import { ChartOfAccountsScreen } from "../screens/ledger/ChartOfAccountsScreen";
import { TrialBalanceScreen } from "../screens/ledger/TrialBalanceScreen";
import { ProductsScreen } from "../screens/products/ProductsScreen";
import { PurchaseOrderDetailScreen } from "../screens/purchaseOrders/PurchaseOrderDetailScreen";
import { PurchaseOrdersScreen } from "../screens/purchaseOrders/PurchaseOrdersScreen";
import { PendingPaymentsScreen } from "../screens/reconciliation/PendingPaymentsScreen";
import { ReconciliationScreen } from "../screens/reconciliation/ReconciliationScreen";
import { RegisterScreen } from "../screens/register/RegisterScreen";
import { BalanceSheetScreen } from "../screens/reports/BalanceSheetScreen";
import { CashFlowScreen } from "../screens/reports/CashFlowScreen";
import { CustomerAgingScreen } from "../screens/reports/CustomerAgingScreen";
import { EquityStatementScreen } from "../screens/reports/EquityStatementScreen";
import { IncomeStatementScreen } from "../screens/reports/IncomeStatementScreen";
import { InventoryValuationScreen } from "../screens/reports/InventoryValuationScreen";
import { ReportsHubScreen } from "../screens/reports/ReportsHubScreen";
import { SupplierStatementsScreen } from "../screens/reports/SupplierStatementsScreen";
import { SaleDetailScreen } from "../screens/sales/SaleDetailScreen";
import { SettingsScreen } from "../screens/settings/SettingsScreen";
import { StaffScreen } from "../screens/staff/StaffScreen";
import { SuppliersScreen } from "../screens/suppliers/SuppliersScreen";
import { useCurrentUser } from "../session/currentUser";
import { MainLayout } from "./MainLayout";
import { Permitted } from "./Permitted";
import { PosLayout } from "./PosLayout";
import { ScreenPlaceholder } from "./ScreenPlaceholder";

export interface ScreenRoute {
  // Relative to "/" unless it begins with "/".
  path: string;
  title: string;
  command: CommandName;
  element: ReactElement;
}

export const DASHBOARD: ScreenRoute = {
  path: "/",
  title: "Overview",
  command: "get_trial_balance",
  element: <DashboardScreen />,
};

// The children of the main layout "/", in the order of the table they come from.
export const MAIN_SCREENS: readonly ScreenRoute[] = [
  { path: "products", title: "Products", command: "get_product_page", element: <ProductsScreen /> },
  { path: "customers", title: "Customers", command: "get_customer_page", element: <CustomersScreen /> },
  { path: "customers/:id", title: "Customer", command: "get_customer_detail", element: <CustomerDetailScreen /> },
  { path: "invoices", title: "Invoices", command: "get_invoice_page", element: <InvoicesScreen /> },
  { path: "invoices/:id", title: "Invoice", command: "get_invoice_detail", element: <InvoiceDetailScreen /> },
  // The chart shows each account's balance from the trial balance.
  { path: "accounts", title: "Chart of Accounts", command: "get_trial_balance", element: <ChartOfAccountsScreen /> },
  { path: "accounts/:id", title: "Account Ledger", command: "get_account_ledger", element: <AccountLedgerScreen /> },
  { path: "journal", title: "Journal Entries", command: "get_journal_entries_page", element: <JournalScreen /> },
  { path: "journal/:id", title: "Journal Entry", command: "get_journal_entry_detail", element: <JournalEntryScreen /> },
  { path: "trial-balance", title: "Trial Balance", command: "get_trial_balance", element: <TrialBalanceScreen /> },
  { path: "settings", title: "Settings", command: "get_settings", element: <SettingsScreen /> },
  { path: "reconciliation", title: "Reconciliation", command: "get_mobile_money_transactions_page", element: <ReconciliationScreen /> },
  { path: "alerts/", title: "Alerts", command: "list_products", element: <AlertsScreen /> },
  { path: "suppliers", title: "Suppliers", command: "list_suppliers", element: <SuppliersScreen /> },
  { path: "purchase-orders", title: "Purchase Orders", command: "list_purchase_orders", element: <PurchaseOrdersScreen /> },
  { path: "purchase-orders/:id", title: "Purchase Order", command: "get_purchase_order_details", element: <PurchaseOrderDetailScreen /> },
  { path: "users", title: "Staff accounts", command: "list_users", element: <StaffScreen /> },
  // The path's spelling is the one every link uses.
  { path: "activites", title: "Activities", command: "get_journal_entries_page", element: <ActivitiesScreen /> },
  { path: "sales/:id", title: "Sale", command: "get_sale_detail", element: <SaleDetailScreen /> },
  { path: "report", title: "Reports", command: "get_balance_sheet", element: <ReportsHubScreen /> },
  { path: "report/inventory-valuation", title: "Inventory Valuation", command: "list_products", element: <InventoryValuationScreen /> },
  { path: "report/customer-aging", title: "Customer Statements — AR Aging", command: "get_ar_aging", element: <CustomerAgingScreen /> },
  { path: "report/income-statement", title: "Income Statement", command: "get_income_statement", element: <IncomeStatementScreen /> },
  { path: "report/supplier-statements", title: "Supplier Statements", command: "list_suppliers", element: <SupplierStatementsScreen /> },
  { path: "report/balance-sheet", title: "Balance Sheet", command: "get_balance_sheet", element: <BalanceSheetScreen /> },
  { path: "report/cash-flow", title: "Cash Flow", command: "get_cash_flow", element: <CashFlowScreen /> },
  { path: "/report/equity-statement", title: "Statement of Changes in Equity", command: "get_equity_statement", element: <EquityStatementScreen /> },
  { path: "pending-payments", title: "Pending SMS Payments", command: "get_pending_sms_payments_page", element: <PendingPaymentsScreen /> },
];

export const REGISTER: ScreenRoute = {
  path: "/pos",
  title: "Register",
  command: "record_sale",
  element: <RegisterScreen />,
};

// "/alerts", "alerts/" and "/alerts/" name one page.
function normalised(path: string): string {
  const trimmed = path.replace(/^\/+|\/+$/g, "");
  return "/" + trimmed;
}

// The command of the screen a navigation entry opens.
export function commandOf(path: string): CommandName | undefined {
  const wanted = normalised(path);
  if (wanted === "/") return DASHBOARD.command;
  return MAIN_SCREENS.find((screen) => normalised(screen.path) === wanted)?.command;
}

// A cashier's start is the register, and the history keeps no "/" to go back to.
function IndexScreen() {
  const user = useCurrentUser();
  if (user?.role === "cashier") return <Navigate to="/pos" replace />;
  return (
    <Permitted command={DASHBOARD.command} title={DASHBOARD.title}>
      {DASHBOARD.element}
    </Permitted>
  );
}

export function AppRoutes() {
  return (
    <Routes>
      <Route path="/" element={<MainLayout commandOf={commandOf} />}>
        <Route index element={<IndexScreen />} />
        {MAIN_SCREENS.map((screen) => (
          <Route
            key={screen.path}
            path={screen.path}
            element={
              <Permitted command={screen.command} title={screen.title}>
                {screen.element}
              </Permitted>
            }
          />
        ))}
        <Route path="*" element={<ScreenPlaceholder title="Page not found" />} />
      </Route>
      <Route path={REGISTER.path} element={<PosLayout />}>
        <Route
          index
          element={
            <Permitted command={REGISTER.command} title={REGISTER.title}>
              {REGISTER.element}
            </Permitted>
          }
        />
      </Route>
    </Routes>
  );
}
