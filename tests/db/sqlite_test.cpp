// The wrapper's strict column reads, positional binds and the single-row query.
#include "db/sqlite.hpp"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "db/db_test_support.hpp"

namespace shop::db {
namespace {

using testing::TempFolder;

// Fixture for every wrapper test in this file: each test gets a fresh temporary folder and a
// connection opened on a database file inside it, so no table or cached statement carries over
// from one test to the next.
class SqliteTest : public ::testing::Test {
protected:
    SqliteTest() : connection_(testing::open_raw(folder_.path() / "wrapper.sqlite")) {}

    // Declared before connection_ on purpose: members are built in declaration order, so the
    // folder exists when the connection's initializer asks for its path, and they are destroyed in
    // reverse, so the connection closes before the folder goes.
    TempFolder folder_;
    Connection connection_;
};

// Chooses which Row accessor read_outcome calls on column 0; unlike Kind further down, it also
// covers the two real-number reads.
enum class Read { Integer, OptionalInteger, Text, OptionalText, Real, OptionalReal, Flag };

// Reads the one column that `select` yields as `read` and renders the
// outcome, so that a table of cases can say what each read gives.
std::string read_outcome(Connection& connection, const std::string& select, Read read) {
    // The callback returns Result<std::string>, so a failed column read leaves
    // query_single_row_sql as its error, and the final return folds success and failure into one
    // comparable string.
    auto outcome = query_single_row_sql(connection, select, {}, [&](const Row& row) -> Result<std::string> {
        // Generic lambda, instantiated once per accessor's result type; each if constexpr branch
        // is compiled only for the type it names, and an error is forwarded unchanged through
        // std::unexpected.
        auto render = [](const auto& result) -> Result<std::string> {
            if (!result) return std::unexpected(result.error());
            using V = std::decay_t<decltype(*result)>;
            if constexpr (std::is_same_v<V, std::string>) {
                // The "text " prefix keeps an empty string visible: reading '' gives "text ", not
                // an empty outcome that could be mistaken for a missing one.
                return "text " + *result;
            } else if constexpr (std::is_same_v<V, std::optional<std::string>>) {
                // An empty optional renders "none"; a present one renders exactly like plain text,
                // so both text reads compare against the same expected strings.
                return *result ? "text " + **result : std::string("none");
            } else if constexpr (std::is_same_v<V, bool>) {
                // Spelled out as words so the table reads "true"/"false" rather than a number.
                return *result ? std::string("true") : std::string("false");
            } else if constexpr (std::is_same_v<V, std::optional<std::int64_t>> ||
                                 std::is_same_v<V, std::optional<double>>) {
                // Optional integers and reals render their number or "none", so NULL read as
                // optional is told apart from 0.
                return *result ? fmt::format("{}", **result) : std::string("none");
            } else {
                // Plain integers and reals go through fmt's default formatting, which drops a zero
                // fraction: the integer 3 read as a real shows "3", and 0.25 shows "0.25".
                return fmt::format("{}", *result);
            }
        };
        // Every enumerator returns inside the switch; the fallback after it is reached only by a
        // value outside the enum.
        switch (read) {
            case Read::Integer: return render(row.integer(0));
            case Read::OptionalInteger: return render(row.optional_integer(0));
            case Read::Text: return render(row.text(0));
            case Read::OptionalText: return render(row.optional_text(0));
            case Read::Real: return render(row.real(0));
            case Read::OptionalReal: return render(row.optional_real(0));
            case Read::Flag: return render(row.flag(0));
        }
        return std::string("?");
    });
    // Failures get an "error " prefix in front of the wrapper's own message, which the table then
    // checks word for word.
    return outcome ? *outcome : "error " + outcome.error().message;
}

// Each accessor accepts one storage class (plus NULL for the optional forms): digits in text never
// become an integer, NULL never becomes 0 or empty text, and integer-to-real is the only
// conversion allowed; a flag takes any integer, non-zero meaning true.
TEST_F(SqliteTest, ColumnReadsAreStrictByStorageClass) {
    struct Case {
        const char* select;
        Read read;
        const char* outcome;
    };
    // Failures name the storage class actually found, the zero-based index and the column's result
    // name, which here is the alias v; the smallest int64 must come back unchanged.
    const Case cases[] = {
        {"SELECT 42 AS v", Read::Integer, "42"},
        {"SELECT -9223372036854775808 AS v", Read::Integer, "-9223372036854775808"},
        {"SELECT NULL AS v", Read::Integer, "error Invalid column type Null at index: 0, name: v"},
        {"SELECT 4.5 AS v", Read::Integer, "error Invalid column type Real at index: 0, name: v"},
        {"SELECT '7' AS v", Read::Integer, "error Invalid column type Text at index: 0, name: v"},
        {"SELECT x'07' AS v", Read::Integer, "error Invalid column type Blob at index: 0, name: v"},
        {"SELECT NULL AS v", Read::OptionalInteger, "none"},
        {"SELECT 3 AS v", Read::OptionalInteger, "3"},
        {"SELECT '3' AS v", Read::OptionalInteger, "error Invalid column type Text at index: 0, name: v"},
        {"SELECT 'abc' AS v", Read::Text, "text abc"},
        {"SELECT '' AS v", Read::Text, "text "},
        {"SELECT NULL AS v", Read::Text, "error Invalid column type Null at index: 0, name: v"},
        {"SELECT 5 AS v", Read::Text, "error Invalid column type Integer at index: 0, name: v"},
        {"SELECT CAST(x'c328' AS TEXT) AS v", Read::Text, "text \xEF\xBF\xBD("},
        {"SELECT CAST(x'c328' AS TEXT) AS v", Read::OptionalText, "text \xEF\xBF\xBD("},
        {"SELECT NULL AS v", Read::OptionalText, "none"},
        {"SELECT 'é' AS v", Read::OptionalText, "text é"},
        {"SELECT 0.25 AS v", Read::Real, "0.25"},
        {"SELECT 3 AS v", Read::Real, "3"},  // the one conversion
        {"SELECT '0.25' AS v", Read::Real, "error Invalid column type Text at index: 0, name: v"},
        {"SELECT NULL AS v", Read::Real, "error Invalid column type Null at index: 0, name: v"},
        {"SELECT NULL AS v", Read::OptionalReal, "none"},
        {"SELECT 2 AS v", Read::OptionalReal, "2"},
        {"SELECT 0 AS v", Read::Flag, "false"},
        {"SELECT 7 AS v", Read::Flag, "true"},
        {"SELECT NULL AS v", Read::Flag, "error Invalid column type Null at index: 0, name: v"},
    };
    // Streaming the select into the expectation labels any mismatch with the statement that
    // produced it.
    for (const auto& c : cases) {
        EXPECT_EQ(read_outcome(connection_, c.select, c.read), c.outcome) << c.select;
    }
}

// What the report was told, kept where a plain function can reach it.
std::vector<std::string>& repaired_reports() {
    static std::vector<std::string> reports;
    return reports;
}

// Records one report as "table.column"; a value with no source table gives ".column", as the
// expression case below expects.
void remember_repaired(std::string_view table, std::string_view column) {
    repaired_reports().push_back(fmt::format("{}.{}", table, column));
}

// Installs the recorder for each test of this fixture and removes it in the destructor, so tests
// that run afterwards run with no report installed.
class RepairedTextTest : public SqliteTest {
protected:
    RepairedTextTest() {
        repaired_reports().clear();
        set_repaired_text_report(remember_repaired);
    }
    ~RepairedTextTest() override { set_repaired_text_report(nullptr); }
};

// Bytes cast to TEXT are stored as text without any check; text() must hand them back with
// replacement characters and report each repaired value by its source table and column, while
// stored_bytes() must hand them back untouched and report nothing.
TEST_F(RepairedTextTest, StoredTextThatIsNotUtf8ReadsWithReplacementsAndIsReportedByColumn) {
    // As an older file or a restored backup may hold them: rows written past
    // every check, one of them a hash that must stay as stored.
    testing::exec(connection_,
                  "CREATE TABLE users (name TEXT, pin_hash TEXT);"
                  "INSERT INTO users VALUES (CAST(X'426164FF' AS TEXT), CAST(X'24326224FF' AS TEXT)),"
                  " ('Olga', '$2b$ok'), (CAST(X'C080EDA080F4908080E282' AS TEXT), 'x')");
    // Kept in a variable so the expected texts below can be assembled by concatenation.
    const std::string fffd = "\xEF\xBF\xBD";
    struct Case {
        const char* select;
        std::vector<std::string> texts;
        std::vector<std::string> reports;
    };
    // The first query reports users.name twice, once for each repaired row, and nothing for the
    // valid row; the expression case has no source table, so its report carries only the alias.
    const Case cases[] = {
        {"SELECT name FROM users ORDER BY rowid",
         {"Bad" + fffd, "Olga", fffd + fffd + fffd + fffd + fffd + fffd + fffd + fffd + fffd + fffd + fffd},
         {"users.name", "users.name"}},
        // An alias still names the stored column; an expression names itself.
        {"SELECT name AS shown FROM users WHERE rowid = 1", {"Bad" + fffd}, {"users.name"}},
        {"SELECT name || '!' AS shouted FROM users WHERE rowid = 1", {"Bad" + fffd + "!"}, {".shouted"}},
        {"SELECT name FROM users WHERE rowid = 2", {"Olga"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.select);
        // Cleared per case so each one is compared only with the reports its own query caused.
        repaired_reports().clear();
        // Collects each row's callback result into a vector in row order.
        auto texts = query_rows_sql(connection_, c.select, {}, [](const Row& row) { return row.text(0); });
        ASSERT_TRUE(texts) << texts.error().message;
        EXPECT_EQ(*texts, c.texts);
        EXPECT_EQ(repaired_reports(), c.reports);
    }

    // A hash has to compare byte for byte, so stored_bytes keeps the stored bytes where text()
    // would substitute replacements, and the report list must stay empty.
    repaired_reports().clear();
    auto hashes = query_rows_sql(connection_, "SELECT pin_hash FROM users ORDER BY rowid", {},
                                 [](const Row& row) { return row.stored_bytes(0); });
    ASSERT_TRUE(hashes) << hashes.error().message;
    EXPECT_EQ(*hashes, (std::vector<std::string>{"$2b$\xFF", "$2b$ok", "x"}));
    EXPECT_TRUE(repaired_reports().empty());
    // stored_bytes still refuses a blob; with no alias, the column name in the message is the
    // expression text itself.
    auto not_text = query_single_row_sql(connection_, "SELECT x'FF'", {},
                                         [](const Row& row) { return row.stored_bytes(0); });
    ASSERT_FALSE(not_text);
    EXPECT_EQ(not_text.error().message, "Invalid column type Blob at index: 0, name: x'FF'");
}

TEST_F(SqliteTest, ReadingPastTheLastColumnFails) {
    // Column indexes are zero-based, so "SELECT 1, 2" has columns 0 and 1, and 2 is the first
    // index past the end.
    auto result = query_single_row_sql(connection_, "SELECT 1, 2", {}, [](const Row& row) { return row.integer(2); });
    ASSERT_FALSE(result);
    // Comparing whole CoreError values checks the kind as well as the message.
    EXPECT_EQ(result.error(), CoreError::repository("Invalid column index: 2"));
}

// One insert binds the largest int64, a real, text with an embedded NUL and an empty optional as
// NULL, then reads every value back through the typed get<T>; execute's result is expected to be
// the count of rows changed.
TEST_F(SqliteTest, BindsEveryKindOfValueByPosition) {
    testing::exec(connection_, "CREATE TABLE t (i INTEGER, r REAL, s TEXT, n TEXT)");
    const std::int64_t max = std::numeric_limits<std::int64_t>::max();
    // Built with an explicit length of 3; constructing from the literal alone would stop at the
    // NUL and give just "a".
    const std::string with_nul("a\0b", 3);
    auto inserted = connection_.execute("INSERT INTO t VALUES (?1, ?2, ?3, ?4)",
                                        {max, 0.5, with_nul, std::optional<std::string>()});
    ASSERT_TRUE(inserted) << inserted.error().message;
    EXPECT_EQ(*inserted, 1);

    auto row = query_single_row_sql(
        connection_, "SELECT i, r, s, n, typeof(n) FROM t", {},
        [](const Row& r) -> Result<std::tuple<std::int64_t, double, std::string, std::optional<std::string>>> {
            auto i = r.get<std::int64_t>(0);
            auto d = r.get<double>(1);
            auto s = r.get<std::string>(2);
            auto n = r.get<std::optional<std::string>>(3);
            // Any failed read collapses into one error, so the tuple is built only when all four
            // reads succeeded.
            if (!i || !d || !s || !n) return repository_error("read failed");
            return std::tuple{*i, *d, *s, *n};
        });
    ASSERT_TRUE(row) << row.error().message;
    EXPECT_EQ(*row, std::make_tuple(max, 0.5, with_nul, std::optional<std::string>()));
}

TEST_F(SqliteTest, AParameterNumberUsedTwiceTakesOneValue) {
    // A numbered parameter used twice needs only one value, and both uses see it.
    auto both = query_single_row_sql(connection_, "SELECT ?1 || '-' || ?1", {"x"},
                                     [](const Row& row) { return row.text(0); });
    ASSERT_TRUE(both) << both.error().message;
    EXPECT_EQ(*both, "x-x");
}

// A mismatch between the values given and the parameters needed is refused before the statement
// runs; the final row count of 0 shows that no attempt inserted anything.
TEST_F(SqliteTest, AWrongNumberOfValuesRunsNothing) {
    testing::exec(connection_, "CREATE TABLE t (a TEXT)");
    struct Case {
        std::vector<SqlValue> values;
        const char* message;
    };
    const Case cases[] = {
        {{}, "Wrong number of parameters passed to query. Got 0, needed 1"},
        {{"a", "b"}, "Wrong number of parameters passed to query. Got 2, needed 1"},
        {{"a", "b", "c"}, "Wrong number of parameters passed to query. Got 2, needed 1"},
    };
    for (const auto& c : cases) {
        auto result = connection_.execute("INSERT INTO t VALUES (?1)", c.values);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().message, c.message);
    }
    EXPECT_EQ(testing::int_of(connection_, "SELECT COUNT(*) FROM t"), 0);
}

// A single-row query returns the first row in the statement's order; no row is the one failure
// that is_no_rows recognises, and query_optional_row_sql turns that failure alone into nullopt.
TEST_F(SqliteTest, SingleRowQueriesTakeTheFirstRowOrReportNone) {
    testing::exec(connection_, "CREATE TABLE t (a INTEGER); INSERT INTO t VALUES (1), (2)");
    auto first = query_single_row_sql(connection_, "SELECT a FROM t ORDER BY a", {},
                                      [](const Row& row) { return row.integer(0); });
    ASSERT_TRUE(first);
    EXPECT_EQ(*first, 1);

    auto none = query_single_row_sql(connection_, "SELECT a FROM t WHERE a > 5", {},
                                     [](const Row& row) { return row.integer(0); });
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error(), CoreError::repository("Query returned no rows"));
    EXPECT_TRUE(is_no_rows(none.error()));

