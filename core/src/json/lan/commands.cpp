// The index as a list, built from the same entries as the typed lookup so
// the two cannot disagree.
#include "json/lan/commands.hpp"

#include <algorithm>
#include <array>

namespace shop::json {

namespace {

template <typename Entry>
std::optional<std::string> refusal_of(std::string_view body) {
    if constexpr (Entry::family == BodyFamily::None) {
        return std::nullopt;
    } else {
        auto read = read_lan_body<typename Entry::body>(body);
        if (read) return std::nullopt;
        return std::move(read.error());
    }
}

template <typename... Entries>
constexpr auto list_of(std::tuple<Entries...>*) {
    return std::array<LanCommandBody, sizeof...(Entries)>{
        LanCommandBody{Entries::name, Entries::family, &refusal_of<Entries>}...};
}

// Constant-initialised: usable from other objects' start-up.
constexpr auto bodies = list_of(static_cast<LanCommandBodies*>(nullptr));

}  // namespace

std::span<const LanCommandBody> lan_command_bodies() { return bodies; }

const LanCommandBody* find_lan_command_body(std::string_view command) {
    const auto found = std::ranges::find(bodies, command, &LanCommandBody::command);
    return found == bodies.end() ? nullptr : &*found;
}

}  // namespace shop::json
