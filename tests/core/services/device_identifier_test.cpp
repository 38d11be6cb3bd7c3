// The installation's device identifier: made once as a version-4 UUID,
// stored without the settings validation, and never replaced afterwards.
#include <gtest/gtest.h>

#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "fakes/fake_settings_repository.hpp"
#include "services/settings_service.hpp"

namespace shop {
namespace {

using settings_service::ensure_device_identifier;
using testing::FakeSettingsRepository;

// Accepts only the lowercase 8-4-4-4-12 hex form, with 4 as the version digit and 8, 9, a or b
// opening the fourth group.
bool is_version_4_uuid(const std::string& text) {
    static const std::regex form("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    return std::regex_match(text, form);
}

// Settings the settings screen would refuse: the identifier is stored anyway.
AppSettings unsaveable_settings(std::optional<std::string> identifier) {
    AppSettings record;
    record.business_name = "Hodan Traders";
    record.tax_rate_bps = 20000;
    record.default_cash_account_id = 999;
    record.device_identifier = std::move(identifier);
    return record;
}

// An identifier already stored is returned as it is; only a missing one makes a new one. A new one
// goes through the identifier-only save, so the invalid fields around it are never put to the
// general save.
TEST(EnsureDeviceIdentifier, ReturnsAStoredIdentifierOrStoresANewOne) {
    struct Case {
        const char* name;
        std::optional<std::string> stored;
        bool makes_one;
    };
    const std::vector<Case> cases{
        {"none stored", std::nullopt, true},
        {"one stored", "install-1", false},
        // Whatever its text: an empty identifier is still the installation's.
        {"an empty one stored", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSettingsRepository settings;
        settings.stored = unsaveable_settings(c.stored);

        auto first = ensure_device_identifier(settings);
        ASSERT_TRUE(first) << first.error().display();
        if (c.makes_one) {
            EXPECT_TRUE(is_version_4_uuid(*first)) << *first;
            // Only the identifier is written; the rest of the record stays as stored.
            EXPECT_EQ(settings.identifier_saves, std::vector<std::string>{*first});
            EXPECT_EQ(settings.stored, unsaveable_settings(*first));
        } else {
            EXPECT_EQ(*first, *c.stored);
            EXPECT_TRUE(settings.identifier_saves.empty());
        }
        // saves records calls to the general settings save, which must stay empty in every case.
        EXPECT_TRUE(settings.saves.empty());

        // Later calls find it and write nothing more.
        const auto saves = settings.identifier_saves.size();
        auto second = ensure_device_identifier(settings);
        ASSERT_TRUE(second);
        EXPECT_EQ(*second, *first);
        EXPECT_EQ(settings.identifier_saves.size(), saves);
    }
}

// The identifier write must touch only that field. Otherwise the copy taken at load time would
// overwrite a settings save that lands between the load and the write.
TEST(EnsureDeviceIdentifier, ASettingsSaveMadeWhileTheIdentifierIsMadeIsKept) {
    FakeSettingsRepository settings;
    settings.stored = unsaveable_settings(std::nullopt);
    // Between the load and the write, the settings screen saves a new name.
    settings.after_load = [&] {
        // Cleared first, so the hook fires on the first load only.
        settings.after_load = nullptr;
        settings.stored.business_name = "Hodan Traders Ltd";
        settings.stored.tax_rate_bps = 500;
    };
    auto made = ensure_device_identifier(settings);
    ASSERT_TRUE(made) << made.error().display();
    EXPECT_EQ(settings.stored.business_name, "Hodan Traders Ltd");
    EXPECT_EQ(settings.stored.tax_rate_bps, 500);
    EXPECT_EQ(settings.stored.device_identifier, *made);
}

// If another caller stores an identifier between the load and the write, that identifier is
// returned and stays stored. The one made here is never written over it.
TEST(EnsureDeviceIdentifier, AnIdentifierStoredByAnotherCallerMeanwhileIsTheOneReturned) {
    FakeSettingsRepository settings;
    settings.after_load = [&] {
        settings.after_load = nullptr;
        settings.stored.device_identifier = "made-by-the-bug-report";
    };
    EXPECT_EQ(ensure_device_identifier(settings), "made-by-the-bug-report");
    EXPECT_EQ(settings.stored.device_identifier, "made-by-the-bug-report");
}

// A failed load or save comes back unchanged and leaves no identifier stored, so the next
// successful call makes and stores a fresh one.
TEST(EnsureDeviceIdentifier, AFailedLoadOrSaveIsReturnedAndNothingIsRemembered) {
    FakeSettingsRepository settings;
    settings.load_fails_with = CoreError::repository("database is locked");
    EXPECT_EQ(ensure_device_identifier(settings), std::unexpected(CoreError::repository("database is locked")));
    EXPECT_TRUE(settings.identifier_saves.empty());

    settings.load_fails_with.reset();
    settings.save_fails_with = CoreError::repository("disk I/O error");
    EXPECT_EQ(ensure_device_identifier(settings), std::unexpected(CoreError::repository("disk I/O error")));
    // The failed save must not leave the made identifier in the record.
    EXPECT_EQ(settings.stored.device_identifier, std::nullopt);

    settings.save_fails_with.reset();
    auto made = ensure_device_identifier(settings);
    ASSERT_TRUE(made);
    EXPECT_EQ(settings.stored.device_identifier, *made);
}

// 500 calls, each with a fresh repository, must each give a well-formed identifier with no two
// alike, which a fixed or repeating generator would fail.
TEST(EnsureDeviceIdentifier, EveryNewIdentifierIsAVersion4UuidOfItsOwn) {
    std::set<std::string> seen;
    for (int i = 0; i < 500; ++i) {
        FakeSettingsRepository settings;
        auto made = ensure_device_identifier(settings);
        ASSERT_TRUE(made);
        ASSERT_TRUE(is_version_4_uuid(*made)) << *made;
        EXPECT_TRUE(seen.insert(*made).second) << *made;
    }
}

}  // namespace
}  // namespace shop
