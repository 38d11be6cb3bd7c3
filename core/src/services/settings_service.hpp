// The rules of the one settings record: it is saved only once every default
// account it names exists with the type its postings expect and the tax
// settings make sense; and the standard chart of accounts that fills the
// empty default-account settings.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "domain/enums.hpp"
#include "domain/error.hpp"
#include "domain/records.hpp"
#include "repositories/account_repository.hpp"
#include "repositories/settings_repository.hpp"

namespace shop::settings_service {

Result<AppSettings> get_settings(SettingsRepository& settings);

// The settings screen's save. The stored logo_path and device_identifier are
// kept whatever the record holds: only the logo command sets the one, and the
// other belongs to the installation.
Result<void> update_settings(SettingsRepository& settings, AccountRepository& accounts, AppSettings record);

// The logo command's save: logo_path alone. The rest of the record is neither
// read nor written, so a settings save made meanwhile stays as it was saved,
// and settings that a save would refuse do not keep the logo from changing.
Result<void> set_logo_path(SettingsRepository& settings, const std::string& logo_path);

// Reads accounts, writes nothing; the first failure in a fixed order.
Result<void> validate_settings(AccountRepository& accounts, const AppSettings& record);

// An empty setting passes without a lookup.
Result<void> check_account_type(AccountRepository& accounts, std::optional<std::int64_t> account_id,
                                AccountType required, std::string_view label);

// Finds or creates the eleven standard accounts and fills the empty
// default-account settings with them. No transaction: accounts created before
// a failure remain, and the settings are saved only at the end.
Result<void> seed_default_chart_of_accounts(AccountRepository& accounts, SettingsRepository& settings);

// The first listed account whose name equals `name` with ASCII letters
// compared without regard to case, else a new active account without parent.
Result<std::int64_t> find_or_create_account(const std::vector<Account>& existing, AccountRepository& accounts,
                                            std::string_view name, AccountType type);

// The tax label of a record that does not give one.
std::string default_tax_label();

// The installation's lasting identifier, sent with every report to the
// vendor's server. A stored one is returned whatever its text, an empty one
// included; otherwise a new version-4 UUID is stored with the whole record,
// without the validation of a settings save, so that reports still carry it
// while other settings are incomplete.
Result<std::string> ensure_device_identifier(SettingsRepository& settings);

}  // namespace shop::settings_service
