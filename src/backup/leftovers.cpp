// Finding and removing the leftovers of interrupted copies and checks.
#include "backup/leftovers.hpp"

#include <algorithm>
#include <string_view>
#include <system_error>

#include "backup/backup_files.hpp"

namespace shop::backup {
namespace {

namespace fs = std::filesystem;

bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// ".{name}.{8 hex digits}.tmp": the file module's and the backup's temporary
// names, made with O_EXCL and renamed or linked away once whole.
bool is_temporary_name(std::string_view name) {
    constexpr std::string_view end = ".tmp";
    if (name.size() < 1 + 1 + 1 + 8 + end.size() || !name.starts_with('.') || !name.ends_with(end)) return false;
    name.remove_suffix(end.size());
    const std::string_view random = name.substr(name.size() - 8);
    return name[name.size() - 9] == '.' && std::all_of(random.begin(), random.end(), is_hex_digit);
}

// ".restore-check-" and the six characters that mkdtemp put in place of XXXXXX.
bool is_check_folder_name(std::string_view name) {
    constexpr std::string_view start = ".restore-check-";
    return name.starts_with(start) && name.size() == start.size() + 6;
}

void remove_from(const fs::path& folder, std::vector<fs::path>& removed) {
    std::error_code error;
    fs::directory_iterator entries(folder, error);
    if (error) return;
    for (auto entry = entries; entry != fs::directory_iterator(); entry.increment(error)) {
        if (error) break;
        const std::string name = entry->path().filename().string();
        std::error_code status_error;
        const auto status = entry->symlink_status(status_error);
        if (status_error) continue;
        std::error_code gone;
        if (is_temporary_name(name) && fs::is_regular_file(status)) {
            if (fs::remove(entry->path(), gone)) removed.push_back(entry->path());
        } else if (is_check_folder_name(name) && fs::is_directory(status)) {
            if (fs::remove_all(entry->path(), gone) > 0 && !gone) removed.push_back(entry->path());
        }
    }
}

}  // namespace

std::vector<fs::path> remove_interrupted_leftovers(const fs::path& data_folder) {
    std::vector<fs::path> removed;
    remove_from(data_folder, removed);
    remove_from(data_folder / backups_folder_name, removed);
    std::sort(removed.begin(), removed.end());
    return removed;
}

}  // namespace shop::backup