    // The id 9 matches nothing, so the no-row failure becomes an empty optional rather than an
    // error.
    auto optional = query_optional_row_sql(connection_, "SELECT a FROM t WHERE a = ?1", {9},
                                           [](const Row& row) { return row.integer(0); });
    ASSERT_TRUE(optional);
    EXPECT_EQ(*optional, std::nullopt);

    // Only the no-row failure becomes none; a bad column stays an error.
    auto bad = query_optional_row_sql(connection_, "SELECT 'x'", {}, [](const Row& row) { return row.integer(0); });
    ASSERT_FALSE(bad);
}

TEST_F(SqliteTest, RowListsKeepTheStatementOrderAndFailAsAWhole) {
    // Column a declares no type, so 'two' stays text alongside the integers, and the unfiltered
    // query meets a Text value.
    testing::exec(connection_, "CREATE TABLE t (a); INSERT INTO t VALUES (3), (1), ('two')");
    // The typeof filter leaves only integers, and ORDER BY a DESC fixes the expected order at 3,
    // then 1.
    auto ordered = query_rows_sql(connection_, "SELECT a FROM t WHERE typeof(a) = 'integer' ORDER BY a DESC", {},
                                  [](const Row& row) { return row.integer(0); });
    ASSERT_TRUE(ordered);
    EXPECT_EQ(*ordered, (std::vector<std::int64_t>{3, 1}));

    // One row of the wrong class fails the whole list; no partial vector comes back.
    auto mixed = query_rows_sql(connection_, "SELECT a FROM t", {}, [](const Row& row) { return row.integer(0); });
    ASSERT_FALSE(mixed);
    EXPECT_EQ(mixed.error().message, "Invalid column type Text at index: 0, name: a");
}

// Failures raised by SQLite itself come back as Repository errors carrying the engine's message,
// whether from preparing, from a constraint, or from a statement inside a batch.
TEST_F(SqliteTest, EngineFailuresCarryTheEnginesMessage) {
    auto syntax = connection_.execute("SELEC 1");
    ASSERT_FALSE(syntax);
    EXPECT_EQ(syntax.error().kind, CoreError::Kind::Repository);
    EXPECT_EQ(syntax.error().message, "near \"SELEC\": syntax error");

    testing::exec(connection_, "CREATE TABLE t (a INTEGER NOT NULL)");
    auto constraint = connection_.execute("INSERT INTO t VALUES (NULL)");
    ASSERT_FALSE(constraint);
    // display() puts the "repository error: " prefix in front of the engine's message.
    EXPECT_EQ(constraint.error().display(), "repository error: NOT NULL constraint failed: t.a");

    auto batch = connection_.execute_batch("INSERT INTO t VALUES (1); INSERT INTO missing VALUES (1)");
    ASSERT_FALSE(batch);
    EXPECT_EQ(batch.error().message, "no such table: missing");
}

TEST_F(SqliteTest, OpeningAFileInAMissingFolderFails) {
    // Even with the create flag, SQLite does not make missing parent folders, so the open fails
    // with the engine's message.
    auto opened = Connection::open(folder_.path() / "no" / "such" / "x.sqlite", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error(), CoreError::repository("unable to open database file"));
}

// ---- The single-row query over a table of cases ----

template <typename T>
std::string shown_outcome(const Result<T>& result) {
    if (!result) return "error: " + result.error().message;
    if constexpr (std::is_same_v<T, bool>) {
        return *result ? "true" : "false";
    } else if constexpr (std::is_same_v<T, std::optional<std::int64_t>> ||
                         std::is_same_v<T, std::optional<std::string>>) {
        return *result ? fmt::format("{}", **result) : std::string("none");
    } else {
        return fmt::format("{}", *result);
    }
}

// The reads the second table uses: read_outcome's set without the real-number reads.
enum class Kind { Integer, OptionalInteger, Text, OptionalText, Flag };

// One row of the table: name labels a failure, values are bound by position, and index may point
// past the row to test the index check.
struct QueryCase {
    const char* name;
    const char* sql;
    std::vector<SqlValue> values;
    Kind kind;
    int index;
    std::string expected;
};

// Reads one column and returns it already rendered, failures included as "error: ..." text.
std::string read_as(const Row& row, Kind kind, int index) {
    switch (kind) {
        case Kind::Integer:
            return shown_outcome(row.integer(index));
        case Kind::OptionalInteger:
            return shown_outcome(row.optional_integer(index));
        case Kind::Text:
            return shown_outcome(row.text(index));
        case Kind::OptionalText:
            return shown_outcome(row.optional_text(index));
        case Kind::Flag:
            return shown_outcome(row.flag(index));
    }
    return "unreachable";
}

// Strict kinds, first-row choice, parameter-count rules and prepare failures all go through the
// same call, so every outcome is compared in one shown form.
TEST_F(SqliteTest, SingleRowQueryReadsTheFirstRowWithStrictKinds) {
    testing::exec(connection_,
                  "CREATE TABLE kinds (i INTEGER, r REAL, t TEXT, b BLOB, n INTEGER);"
                  "INSERT INTO kinds VALUES (7, 2.5, '42', x'00ff', NULL);");
    const QueryCase cases[] = {
        {"integer", "SELECT i FROM kinds", {}, Kind::Integer, 0, "7"},
        {"first of several rows", "SELECT column1 FROM (VALUES (5), (6), (7))", {}, Kind::Integer, 0, "5"},
        {"null is not 0", "SELECT n FROM kinds", {}, Kind::Integer, 0,
         "error: Invalid column type Null at index: 0, name: n"},
        {"null as optional", "SELECT n FROM kinds", {}, Kind::OptionalInteger, 0, "none"},
        {"real is not an integer", "SELECT r FROM kinds", {}, Kind::Integer, 0,
         "error: Invalid column type Real at index: 0, name: r"},
        {"digits in text are not an integer", "SELECT t FROM kinds", {}, Kind::Integer, 0,
         "error: Invalid column type Text at index: 0, name: t"},
        {"digits in text as optional integer", "SELECT t FROM kinds", {}, Kind::OptionalInteger, 0,
         "error: Invalid column type Text at index: 0, name: t"},
        {"text", "SELECT i, t FROM kinds", {}, Kind::Text, 1, "42"},
        {"integer is not text", "SELECT i FROM kinds", {}, Kind::Text, 0,
         "error: Invalid column type Integer at index: 0, name: i"},
        {"blob is not text", "SELECT b FROM kinds", {}, Kind::OptionalText, 0,
         "error: Invalid column type Blob at index: 0, name: b"},
        {"null is not empty text", "SELECT n FROM kinds", {}, Kind::Text, 0,
         "error: Invalid column type Null at index: 0, name: n"},
        {"null as optional text", "SELECT n FROM kinds", {}, Kind::OptionalText, 0, "none"},
        {"flag from any non-zero integer", "SELECT 2", {}, Kind::Flag, 0, "true"},
        {"flag from 0", "SELECT 0", {}, Kind::Flag, 0, "false"},
        {"flag from text", "SELECT 'yes'", {}, Kind::Flag, 0,
         "error: Invalid column type Text at index: 0, name: 'yes'"},
        {"column beyond the row", "SELECT i FROM kinds", {}, Kind::Integer, 3, "error: Invalid column index: 3"},
        {"no row", "SELECT i FROM kinds WHERE i = ?1", {8}, Kind::Integer, 0, "error: Query returned no rows"},
        {"too few values", "SELECT i FROM kinds WHERE i = ?1", {}, Kind::Integer, 0,
         "error: Wrong number of parameters passed to query. Got 0, needed 1"},
        {"too many values", "SELECT i FROM kinds WHERE i = ?1", {7, 8}, Kind::Integer, 0,
         "error: Wrong number of parameters passed to query. Got 2, needed 1"},
        {"count is the highest number", "SELECT ?1 + ?3", {1, 2}, Kind::Integer, 0,
         "error: Wrong number of parameters passed to query. Got 2, needed 3"},
        {"more than the highest number", "SELECT ?1 + ?3", {1, 2, 3, 4, 5}, Kind::Integer, 0,
         "error: Wrong number of parameters passed to query. Got 4, needed 3"},
        {"a repeated number takes one value", "SELECT ?1 || ?1", {"ab"}, Kind::Text, 0, "abab"},
        {"text is bound as text", "SELECT typeof(?1)", {"7"}, Kind::Text, 0, "text"},
        {"a statement that does not prepare", "SELECT nope FROM kinds", {}, Kind::Integer, 0,
         "error: no such column: nope"},
    };
    // kind and index are copied out of the case so the callback can capture them by reference.
    for (const auto& c : cases) {
        const auto kind = c.kind;
        const auto index = c.index;
        auto result = query_single_row_sql(connection_, c.sql, c.values, [&](const Row& row) -> Result<std::string> {
            auto read = read_as(row, kind, index);
            // Turns read_as's flattened error back into a real error by stripping the
            // seven-character "error: " prefix; shown_outcome then adds it back once, so "error:
            // Invalid column index: 3" becomes the error "Invalid column index: 3" and is shown as
            // it was. Failures raised by the query itself, such as no row or a wrong count, never
            // reach this callback, yet they show in the same form.
            if (read.starts_with("error: ")) return repository_error(read.substr(7));
            return read;
        });
        EXPECT_EQ(shown_outcome(result), c.expected) << c.name;
    }
}

TEST_F(SqliteTest, TextThatIsNotUtf8ReadsWithTheReplacementCharacter) {
    auto result = query_single_row_sql(connection_, "SELECT CAST(x'41ff42' AS TEXT)", {},
                                       [](const Row& row) { return row.text(0); });
    ASSERT_TRUE(result) << result.error().message;
    // The literal is split in two because a \x escape consumes every hex digit that follows, so a
    // B joined on directly would become part of the escape.
    EXPECT_EQ(*result, "A\xEF\xBF\xBD" "B");
}

// One prepared statement serves several lookups with different values; a lookup that finds nothing
// must not stop the lookups after it.
TEST_F(SqliteTest, APreparedStatementServesOneLookupAfterAnother) {
    testing::exec(connection_,
                  "CREATE TABLE customers (id INTEGER PRIMARY KEY, name TEXT NOT NULL);"
                  "INSERT INTO customers VALUES (1, 'Amina'), (2, 'Bashir');");
    auto statement = Statement::prepare(connection_, "SELECT name FROM customers WHERE id = ?1");
    ASSERT_TRUE(statement) << statement.error().message;
    const auto name = [](const Row& row) { return row.text(0); };
    const std::vector<SqlValue> first{1}, second{2}, missing{404};
    EXPECT_EQ(shown_outcome(query_single_row(*statement, first, name)), "Amina");
    EXPECT_EQ(shown_outcome(query_single_row(*statement, second, name)), "Bashir");
    EXPECT_EQ(shown_outcome(query_single_row(*statement, missing, name)), "error: Query returned no rows");
    EXPECT_EQ(shown_outcome(query_single_row(*statement, first, name)), "Amina");
}

// ---- The statement cache: a statement of a text comes back for its next use ----

std::int64_t first_integer(Connection& connection, std::string_view sql, std::vector<SqlValue> values = {}) {
    auto value = query_single_row_sql(connection, sql, values, [](const Row& row) { return row.integer(0); });
    if (!value) throw std::runtime_error(value.error().message);
    return *value;
}

// While an explicitly prepared statement is still stepping through its rows, the same text is run
// to completion inside the loop; the wrapper must give that inner run a statement of its own, or
// the outer one would be reset under it and lose its place.
TEST_F(SqliteTest, TheSameTextRunInsideItsOwnRowLoopGetsAStatementOfItsOwn) {
    testing::exec(connection_, "CREATE TABLE t (a); INSERT INTO t VALUES (1), (2), (3)");
    const std::string_view sql = "SELECT a FROM t WHERE a >= ?1 ORDER BY a";
    auto outer = Statement::prepare(connection_, sql);
    ASSERT_TRUE(outer) << outer.error().message;
    // With 2 bound, the outer statement yields 2 and then 3, while every inner run with 1 yields
    // all three rows.
    ASSERT_TRUE(outer->bind_all({2}));
    std::vector<std::int64_t> seen;
    // Bounded, so that a statement reset under the loop fails rather than hangs.
    for (int round = 0; round < 10; ++round) {
        auto stepped = outer->step();
        ASSERT_TRUE(stepped) << stepped.error().message;
        if (!*stepped) break;
        seen.push_back(*outer->row().integer(0));
        auto inner = query_rows_sql(connection_, sql, {1}, [](const Row& row) { return row.integer(0); });
        ASSERT_TRUE(inner) << inner.error().message;
        EXPECT_EQ(*inner, (std::vector<std::int64_t>{1, 2, 3}));
    }
    EXPECT_EQ(seen, (std::vector<std::int64_t>{2, 3}));
    // Two nested runs of the one text also run one after the other.
    EXPECT_EQ(first_integer(connection_, sql, {3}), 3);
}

// A statement dropped while bound or while on a row must come back from the cache with no binding
// left and no row held, which would otherwise keep an old read snapshot.
TEST_F(SqliteTest, AStatementComesBackWithNoBindingsNoRowAndNoSnapshot) {
    const auto path = folder_.path() / "shared.sqlite";
    Connection reader = testing::open_raw(path);
    // WAL mode lets the writer below commit while a reader holds a snapshot, so a stale statement
    // would show old values instead of blocking the writer.
    testing::exec(reader, "PRAGMA journal_mode = WAL; CREATE TABLE t (a); INSERT INTO t VALUES (1), (2)");
    {
        auto bound = Statement::prepare(reader, "SELECT ?1 IS NULL");
        ASSERT_TRUE(bound && bound->bind_all({5}));
        ASSERT_TRUE(bound->step());
        // Dropped on its row, with its binding.
        auto half_read = Statement::prepare(reader, "SELECT a FROM t ORDER BY a");
        ASSERT_TRUE(half_read && half_read->step());
    }
    // Binding nullptr passes NULL, so ?1 IS NULL gives 1.
    EXPECT_EQ(first_integer(reader, "SELECT ?1 IS NULL", {nullptr}), 1);
    // Prepared and stepped with nothing bound: SQLite treats an unbound parameter as NULL, so 1
    // shows that the earlier binding of 5 is gone.
    auto unbound = Statement::prepare(reader, "SELECT ?1 IS NULL");
    ASSERT_TRUE(unbound && unbound->step());
    EXPECT_EQ(*unbound->row().integer(0), 1) << "a binding of the earlier use reached this one";
    // Replacing it releases the statement that was left on its row before the writer commits.
    unbound = Statement::prepare(reader, "SELECT 0");

    // A statement left on a row would keep its read snapshot, and with it
    // every later read would miss what another connection wrote since.
    Connection writer = testing::open_raw(path);
    testing::exec(writer, "UPDATE t SET a = a + 10");
    // After the writer's update the values are 11 and 12, so the first row is 11 and the sum is 23
    // only if no old snapshot is still held.
    EXPECT_EQ(first_integer(reader, "SELECT a FROM t ORDER BY a"), 11);
    EXPECT_EQ(first_integer(reader, "SELECT sum(a) FROM t"), 23);
}

// A run that failed on a constraint must leave its cached statement fit for the next run of the
// same text.
TEST_F(SqliteTest, AStatementWhoseRunFailedServesTheNextRun) {
    testing::exec(connection_, "CREATE TABLE u (a UNIQUE)");
    const std::string_view insert = "INSERT INTO u VALUES (?1)";
    ASSERT_TRUE(connection_.execute(insert, {1}));
    auto repeated = connection_.execute(insert, {1});
    ASSERT_FALSE(repeated);
    EXPECT_EQ(repeated.error().message, "UNIQUE constraint failed: u.a");
    auto next = connection_.execute(insert, {2});
    ASSERT_TRUE(next) << next.error().message;
    // group_concat joins the two stored values, so the comparison gives 1 only if both inserts
    // landed.
    EXPECT_EQ(first_integer(connection_, "SELECT group_concat(a) = '1,2' FROM u"), 1);

    // Too many values bind the first before the count is refused.
    EXPECT_FALSE(connection_.execute("SELECT ?1", {7, 8}));
    // The same text run with one value gives 3: nothing from the refused run lingers in the
    // statement.
    EXPECT_EQ(first_integer(connection_, "SELECT ?1", {3}), 3);
    EXPECT_FALSE(connection_.execute("SELECT ?1 + ?2", {7}));
    // Both parameters are bound to explicit NULLs, which coalesce turns into 0 + 0.
    EXPECT_EQ(first_integer(connection_, "SELECT coalesce(?1, 0) + coalesce(?2, 0)", {nullptr, nullptr}), 0);
}

// A cached statement for "SELECT *" must follow the schema: the added column appears, a recreated
// table's single column replaces the old ones, and a dropped table surfaces as the engine's error.
TEST_F(SqliteTest, CachedStatementsFollowSchemaChanges) {
    testing::exec(connection_, "CREATE TABLE t (a); INSERT INTO t VALUES (1)");
    const std::string_view every_column = "SELECT * FROM t";
    const auto columns = [&] {
        return query_single_row_sql(connection_, every_column, {}, [](const Row& row) -> Result<std::string> {
            std::string shown;
            // Each column is read as an integer and joined with ';', so one column holding 1 shows
            // "1;".
            for (int i = 0; i < row.column_count(); ++i) shown += fmt::format("{};", *row.integer(i));
            return shown;
        });
    };
    EXPECT_EQ(shown_outcome(columns()), "1;");
    testing::exec(connection_, "ALTER TABLE t ADD COLUMN b INTEGER NOT NULL DEFAULT 9");
    EXPECT_EQ(shown_outcome(columns()), "1;9;");
    testing::exec(connection_, "DROP TABLE t; CREATE TABLE t (c); INSERT INTO t VALUES (4)");
    EXPECT_EQ(shown_outcome(columns()), "4;");
    testing::exec(connection_, "DROP TABLE t");
    EXPECT_EQ(shown_outcome(columns()), "error: no such table: t");
}

TEST_F(SqliteTest, TheCacheKeepsAtMostItsCapacityAndAnEvictedTextStillRuns) {
    // Runs 20 more distinct texts than the cache can hold, so the earliest ones are evicted.
    for (std::size_t i = 0; i < statement_cache_capacity + 20; ++i) {
        ASSERT_EQ(first_integer(connection_, fmt::format("SELECT {}", i)), static_cast<std::int64_t>(i));
    }
    EXPECT_EQ(connection_.cached_statement_count(), statement_cache_capacity);
    // "SELECT 0" was among the first texts run; it must still run, and the cache count must stay
    // at capacity afterwards.
    EXPECT_EQ(first_integer(connection_, "SELECT 0"), 0);
    EXPECT_EQ(connection_.cached_statement_count(), statement_cache_capacity);
}

// After a connection is replaced by move assignment, its cache holds only statements of the new
// database, and a statement prepared on the old one neither moves into the new cache nor reaches
// the old database.
TEST_F(SqliteTest, AReplacedConnectionKeepsNoStatementOfTheOldOne) {
    Connection other = testing::open_raw(folder_.path() / "other.sqlite");
    testing::exec(connection_, "CREATE TABLE t (a); INSERT INTO t VALUES (1)");
    testing::exec(other, "CREATE TABLE t (a); INSERT INTO t VALUES (2)");
    const std::string_view sql = "SELECT a FROM t";
    EXPECT_EQ(first_integer(connection_, sql), 1);
    EXPECT_EQ(first_integer(other, sql), 2);
    // One still out when its connection is replaced, as when a restored file
    // takes the old one's place; it is finalized, not cached, when it goes.
    auto held = Statement::prepare(connection_, "SELECT a + 100 FROM t");
    ASSERT_TRUE(held);
    connection_ = std::move(other);
    // The one cached statement is the one the other connection prepared for sql; none of the old
    // connection's statements came with the move.
    EXPECT_EQ(connection_.cached_statement_count(), 1U);
    EXPECT_EQ(first_integer(connection_, sql), 2);
    // Reassigning held releases the statement from the old connection and prepares the text again
    // on the new one, whose row holds 2, giving 102.
    held = Statement::prepare(connection_, "SELECT a + 100 FROM t");
    ASSERT_TRUE(held && held->step());
    EXPECT_EQ(*held->row().integer(0), 102);
    connection_.close();
    // Closing empties the cache.
    EXPECT_EQ(connection_.cached_statement_count(), 0U);
}

}  // namespace
}  // namespace shop::db
