// The transaction helper and the shared connection's lock.
#include "db/transaction.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>
#include <vector>

#include "db/db_test_support.hpp"
#include "db/shared_connection.hpp"

namespace shop::db {
namespace {

using testing::int_of;

// Each test gets a fresh database file in its own temp folder; foreign_keys is switched on so that
// the deferred reference in late is enforced at COMMIT.
class TransactionTest : public ::testing::Test {
protected:
    // folder_ is declared before connection_, so it already exists when this initializer opens the
    // file inside it.
    TransactionTest() : connection_(testing::open_raw(folder_.path() / "tx.sqlite")) {
        testing::exec(connection_,
                      "PRAGMA foreign_keys = ON;"
                      "CREATE TABLE parents (id INTEGER PRIMARY KEY);"
                      "CREATE TABLE rows (a INTEGER NOT NULL);"
                      "CREATE TABLE late (p INTEGER REFERENCES parents(id) DEFERRABLE INITIALLY DEFERRED);");
    }

    std::int64_t rows() { return int_of(connection_, "SELECT COUNT(*) FROM rows"); }

    // Constructed before connection_ and destroyed after it, so the connection is closed before
    // the folder goes away.
    testing::TempFolder folder_;
    Connection connection_;
};

// The work's own value 7 comes back as the result, and both inserts are committed together.
TEST_F(TransactionTest, CommitsWhenTheWorkSucceeds) {
    auto result = with_transaction(connection_, [](Connection& c) -> Result<int> {
        if (auto a = c.execute("INSERT INTO rows VALUES (1)"); !a) return std::unexpected(a.error());
        if (auto b = c.execute("INSERT INTO rows VALUES (2)"); !b) return std::unexpected(b.error());
        return 7;
    });
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, 7);
    EXPECT_EQ(rows(), 2);
    EXPECT_FALSE(connection_.in_transaction());
}

// The second insert breaks NOT NULL; SQLite's message comes back unchanged, and the first insert
// is rolled back with it, leaving zero rows.
TEST_F(TransactionTest, AFailureHalfWayLeavesNothing) {
    auto result = with_transaction(connection_, [](Connection& c) -> Result<void> {
        if (auto a = c.execute("INSERT INTO rows VALUES (1)"); !a) return std::unexpected(a.error());
        auto b = c.execute("INSERT INTO rows VALUES (NULL)");
        if (!b) return std::unexpected(b.error());
        return {};
    });
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message, "NOT NULL constraint failed: rows.a");
    EXPECT_EQ(rows(), 0);
    EXPECT_FALSE(connection_.in_transaction());
}

// The work fails without any failed statement; the helper still rolls back the insert that
// succeeded.
TEST_F(TransactionTest, ARefusalOfTheWorkItselfRollsBackToo) {
    auto result = with_transaction(connection_, [](Connection& c) -> Result<void> {
        (void)c.execute("INSERT INTO rows VALUES (1)");
        return invalid_input("no");
    });
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), CoreError::invalid_input("no"));
    EXPECT_EQ(rows(), 0);
}

TEST_F(TransactionTest, AFailedCommitIsRolledBackAndReported) {
    // A deferred reference is checked only at COMMIT, which then fails and
    // leaves the transaction open.
    auto result = with_transaction(connection_, [](Connection& c) -> Result<void> {
        if (auto a = c.execute("INSERT INTO rows VALUES (1)"); !a) return std::unexpected(a.error());
        // Parent 99 does not exist, but the check waits for COMMIT, so this insert succeeds and
        // the work reports success.
        if (auto b = c.execute("INSERT INTO late VALUES (99)"); !b) return std::unexpected(b.error());
        return {};
    });
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message, "FOREIGN KEY constraint failed");
    // After the failed COMMIT the helper must roll back, because otherwise the transaction stays
    // open; both tables end up empty.
    EXPECT_FALSE(connection_.in_transaction());
    EXPECT_EQ(rows(), 0);
    EXPECT_EQ(int_of(connection_, "SELECT COUNT(*) FROM late"), 0);
}

