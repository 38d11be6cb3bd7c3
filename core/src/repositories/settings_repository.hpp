// Storage of the one settings record (row 1 of app_settings), as the services
// see it. Implemented over SQLite by settings_repo.
#pragma once

#include <string>

#include "domain/error.hpp"
#include "domain/records.hpp"

namespace shop {

class SettingsRepository {
public:
    virtual ~SettingsRepository() = default;

    virtual Result<AppSettings> load_settings() = 0;

    // Overwrites the whole record as given, except that a record without a
    // device_identifier keeps the stored one. Validates nothing: that is the
    // settings service's job.
    virtual Result<void> save_settings(const AppSettings& settings) = 0;

    // Sets logo_path alone, so that a save of the other settings made at the
    // same time is neither undone nor undoes it.
    virtual Result<void> save_logo_path(const std::string& logo_path) = 0;

    // Sets device_identifier alone to `made`, and only while none is stored;
    // gives the identifier stored afterwards, which is the earlier one when
    // there was one.
    virtual Result<std::string> store_device_identifier(const std::string& made) = 0;
};

}  // namespace shop
