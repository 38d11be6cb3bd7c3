// Signing in and out, the first owner of a new shop, and the two commands
// that tell a caller the program is there and which version it is.
#include <string>
#include <vector>

#include "commands/app_version.hpp"
#include "commands/handlers.hpp"
#include "json/input_readers.hpp"
#include "services/user_service.hpp"

namespace shop::commands {

std::vector<CommandRow> session_command_rows() {
    return {
        // The PIN is verified before the session lock is taken, and the
        // repository holds the connection's lock only while it lists hashes.
        state_command<SecretText>("login", {"pin"}, Access::Public,
                                  [](AppState& state, const CommandContext& context, const SecretText& pin) {
                                      auto user = user_service::login(*state.users, pin.value, state.pin_work);
                                      if (user) state.sessions->sign_in(context.caller, *user);
                                      return user;
                                  }),
        state_command<>("logout", {}, Access::Public,
                        [](AppState& state, const CommandContext& context) -> Result<void> {
                            state.sessions->sign_out(context.caller);
                            return {};
                        }),
        state_command<>("needs_first_user_setup", {}, Access::Public,
                        [](AppState& state, const CommandContext&) {
                            return user_service::needs_first_user_setup(*state.users);
                        }),
        // Open to anyone, as it refuses by itself once a staff member has a
        // PIN. The new owner is signed in on the calling terminal or device,
        // so the first-run steps after it pass the owner's check.
        state_command<FirstUserInput>(
            "create_first_user", {"input"}, Access::Public,
            [](AppState& state, const CommandContext& context, const FirstUserInput& input) {
                auto id = user_service::create_first_user(*state.users, input, state.pin_work);
                if (id) state.sessions->sign_in(context.caller, User{*id, input.name, UserRole::Owner, true});
                return id;
            }),
        stateless_command<>("ping", {}, Access::Public,
                            [](const CommandContext&) { return std::expected<bool, std::string>(true); }),
        stateless_command<>("get_app_version", {}, Access::Public, [](const CommandContext&) {
            return std::expected<std::string, std::string>(std::string(app_version()));
        }),
    };
}

}  // namespace shop::commands
