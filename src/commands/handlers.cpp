// The shared pieces of every handler.
#include "commands/handlers.hpp"

#include <sodium.h>

namespace shop::commands {
namespace {

// sodium_memzero overwrites the bytes in a way the compiler may not drop as a dead store. clear
// then sets the size to zero.
void wipe(std::string& text) {
    if (!text.empty()) sodium_memzero(text.data(), text.size());
    text.clear();
}

}  // namespace

// A moved-from std::string can keep its characters, for example in a short-string buffer, so the
// source is wiped too.
SecretText::SecretText(SecretText&& other) noexcept : value(std::move(other.value)) { wipe(other.value); }

// Without the self check, wiping value would erase the very text being moved.
SecretText& SecretText::operator=(SecretText&& other) noexcept {
    if (this != &other) {
        wipe(value);
        value = std::move(other.value);
        wipe(other.value);
    }
    return *this;
}

SecretText::~SecretText() { wipe(value); }

// context.user is filled only by the dispatcher's authorization.
Result<std::int64_t> acting_user_id(const CommandContext& context) {
    if (!context.user) return invalid_input("not logged in");
    return context.user->id;
}

// A missing dialog service gets the same refusal as a path that was never chosen.
std::expected<std::filesystem::path, std::string> path_chosen_in_dialog(const CommandContext& context,
                                                                        const std::string& path) {
    if (context.dialogs == nullptr) return std::unexpected(std::string(not_chosen_text));
    auto chosen = context.dialogs->chosen_path(path);
    if (!chosen) return std::unexpected(std::string(not_chosen_text));
    return std::move(*chosen);
}

}  // namespace shop::commands
