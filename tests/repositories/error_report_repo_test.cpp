// The error-report queue against a freshly opened database: what a report
// stores, the oldest-first listing, deletion, and queuing that never fails.
#include "repositories/error_report_repo.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "db/db_test_support.hpp"
#include "db/open_database.hpp"

namespace shop {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

// Each test gets its own temporary folder and freshly opened database, so ids start at 1 and
// nothing carries over between tests. The helpers use the same shared connection as the
// repository.
class ErrorReportRepoTest : public ::testing::Test {
protected:
    // The initializer list runs in declaration order: folder_ exists before its path is read, and
    // shared_ is open before repo_ takes it. Moving a field above another would hand a constructor
    // an object not yet built.
    ErrorReportRepoTest() : shared_(db::testing::open_fresh_shared(folder_.path())), repo_(shared_) {}

    void exec(const std::string& sql) {
        // Runs through the shared connection, so a dropped table or trigger made here is what the
        // repository meets next.
        shared_.with_connection([&](db::Connection& c) { db::testing::exec(c, sql); });
    }
    std::vector<std::string> rows() {
        return shared_.with_connection([](db::Connection& c) {
            // quote() turns NULL into the word NULL and a text into a quoted one, so an absent
            // stack trace reads differently from an empty one. Each row comes back with its
            // columns joined by '|'.
            return db::testing::texts_of(c, "SELECT id, error_type, message, quote(stack_trace), quote(context), "
                                            "app_version, os_platform, occurred_at, created_at "
                                            "FROM pending_error_reports ORDER BY id");
        });
    }
    // Throws on failure rather than return an id that was never stored. Only the message varies;
    // every other field is fixed.
    std::int64_t insert(const std::string& message) {
        auto id = repo_.insert_report(ErrorReport{std::nullopt, "render", message, std::nullopt, std::nullopt,
                                                  "0.1.0", "linux", "t", "t"});
        if (!id) throw std::runtime_error(id.error().message);
        return *id;
    }
    // Many reports in one statement, so a large queue costs one commit.
    std::vector<std::int64_t> fill(int count) {
        // The recursive CTE counts i from 1 up to count and inserts one row per i, with the
        // message 'report i'. It always yields the row for 1, so count must be at least 1 for the
        // row count to match.
        exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(count) +
             ") INSERT INTO pending_error_reports (error_type, message, app_version, os_platform, occurred_at, "
             "created_at) SELECT 'render', 'report ' || i, '0.1.0', 'linux', 't', 't' FROM n");
        // The ids are read back from the table rather than assumed to be 1..count, and they
        // include any rows already queued.
        return queued_ids();
    }
    // Read behind the repository's back, smallest id first.
    std::vector<std::int64_t> queued_ids() {
        std::vector<std::int64_t> ids;
        for (const auto& id : shared_.with_connection([](db::Connection& c) {
                 return db::testing::texts_of(c, "SELECT id FROM pending_error_reports ORDER BY id");
             })) {
            ids.push_back(std::stoll(id));
        }
        return ids;
    }

    // Fields are destroyed in reverse order: repo_ goes first, then the connection, then the
    // folder holding the database file.
    db::testing::TempFolder folder_;
    db::SharedConnection shared_;
    ErrorReportRepo repo_;
};

TEST_F(ErrorReportRepoTest, AReportReadsBackFieldForFieldWithItsId) {
    const ErrorReport full{std::nullopt, "ledger_drift", "Journal entry #4 doesn't balance", "a.cpp:1:2",
                           "unbalanced_entry", "0.1.0", "linux", "2026-01-31T08:15:02.500+00:00",
                           "2026-01-31T08:15:03+00:00"};
    const ErrorReport bare{std::nullopt, "render", "x", std::nullopt, std::nullopt, "v", "p", "a", "b"};
    auto first = repo_.insert_report(full);
    auto second = repo_.insert_report(bare);
    ASSERT_TRUE(first && second);
    // Ids grow with each insert, and the oldest-first listing relies on that.
    EXPECT_LT(*first, *second);

    auto listed = repo_.list_pending_reports(10);
    ASSERT_TRUE(listed) << listed.error().message;
    ErrorReport expected_full = full;
    expected_full.id = *first;
    ErrorReport expected_bare = bare;
    expected_bare.id = *second;
    EXPECT_EQ(*listed, (std::vector<ErrorReport>{expected_full, expected_bare}));
    // Absent texts are NULL, not empty.
    EXPECT_EQ(rows()[1], std::to_string(*second) + "|render|x|NULL|NULL|v|p|a|b");
}

TEST_F(ErrorReportRepoTest, ListingGivesTheOldestReportsSmallestIdFirst) {
    std::vector<std::int64_t> ids = fill(150);
    ASSERT_EQ(ids.size(), 150U);
    // Ids are never reused, so a gap left by an upload keeps the order.
    ASSERT_TRUE(repo_.delete_reports(std::vector<std::int64_t>{ids[3]}));
    // The local list drops the same id, so ids[3] now names what was the fifth report, and the
    // listing must skip the gap.
    ids.erase(ids.begin() + 3);

    struct Case {
        std::size_t limit;
        std::size_t count;
    };
    // A limit of 100 gives the first 100 ids, 0 gives none, 1 gives only the oldest, and 1000
    // gives all 149 still queued.
    for (const Case c : {Case{100, 100}, Case{0, 0}, Case{1, 1}, Case{1000, 149}}) {
        SCOPED_TRACE(c.limit);
        auto listed = repo_.list_pending_reports(c.limit);
        ASSERT_TRUE(listed) << listed.error().message;
        ASSERT_EQ(listed->size(), c.count);
        for (std::size_t i = 0; i < c.count; ++i) EXPECT_EQ((*listed)[i].id, ids[i]);
    }
    // The largest limit must not turn into SQLite's negative "no limit" by accident of a cast.
    auto everything = repo_.list_pending_reports(std::numeric_limits<std::size_t>::max());
    ASSERT_TRUE(everything);
    EXPECT_EQ(everything->size(), 149U);
}

