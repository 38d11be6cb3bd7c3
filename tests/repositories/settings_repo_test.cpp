// The settings repository against a freshly opened database.
#include "repositories/settings_repo.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The shared helpers also read the database tests' fixtures, which these
// tests do not use.
#include "db/db_test_support.hpp"
#include "db/open_database.hpp"
#include "repositories/account_repo.hpp"

namespace shop {
namespace {

// Each test builds its own temporary folder, shared connection and repository. The settings row
// therefore starts untouched. Members are built in declaration order, so the folder exists before
// the connection opens in it, and the connection exists before the repository takes it.
class SettingsRepoTest : public ::testing::Test {
protected:
    // Changes made behind the repository's back, as another program could.
    void exec(const std::string& sql) {
        // Runs raw SQL on the same shared connection the repository holds. The next repository
        // call sees the change with no reload.
        shared_.with_connection([&](db::Connection& c) { db::testing::exec(c, sql); });
    }
    std::int64_t settings_rows() {
        // Counts the rows directly, so a test can show that a failed write did not insert a
        // replacement row.
        return shared_.with_connection(
            [](db::Connection& c) { return db::testing::int_of(c, "SELECT COUNT(*) FROM app_settings"); });
    }
    AppSettings load() {
        auto settings = repo_.load_settings();
        // Throws instead of asserting so the helper can return a value. Google Test reports an
        // exception that escapes a test body as a failure of that test.
        if (!settings) throw std::runtime_error(settings.error().message);
        return *settings;
    }
    void save(const AppSettings& settings) {
        auto saved = repo_.save_settings(settings);
        // On failure, ASSERT_TRUE returns only from this helper. The calling test then goes on to
        // its next line.
        ASSERT_TRUE(saved) << saved.error().message;
    }
    std::int64_t account(const std::string& name) {
        // Creates a real asset account through AccountRepo on the shared connection and returns
        // its id. The account fields of the settings then point at rows that exist.
        auto id = AccountRepo(shared_).create_account(Account{std::nullopt, name, AccountType::Asset, {}, true});
        if (!id) throw std::runtime_error(id.error().message);
        return *id;
    }

    // Every field set, each account field to a different account, so a
    // column swapped with its neighbour shows.
    AppSettings full_record() {
        AppSettings s;
        s.default_cash_account_id = account("Cash");
        s.default_mobile_money_account_id = account("Mobile money");
        s.default_revenue_account_id = account("Sales");
        s.default_ar_account_id = account("Receivable");
        s.default_usd_to_sos_rate = 27.5;
        s.low_stock_threshold = 4;
        s.default_ap_account_id = account("Payable");
        s.default_inventory_account_id = account("Inventory");
        s.default_cogs_account_id = account("Cost of goods sold");
        s.logo_path = "/data/business_logo.png";
        s.business_name = "Hodan's Shop";
        s.default_discount_account_id = account("Discounts");
        s.default_general_expense_account_id = account("General expenses");
        s.business_address = "Main Road 4";
        s.business_phone = "+252 61 000 0000";
        s.tax_id = "TIN-0042";
        s.default_opening_balance_equity_account_id = account("Opening balance equity");
        s.device_identifier = "5f0c7f44-0b7e-4f39-9a53-6d2b0f0e9c11";
        s.tax_rate_bps = 500;
        s.tax_label = "VAT";
        s.default_tax_payable_account_id = account("Tax payable");
        return s;
    }

