// The paired-device store over a fresh database: what it keeps of a token,
// the order of its list and the one-way revocation.
#include "repositories/authorized_device_repo.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "db/db_test_support.hpp"
#include "db/open_database.hpp"
#include "db/token_digest.hpp"

namespace shop {
namespace {

// Tests the authorized-device repository on a fresh database. Devices are created from a token
// digest, found by that digest, listed and revoked. The fixture builds the temporary folder, the
// shared connection and a heap-held repository over it, in that order. stored_tokens reads the
// token column directly, ordered by id, and ends each value with a semicolon, so a test can
// compare exactly what was written to the table.
class AuthorizedDeviceRepoTest : public ::testing::Test {
protected:
    std::string stored_tokens() {
        return db_.with_connection([](db::Connection& c) {
            auto rows = db::query_rows_sql(c, "SELECT token FROM authorized_devices ORDER BY id", {},
                                           [](const db::Row& row) { return row.text(0); });
            std::string joined;
            for (const auto& token : rows.value()) joined += token + ";";
            return joined;
        });
    }

    db::testing::TempFolder folder_;
    db::SharedConnection db_ = db::testing::open_fresh_shared(folder_.path());
    std::unique_ptr<AuthorizedDeviceRepo> repo_ = std::make_unique<AuthorizedDeviceRepo>(db_);
};

TEST_F(AuthorizedDeviceRepoTest, KeepsOnlyTheDigestAndFindsTheDeviceByIt) {
    EXPECT_EQ(repo_->list_devices().value(), std::vector<AuthorizedDevice>{});
    // The repository is given only the SHA-256 hex of the token, never the token itself.
    const std::string digest = db::sha256_hex("a-token");
    const auto id = repo_->create_device("Till 2", digest).value();
    // The column holds exactly the digest handed in, and nothing else.
    EXPECT_EQ(stored_tokens(), digest + ";");
    const auto found = repo_->find_by_token_digest(digest).value();
    ASSERT_TRUE(found);
    EXPECT_EQ(found->id, id);
    EXPECT_EQ(found->device_name, "Till 2");
    EXPECT_FALSE(found->revoked);
    // The digest of the same token in another case does not match, because lookup compares whole
    // digests.
    EXPECT_FALSE(repo_->find_by_token_digest(db::sha256_hex("A-TOKEN")).value());
    // The digest column is unique: a second device cannot share it.
    const auto repeated = repo_->create_device("Till 3", digest);
    ASSERT_FALSE(repeated);
    // Only the error kind is checked, not the database's message.
    EXPECT_EQ(repeated.error().kind, CoreError::Kind::Repository);
}

TEST_F(AuthorizedDeviceRepoTest, RevocationIsOneWayAndNamesAMissingDevice) {
    const auto id = repo_->create_device("Till 2", db::sha256_hex("one")).value();
    ASSERT_TRUE(repo_->revoke_device(id));
    // Twice is fine: the row still matches.
    ASSERT_TRUE(repo_->revoke_device(id));
    const auto listed = repo_->list_devices().value();
    ASSERT_EQ(listed.size(), 1u);
    // Revocation shows both in the list and in the lookup by digest.
    EXPECT_TRUE(listed[0].revoked);
    EXPECT_TRUE(repo_->find_by_token_digest(db::sha256_hex("one")).value()->revoked);
    // Zero, a negative id and the id just past the only device are all absent, and each refusal
    // names the id it was given.
    for (const std::int64_t missing : {std::int64_t{0}, std::int64_t{-1}, id + 1}) {
        SCOPED_TRACE(missing);
        const auto refused = repo_->revoke_device(missing);
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().display(), "invalid input: no authorized device with id " + std::to_string(missing));
    }
}

TEST_F(AuthorizedDeviceRepoTest, ListsNewestFirst) {
    db_.with_connection([](db::Connection& c) {
        // The rows are inserted directly with explicit created_at values, so the order does not
        // follow insertion order or the clock: they are inserted Old, New, Middle and listed New,
        // Middle, Old.
        db::testing::exec(c, "INSERT INTO authorized_devices (device_name, token, created_at) VALUES "
                             "('Old', 'a', '2024-01-01 08:00:00'), ('New', 'b', '2024-06-01 08:00:00'), "
                             "('Middle', 'c', '2024-03-01 08:00:00')");
    });
    const auto listed = repo_->list_devices().value();
    std::vector<std::string> names;
    for (const auto& device : listed) names.push_back(device.device_name);
    EXPECT_EQ(names, (std::vector<std::string>{"New", "Middle", "Old"}));
}

}  // namespace
}  // namespace shop
