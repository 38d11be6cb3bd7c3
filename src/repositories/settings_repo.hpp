// The one settings record, stored as row 1 of the app_settings table.
#pragma once

#include <utility>

#include "db/shared_connection.hpp"
#include "repositories/settings_repository.hpp"

namespace shop {

class SettingsRepo final : public SettingsRepository {
public:
    explicit SettingsRepo(db::SharedConnection connection) : connection_(std::move(connection)) {}

    Result<AppSettings> load_settings() override;
    // Fails when row 1 is missing rather than report a save that stored nothing.
    Result<void> save_settings(const AppSettings& settings) override;

private:
    db::SharedConnection connection_;
};

}  // namespace shop