// Opening a transaction by hand makes the helper's own BEGIN fail, and then the work must not be
// called at all.
TEST_F(TransactionTest, AFailedBeginRunsNothing) {
    testing::exec(connection_, "BEGIN");
    bool ran = false;
    auto result = with_transaction(connection_, [&](Connection&) -> Result<void> {
        ran = true;
        return {};
    });
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message, "cannot start a transaction within a transaction");
    EXPECT_FALSE(ran);
}

// The exception reaches the caller as an exception rather than as an error result, and the insert
// before it has been rolled back.
TEST_F(TransactionTest, AnExceptionRollsBackAndIsPassedOn) {
    EXPECT_THROW((void)with_transaction(connection_,
                                        [](Connection& c) -> Result<void> {
                                            (void)c.execute("INSERT INTO rows VALUES (1)");
                                            throw std::runtime_error("boom");
                                        }),
                 std::runtime_error);
    EXPECT_FALSE(connection_.in_transaction());
    EXPECT_EQ(rows(), 0);
}

TEST(SharedConnectionTest, CopiesShareOneConnectionAndTheLockSerialisesThem) {
    testing::TempFolder folder;
    // SQLITE_OPEN_NOMUTEX opens the connection without SQLite's own serialisation, so the shared
    // lock is the only thing that keeps the threads apart.
    SharedConnection shared(testing::open_raw(folder.path() / "shared.sqlite", SQLITE_OPEN_NOMUTEX));
    ASSERT_TRUE(shared.with_connection(
        [](Connection& c) { return c.execute_batch("CREATE TABLE counter (n INTEGER); INSERT INTO counter VALUES (0)"); }));

    // Each increment reads, then writes in a second statement: without the
    // lock, two threads would interleave on a connection that has no mutex of
    // its own and lose increments (or worse).
    constexpr int threads = 4;
    constexpr int increments = 25;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        // Each thread captures its own copy of shared; the test relies on the copies reaching the
        // same connection and lock.
        workers.emplace_back([copy = shared] {
            for (int i = 0; i < increments; ++i) {
                auto done = copy.with_transaction([](Connection& c) -> Result<void> {
                    auto n = query_single_row_sql(c, "SELECT n FROM counter", {},
                                                  [](const Row& row) { return row.integer(0); });
                    if (!n) return std::unexpected(n.error());
                    auto set = c.execute("UPDATE counter SET n = ?1", {*n + 1});
                    if (!set) return std::unexpected(set.error());
                    return {};
                });
                // An ASSERT inside the thread's lambda only returns from that lambda, which ends
                // this thread's loop.
                ASSERT_TRUE(done) << done.error().message;
            }
        });
    }
    for (auto& worker : workers) worker.join();
    auto guard = shared.lock();
    // With every increment kept, the counter reads 4 × 25 = 100.
    EXPECT_EQ(int_of(guard.connection(), "SELECT n FROM counter"), threads * increments);
}

TEST(SharedConnectionTest, ReleasingTheLockEndsATransactionLeftOpen) {
    testing::TempFolder folder;
    SharedConnection shared(testing::open_raw(folder.path() / "shared.sqlite"));
    ASSERT_TRUE(shared.with_connection([](Connection& c) { return c.execute_batch("CREATE TABLE t (a)"); }));
    // The work opens its own transaction through with_connection and escapes by throwing;
    // releasing the lock must then roll it back, so the insert is gone afterwards.
    EXPECT_THROW(shared.with_connection([](Connection& c) -> Result<void> {
        (void)c.execute_batch("BEGIN; INSERT INTO t VALUES (1)");
        throw std::runtime_error("escaped");
    }),
                 std::runtime_error);
    auto guard = shared.lock();
    EXPECT_FALSE(guard.connection().in_transaction());
    EXPECT_EQ(int_of(guard.connection(), "SELECT COUNT(*) FROM t"), 0);
}

}  // namespace
}  // namespace shop::db
