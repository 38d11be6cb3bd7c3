// The shell operations that the window's page may call besides its commands:
// the version, the open and save dialogs, reading and writing the files the
// user picked in them, message and question boxes and the restart. A file is
// read or written only when a dialog of this run returned its path.
#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "commands/file_dialogs.hpp"
#include "json/reply_writers.hpp"
#include "json/value.hpp"
#include "platform/file_io.hpp"
#include "update/updater.hpp"

namespace shop::shell {

using commands::AdmittedPaths;
using commands::FileFilter;
using commands::not_chosen_text;

using PathChosen = std::function<void(std::optional<std::string>)>;

// Runs `work` away from the main thread and hands its reply to `done` back on it.
using BackgroundRunner =
    std::function<void(std::function<json::Reply()> work, std::function<void(json::Reply)> done)>;

// What the operations need of the desktop. Every callback runs on the main
// thread, exactly once.
class DesktopDialogs {
public:
    virtual ~DesktopDialogs() = default;
    virtual void choose_file_to_open(std::vector<FileFilter> filters, PathChosen chosen) = 0;
    virtual void choose_file_to_save(std::optional<std::string> suggested, std::vector<FileFilter> filters,
                                     PathChosen chosen) = 0;
    // Shown without waiting for it to close.
    virtual void show_message(std::string text) = 0;
    // True only for OK.
    virtual void ask(std::string text, std::function<void(bool)> answered) = 0;
    // Returns only when the program could not start again, with the reason.
    virtual std::string restart() = 0;
};

// Files larger than this are not read for the page.
inline constexpr std::size_t readable_file_limit = std::size_t{64} * 1024 * 1024;

class ShellOperations {
public:
    // The seam stands between write_file and the file it replaces; only tests set it.
    ShellOperations(DesktopDialogs& dialogs, AdmittedPaths& admitted, std::span<const std::string_view> allowed,
                    std::string version, platform::WriterSeam seam = {});

    // `done` gets the reply JSON or the refusal text, exactly once, perhaps
    // after this returns (the dialogs answer later).
    void run(std::string_view operation, const json::Value& arguments, std::function<void(json::Reply)> done);

    // Without this the update operations answer that updates are off.
    void offer_updates(update::Updater& updater, BackgroundRunner background);

private:
    void run_update(std::string_view operation, const json::Value& arguments, std::function<void(json::Reply)> done);
    void choose(bool to_save, const json::Value& arguments, std::function<void(json::Reply)> done);

    DesktopDialogs* dialogs_;
    AdmittedPaths* admitted_;
    std::span<const std::string_view> allowed_;
    std::string version_;
    platform::WriterSeam seam_;
    update::Updater* updater_ = nullptr;
    BackgroundRunner background_;
};

// The whole file as base64, or the system's reason.
std::expected<std::string, std::string> read_file_base64(const std::filesystem::path& path, std::size_t limit);

}  // namespace shop::shell
