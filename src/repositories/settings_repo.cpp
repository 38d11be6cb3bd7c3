// The settings repository: its statements live in settings_repo_*.sql.
#include "repositories/settings_repo.hpp"

#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "db/embedded_scripts.hpp"

namespace shop {

namespace {

// The record's fields in declared order, which is also the column order of the
// load and the parameter order of the save.
template <typename Settings>
auto settings_fields(Settings& s) {
    // std::tie yields a tuple of references, so this one list serves both directions: reading into
    // a record, and writing out of one when the template is deduced for a const AppSettings.
    return std::tie(s.default_cash_account_id, s.default_mobile_money_account_id, s.default_revenue_account_id,
                    s.default_ar_account_id, s.default_usd_to_sos_rate, s.low_stock_threshold,
                    s.default_ap_account_id, s.default_inventory_account_id, s.default_cogs_account_id, s.logo_path,
                    s.business_name, s.default_discount_account_id, s.default_general_expense_account_id,
                    s.business_address, s.business_phone, s.tax_id, s.default_opening_balance_equity_account_id,
                    s.device_identifier, s.tax_rate_bps, s.tax_label, s.default_tax_payable_account_id);
}

// Pins the field count at 21. Adding or dropping a field in the tie stops the build here until
// this number changes, which is the moment to bring the load and save scripts into the same order.
static_assert(std::tuple_size_v<decltype(settings_fields(std::declval<AppSettings&>()))> == 21);

Result<AppSettings> read_settings(const db::Row& row) {
    AppSettings settings;
    std::optional<CoreError> failure;
    int column = 0;
    // One column counter is shared by every field, so field i is read from column i. The && fold
    // calls read_one left to right and stops at the first false.
    std::apply(
        [&](auto&... fields) {
            // Stops at the first column that fails; the later ones are not read.
            auto read_one = [&](auto& field) {
                using Field = std::remove_reference_t<decltype(field)>;
                // The field's own type picks which typed read the row performs.
                auto value = row.get<Field>(column++);
                if (!value) {
                    failure = value.error();
                    return false;
                }
                field = std::move(*value);
                return true;
            };
            (void)(read_one(fields) && ...);
        },
        settings_fields(settings));
    // On failure the partly filled record is dropped and only the error of the first failing
    // column is returned.
    if (failure) return std::unexpected(std::move(*failure));
    return settings;
}

std::vector<db::SqlValue> settings_values(const AppSettings& settings) {
    std::vector<db::SqlValue> values;
    // Each field becomes one value in tie order. So the save script's ?1 binds
    // default_cash_account_id and ?21 binds default_tax_payable_account_id.
    std::apply([&](const auto&... fields) { (values.emplace_back(fields), ...); }, settings_fields(settings));
    return values;
}

}  // namespace

Result<AppSettings> SettingsRepo::load_settings() {
    return connection_.with_connection([](db::Connection& connection) -> Result<AppSettings> {
        // The script is looked up on every call; an unknown name comes back as that lookup's error
        // before any statement runs.
        auto sql = db::embedded_script("settings_repo_load_settings");
        if (!sql) return std::unexpected(sql.error());
        return db::query_single_row_sql(connection, *sql, {}, read_settings);
    });
}

Result<void> SettingsRepo::save_settings(const AppSettings& settings) {
    return update_row("settings_repo_save_settings", settings_values(settings));
}

Result<void> SettingsRepo::save_logo_path(const std::string& logo_path) {
    // The logo path is the only bound value, so this script's single parameter is ?1.
    return update_row("settings_repo_save_logo_path", {db::SqlValue(logo_path)});
}

Result<std::string> SettingsRepo::store_device_identifier(const std::string& made) {
    return connection_.with_connection([&](db::Connection& connection) -> Result<std::string> {
        auto sql = db::embedded_script("settings_repo_store_device_identifier");
        if (!sql) return std::unexpected(sql.error());
        if (auto changed = connection.execute(*sql, {db::SqlValue(made)}); !changed) {
            return std::unexpected(changed.error());
        }
        // Read under the same lock, so the answer is the identifier that stays.
        const std::vector<db::SqlValue> none;
        auto stored = db::query_optional_row_sql(connection, "SELECT device_identifier FROM app_settings WHERE id=1",
                                                 none, [](const db::Row& row) { return row.optional_text(0); });
        if (!stored) return std::unexpected(stored.error());
        // The outer optional is the row and the inner one its column. No row gives this error; a
        // row whose device_identifier is NULL gives the next one.
        if (!*stored) return repository_error("the settings row is missing");
        if (!**stored) return repository_error("the device identifier was not stored");
        return std::move(***stored);
    });
}

Result<void> SettingsRepo::update_row(std::string_view script, const std::vector<db::SqlValue>& values) {
    return connection_.with_connection([&](db::Connection& connection) -> Result<void> {
        auto sql = db::embedded_script(script);
        if (!sql) return std::unexpected(sql.error());
        // changed is the count of rows the UPDATE touched, which is what the check below relies
        // on.
        auto changed = connection.execute(*sql, values);
        if (!changed) return std::unexpected(changed.error());
        // Only a change made outside the program removes the row; saying the
        // settings were saved would hide that they were not.
        if (*changed == 0) return repository_error("the settings row is missing");
        return {};
    });
}

}  // namespace shop
