// The feed's answer and the order of versions: only a higher version is an
// update, and a feed without this platform's package says so in the words
// the window recognises.
#include "update/update_feed.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "domain/base64.hpp"
#include "update/version_order.hpp"

namespace shop::update {
namespace {

// These cases pin the ordering rules. Numeric parts compare as numbers, so 0.1.10 is above 0.1.9.
// A leading "v" is accepted. A pre-release is below its own release but above the previous
// release. Numeric pre-release parts compare as numbers, so beta.2 is below beta.11. An
// alphanumeric part outranks a numeric one. Build metadata after "+" is ignored.
TEST(VersionOrderTest, OrdersAsReleasesDo) {
    using std::strong_ordering;
    struct Case {
        const char* left;
        const char* right;
        strong_ordering order;
    };
    const Case cases[] = {
        {"0.1.22", "0.1.21", strong_ordering::greater}, {"0.1.21", "0.1.21", strong_ordering::equal},
        {"v0.2.0", "0.1.99", strong_ordering::greater}, {"0.1.10", "0.1.9", strong_ordering::greater},
        {"1.0.0", "0.99.99", strong_ordering::greater}, {"0.1.21-beta.1", "0.1.21", strong_ordering::less},
        {"0.1.22-beta.1", "0.1.21", strong_ordering::greater}, {"1.0.0-beta.2", "1.0.0-beta.11", strong_ordering::less},
        {"1.0.0-alpha", "1.0.0-1", strong_ordering::greater}, {"1.0.0+build.7", "1.0.0", strong_ordering::equal},
        {"0.1.20", "0.1.21", strong_ordering::less},
    };
    for (const auto& c : cases) {
        const auto order = compare_versions(c.left, c.right);
        ASSERT_TRUE(order) << c.left << " " << c.right;
        EXPECT_TRUE(*order == c.order) << c.left << " " << c.right;
    }
    // Refused forms are too few or too many parts, a leading zero, a non-numeric part, an empty or
    // spaced pre-release, and a plain word. compare_versions gives no order for any of them.
    for (const char* bad : {"", "1.0", "1.0.0.0", "01.0.0", "1.x.0", "1.0.0-", "1.0.0-be ta", "latest"}) {
        EXPECT_FALSE(compare_versions(bad, "0.1.21")) << bad;
    }
}

// Builds a feed with one platform entry and a fixed URL. The signature field holds base64 of a
// short text, which the offer is expected to carry decoded.
std::string feed(std::string_view version, std::string_view platform = this_platform) {
    // Doubled braces are literal braces for fmt. The three {} placeholders take, in order, the
    // version, the platform key and the encoded signature.
    return fmt::format(R"({{"version":"{}","notes":"Faster receipts","pub_date":"2026-12-01T10:00:00Z",)"
                       R"("platforms":{{"{}":{{"url":"https://example.test/velmor","signature":"{}"}}}}}})",
                       version, platform, base64::encode("untrusted comment: x\n"));
}

// read_update_feed answers in two layers. An error means the feed cannot be used, an empty
// optional means there is no newer version, and a value is the offer itself.
TEST(UpdateFeedTest, AHigherVersionIsOfferedWithWhatTheFeedSays) {
    const auto offer = read_update_feed(feed("0.1.22"), "0.1.21");
    ASSERT_TRUE(offer) << offer.error();
    ASSERT_TRUE(offer->has_value());
    EXPECT_EQ((*offer)->version, "0.1.22");
    EXPECT_EQ((*offer)->current_version, "0.1.21");
    EXPECT_EQ((*offer)->notes, "Faster receipts");
    EXPECT_EQ((*offer)->date, "2026-12-01T10:00:00Z");
    EXPECT_EQ((*offer)->url, "https://example.test/velmor");
    // The feed carries the signature as base64, and the offer holds the decoded .minisig text.
    EXPECT_EQ((*offer)->signature, "untrusted comment: x\n");
    // offer_json writes only the version, current version, date and notes, so the package URL and
    // signature stay out of the window's JSON.
    EXPECT_EQ(offer_json(*offer),
              R"({"version":"0.1.22","current_version":"0.1.21","date":"2026-12-01T10:00:00Z","notes":"Faster receipts"})");
}

TEST(UpdateFeedTest, TheSameOrALowerVersionIsNoUpdate) {
    for (const char* version : {"0.1.21", "0.1.20", "0.0.9"}) {
        const auto offer = read_update_feed(feed(version), "0.1.21");
        ASSERT_TRUE(offer) << version;
        EXPECT_FALSE(offer->has_value()) << version;
    }
    // With no offer the window receives the JSON literal null, not an empty object.
    EXPECT_EQ(offer_json(std::nullopt), "null");
}

TEST(UpdateFeedTest, RefusesWhatCannotBeAnUpdate) {
    struct Case {
        std::string document;
        std::string refusal;
    };
    // Each document fails at a different stage: missing package for this platform, not an object,
    // no version, a version that does not parse, an entry lacking a signature, and a signature
    // that is not base64.
    const Case cases[] = {
        {feed("0.1.22", "windows-x86_64"),
         "none of the fallback platforms `linux-x86_64` is in the update feed's `platforms`"},
        {"[]", "the update feed is not readable: it is not a JSON object"},
        {R"({"platforms":{}})", "the update feed is not readable: `version` is missing"},
        {feed("newest"), "the update feed is not readable: `newest` is not a version"},
        {R"({"version":"0.2.0","platforms":{"linux-x86_64":{"url":"https://x"}}})",
         "the update feed is not readable: `linux-x86_64` needs a `url` and a `signature`"},
        {R"({"version":"0.2.0","platforms":{"linux-x86_64":{"url":"https://x","signature":"%%"}}})",
         "the update feed is not readable: the signature is not base64"},
    };
    // The same current version is used throughout, so 0.1.22 and 0.2.0 always count as newer and
    // the platform lookup is reached.
    for (const auto& c : cases) {
        const auto offer = read_update_feed(c.document, "0.1.21");
        ASSERT_FALSE(offer) << c.document;
        EXPECT_EQ(offer.error(), c.refusal);
    }
    // Without a newer version the missing package does not matter.
    EXPECT_TRUE(read_update_feed(feed("0.1.21", "windows-x86_64"), "0.1.21"));
}

}  // namespace
}  // namespace shop::update
