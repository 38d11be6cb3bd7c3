// The settings record's validation and saves, and the seeding of the standard
// chart of accounts.
#include "services/settings_service.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "fakes/fake_account_repository.hpp"
#include "fakes/fake_settings_repository.hpp"

namespace shop {
namespace {

using testing::FakeAccountRepository;
using testing::FakeSettingsRepository;

// Builds `times` copies of `piece` by plain appending, so the result counts bytes, not characters.
// A count of zero or less gives an empty string. With a two-byte piece such as "é", `repeat("é",
// 20)` is 40 bytes but 20 characters, which is how the label-length cases tell byte counting from
// character counting.
std::string repeat(std::string_view piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

// Each test gets a fresh fixture: an account fake holding one account of each of the five types,
// and a settings fake. The ids are whatever the fake's `add` hands back, so the tests refer to
// them only through these members.
class SettingsServiceTest : public ::testing::Test {
protected:
    FakeAccountRepository accounts;
    FakeSettingsRepository settings;
    // These initialisers call `accounts.add`, so they depend on `accounts` being declared above
    // them; members are initialised in declaration order, and moving `accounts` below would call
    // into an unconstructed object.
    std::int64_t asset = accounts.add("Cash", AccountType::Asset);
    std::int64_t liability = accounts.add("Accounts Payable", AccountType::Liability);
    std::int64_t income = accounts.add("Sales Revenue", AccountType::Income);
    std::int64_t expense = accounts.add("Rent", AccountType::Expense);
    std::int64_t equity = accounts.add("Owner's Equity", AccountType::Equity);
    // Only five accounts are added, and the tests rely on 999 not being one of their ids, so any
    // setting pointed at it must fail the lookup.
    static constexpr std::int64_t missing = 999;

    // Every checked default set to an account of the right type.
    AppSettings complete_settings() const {
        // Only the seven checked defaults are filled. The cost-of-goods, discount, general-expense
        // and opening-balance-equity defaults, and the tax fields, keep whatever `AppSettings{}`
        // gives them.
        AppSettings record;
        record.default_cash_account_id = asset;
        record.default_mobile_money_account_id = asset;
        record.default_revenue_account_id = income;
        record.default_ar_account_id = asset;
        record.default_ap_account_id = liability;
        record.default_inventory_account_id = asset;
        record.default_tax_payable_account_id = liability;
        return record;
    }
};

// The default accounts that are checked, with the label and type their messages name.
struct CheckedDefault {
    // A pointer to member, so one loop can read or overwrite whichever optional id a row names
    // through `record.*setting`.
    std::optional<std::int64_t> AppSettings::*setting;
    std::string label;
    std::string type;
};

// The label and type strings are pasted verbatim into the expected error text, so they must match
// the service's wording exactly.
const std::vector<CheckedDefault> checked_defaults{
    {&AppSettings::default_cash_account_id, "Cash payments", "Asset"},
    {&AppSettings::default_mobile_money_account_id, "Mobile money payments", "Asset"},
    {&AppSettings::default_revenue_account_id, "Sales revenue", "Income"},
    {&AppSettings::default_ar_account_id, "Accounts Receivable", "Asset"},
    {&AppSettings::default_ap_account_id, "Accounts Payable", "Liability"},
    {&AppSettings::default_inventory_account_id, "Inventory", "Asset"},
    {&AppSettings::default_tax_payable_account_id, "Tax payable", "Liability"},
};

// Each pass breaks exactly one field of an otherwise valid record, so any error reported can only
// come from that field. The field is tried first with an id that has no account and then with an
// existing account of the wrong type.
TEST_F(SettingsServiceTest, EachCheckedDefaultMustNameAnAccountOfItsType) {
    for (const auto& check : checked_defaults) {
        SCOPED_TRACE(check.label);
        auto record = complete_settings();
        record.*check.setting = missing;
        auto not_found = settings_service::validate_settings(accounts, record);
        ASSERT_FALSE(not_found);
        EXPECT_EQ(not_found.error(), CoreError::invalid_input(check.label + ": account not found"));

        // Rent is an expense, which no checked default may be; an income account
        // stands in for the revenue setting.
        const bool wants_income = check.type == "Income";
        record.*check.setting = wants_income ? expense : income;
        // Worked case for the revenue row: the field holds Rent, and the whole expected text is
        // "Sales revenue must be a Income-type account, but 'Rent' is Expense-type". Every other
        // row gets the Sales Revenue id and ends with "'Sales Revenue' is Income-type".
        const std::string wrong = wants_income ? "'Rent' is Expense-type" : "'Sales Revenue' is Income-type";
        auto wrong_type = settings_service::validate_settings(accounts, record);
        ASSERT_FALSE(wrong_type);
        EXPECT_EQ(wrong_type.error(),
                  CoreError::invalid_input(check.label + " must be a " + check.type + "-type account, but " + wrong));
    }
    // Run after the loop to show that the unaltered record passes, so the refusals above came from
    // the single changed field.
    EXPECT_TRUE(settings_service::validate_settings(accounts, complete_settings()));
}

// Each case starts from `complete_settings`, applies one change and calls `update_settings` on a
// new store. An empty refusal means exactly one save. Any other text must be the exact error, with
// no save and the store left at its default record.
TEST_F(SettingsServiceTest, UpdateAcceptsOrRefusesInTheFixedOrder) {
    struct Case {
        std::string name;
        std::function<void(AppSettings&)> change;
        std::string refusal;  // empty: saved
    };
    // The tax rate is in basis points, so the accepted range 0 to 10000 is the 0% to 100% this
    // message names; 500 is 5%.
    const std::string tax_rate = "tax rate must be between 0% and 100%";
    const std::string tax_name = "tax name must be 1 to 20 characters";
    const std::string tax_account = "choose a Tax Payable account before turning tax on";
    // Together the cases fix the order of the checks: accounts, then rate, then label, then the
    // Tax Payable account. The label is measured in characters after trimming, not in bytes: 20
    // "é" (40 bytes) and 20 four-byte letters (80 bytes) pass, while 21 of either width fail.
    const std::vector<Case> cases{
        {"every setting empty is valid", [](AppSettings& s) { s = AppSettings{}; }, ""},
        {"the unchecked defaults are not looked up",
         [](AppSettings& s) {
             // All four point at an id with no account and the record still saves, so
             // `update_settings` does not look these defaults up at all.
             s.default_cogs_account_id = missing;
             s.default_discount_account_id = missing;
             s.default_general_expense_account_id = missing;
             s.default_opening_balance_equity_account_id = missing;
         },
         ""},
        {"an account of any type may be the opening-balance equity default",
         [this](AppSettings& s) { s.default_opening_balance_equity_account_id = equity; }, ""},
        {"the first failed check wins",
         [](AppSettings& s) {
             // Three faults at once, yet only the account error comes back, so the account checks
             // run before any tax check and the first failure ends validation.
             s.default_cash_account_id = missing;
             s.tax_rate_bps = -1;
             s.tax_label = "";
         },
         "Cash payments: account not found"},
        {"rate 0 is accepted", [](AppSettings& s) { s.tax_rate_bps = 0; }, ""},
        {"rate 10000 is accepted", [](AppSettings& s) { s.tax_rate_bps = 10000; }, ""},
        {"rate 10001 is refused", [](AppSettings& s) { s.tax_rate_bps = 10001; }, tax_rate},
        {"rate -1 is refused", [](AppSettings& s) { s.tax_rate_bps = -1; }, tax_rate},
        {"the rate is checked before the label",
         [](AppSettings& s) {
             // Both the rate and the label are bad, and the rate message wins.
             s.tax_rate_bps = 10001;
             s.tax_label = "";
         },
         tax_rate},
        {"an empty label is refused", [](AppSettings& s) { s.tax_label = ""; }, tax_name},
        {"a label of blanks only is refused", [](AppSettings& s) { s.tax_label = " \t  "; }, tax_name},
        {"20 characters are accepted", [](AppSettings& s) { s.tax_label = repeat("V", 20); }, ""},
        {"21 characters are refused", [](AppSettings& s) { s.tax_label = repeat("V", 21); }, tax_name},
        {"20 two-byte characters are accepted", [](AppSettings& s) { s.tax_label = repeat("é", 20); }, ""},
        {"21 two-byte characters are refused", [](AppSettings& s) { s.tax_label = repeat("é", 21); }, tax_name},
        {"20 four-byte characters are accepted", [](AppSettings& s) { s.tax_label = repeat("𝐕", 20); }, ""},
        {"blanks around 20 characters do not count",
         [](AppSettings& s) { s.tax_label = "  " + repeat("V", 20) + "  "; }, ""},
        {"tax on without a Tax Payable account is refused",
         [](AppSettings& s) {
             // A rate of 500 turns tax on, and with no Tax Payable default the save is refused.
             // The next case shows that the same gap at rate 0 is accepted.
             s.tax_rate_bps = 500;
             s.default_tax_payable_account_id.reset();
         },
         tax_account},
        {"tax off without a Tax Payable account is accepted",
         [](AppSettings& s) {
             s.tax_rate_bps = 0;
             s.default_tax_payable_account_id.reset();
         },
         ""},
        {"the label is checked before the Tax Payable account",
         [](AppSettings& s) {
             // The label and the Tax Payable account both fail, and the label message is reported,
             // so the label is checked first.
             s.tax_rate_bps = 500;
             s.default_tax_payable_account_id.reset();
             s.tax_label = "";
         },
         tax_name},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new store for each case, so `saves` starts empty and `stored` starts at
        // `AppSettings{}` for every comparison below.
        FakeSettingsRepository store;
        auto record = complete_settings();
        c.change(record);
        auto result = settings_service::update_settings(store, accounts, record);
        if (c.refusal.empty()) {
            // Streaming the error's display text makes an unexpected refusal readable in the test
            // output.
            ASSERT_TRUE(result) << result.error().display();
            EXPECT_EQ(store.saves.size(), 1u);
        } else {
            ASSERT_FALSE(result);
            EXPECT_EQ(result.error(), CoreError::invalid_input(c.refusal));
            EXPECT_TRUE(store.saves.empty());
            // Equal to a default record means the refused update wrote nothing back, not even
            // partly.
            EXPECT_EQ(store.stored, AppSettings{});
        }
    }
}

// Any account lookup would return the failure, yet validating an all-empty record succeeds, so
// validation reads the repository only for ids that are set.
TEST_F(SettingsServiceTest, EmptySettingsNeverReachTheAccounts) {
    accounts.fail_with = CoreError::repository("database is locked");
    EXPECT_TRUE(settings_service::validate_settings(accounts, AppSettings{}));
}

// `update_settings` must read the stored record first. It takes `logo_path` and
// `device_identifier` from storage and ignores the request's values for them, while every other
// field is saved as sent.
TEST_F(SettingsServiceTest, UpdateTrimsTheLabelAndKeepsStoredLogoAndIdentifier) {
    settings.stored.logo_path = "/data/business_logo.png";
    settings.stored.device_identifier = "0b6c1f7e-3a54-4c39-9a77-2f1d2f0f6a11";
    auto record = complete_settings();
    // Leading tab, no-break space and ideographic space, and trailing newline, are all stripped,
    // so the trim covers Unicode white space and not only ASCII blanks.
    record.tax_label = " \t\u00a0Sales tax\u3000\n";
    record.tax_rate_bps = 500;
    record.business_name = "Hodan Traders";
    record.logo_path = "/etc/passwd";
    record.device_identifier = "ffffffff-0000-4000-8000-000000000000";

    ASSERT_TRUE(settings_service::update_settings(settings, accounts, record));

    // The expected save is the request with only the trimmed label and the two stored fields
    // replaced.
    auto expected = record;
    expected.tax_label = "Sales tax";
    expected.logo_path = "/data/business_logo.png";
    expected.device_identifier = "0b6c1f7e-3a54-4c39-9a77-2f1d2f0f6a11";
    ASSERT_EQ(settings.saves.size(), 1u);
    EXPECT_EQ(settings.saves[0], expected);

    // A request without a logo does not clear the stored one either.
    record.logo_path.reset();
    // Even with the request's logo empty, the save carries the stored path.
    ASSERT_TRUE(settings_service::update_settings(settings, accounts, record));
    EXPECT_EQ(settings.saves.back().logo_path, "/data/business_logo.png");
}

// Each case resets both fakes, breaks one step (the account lookup during validation, the load of
// the stored record, or the save) and expects that exact `CoreError` back with no save recorded.
TEST_F(SettingsServiceTest, RepositoryFailuresComeBackUnchanged) {
    const auto failure = CoreError::repository("disk I/O error");
    struct Case {
        std::string name;
        std::function<void()> break_it;
    };
    const std::vector<Case> cases{
        {"account lookup", [&] { accounts.fail_with = failure; }},
        {"load", [&] { settings.load_fails_with = failure; }},
        {"save", [&] { settings.save_fails_with = failure; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture's fakes live across loop passes, so the previous case's failure flag is
        // cleared first. The five accounts themselves stay.
        accounts.fail_with.reset();
        settings = FakeSettingsRepository{};
        c.break_it();
        auto result = settings_service::update_settings(settings, accounts, complete_settings());
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), failure);
        EXPECT_TRUE(settings.saves.empty());
    }
    // `get_settings` hands a load failure back unchanged as well.
    settings = FakeSettingsRepository{};
    settings.load_fails_with = failure;
    EXPECT_EQ(settings_service::get_settings(settings).error(), failure);
}

// The loaded record is returned as stored, including a custom tax label.
TEST_F(SettingsServiceTest, GetSettingsReturnsTheStoredRecord) {
    settings.stored = complete_settings();
    settings.stored.tax_label = "VAT";
    EXPECT_EQ(settings_service::get_settings(settings), settings.stored);
}

TEST_F(SettingsServiceTest, SetLogoPathStoresTheLogoAloneWhateverTheOtherSettingsHold) {
    // Settings that a whole save would refuse are neither checked nor written
    // back: the logo does not depend on them.
    settings.stored = complete_settings();
    // An inventory default pointing at no account, which a full update would refuse.
    settings.stored.default_inventory_account_id = missing;
    auto before = settings.stored;

    ASSERT_TRUE(settings_service::set_logo_path(settings, "/data/business_logo.jpg"));
    EXPECT_EQ(settings.logo_saves, std::vector<std::string>{"/data/business_logo.jpg"});
    EXPECT_TRUE(settings.saves.empty());
    // No load and no whole-record save: the logo goes through a separate store call that does not
    // read the record first.
    EXPECT_EQ(settings.loads, 0);
    before.logo_path = "/data/business_logo.jpg";
    // Apart from the logo, the stored record still holds the invalid inventory id, so nothing else
    // was touched.
    EXPECT_EQ(settings.stored, before);

    const CoreError failure = CoreError::repository("disk I/O error");
    // The same failure flag also fails logo saves. The error comes back unchanged and the earlier
    // logo stays.
    settings.save_fails_with = failure;
    EXPECT_EQ(settings_service::set_logo_path(settings, "/data/business_logo.png").error(), failure);
    EXPECT_EQ(settings.stored.logo_path, "/data/business_logo.jpg");
}

// The standard accounts in creation order, with the setting each fills.
struct StandardAccount {
    std::string name;
    AccountType type;
    std::optional<std::int64_t> AppSettings::*setting;
};

// There are eleven entries, in the order the seeding must create them. From an empty fake the test
// expects the entry at index i to receive id i + 1, so reordering this list changes which id each
// setting gets.
const std::vector<StandardAccount> standard_accounts{
    {"Cash", AccountType::Asset, &AppSettings::default_cash_account_id},
    {"Mobile Money", AccountType::Asset, &AppSettings::default_mobile_money_account_id},
    {"Accounts Receivable", AccountType::Asset, &AppSettings::default_ar_account_id},
    {"Inventory", AccountType::Asset, &AppSettings::default_inventory_account_id},
    {"Accounts Payable", AccountType::Liability, &AppSettings::default_ap_account_id},
    {"Sales Revenue", AccountType::Income, &AppSettings::default_revenue_account_id},
    {"Cost of Goods Sold", AccountType::Expense, &AppSettings::default_cogs_account_id},
    {"Sales Discounts", AccountType::Expense, &AppSettings::default_discount_account_id},
    {"General Expenses", AccountType::Expense, &AppSettings::default_general_expense_account_id},
    {"Owner's Equity", AccountType::Equity, &AppSettings::default_opening_balance_equity_account_id},
    {"Tax Payable", AccountType::Liability, &AppSettings::default_tax_payable_account_id},
};

// Unlike the settings fixture, both fakes start empty, so every account here is one the seeding
// created, except those a test adds itself.
class SeedChartOfAccountsTest : public ::testing::Test {
protected:
    FakeAccountRepository accounts;
    FakeSettingsRepository settings;

    // Only accounts created through the repository by the code under test are recorded in
    // `created`; accounts a test puts in with `add` are not, which is why the reuse tests expect
    // ten creations rather than eleven.
    std::vector<std::string> created_names() const {
        std::vector<std::string> names;
        for (const auto& account : accounts.created) names.push_back(account.name);
        return names;
    }
};

// From an empty chart, one run creates all eleven accounts with no id yet and true as the last
// field. It then saves one record whose eleven defaults hold the new ids. The stored logo is
// carried into that save.
TEST_F(SeedChartOfAccountsTest, AnEmptyChartGetsTheElevenAccountsAndEverySetting) {
    settings.stored.logo_path = "/data/business_logo.png";
    ASSERT_TRUE(settings_service::seed_default_chart_of_accounts(accounts, settings));

    ASSERT_EQ(accounts.created.size(), standard_accounts.size());
    AppSettings expected;
    expected.logo_path = "/data/business_logo.png";
    for (std::size_t i = 0; i < standard_accounts.size(); ++i) {
        SCOPED_TRACE(standard_accounts[i].name);
        // Worked numbers: Cash at index 0 gets id 1, and Tax Payable at index 10 gets id 11.
        const auto id = static_cast<std::int64_t>(i + 1);
        EXPECT_EQ(accounts.created[i],
                  (Account{std::nullopt, standard_accounts[i].name, standard_accounts[i].type, std::nullopt, true}));
        expected.*standard_accounts[i].setting = id;
    }
    ASSERT_EQ(settings.saves.size(), 1u);
    EXPECT_EQ(settings.saves[0], expected);
}

// The second run finds every name already present and every setting already filled, so it creates
// nothing and leaves the stored record as it was.
TEST_F(SeedChartOfAccountsTest, ASecondRunCreatesNothing) {
    ASSERT_TRUE(settings_service::seed_default_chart_of_accounts(accounts, settings));
    const auto first = settings.stored;
    // Clearing the log makes the check below count the second run alone.
    accounts.created.clear();

    ASSERT_TRUE(settings_service::seed_default_chart_of_accounts(accounts, settings));
    EXPECT_TRUE(accounts.created.empty());
    EXPECT_EQ(settings.stored, first);
}

// An existing "cash" in lower case counts as the Cash account. Ten accounts are created, none
// named "Cash", and the cash default takes the existing id.
TEST_F(SeedChartOfAccountsTest, ReusesAnAccountWhoseNameDiffersOnlyInCase) {
    const auto cash = accounts.add("cash", AccountType::Asset);
    ASSERT_TRUE(settings_service::seed_default_chart_of_accounts(accounts, settings));
    EXPECT_EQ(accounts.created.size(), 10u);
    const auto names = created_names();
    EXPECT_EQ(std::count(names.begin(), names.end(), "Cash"), 0);
    EXPECT_EQ(settings.stored.default_cash_account_id, cash);
}

// An already chosen default is not overwritten. Account creation does not depend on the settings,
// though, so "Cash" is still created next to "Till".
TEST_F(SeedChartOfAccountsTest, KeepsASettingThatIsAlreadyChosen) {
    const auto till = accounts.add("Till", AccountType::Asset);
    settings.stored.default_cash_account_id = till;
    ASSERT_TRUE(settings_service::seed_default_chart_of_accounts(accounts, settings));
    EXPECT_EQ(accounts.created.size(), 11u);  // "Cash" is still created
    EXPECT_EQ(settings.stored.default_cash_account_id, till);
}

// An existing "Cash" of Expense type is reused by name and then fails the type check. The message
// uses the setting's label, not the account name. By then the other ten accounts are already made,
// and no settings are saved.
TEST_F(SeedChartOfAccountsTest, AWrongTypedExistingAccountFailsAndSavesNothing) {
    accounts.add("Cash", AccountType::Expense);
    auto result = settings_service::seed_default_chart_of_accounts(accounts, settings);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(),
              CoreError::invalid_input("Cash payments must be a Asset-type account, but 'Cash' is Expense-type"));
    EXPECT_EQ(accounts.created.size(), 10u);  // the run's other accounts stay
    EXPECT_TRUE(settings.saves.empty());
}

// The fake lets three creates succeed and fails the fourth. Creation follows list order and stops
// at the first failure, leaving the first three. `loads` stays 0 because settings are not read
// until every account exists.
TEST_F(SeedChartOfAccountsTest, AFailedCreateStopsAtOnceAndKeepsEarlierAccounts) {
    accounts.creates_before_failure = 3;
    auto result = settings_service::seed_default_chart_of_accounts(accounts, settings);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), accounts.create_fails_with);
    EXPECT_EQ(created_names(), (std::vector<std::string>{"Cash", "Mobile Money", "Accounts Receivable"}));
    EXPECT_EQ(settings.loads, 0);
    EXPECT_TRUE(settings.saves.empty());
}

