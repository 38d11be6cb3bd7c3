// One line on the console log when a request of the local-network server
// starts and one when its reply goes (debug level, the logger "network", so
// VELMOR_LOG=network=debug shows them), and an error line for every reply of
// status 500 and above. The lines name the method, the path and the protocol
// only: never a header, a token, a query or a body.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "network/lan_http.hpp"

namespace shop::network {

inline constexpr const char* trace_logger_name = "network";

class RequestTrace {
public:
    // `version` is "HTTP/1.1", "HTTP/1.0" or "HTTP/2.0".
    RequestTrace(const LanRequest& head, std::string_view version);

    void finish(int status) const;

private:
    std::chrono::steady_clock::time_point started_;
    std::string method_;
    std::string path_;
    std::string_view version_;
};

}  // namespace shop::network
