// Whether this terminal still has to choose its role, and the checks a role
// passes before it is written to the role file.
#pragma once

#include "domain/device_records.hpp"
#include "domain/error.hpp"
#include "repositories/terminal_config_store.hpp"

namespace shop::terminal_service {

// True exactly when the role file is absent.
bool needs_terminal_setup(TerminalConfigStore& store);

// A secondary needs a non-blank address and a port other than 0; the values
// are saved as given, untrimmed.
Result<void> save_terminal_config(TerminalConfigStore& store, const TerminalConfig& config);

// The primary role when no role file exists.
Result<TerminalConfig> get_terminal_config(TerminalConfigStore& store);

}  // namespace shop::terminal_service
