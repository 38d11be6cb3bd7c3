// Manual entries, fund transfers, the paged entry list and the statements'
// way through to the journal repository.
#include "services/journal_service.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "fakes/fake_journal_repository.hpp"

namespace shop {
namespace {

using testing::FakeJournalRepository;

// A repository-kind error that tests load into the fake's fail_with. The tests compare it by
// equality, so the service must hand it back as it is, without wrapping or rewording it.
const CoreError disk_failure = CoreError::repository("disk I/O error");

// Gtest builds a new fixture for every test, so each test starts with an empty
// FakeJournalRepository and no injected failure.
class JournalServiceTest : public ::testing::Test {
protected:
    FakeJournalRepository journal;
};

// Each refusal must carry its exact CoreError. The final check shows that none of the three cases
// left an entry behind, so the balance rules run before the repository is written.
TEST_F(JournalServiceTest, AnEntryThatBreaksTheBalanceRuleIsNotStored) {
    const auto max = std::numeric_limits<std::int64_t>::max();
    struct Case {
        std::string name;
        std::vector<JournalLine> lines;
        CoreError refusal;
    };
    // In the last case the two debits of max add up to 2^64 − 2, which wraps to −2 in 64-bit two's
    // complement. The credit of −2 matches that wrapped sum, so only an overflow check, not the
    // balance comparison, can refuse it. The unbalanced case expects the debit total first and the
    // credit total second.
    const std::vector<Case> cases{
        {"no lines", {}, CoreError::invalid_input("a journal entry must have at least one line")},
        {"debits differ from credits",
         {{std::nullopt, 1, 100, 0}, {std::nullopt, 2, 0, 60}},
         CoreError::unbalanced(100, 60)},
        {"totals that would wrap",
         {{std::nullopt, 1, max, 0}, {std::nullopt, 1, max, 0}, {std::nullopt, 2, 0, -2}},
         CoreError::invalid_input("journal entry totals are too large")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The entry header is default-built, so each refusal here comes from the lines alone.
        auto result = journal_service::create_journal_entry(journal, JournalEntry{}, c.lines);
        // ASSERT rather than EXPECT stops the case before error() is read from a result that holds
        // a value.
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), c.refusal);
    }
    EXPECT_TRUE(journal.entries.empty());
}

TEST_F(JournalServiceTest, ABalancedEntryIsStoredAsGiven) {
    // The fake hands out ids starting here. A return of 41 shows the service passes on the
    // repository's id instead of numbering entries itself.
    journal.next_entry_id = 41;
    const JournalEntry entry{std::nullopt, "2026-03-01", "Rent for March", Currency::SOS, JournalSourceType::Manual,
                             0, 2};
    const std::vector<JournalLine> lines{{std::nullopt, 6, 150, 0}, {std::nullopt, 1, 0, 150}};

    EXPECT_EQ(journal_service::create_journal_entry(journal, entry, lines), 41);
    ASSERT_EQ(journal.entries.size(), 1u);
    // The fake stores the entry with the id it assigned (the transfer test below expects that id
    // on the stored entry). So the id is cleared on a copy, and the remaining fields must match
    // the input exactly.
    auto stored = journal.entries[0].entry;
    stored.id.reset();
    EXPECT_EQ(stored, entry);
    EXPECT_EQ(journal.entries[0].lines, lines);

    // With the fake set to fail, the same valid entry now comes back as that exact error instead
    // of an id.
    journal.fail_with = disk_failure;
    EXPECT_EQ(journal_service::create_journal_entry(journal, entry, lines).error(), disk_failure);
}

TEST_F(JournalServiceTest, AManualEntryIsBuiltFromItsInput) {
    // Input lines carry only account, debit and credit. The service gives each an empty line id,
    // as the expected lines below show.
    const NewJournalEntryInput input{"2026-03-02", "Owner's capital", Currency::SOS, {{1, 5000, 0}, {9, 0, 5000}}, 3};
    // The builder leaves the id empty and sets the source to Manual. It copies date, memo,
    // currency and the last field from the input.
    EXPECT_EQ(journal_service::manual_journal_entry(input),
              (JournalEntry{std::nullopt, "2026-03-02", "Owner's capital", Currency::SOS, JournalSourceType::Manual,
                            0, 3}));

    ASSERT_TRUE(journal_service::create_manual_journal_entry(journal, input));
    ASSERT_EQ(journal.entries.size(), 1u);
    EXPECT_EQ(journal.entries[0].lines,
              (std::vector<JournalLine>{{std::nullopt, 1, 5000, 0}, {std::nullopt, 9, 0, 5000}}));

    auto unbalanced = input;
    // Dropping one cent from the credit gives debits 5000 and credits 4999, which is refused as
    // unbalanced with those totals. The count still being 1 shows nothing was written.
    unbalanced.lines[1].credit_cents = 4999;
    EXPECT_EQ(journal_service::create_manual_journal_entry(journal, unbalanced).error(),
              CoreError::unbalanced(5000, 4999));
    EXPECT_EQ(journal.entries.size(), 1u);
}

// Each line within the amount bound, but the entry as a whole is not: the
// statements that add such entries up would refuse for good.
TEST_F(JournalServiceTest, AManualEntryIsHeldToALineCountAndItsTotalToTheAmountBound) {
    // Builds pairs of lines, each a debit on account 1 and an equal credit on account 2. Every
    // case is therefore balanced, and only the count and total rules can refuse it; 500 pairs make
    // 1,000 lines.
    const auto lines_of = [](std::size_t pairs, std::int64_t cents) {
        std::vector<JournalLineInput> lines;
        for (std::size_t i = 0; i < pairs; ++i) {
            lines.push_back({1, cents, 0});
            lines.push_back({2, 0, cents});
        }
        return lines;
    };
    // The per-entry total bound of 10^14 cents, the same figure the refusal text below names.
    const std::int64_t max = 100'000'000'000'000;
    // The 15,000-line case breaks both rules but expects the line-count text, so the count is
    // checked before the total. The max/2 case totals exactly the bound on each side and is
    // accepted. The last two reach max + 1 and 2 × max a side and are refused.
    const struct {
        std::string name;
        std::vector<JournalLineInput> lines;
        std::optional<std::string> refusal;
    } cases[] = {
        {"1,000 lines", lines_of(500, 1), std::nullopt},
        {"1,002 lines", lines_of(501, 1), "a journal entry must have at most 1000 lines"},
        {"15,000 lines of the largest amount", lines_of(7'500, max), "a journal entry must have at most 1000 lines"},
        {"a total of the largest amount", {{1, max / 2, 0}, {1, max / 2, 0}, {2, 0, max}}, std::nullopt},
        {"a total one cent past it", {{1, max, 0}, {1, 1, 0}, {2, 0, max}, {2, 0, 1}},
         "journal entry total must be at most 100000000000000 cents"},
        {"two lines of the largest amount a side", lines_of(2, max),
         "journal entry total must be at most 100000000000000 cents"},
    };
    // Counts the cases expected to be stored. Comparing it with the repository after every case
    // shows each refusal wrote nothing and each acceptance wrote exactly one entry.
    std::size_t stored = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const NewJournalEntryInput input{"2026-03-02", "Adjustment", Currency::USD, c.lines, 3};
        auto result = journal_service::create_manual_journal_entry(journal, input);
        if (c.refusal) {
            ASSERT_FALSE(result);
            EXPECT_EQ(result.error(), CoreError::invalid_input(*c.refusal));
        } else {
            EXPECT_TRUE(result);
            ++stored;
        }
        EXPECT_EQ(journal.entries.size(), stored);
    }
}

TEST_F(JournalServiceTest, FundTransferRefusals) {
    struct Case {
        std::string name;
        std::int64_t from;
        std::int64_t to;
        std::int64_t amount;
        std::string refusal;
    };
    // The first case pairs the same account with a zero amount and gets the same-account text, so
    // that check runs before the amount check. The lowest int64 value is refused as not positive,
    // like any other negative amount.
    const std::vector<Case> cases{
        {"same account is checked before the amount", 3, 3, 0, "cannot transfer an account to itself"},
        {"same account with a valid amount", 3, 3, 100, "cannot transfer an account to itself"},
        {"zero amount", 1, 2, 0, "transfer amount must be positive"},
        {"negative amount", 1, 2, -2500, "transfer amount must be positive"},
        {"lowest amount", 1, 2, std::numeric_limits<std::int64_t>::min(), "transfer amount must be positive"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto result = journal_service::record_fund_transfer(journal, c.from, c.to, c.amount, "2026-03-03",
                                                            std::nullopt, 1);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), CoreError::invalid_input(c.refusal));
    }
    // The repository is still empty after the loop, so every refusal happened before a write.
    EXPECT_TRUE(journal.entries.empty());
}

TEST_F(JournalServiceTest, AFundTransferDebitsTheReceivingAccountInUsd) {
    struct Case {
        std::string name;
        std::optional<std::string> memo;
        std::optional<std::string> posted_memo;
    };
    // Only an absent memo gets the default text. An empty string is kept as given, so the service
    // tests for presence, not emptiness.
    const std::vector<Case> cases{
        {"no memo gets the default", std::nullopt, "Fund transfer"},
        {"an empty memo stays empty", "", ""},
        {"a memo is kept", "Float for the till", "Float for the till"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new repository per case makes each transfer be stored as id 12 and as the only entry.
        // The fixture's repository is kept for the failure check at the end.
        FakeJournalRepository repo;
        repo.next_entry_id = 12;
        EXPECT_EQ(journal_service::record_fund_transfer(repo, 1, 2, 2500, "2026-03-03", c.memo, 4), 12);
        ASSERT_EQ(repo.entries.size(), 1u);
        // The transfer entry is in USD with source Transfer whatever memo is given. The stored
        // entry carries the id 12 the fake assigned.
        EXPECT_EQ(repo.entries[0].entry, (JournalEntry{12, "2026-03-03", c.posted_memo, Currency::USD,
                                                       JournalSourceType::Transfer, 0, 4}));
        // Money goes from account 1 to account 2: the receiving account 2 is debited and the
        // sending account 1 credited, both for 2500.
        EXPECT_EQ(repo.entries[0].lines,
                  (std::vector<JournalLine>{{std::nullopt, 2, 2500, 0}, {std::nullopt, 1, 0, 2500}}));
    }

    journal.fail_with = disk_failure;
    EXPECT_EQ(journal_service::record_fund_transfer(journal, 1, 2, 2500, "2026-03-03", std::nullopt, 4).error(),
              disk_failure);
}

TEST_F(JournalServiceTest, TheEntryPageChecksItsBoundsBeforeReading) {
    struct Case {
        std::string name;
        std::int64_t page;
        std::int64_t page_size;
        std::string refusal;  // empty: passed on
    };
    const std::string page_text = "page must be 1 or greater";
    const std::string size_text = "page_size must be between 1 and 200";
    // The 0/0 case expects the page text, so page is checked before page_size. 200 is the top of
    // the allowed size range. A page a million pages past the 45 rows is passed on, since the
    // service checks only the bounds and not the row count.
    const std::vector<Case> cases{
        {"page is checked first", 0, 0, page_text},
        {"negative page", -3, 20, page_text},
        {"zero page_size", 1, 0, size_text},
        {"page_size 201", 1, 201, size_text},
        {"page_size 200", 1, 200, ""},
        {"page_size 1 far past the end", 1'000'000, 1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeJournalRepository repo;
        // The canned page the fake returns: one summary row and a total of 45.
        repo.page = {{{5, "2026-03-01", std::nullopt, "manual", 1, 150, 150}}, 45};
        PageRequest request;
        request.page = c.page;
        request.page_size = c.page_size;
        // A filter is set so that the request comparison below also shows filters reach the
        // repository unchanged.
        request.filters = std::vector<FilterPair>{{"source_type", "sale"}};
        auto result = journal_service::get_journal_entries_page(repo, request);
        if (c.refusal.empty()) {
            ASSERT_TRUE(result);
            EXPECT_EQ(*result, repo.page);
            EXPECT_EQ(repo.page_requests, std::vector<PageRequest>{request});
        } else {
            ASSERT_FALSE(result);
            EXPECT_EQ(result.error(), CoreError::invalid_input(c.refusal));
            // reads counts repository queries, so zero shows a refused request never touched
            // storage.
            EXPECT_EQ(repo.reads, 0);
        }
    }
}

// Every read passes the repository's reply, or its error, through unchanged.
TEST_F(JournalServiceTest, ReadsPassTheRepositoryAnswerThrough) {
    journal.lines_for_account = {{1, 3, 10, 0}};
    journal.account_totals = {{1, 500, 200}, {2, 200, 500}};
    journal.summaries = {{9, "2026-03-01", "POS sale", "sale", 4, 1000, 1000}};
    journal.detail = JournalEntryDetail{9, "2026-03-01", "Refund for sale #4", "refund", 2, 4, 1,
                                        {{1, "Cash", 0, 300}, {5, "Sales Revenue", 300, 0}}};
    journal.ledger = {{9, "2026-03-01", std::nullopt, 0, 300}};
    journal.income_statement.revenue_cents = 1000;
    journal.balance_sheet.total_assets_cents = 700;
    journal.cash_flow.by_source = {{"transfer", 0}};
    journal.equity_statement.net_income_cents = 400;

    struct Case {
        std::string name;
        // Calls the service; on success checks the reply against the canned one.
        std::function<std::optional<CoreError>(FakeJournalRepository&)> call;
    };
    // Turns each call's outcome into an optional error. On success it compares the reply with the
    // canned value and yields none; on failure it yields the error for the loop to compare.
    auto check = [](const auto& result, const auto& canned) -> std::optional<CoreError> {
        if (!result) return result.error();
        EXPECT_EQ(*result, canned);
        return std::nullopt;
    };
    const std::vector<Case> cases{
        {"entry list",
         [&](FakeJournalRepository& r) { return check(journal_service::list_journal_entries(r), r.summaries); }},
        {"entry detail",
         [&](FakeJournalRepository& r) { return check(journal_service::get_journal_entry_detail(r, 9), r.detail); }},
        {"account ledger",
         [&](FakeJournalRepository& r) { return check(journal_service::get_account_ledger(r, 1), r.ledger); }},
        {"trial balance",
         [&](FakeJournalRepository& r) { return check(journal_service::get_trial_balance(r), r.account_totals); }},
        {"balance sheet",
         [&](FakeJournalRepository& r) {
             return check(journal_service::get_balance_sheet(r, "2026-03-31"), r.balance_sheet);
         }},
        {"income statement",
         [&](FakeJournalRepository& r) {
             return check(journal_service::get_income_statement(r, "2026-03-01", "2026-03-31", 7, 8),
                          r.income_statement);
         }},
        {"cash flow",
         [&](FakeJournalRepository& r) {
             return check(journal_service::get_cash_flow(r, "2026-03-01", "2026-03-31", 1, 2), r.cash_flow);
         }},
        {"equity statement",
         [&](FakeJournalRepository& r) {
             return check(journal_service::get_equity_statement(r, "2026-03-01", "2026-03-31"), r.equity_statement);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case runs twice on the same repository. The first run has no failure and expects
        // the canned reply; the second has disk_failure set and expects that exact error back.
        journal.fail_with.reset();
        EXPECT_EQ(c.call(journal), std::nullopt);
        journal.fail_with = disk_failure;
        EXPECT_EQ(c.call(journal), disk_failure);
    }
}

TEST_F(JournalServiceTest, AnUnknownEntryIsNoneNotAnError) {
    auto result = journal_service::get_journal_entry_detail(journal, 404);
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, std::nullopt);
    // An unknown id is still asked of the repository once, and its empty answer becomes a
    // successful none.
    EXPECT_EQ(journal.entry_ids_asked, std::vector<std::int64_t>{404});
}

TEST_F(JournalServiceTest, StatementsReceiveTheirArgumentsUnchanged) {
    // The end date lies before the start date and the call still succeeds, so the service does not
    // check that statement periods are in order. The second call shows an absent discount account
    // is passed on as absent.
    ASSERT_TRUE(journal_service::get_income_statement(journal, "2026-03-01", "2026-02-01", 7, 8));
    ASSERT_TRUE(journal_service::get_income_statement(journal, "2026-01-01", "2026-12-31", 7, std::nullopt));
    ASSERT_EQ(journal.income_statement_calls.size(), 2u);
    EXPECT_EQ(journal.income_statement_calls[0].start_date, "2026-03-01");
    EXPECT_EQ(journal.income_statement_calls[0].end_date, "2026-02-01");
    EXPECT_EQ(journal.income_statement_calls[0].cogs_account_id, 7);
    EXPECT_EQ(journal.income_statement_calls[0].discount_account_id, 8);
    EXPECT_EQ(journal.income_statement_calls[1].discount_account_id, std::nullopt);

    ASSERT_TRUE(journal_service::get_cash_flow(journal, "2026-03-01", "2026-03-31", 1, 2));
    // The same cash account given twice reaches the repository as a repeated pair, not
    // deduplicated.
    ASSERT_TRUE(journal_service::get_cash_flow(journal, "2026-03-01", "2026-03-31", 4, 4));
    ASSERT_EQ(journal.cash_flow_calls.size(), 2u);
    EXPECT_EQ(journal.cash_flow_calls[0].cash_account_ids, (std::vector<std::int64_t>{1, 2}));
    EXPECT_EQ(journal.cash_flow_calls[1].cash_account_ids, (std::vector<std::int64_t>{4, 4}));
    EXPECT_EQ(journal.cash_flow_calls[1].start_date, "2026-03-01");
    EXPECT_EQ(journal.cash_flow_calls[1].end_date, "2026-03-31");

    ASSERT_TRUE(journal_service::get_balance_sheet(journal, "2026-03-31"));
    EXPECT_EQ(journal.balance_sheet_dates, std::vector<std::string>{"2026-03-31"});
    ASSERT_TRUE(journal_service::get_equity_statement(journal, "2026-01-01", "2026-03-31"));
    EXPECT_EQ(journal.equity_statement_periods,
              (std::vector<std::pair<std::string, std::string>>{{"2026-01-01", "2026-03-31"}}));
    ASSERT_TRUE(journal_service::get_account_ledger(journal, 6));
    EXPECT_EQ(journal.account_ids_asked, std::vector<std::int64_t>{6});
}

}  // namespace
}  // namespace shop
