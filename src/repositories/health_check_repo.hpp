// The ledger health check over the shared SQLite connection: unbalanced
// entries, party balances against their control accounts, and the stock
// valuation against the inventory account.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "db/shared_connection.hpp"
#include "domain/time_text.hpp"
#include "repositories/health_check_repository.hpp"

namespace shop {

class HealthCheckRepo final : public HealthCheckRepository {
public:
    // "Now" comes from outside so that a report's time can be tested.
    explicit HealthCheckRepo(
        db::SharedConnection connection,
        std::function<std::chrono::system_clock::time_point()> now = [] { return std::chrono::system_clock::now(); });

    // Every check under one hold of the connection lock, so all figures of a
    // report come from one state of the books.
    Result<HealthCheckReport> check_ledger_health() override;

private:
    db::SharedConnection connection_;
    std::function<std::chrono::system_clock::time_point()> now_;
};

}  // namespace shop
