// In-memory TerminalConfigStore for service tests: `file` stands for the role
// file, absent until something is saved.
#pragma once

#include <optional>
#include <vector>

#include "repositories/terminal_config_store.hpp"

namespace shop::testing {

class FakeTerminalConfigStore : public TerminalConfigStore {
public:
    std::optional<TerminalConfig> file;
    std::vector<TerminalConfig> save_calls;
    std::optional<CoreError> fail_save_with;
    std::optional<CoreError> fail_load_with;

    bool exists() override { return file.has_value(); }

    Result<void> save(const TerminalConfig& config) override {
        save_calls.push_back(config);
        if (fail_save_with) return std::unexpected(*fail_save_with);
        file = config;
        return {};
    }

    Result<TerminalConfig> load() override {
        if (fail_load_with) return std::unexpected(*fail_load_with);
        if (!file) return TerminalConfig{PrimaryTerminal{}};
        return *file;
    }
};

}  // namespace shop::testing
