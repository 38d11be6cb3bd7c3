// Staff administration from the window: listing staff members, adding one,
// and taking one out of service or back into it with a new PIN.
#include <cstdint>
#include <vector>

#include "commands/handlers.hpp"
#include "json/input_readers.hpp"
#include "services/user_service.hpp"

namespace shop::commands {

std::vector<CommandRow> staff_command_rows() {
    return {
        state_command<>("list_users", {}, Access::Staff,
                        [](AppState& state, const CommandContext&) { return user_service::list_users(*state.users); }),
        // The PIN checks run bcrypt with no lock held: the repository takes the
        // connection's lock per read and the session lock is not touched.
        state_command<NewUserInput>("create_user", {"input"}, Access::Owner,
                                    [](AppState& state, const CommandContext&, const NewUserInput& input) {
                                        return user_service::create_user(*state.users, input, state.pin_work);
                                    }),
        state_command<ReactivateUserInput>(
            "reactivate_user", {"input"}, Access::Owner,
            [](AppState& state, const CommandContext&, const ReactivateUserInput& input) {
                return user_service::reactivate_user(*state.users, input, state.pin_work);
            }),
        // A deactivated staff member is signed out on the window and on every
        // device at once, not only at their next command.
        state_command<std::int64_t>("deactivate_user", {"userId"}, Access::Owner,
                                    [](AppState& state, const CommandContext&, std::int64_t user_id) {
                                        auto done = user_service::deactivate_user(*state.users, user_id);
                                        if (done) state.sessions->end_user_sessions(user_id);
                                        return done;
                                    }),
    };
}

}  // namespace shop::commands
