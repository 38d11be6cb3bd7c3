/*
 * Orders two version strings by semantic-version rules. parse strips a leading "v" and any build
 * text after "+", splits dot-separated pre-release identifiers off after the first "-", and
 * demands exactly three numeric core parts. compare_versions compares major, minor and patch
 * numerically, and calls compare_pre_release only when all three tie. If either text fails to
 * parse, the result is nullopt.
 */
#include "update/version_order.hpp"

#include <charconv>
#include <cstdint>
#include <string>
#include <vector>

namespace shop::update {
namespace {

struct Version {
    std::uint64_t major = 0, minor = 0, patch = 0;
    // These are views into the caller's text, which must outlive the Version.
    std::vector<std::string_view> pre_release;
};

bool is_number(std::string_view part) {
    return !part.empty() && part.find_first_not_of("0123456789") == std::string_view::npos;
}

// from_chars rejects values above the uint64 range, so "99999999999999999999" gives nullopt
// instead of wrapping.
std::optional<std::uint64_t> number(std::string_view part) {
    // Leading zeros are not allowed, so "01" and "1" are never two spellings of one version.
    if (!is_number(part) || (part.size() > 1 && part[0] == '0')) return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
    if (error != std::errc() || end != part.data() + part.size()) return std::nullopt;
    return value;
}

// Always returns at least one part, and empty parts are kept: "1..2" gives {"1", "", "2"} and an
// empty text gives {""}.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    for (;;) {
        const auto at = text.find(separator);
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos) return parts;
        text.remove_prefix(at + 1);
    }
}

std::optional<Version> parse(std::string_view text) {
    // "v1.2.3+abc" is reduced to "1.2.3".
    if (text.starts_with('v')) text.remove_prefix(1);
    // Build text does not take part in the order.
    text = text.substr(0, text.find('+'));
    Version version;
    // Only the first dash splits; later dashes stay inside identifiers, so "1.0.0-rc-1" has the
    // single identifier "rc-1".
    const auto dash = text.find('-');
    if (dash != std::string_view::npos) {
        version.pre_release = split(text.substr(dash + 1), '.');
        for (const auto part : version.pre_release) {
            // Empty identifiers, as in "1.0.0-" or "1.0.0-a..b", make the whole version invalid.
            if (part.empty() || part.find_first_not_of("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz-") !=
                                    std::string_view::npos) {
                return std::nullopt;
            }
        }
        text = text.substr(0, dash);
    }
    const auto core = split(text, '.');
    if (core.size() != 3) return std::nullopt;
    const auto major = number(core[0]), minor = number(core[1]), patch = number(core[2]);
    if (!major || !minor || !patch) return std::nullopt;
    version.major = *major;
    version.minor = *minor;
    version.patch = *patch;
    return version;
}

// Numeric identifiers by value and below alphanumeric ones; a longer list
// wins when one is a prefix of the other.
std::strong_ordering compare_pre_release(const std::vector<std::string_view>& left,
                                         const std::vector<std::string_view>& right) {
    // A release is higher than any of its pre-releases.
    if (left.empty() || right.empty()) return right.size() <=> left.size();
    // Identifiers are compared pairwise over the shared length only.
    for (std::size_t i = 0; i < left.size() && i < right.size(); ++i) {
        const bool left_number = is_number(left[i]), right_number = is_number(right[i]);
        std::strong_ordering order = std::strong_ordering::equal;
        if (left_number && right_number) {
            // A longer digit string is larger, and equal lengths compare as text, which matches
            // their value. So "9" < "10" with no conversion and no overflow.
            order = left[i].size() <=> right[i].size();
            if (order == 0) order = left[i] <=> right[i];
        } else if (left_number != right_number) {
            // A numeric identifier ranks below any alphanumeric one: "1" < "alpha".
            order = left_number ? std::strong_ordering::less : std::strong_ordering::greater;
        } else {
            // Alphanumeric identifiers compare bytewise, so "Beta" < "alpha".
            order = left[i] <=> right[i];
        }
        if (order != 0) return order;
    }
    // With an equal shared part, 1.0.0-alpha < 1.0.0-alpha.1.
    return left.size() <=> right.size();
}

}  // namespace

std::optional<std::strong_ordering> compare_versions(std::string_view left, std::string_view right) {
    const auto a = parse(left), b = parse(right);
    if (!a || !b) return std::nullopt;
    // The core numbers decide first, so 1.2.3-rc.1 is above 1.2.2.
    if (auto order = a->major <=> b->major; order != 0) return order;
    if (auto order = a->minor <=> b->minor; order != 0) return order;
    if (auto order = a->patch <=> b->patch; order != 0) return order;
    return compare_pre_release(a->pre_release, b->pre_release);
}

}  // namespace shop::update
