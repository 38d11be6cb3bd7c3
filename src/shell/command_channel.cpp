// The page's command messages and the thread each command runs on.
#include "shell/command_channel.hpp"

#include <exception>
#include <utility>

#include <fmt/format.h>

#include "platform/panic_log.hpp"
#include "session/session_state.hpp"

namespace shop::shell {

std::expected<ChannelMessage, std::string> read_channel_message(std::string_view message_json,
                                                                std::string_view name_key) {
    auto message = json::parse(message_json);
    if (!message || !message->is_object()) return std::unexpected(std::string("the message is not a JSON object"));
    const json::Value* name = message->find(name_key);
    if (name == nullptr || !name->is_string()) {
        return std::unexpected(fmt::format("the message has no text `{}`", name_key));
    }
    ChannelMessage read{name->as_string(), json::Object{}};
    // An absent or null "args" keeps the empty object, so arguments is an object on every
    // successful read.
    if (const json::Value* arguments = message->find("args"); arguments != nullptr && !arguments->is_null()) {
        // The value itself is not echoed: it may hold a PIN.
        if (!arguments->is_object()) return std::unexpected(std::string("the arguments must be a JSON object"));
        read.arguments = *arguments;
    }
    return read;
}

CommandChannel::CommandChannel(const commands::Dispatcher& dispatcher, StateSource state, platform::WorkerPool& workers,
                               PostToMainLoop post)
    : dispatcher_(&dispatcher), state_(std::move(state)), workers_(&workers), post_(std::move(post)) {}

void CommandChannel::invoke(std::string_view message_json, Answer answer) const {
    auto message = read_channel_message(message_json, "command");
    if (!message) {
        answer(json::failure_reply(std::move(message.error())));
        return;
    }
    // An unknown name is answered at once, before the state source is called.
    const commands::CommandRow* row = dispatcher_->find(message->name);
    if (row == nullptr) {
        answer(json::failure_reply(commands::not_found_text(message->name)));
        return;
    }
    // The state source is read on every call; an empty source, or one that returns null, hands the
    // dispatcher a null state.
    std::shared_ptr<AppState> state = state_ ? state_() : nullptr;
    if (row->execution == commands::Execution::Synchronous) {
        // A synchronous command runs on the calling thread and has been answered before invoke
        // returns.
        answer(dispatcher_->run(*row, state.get(), Caller::window(), message->arguments));
        return;
    }

    // The row lives in the command table for the whole run; the state is kept
    // alive by the task until its reply has been made.
    auto shared_answer = std::make_shared<Answer>(std::move(answer));
    // The task captures the dispatcher pointer, the row and its own copies, but not this, so it
    // never refers to the channel object itself.
    workers_->submit(
        fmt::format("command {}", row->name),
        [dispatcher = dispatcher_, row, state = std::move(state), arguments = std::move(message->arguments),
         post = post_, shared_answer] {
            json::Reply reply;
            try {
                reply = dispatcher->run(*row, state.get(), Caller::window(), arguments);
            } catch (...) {
                platform::record_task_failure(fmt::format("command {}", row->name), std::current_exception());
                reply = json::failure_reply(fmt::format("the command {} failed", row->name));
            }
            // The reply is moved into the posted closure, and the answer runs only when the main
            // loop runs that closure, never on the worker thread.
            post([shared_answer, reply = std::move(reply)]() mutable { (*shared_answer)(std::move(reply)); });
        });
}

}  // namespace shop::shell
