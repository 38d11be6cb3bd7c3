// The journal repository against a freshly opened database: stored entries
// read back through every list, the paged list's bounds and filters, and the
// five financial statements of one hand-worked ledger.
#include "repositories/journal_repo.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include <fmt/format.h>

// The shared helpers also read the database tests' fixtures, which these
// tests do not use.
#ifndef DB_TEST_FIXTURES_DIR
#define DB_TEST_FIXTURES_DIR ""
#endif
#include "db/db_test_support.hpp"
#include "db/open_database.hpp"

namespace shop {
namespace {

// Tests the journal repository on a database created fresh in a temporary folder for each test,
// reached through the same shared connection the fixture uses for raw SQL. Tests add accounts
// directly, post entries through the repository or insert rows by SQL to get past its checks, then
// compare what the entry lists, the detail, the account ledger and the paged list return. A fixed
// eight-entry ledger backs the trial balance, income statement, balance sheet, cash flow and
// equity statement tests, each rendered to text so an expected value reads like the report. A
// parameterised suite loads amounts near 2^63 and expects each statement either to show exact
// figures that fit in 64 bits or to return an invalid-input refusal naming the figure. dr and cr
// build unsaved lines with no id and one side zero.
JournalLine dr(std::int64_t account, std::int64_t cents) { return {std::nullopt, account, cents, 0}; }
// Credit counterpart of dr: no line id, zero debit, the amount on the credit side. Neither helper
// checks its input, so the failing cases can be built from them.
JournalLine cr(std::int64_t account, std::int64_t cents) { return {std::nullopt, account, 0, cents}; }

// The seeded owner; every entry needs an existing author.
constexpr std::int64_t owner = 1;

class JournalRepoTest : public ::testing::Test {
protected:
    // Rows written behind the repository's back, as an older program could.
    void exec(const std::string& sql) {
        // Runs raw SQL on the connection the repository itself reads through, so rows written
        // here, including ones posting would refuse, are what the repository's next read sees.
        shared_.with_connection([&](db::Connection& c) { db::testing::exec(c, sql); });
    }
    std::int64_t int_of(const std::string& sql) {
        // Returns the single integer a query yields; the tests use it to count rows after a
        // refused post.
        return shared_.with_connection([&](db::Connection& c) { return db::testing::int_of(c, sql); });
    }
    // Inserts an account by SQL rather than through the repository and returns its new id; an
    // insert error becomes an exception, so a test stops at setup instead of running on a missing
    // account.
    std::int64_t add_account(const std::string& name, AccountType type) {
        return shared_.with_connection([&](db::Connection& c) {
            // The name and type go in as bound parameters ?1 and ?2, so a name with a quote needs
            // no escaping.
            auto added = c.execute("INSERT INTO accounts (name, type) VALUES (?1, ?2)", {name, to_text(type)});
            if (!added) throw std::runtime_error(added.error().message);
            // Read inside the same callback as the insert, so it is this connection's latest
            // insert: the new account's id.
            return c.last_insert_rowid();
        });
    }
    // Posts one entry through the repository with the usual defaults: no memo, source id 0, USD,
    // and the seeded owner as author. Returns the id the repository assigned.
    std::int64_t post(const std::string& date, JournalSourceType source, const std::vector<JournalLine>& lines,
                      std::optional<std::string> memo = std::nullopt, std::int64_t source_id = 0,
                      Currency currency = Currency::USD, std::int64_t author = owner) {
        // The entry id is left empty for the repository to assign.
        auto id = repo_.create_journal_entry(
            JournalEntry{std::nullopt, date, std::move(memo), currency, source, source_id, author}, lines);
        // A refused entry throws with the repository's message, so a test that expects success
        // never runs on an id that does not exist; tests that expect a refusal call
        // create_journal_entry themselves.
        if (!id) throw std::runtime_error(id.error().message);
        return *id;
    }

    // Must stay declared before shared_: members are built in declaration order, so the folder
    // exists before the database opens inside it, and it is destroyed only after the connection
    // and the repository.
    db::testing::TempFolder folder_;
    // Every test starts from this new database, so no rows carry over from one test to the next.
    db::SharedConnection shared_ = db::testing::open_fresh_shared(folder_.path());
    // The repository under test shares this connection, which is why exec and int_of see and
    // change the same data it reads.
    JournalRepo repo_{shared_};
};

// ---------------------------------------------------------------------------
// Storing entries and reading them back.

TEST_F(JournalRepoTest, FailedEntryLeavesNothingBehind) {
    // Ids 1 and 2 in this database; 999 below names no account.
    const auto cash = add_account("Cash", AccountType::Asset);
    const auto sales = add_account("Sales", AccountType::Income);
    struct Case {
        const char* label;
        std::vector<JournalLine> lines;
    };
    // Each case trips a different check: an account that does not exist, a line with both sides
    // set, debits of 100 against credits of 90, and an empty line list.
    const std::vector<Case> cases = {
        // The entry row goes in before the failing line; the rollback takes it.
        {"unknown account on the second line", {dr(cash, 100), cr(999, 100)}},
        {"line that is both debit and credit", {{std::nullopt, cash, 100, 100}, {std::nullopt, sales, 0, 0}}},
        {"unbalanced", {dr(cash, 100), cr(sales, 90)}},
        {"no lines", {}},
    };
    // The counts are checked after every case, so a row left behind by an earlier case would also
    // fail each later one; both tables must stay empty throughout.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto id = repo_.create_journal_entry(
            JournalEntry{std::nullopt, "2024-01-01", std::nullopt, Currency::USD, JournalSourceType::Manual, 0, owner},
            c.lines);
        // A Result converts to false when it holds an error, so no id was handed out.
        EXPECT_FALSE(id);
        // Both tables are counted: an entry row left without its lines would show here even if no
        // line was written.
        EXPECT_EQ(int_of("SELECT COUNT(*) FROM journal_entries"), 0);
        EXPECT_EQ(int_of("SELECT COUNT(*) FROM journal_lines"), 0);
    }
}

TEST_F(JournalRepoTest, EntryListsAndDetail) {
    // Ids 1, 2 and 3.
    const auto cash = add_account("Cash", AccountType::Asset);
    const auto sales = add_account("Sales", AccountType::Income);
    const auto bank = add_account("Bank", AccountType::Asset);

    // Two entries on one date, one earlier, one later without lines.
    const auto first = post("2024-03-01", JournalSourceType::Manual, {dr(cash, 150), cr(sales, 150)}, "First", 77);
    // Entry 2: two debit lines, 300 + 200, balance the one credit of 500. It is posted in SOS,
    // which no summary field shows.
    const auto second = post("2024-03-01", JournalSourceType::Sale, {dr(cash, 300), dr(bank, 200), cr(sales, 500)},
                             "POS sale", 7, Currency::SOS);
    // Entry 3, with an empty memo that lists as an empty string rather than as no memo; its source
    // id 5 is dropped because a transfer keeps none.
    const auto earlier = post("2024-02-01", JournalSourceType::Transfer, {dr(bank, 40), cr(cash, 40)}, "", 5);
    // Written by SQL so that it has no lines, which posting would refuse; its totals list as 0 and
    // 0.
    exec("INSERT INTO journal_entries (entry_date, source_type, created_by) VALUES ('2024-04-01', 'manual', 1)");
    // The fourth entry row in this database, after the three posts above.
    const std::int64_t empty = 4;

    auto summaries = repo_.list_journal_entries();
    ASSERT_TRUE(summaries) << summaries.error().message;
    // Newest date first; the same date lists the later entry first. Source ids
    // are kept only for document types.
    const std::vector<JournalEntrySummary> expected_summaries = {
        {empty, "2024-04-01", std::nullopt, "manual", std::nullopt, 0, 0},
        {second, "2024-03-01", "POS sale", "sale", 7, 500, 500},
        {first, "2024-03-01", "First", "manual", std::nullopt, 150, 150},
        {earlier, "2024-02-01", "", "transfer", std::nullopt, 40, 40},
    };
    // Summary fields in order: id, date, memo, source type text, source id, debit total, credit
    // total. Manual entry 1 was posted with source id 77 and still lists none.
    EXPECT_EQ(*summaries, expected_summaries);

    // The detail names each account by its current name, lines in stored order.
    exec("UPDATE accounts SET name = 'Main Bank' WHERE name = 'Bank'");
    auto detail = repo_.get_journal_entry_detail(second);
    ASSERT_TRUE(detail) << detail.error().message;
    ASSERT_TRUE(detail->has_value());
    // Fields: id, date, memo, source type, source id, related sale id, author, then the lines as
    // account id, name, debit, credit. A sale entry has no related sale.
    const JournalEntryDetail expected_detail{second, "2024-03-01", "POS sale", "sale", 7, std::nullopt, owner,
                                             {{cash, "Cash", 300, 0}, {bank, "Main Bank", 200, 0},
                                              {sales, "Sales", 0, 500}}};
    EXPECT_EQ(**detail, expected_detail);

    // An entry without lines is still found, with an empty line list.
    auto without_lines = repo_.get_journal_entry_detail(empty);
    ASSERT_TRUE(without_lines) << without_lines.error().message;
    ASSERT_TRUE(without_lines->has_value());
    EXPECT_TRUE((*without_lines)->lines.empty());

    // An unknown id is not an error: the Result succeeds and holds an empty optional, which is how
    // a caller tells "not found" from a failed read.
    auto unknown = repo_.get_journal_entry_detail(999);
    ASSERT_TRUE(unknown) << unknown.error().message;
    EXPECT_FALSE(unknown->has_value());
}

