// The SQL scripts compiled into the program: the migrations and the longer
// statements kept as .sql files beside the code of every layer under src/,
// each under its file name without ".sql" (names are unique across all).
#pragma once

#include <span>
#include <string_view>

#include "domain/error.hpp"

namespace shop::db {

struct EmbeddedScript {
    std::string_view name;
    std::string_view text;
};

// In file-name order, migrations first.
std::span<const EmbeddedScript> embedded_scripts();

// A name that is not embedded is a build fault; it fails the caller's
// operation instead of running nothing.
Result<std::string_view> embedded_script(std::string_view name);

}  // namespace shop::db
