// What a command area needs to declare its rows of the command table.
//
// An area is one file `src/commands/<area>_commands.cpp` that defines, in
// namespace shop::commands,
//
//     std::vector<CommandRow> <area>_command_rows();
//
// returning one row per command it answers, each made by state_command or
// stateless_command: the command's name, its argument keys in reading order,
// its levels and its body, in one place. The build finds every such file and
// registers it; the program and the command bridge refuse to start while the
// joined table has a problem (see command_table.hpp).
//
// A handler runs after the dispatcher has authorized the caller. The acting
// user of a document (`cashier_id`, `created_by`) is `acting_user_id(context)`,
// never a value from the request. A deactivation must also call
// `SessionState::end_user_sessions`, a device revocation
// `SessionState::end_device_sessions`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "commands/app_state.hpp"
#include "commands/authorization.hpp"
#include "commands/file_dialogs.hpp"
#include "commands/terminal_host.hpp"
#include "domain/error.hpp"
#include "domain/records.hpp"
#include "json/reader.hpp"
#include "json/reply_writers.hpp"
#include "json/value.hpp"
#include "session/session_state.hpp"

namespace shop::commands {

// The shell values a handler takes besides its JSON arguments.
enum class Takes { Nothing, State };

// Everything about one call that is not a JSON argument.
struct CommandContext {
    std::string_view command;                      // the row's name
    std::span<const std::string_view> arguments;   // the row's argument keys, in reading order
    Caller caller;
    std::optional<User> user;  // the caller's user as re-read by the check; none when not signed in
    AppState* state = nullptr; // never null for a handler that takes the state
    TerminalHost* host = nullptr; // null where no terminal set-up is possible (some tests)
    FileDialogs* dialogs = nullptr;  // null where no window can show a dialog
};

using Handler = std::function<json::Reply(const CommandContext& context, const json::Value& arguments)>;

enum class Execution { Synchronous, Asynchronous };

// A command's arguments as another channel read them from its own body: a
// std::tuple of the handler's argument types, in reading order.
struct ReadArguments {
    std::type_index types = typeid(void);
    std::shared_ptr<void> values;

    template <typename... Args>
    static ReadArguments of(std::tuple<Args...> values) {
        return {typeid(std::tuple<Args...>), std::make_shared<std::tuple<Args...>>(std::move(values))};
    }
};

// The row's body on arguments already read; the types must be the row's.
using ReadBody = std::function<json::Reply(const CommandContext& context, const ReadArguments& arguments)>;

// One command of the window. Its levels have no default, so no row exists
// without them.
struct CommandRow {
    CommandRow(std::string_view command, std::vector<std::string_view> argument_keys, Levels levels,
               Takes shell_values, std::size_t handler_arity, Handler body)
        : name(command),
          arguments(std::move(argument_keys)),
          access(levels.window),
          network_access(levels.network),
          takes(shell_values),
          arity(handler_arity),
          handler(std::move(body)) {}

    std::string_view name;
    std::vector<std::string_view> arguments;  // the page's keys, snake_case or camelCase per command
    Access access;                            // on the window
    Access network_access;                    // on the local network
    Takes takes;
    std::size_t arity;  // how many arguments the handler reads
    Handler handler;
    Execution execution = Execution::Synchronous;
    // The same body without the window's reading, and the types it takes.
    ReadBody run_read;
    std::type_index argument_types = typeid(void);
};

// The row run on a worker, its reply posted back to the main loop.
inline CommandRow asynchronous(CommandRow row) {
    row.execution = Execution::Asynchronous;
    return row;
}

// A text argument that holds a secret (a PIN): a reader message names the
// wrong type but never the value, and the bytes are wiped when it goes.
struct SecretText {
    std::string value;

