// Building the primary's state over one open connection.
#include "commands/app_state.hpp"

#include "repositories/account_repo.hpp"
#include "repositories/authorized_device_repo.hpp"
#include "repositories/customer_repo.hpp"
#include "repositories/error_report_repo.hpp"
#include "repositories/health_check_repo.hpp"
#include "repositories/invoice_repo.hpp"
#include "repositories/journal_repo.hpp"
#include "repositories/product_repo.hpp"
#include "repositories/purchase_order_repo.hpp"
#include "repositories/reconciliation_repo.hpp"
#include "repositories/sales_repo.hpp"
#include "repositories/settings_repo.hpp"
#include "repositories/supplier_repo.hpp"
#include "repositories/user_repo.hpp"

namespace shop {

// Builds the state around the shared connection and clock, then gives every repository the same
// connection. Only products, customers, invoices, reconciliation, suppliers and health_check are
// also handed the clock. The pairing slot, debug log and sessions come from the struct's own
// initialisers. The data folder, file seam, vendor client and PIN work are left at their defaults
// for the caller to set.
std::shared_ptr<AppState> make_primary_state(db::SharedConnection connection, std::shared_ptr<const Clock> clock) {
    // The state keeps the connection and clock itself, as db and clock, beside the copies the
    // repositories get.
    auto state = std::make_shared<AppState>(connection, clock);
    state->accounts = std::make_shared<AccountRepo>(connection);
    state->journal = std::make_shared<JournalRepo>(connection);
    state->products = std::make_shared<ProductRepo>(connection, clock);
    state->sales = std::make_shared<SalesRepo>(connection);
    state->customers = std::make_shared<CustomerRepo>(connection, clock);
    state->invoices = std::make_shared<InvoiceRepo>(connection, clock);
    state->settings = std::make_shared<SettingsRepo>(connection);
    state->purchase_orders = std::make_shared<PurchaseOrderRepo>(connection);
    state->reconciliation = std::make_shared<ReconciliationRepo>(connection, clock);
    state->suppliers = std::make_shared<SupplierRepo>(connection, clock);
    state->devices = std::make_shared<AuthorizedDeviceRepo>(connection);
    state->users = std::make_shared<UserRepo>(connection);
    state->error_reports = std::make_shared<ErrorReportRepo>(connection);
    state->health_check = std::make_shared<HealthCheckRepo>(connection, clock);
    return state;
}

}  // namespace shop