TEST_F(JournalRepoTest, RefundDetailNamesTheRefundedSale) {
    const auto cash = add_account("Cash", AccountType::Asset);
    const auto sales = add_account("Sales", AccountType::Income);
    // Sale 31 and refund 12 of that sale, written by SQL; the entries below refer to them only
    // through source type and source id.
    exec("INSERT INTO sales (id, cashier_id, total_cents, payment_method) VALUES (31, 1, 500, 'cash')");
    exec("INSERT INTO refunds (id, sale_id, refund_date, created_by) VALUES (12, 31, '2024-05-02', 1)");

    struct Case {
        const char* label;
        JournalSourceType source;
        std::int64_t source_id;
        std::optional<std::int64_t> related_sale_id;
    };
    // Only a refund-typed entry whose source id names an existing refund gets a related sale:
    // refund 12 leads to sale 31, while refund id 13 matches no row.
    const std::vector<Case> cases = {
        {"refund entry", JournalSourceType::Refund, 12, 31},
        // The sale's own id is its source id, not a related sale.
        {"sale entry", JournalSourceType::Sale, 31, std::nullopt},
        {"refund id naming no refund", JournalSourceType::Refund, 13, std::nullopt},
        // A sale whose id happens to equal a refund's id is still no refund.
        {"sale entry with a refund's id", JournalSourceType::Sale, 12, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case posts a new entry, so the one pair of sale and refund rows serves all four.
        const auto id = post("2024-05-02", c.source, {dr(sales, 500), cr(cash, 500)}, std::nullopt, c.source_id);
        auto detail = repo_.get_journal_entry_detail(id);
        ASSERT_TRUE(detail) << detail.error().message;
        ASSERT_TRUE(detail->has_value());
        // The source id comes back as posted for both sale and refund entries.
        EXPECT_EQ((*detail)->source_id, c.source_id);
        EXPECT_EQ((*detail)->related_sale_id, c.related_sale_id);
    }
}

TEST_F(JournalRepoTest, AccountLedgerAndLines) {
    const auto cash = add_account("Cash", AccountType::Asset);
    const auto sales = add_account("Sales", AccountType::Income);
    const auto other = add_account("Other", AccountType::Asset);

    const auto later = post("2024-06-02", JournalSourceType::Sale, {dr(cash, 700), cr(sales, 700)}, "later", 1);
    const auto same_day_a = post("2024-06-01", JournalSourceType::Manual, {dr(cash, 100), cr(sales, 100)}, "a");
    // Two lines on the cash account in one entry give two ledger lines.
    const auto same_day_b =
        post("2024-06-01", JournalSourceType::Manual, {dr(cash, 50), cr(cash, 20), cr(sales, 30)}, std::nullopt,
             0, Currency::SOS);
    // Entry 4, on the same date but only on Other and Sales; none of its lines may reach cash's
    // ledger.
    post("2024-06-01", JournalSourceType::Manual, {dr(other, 5), cr(sales, 5)});

    auto ledger = repo_.get_account_ledger(cash);
    ASSERT_TRUE(ledger) << ledger.error().message;
    // Oldest first, the lower entry id first within a date, every currency.
    const std::vector<AccountLedgerLine> expected_ledger = {
        {same_day_a, "2024-06-01", "a", 100, 0},
        {same_day_b, "2024-06-01", std::nullopt, 50, 0},
        {same_day_b, "2024-06-01", std::nullopt, 0, 20},
        {later, "2024-06-02", "later", 700, 0},
    };
    // One ledger row per line: entry id, date, memo, debit, credit. Entry 3's SOS lines sit beside
    // USD ones with no conversion.
    EXPECT_EQ(*ledger, expected_ledger);

    // The account's bare lines, without entry data.
    auto lines = repo_.list_lines_for_account(cash);
    ASSERT_TRUE(lines) << lines.error().message;
    // In line id order, which is posting order, not date order.
    const std::vector<JournalLine> expected_lines = {
        {1, cash, 700, 0}, {3, cash, 100, 0}, {5, cash, 50, 0}, {6, cash, 0, 20}};
    // Line ids 1, 3, 5, 6: entry 1's cash line leads though its date is the latest.
    EXPECT_EQ(*lines, expected_lines);

    // An unknown account gives an empty ledger, not an error.
    auto none = repo_.get_account_ledger(999);
    ASSERT_TRUE(none) << none.error().message;
    EXPECT_TRUE(none->empty());
}

// Entries stored by older versions may lack a source type or an author. They
// read as manual entries without an author instead of failing the list.
TEST_F(JournalRepoTest, EntryWithoutSourceOrAuthorReadsAsManual) {
    const auto cash = add_account("Cash", AccountType::Asset);
    const auto capital = add_account("Capital", AccountType::Equity);
    post("2024-01-01", JournalSourceType::Sale, {dr(cash, 10), cr(capital, 10)}, std::nullopt, 3);
    // Entry 2 by SQL with a NULL source type and a NULL author, which posting would not write.
    exec("INSERT INTO journal_entries (entry_date, memo, source_type, created_by) "
         "VALUES ('2024-01-02', 'old', NULL, NULL)");
    // Hand-written lines give entry 2 totals of 250 on each side, on the same two accounts.
    exec("INSERT INTO journal_lines (entry_id, account_id, debit_cents, credit_cents) VALUES (2, 1, 250, 0), "
         "(2, 2, 0, 250)");

    // A default request; both entries fit on its first page.
    auto page = repo_.get_journal_entries_page(PageRequest{});
    ASSERT_TRUE(page) << page.error().message;
    // Page items: id, date, memo, source type, author, debit total, credit total, amount. The page
    // shows the NULL source as manual and the missing author as empty; entry 1's amount equals its
    // 10 of debits.
    const Page<JournalEntryPageItem> expected_page{
        {{2, "2024-01-02", "old", "manual", std::nullopt, 250, 250, 250},
         {1, "2024-01-01", std::nullopt, "sale", owner, 10, 10, 10}},
        2};
    EXPECT_EQ(*page, expected_page);

    PageRequest manual_only;
    // Filters are field and value pairs matched against the stored columns.
    manual_only.filters = std::vector<FilterPair>{{"source_type", "manual"}};
    auto filtered = repo_.get_journal_entries_page(manual_only);
    ASSERT_TRUE(filtered) << filtered.error().message;
    // A filter matches what is stored: the NULL is no "manual" there.
    EXPECT_EQ(filtered->total_count, 0);

    // The summary list, unlike the page, keeps the NULL: no source type and no source id.
    auto summaries = repo_.list_journal_entries();
    ASSERT_TRUE(summaries) << summaries.error().message;
    ASSERT_EQ(summaries->size(), 2u);
    EXPECT_EQ(summaries->front(), (JournalEntrySummary{2, "2024-01-02", "old", std::nullopt, std::nullopt, 250, 250}));

    auto detail = repo_.get_journal_entry_detail(2);
    ASSERT_TRUE(detail) << detail.error().message;
    ASSERT_TRUE(detail->has_value());
    // The detail also reports the NULL source and author as absent, not as manual and the owner.
    EXPECT_EQ((*detail)->source_type, std::nullopt);
    EXPECT_EQ((*detail)->created_by, std::nullopt);

    // Cash flow over Cash alone: entry 2's 250 counts under "manual" beside entry 1's 10 under
    // "sale", the groups here in order of source name.
    auto flow = repo_.get_cash_flow("2024-01-01", "2024-01-31", {cash});
    ASSERT_TRUE(flow) << flow.error().message;
    const std::vector<CashFlowBySource> expected_groups = {{"manual", 250}, {"sale", 10}};
    EXPECT_EQ(flow->by_source, expected_groups);
}

// ---------------------------------------------------------------------------
// The paged entry list.

class JournalRepoPageTest : public JournalRepoTest {
protected:
    // Entries 1 .. 45: entry i dated 2024-01-((i + 1) / 2), so pairs share a
    // date; every third a sale, the others manual; even ones by a bookkeeper.
    void SetUp() override {
        // A second user, id 2, authors the even entries; the seeded owner authors the odd ones.
        exec("INSERT INTO users (id, name, pin_hash, role) VALUES (2, 'Bookkeeper', 'x', 'bookkeeper')");
        const auto cash = add_account("Cash", AccountType::Asset);
        const auto sales = add_account("Sales", AccountType::Income);
        // Entry i gets amount i on both lines and source id i, which manual entries do not keep.
        // Worked: i = 5 gives day 3, manual, owner; i = 6 gives day 3, a sale by the bookkeeper; i
        // = 45 gives day 23, a sale by the owner. That makes 15 sales and 22 entries by the
        // bookkeeper.
        for (std::int64_t i = 1; i <= 45; ++i) {
            post(fmt::format("2024-01-{:02}", (i + 1) / 2), i % 3 == 0 ? JournalSourceType::Sale
                                                                       : JournalSourceType::Manual,
                 {dr(cash, i), cr(sales, i)}, fmt::format("entry {}", i), i, Currency::USD, i % 2 == 0 ? 2 : owner);
        }
    }
};

TEST_F(JournalRepoPageTest, PagesAndFilters) {
    struct Case {
        const char* label;
        PageRequest request;
        std::vector<std::int64_t> ids;
        std::int64_t total_count;
    };
    // Builds a request; filters stay unset when none are given, so only the empty-list case below
    // sets an empty list.
    auto request = [](std::int64_t page, std::int64_t size, std::vector<FilterPair> filters = {}) {
        PageRequest r;
        r.page = page;
        r.page_size = size;
        if (!filters.empty()) r.filters = std::move(filters);
        return r;
    };
    // Fields the paged list is expected to ignore: the first page still holds 45, 44, 43, though
    // ascending id order, the search text or the date range would each change it.
    PageRequest ignored_fields = request(1, 3);
    ignored_fields.search = "entry 1";
    ignored_fields.sort_by = "id";
    ignored_fields.sort_order = "asc";
    ignored_fields.start_date = "2024-01-05";
    ignored_fields.end_date = "2024-01-06";
    // Newest first is 45 down to 1, because in this data date and id rise together.
    std::vector<std::int64_t> every_entry;
    for (std::int64_t id = 45; id >= 1; --id) every_entry.push_back(id);
    // An engaged but empty filter list, which must read the same as no filter.
    PageRequest empty_filters = request(1, 3);
    empty_filters.filters = std::vector<FilterPair>{};

    // Order is date descending, then id descending, which here is id descending. Worked: page 3 of
    // size 20 skips (3 - 1) * 20 = 40 rows, leaving entries 5 to 1; page 4 starts at 60, past all
    // 45, giving no items but the same total. Page 10^9 at size 200 skips about 2 * 10^11 rows,
    // which still fits in 64 bits, so it is an empty page and not a refusal.
    const std::vector<Case> cases = {
        {"first page", request(1, 3), {45, 44, 43}, 45},
        {"page 3 of 20 skips 40", request(3, 20), {5, 4, 3, 2, 1}, 45},
        {"past the end", request(4, 20), {}, 45},
        {"far past the end", request(1'000'000'000, 200), {}, 45},
        {"largest page size holds them all", request(1, 200), every_entry, 45},
        {"search, sort and dates change nothing", ignored_fields, {45, 44, 43}, 45},
        {"empty filter list", empty_filters, {45, 44, 43}, 45},
        {"sales only", request(1, 5, {{"source_type", "sale"}}), {45, 42, 39, 36, 33}, 15},
        {"sales by the bookkeeper, page 2", request(2, 3, {{"source_type", "sale"}, {"created_by", "2"}}),
         {24, 18, 12}, 7},
        {"text value against an integer column", request(1, 5, {{"id", "7"}}), {7}, 1},
        {"by date", request(1, 5, {{"entry_date", "2024-01-03"}}), {6, 5}, 2},
        {"by memo", request(1, 5, {{"memo", "entry 9"}}), {9}, 1},
        {"by currency", request(1, 1, {{"currency", "SOS"}}), {}, 0},
        {"by source id", request(1, 5, {{"source_id", "12"}}), {12}, 1},
        {"transfer and manual entries keep no source id", request(1, 5, {{"source_id", "11"}}), {}, 0},
        {"quote in a value is only a value", request(1, 5, {{"memo", "x' OR '1'='1"}}), {}, 0},
        {"two values of one field are alternatives", request(1, 3, {{"source_type", "sale"}, {"source_type", "manual"}}),
         {45, 44, 43}, 45},
        {"alternatives of one field, and another field", request(1, 5, {{"id", "3"}, {"source_type", "sale"}, {"id", "4"}}),
         {3}, 1},
        {"one value twice", request(1, 5, {{"id", "7"}, {"id", "7"}}), {7}, 1},
    };
    // The cases encode the filter rules: values of one field are alternatives, different fields
    // must all match, and a repeated value adds nothing. Worked: sale and author 2 keep the
    // multiples of 6, from 6 to 42, seven entries, and page 2 of size 3 is 24, 18, 12. With id 3
    // or 4 and sale, only 3 remains, since 4 is manual. Source id 11 matches nothing because
    // manual entries store none. A quote in a value matches no memo and raises no error.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto page = repo_.get_journal_entries_page(c.request);
        ASSERT_TRUE(page) << page.error().message;
        // The total counts every match of the filters, not only the rows on this page.
        EXPECT_EQ(page->total_count, c.total_count);
        std::vector<std::int64_t> ids;
        for (const auto& item : page->items) ids.push_back(item.id);
        EXPECT_EQ(ids, c.ids);
    }

    // One full item: entry 45 is a sale by the owner (45 is odd), dated day (45 + 1) / 2 = 23, and
    // its amount equals its 45 of debits and credits.
    auto first = repo_.get_journal_entries_page(request(1, 1));
    ASSERT_TRUE(first) << first.error().message;
    ASSERT_EQ(first->items.size(), 1u);
    EXPECT_EQ(first->items[0], (JournalEntryPageItem{45, "2024-01-23", "entry 45", "sale", owner, 45, 45, 45}));
}

// Each page row's amount as the shop reads it, beside the entry's debits: a
// sale's recorded total, not its cost lines; otherwise the money that came in
// to cash or receivables, or went out of them; stock alone moves no money.
TEST_F(JournalRepoTest, PageRowsCarryTheAmountTheShopReads) {
    const auto cash = add_account("Cash", AccountType::Asset);
    const auto receivable = add_account("Accounts Receivable", AccountType::Asset);
    const auto stock = add_account("Inventory", AccountType::Asset);
    const auto payable = add_account("Accounts Payable", AccountType::Liability);
    const auto tax = add_account("Tax Payable", AccountType::Liability);
    const auto sales = add_account("Sales", AccountType::Income);
    const auto cogs = add_account("Cost of Goods Sold", AccountType::Expense);
    const auto rent = add_account("Rent", AccountType::Expense);
    // Names Inventory as the default inventory account, updating the settings row if it exists;
    // the refund and invoice cases expect their stock lines left out of the amount.
    exec(fmt::format("INSERT INTO app_settings (id, default_inventory_account_id) VALUES (1, {}) "
                     "ON CONFLICT (id) DO UPDATE SET default_inventory_account_id = excluded.default_inventory_account_id",
                     stock));
    // Sale 9 with a recorded total of 6000; the first case points at it, while the last case's
    // sale 77 has no row.
    exec("INSERT INTO sales (id, cashier_id, total_cents, payment_method) VALUES (9, 1, 6000, 'cash')");

    struct Case {
        const char* label;
        JournalSourceType source;
        std::vector<JournalLine> lines;
        std::int64_t source_id;
        std::int64_t debits;
        std::int64_t amount;
    };
    using S = JournalSourceType;
    // Worked: the sale's debits are 6000 + 3200 = 9200 but its amount is the sale row's 6000; the
    // invoice's debits are 3000 + 4000 = 7000 and its amount the 3000 owed; the refund's debits
    // are 1500 + 800 = 2300 and its amount the 1500 paid out.
    const std::vector<Case> cases = {
        // 55.00 and 5.00 of tax taken, 32.00 of cost: the sale is 60.00.
        {"sale", S::Sale, {dr(cash, 6000), cr(sales, 5500), cr(tax, 500), dr(cogs, 3200), cr(stock, 3200)}, 9, 9200,
         6000},
        // Sold below cost: the customer owes 30.00, the stock was 40.00.
        {"invoice", S::Invoice, {dr(receivable, 3000), cr(sales, 3000), dr(cogs, 4000), cr(stock, 4000)}, 1, 7000,
         3000},
        {"payment", S::Payment, {dr(cash, 1000), cr(receivable, 1000)}, 1, 1000, 1000},
        // 15.00 paid back; the 8.00 restocked is stock, not money.
        {"refund", S::Refund, {dr(sales, 1500), cr(cash, 1500), dr(stock, 800), cr(cogs, 800)}, 1, 2300, 1500},
        {"expense", S::Manual, {dr(rent, 700), cr(cash, 700)}, 0, 700, 700},
        {"stock received on credit", S::PurchaseOrder, {dr(stock, 8000), cr(payable, 8000)}, 1, 8000, 8000},
        // A sale whose row is gone reads as any other entry.
        {"sale without its row", S::Sale, {dr(cash, 400), cr(sales, 400), dr(cogs, 100), cr(stock, 100)}, 77, 500,
         400},
    };
    // All seven entries share one date, so newest-first falls back to id and the page lists them
    // in reverse of posting. The stock-on-credit case moves no cash or receivable line and is
    // still expected to show 8000, its debit total.
    for (const auto& c : cases) post("2024-06-01", c.source, c.lines, std::nullopt, c.source_id);

    PageRequest request;
    // Room for all seven rows on one page.
    request.page_size = 20;
    auto page = repo_.get_journal_entries_page(request);
    ASSERT_TRUE(page) << page.error().message;
    ASSERT_EQ(page->items.size(), cases.size());
    // Newest first: the last case posted is the first row.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // Row i matches the case posted i-th from the end.
        const auto& c = cases[cases.size() - 1 - i];
        SCOPED_TRACE(c.label);
        EXPECT_EQ(page->items[i].total_debit_cents, c.debits);
        EXPECT_EQ(page->items[i].amount_cents, c.amount);
    }
}

TEST_F(JournalRepoPageTest, RefusesBadBoundsAndUnknownFilterFields) {
    struct Case {
        const char* label;
        std::int64_t page;
        std::int64_t page_size;
        std::vector<FilterPair> filters;
        std::string message;
    };
    // A page must be 1 or more and a page size from 1 to 200. A filter field must match an allowed
    // entry column exactly, case and spacing included, and the message echoes the name as given,
    // even when empty. Each filter is checked, not only the first. For the wrap case, (2^63 - 2) *
    // 200 is far beyond 2^63 - 1, so it is refused instead of wrapping.
    const std::vector<Case> cases = {
        {"page 0", 0, 20, {}, "page must be 1 or greater"},
        {"negative page", -1, 20, {}, "page must be 1 or greater"},
        {"smallest page", std::numeric_limits<std::int64_t>::min(), 20, {}, "page must be 1 or greater"},
        {"page size 0", 1, 0, {}, "page_size must be between 1 and 200"},
        {"page size 201", 1, 201, {}, "page_size must be between 1 and 200"},
        {"negative page size", 1, -5, {}, "page_size must be between 1 and 200"},
        // (page - 1) * page_size would wrap.
        {"offset past 64 bits", std::numeric_limits<std::int64_t>::max(), 200, {}, "page is too large"},
        {"not a column", 1, 20, {{"amount", "5"}}, "cannot filter journal entries by amount"},
        {"trailing space", 1, 20, {{"memo ", "x"}}, "cannot filter journal entries by memo "},
        {"quote", 1, 20, {{"memo'", "x"}}, "cannot filter journal entries by memo'"},
        {"parenthesis", 1, 20, {{"id)", "1"}}, "cannot filter journal entries by id)"},
        {"statement text", 1, 20, {{"1=1 OR id", "1"}}, "cannot filter journal entries by 1=1 OR id"},
        {"qualified name", 1, 20, {{"je.id", "1"}}, "cannot filter journal entries by je.id"},
        {"other case", 1, 20, {{"ID", "1"}}, "cannot filter journal entries by ID"},
        {"empty", 1, 20, {{"", "1"}}, "cannot filter journal entries by "},
        {"a line column", 1, 20, {{"debit_cents", "1"}}, "cannot filter journal entries by debit_cents"},
        {"bad field after a good one", 1, 20, {{"source_type", "sale"}, {"total", "1"}},
         "cannot filter journal entries by total"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        PageRequest request;
        request.page = c.page;
        request.page_size = c.page_size;
        // Filters are set only when a case has some, so the bounds cases carry no filter at all.
        if (!c.filters.empty()) request.filters = c.filters;
        auto page = repo_.get_journal_entries_page(request);
        // Every case runs against the 45 seeded entries, so a refusal cannot come from an empty
        // table.
        ASSERT_FALSE(page);
        // The refusal compares as a whole CoreError, kind and message, against an invalid-input
        // error.
        EXPECT_EQ(page.error(), CoreError::invalid_input(c.message));
    }
}

// ---------------------------------------------------------------------------
// The financial statements of one small shop's first quarter.
//
// Accounts:
//   1 Cash (asset)            5 Owner Capital (equity)    9 Rent (expense)
//   2 Mobile Money (asset)    6 Sales Revenue (income)   10 Service Income (income)
//   3 Inventory (asset)       7 Sales Discounts (expense) 11 Tax Payable (liability, unused)
//   4 Accounts Payable (liab.) 8 Cost of Goods Sold (expense)
//
//  #  date        source          cur  debits                         credits
//  1  2024-01-15  manual          USD  Cash 50000                     Owner Capital 50000
//  2  2024-01-20  purchase_order  USD  Inventory 20000                Accounts Payable 20000
//  3  2024-02-01  sale            USD  Cash 9500, Discounts 500,      Sales Revenue 10000,
//                                      COGS 6000                      Inventory 6000
//  4  2024-02-10  sale            SOS  Mobile Money 3000              Sales Revenue 3000
//  5  2024-02-15  manual          USD  Rent 4000                      Cash 4000
//  6  2024-02-20  transfer        USD  Mobile Money 1000              Cash 1000
//  7  2024-02-29  payment         USD  Accounts Payable 25000         Cash 25000
//  8  2024-03-05  invoice         USD  Cash 2000                      Service Income 2000
//
// SOS cents add to USD cents unconverted.

enum : std::int64_t {
    // Must follow the insertion order in SetUp, which asserts each id; every expected figure below
    // names accounts by these values.
    Cash = 1,
    MobileMoney,
    Inventory,
    Payable,
    Capital,
    SalesRevenue,
    SalesDiscounts,
    Cogs,
    Rent,
    ServiceIncome,
    // Never posted to, and it appears in none of the statements below though it exists.
    TaxPayable,
};

// Statement fixture: the eleven accounts and eight entries of the chart above, posted through the
// repository before each test, the entries getting ids 1 to 8 in table order.
class JournalRepoStatementTest : public JournalRepoTest {
protected:
    void SetUp() override {
        const std::vector<std::pair<const char*, AccountType>> accounts = {
            {"Cash", AccountType::Asset},
            {"Mobile Money", AccountType::Asset},
            {"Inventory", AccountType::Asset},
            {"Accounts Payable", AccountType::Liability},
            {"Owner Capital", AccountType::Equity},
            {"Sales Revenue", AccountType::Income},
            {"Sales Discounts", AccountType::Expense},
            {"Cost of Goods Sold", AccountType::Expense},
            {"Rent", AccountType::Expense},
            {"Service Income", AccountType::Income},
            {"Tax Payable", AccountType::Liability},
        };
        std::int64_t expected_id = Cash;
        // An ASSERT in SetUp stops the test when an id differs, so no statement is checked against
        // misnamed accounts.
        for (const auto& [name, type] : accounts) ASSERT_EQ(add_account(name, type), expected_id++);

        using S = JournalSourceType;
        post("2024-01-15", S::Manual, {dr(Cash, 50000), cr(Capital, 50000)});
        post("2024-01-20", S::PurchaseOrder, {dr(Inventory, 20000), cr(Payable, 20000)}, std::nullopt, 1);
        // Entry 3 holds two balanced halves: 9500 + 500 = 10000 for the sale, and 6000 against
        // 6000 for its cost.
        post("2024-02-01", S::Sale,
             {dr(Cash, 9500), dr(SalesDiscounts, 500), cr(SalesRevenue, 10000), dr(Cogs, 6000), cr(Inventory, 6000)},
             std::nullopt, 1);
        // Entry 4 is in SOS; its 3000 enters every statement beside USD cents.
        post("2024-02-10", S::Sale, {dr(MobileMoney, 3000), cr(SalesRevenue, 3000)}, std::nullopt, 2, Currency::SOS);
        post("2024-02-15", S::Manual, {dr(Rent, 4000), cr(Cash, 4000)});
        post("2024-02-20", S::Transfer, {dr(MobileMoney, 1000), cr(Cash, 1000)});
        // Pays 25000 against a 20000 bill, leaving Accounts Payable at -5000.
        post("2024-02-29", S::Payment, {dr(Payable, 25000), cr(Cash, 25000)}, std::nullopt, 1);
        post("2024-03-05", S::Invoice, {dr(Cash, 2000), cr(ServiceIncome, 2000)}, std::nullopt, 1);
    }
};

// Statements as text, so that a golden result reads like the report.
std::string render(const std::vector<TrialBalanceRow>& rows) {
    // One line per row: the account id and both full sums.
    std::string text;
    for (const auto& row : rows) {
        text += fmt::format("{}: debits {}, credits {}\n", row.account_id, row.total_debits, row.total_credits);
    }
    return text;
}

// A header with every total, then the revenue and the expense accounts, each as kind, id, name,
// amount; an account left out of a list leaves no line.
std::string render(const IncomeStatement& s) {
    std::string text = fmt::format(
        "{} .. {}: revenue {}, discount {}, net revenue {}, COGS {}, gross profit {}, operating expenses {}, "
        "net income {}\n",
        s.start_date, s.end_date, s.revenue_cents, s.discount_cents, s.net_revenue_cents, s.cogs_cents,
        s.gross_profit_cents, s.operating_expenses_cents, s.net_income_cents);
    // Appends to text by reference, so both calls below build one string.
    auto list = [&](const char* kind, const std::vector<AccountAmount>& amounts) {
        for (const auto& a : amounts) {
            text += fmt::format("{} {} {} {}\n", kind, a.account_id, a.account_name, a.amount_cents);
        }
    };
    list("revenue", s.revenue_accounts);
    list("expense", s.expense_accounts);
    return text;
}

// Lists assets, liabilities and equity accounts, then the totals; current earnings appear only in
// the totals line.
std::string render(const BalanceSheet& s) {
    std::string text = fmt::format("as of {}\n", s.as_of_date);
    auto list = [&](const char* kind, const std::vector<AccountBalance>& balances) {
        for (const auto& b : balances) {
            text += fmt::format("{} {} {} {}\n", kind, b.account_id, b.account_name, b.balance_cents);
        }
    };
    list("asset", s.assets);
    list("liability", s.liabilities);
    list("equity", s.equity_accounts);
    text += fmt::format("assets {}, liabilities {}, equity {}, current earnings {}, liabilities and equity {}\n",
                        s.total_assets_cents, s.total_liabilities_cents, s.total_equity_cents,
                        s.current_earnings_cents, s.total_liabilities_and_equity_cents);
    return text;
}

// The opening balance, one line per source group with its net cash, then the change and the
// closing balance.
std::string render(const CashFlowStatement& s) {
    std::string text = fmt::format("{} .. {}: beginning {}\n", s.start_date, s.end_date, s.beginning_cash_cents);
    for (const auto& g : s.by_source) text += fmt::format("{} {}\n", g.source_type, g.net_cash_cents);
    text += fmt::format("net change {}, ending {}\n", s.net_change_cents, s.ending_cash_cents);
    return text;
}

// A single line with no trailing newline, unlike the other renderers.
std::string render(const EquityStatement& s) {
    return fmt::format("{} .. {}: beginning {}, net income {}, contributions {}, draws {}, ending {}", s.start_date,
                       s.end_date, s.beginning_equity_cents, s.net_income_cents, s.contributions_cents, s.draws_cents,
                       s.ending_equity_cents);
}

TEST_F(JournalRepoStatementTest, TrialBalance) {
    // Expected order is assets, liabilities, equity, income, expenses, then by name within a type,
    // so Inventory (3) comes before Mobile Money (2).
    auto totals = repo_.get_account_totals();
    ASSERT_TRUE(totals) << totals.error().message;
    // Full sums per account, not their difference; Tax Payable has no lines.
    // By type, then by name, whatever order the accounts were added in.
    EXPECT_EQ(render(*totals),
              "1: debits 61500, credits 30000\n"   // Cash: 50000 + 9500 + 2000 | 4000 + 1000 + 25000
              "3: debits 20000, credits 6000\n"    // Inventory
              "2: debits 4000, credits 0\n"        // Mobile Money: 3000 + 1000
              "4: debits 25000, credits 20000\n"   // Accounts Payable
              "5: debits 0, credits 50000\n"       // Owner Capital
              "6: debits 0, credits 13000\n"       // Sales Revenue: 10000 + 3000
              "10: debits 0, credits 2000\n"       // Service Income
              "8: debits 6000, credits 0\n"        // Cost of Goods Sold
              "9: debits 4000, credits 0\n"        // Rent
              "7: debits 500, credits 0\n");       // Sales Discounts
    // Grand totals: debits 61500 + 20000 + 4000 + 25000 + 6000 + 4000 + 500 = 121000, matching
    // credits 30000 + 6000 + 20000 + 50000 + 13000 + 2000; the SOS 3000 sits on both sides.
    std::int64_t debits = 0;
    std::int64_t credits = 0;
    for (const auto& row : *totals) {
        debits += row.total_debits;
        credits += row.total_credits;
    }
    EXPECT_EQ(debits, 121000);
    EXPECT_EQ(credits, 121000);
}

TEST_F(JournalRepoStatementTest, IncomeStatement) {
    struct Case {
        const char* start;
        const char* end;
        // The account id read as cost of goods sold.
        std::int64_t cogs;
        // The account id read as discounts, or none.
        std::optional<std::int64_t> discount;
        const char* expected;
    };
    const std::vector<Case> cases = {
        // February, both named: 13000 - 500 = 12500; - 6000 = 6500; - Rent 4000 = 2500.
        {"2024-02-01", "2024-02-29", Cogs, SalesDiscounts,
         "2024-02-01 .. 2024-02-29: revenue 13000, discount 500, net revenue 12500, COGS 6000, gross profit 6500, "
         "operating expenses 4000, net income 2500\n"
         "revenue 6 Sales Revenue 13000\n"
         "expense 9 Rent 4000\n"},
        // No discount account: the discount is an operating expense like any other.
        {"2024-02-01", "2024-02-29", Cogs, std::nullopt,
         "2024-02-01 .. 2024-02-29: revenue 13000, discount 0, net revenue 13000, COGS 6000, gross profit 7000, "
         "operating expenses 4500, net income 2500\n"
         "revenue 6 Sales Revenue 13000\n"
         "expense 9 Rent 4000\n"
         "expense 7 Sales Discounts 500\n"},
        // One account as both: subtracted twice.
        {"2024-02-01", "2024-02-29", Cogs, Cogs,
         "2024-02-01 .. 2024-02-29: revenue 13000, discount 6000, net revenue 7000, COGS 6000, gross profit 1000, "
         "operating expenses 4500, net income -3500\n"
         "revenue 6 Sales Revenue 13000\n"
         "expense 9 Rent 4000\n"
         "expense 7 Sales Discounts 500\n"},
        // An income account named as discount counts in revenue and in its own total.
        {"2024-02-01", "2024-02-29", Cogs, SalesRevenue,
         "2024-02-01 .. 2024-02-29: revenue 13000, discount -13000, net revenue 26000, COGS 6000, "
         "gross profit 20000, operating expenses 4500, net income 15500\n"
         "revenue 6 Sales Revenue 13000\n"
         "expense 9 Rent 4000\n"
         "expense 7 Sales Discounts 500\n"},
        // A one-day period holds the entry dated on it: sale 3.
        {"2024-02-01", "2024-02-01", Cogs, SalesDiscounts,
         "2024-02-01 .. 2024-02-01: revenue 10000, discount 500, net revenue 9500, COGS 6000, gross profit 3500, "
         "operating expenses 0, net income 3500\n"
         "revenue 6 Sales Revenue 10000\n"},
        {"2024-03-01", "2024-03-31", Cogs, SalesDiscounts,
         "2024-03-01 .. 2024-03-31: revenue 2000, discount 0, net revenue 2000, COGS 0, gross profit 2000, "
         "operating expenses 0, net income 2000\n"
         "revenue 10 Service Income 2000\n"},
        // Capital and stock purchases are not income or expense.
        {"2024-01-01", "2024-01-31", Cogs, SalesDiscounts,
         "2024-01-01 .. 2024-01-31: revenue 0, discount 0, net revenue 0, COGS 0, gross profit 0, "
         "operating expenses 0, net income 0\n"},
        {"2024-03-01", "2024-02-01", Cogs, SalesDiscounts,
         "2024-03-01 .. 2024-02-01: revenue 0, discount 0, net revenue 0, COGS 0, gross profit 0, "
         "operating expenses 0, net income 0\n"},
        // Unknown ids contribute nothing: COGS and discount fall into the expenses.
        {"2024-01-01", "2024-12-31", 998, 999,
         "2024-01-01 .. 2024-12-31: revenue 15000, discount 0, net revenue 15000, COGS 0, gross profit 15000, "
         "operating expenses 10500, net income 4500\n"
         "revenue 6 Sales Revenue 13000\n"
         "revenue 10 Service Income 2000\n"
         "expense 8 Cost of Goods Sold 6000\n"
         "expense 9 Rent 4000\n"
         "expense 7 Sales Discounts 500\n"},
    };
    // Worked for the revenue-as-discount case: the discount is debits minus credits, 0 - 13000 =
    // -13000, so net revenue is 13000 + 13000 = 26000, gross profit 26000 - 6000 = 20000 and net
    // income 20000 - 4500 = 15500. With both ids named, the expense list leaves them out and only
    // Rent appears.
    for (const auto& c : cases) {
        // A start after the end gives an all-zero statement, not an error.
        auto statement = repo_.get_income_statement(c.start, c.end, c.cogs, c.discount);
        ASSERT_TRUE(statement) << statement.error().message;
        EXPECT_EQ(render(*statement), c.expected);
    }
}

TEST_F(JournalRepoStatementTest, BalanceSheet) {
    struct Case {
        const char* as_of;
        const char* expected;
    };
    const std::vector<Case> cases = {
        // Cash 50000 + 9500 - 4000 - 1000 - 25000; Inventory 20000 - 6000; Mobile Money 3000 + 1000.
        // Payable paid beyond its bill: 20000 - 25000. Earnings 13000 - 500 - 6000 - 4000.
        {"2024-02-29",
         "as of 2024-02-29\n"
         "asset 1 Cash 29500\n"
         "asset 3 Inventory 14000\n"
         "asset 2 Mobile Money 4000\n"
         "liability 4 Accounts Payable -5000\n"
         "equity 5 Owner Capital 50000\n"
         "assets 47500, liabilities -5000, equity 50000, current earnings 2500, liabilities and equity 47500\n"},
        {"2024-01-31",
         "as of 2024-01-31\n"
         "asset 1 Cash 50000\n"
         "asset 3 Inventory 20000\n"
         "liability 4 Accounts Payable 20000\n"
         "equity 5 Owner Capital 50000\n"
         "assets 70000, liabilities 20000, equity 50000, current earnings 0, liabilities and equity 70000\n"},
        // Entry 1 lies on the date.
        {"2024-01-15",
         "as of 2024-01-15\n"
         "asset 1 Cash 50000\n"
         "equity 5 Owner Capital 50000\n"
         "assets 50000, liabilities 0, equity 50000, current earnings 0, liabilities and equity 50000\n"},
        // Earnings of every earlier period stay in current earnings: 2500 + 2000.
        {"2025-06-30",
         "as of 2025-06-30\n"
         "asset 1 Cash 31500\n"
         "asset 3 Inventory 14000\n"
         "asset 2 Mobile Money 4000\n"
         "liability 4 Accounts Payable -5000\n"
         "equity 5 Owner Capital 50000\n"
         "assets 49500, liabilities -5000, equity 50000, current earnings 4500, liabilities and equity 49500\n"},
        {"2024-01-14",
         "as of 2024-01-14\n"
         "assets 0, liabilities 0, equity 0, current earnings 0, liabilities and equity 0\n"},
    };
    // Each sheet balances: 47500 = -5000 + 50000 + 2500 at February's end, 70000 = 20000 + 50000
    // at January's end, 49500 = -5000 + 50000 + 4500 later. Tax Payable, with no lines, and the
    // income and expense accounts get no row; before entry 1's date no account is listed at all.
    for (const auto& c : cases) {
        auto sheet = repo_.get_balance_sheet(c.as_of);
        ASSERT_TRUE(sheet) << sheet.error().message;
        EXPECT_EQ(render(*sheet), c.expected);
    }
}

TEST_F(JournalRepoStatementTest, CashFlow) {
    struct Case {
        const char* start;
        const char* end;
        // Accounts whose movements count as cash; a repeated id counts once.
        std::vector<std::int64_t> cash_accounts;
        const char* expected;
    };
    const std::vector<Case> cases = {
        // The transfer between the two listed accounts nets to 0 in its group.
        {"2024-02-01", "2024-02-29", {Cash, MobileMoney},
         "2024-02-01 .. 2024-02-29: beginning 50000\n"
         "manual -4000\n"
         "payment -25000\n"
         "sale 12500\n"
         "transfer 0\n"
         "net change -16500, ending 33500\n"},
        // With Cash alone the transfer is an outflow.
        {"2024-02-01", "2024-02-29", {Cash},
         "2024-02-01 .. 2024-02-29: beginning 50000\n"
         "manual -4000\n"
         "payment -25000\n"
         "sale 9500\n"
         "transfer -1000\n"
         "net change -20500, ending 29500\n"},
        {"2024-02-01", "2024-02-29", {Cash, Cash},
         "2024-02-01 .. 2024-02-29: beginning 50000\n"
         "manual -4000\n"
         "payment -25000\n"
         "sale 9500\n"
         "transfer -1000\n"
         "net change -20500, ending 29500\n"},
        {"2024-03-01", "2024-03-31", {MobileMoney, Cash},
         "2024-03-01 .. 2024-03-31: beginning 33500\n"
         "invoice 2000\n"
         "net change 2000, ending 35500\n"},
        // Entry 1 on the start date is in the period, not in the beginning.
        {"2024-01-15", "2024-01-31", {Cash, MobileMoney},
         "2024-01-15 .. 2024-01-31: beginning 0\n"
         "manual 50000\n"
         "net change 50000, ending 50000\n"},
        // Whatever its type, a listed account counts.
        {"2024-01-01", "2024-12-31", {Payable},
         "2024-01-01 .. 2024-12-31: beginning 0\n"
         "payment 25000\n"
         "purchase_order -20000\n"
         "net change 5000, ending 5000\n"},
        {"2024-02-01", "2024-02-29", {},
         "2024-02-01 .. 2024-02-29: beginning 0\n"
         "net change 0, ending 0\n"},
        {"2024-02-01", "2024-02-29", {999},
         "2024-02-01 .. 2024-02-29: beginning 0\n"
         "net change 0, ending 0\n"},
    };
    // Worked for February on Cash and Mobile Money: beginning 50000 from entry 1; sales 9500 +
    // 3000 = 12500, rent -4000, payment -25000, transfer -1000 + 1000 = 0; change -16500, ending
    // 33500. March then opens at that 33500, whatever order the accounts are listed in.
    for (const auto& c : cases) {
        // A listed account's debits count as inflow and its credits as outflow: Payable's 25000
        // payment debit is +25000 and the purchase's 20000 credit is -20000.
        auto flow = repo_.get_cash_flow(c.start, c.end, c.cash_accounts);
        // An empty or unknown account list gives zeros and no source groups, not an error.
        ASSERT_TRUE(flow) << flow.error().message;
        EXPECT_EQ(render(*flow), c.expected);
    }
}

TEST_F(JournalRepoStatementTest, EquityStatement) {
    struct Case {
        const char* start;
        const char* end;
        const char* expected;
    };
    const std::vector<Case> cases = {
        // Capital 50000 before February; February earns 13000 - 10500.
        {"2024-02-01", "2024-02-29",
         "2024-02-01 .. 2024-02-29: beginning 50000, net income 2500, contributions 0, draws 0, ending 52500"},
        // Capital paid in inside the period is a contribution, not income.
        {"2024-01-01", "2024-01-31",
         "2024-01-01 .. 2024-01-31: beginning 0, net income 0, contributions 50000, draws 0, ending 50000"},
        {"2024-03-01", "2024-03-31",
         "2024-03-01 .. 2024-03-31: beginning 52500, net income 2000, contributions 0, draws 0, ending 54500"},
        {"2024-01-16", "2024-12-31",
         "2024-01-16 .. 2024-12-31: beginning 50000, net income 4500, contributions 0, draws 0, ending 54500"},
        {"2024-01-01", "2024-12-31",
         "2024-01-01 .. 2024-12-31: beginning 0, net income 4500, contributions 50000, draws 0, ending 54500"},
    };
    // Beginning equity includes earnings before the start: March opens at capital 50000 plus
    // earlier earnings 2500 = 52500, and ends at 52500 + 2000 = 54500. From mid-January, entry 1
    // falls before the period, so its 50000 is beginning equity rather than a contribution.
    for (const auto& c : cases) {
        auto statement = repo_.get_equity_statement(c.start, c.end);
        ASSERT_TRUE(statement) << statement.error().message;
        EXPECT_EQ(render(*statement), c.expected);
    }
}

// Whatever the period, the equity statement ends on the balance sheet's
// equity with its current earnings at the period's end: capital paid in and
// drawn out inside the period, on two equity accounts, moves both alike.
TEST_F(JournalRepoStatementTest, TheEndingEquityIsTheBalanceSheetsEquity) {
    // A second equity account; a debit to it is expected to count as a draw.
    const auto drawings = add_account("Drawings", AccountType::Equity);
    // Entry 9: 7000 paid in to Capital during February.
    post("2024-02-12", JournalSourceType::Manual, {dr(Cash, 7000), cr(Capital, 7000)});
    // Entry 10: 1200 drawn through Drawings.
    post("2024-02-25", JournalSourceType::Manual, {dr(drawings, 1200), cr(Cash, 1200)});
    // Entry 11: 300 taken straight out of Capital, also expected as a draw.
    post("2024-03-02", JournalSourceType::Manual, {dr(Capital, 300), cr(MobileMoney, 300)});

    struct Case {
        const char* start;
        const char* end;
        const char* expected;
    };
    // Worked for February: 50000 + 2500 + 7000 - 1200 = 58300, and the sheet's Capital 57000 less
    // Drawings 1200 plus earnings 2500 gives the same. From the day after the contribution,
    // beginning is 57000 + earnings so far 3500 + 3000 = 63500; rent -4000 and service +2000 make
    // -2000; draws 1200 + 300; ending 60000.
    const std::vector<Case> cases = {
        {"2024-02-01", "2024-02-29",
         "2024-02-01 .. 2024-02-29: beginning 50000, net income 2500, contributions 7000, draws 1200, ending 58300"},
        {"2024-02-13", "2024-03-31",
         "2024-02-13 .. 2024-03-31: beginning 63500, net income -2000, contributions 0, draws 1500, ending 60000"},
        {"2024-01-01", "2024-12-31",
         "2024-01-01 .. 2024-12-31: beginning 0, net income 4500, contributions 57000, draws 1500, ending 60000"},
        {"2024-02-26", "2024-02-26",
         "2024-02-26 .. 2024-02-26: beginning 58300, net income 0, contributions 0, draws 0, ending 58300"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        auto statement = repo_.get_equity_statement(c.start, c.end);
        ASSERT_TRUE(statement) << statement.error().message;
        EXPECT_EQ(render(*statement), c.expected);
        // The sheet is taken on the period's end date, which both sides include.
        auto sheet = repo_.get_balance_sheet(c.end);
        ASSERT_TRUE(sheet) << sheet.error().message;
        // Ending equity must equal the sheet's equity plus its current earnings, for every period.
        EXPECT_EQ(statement->ending_equity_cents, sheet->total_equity_cents + sheet->current_earnings_cents);
    }
}

// Every terminal lists the trial balance alike: by type in the chart's order,
// then by name, two accounts of one name by id, however the accounts were
// added and the lines posted.
TEST_F(JournalRepoTest, TrialBalanceRowsComeByTypeThenName) {
    // Added out of type order: ids 1 Wages, 2 Sales, 3 Till, 4 Bank, 5 Loan, 6 a second Till.
    const auto wages = add_account("Wages", AccountType::Expense);
    const auto sales = add_account("Sales", AccountType::Income);
    const auto till = add_account("Till", AccountType::Asset);
    const auto bank = add_account("Bank", AccountType::Asset);
    const auto loan = add_account("Loan", AccountType::Liability);
    const auto second_till = add_account("Till", AccountType::Asset);
    // Posting order also runs against the expected order, the second Till first.
    post("2024-05-01", JournalSourceType::Manual, {dr(wages, 100), cr(second_till, 100)});
    post("2024-05-02", JournalSourceType::Manual, {dr(till, 500), cr(sales, 500)});
    post("2024-05-03", JournalSourceType::Manual, {dr(bank, 900), cr(loan, 900)});

    auto totals = repo_.get_account_totals();
    ASSERT_TRUE(totals) << totals.error().message;
    // Bank before Till by name, the two Tills by id, 3 then 6, then liability, income and expense.
    EXPECT_EQ(render(*totals), fmt::format("{}: debits 900, credits 0\n"    // Bank
                                           "{}: debits 500, credits 0\n"    // Till
                                           "{}: debits 0, credits 100\n"    // the second Till
                                           "{}: debits 0, credits 900\n"    // Loan
                                           "{}: debits 0, credits 500\n"    // Sales
                                           "{}: debits 100, credits 0\n",   // Wages
                                           bank, till, second_till, loan, sales, wages));
}

TEST_F(JournalRepoTest, StatementsOfAnEmptyLedger) {
    auto totals = repo_.get_account_totals();
    ASSERT_TRUE(totals) << totals.error().message;
    EXPECT_TRUE(totals->empty());

    // Ids 1 and 2 name no account here, since none were added.
    auto income = repo_.get_income_statement("2024-01-01", "2024-12-31", 1, 2);
    ASSERT_TRUE(income) << income.error().message;
    EXPECT_EQ(render(*income),
              "2024-01-01 .. 2024-12-31: revenue 0, discount 0, net revenue 0, COGS 0, gross profit 0, "
              "operating expenses 0, net income 0\n");

    auto sheet = repo_.get_balance_sheet("2024-12-31");
    ASSERT_TRUE(sheet) << sheet.error().message;
    EXPECT_EQ(render(*sheet),
              "as of 2024-12-31\n"
              "assets 0, liabilities 0, equity 0, current earnings 0, liabilities and equity 0\n");

    // Unknown cash accounts over an empty ledger still give a statement, not an error.
    auto flow = repo_.get_cash_flow("2024-01-01", "2024-12-31", {1, 2});
    ASSERT_TRUE(flow) << flow.error().message;
    EXPECT_EQ(render(*flow), "2024-01-01 .. 2024-12-31: beginning 0\nnet change 0, ending 0\n");

    auto equity = repo_.get_equity_statement("2024-01-01", "2024-12-31");
    ASSERT_TRUE(equity) << equity.error().message;
    EXPECT_EQ(render(*equity), "2024-01-01 .. 2024-12-31: beginning 0, net income 0, contributions 0, draws 0, ending 0");
}

// Movements that cancel out: a balance-sheet account with postings stays
// listed at 0, an income-statement account drops out.
TEST_F(JournalRepoTest, AccountsWhosePostingsCancel) {
    const auto cash = add_account("Cash", AccountType::Asset);
    const auto petty = add_account("Petty Cash", AccountType::Asset);
    const auto rent = add_account("Rent", AccountType::Expense);
    // Bank has no lines at all and, unlike Cash and Petty Cash, gets no row on the sheet.
    add_account("Bank", AccountType::Asset);
    // Two transfers that return the same 500, leaving both asset balances at 0.
    post("2024-05-01", JournalSourceType::Transfer, {dr(petty, 500), cr(cash, 500)});
    post("2024-05-02", JournalSourceType::Transfer, {dr(cash, 500), cr(petty, 500)});
    // Rent booked and then reversed in the same month.
    post("2024-05-03", JournalSourceType::Manual, {dr(rent, 300), cr(cash, 300)});
    post("2024-05-04", JournalSourceType::Manual, {dr(cash, 300), cr(rent, 300)});

    auto sheet = repo_.get_balance_sheet("2024-05-31");
    ASSERT_TRUE(sheet) << sheet.error().message;
    EXPECT_EQ(render(*sheet),
              "as of 2024-05-31\n"
              "asset 1 Cash 0\n"
              "asset 2 Petty Cash 0\n"
              "assets 0, liabilities 0, equity 0, current earnings 0, liabilities and equity 0\n");

    // Rent nets 300 - 300 = 0 in the period and is left out of the expense list; 99 names no
    // account.
    auto income = repo_.get_income_statement("2024-05-01", "2024-05-31", 99, std::nullopt);
    ASSERT_TRUE(income) << income.error().message;
    EXPECT_EQ(render(*income),
              "2024-05-01 .. 2024-05-31: revenue 0, discount 0, net revenue 0, COGS 0, gross profit 0, "
              "operating expenses 0, net income 0\n");
}

// ---------------------------------------------------------------------------
// Amounts near 2^63, in rows written behind the posting point (an older
// program, a restored backup). Lines may sum past 64 bits on one account or
// across accounts: each statement shows the exact figures when they fit, and
// otherwise refuses, naming the account or the statement's total; none fails
// as an overflow.
//
// Accounts: 1 Cash, 2 Bank (assets), 3 Capital (equity), 4 Loan (liability),
// 5 Sales, 6 Fees (income), 7 Rent (expense). Statements: the balance sheet
// as of 2024-12-31, the income statement for 2024 (no COGS or discount
// account), cash flow and equity for 2024-06-01 .. 2024-12-31 on Cash and
// Bank. 2^62 = 4611686018427387904, 2^63 - 1 = 9223372036854775807.

struct LargeAmountCase {
    // Becomes the test instance's name.
    const char* name;
    // The journal rows of the case, run as raw SQL after the chart.
    const char* books;
    // The expected rendering or refusal text for each statement, in the order the test asks for
    // them.
    const char* trial_balance;
    const char* balance_sheet;
    const char* income_statement;
    const char* cash_flow;
    const char* equity_statement;
    // GoogleTest prints a failing parameter through this, showing the case name rather than the
    // struct's bytes.
    friend void PrintTo(const LargeAmountCase& c, std::ostream* out) { *out << c.name; }
};

// The statement as text, or the refusal.
template <typename Statement>
std::string outcome(const Result<Statement>& statement) {
    // Either outcome becomes one string, so a single comparison covers a figure and a refusal
    // alike.
    return statement ? render(*statement) : statement.error().display();
}

// Fixed ids 1 to 7 written by SQL, so each case's rows can name accounts by number.
constexpr const char* large_amount_chart = R"sql(
    INSERT INTO accounts (id, name, type) VALUES
        (1, 'Cash', 'asset'), (2, 'Bank', 'asset'), (3, 'Capital', 'equity'), (4, 'Loan', 'liability'),
        (5, 'Sales', 'income'), (6, 'Fees', 'income'), (7, 'Rent', 'expense');
)sql";

// The all-zero income statement for the year.
constexpr const char* no_income =
    "2024-01-01 .. 2024-12-31: revenue 0, discount 0, net revenue 0, COGS 0, gross profit 0, operating expenses 0, "
    "net income 0\n";
// The all-zero equity statement for the June-to-December period.
constexpr const char* no_equity = "2024-06-01 .. 2024-12-31: beginning 0, net income 0, contributions 0, draws 0, ending 0";

// Worked for the first case: Bank is debited 2^62 twice, 2^63, one past 2^63 - 1, yet each
// transfer nets to 0 across Cash and Bank, so the cash flow shows 0 under "transfer". No income or
// equity account is touched, so those statements are all zero.
const LargeAmountCase large_amount_cases[] = {
    {"TwoTransfersOfTwoToTheSixtySecond",
     R"sql(
        INSERT INTO journal_entries (id, entry_date, source_type) VALUES
            (1, '2024-07-01', 'transfer'), (2, '2024-07-02', 'transfer');
        INSERT INTO journal_lines (entry_id, account_id, debit_cents, credit_cents) VALUES
            (1, 2, 4611686018427387904, 0), (1, 1, 0, 4611686018427387904),
            (2, 2, 4611686018427387904, 0), (2, 1, 0, 4611686018427387904);
     )sql",
     // Cash's credits and Bank's balance are 2^63; Cash's balance is -2^63,
     // which fits, but Bank comes first by name.
     "invalid input: the credit total of account 'Cash' is too large to show",
     "invalid input: the balance of account 'Bank' is too large to show", no_income,
     "2024-06-01 .. 2024-12-31: beginning 0\n"
     "transfer 0\n"
     "net change 0, ending 0\n",
     no_equity},
    {"TransfersThatComeBackNetToWhatFits",
     R"sql(
        INSERT INTO journal_entries (id, entry_date, source_type) VALUES
            (1, '2024-07-01', 'transfer'), (2, '2024-07-02', 'transfer'), (3, '2024-07-03', 'transfer');
        -- Bank: +2^62 +2^62 -2^62.
        INSERT INTO journal_lines (entry_id, account_id, debit_cents, credit_cents) VALUES
            (1, 2, 4611686018427387904, 0), (1, 1, 0, 4611686018427387904),
            (2, 2, 4611686018427387904, 0), (2, 1, 0, 4611686018427387904),
            (3, 1, 4611686018427387904, 0), (3, 2, 0, 4611686018427387904);
     )sql",
     // The full sums are 2^63 on both accounts.
     "invalid input: the credit total of account 'Cash' is too large to show",
     "as of 2024-12-31\n"
     "asset 2 Bank 4611686018427387904\n"
     "asset 1 Cash -4611686018427387904\n"
     "assets 0, liabilities 0, equity 0, current earnings 0, liabilities and equity 0\n",
     no_income,
     "2024-06-01 .. 2024-12-31: beginning 0\n"
     "transfer 0\n"
     "net change 0, ending 0\n",
     no_equity},
    {"TheLargestAmountOnSeveralAccounts",
     R"sql(
        INSERT INTO journal_entries (id, entry_date, source_type) VALUES
            (1, '2024-03-01', 'manual'), (2, '2024-03-02', 'manual');
        INSERT INTO journal_lines (entry_id, account_id, debit_cents, credit_cents) VALUES
            (1, 1, 9223372036854775807, 0), (1, 3, 0, 9223372036854775807),
            (2, 2, 9223372036854775807, 0), (2, 4, 0, 9223372036854775807);
     )sql",
     // Bank, Cash, Loan, Capital.
     "2: debits 9223372036854775807, credits 0\n"
     "1: debits 9223372036854775807, credits 0\n"
     "4: debits 0, credits 9223372036854775807\n"
     "3: debits 0, credits 9223372036854775807\n",
     // Every account fits; the assets add up to 2^64 - 2.
     "invalid input: the balance sheet's total of assets is too large to show", no_income,
     // Both entries are before the period: the cash on hand is 2^64 - 2.
     "invalid input: the cash flow statement's beginning cash is too large to show",
     "2024-06-01 .. 2024-12-31: beginning 9223372036854775807, net income 0, contributions 0, draws 0, ending 9223372036854775807"},
    {"IncomeAndExpenseThatCancel",
     R"sql(
        INSERT INTO journal_entries (id, entry_date, source_type) VALUES
            (1, '2024-07-01', 'sale'), (2, '2024-07-02', 'manual');
        INSERT INTO journal_lines (entry_id, account_id, debit_cents, credit_cents) VALUES
            (1, 1, 9223372036854775807, 0), (1, 5, 0, 9223372036854775807),
            (2, 7, 9223372036854775807, 0), (2, 1, 0, 9223372036854775807);
     )sql",
     "1: debits 9223372036854775807, credits 9223372036854775807\n"
     "5: debits 0, credits 9223372036854775807\n"
     "7: debits 9223372036854775807, credits 0\n",
     "as of 2024-12-31\n"
     "asset 1 Cash 0\n"
     "assets 0, liabilities 0, equity 0, current earnings 0, liabilities and equity 0\n",
     "2024-01-01 .. 2024-12-31: revenue 9223372036854775807, discount 0, net revenue 9223372036854775807, COGS 0, "
     "gross profit 9223372036854775807, operating expenses 9223372036854775807, net income 0\n"
     "revenue 5 Sales 9223372036854775807\n"
     "expense 7 Rent 9223372036854775807\n",
     "2024-06-01 .. 2024-12-31: beginning 0\n"
     "manual -9223372036854775807\n"
     "sale 9223372036854775807\n"
     "net change 0, ending 0\n",
     no_equity},
    {"RevenueOfTwoAccountsPastSixtyFourBits",
     R"sql(
        INSERT INTO journal_entries (id, entry_date, source_type) VALUES
            (1, '2024-07-01', 'sale'), (2, '2024-07-02', 'sale');
        INSERT INTO journal_lines (entry_id, account_id, debit_cents, credit_cents) VALUES
            (1, 1, 4611686018427387904, 0), (1, 5, 0, 4611686018427387904),
            (2, 2, 4611686018427387904, 0), (2, 6, 0, 4611686018427387904);
     )sql",
     // Bank, Cash, Fees, Sales.
     "2: debits 4611686018427387904, credits 0\n"
     "1: debits 4611686018427387904, credits 0\n"
     "6: debits 0, credits 4611686018427387904\n"
     "5: debits 0, credits 4611686018427387904\n",
     "invalid input: the balance sheet's total of assets is too large to show",
     "invalid input: the income statement's revenue is too large to show",
     "invalid input: the net cash of source 'sale' is too large to show",
     "invalid input: the equity statement's net income is too large to show"},
    {"OneIncomeAccountPastSixtyFourBitsWithEarningsThatFit",
     R"sql(
        INSERT INTO journal_entries (id, entry_date, source_type) VALUES
            (1, '2024-07-01', 'sale'), (2, '2024-07-02', 'sale'), (3, '2024-07-03', 'manual');
        -- Sales 2^62 + 2^62, Rent 2^62: earnings of 2^62.
        INSERT INTO journal_lines (entry_id, account_id, debit_cents, credit_cents) VALUES
            (1, 1, 4611686018427387904, 0), (1, 5, 0, 4611686018427387904),
            (2, 1, 4611686018427387904, 0), (2, 5, 0, 4611686018427387904),
            (3, 7, 4611686018427387904, 0), (3, 1, 0, 4611686018427387904);
     )sql",
     "invalid input: the debit total of account 'Cash' is too large to show",
     "as of 2024-12-31\n"
     "asset 1 Cash 4611686018427387904\n"
     "assets 4611686018427387904, liabilities 0, equity 0, current earnings 4611686018427387904, "
     "liabilities and equity 4611686018427387904\n",
     "invalid input: the period's total of account 'Sales' is too large to show",
     "invalid input: the net cash of source 'sale' is too large to show",
     "2024-06-01 .. 2024-12-31: beginning 0, net income 4611686018427387904, contributions 0, draws 0, "
     "ending 4611686018427387904"},
};

