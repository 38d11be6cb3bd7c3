// The one error type of the services and the repositories. It owns its texts;
// the command boundary turns it into its display text exactly once.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <variant>

namespace shop {

struct CoreError {
    enum class Kind { CurrencyMismatch, UnbalancedEntry, InvalidInput, Repository };

    Kind kind;
    std::int64_t total_debits = 0;   // UnbalancedEntry only
    std::int64_t total_credits = 0;  // UnbalancedEntry only
    std::string message;             // InvalidInput and Repository

    static CoreError currency_mismatch() { return {Kind::CurrencyMismatch, 0, 0, {}}; }
    static CoreError unbalanced(std::int64_t debits, std::int64_t credits) {
        return {Kind::UnbalancedEntry, debits, credits, {}};
    }
    static CoreError invalid_input(std::string text) { return {Kind::InvalidInput, 0, 0, std::move(text)}; }
    static CoreError repository(std::string text) { return {Kind::Repository, 0, 0, std::move(text)}; }

    // "invalid input: …", "repository error: …" and the two fixed texts.
    [[nodiscard]] std::string display() const;

    bool operator==(const CoreError&) const = default;
};

template <typename T>
using Result = std::expected<T, CoreError>;

// Shorthands for the common refusal paths of services and repositories.
inline std::unexpected<CoreError> invalid_input(std::string text) {
    return std::unexpected(CoreError::invalid_input(std::move(text)));
}
inline std::unexpected<CoreError> repository_error(std::string text) {
    return std::unexpected(CoreError::repository(std::move(text)));
}

}  // namespace shop
