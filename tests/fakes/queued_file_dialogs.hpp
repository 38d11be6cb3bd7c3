// File dialogs that answer from a list, for the command tests and the command
// bridge's --pick-file: each dialog, open or save, takes the next answer (a
// path, none for a cancel, or a dialog's error text); a dialog past the end of
// the list is cancelled. A path answered is admitted as the window's would be.
#pragma once

#include <cstddef>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "commands/file_dialogs.hpp"

namespace shop::testing {

class QueuedFileDialogs final : public commands::FileDialogs {
public:
    QueuedFileDialogs() = default;
    explicit QueuedFileDialogs(std::deque<commands::ChosenPath> answers) : answers_(std::move(answers)) {}

    void answer_next(commands::ChosenPath answer) {
        const std::lock_guard lock(mutex_);
        answers_.push_back(std::move(answer));
    }

    commands::ChosenPath choose_file_to_open(std::vector<commands::FileFilter> filters) override {
        return next(std::move(filters));
    }
    commands::ChosenPath choose_file_to_save(std::optional<std::string>,
                                             std::vector<commands::FileFilter> filters) override {
        return next(std::move(filters));
    }
    [[nodiscard]] std::optional<std::filesystem::path> chosen_path(const std::filesystem::path& path) const override {
        return admitted_.admitted(path);
    }

    // The filters of every dialog shown so far, in order.
    [[nodiscard]] std::vector<std::vector<commands::FileFilter>> filters_seen() const {
        const std::lock_guard lock(mutex_);
        return filters_seen_;
    }

private:
    commands::ChosenPath next(std::vector<commands::FileFilter> filters) {
        const std::lock_guard lock(mutex_);
        filters_seen_.push_back(std::move(filters));
        if (answers_.empty()) return std::optional<std::filesystem::path>{};
        commands::ChosenPath answer = std::move(answers_.front());
        answers_.pop_front();
        if (answer && *answer) admitted_.admit(**answer);
        return answer;
    }

    mutable std::mutex mutex_;
    std::deque<commands::ChosenPath> answers_;
    std::vector<std::vector<commands::FileFilter>> filters_seen_;
    commands::AdmittedPaths admitted_;
};

}  // namespace shop::testing