// Combines the base fixture's fresh database with a LargeAmountCase parameter.
class JournalRepoLargeAmountTest : public JournalRepoTest, public ::testing::WithParamInterface<LargeAmountCase> {};

// Writes the chart and then the case's rows by SQL, then asks for all five statements over the
// same fixed dates and accounts.
TEST_P(JournalRepoLargeAmountTest, StatementsShowWhatFitsAndRefuseTheRest) {
    exec(large_amount_chart);
    exec(GetParam().books);
    // Worked for TheLargestAmountOnSeveralAccounts: each account's total is 2^63 - 1 and fits, but
    // Cash plus Bank is 2^64 - 2, so the sheet's asset total and the cash flow's beginning cash
    // are refused, while equity, held by Capital alone, begins and ends at 2^63 - 1.
    EXPECT_EQ(outcome(repo_.get_account_totals()), GetParam().trial_balance);
    // Worked for the last case: Cash's balance 2^62 + 2^62 - 2^62 = 2^62 fits, and so do current
    // earnings 2^63 - 2^62 = 2^62, though Sales' own total of 2^63 makes the income statement
    // refuse.
    EXPECT_EQ(outcome(repo_.get_balance_sheet("2024-12-31")), GetParam().balance_sheet);
    // No COGS or discount account: 99 names none, so Rent stays an operating expense.
    EXPECT_EQ(outcome(repo_.get_income_statement("2024-01-01", "2024-12-31", 99, std::nullopt)),
              GetParam().income_statement);
    // Cash and Bank from June on, so March entries land in beginning cash rather than in a source
    // group.
    EXPECT_EQ(outcome(repo_.get_cash_flow("2024-06-01", "2024-12-31", {1, 2})), GetParam().cash_flow);
    EXPECT_EQ(outcome(repo_.get_equity_statement("2024-06-01", "2024-12-31")), GetParam().equity_statement);
}

