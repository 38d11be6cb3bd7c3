// The requests that create and reactivate staff members, as the window sends
// them. Each carries a PIN in the clear: it goes to the staff service and no
// further, and none of these is ever written to a log or a reply.
#pragma once

#include <cstdint>
#include <string>

#include "domain/enums.hpp"

namespace shop {

struct NewUserInput {
    std::string name;
    std::string pin;
    UserRole role = UserRole::Cashier;
    bool operator==(const NewUserInput&) const = default;
};

// The first owner of a new shop; the role is always Owner.
struct FirstUserInput {
    std::string name;
    std::string pin;
    bool operator==(const FirstUserInput&) const = default;
};

struct ReactivateUserInput {
    std::int64_t user_id = 0;
    std::string pin;  // the new PIN; the old hash is replaced
    bool operator==(const ReactivateUserInput&) const = default;
};

}  // namespace shop
