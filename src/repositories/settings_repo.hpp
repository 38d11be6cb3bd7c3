// The one settings record, stored as row 1 of the app_settings table.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "db/shared_connection.hpp"
#include "repositories/settings_repository.hpp"

namespace shop {

class SettingsRepo final : public SettingsRepository {
public:
    explicit SettingsRepo(db::SharedConnection connection) : connection_(std::move(connection)) {}

    Result<AppSettings> load_settings() override;
    // Fails when row 1 is missing rather than report a save that stored nothing.
    Result<void> save_settings(const AppSettings& settings) override;
    // Fails, like the whole save, when row 1 is missing.
    Result<void> save_logo_path(const std::string& logo_path) override;
    // Fails when row 1 is missing.
    Result<std::string> store_device_identifier(const std::string& made) override;

private:
    // Runs one UPDATE of row 1.
    Result<void> update_row(std::string_view script, const std::vector<db::SqlValue>& values);

    db::SharedConnection connection_;
};

}  // namespace shop
