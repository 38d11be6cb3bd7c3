// The ledger health check over the shared SQLite connection: unbalanced
// entries, party balances against their control accounts, and the stock
// valuation against the inventory account.
#pragma once

#include <memory>

#include "db/shared_connection.hpp"
#include "domain/clock.hpp"
#include "repositories/health_check_repository.hpp"

namespace shop {

class HealthCheckRepo final : public HealthCheckRepository {
public:
    // The report is stamped with the clock's time.
    HealthCheckRepo(db::SharedConnection connection, std::shared_ptr<const Clock> clock);

    // Every check under one hold of the connection lock, so all figures of a
    // report come from one state of the books.
    Result<HealthCheckReport> check_ledger_health() override;

private:
    db::SharedConnection connection_;
    std::shared_ptr<const Clock> clock_;
};

}  // namespace shop
