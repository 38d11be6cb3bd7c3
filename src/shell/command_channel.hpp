// The window's command channel without the web view: a message from the page
// names a command and its arguments; the command runs through the window's
// dispatcher, synchronous ones at once on the main thread and asynchronous
// ones on the worker pool, and every answer is delivered on the main thread,
// exactly once.
#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "commands/app_state.hpp"
#include "commands/dispatcher.hpp"
#include "json/reply_writers.hpp"
#include "json/value.hpp"
#include "platform/worker_pool.hpp"

namespace shop::shell {

// {"<name_key>": text, "args": object or null or absent}, as the page script
// sends it. The refusal is the text the page is rejected with.
struct ChannelMessage {
    std::string name;
    json::Value arguments;  // always an object
};

std::expected<ChannelMessage, std::string> read_channel_message(std::string_view message_json,
                                                                std::string_view name_key);

using Answer = std::function<void(json::Reply)>;

// Hands work to the main loop; the program posts through GLib, the
// tests run it in place or queue it.
using PostToMainLoop = std::function<void(std::function<void()>)>;

// Read at every call: a primary's state appears once its initialisation has
// run, which may happen while the window is open.
using StateSource = std::function<std::shared_ptr<AppState>()>;

class CommandChannel {
public:
    CommandChannel(const commands::Dispatcher& dispatcher, StateSource state, platform::WorkerPool& workers,
                   PostToMainLoop post);

    // Called on the main thread with the message's JSON text.
    void invoke(std::string_view message_json, Answer answer) const;

private:
    const commands::Dispatcher* dispatcher_;
    StateSource state_;
    platform::WorkerPool* workers_;
    PostToMainLoop post_;
};

}  // namespace shop::shell
