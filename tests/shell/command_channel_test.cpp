// The window's command channel without a window: reading the page's message,
// running the command on the right thread through the real dispatcher, and
// the reply's way back into a page value (through JavaScriptCore, as in the
// window), or its error text.
#include "shell/command_channel.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "commands/command_table.hpp"
#include "db/db_test_support.hpp"
#include "shell/script_values.hpp"

namespace shop::shell {
namespace {

TEST(ChannelMessage, ReadsTheNameAndAnObjectOfArguments) {
    struct Case {
        std::string_view json;
        std::optional<std::string> name;  // none: refused
        std::string arguments_or_error;
    };
    // A missing or null args reads as an empty object, while a string or an array is refused.
    // command must be a string, but an empty one is still read.
    const Case cases[] = {
        {R"({"command":"ping","args":{"a":1}})", "ping", R"({"a":1})"},
        {R"({"command":"ping"})", "ping", "{}"},
        {R"({"command":"ping","args":null})", "ping", "{}"},
        {R"({"command":"","args":{}})", "", "{}"},
        {R"({"command":"login","args":"1234"})", std::nullopt, "the arguments must be a JSON object"},
        {R"({"command":"login","args":[1234]})", std::nullopt, "the arguments must be a JSON object"},
        {R"({"command":5})", std::nullopt, "the message has no text `command`"},
        {R"({"op":"read_file"})", std::nullopt, "the message has no text `command`"},
        {R"("ping")", std::nullopt, "the message is not a JSON object"},
        {R"({"command":)", std::nullopt, "the message is not a JSON object"},
    };
    for (const auto& [text, name, expected] : cases) {
        const auto message = read_channel_message(text, "command");
        if (name) {
            ASSERT_TRUE(message.has_value()) << text << ": " << message.error();
            EXPECT_EQ(message->name, *name) << text;
            EXPECT_EQ(json::write(message->arguments), expected) << text;
        } else {
            ASSERT_FALSE(message.has_value()) << text;
            EXPECT_EQ(message.error(), expected) << text;
        }
    }
    // The second argument names the field that holds the command, so the same reader handles
    // messages that use "op".
    EXPECT_EQ(read_channel_message(R"({"op":"read_file","args":{"path":"/x"}})", "op")->name, "read_file");
}

// Work posted "to the main loop" waits here until the test runs it, as the
// loop would, on the test's own thread.
class MainLoopQueue {
public:
    // The returned function may be called from worker threads. The lock guards the queue, and the
    // notify wakes a run_next that is waiting.
    PostToMainLoop poster() {
        return [this](std::function<void()> work) {
            {
                const std::lock_guard lock(mutex_);
                queue_.push_back(std::move(work));
            }
            posted_.notify_all();
        };
    }

    // Blocks until work is posted, then runs it outside the lock, so work that posts more work
    // does not deadlock.
    void run_next() {
        std::function<void()> work;
        {
            std::unique_lock lock(mutex_);
            posted_.wait(lock, [this] { return !queue_.empty(); });
            work = std::move(queue_.front());
            queue_.pop_front();
        }
        work();
    }

    bool empty() {
        const std::lock_guard lock(mutex_);
        return queue_.empty();
    }

private:
    std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<std::function<void()>> queue_;
};

class CommandChannelTest : public ::testing::Test {
protected:
    // Points XDG_DATA_HOME at a temporary folder for the duration of the test, so anything
    // resolved through it lands there. Any earlier value is saved first.
    CommandChannelTest() {
        if (const char* old = std::getenv("XDG_DATA_HOME")) saved_ = old;
        ::setenv("XDG_DATA_HOME", data_.path().c_str(), 1);
    }
    // Puts back the saved value, or removes the variable if there was none, so later tests in the
    // same process see the environment as it was.
    ~CommandChannelTest() override {
        if (saved_) {
            ::setenv("XDG_DATA_HOME", saved_->c_str(), 1);
        } else {
            ::unsetenv("XDG_DATA_HOME");
        }
    }

