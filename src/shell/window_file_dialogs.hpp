// The commands' open and save dialogs in the window. A command runs on a
// worker; each call hands the dialog to the main loop, where the shell
// operations' own dialogs show it, and waits there until the user has closed
// it. A chosen path is admitted with the paths the page's dialogs chose.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "commands/file_dialogs.hpp"
#include "shell/command_channel.hpp"
#include "shell/shell_operations.hpp"

namespace shop::shell {

class WindowFileDialogs final : public commands::FileDialogs {
public:
    // Made on the main thread. A call from that thread is refused: waiting
    // there would stop the loop that has to show the dialog.
    WindowFileDialogs(DesktopDialogs& dialogs, AdmittedPaths& admitted, PostToMainLoop post);

    commands::ChosenPath choose_file_to_open(std::vector<FileFilter> filters) override;
    commands::ChosenPath choose_file_to_save(std::optional<std::string> suggested,
                                             std::vector<FileFilter> filters) override;
    [[nodiscard]] std::optional<std::filesystem::path> chosen_path(const std::filesystem::path& path) const override;

private:
    using Show = std::function<void(DesktopDialogs& dialogs, PathChosen chosen)>;
    commands::ChosenPath show_and_wait(Show show);

    DesktopDialogs* dialogs_;
    AdmittedPaths* admitted_;
    PostToMainLoop post_;
    std::thread::id main_thread_;
};

}  // namespace shop::shell
