// The managed state of a primary terminal: the repositories over the one
// shared connection, the pairing-code slot, the debug log and the sessions.
// Made once by the primary initialisation and shared, member by member, with
// the local-network server.
#pragma once

#include <filesystem>
#include <memory>

#include "commands/debug_log.hpp"
#include "db/shared_connection.hpp"
#include "domain/clock.hpp"
#include "domain/pairing_code_slot.hpp"
#include "platform/file_io.hpp"
#include "repositories/account_repository.hpp"
#include "repositories/authorized_device_repository.hpp"
#include "repositories/customer_repository.hpp"
#include "repositories/error_report_repository.hpp"
#include "repositories/health_check_repository.hpp"
#include "repositories/invoice_repository.hpp"
#include "repositories/journal_repository.hpp"
#include "repositories/product_repository.hpp"
#include "repositories/purchase_order_repository.hpp"
#include "repositories/reconciliation_repository.hpp"
#include "repositories/sales_repository.hpp"
#include "repositories/settings_repository.hpp"
#include "repositories/supplier_repository.hpp"
#include "repositories/user_repository.hpp"
#include "services/user_service.hpp"
#include "session/session_state.hpp"

namespace shop {

class VendorClient;

// Members in the order the primary initialisation builds them. A repository
// whose SQLite implementation is not part of the build yet is left empty by
// make_primary_state, and a command that needs it must not be registered
// until it is.
struct AppState {
    AppState(db::SharedConnection connection, std::shared_ptr<const Clock> shared_clock)
        : db(std::move(connection)), clock(std::move(shared_clock)) {}

    std::shared_ptr<AccountRepository> accounts;
    std::shared_ptr<JournalRepository> journal;
    std::shared_ptr<ProductRepository> products;
    std::shared_ptr<SalesRepository> sales;
    std::shared_ptr<CustomerRepository> customers;
    std::shared_ptr<InvoiceRepository> invoices;
    std::shared_ptr<SettingsRepository> settings;
    std::shared_ptr<PurchaseOrderRepository> purchase_orders;  // empty until purchase_order_repo exists
    std::shared_ptr<ReconciliationRepository> reconciliation;
    std::shared_ptr<SupplierRepository> suppliers;
    std::shared_ptr<AuthorizedDeviceRepository> devices;
    std::shared_ptr<PairingCodeSlot> pairing_code = std::make_shared<PairingCodeSlot>();
    std::shared_ptr<DebugLog> debug_log = std::make_shared<DebugLog>();
    std::shared_ptr<UserRepository> users;
    std::shared_ptr<SessionState> sessions = std::make_shared<SessionState>();
    std::shared_ptr<ErrorReportRepository> error_reports;
    // The connection itself, for backups; every repository holds a copy.
    db::SharedConnection db;
    // The time of everything the commands do; the repositories that read the
    // time hold a copy.
    std::shared_ptr<const Clock> clock;
    std::shared_ptr<HealthCheckRepository> health_check;
    std::shared_ptr<VendorClient> vendor;  // null: the process's shared client
    // The folder of the database, which also holds the logo and the backups.
    std::filesystem::path data_folder;
    // Stands between the commands' file writes and the disk; only tests set it.
    platform::WriterSeam file_seam;

    // Bcrypt work of PIN checks. Production keeps the defaults; tests lower
    // the cost so that a login does not take a quarter of a second.
    user_service::PinWork pin_work;
};

// Every SQLite repository over clones of `connection`, reading the time from
// `clock`, an empty pairing slot, debug log and session state.
std::shared_ptr<AppState> make_primary_state(db::SharedConnection connection, std::shared_ptr<const Clock> clock);

}  // namespace shop