TEST_F(ErrorReportRepoTest, DeletionRemovesTheNamedReportsAndIgnoresOthers) {
    const std::vector<std::int64_t> ids = fill(5);

    struct Case {
        const char* name;
        std::vector<std::int64_t> deleted;
        std::vector<std::int64_t> left;
    };
    // The cases run in order against the same five rows, so each starts from what the previous one
    // left. Unknown ids, negative and zero included, delete nothing and are not errors. A repeated
    // id is deleted once. ids[0] is already gone by the fourth case, and asking for it again is
    // harmless.
    const Case cases[] = {
        {"nothing", {}, ids},
        {"unknown ids", {ids.back() + 1, -7, 0}, ids},
        {"some, out of order, one twice", {ids[3], ids[0], ids[3]}, {ids[1], ids[2], ids[4]}},
        {"already gone and still queued", {ids[0], ids[1]}, {ids[2], ids[4]}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto done = repo_.delete_reports(c.deleted);
        ASSERT_TRUE(done) << done.error().message;
        EXPECT_EQ(queued_ids(), c.left);
    }
}

TEST_F(ErrorReportRepoTest, AnEmptyDeletionDoesNotTouchTheDatabase) {
    // With the connection held elsewhere, touching it would never return.
    auto held = shared_.lock();
    // The empty braces make an empty id list. Success while the lock is held shows the call
    // returns before asking for the connection.
    EXPECT_TRUE(repo_.delete_reports({}));
}

TEST_F(ErrorReportRepoTest, ALongDeletionIsSplitButWhole) {
    // 1199 ids are deleted in one call. Only the last one, kept back, may remain, so no id is
    // skipped at a boundary between parts.
    std::vector<std::int64_t> ids = fill(1200);
    ASSERT_EQ(ids.size(), 1200U);
    const std::int64_t kept = ids.back();
    ids.pop_back();
    ASSERT_TRUE(repo_.delete_reports(ids));
    EXPECT_EQ(queued_ids(), std::vector<std::int64_t>{kept});
}

TEST_F(ErrorReportRepoTest, DatabaseFailuresAreRepositoryErrors) {
    exec("DROP TABLE pending_error_reports");
    const auto is_repository_error = [](const CoreError& error) {
        // A failure counts only if it has the Repository kind and its message names the table,
        // which shows the database's own text is carried through.
        return error.kind == CoreError::Kind::Repository && error.message.find("pending_error_reports") !=
                                                              std::string::npos;
    };
    auto inserted = repo_.insert_report(ErrorReport{});
    ASSERT_FALSE(inserted);
    EXPECT_TRUE(is_repository_error(inserted.error())) << inserted.error().message;
    auto listed = repo_.list_pending_reports(5);
    ASSERT_FALSE(listed);
    EXPECT_TRUE(is_repository_error(listed.error())) << listed.error().message;
    // A single id, unlike the empty list, reaches the database and so must report the failure.
    const std::int64_t one[] = {1};
    auto deleted = repo_.delete_reports(one);
    ASSERT_FALSE(deleted);
    EXPECT_TRUE(is_repository_error(deleted.error())) << deleted.error().message;
}

TEST_F(ErrorReportRepoTest, RecordingStampsTheBuildThePlatformAndOneTime) {
    const auto morning = sys_days{2026y / January / 31} + 8h + 15min + 2s;
    // record_error_report takes only the content and a time. The rows show the version 0.1.0 and
    // the platform linux filled in by the function, and the one time written into both occurred_at
    // and created_at.
    record_error_report(repo_, "panic", "index out of range", "src/main.cpp:3:9", std::nullopt, morning + 500ms);
    record_error_report(repo_, "ledger_drift", "totals differ", std::nullopt, "control_account_mismatch", morning);
    EXPECT_EQ(rows(), (std::vector<std::string>{
                          "1|panic|index out of range|'src/main.cpp:3:9'|NULL|0.1.0|linux|"
                          "2026-01-31T08:15:02.500+00:00|2026-01-31T08:15:02.500+00:00",
                          "2|ledger_drift|totals differ|NULL|'control_account_mismatch'|0.1.0|linux|"
                          "2026-01-31T08:15:02+00:00|2026-01-31T08:15:02+00:00",
                      }));

}

TEST_F(ErrorReportRepoTest, RecordingOnADatabaseThatRefusesTheWriteDropsTheReport) {
    insert("already queued");
    const auto before = rows();
    exec("CREATE TRIGGER refuse BEFORE INSERT ON pending_error_reports BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    const auto morning = sys_days{2026y / January / 31} + 8h;
    // record_error_report returns nothing to check; the report is dropped without an exception
    // reaching the caller.
    EXPECT_NO_THROW(record_error_report(repo_, "render", "lost", std::nullopt, std::nullopt, morning));
    EXPECT_EQ(rows(), before);

    // A second kind of failure, a missing table, this time with every optional field set.
    exec("DROP TABLE pending_error_reports");
    EXPECT_NO_THROW(record_error_report(repo_, "render", "lost", "stack", "context", morning));
    // Nothing was left half done on the connection.
    EXPECT_FALSE(shared_.with_connection([](db::Connection& connection) { return connection.in_transaction(); }));
}

}  // namespace
}  // namespace shop
