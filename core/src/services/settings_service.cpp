// Validation and saving of the settings record, and the seeding of the
// standard chart of accounts.
#include "services/settings_service.hpp"

#include <fmt/format.h>
#include <sodium.h>

#include "domain/text.hpp"

#include <array>
#include <cstdint>
#include <mutex>
#include <utility>

namespace shop::settings_service {
namespace {

// A default account whose type the postings that use it depend on.
struct CheckedDefault {
    // Member pointer into AppSettings; validate_settings reads the chosen account id through it as
    // record.*setting.
    std::optional<std::int64_t> AppSettings::*setting;
    // Leads the error text, as in "Inventory: account not found".
    std::string_view label;
    AccountType required;
};

// validate_settings walks this array in order and stops at the first failure, so when two settings
// are wrong only the earlier entry's message is returned.
constexpr std::array<CheckedDefault, 7> checked_defaults{{
    {&AppSettings::default_cash_account_id, "Cash payments", AccountType::Asset},
    {&AppSettings::default_mobile_money_account_id, "Mobile money payments", AccountType::Asset},
    {&AppSettings::default_revenue_account_id, "Sales revenue", AccountType::Income},
    {&AppSettings::default_ar_account_id, "Accounts Receivable", AccountType::Asset},
    {&AppSettings::default_ap_account_id, "Accounts Payable", AccountType::Liability},
    {&AppSettings::default_inventory_account_id, "Inventory", AccountType::Asset},
    {&AppSettings::default_tax_payable_account_id, "Tax payable", AccountType::Liability},
}};

// One account of the standard chart: the name looked up or created, the type a created account
// gets, and the setting it fills when that setting is empty.
struct StandardAccount {
    std::string_view name;
    AccountType type;
    std::optional<std::int64_t> AppSettings::*setting;
};

// The order is the order of creation, so a fresh chart's ids follow it.
constexpr std::array<StandardAccount, 11> standard_accounts{{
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
}};

// Basis points, so 10000 is 100% and 1600 is 16%; 10000 is accepted and 10001 refused.
constexpr std::int64_t max_tax_rate_bps = 10000;
// Measured with count_characters, not with the string's byte size.
constexpr std::size_t max_tax_label_characters = 20;


// Only A to Z are shifted; every other byte, UTF-8 bytes included, is left as it is.
char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Lengths must match first, and nothing is trimmed: "cash" equals "CASH", but "Cash " does not
// equal "Cash".
bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
    }
    return true;
}

// The label is trimmed before it is checked, so "  VAT " is checked and returned as "VAT", and a
// label of only spaces becomes empty and fails the length check.
Result<AppSettings> tidied_and_validated(AccountRepository& accounts, AppSettings record) {
    record.tax_label = trim_white_space(record.tax_label);
    auto valid = validate_settings(accounts, record);
    if (!valid) return std::unexpected(valid.error());
    return record;
}

}  // namespace

Result<AppSettings> get_settings(SettingsRepository& settings) { return settings.load_settings(); }

// Validation comes first, so a refused record causes no load and no save; only after it passes is
// the stored record read to carry its two protected fields over.
Result<void> update_settings(SettingsRepository& settings, AccountRepository& accounts, AppSettings record) {
    auto checked = tidied_and_validated(accounts, std::move(record));
    if (!checked) return std::unexpected(checked.error());
    auto stored = settings.load_settings();
    if (!stored) return std::unexpected(stored.error());
    checked->logo_path = std::move(stored->logo_path);
    checked->device_identifier = std::move(stored->device_identifier);
    return settings.save_settings(*checked);
}

Result<void> set_logo_path(SettingsRepository& settings, const std::string& logo_path) {
    return settings.save_logo_path(logo_path);
}

// The order is the default-account types, then the tax rate, then the label length, then the
// tax-payable requirement. No trimming happens here, unlike in update_settings.
Result<void> validate_settings(AccountRepository& accounts, const AppSettings& record) {
    for (const auto& check : checked_defaults) {
        auto checked = check_account_type(accounts, record.*check.setting, check.required, check.label);
        if (!checked) return checked;
    }
    if (record.tax_rate_bps < 0 || record.tax_rate_bps > max_tax_rate_bps) {
        return invalid_input("tax rate must be between 0% and 100%");
    }
    const auto label_length = count_characters(record.tax_label);
    if (label_length == 0 || label_length > max_tax_label_characters) {
        return invalid_input("tax name must be 1 to 20 characters");
    }
    // A set tax-payable account has already passed its Liability check in the loop above; this
    // check catches only an empty one while the rate is above zero.
    if (record.tax_rate_bps != 0 && !record.default_tax_payable_account_id) {
        return invalid_input("choose a Tax Payable account before turning tax on");
    }
    return {};
}

