// The native open and save dialogs as a command sees them. A command runs on
// a worker, so each call blocks until the user has closed the dialog; the
// desktop shows it on the window's main loop meanwhile, the command bridge
// answers from a list given on its command line. A path a dialog returned is
// admitted for the rest of the run: a command that takes a path from the page
// accepts only such a path.
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace shop::commands {

// The paths the dialogs of this run returned; each stays admitted until the
// program ends. A path is kept and compared as the system would open it, its
// symbolic links followed: "<chosen folder>/<link>/../<name>" reads as the
// same text once its dots are folded, yet the system opens it in the folder
// the link points to, so only the resolved path may decide.
class AdmittedPaths {
public:
    void admit(const std::filesystem::path& path);
    // The resolved path when it is one a dialog returned, none otherwise. The
    // caller opens this path, not the text it was given.
    [[nodiscard]] std::optional<std::filesystem::path> admitted(const std::filesystem::path& path) const;

private:
    // Absolute, links followed as far as the path exists, dots folded; none
    // for a relative path or one that cannot be resolved.
    static std::optional<std::filesystem::path> resolved(const std::filesystem::path& path);

    mutable std::mutex mutex_;
    std::set<std::string, std::less<>> paths_;
};

struct FileFilter {
    std::string name;
    std::vector<std::string> extensions;  // without the dot
    bool operator==(const FileFilter&) const = default;
};

// The chosen path; none when the user cancelled; or the error text of a
// dialog that could not be shown.
using ChosenPath = std::expected<std::optional<std::filesystem::path>, std::string>;

class FileDialogs {
public:
    virtual ~FileDialogs() = default;

    // Never called on the window's main thread, which shows the dialog.
    virtual ChosenPath choose_file_to_open(std::vector<FileFilter> filters) = 0;
    virtual ChosenPath choose_file_to_save(std::optional<std::string> suggested, std::vector<FileFilter> filters) = 0;

    // `path` resolved as the system would open it, when a dialog of this run
    // returned it; none otherwise.
    [[nodiscard]] virtual std::optional<std::filesystem::path> chosen_path(const std::filesystem::path& path) const = 0;
};

// The refusal of a path from the page that no dialog of this run returned.
inline constexpr std::string_view not_chosen_text = "this file was not chosen in a dialog";

// The refusal of a command that needs a dialog where no window can show one.
inline constexpr std::string_view no_file_dialogs_text = "no file dialog can be shown without the program's window";

}  // namespace shop::commands
