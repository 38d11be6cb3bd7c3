// The one transaction helper: every write of more than one row runs inside it.
#pragma once

#include <type_traits>

#include "db/sqlite.hpp"

namespace shop::db {

// Ends a transaction that is still open. The engine may already have rolled
// back by itself after some failures, so the state is asked, not assumed; a
// failing rollback has nothing left to protect and is ignored.
void rollback_if_open(Connection& connection);

// BEGIN DEFERRED, then `work(connection)`, then COMMIT. A failed result, a
// failed COMMIT or an exception rolls everything back; the first failure is
// returned (an exception is passed on after the rollback).
template <typename Work>
auto with_transaction(Connection& connection, Work&& work) -> std::invoke_result_t<Work&, Connection&> {
    if (auto begun = connection.execute_batch("BEGIN DEFERRED"); !begun) return std::unexpected(begun.error());
    try {
        auto result = work(connection);
        if (!result) {
            rollback_if_open(connection);
            return result;
        }
        if (auto committed = connection.execute_batch("COMMIT"); !committed) {
            rollback_if_open(connection);
            return std::unexpected(committed.error());
        }
        return result;
    } catch (...) {
        rollback_if_open(connection);
        throw;
    }
}

}  // namespace shop::db
