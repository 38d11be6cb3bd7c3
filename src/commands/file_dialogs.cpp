// The record of the paths the dialogs returned.
#include "commands/file_dialogs.hpp"

namespace shop::commands {

std::string AdmittedPaths::key(const std::filesystem::path& path) { return path.lexically_normal().string(); }

void AdmittedPaths::admit(const std::filesystem::path& path) {
    const std::lock_guard lock(mutex_);
    paths_.insert(key(path));
}

bool AdmittedPaths::admitted(const std::filesystem::path& path) const {
    if (!path.is_absolute()) return false;
    const std::lock_guard lock(mutex_);
    return paths_.contains(key(path));
}

}  // namespace shop::commands
