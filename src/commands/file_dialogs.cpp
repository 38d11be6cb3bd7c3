// The record of the paths the dialogs returned.
#include "commands/file_dialogs.hpp"

#include <system_error>

namespace shop::commands {

// weakly_canonical follows links in the part of the path that exists. lexically_normal then folds
// any dots left in the part that does not exist yet. Any error gives none.
std::optional<std::filesystem::path> AdmittedPaths::resolved(const std::filesystem::path& path) {
    if (!path.is_absolute()) return std::nullopt;
    std::error_code error;
    std::filesystem::path real = std::filesystem::weakly_canonical(path, error);
    if (error) return std::nullopt;
    return real.lexically_normal();
}

// A path that cannot be resolved is not admitted, and no error is reported.
void AdmittedPaths::admit(const std::filesystem::path& path) {
    auto real = resolved(path);
    if (!real) return;
    const std::lock_guard lock(mutex_);
    paths_.insert(real->string());
}

// Both sides are compared as resolved text, so two spellings of one file match.
std::optional<std::filesystem::path> AdmittedPaths::admitted(const std::filesystem::path& path) const {
    auto real = resolved(path);
    if (!real) return std::nullopt;
    const std::lock_guard lock(mutex_);
    if (!paths_.contains(real->string())) return std::nullopt;
    return real;
}

}  // namespace shop::commands
