// The pairing handler.
#include "network/pairing.hpp"

#include <algorithm>
#include <cctype>
#include <string>

#include <fmt/format.h>

#include "domain/text.hpp"
#include "json/lan/body.hpp"
#include "json/lan/records.hpp"
#include "json/reader.hpp"
#include "json/value.hpp"
#include "json/writer.hpp"
#include "network/lan_router.hpp"
#include "services/device_service.hpp"

namespace shop::network {
namespace {

std::string lower(std::string_view text) {
    std::string out(text);
    std::ranges::transform(out, out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// Wipes the offered code once the request is answered.
struct WipedOnExit {
    std::string& text;
    ~WipedOnExit() { std::fill(text.begin(), text.end(), '\0'); }
};

}  // namespace

bool is_json_content_type(std::string_view content_type) {
    std::string media = lower(content_type.substr(0, content_type.find(';')));
    const auto first = media.find_first_not_of(" \t");
    if (first == std::string::npos) return false;
    media = media.substr(first, media.find_last_not_of(" \t") - first + 1);
    return media == "application/json" || (media.ends_with("+json") && media.find('/') != std::string::npos);
}

LanResponse pair_device(const LanState& state, const LanRequest& request) {
    const auto content_type = request.header("content-type");
    if (!content_type || !is_json_content_type(*content_type)) {
        return text_response(415, "Expected request with `Content-Type: application/json`");
    }
    if (request.body_too_large) return text_response(413, std::string(body_too_large_text));

    json::ParseError parse_error;
    const auto body = json::parse(request.body, &parse_error);
    if (!body) {
        return text_response(400, fmt::format("Failed to parse the request body as JSON: {} at line {} column {}",
                                              parse_error.message, parse_error.line, parse_error.column));
    }
    // Read again in document order: the parsed value keeps one of two
    // repeated keys, which the text reader refuses.
    auto offer = json::read_lan_body<PairRequest>(request.body);
    if (!offer) {
        return text_response(422, fmt::format("Failed to deserialize the JSON body into the target type: {}",
                                              offer.error()));
    }
    const WipedOnExit wipe{offer->code};

    // The name as stored and as logged: without control characters, so a
    // name cannot forge a line of the log, and at most 64 characters.
    const std::string name = clean_device_name(offer->device_name);
    // A blank name is refused before the code is looked at, so a slip of the
    // keyboard does not use the code up.
    if (is_blank_after_trim(name)) {
        return text_response(400, CoreError::invalid_input("device name must not be empty").display());
    }

    DebugLog& log = *state.app->debug_log;
    auto consumed = state.app->pairing_code->with_pending([&](PendingPairingCode& pending) {
        auto outcome = device_service::consume_pairing_code(pending, offer->code, request.peer_address);
        // Written under the slot's lock: pairing code first, then the log.
        if (!outcome) {
            log.push(DebugLevel::Warn,
                     fmt::format("pairing attempt from '{}' rejected — {}", name, outcome.error().display()));
        }
        return outcome;
    });
    if (!consumed) return text_response(401, consumed.error().display());

    auto token = device_service::random_alphanumeric(device_service::device_token_length);
    if (!token) return text_response(500, token.error().display());
    const WipedOnExit wipe_token{*token};
    auto registered = device_service::register_paired_device(*state.app->devices, name, *token);
    if (!registered) return text_response(500, registered.error().display());

    log.push(DebugLevel::Info, fmt::format("device '{}' paired successfully", name));
    json::Writer writer;
    writer.begin_object().field("token", *token).end_object();
    return json_response(writer.take());
}

}  // namespace shop::network
