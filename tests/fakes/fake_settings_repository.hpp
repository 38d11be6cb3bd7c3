// In-memory SettingsRepository for service tests: one stored record and a log
// of every save.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "repositories/settings_repository.hpp"

namespace shop::testing {

class FakeSettingsRepository : public SettingsRepository {
public:
    AppSettings stored;
    std::vector<AppSettings> saves;  // every record handed to save_settings, in order
    std::vector<std::string> logo_saves;  // every path handed to save_logo_path, in order
    std::vector<std::string> identifier_saves;  // every identifier handed to store_device_identifier
    int loads = 0;
    std::optional<CoreError> load_fails_with;
    std::optional<CoreError> save_fails_with;
    // Runs after a load has taken its copy: another terminal's save, say.
    std::function<void()> after_load;

    Result<AppSettings> load_settings() override {
        ++loads;
        if (load_fails_with) return std::unexpected(*load_fails_with);
        AppSettings loaded = stored;
        if (after_load) after_load();
        return loaded;
    }

    // Keeps the stored identifier when the record has none, as the database does.
    Result<void> save_settings(const AppSettings& settings) override {
        if (save_fails_with) return std::unexpected(*save_fails_with);
        saves.push_back(settings);
        auto identifier = stored.device_identifier;
        stored = settings;
        if (!stored.device_identifier) stored.device_identifier = identifier;
        return {};
    }

    Result<void> save_logo_path(const std::string& logo_path) override {
        if (save_fails_with) return std::unexpected(*save_fails_with);
        logo_saves.push_back(logo_path);
        stored.logo_path = logo_path;
        return {};
    }

    // Sets the identifier alone, only while none is stored, as the database does.
    Result<std::string> store_device_identifier(const std::string& made) override {
        if (save_fails_with) return std::unexpected(*save_fails_with);
        identifier_saves.push_back(made);
        if (!stored.device_identifier) stored.device_identifier = made;
        return *stored.device_identifier;
    }
};

}  // namespace shop::testing
