// Feeds arbitrary bytes to the local network's body reader as every body type
// there is: the body of every command of the index and the pairing body, each
// input record of the window bare and inside the {"input"} envelope, the
// envelopes of two fields, the enumerations and the mobile-money source.
// Nothing may crash, leak or hang; every refusal is well-formed UTF-8 that
// ends with a position inside the body; and a body that reads as a record
// reads as that record for the window's reader too, whenever the window's
// parser takes the same text.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <tuple>

#include "domain/text.hpp"
#include "json/input_readers.hpp"
#include "json/lan/body.hpp"
#include "json/lan/commands.hpp"
#include "json/value.hpp"

namespace {

using namespace shop;

void require_placed_refusal(std::string_view body, const std::string& error) {
    if (first_invalid_utf8(error)) std::abort();
    const auto at = error.rfind(" at line ");
    if (at == std::string::npos) std::abort();
    unsigned long line = 0;
    unsigned long column = 0;
    if (std::sscanf(error.c_str() + at, " at line %lu column %lu", &line, &column) != 2) std::abort();
    // The position lies within the body: on one of its lines, at most at its end.
    std::size_t start = 0;
    for (unsigned long l = 1; l < line; ++l) {
        start = body.find('\n', start);
        if (start == std::string_view::npos) std::abort();
        ++start;
    }
    const auto end = body.find('\n', start);
    const std::size_t length = (end == std::string_view::npos ? body.size() : end) - start;
    if (column > length) std::abort();
}

template <typename Body>
void read_body(std::string_view body, const std::optional<json::Value>& parsed) {
    auto read = json::read_lan_body<Body>(body);
    if (!read) {
        require_placed_refusal(body, read.error());
        return;
    }
    if (parsed && !json::read_as<Body>(*parsed)) std::abort();
}

template <typename... Records>
void read_every_record(std::string_view body, const std::optional<json::Value>& parsed, std::tuple<Records...>*) {
    (read_body<Records>(body, parsed), ...);
    (read_body<json::Wrapper<"input", Records>>(body, parsed), ...);
}

template <typename... Entries>
void read_every_command_body(std::string_view body, const std::optional<json::Value>& parsed, std::tuple<Entries...>*) {
    (
        [&] {
            if constexpr (Entries::family != json::BodyFamily::None) read_body<typename Entries::body>(body, parsed);
        }(),
        ...);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    const auto parsed = json::parse(body);
    read_every_command_body(body, parsed, static_cast<json::LanCommandBodies*>(nullptr));
    read_body<network::PairRequest>(body, parsed);
    read_every_record(body, parsed, static_cast<json::InputRecords*>(nullptr));
    read_body<json::WrapperOfTwo<"invoice_id", std::int64_t, "input", NewInvoiceInput>>(body, parsed);
    read_body<json::Wrapper<"invoice_id", std::int64_t>>(body, parsed);
    read_body<std::vector<MobileMoneySource>>(body, parsed);
    read_body<std::vector<std::optional<FulfillmentLocation>>>(body, parsed);
    read_body<UserRole>(body, parsed);
    read_body<AccountType>(body, parsed);
    read_body<std::optional<double>>(body, parsed);
    read_body<std::vector<std::vector<std::string>>>(body, parsed);
    return 0;
}
