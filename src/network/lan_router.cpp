// The router and the cross-origin policy.
#include "network/lan_router.hpp"

#include <exception>
#include <optional>
#include <variant>

#include <fmt/format.h>

#include "domain/text.hpp"
#include "network/device_token_check.hpp"
#include "network/lan_invoke.hpp"
#include "network/logo_endpoint.hpp"
#include "network/pairing.hpp"
#include "platform/panic_log.hpp"
#include "shell/asset_serving.hpp"

namespace shop::network {
namespace {

constexpr std::string_view invoke_prefix = "/invoke/";

// The Allow header lists the methods the route takes, comma-separated, for example "GET,HEAD".
LanResponse method_not_allowed(std::string allow) {
    LanResponse response = empty_response(405);
    response.set("allow", std::move(allow));
    return response;
}

// The page of a secondary has another origin and sends the token in a
// header; a browser does not let the wildcard cover "authorization", so it is
// named beside it.
LanResponse preflight() {
    // No body is sent. The allow-origin and vary headers are added afterwards by
    // finish_lan_response, like on every reply.
    LanResponse response = empty_response(200);
    response.set("access-control-allow-methods", "*");
    response.set("access-control-allow-headers", "*, authorization, content-type");
    return response;
}

// Accepts exactly one non-empty segment after the prefix: "/invoke/login" gives "login", while
// "/invoke/" and "/invoke/a/b" give none and fall through to the 404. The segment is still
// percent-encoded here.
std::optional<std::string_view> command_segment(std::string_view path) {
    if (!path.starts_with(invoke_prefix)) return std::nullopt;
    const std::string_view segment = path.substr(invoke_prefix.size());
    if (segment.empty() || segment.find('/') != std::string_view::npos) return std::nullopt;
    return segment;
}

// A null `admitted` means the connection did not check the token itself, so the check runs here.
// `checked` holds the admitted device so the pointer stays valid to the end of the call. The token
// check comes before the method check, so a GET without a usable token gets the 401, not the 405.
LanAnswer invoke_route(const LanState& state, const LanRequest& request, std::string_view segment,
                       const AdmittedDevice* admitted) {
    std::optional<AdmittedDevice> checked;
    if (admitted == nullptr) {
        auto outcome = require_device_token(state, request);
        if (auto* refusal = std::get_if<LanResponse>(&outcome)) return std::move(*refusal);
        checked = std::move(std::get<AdmittedDevice>(outcome));
        admitted = &*checked;
    }
    if (request.method != "POST") return method_not_allowed("POST");
    // Both a failed decoding and a decoded name that is not valid UTF-8 end in the same 400.
    const auto command = shell::percent_decode(segment);
    if (!command || first_invalid_utf8(*command)) {
        return text_response(400, "Invalid URL: the command is not valid UTF-8 after percent-decoding");
    }
    // The size refusal comes only after the token, the method and the name have passed. The route
    // then answers 413 without reading the body.
    if (request.body_too_large) return text_response(413, std::string(body_too_large_text));
    return lan_invoke(state, *admitted, *command, request.body);
}

// Paths are matched exactly. Because path() drops the query, "/pair?x=1" still reaches the pairing
// route.
LanAnswer routed(const LanState& state, const LanRequest& request, const AdmittedDevice* admitted) {
    const std::string_view path = request.path();
    if (path == "/pair") {
        if (request.method != "POST") return method_not_allowed("POST");
        return pair_device(state, request);
    }
    if (path == "/logo") {
        if (request.method != "GET" && request.method != "HEAD") return method_not_allowed("GET,HEAD");
        return serve_logo(state);
    }
    if (const auto segment = command_segment(path)) return invoke_route(state, request, *segment, admitted);
    return empty_response(404);
}

// What a handler throws is a crash of that request alone.
template <typename Handle>
auto guarded(const LanRequest& request, Handle&& handle) -> decltype(handle()) {
    // The return type follows the handler's. Every exception, of any type, becomes the 500 and is
    // recorded with the method and path.
    try {
        return handle();
    } catch (...) {
        platform::record_task_failure(fmt::format("local network request {} {}", request.method, request.path()),
                                      std::current_exception());
        return text_response(500, "internal error");
    }
}

LanAnswer answer_of(const LanState& state, const LanRequest& request, const AdmittedDevice* admitted) {
    // Preflights are answered on every path, including unknown ones, before routing and outside
    // the guard, since nothing they run can throw a handler's exception.
    if (request.method == "OPTIONS") return preflight();
    return guarded(request, [&]() -> LanAnswer { return routed(state, request, admitted); });
}

}  // namespace

bool needs_device_token(const LanRequest& head) {
    // Mirrors the command route of `routed`. OPTIONS is left out because answer_of answers it
    // before routing, so no token is ever asked of a preflight.
    return head.method != "OPTIONS" && command_segment(head.path()).has_value();
}

std::optional<LanResponse> refuse_unusable_token(const LanState& state, const LanRequest& head) {
    // When the header is usable, none is returned and the database lookup is left to admit_device.
    // require_device_token is called here only for headers that fail the usability test, so its
    // refusal comes without the lookup.
    if (usable_authorization(head)) return std::nullopt;
    auto outcome = require_device_token(state, head);
    if (auto* refusal = std::get_if<LanResponse>(&outcome)) return finish_lan_response(head, std::move(*refusal));
    return std::nullopt;
}

std::variant<AdmittedDevice, LanResponse> admit_device(const LanState& state, const LanRequest& head) {
    // The same failure handling as `guarded`, but the 500 is finished with the cross-origin
    // headers here, because this runs before and outside route_lan_request.
    try {
        auto outcome = require_device_token(state, head);
        if (auto* refusal = std::get_if<LanResponse>(&outcome)) return finish_lan_response(head, std::move(*refusal));
        return std::move(std::get<AdmittedDevice>(outcome));
    } catch (...) {
        platform::record_task_failure(fmt::format("local network request {} {}", head.method, head.path()),
                                      std::current_exception());
        return finish_lan_response(head, text_response(500, "internal error"));
    }
}

LanResponse route_lan_request(const LanState& state, const LanRequest& request, const AdmittedDevice* admitted) {
    // The PIN check runs on the calling thread. It gets a guard of its own because it runs after
    // answer_of's guard has already returned.
    LanAnswer answer = answer_of(state, request, admitted);
    if (auto* check = std::get_if<PinCheck>(&answer)) {
        return finish_lan_response(request, guarded(request, [&] { return (*check)(); }));
    }
    return finish_lan_response(request, std::get<LanResponse>(std::move(answer)));
}

void answer_lan_request(const LanState& state, LanRequest request, const AdmittedDevice* admitted,
                        std::function<void(LanResponse)> deliver, platform::WorkerPool& pin_checks) {
    // Replies that need no PIN check are delivered at once on the calling worker. `request` is
    // moved into the pool's task below, so it must not be used after the submit.
    LanAnswer answer = answer_of(state, request, admitted);
    if (auto* response = std::get_if<LanResponse>(&answer)) {
        deliver(finish_lan_response(request, std::move(*response)));
        return;
    }
    // The request, the delivery and the check are all captured by value, since the task runs after
    // this call has returned.
    pin_checks.submit("local network PIN check", [request = std::move(request), deliver = std::move(deliver),
                                                  check = std::get<PinCheck>(std::move(answer))] {
        deliver(finish_lan_response(request, guarded(request, [&] { return check(); })));
    });
}

LanResponse finish_lan_response(const LanRequest& request, LanResponse response) {
    // Every reply allows any origin and varies on the preflight headers. A preflight is the only
    // reply without the exposed-headers line. For HEAD only omit_body is set, so the headers and
    // the body length stay those of the GET.
    const bool is_preflight = request.method == "OPTIONS";
    response.set("access-control-allow-origin", "*");
    response.set("vary", "origin, access-control-request-method, access-control-request-headers");
    if (!is_preflight) response.set("access-control-expose-headers", "*");
    if (request.method == "HEAD") response.omit_body = true;
    return response;
}

}  // namespace shop::network