// Each instance is named after its case; GoogleTest accepts only letters, digits and underscores
// there.
INSTANTIATE_TEST_SUITE_P(Books, JournalRepoLargeAmountTest, ::testing::ValuesIn(large_amount_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Summing past 64 bits never takes a stored amount that is not an integer
// for one: such a row fails every statement, as it fails every read.
TEST_F(JournalRepoTest, AStoredAmountThatIsNotAnIntegerFailsEveryStatement) {
    exec(large_amount_chart);
    // Values that are not integers, spliced raw into the SQL: one a decimal, one a quoted text.
    const std::vector<std::pair<const char*, const char*>> amounts = {
        {"a fraction", "1.5"},
        {"a text", "'ten'"},
    };
    for (const auto& [label, amount] : amounts) {
        SCOPED_TRACE(label);
        // Cleared each round, lines before entries, so only this round's rows are read; the chart
        // stays.
        exec("DELETE FROM journal_lines; DELETE FROM journal_entries;"
             "INSERT INTO journal_entries (id, entry_date, source_type) VALUES (1, '2024-07-01', 'manual');");
        // Beside lines past 64 bits, so that the exact sums are the ones asked.
        exec(fmt::format("INSERT INTO journal_lines (entry_id, account_id, debit_cents, credit_cents) VALUES "
                         "(1, 1, 9223372036854775807, 0), (1, 1, 9223372036854775807, 0), (1, 1, {}, 0), "
                         "(1, 3, 0, 9223372036854775807)",
                         amount));
        // Each read must fail outright rather than show or refuse a figure; only the failure is
        // checked, not its message.
        EXPECT_FALSE(repo_.get_account_totals());
        EXPECT_FALSE(repo_.get_balance_sheet("2024-12-31"));
        EXPECT_FALSE(repo_.get_income_statement("2024-01-01", "2024-12-31", 99, std::nullopt));
        EXPECT_FALSE(repo_.get_cash_flow("2024-06-01", "2024-12-31", {1, 2}));
        EXPECT_FALSE(repo_.get_equity_statement("2024-06-01", "2024-12-31"));
        // The entry lists fail as well, though they sum per entry rather than per account.
        EXPECT_FALSE(repo_.list_journal_entries());
        EXPECT_FALSE(repo_.get_journal_entries_page(PageRequest{}));
    }
}

// An entry's own totals past 64 bits, though it balances: the lists refuse
// it by number, while an entry whose totals fit lists as before.
TEST_F(JournalRepoTest, EntryListsRefuseTotalsPastSixtyFourBits) {
    exec(large_amount_chart);
    // Entry 1: 2^63 - 1 on each side, which fits. Entry 2: debits 2^62 + 2^62 = 2^63 and credits
    // the same, balanced but one past the largest 64-bit value.
    exec(R"sql(
        INSERT INTO journal_entries (id, entry_date, source_type) VALUES
            (1, '2024-07-01', 'manual'), (2, '2024-07-02', 'manual');
        INSERT INTO journal_lines (entry_id, account_id, debit_cents, credit_cents) VALUES
            (1, 1, 9223372036854775807, 0), (1, 3, 0, 9223372036854775807),
            (2, 1, 4611686018427387904, 0), (2, 2, 4611686018427387904, 0),
            (2, 3, 0, 4611686018427387904), (2, 4, 0, 4611686018427387904);
    )sql");
    // The refusal names the entry by id and its debit total.
    const std::string refusal = "invalid input: the debit total of journal entry #2 is too large to show";
    auto list = repo_.list_journal_entries();
    // A success yields the word "listed", which cannot equal the refusal, so the check passes only
    // when the displayed error matches.
    EXPECT_EQ(list ? "listed" : list.error().display(), refusal);

    struct Case {
        const char* label;
        std::int64_t page_size;
        std::int64_t page;
        std::string expected;
    };
    // Newest first with one row per page: page 1 holds entry 2, dated later, and page 2 holds
    // entry 1.
    const std::vector<Case> cases = {
        {"the page holding the entry", 1, 1, refusal},
        {"a page without it", 1, 2, "1 9223372036854775807 9223372036854775807"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        PageRequest request;
        request.page = c.page;
        request.page_size = c.page_size;
        auto page = repo_.get_journal_entries_page(request);
        // On success this starts empty and gets each item's id and totals appended, so both
        // outcomes compare as one string.
        std::string shown = page ? "" : page.error().display();
        if (page) {
            for (const auto& item : page->items) {
                shown += fmt::format("{} {} {}", item.id, item.total_debit_cents, item.total_credit_cents);
            }
        }
        EXPECT_EQ(shown, c.expected);
    }
}

}  // namespace
}  // namespace shop
