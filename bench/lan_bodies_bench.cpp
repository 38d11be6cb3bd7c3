// Times the local network's body reader on 2 MiB bodies, beside the window's
// reader (parse, then the record) on the same bytes: a sale of many lines as
// a secondary's register posts it; invoice lines; lists
// nested 127 levels deep, read as records; and the same nesting inside a key
// the record does not know, passed over. Each figure is the median of a few
// runs after a few more that warm the allocator, as a running server's is.
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "json/input_readers.hpp"
#include "json/lan/body.hpp"
#include "json/lan/commands.hpp"

namespace {

using namespace shop;

constexpr std::size_t body_bytes = 2 * 1024 * 1024;
constexpr int warm_up_runs = 5;
constexpr int runs = 15;

// Lists of trees of lists: each level an array a typed reader enters.
struct Tree {
    std::vector<Tree> children;
    bool operator==(const Tree&) const = default;
};

}  // namespace

template <>
struct json::RecordSchema<Tree> {
    static constexpr std::string_view name = "Tree";
    static const std::vector<json::Field<Tree>>& fields() {
        static const std::vector<json::Field<Tree>> list{json::field("c", &Tree::children)};
        return list;
    }
};

namespace {

using LinesBody = json::Wrapper<"items", std::vector<InvoiceLineItemInput>>;
using SaleBody = json::Wrapper<"input", network::RecordSaleRequest>;

std::string sale_body() {
    std::string body = R"({"input":{"entry_date":"2026-03-01","cashier_id":2,"customer_id":null,"items":[)";
    for (std::size_t i = 0; body.size() < body_bytes - 400; ++i) {
        if (i) body += ',';
        body += fmt::format(R"({{"product_id":{},"qty":{},"fulfillment_location":"{}"}})", 100 + i, 1 + i % 9,
                            i % 3 ? "store" : "warehouse");
    }
    body += R"(],"payment_method":"cash","payment_account_id":10,"revenue_account_id":40,"currency":"USD",)"
            R"("reference_number":null,"cogs_account_id":50,"inventory_account_id":13,"discount_cents":0,)"
            R"("discount_account_id":41}})";
    return body;
}
using Forest = std::vector<Tree>;

std::string lines_body() {
    std::string body = R"({"items":[)";
    for (std::size_t i = 0; body.size() < body_bytes - 200; ++i) {
        if (i) body += ',';
        body += fmt::format(
            R"({{"description":"Rice 25 kg bag, line {}","qty":{},"unit_price_cents":{},"product_id":{},)"
            R"("product_name":"Bariis \u00e9 {}","fulfillment_location":"{}"}})",
            i, 1 + i % 9, 1250 + i % 1000, 100 + i, i % 97, i % 3 ? "store" : "warehouse");
    }
    body += "]}";
    return body;
}

// Chains of arrays `depth` deep inside one outer list.
std::string nested_list(std::size_t depth, std::size_t bytes) {
    const std::string chain = std::string(depth, '[') + std::string(depth, ']');
    std::string body = "[";
    while (body.size() + chain.size() + 2 < bytes) {
        if (body.size() > 1) body += ',';
        body += chain;
    }
    body += ']';
    return body;
}

// 127 levels: the outer list and chains 126 deep.
std::string nested_body() { return nested_list(126, body_bytes); }

// 127 levels under an unknown key: the envelope, the outer list and chains 125 deep.
std::string nested_skipped_body() {
    return R"({"x":)" + nested_list(125, body_bytes - 40) + R"(,"items":[]})";
}

template <typename Read>
double median_mb_per_second(const std::string& body, Read read) {
    std::vector<double> rates;
    for (int run = 0; run < warm_up_runs + runs; ++run) {
        const auto start = std::chrono::steady_clock::now();
        if (!read(body)) return -1;
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        if (run >= warm_up_runs) rates.push_back(static_cast<double>(body.size()) / 1e6 / took.count());
    }
    std::ranges::sort(rates);
    return rates[rates.size() / 2];
}

// `content` picks what both readers must agree on.
template <typename Body, typename Content>
void compare(const char* name, const std::string& body, Content content) {
    const auto lan = json::read_lan_body<Body>(body);
    const auto parsed = json::parse(body);
    const auto window = parsed ? json::read_as<Body>(*parsed) : json::ReadResult<Body>{};
    if (!lan || !window || !(content(*lan) == content(*window))) {
        std::fprintf(stderr, "%s: the two readers disagree\n", name);
        std::exit(1);
    }
    const double lan_rate =
        median_mb_per_second(body, [](const std::string& b) { return json::read_lan_body<Body>(b).has_value(); });
    const double window_rate = median_mb_per_second(body, [](const std::string& b) {
        const auto value = json::parse(b);
        return value && json::read_as<Body>(*value).has_value();
    });
    fmt::print("lan_{}: {:.1f} MB/s\n", name, lan_rate);
    fmt::print("window_{}: {:.1f} MB/s\n", name, window_rate);
    fmt::print("{}_ratio: {:.2f} x\n", name, lan_rate / window_rate);
}

}  // namespace

int main() {
    compare<SaleBody>("sale_lines", sale_body(), [](const SaleBody& b) { return b.value; });
    compare<LinesBody>("invoice_lines", lines_body(), [](const LinesBody& b) { return b.value; });
    compare<Forest>("nested_127", nested_body(), [](const Forest& f) { return f; });
    compare<LinesBody>("nested_127_skipped", nested_skipped_body(), [](const LinesBody& b) { return b.value; });
    return 0;
}