Result<void> check_account_type(AccountRepository& accounts, std::optional<std::int64_t> account_id,
                                AccountType required, std::string_view label) {
    if (!account_id) return {};
    auto account = accounts.get_account(*account_id);
    // A repository failure is passed on unchanged. An id that finds no account becomes invalid
    // input at the next step.
    if (!account) return std::unexpected(account.error());
    if (!*account) return invalid_input(fmt::format("{}: account not found", label));
    const auto& found = **account;
    if (found.account_type != required) {
        return invalid_input(fmt::format("{} must be a {}-type account, but '{}' is {}-type", label,
                                         display_text(required), found.name, display_text(found.account_type)));
    }
    return {};
}

Result<void> seed_default_chart_of_accounts(AccountRepository& accounts, SettingsRepository& settings) {
    // Read once: every search looks at the chart as it was before the seeding.
    auto existing = accounts.list_accounts();
    if (!existing) return std::unexpected(existing.error());

    // Parallel to standard_accounts: ids[i] belongs to standard_accounts[i].
    std::array<std::int64_t, standard_accounts.size()> ids{};
    for (std::size_t i = 0; i < standard_accounts.size(); ++i) {
        // Accounts created in this loop are not added to existing, so each lookup sees only the
        // chart as it stood before seeding.
        auto id = find_or_create_account(*existing, accounts, standard_accounts[i].name, standard_accounts[i].type);
        if (!id) return std::unexpected(id.error());
        ids[i] = *id;
    }

    auto record = settings.load_settings();
    if (!record) return std::unexpected(record.error());
    for (std::size_t i = 0; i < standard_accounts.size(); ++i) {
        // A reference into the loaded record through the entry's member pointer, so assigning to
        // it changes the record.
        auto& setting = (*record).*standard_accounts[i].setting;
        // A setting the owner already chose stays, even if it names another account.
        if (!setting) setting = ids[i];
    }
    // The save validates as usual. For example, an existing "cash" account of Income type is
    // reused by name, then refused here as a Cash payments default, and any accounts created above
    // remain.
    return update_settings(settings, accounts, std::move(*record));
}

Result<std::int64_t> find_or_create_account(const std::vector<Account>& existing, AccountRepository& accounts,
                                            std::string_view name, AccountType type) {
    for (const auto& account : existing) {
        // The type is not compared: a wrong one is refused by the validation that ends the seeding.
        if (account.id && equal_ignoring_ascii_case(account.name, name)) return *account.id;
    }
    // The name is written as the table spells it, not in the case of any near match.
    return accounts.create_account(Account{std::nullopt, std::string(name), type, std::nullopt, true});
}

std::string default_tax_label() { return shop::default_tax_label; }

namespace {

// Lower-case 8-4-4-4-12 hexadecimal, version nibble 4, variant bits 10.
std::string new_version_4_uuid() {
    // randombytes_buf initialises itself if this fails; the call only picks
    // the best source early.
    [[maybe_unused]] static const int sodium_ready = sodium_init();
    // 16 random bytes, which become 32 hexadecimal digits.
    std::array<std::uint8_t, 16> bytes{};
    randombytes_buf(bytes.data(), bytes.size());
    // Keeps the low nibble and sets the high nibble to 4. For example, 0xA7 becomes 0x47.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);
    // Keeps the low six bits and sets the top two to 10. For example, 0xFF becomes 0xBF.
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
    static constexpr std::string_view digits = "0123456789abcdef";
    std::string text;
    text.reserve(36);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Dashes before bytes 4, 6, 8 and 10 give groups of 8, 4, 4, 4 and 12 digits, 36
        // characters in all.
        if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
        // The high nibble is written first, so byte 0x4F becomes "4f".
        text.push_back(digits[bytes[i] >> 4]);
        text.push_back(digits[bytes[i] & 0x0F]);
    }
    return text;
}

}  // namespace

Result<std::string> ensure_device_identifier(SettingsRepository& settings) {
    // The uploader and a bug report may ask at the same moment; without this
    // both could find none and store two different identifiers.
    static std::mutex one_maker;
    // The mutex is static, so it orders callers within this process only.
    const std::lock_guard lock(one_maker);
    auto record = settings.load_settings();
    if (!record) return std::unexpected(record.error());
    if (record->device_identifier) return *record->device_identifier;
    // Only the identifier's own column is written: a settings save made
    // between the load and this write is kept, not undone.
    return settings.store_device_identifier(new_version_4_uuid());
}

}  // namespace shop::settings_service
