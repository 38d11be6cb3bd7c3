/*
 * Checks that json::to_json_text writes compact JSON with object fields in the order each
 * write_json overload lists them. Nested structs and vectors go through their own overloads, and
 * empty optionals become null. The expected text also covers escaped quotes and tabs, an enum
 * written as a lowercase word, and a whole double that keeps its trailing .0.
 */
#include "json/writer.hpp"

#include <gtest/gtest.h>

#include "domain/records.hpp"

namespace shop {
namespace {

struct Inner {
    std::int64_t id = 0;
    std::optional<std::string> note;
};

void write_json(json::Writer& w, const Inner& inner) {
    w.begin_object().field("id", inner.id).field("note", inner.note).end_object();
}

struct Outer {
    std::string name;
    std::vector<Inner> items;
    std::optional<std::int64_t> parent_id;
    AccountType type = AccountType::Asset;
    double rate = 0;
    std::uint64_t size = 0;
};

void write_json(json::Writer& w, const Outer& o) {
    w.begin_object()
        .field("name", o.name)
        .field("items", o.items)
        .field("parent_id", o.parent_id)
        .field("type", o.type)
        .field("rate", o.rate)
        .field("size", o.size)
        .end_object();
}

TEST(JsonWriter, DeclaredOrderCompactWithNulls) {
    // The last value is the largest std::uint64_t, so the writer must print it as an unsigned
    // integer in full, not wrapped to a negative number or turned into a double.
    Outer o{"Caf\xC3\xA9 \"A\"", {{1, std::nullopt}, {-2, "x\ty"}}, std::nullopt, AccountType::Income, 2700.0,
            18446744073709551615ull};
    EXPECT_EQ(json::to_json_text(o),
              "{\"name\":\"Caf\xC3\xA9 \\\"A\\\"\",\"items\":[{\"id\":1,\"note\":null},{\"id\":-2,\"note\":\"x\\ty\"}],"
              "\"parent_id\":null,\"type\":\"income\",\"rate\":2700.0,\"size\":18446744073709551615}");
    EXPECT_EQ(json::to_json_text(std::vector<Inner>{}), "[]");
    EXPECT_EQ(json::to_json_text(std::optional<Inner>{}), "null");
    EXPECT_EQ(json::to_json_text(std::vector<std::vector<std::int64_t>>{{1, 2}, {}, {3}}), "[[1,2],[],[3]]");
}

}  // namespace
}  // namespace shop
