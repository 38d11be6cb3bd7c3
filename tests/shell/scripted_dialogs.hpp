// A stand-in for the desktop's dialogs that answers each open or save dialog
// with the next of its paths, at once and on the calling thread, and records
// what every dialog was asked to show.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "shell/shell_operations.hpp"

namespace shop::shell::testing {

class ScriptedDialogs final : public DesktopDialogs {
public:
    void choose_file_to_open(std::vector<FileFilter> filters, PathChosen chosen) override {
        filters_seen.push_back(std::move(filters));
        chosen(next_path());
    }
    void choose_file_to_save(std::optional<std::string> suggested, std::vector<FileFilter> filters,
                             PathChosen chosen) override {
        suggested_seen.push_back(std::move(suggested));
        filters_seen.push_back(std::move(filters));
        chosen(next_path());
    }
    void show_message(std::string text) override { messages.push_back(std::move(text)); }
    void ask(std::string text, std::function<void(bool)> answered) override {
        messages.push_back(std::move(text));
        answered(answers.front());
        answers.pop_front();
    }
    std::string restart() override { return "no such program"; }

    std::deque<std::optional<std::string>> paths;  // what the next dialogs return
    std::deque<bool> answers;
    std::vector<std::vector<FileFilter>> filters_seen;
    std::vector<std::optional<std::string>> suggested_seen;
    std::vector<std::string> messages;

private:
    std::optional<std::string> next_path() {
        auto path = paths.front();
        paths.pop_front();
        return path;
    }
};

}  // namespace shop::shell::testing
