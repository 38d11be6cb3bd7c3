/*
 * Checks a terminal's role before it is stored, and reports whether any role has been stored yet.
 */
#include "services/terminal_service.hpp"

#include <variant>

namespace shop::terminal_service {

bool needs_terminal_setup(TerminalConfigStore& store) { return !store.exists(); }

Result<void> save_terminal_config(TerminalConfigStore& store, const TerminalConfig& config) {
    // Only a secondary role is checked. Any other alternative of the variant is saved without
    // checks.
    if (const auto* secondary = std::get_if<SecondaryTerminal>(&config)) {
        if (is_blank_after_trim(secondary->primary_ip)) {
            return invalid_input("a Secondary terminal needs the Primary's IP address");
        }
        // Port 0 is the only value refused here.
        if (secondary->primary_port == 0) return invalid_input("a Secondary terminal needs a valid port number");
    }
    return store.save(config);
}

Result<TerminalConfig> get_terminal_config(TerminalConfigStore& store) { return store.load(); }

}  // namespace shop::terminal_service