    // The answer and the thread it came on.
    struct Answered {
        json::Reply reply;
        std::thread::id thread;
    };

    // Records the reply only if the callback runs before invoke returns. An asynchronous command
    // therefore gives nullopt here, and a second answer fails the test.
    std::optional<Answered> invoke(const CommandChannel& channel, std::string_view message) {
        std::optional<Answered> answered;
        channel.invoke(message, [&](json::Reply reply) {
            EXPECT_FALSE(answered.has_value()) << "answered twice";
            answered = Answered{std::move(reply), std::this_thread::get_id()};
        });
        return answered;
    }

    db::testing::TempFolder data_;
    std::optional<std::string> saved_;
    commands::Dispatcher dispatcher_{commands::CommandTable::window()};
    platform::WorkerPool workers_{4};
    MainLoopQueue main_loop_;
    int state_reads_ = 0;
    // Counts how many times the state is read and returns an empty pointer, as on a terminal that
    // has no state yet.
    CommandChannel channel_{dispatcher_, [this] { ++state_reads_; return std::shared_ptr<AppState>(); }, workers_,
                            main_loop_.poster()};
};

TEST_F(CommandChannelTest, SynchronousCommandsAndRefusalsAreAnsweredAtOnce) {
    struct Case {
        std::string_view message;
        json::Reply reply;
    };
    const Case cases[] = {
        {R"({"command":"get_app_version","args":{}})", json::success_reply(R"("0.1.21")")},
        {R"({"command":"get_app_version"})", json::success_reply(R"("0.1.21")")},
        {R"({"command":"no_such_command","args":{}})", json::failure_reply(commands::not_found_text("no_such_command"))},
        // Names match byte for byte.
        {R"({"command":"Get_App_Version","args":{}})", json::failure_reply(commands::not_found_text("Get_App_Version"))},
        {R"({"command":"login","args":7})", json::failure_reply("the arguments must be a JSON object")},
        // A synchronous command that needs the state, on a terminal without one.
        {R"({"command":"list_users","args":{}})", json::failure_reply(commands::state_missing_text("list_users"))},
    };
    for (const auto& [message, reply] : cases) {
        const auto answered = invoke(channel_, message);
        ASSERT_TRUE(answered.has_value()) << message;
        EXPECT_EQ(answered->reply, reply) << message;
        EXPECT_EQ(answered->thread, std::this_thread::get_id()) << message;
    }
    // Nothing was posted: synchronous commands and refusals answer on the calling thread without
    // the main loop.
    EXPECT_TRUE(main_loop_.empty());
    // The state is read once per command that is run, not once per channel.
    EXPECT_EQ(state_reads_, 3);
}

TEST_F(CommandChannelTest, AsynchronousCommandsRunOnAWorkerAndAnswerOnTheMainLoop) {
    // Guards the premise: if this command were synchronous, the test below would not exercise the
    // worker path.
    ASSERT_EQ(dispatcher_.find("submit_bug_report")->execution, commands::Execution::Asynchronous);
    std::optional<json::Reply> reply;
    std::thread::id answered_on;
    channel_.invoke(R"({"command":"submit_bug_report","args":{"input":{}}})", [&](json::Reply answer) {
        reply = std::move(answer);
        answered_on = std::this_thread::get_id();
    });
    // Not answered until the main loop runs the answer the worker posted.
    EXPECT_FALSE(reply.has_value());
    // Waits for the worker to post the answer and then runs it here, so the reply lands on the
    // test's thread.
    main_loop_.run_next();
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(*reply, json::failure_reply(commands::state_missing_text("submit_bug_report")));
    EXPECT_EQ(answered_on, std::this_thread::get_id());
    EXPECT_EQ(state_reads_, 1);
}

class ScriptValuesTest : public ::testing::Test {
protected:
    // A fresh JavaScriptCore context for each test, released in the destructor.
    ScriptValuesTest() : context_(jsc_context_new()) {}
    ~ScriptValuesTest() override { g_object_unref(context_); }

