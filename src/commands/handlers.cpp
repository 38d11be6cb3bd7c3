// The shared pieces of every handler.
#include "commands/handlers.hpp"

#include <sodium.h>

namespace shop::commands {
namespace {

void wipe(std::string& text) {
    if (!text.empty()) sodium_memzero(text.data(), text.size());
    text.clear();
}

}  // namespace

SecretText::SecretText(SecretText&& other) noexcept : value(std::move(other.value)) { wipe(other.value); }

SecretText& SecretText::operator=(SecretText&& other) noexcept {
    if (this != &other) {
        wipe(value);
        value = std::move(other.value);
        wipe(other.value);
    }
    return *this;
}

SecretText::~SecretText() { wipe(value); }

Result<std::int64_t> acting_user_id(const CommandContext& context) {
    if (!context.user) return invalid_input("not logged in");
    return context.user->id;
}

}  // namespace shop::commands
