// The ledger health check, as start-up and the on-demand command see it:
// drift between the double-entry books and the figures the trading tables
// keep beside them. Implemented over SQLite by health_check_repo.
#pragma once

#include "domain/diagnostic_records.hpp"
#include "domain/error.hpp"

namespace shop {

class HealthCheckRepository {
public:
    virtual ~HealthCheckRepository() = default;

    // Reads and reports; corrects nothing. A failure of any check fails the
    // whole call, so a caller never sees a report with checks missing.
    virtual Result<HealthCheckReport> check_ledger_health() = 0;
};

}  // namespace shop
