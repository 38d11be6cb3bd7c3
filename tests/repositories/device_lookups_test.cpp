// The device lookups: a device is found by the digest of its token, never by
// the token's stored form.
#include "repositories/device_lookups.hpp"

#include <gtest/gtest.h>

#include <string>

#include "db/token_digest.hpp"
#include "repositories/lookup_test_support.hpp"

namespace shop::repositories {
namespace {

using namespace lookup_testing;

using DeviceLookupTest = LookupTest;

TEST_F(DeviceLookupTest, DevicesAreFoundByTheDigestOfTheirToken) {
    EXPECT_EQ(found(query_device_by_token(connection_, "token-one")),
              std::optional(AuthorizedDevice{1, "Till 2", "2024-05-01 08:00:00", false}));
    EXPECT_EQ(found(query_device_by_token(connection_, "token-two")),
              std::optional(AuthorizedDevice{2, "Old phone", "2024-04-01 08:00:00", true}));
    EXPECT_EQ(found(query_device_by_token_digest(connection_, db::sha256_hex("token-one"))),
              std::optional(AuthorizedDevice{1, "Till 2", "2024-05-01 08:00:00", false}));
    EXPECT_EQ(presence(query_device_by_token_digest(connection_, "0")), "none");

    const struct {
        const char* name;
        std::string token;
    } unknown[] = {
        {"unknown token", "token-three"},
        {"other case", "TOKEN-ONE"},
        {"trailing space", "token-one "},
        // What a stolen backup holds is no token.
        {"the stored digest itself", db::sha256_hex("token-one")},
    };
    for (const auto& c : unknown) EXPECT_EQ(presence(query_device_by_token(connection_, c.token)), "none") << c.name;
}

}  // namespace
}  // namespace shop::repositories