    // A length of -1 makes the script be read up to its terminating NUL.
    JSCValue* evaluate(const char* script) { return jsc_context_evaluate(context_, script, -1); }

    JSCContext* context_;
};

TEST_F(ScriptValuesTest, RepliesBecomePageValuesThatReadBackTheSame) {
    for (const std::string_view text :
         {R"({"id":42,"name":"Café ☕","items":[1,2.5,null,true],"nested":{"a":"\"quoted\"\n"}})", R"("0.1.21")",
          "null", "true", "[]", "-17", R"({"total_count":0,"items":[]})"}) {
        auto value = reply_value(context_, text);
        ASSERT_TRUE(value.has_value()) << text << ": " << value.error();
        const auto back = value_json(*value);
        // reply_value hands back a reference that the caller must release.
        g_object_unref(*value);
        ASSERT_TRUE(back.has_value()) << text;
        // Key order as written: the replies keep their declared order.
        EXPECT_EQ(*back, text);
    }
}

TEST_F(ScriptValuesTest, AReplyThatIsNotJsonIsAnErrorAndLeavesTheContextClean) {
    const auto broken = reply_value(context_, "{not json");
    ASSERT_FALSE(broken.has_value());
    EXPECT_TRUE(broken.error().starts_with("the reply is not JSON")) << broken.error();
    // A failed parse must not leave a pending exception behind. The read of "1" that follows
    // checks that the context still works.
    EXPECT_EQ(jsc_context_get_exception(context_), nullptr);
    auto next = reply_value(context_, "1");
    ASSERT_TRUE(next.has_value());
    g_object_unref(*next);
}

TEST_F(ScriptValuesTest, PageMessagesReadAsJson) {
    JSCValue* message = evaluate(R"(({command: "login", args: {pin: "1234", when: undefined, list: [1, "a"]}}))");
    // A property whose value is undefined is dropped, as JSON.stringify does.
    EXPECT_EQ(value_json(message), R"({"command":"login","args":{"pin":"1234","list":[1,"a"]}})");
    g_object_unref(message);

    for (const char* script : {"undefined", "(function () {})"}) {
        JSCValue* value = evaluate(script);
        // undefined and functions have no JSON form, so both reads fail.
        EXPECT_FALSE(value_json(value).has_value()) << script;
        g_object_unref(value);
    }
    // A cycle cannot be JSON.
    JSCValue* cycle = evaluate("(() => { const a = {}; a.self = a; return a; })()");
    EXPECT_FALSE(value_json(cycle).has_value());
    g_object_unref(cycle);
    EXPECT_EQ(jsc_context_get_exception(context_), nullptr);
}

TEST_F(ScriptValuesTest, AMessageRoundTripsThroughTheChannel) {
    commands::Dispatcher dispatcher(commands::CommandTable::window());
    platform::WorkerPool workers(1);
    // Posted work runs at once on whichever thread posts it, so no queue is needed. The state
    // provider gives no state.
    const CommandChannel channel(dispatcher, [] { return std::shared_ptr<AppState>(); }, workers,
                                 [](std::function<void()> work) { work(); });
    JSCValue* message = evaluate(R"(({command: "get_app_version", args: {}}))");
    const auto text = value_json(message);
    g_object_unref(message);
    ASSERT_TRUE(text.has_value());
    std::optional<json::Reply> reply;
    channel.invoke(*text, [&](json::Reply answer) { reply = std::move(answer); });
    // get_app_version succeeds without any state.
    ASSERT_TRUE(reply.has_value() && reply->ok);
    // The reply text is JSON, here a quoted string, and it becomes a JavaScript string in the
    // page.
    auto value = reply_value(context_, reply->text);
    ASSERT_TRUE(value.has_value());
    EXPECT_TRUE(jsc_value_is_string(*value));
    gchar* version = jsc_value_to_string(*value);
    EXPECT_STREQ(version, "0.1.21");
    g_free(version);
    g_object_unref(*value);
}

}  // namespace
}  // namespace shop::shell
