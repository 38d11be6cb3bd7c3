// Finding an embedded script by name.
#include "db/embedded_scripts.hpp"

#include <fmt/format.h>

namespace shop::db {

Result<std::string_view> embedded_script(std::string_view name) {
    for (const auto& script : embedded_scripts()) {
        if (script.name == name) return script.text;
    }
    return repository_error(fmt::format("no embedded SQL script named {}", name));
}

}  // namespace shop::db
