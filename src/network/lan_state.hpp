// What every handler of the local-network server reads: the primary's own
// state (the same repositories over the same connection, the same
// pairing-code slot, debug log and sessions as the window's) and the
// version text. Built once by the primary initialisation; handlers only read
// it, and what they change has a lock of its own.
#pragma once

#include <memory>
#include <string>

#include "commands/app_state.hpp"
#include "network/login_throttle.hpp"

namespace shop::network {

struct LanState {
    std::shared_ptr<AppState> app;  // never null
    std::string version;
    // Its own lock; shared so that the state itself stays read-only.
    std::shared_ptr<LoginThrottle> logins = std::make_shared<LoginThrottle>();
};

}  // namespace shop::network
