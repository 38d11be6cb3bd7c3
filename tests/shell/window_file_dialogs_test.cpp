// The commands' dialogs in the window: a worker waits while the dialog is
// shown on the main loop, a chosen path is admitted and a cancelled one is
// not, and a call on the main loop's own thread is refused rather than left
// waiting on itself.
#include "shell/window_file_dialogs.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "shell/scripted_dialogs.hpp"

namespace shop::shell {
namespace {

using testing::ScriptedDialogs;

commands::ChosenPath chosen(const char* path) { return std::optional<std::filesystem::path>(path); }
commands::ChosenPath cancelled() { return std::optional<std::filesystem::path>(); }
commands::ChosenPath failed(const char* text) { return std::unexpected(std::string(text)); }

// The main loop of these cases: this test's thread runs what is posted,
// while the commands wait on workers of their own.
class MainLoop {
public:
    void post(std::function<void()> task) {
        const std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
        wake_.notify_one();
    }

    // Runs posted tasks until `worker` has finished.
    void run_until_done(std::thread& worker, const bool& done) {
        std::unique_lock lock(mutex_);
        while (!done || !tasks_.empty()) {
            wake_.wait(lock, [&] { return done || !tasks_.empty(); });
            while (!tasks_.empty()) {
                auto task = std::move(tasks_.front());
                tasks_.pop_front();
                ++tasks_run;
                lock.unlock();
                task();
                lock.lock();
            }
        }
        lock.unlock();
        worker.join();
    }

    void finished(bool& done) {
        const std::lock_guard lock(mutex_);
        done = true;
        wake_.notify_one();
    }

    int tasks_run = 0;

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> tasks_;
};

class WindowFileDialogsTest : public ::testing::Test {
protected:
    // Runs `call` on a worker while this thread serves as the main loop.
    commands::ChosenPath on_worker(const std::function<commands::ChosenPath()>& call) {
        commands::ChosenPath answer = std::unexpected(std::string("never answered"));
        bool done = false;
        std::thread worker([&] {
            answer = call();
            loop_.finished(done);
        });
        loop_.run_until_done(worker, done);
        return answer;
    }

    MainLoop loop_;
    ScriptedDialogs desktop_;
    AdmittedPaths admitted_;
    WindowFileDialogs dialogs_{desktop_, admitted_, [this](std::function<void()> task) { loop_.post(std::move(task)); }};
};

TEST_F(WindowFileDialogsTest, AChosenPathIsAnsweredAndAdmittedACancelledOneIsNot) {
    const std::vector<commands::FileFilter> images{{"Images", {"png", "jpg", "jpeg"}}};
    desktop_.paths = {"/home/amina/logo.png", std::nullopt, "/home/amina/export.xlsx"};

    EXPECT_EQ(on_worker([&] { return dialogs_.choose_file_to_open(images); }),
              chosen("/home/amina/logo.png"));
    EXPECT_EQ(on_worker([&] { return dialogs_.choose_file_to_open(images); }),
              cancelled());
    EXPECT_EQ(on_worker([&] { return dialogs_.choose_file_to_save("products.xlsx", {}); }),
              chosen("/home/amina/export.xlsx"));

    // Every dialog was shown from the main loop, with what the command asked for.
    EXPECT_EQ(loop_.tasks_run, 3);
    EXPECT_EQ(desktop_.filters_seen, (std::vector<std::vector<commands::FileFilter>>{images, images, {}}));
    EXPECT_EQ(desktop_.suggested_seen, std::vector<std::optional<std::string>>{"products.xlsx"});

    EXPECT_EQ(dialogs_.chosen_path("/home/amina/logo.png"), std::filesystem::path("/home/amina/logo.png"));
    EXPECT_TRUE(admitted_.admitted("/home/amina/export.xlsx"));
    EXPECT_FALSE(dialogs_.chosen_path("/home/amina/other.png"));
}

TEST_F(WindowFileDialogsTest, ACallOnTheMainLoopsOwnThreadIsRefusedWithoutADialog) {
    desktop_.paths = {"/home/amina/logo.png"};
    EXPECT_EQ(dialogs_.choose_file_to_open({}),
              failed("a file dialog cannot be awaited on the window's own thread"));
    EXPECT_TRUE(desktop_.filters_seen.empty());
}

TEST_F(WindowFileDialogsTest, ADialogThatFailsOrIsDroppedEndsTheWaitWithItsText) {
    struct ThrowingDialogs final : DesktopDialogs {
        void choose_file_to_open(std::vector<FileFilter>, PathChosen) override {
            throw std::runtime_error("no portal");
        }
        void choose_file_to_save(std::optional<std::string>, std::vector<FileFilter>, PathChosen) override {}
        void show_message(std::string) override {}
        void ask(std::string, std::function<void(bool)>) override {}
        std::string restart() override { return {}; }
    } throwing;
    WindowFileDialogs failing(throwing, admitted_, [this](std::function<void()> task) { loop_.post(std::move(task)); });
    EXPECT_EQ(on_worker([&] { return failing.choose_file_to_open({}); }),
              failed("the file dialog failed: no portal"));
    // A save dialog that never calls back is one the main loop dropped: the
    // task goes, and with it the promise of an answer.
    WindowFileDialogs dropped(throwing, admitted_, [](std::function<void()> task) { task = nullptr; });
    EXPECT_EQ(on_worker([&] { return dropped.choose_file_to_save(std::nullopt, {}); }),
              failed("the window closed before the file dialog answered"));
}

}  // namespace
}  // namespace shop::shell