    db::testing::TempFolder folder_;
    db::SharedConnection shared_ = db::testing::open_fresh_shared(folder_.path());
    // The repository under test shares the fixture's connection with the helpers above.
    SettingsRepo repo_{shared_};
};

TEST_F(SettingsRepoTest, AFreshDatabaseHasNothingSetAndTheDefaultTax) {
    const AppSettings expected;  // every optional none, rate 0, label "Tax"
    EXPECT_EQ(load(), expected);
    // Comparing with a default-built AppSettings would still pass if the struct default and the
    // stored default changed together. This line pins the label text itself.
    EXPECT_EQ(load().tax_label, "Tax");
}

TEST_F(SettingsRepoTest, EveryFieldRoundTrips) {
    const AppSettings full = full_record();
    save(full);
    EXPECT_EQ(load(), full);

    // Clearing every field but the identifier clears it in the database too.
    AppSettings cleared;
    cleared.tax_rate_bps = -5;  // stored as given: the service validates
    // An empty label is stored and read back empty; it is not replaced by the default label.
    cleared.tax_label = "";
    save(cleared);
    AppSettings expected = cleared;
    // The device identifier is the one field that survives: a save that gives none keeps the
    // stored value.
    expected.device_identifier = full.device_identifier;
    EXPECT_EQ(load(), expected);
}

TEST_F(SettingsRepoTest, TheDeviceIdentifierIsKeptReplacedButNeverCleared) {
    AppSettings settings;
    settings.device_identifier = "first-identifier";
    save(settings);

    struct Case {
        const char* label;
        std::optional<std::string> given;
        const char* stored;
    };
    // The cases run in order on one shared settings value, so each expected identifier depends on
    // what the step before stored.
    const std::vector<Case> cases = {
        {"none keeps the stored one", std::nullopt, "first-identifier"},
        {"a new one replaces it", "second-identifier", "second-identifier"},
        {"none again keeps the new one", std::nullopt, "second-identifier"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        settings.device_identifier = c.given;
        // The business name changes on every round, which shows the rest of the row is still
        // written in the same save that keeps the identifier.
        settings.business_name = std::string("Shop ") + c.label;
        save(settings);
        const AppSettings loaded = load();
        EXPECT_EQ(loaded.device_identifier, c.stored);
        EXPECT_EQ(loaded.business_name, settings.business_name);
    }
}

TEST_F(SettingsRepoTest, TheStoredLogoPathIsReplacedByWhatIsGiven) {
    AppSettings settings;
    settings.logo_path = "/data/business_logo.jpg";
    save(settings);
    // Unlike the device identifier, a logo path of none clears the stored path.
    settings.logo_path.reset();
    save(settings);
    EXPECT_EQ(load().logo_path, std::nullopt);
}

TEST_F(SettingsRepoTest, TheLogoPathIsSavedAloneBesideEveryOtherField) {
    AppSettings full = full_record();
    save(full);
    // Comparing the whole record afterwards shows that save_logo_path touched no column besides
    // the logo path.
    ASSERT_TRUE(repo_.save_logo_path("/data/business_logo.jpeg"));
    full.logo_path = "/data/business_logo.jpeg";
    EXPECT_EQ(load(), full);
}

TEST_F(SettingsRepoTest, TheDeviceIdentifierIsStoredAloneAndOnlyWhileThereIsNone) {
    AppSettings full = full_record();
    // The record is saved with no identifier, so the first store below finds none and writes its
    // own.
    full.device_identifier.reset();
    save(full);
    auto first = repo_.store_device_identifier("install-1");
    ASSERT_TRUE(first) << first.error().message;
    EXPECT_EQ(*first, "install-1");
    // A second maker gets the first one's identifier and changes nothing.
    auto second = repo_.store_device_identifier("install-2");
    ASSERT_TRUE(second) << second.error().message;
    EXPECT_EQ(*second, "install-1");
    full.device_identifier = "install-1";
    EXPECT_EQ(load(), full);

    // With the row gone, store_device_identifier fails instead of recreating the row.
    exec("DELETE FROM app_settings");
    EXPECT_EQ(repo_.store_device_identifier("install-3"),
              std::unexpected(CoreError::repository("the settings row is missing")));
}

TEST_F(SettingsRepoTest, TheRateReadsIntegersAndRealsAsFloatingPoint) {
    struct Case {
        const char* stored;
        std::optional<double> read;
    };
    // Stored as an integer, "2" still reads as 2.0. SQL NULL reads as none, and "0" reads as a
    // present 0.0, not as none.
    const std::vector<Case> cases = {{"2", 2.0}, {"27.5", 27.5}, {"NULL", std::nullopt}, {"0", 0.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        // The case text is spliced into the SQL unquoted, so it becomes an integer literal, a real
        // literal or NULL.
        exec(std::string("UPDATE app_settings SET default_usd_to_sos_rate = ") + c.stored);
        EXPECT_EQ(load().default_usd_to_sos_rate, c.read);
    }
}

TEST_F(SettingsRepoTest, ColumnsOfTheWrongKindFailTheLoad) {
    struct Case {
        const char* change;
        const char* message;
    };
    // Each index in the messages is the column's position in the repository's select: the rate is
    // 4, the threshold 5, the business name 10, the tax rate 18 and the label 19.
    const std::vector<Case> cases = {
        {"tax_rate_bps = 'five'", "Invalid column type Text at index: 18, name: tax_rate_bps"},
        {"tax_rate_bps = 5.5", "Invalid column type Real at index: 18, name: tax_rate_bps"},
        {"tax_label = X'54'", "Invalid column type Blob at index: 19, name: tax_label"},
        {"default_usd_to_sos_rate = 'many'", "Invalid column type Text at index: 4, name: default_usd_to_sos_rate"},
        {"low_stock_threshold = 'low'", "Invalid column type Text at index: 5, name: low_stock_threshold"},
        {"business_name = X'00'", "Invalid column type Blob at index: 10, name: business_name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        exec(std::string("UPDATE app_settings SET ") + c.change);
        auto loaded = repo_.load_settings();
        ASSERT_FALSE(loaded);
        EXPECT_EQ(loaded.error(), CoreError::repository(c.message));
        // Resets every column a case can change, so each following case fails on its own change
        // alone.
        exec("UPDATE app_settings SET tax_rate_bps = 0, tax_label = 'Tax', default_usd_to_sos_rate = NULL, "
             "low_stock_threshold = NULL, business_name = NULL");
    }
}

TEST_F(SettingsRepoTest, AnAccountThatDoesNotExistIsRefusedAndNothingChanges) {
    AppSettings settings = full_record();
    save(settings);
    const AppSettings before = load();
    settings.business_name = "Changed";
    // Account 4242 was never created here. The foreign key refusal also discards the business name
    // change, which shows the save is all or nothing.
    settings.default_cogs_account_id = 4242;
    auto saved = repo_.save_settings(settings);
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error(), CoreError::repository("FOREIGN KEY constraint failed"));
    EXPECT_EQ(load(), before);
}

TEST_F(SettingsRepoTest, AMissingRowFailsEveryOperationAndIsNotRecreated) {
    exec("DELETE FROM app_settings");
    auto loaded = repo_.load_settings();
    ASSERT_FALSE(loaded);
    // Loading a deleted row gives the generic no-rows error, while the writes below report the
    // missing settings row by name.
    EXPECT_EQ(loaded.error(), CoreError::repository("Query returned no rows"));

    AppSettings settings;
    settings.business_name = "Lost";
    auto saved = repo_.save_settings(settings);
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error(), CoreError::repository("the settings row is missing"));
    auto logo = repo_.save_logo_path("/data/business_logo.png");
    ASSERT_FALSE(logo);
    EXPECT_EQ(logo.error(), CoreError::repository("the settings row is missing"));
    // No save recreated the deleted row.
    EXPECT_EQ(settings_rows(), 0);
}

}  // namespace
}  // namespace shop
