// The shell operations, their arguments and the files they read and write.
#include "shell/shell_operations.hpp"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "domain/base64.hpp"
#include "platform/file_io.hpp"

namespace shop::shell {
namespace {

namespace fs = std::filesystem;

// Carries only the reason; invalid() later prefixes it with the operation's name.
struct ArgumentError {
    std::string text;
};

// The pointer aims into `arguments` and is valid only while they live. A key that is present but
// not a string, such as a number, is treated the same as a missing one.
const std::string* text_argument(const json::Value& arguments, std::string_view key) {
    const json::Value* value = arguments.find(key);
    return value != nullptr && value->is_string() ? &value->as_string() : nullptr;
}

// A missing or null `filters` gives an empty list. One bad entry fails the whole list, with no
// partial result: for [{"name":"Images","extensions":["png",3]}] the 3 ends the call.
std::expected<std::vector<FileFilter>, ArgumentError> read_filters(const json::Value& arguments) {
    std::vector<FileFilter> filters;
    const json::Value* list = arguments.find("filters");
    if (list == nullptr || list->is_null()) return filters;
    if (!list->is_array()) return std::unexpected(ArgumentError{"`filters` must be a list"});
    for (const auto& entry : list->as_array()) {
        const std::string* name = text_argument(entry, "name");
        const json::Value* extensions = entry.find("extensions");
        if (name == nullptr || extensions == nullptr || !extensions->is_array()) {
            return std::unexpected(ArgumentError{"each filter needs a text `name` and a list `extensions`"});
        }
        FileFilter filter{*name, {}};
        for (const auto& extension : extensions->as_array()) {
            if (!extension.is_string()) return std::unexpected(ArgumentError{"a filter's extensions must be texts"});
            filter.extensions.push_back(extension.as_string());
        }
        filters.push_back(std::move(filter));
    }
    return filters;
}

// Every argument refusal shares this shape, for example "invalid arguments for read_file: `path`
// must be a text".
json::Reply invalid(std::string_view operation, std::string_view why) {
    return json::failure_reply(fmt::format("invalid arguments for {}: {}", operation, why));
}

}  // namespace

// `limit` goes straight to platform::read_file; its error text is passed on unchanged.
std::expected<std::string, std::string> read_file_base64(const fs::path& path, std::size_t limit) {
    auto bytes = platform::read_file(path, limit);
    if (!bytes) return std::unexpected(std::move(bytes.error().text));
    return base64::encode(*bytes);
}

// Only pointers to `dialogs` and `admitted` are kept, and `allowed` is a span over strings this
// object does not own. All of these must outlive it.
ShellOperations::ShellOperations(DesktopDialogs& dialogs, AdmittedPaths& admitted,
                                 std::span<const std::string_view> allowed, std::string version,
                                 platform::WriterSeam seam)
    : dialogs_(&dialogs),
      admitted_(&admitted),
      allowed_(allowed),
      version_(std::move(version)),
      seam_(std::move(seam)) {}

void ShellOperations::run(std::string_view operation, const json::Value& arguments,
                          std::function<void(json::Reply)> done) {
    // The allow-list is checked before any name, so even a known operation is refused unless the
    // list names it.
    if (std::ranges::find(allowed_, operation) == allowed_.end()) {
        done(json::failure_reply(fmt::format("the shell operation {} is not allowed", operation)));
        return;
    }
    if (operation == "app_version") {
        done(json::success_reply(json::quote(version_)));
    } else if (operation == "open_file_dialog" || operation == "save_file_dialog") {
        choose(operation == "save_file_dialog", arguments, std::move(done));
    } else if (operation == "read_file" || operation == "write_file") {
        const std::string* path = text_argument(arguments, "path");
        if (path == nullptr) return done(invalid(operation, "`path` must be a text"));
        // The file opened is the one admitted, as resolved then, not the page's text.
        const auto chosen = admitted_->admitted(*path);
        // A path is readable or writable only after choose() or WindowFileDialogs admitted it.
        // Otherwise the reply is the shared not-chosen text.
        if (!chosen) return done(json::failure_reply(std::string(not_chosen_text)));
        if (operation == "read_file") {
            // The file is sent base64-encoded inside a JSON string, so a file up to
            // readable_file_limit grows by about a third in the reply.
            auto text = read_file_base64(*chosen, readable_file_limit);
            return done(text ? json::success_reply(json::quote(*text)) : json::failure_reply(std::move(text.error())));
        }
        const std::string* encoded = text_argument(arguments, "base64");
        if (encoded == nullptr) return done(invalid(operation, "`base64` must be a text"));
        auto bytes = base64::decode(*encoded);
        if (!bytes) return done(invalid(operation, "`base64` is not base64 text"));
        // The user's own file: it keeps its permissions, and a new one gets the umask's.
        auto written = platform::replace_file(*chosen, *bytes, {.mode = std::nullopt, .seam = seam_});
        done(written ? json::success_reply("null") : json::failure_reply(std::move(written.error().text)));
    } else if (operation == "message" || operation == "confirm") {
        const std::string* text = text_argument(arguments, "text");
        if (text == nullptr) return done(invalid(operation, "`text` must be a text"));
        if (operation == "message") {
            dialogs_->show_message(*text);
            return done(json::success_reply("null"));
        }
        // `done` moves into the answer callback, so the reply arrives only once the user closes
        // the question.
        dialogs_->ask(*text, [done = std::move(done)](bool ok) { done(json::success_reply(ok ? "true" : "false")); });
    } else if (operation == "check_for_update" || operation == "download_and_install_update") {
        run_update(operation, arguments, std::move(done));
    } else if (operation == "restart") {
        // restart() returns only when the restart failed, so this reply is always a failure
        // carrying its reason.
        done(json::failure_reply(fmt::format("cannot restart: {}", dialogs_->restart())));
    } else {
        // Reached by a name that the allow-list admits but no branch handles. It gets the same
        // refusal as an unlisted name.
        done(json::failure_reply(fmt::format("the shell operation {} is not allowed", operation)));
    }
}

// Only the pointer is kept, so `updater` must outlive this object. Calling this again replaces
// both the updater and the runner.
void ShellOperations::offer_updates(update::Updater& updater, BackgroundRunner background) {
    updater_ = &updater;
    background_ = std::move(background);
}

void ShellOperations::run_update(std::string_view operation, const json::Value& arguments,
                                 std::function<void(json::Reply)> done) {
    // Both parts are required; an updater without a runner still answers that updates are off.
    if (updater_ == nullptr || !background_) return done(json::failure_reply(std::string(update::updates_off_text)));
    if (operation == "download_and_install_update") {
        // The lambda captures the updater pointer rather than `this`. The background work then
        // does not touch this object's other members.
        background_(
            [updater = updater_] {
                auto installed = updater->download_and_install();
                return installed ? json::success_reply("null") : json::failure_reply(std::move(installed.error()));
            },
            std::move(done));
        return;
    }
    std::optional<std::chrono::milliseconds> timeout;
    // A missing or null timeout passes nullopt to check(). Otherwise it must be a whole number
    // from 1 to 86'400'000: 1500 becomes 1.5 seconds, while 0 or 86'400'001 is refused before any
    // check starts.
    if (const json::Value* value = arguments.find("timeout"); value != nullptr && !value->is_null()) {
        // A day is far longer than any check; the cap keeps the milliseconds in range.
        if (!value->is_uint() || value->as_uint() == 0 || value->as_uint() > 86'400'000) {
            return done(invalid(operation, "`timeout` must be a positive number of milliseconds"));
        }
        timeout = std::chrono::milliseconds(static_cast<std::int64_t>(value->as_uint()));
    }
    background_(
        [updater = updater_, timeout] {
            auto offer = updater->check(timeout);
            return offer ? json::success_reply(update::offer_json(*offer)) : json::failure_reply(std::move(offer.error()));
        },
        std::move(done));
}

// The filters are validated first for both dialogs. `defaultPath` is read only for the save
// dialog, so a malformed one sent to the open dialog is ignored.
void ShellOperations::choose(bool to_save, const json::Value& arguments, std::function<void(json::Reply)> done) {
    const std::string_view operation = to_save ? "save_file_dialog" : "open_file_dialog";
    auto filters = read_filters(arguments);
    if (!filters) return done(invalid(operation, filters.error().text));
    std::optional<std::string> suggested;
    if (const json::Value* value = arguments.find("defaultPath"); to_save && value != nullptr && !value->is_null()) {
        if (!value->is_string()) return done(invalid(operation, "`defaultPath` must be a text"));
        suggested = value->as_string();
    }
    // A cancelled dialog replies null and admits nothing. A chosen path is admitted before the
    // reply, so a read_file or write_file sent in answer to it is accepted.
    auto chosen = [admitted = admitted_, done = std::move(done)](std::optional<std::string> path) {
        if (!path) return done(json::success_reply("null"));
        admitted->admit(*path);
        done(json::success_reply(json::quote(*path)));
    };
    if (to_save) {
        dialogs_->choose_file_to_save(std::move(suggested), std::move(*filters), std::move(chosen));
    } else {
        dialogs_->choose_file_to_open(std::move(*filters), std::move(chosen));
    }
}

}  // namespace shop::shell
