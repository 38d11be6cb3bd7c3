// The one connection to the live database behind one mutex, shared by
// reference count between every repository object and the backups. The
// connection is opened without SQLite's own mutex, so this lock is the only
// thing that keeps two threads off it at once.
#pragma once

#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>

#include "db/sqlite.hpp"
#include "db/transaction.hpp"

namespace shop::db {

class SharedConnection {
public:
    explicit SharedConnection(Connection connection);

    // Holds the lock for as long as it lives. Releasing it with a transaction
    // still open rolls that transaction back, so no transaction ever outlives
    // the operation that began it, even one that ended by an exception.
    class Guard {
    public:
        Guard(Guard&&) noexcept = default;
        Guard& operator=(Guard&&) = delete;
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;
        ~Guard();

        Connection& connection() { return *connection_; }

    private:
        friend class SharedConnection;
        Guard(std::unique_lock<std::mutex> lock, Connection& connection)
            : lock_(std::move(lock)), connection_(&connection) {}

        std::unique_lock<std::mutex> lock_;
        Connection* connection_;
    };

    [[nodiscard]] Guard lock() const;

    // One repository operation: the lock from the first statement to the return.
    template <typename Work>
    auto with_connection(Work&& work) const -> std::invoke_result_t<Work&, Connection&> {
        auto guard = lock();
        return work(guard.connection());
    }

    // One writing operation: the lock, and one deferred transaction inside it.
    template <typename Work>
    auto with_transaction(Work&& work) const -> std::invoke_result_t<Work&, Connection&> {
        auto guard = lock();
        return db::with_transaction(guard.connection(), work);
    }

    // How many holders share the connection (the repositories, the backups).
    [[nodiscard]] long use_count() const { return state_.use_count(); }

private:
    struct State {
        explicit State(Connection c) : connection(std::move(c)) {}
        std::mutex mutex;
        Connection connection;
    };

    std::shared_ptr<State> state_;
};

}  // namespace shop::db