    SecretText() = default;
    explicit SecretText(std::string text) : value(std::move(text)) {}
    SecretText(SecretText&& other) noexcept;
    SecretText& operator=(SecretText&& other) noexcept;
    SecretText(const SecretText&) = delete;
    SecretText& operator=(const SecretText&) = delete;
    ~SecretText();
};

// An argument that may be left out as well as sent as null; either way it
// is none.
template <typename T>
struct Omittable {
    std::optional<T> value;
};

template <typename T>
struct is_omittable : std::false_type {};
template <typename T>
struct is_omittable<Omittable<T>> : std::true_type {
    using inner = T;
};

// The user a document records as its actor; "not logged in" without one.
Result<std::int64_t> acting_user_id(const CommandContext& context);

// A path the page sent, taken only when a file dialog of this run returned
// it; anything else is refused with not_chosen_text alone, before the file
// is touched. The answer is the path resolved as it was admitted, which is
// the one to open.
std::expected<std::filesystem::path, std::string> path_chosen_in_dialog(const CommandContext& context,
                                                                        const std::string& path);

// A copy of the record with its author replaced by the session's user.
template <typename Input>
Result<Input> authored(const CommandContext& context, const Input& input) {
    auto author = acting_user_id(context);
    if (!author) return std::unexpected(author.error());
    Input copy = input;
    copy.created_by = *author;
    return copy;
}

// Reads one named argument; the refusal is already the channel's text.
template <typename T>
json::ReadResult<T> read_command_argument(std::string_view command, std::string_view key,
                                          const json::Value& arguments) {
    if constexpr (is_omittable<T>::value) {
        using Inner = typename is_omittable<T>::inner;
        if (arguments.find(key) == nullptr) return T{};
        auto value = json::read_argument<std::optional<Inner>>(command, key, arguments);
        if (!value) return std::unexpected(std::move(value.error()));
        return T{std::move(*value)};
    } else if constexpr (std::is_same_v<T, SecretText>) {
        auto text = json::read_argument<std::string>(command, key, arguments);
        if (text) return SecretText(std::move(*text));
        const json::Value* found = arguments.find(key);
        if (!found) return std::unexpected(std::move(text.error()));
        auto plain = json::read_text(*found);
        return json::read_error(fmt::format("invalid args `{}` for command `{}`: {}", key, command,
                                            *json::invalid_type_redacted(*found, plain.error())));
    } else {
        return json::read_argument<T>(command, key, arguments);
    }
}

namespace detail {

template <std::size_t I, typename Tuple>
std::optional<std::string> read_arguments_from(const CommandContext& context, const json::Value& arguments,
                                               Tuple& out) {
    if constexpr (I == std::tuple_size_v<Tuple>) {
        return std::nullopt;
    } else {
        using T = std::tuple_element_t<I, Tuple>;
        auto value = read_command_argument<T>(context.command, context.arguments[I], arguments);
        if (!value) return std::move(value.error());
        std::get<I>(out) = std::move(*value);
        return read_arguments_from<I + 1>(context, arguments, out);
    }
}

template <typename T>
struct is_reply : std::is_same<std::remove_cvref_t<T>, json::Reply> {};

// A body answers a Result (a CoreError becomes its display text), an
// expected with its own error text, or a finished Reply.
template <typename Outcome>
json::Reply to_reply(Outcome&& outcome) {
    if constexpr (is_reply<Outcome>::value) {
        return std::forward<Outcome>(outcome);
    } else {
        return json::to_ipc_reply(outcome);
    }
}

template <typename... Args, typename Call>
json::Reply read_then(const CommandContext& context, const json::Value& arguments, Call&& call) {
    if (context.arguments.size() != sizeof...(Args)) {
        return json::failure_reply(fmt::format("command `{}` declares {} arguments but its handler reads {}",
                                               context.command, context.arguments.size(), sizeof...(Args)));
    }
    std::tuple<Args...> values;
    if (auto failure = read_arguments_from<0>(context, arguments, values)) {
        return json::failure_reply(std::move(*failure));
    }
    return std::apply([&](Args&... read) { return to_reply(call(read...)); }, values);
}

template <typename... Args, typename Call>
json::Reply run_read_then(const ReadArguments& arguments, Call&& call) {
    if (arguments.types != typeid(std::tuple<Args...>) || arguments.values == nullptr) {
        return json::failure_reply("the command's arguments were read as another shape");
    }
    const auto& values = *static_cast<const std::tuple<Args...>*>(arguments.values.get());
    return std::apply([&](const Args&... read) { return to_reply(call(read...)); }, values);
}

template <typename... Args>
CommandRow with_read_body(CommandRow row, ReadBody body) {
    row.run_read = std::move(body);
    row.argument_types = typeid(std::tuple<Args...>);
    return row;
}

}  // namespace detail

// A row that takes the state: its arguments are read in the order and under
// the keys of `arguments`, one per type of `Args`, then `body(AppState&,
// const CommandContext&, const Args&...)` runs and its outcome is written as
// the reply.
template <typename... Args, typename Body>
CommandRow state_command(std::string_view command, std::vector<std::string_view> arguments, Levels levels,
                         Body body) {
    auto shared = std::make_shared<Body>(std::move(body));
    return detail::with_read_body<Args...>(
        {command, std::move(arguments), levels, Takes::State, sizeof...(Args),
         [shared](const CommandContext& context, const json::Value& values) {
             return detail::read_then<Args...>(
                 context, values, [&](const Args&... read) { return (*shared)(*context.state, context, read...); });
         }},
        [shared](const CommandContext& context, const ReadArguments& values) {
            return detail::run_read_then<Args...>(
                values, [&](const Args&... read) { return (*shared)(*context.state, context, read...); });
        });
}

// The same for a command that works with no state: `body(const
// CommandContext&, const Args&...)`.
template <typename... Args, typename Body>
CommandRow stateless_command(std::string_view command, std::vector<std::string_view> arguments, Levels levels,
                             Body body) {
    auto shared = std::make_shared<Body>(std::move(body));
    return detail::with_read_body<Args...>(
        {command, std::move(arguments), levels, Takes::Nothing, sizeof...(Args),
         [shared](const CommandContext& context, const json::Value& values) {
             return detail::read_then<Args...>(context, values,
                                               [&](const Args&... read) { return (*shared)(context, read...); });
         }},
        [shared](const CommandContext& context, const ReadArguments& values) {
            return detail::run_read_then<Args...>(values,
                                                  [&](const Args&... read) { return (*shared)(context, read...); });
        });
}

}  // namespace shop::commands
