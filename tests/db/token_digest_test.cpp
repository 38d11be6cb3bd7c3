// Device tokens kept only as digests: the digest itself, and the upgrade that
// turns stored plain tokens into digests.
#include "db/token_digest.hpp"

#include <fmt/format.h>
#include <gmock/gmock.h>

#include <cctype>
#include <gtest/gtest.h>

#include "db/db_test_support.hpp"
#include "db/open_database.hpp"

namespace shop::db {
namespace {

using testing::texts_of;
using ::testing::ElementsAre;

// Both inputs, the empty one included, must give exactly the 64-character lower-case hex text
// below.
TEST(TokenDigestTest, IsTheLowerCaseHexSha256OfTheBytes) {
    EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

// The three rows are the cases the upgrade must tell apart: a plain token is hashed, a lower-case
// digest is left as it is (the 'phone' row's revoked flag must also survive), and upper-case hex
// is treated as plain and hashed.
TEST(TokenDigestTest, OpeningTurnsStoredPlainTokensIntoDigests) {
    testing::TempFolder folder;
    const auto path = folder.path() / "harbek.sqlite";
    const std::string plain = "AbCdEfGhIjKlMnOpQrStUvWxYz012345";
    const std::string digest = sha256_hex("already paired");
    std::string upper = sha256_hex("upper");
    // Upper-casing a real digest gives text that looks like hex but is not the form sha256_hex
    // writes, so this row shows that the digest check is case-sensitive.
    for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    {
        // The first connection is closed at the end of this scope, so the stored plain tokens are
        // only turned into digests by the second open_database of the same file.
        auto opened = open_database(path);
        ASSERT_TRUE(opened);
        testing::exec(*opened, fmt::format("INSERT INTO authorized_devices (device_name, token, revoked) VALUES "
                                           "('till', '{}', 0), ('phone', '{}', 1), ('odd', '{}', 0)",
                                           plain, digest, upper));
    }
    auto reopened = open_database(path);
    ASSERT_TRUE(reopened);
    EXPECT_THAT(texts_of(*reopened, "SELECT device_name, token, revoked FROM authorized_devices ORDER BY id"),
                ElementsAre("till|" + sha256_hex(plain) + "|0", "phone|" + digest + "|1",
                            // Upper-case hex is no digest this system wrote.
                            "odd|" + sha256_hex(upper) + "|0"));
}

}  // namespace
}  // namespace shop::db
