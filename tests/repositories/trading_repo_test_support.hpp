// Helpers for the catalogue, party and reconciliation repository tests: a
// fresh database and a set clock per case, statements run behind the repositories' backs, a
// picture of every table to prove a refused write changed nothing, and a
// failure injected half-way through a write.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#ifndef DB_TEST_FIXTURES_DIR
#define DB_TEST_FIXTURES_DIR ""
#endif
#include "db/db_test_support.hpp"
#include "db/open_database.hpp"
#include "db/shared_connection.hpp"
#include "fakes/fake_clock.hpp"

namespace shop::testing {

// The owner that every fresh database holds.
inline constexpr std::int64_t owner_id = 1;

class TradingDatabase {
public:
    void exec(const std::string& sql) {
        shared.with_connection([&](db::Connection& c) { db::testing::exec(c, sql); });
    }
    std::int64_t int_of(const std::string& sql) {
        return shared.with_connection([&](db::Connection& c) { return db::testing::int_of(c, sql); });
    }
    std::vector<std::string> rows(const std::string& sql) {
        return shared.with_connection([&](db::Connection& c) { return db::testing::texts_of(c, sql); });
    }
    // The day the repositories date their manual entries.
    std::string today() const { return clock->today_utc(); }

    std::int64_t add_account(const std::string& name, const std::string& type = "asset") {
        exec("INSERT INTO accounts (name, type) VALUES ('" + name + "', '" + type + "')");
        return int_of("SELECT MAX(id) FROM accounts");
    }

    // The entries as "date|memo|currency|source_type|source_id|created_by".
    std::vector<std::string> entries() {
        return rows("SELECT entry_date, memo, currency, source_type, source_id, created_by FROM journal_entries "
                    "ORDER BY id");
    }
    // The lines as "account_id|debit|credit", in line order.
    std::vector<std::string> lines() {
        return rows("SELECT account_id, debit_cents, credit_cents FROM journal_lines ORDER BY id");
    }

    // Every row of every table, so a refused write can be shown to have
    // changed nothing at all.
    std::vector<std::string> snapshot() {
        return shared.with_connection([](db::Connection& c) { return db::testing::snapshot(c); });
    }

    // Makes the next matching statement on `table` fail, as a full disk or a
    // broken file would, after the write's earlier statements have run.
    void fail_on(const std::string& event_and_table, const std::string& when = "1") {
        exec("CREATE TEMP TRIGGER injected_failure BEFORE " + event_and_table + " WHEN " + when +
             " BEGIN SELECT RAISE(ABORT, 'injected failure'); END");
    }

    void clear_failure() { exec("DROP TRIGGER IF EXISTS temp.injected_failure"); }

    // Lets a test store a text the schema's checks would refuse, as an older
    // or damaged file might hold.
    void exec_unchecked(const std::string& sql) {
        exec("PRAGMA ignore_check_constraints = ON");
        exec(sql);
        exec("PRAGMA ignore_check_constraints = OFF");
    }

    db::testing::TempFolder folder;
    db::SharedConnection shared = db::testing::open_fresh_shared(folder.path());
    // The repositories under test read the time from this clock only.
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
};

// The error text of a failed result, or "ok".
template <typename T>
std::string outcome_text(const Result<T>& result) {
    if (result) return "ok";
    const auto& error = result.error();
    switch (error.kind) {
        case CoreError::Kind::InvalidInput: return "invalid input: " + error.message;
        case CoreError::Kind::Repository: return "repository: " + error.message;
        default: return error.display();
    }
}

}  // namespace shop::testing
