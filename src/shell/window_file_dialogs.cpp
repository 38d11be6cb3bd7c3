// Waiting on a worker for a dialog shown on the main loop.
#include "shell/window_file_dialogs.hpp"

#include <exception>
#include <future>
#include <memory>
#include <utility>

#include <fmt/format.h>

namespace shop::shell {

WindowFileDialogs::WindowFileDialogs(DesktopDialogs& dialogs, AdmittedPaths& admitted, PostToMainLoop post)
    : dialogs_(&dialogs), admitted_(&admitted), post_(std::move(post)), main_thread_(std::this_thread::get_id()) {}

commands::ChosenPath WindowFileDialogs::choose_file_to_open(std::vector<FileFilter> filters) {
    return show_and_wait([filters = std::move(filters)](DesktopDialogs& dialogs, PathChosen chosen) mutable {
        dialogs.choose_file_to_open(std::move(filters), std::move(chosen));
    });
}

commands::ChosenPath WindowFileDialogs::choose_file_to_save(std::optional<std::string> suggested,
                                                            std::vector<FileFilter> filters) {
    return show_and_wait([suggested = std::move(suggested), filters = std::move(filters)](
                             DesktopDialogs& dialogs, PathChosen chosen) mutable {
        dialogs.choose_file_to_save(std::move(suggested), std::move(filters), std::move(chosen));
    });
}

std::optional<std::filesystem::path> WindowFileDialogs::chosen_path(const std::filesystem::path& path) const {
    return admitted_->admitted(path);
}

commands::ChosenPath WindowFileDialogs::show_and_wait(Show show) {
    if (std::this_thread::get_id() == main_thread_) {
        return std::unexpected(std::string("a file dialog cannot be awaited on the window's own thread"));
    }
    auto answer = std::make_shared<std::promise<std::optional<std::string>>>();
    std::future<std::optional<std::string>> answered = answer->get_future();
    // Only the task holds the promise, so a task dropped unrun breaks it
    // rather than leave this thread waiting for ever.
    post_([dialogs = dialogs_, show = std::move(show), answer = std::move(answer)] {
        try {
            show(*dialogs, [answer](std::optional<std::string> path) { answer->set_value(std::move(path)); });
        } catch (...) {
            // Set only when the dialog had not answered before it threw.
            try {
                answer->set_exception(std::current_exception());
            } catch (const std::future_error&) {
            }
        }
    });

    std::optional<std::string> path;
    try {
        path = answered.get();
    } catch (const std::future_error&) {
        // The main loop dropped the task without running it.
        return std::unexpected(std::string("the window closed before the file dialog answered"));
    } catch (const std::exception& failure) {
        return std::unexpected(fmt::format("the file dialog failed: {}", failure.what()));
    } catch (...) {
        return std::unexpected(std::string("the file dialog failed"));
    }
    if (!path) return std::optional<std::filesystem::path>{};
    admitted_->admit(*path);
    return std::optional<std::filesystem::path>(std::move(*path));
}

}  // namespace shop::shell