// The existing accounts are listed before anything is created, and a failed listing ends the run
// with that error.
TEST_F(SeedChartOfAccountsTest, AFailedListCreatesNothing) {
    accounts.fail_with = CoreError::repository("database is locked");
    auto result = settings_service::seed_default_chart_of_accounts(accounts, settings);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), *accounts.fail_with);
    EXPECT_TRUE(accounts.created.empty());
    EXPECT_TRUE(settings.saves.empty());
}

// `find_or_create_account` scans the given list in order and returns the first account whose whole
// name matches with only ASCII letters folded; type and the last field are ignored. If nothing
// matches, it creates an account with the wanted name exactly as given and returns the new id.
TEST(FindOrCreateAccount, MatchesTheWholeNameIgnoringOnlyAsciiCase) {
    const std::vector<Account> existing{
        {7, "CASH", AccountType::Expense, std::nullopt, false},
        {8, "cash", AccountType::Asset, std::nullopt, true},
        {9, "Caf\xc3\xa9", AccountType::Asset, std::nullopt, true},  // "Café"
    };
    struct Case {
        std::string name;
        std::string wanted;
        std::optional<std::int64_t> found;  // none: a new account is created
    };
    const std::vector<Case> cases{
        {"the first match wins, whatever its type or state", "Cash", 7},
        {"a trailing blank is a different name", "Cash ", std::nullopt},
        {"a prefix is a different name", "Cas", std::nullopt},
        {"ASCII letters around a non-ASCII one", "CAF\xc3\xa9", 9},
        {"non-ASCII letters must match byte for byte", "Caf\xc3\x89", std::nullopt},  // "CafÉ"
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeAccountRepository accounts;
        // Starting the fake's ids at 100 keeps a newly created id apart from the listed 7, 8 and
        // 9.
        accounts.next_id = 100;
        auto id = settings_service::find_or_create_account(existing, accounts, c.wanted, AccountType::Asset);
        ASSERT_TRUE(id);
        if (c.found) {
            EXPECT_EQ(*id, *c.found);
            EXPECT_TRUE(accounts.created.empty());
        } else {
            EXPECT_EQ(*id, 100);
            EXPECT_EQ(accounts.created,
                      (std::vector<Account>{{std::nullopt, c.wanted, AccountType::Asset, std::nullopt, true}}));
        }
    }
}

// The label a new record gets when none is set.
TEST(DefaultTaxLabel, IsTax) { EXPECT_EQ(settings_service::default_tax_label(), "Tax"); }

}  // namespace
}  // namespace shop
