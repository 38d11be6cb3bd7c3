// The protocol-neutral request and reply.
#include "network/lan_http.hpp"

#include <algorithm>
#include <cctype>

namespace shop::network {
namespace {

// Compares byte by byte with ASCII case folding, so "Content-Type" matches "content-type", but
// names of different lengths never match. The cast to unsigned char keeps std::tolower defined for
// bytes above 127.
bool same_name(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

// A linear scan where the first match wins, so a repeated header's later copies are never
// returned.
std::optional<std::string_view> find_header(const std::vector<Header>& headers, std::string_view name) {
    for (const auto& header : headers) {
        if (same_name(header.name, name)) return std::string_view(header.value);
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string_view> LanRequest::header(std::string_view name) const { return find_header(headers, name); }

std::string_view LanRequest::path() const {
    std::string_view path = target;
    // find_first_of gives npos when there is no '?' or '#', and substr(0, npos) keeps the whole
    // target. For example, "/invoke/x?a=1" gives "/invoke/x". A target of "?a=1" cuts down to
    // empty and so becomes "/".
    path = path.substr(0, path.find_first_of("?#"));
    return path.empty() ? std::string_view("/") : path;
}

// Replaces the value of the first header whose name matches without regard to case, keeping its
// place and its original spelling. Only when no header matches is a new one appended, so setting
// "content-type" twice leaves one header.
void LanResponse::set(std::string name, std::string value) {
    for (auto& header : headers) {
        if (same_name(header.name, name)) {
            header.value = std::move(value);
            return;
        }
    }
    headers.push_back({std::move(name), std::move(value)});
}

std::optional<std::string_view> LanResponse::header(std::string_view name) const {
    return find_header(headers, name);
}

LanResponse empty_response(int status) { return LanResponse{.status = status}; }

LanResponse text_response(int status, std::string text) {
    LanResponse response{.status = status, .body = std::move(text)};
    response.set("content-type", std::string(text_content_type));
    return response;
}

LanResponse json_response(std::string json) {
    LanResponse response{.status = 200, .body = std::move(json)};
    response.set("content-type", std::string(json_content_type));
    return response;
}

}  // namespace shop::network
