/*
 * Turns the update feed's JSON into an UpdateOffer for one platform, and renders an offer as the
 * JSON the page reads. read_update_feed compares the feed's version with the running one before it
 * looks at platforms. An equal or older feed therefore answers with no offer even when it lacks
 * this platform's package. The package's signature arrives as base64 and is decoded here, so
 * UpdateOffer.signature holds the .minisig text that the updater later verifies.
 */
#include "update/update_feed.hpp"

#include <fmt/format.h>

#include "domain/base64.hpp"
#include "json/value.hpp"
#include "json/writer.hpp"
#include "update/version_order.hpp"

namespace shop::update {
namespace {

// Null when the field is missing or is not a string. The pointer points into `object` and stays
// valid only while the parsed feed lives.
const std::string* text_field(const json::Value& object, std::string_view name) {
    const json::Value* value = object.find(name);
    return value != nullptr && value->is_string() ? &value->as_string() : nullptr;
}

// Wraps the reason in a common sentence, e.g. bad_feed("`version` is missing").
std::unexpected<std::string> bad_feed(std::string_view why) {
    return std::unexpected(fmt::format("the update feed is not readable: {}", why));
}

}  // namespace

std::expected<std::optional<UpdateOffer>, std::string> read_update_feed(std::string_view document,
                                                                        std::string_view current,
                                                                        std::string_view platform) {
    const auto feed = json::parse(document);
    if (!feed || !feed->is_object()) return bad_feed("it is not a JSON object");
    const std::string* version = text_field(*feed, "version");
    if (version == nullptr) return bad_feed("`version` is missing");
    // This also fails when `current` does not parse, and the error then names the feed's version.
    const auto order = compare_versions(*version, current);
    if (!order) return bad_feed(fmt::format("`{}` is not a version", *version));
    // An equal or lower version is a success with no offer.
    if (*order != std::strong_ordering::greater) return std::optional<UpdateOffer>{};

    const json::Value* platforms = feed->find("platforms");
    // A missing or non-object `platforms` leaves `package` null, which takes the same error path
    // as an absent platform.
    const json::Value* package = platforms != nullptr && platforms->is_object() ? platforms->find(platform) : nullptr;
    if (package == nullptr || !package->is_object()) {
        // The window recognises this wording: such an installation is updated by hand.
        return std::unexpected(
            fmt::format("none of the fallback platforms `{}` is in the update feed's `platforms`", platform));
    }
    const std::string* url = text_field(*package, "url");
    const std::string* signature = text_field(*package, "signature");
    if (url == nullptr || signature == nullptr) return bad_feed(fmt::format("`{}` needs a `url` and a `signature`", platform));
    // The feed carries the signature file as base64, so its line breaks survive JSON.
    auto signature_file = base64::decode(*signature);
    if (!signature_file) return bad_feed("the signature is not base64");

    UpdateOffer offer;
    offer.version = *version;
    offer.current_version = std::string(current);
    // `pub_date` and `notes` are optional; without them the fields stay empty.
    if (const std::string* date = text_field(*feed, "pub_date")) offer.date = *date;
    if (const std::string* notes = text_field(*feed, "notes")) offer.notes = *notes;
    offer.url = *url;
    offer.signature = std::move(*signature_file);
    return std::optional<UpdateOffer>{std::move(offer)};
}

// Only the four display fields are written, each quoted by json::quote; the url and signature
// never reach the page.
std::string offer_json(const std::optional<UpdateOffer>& offer) {
    if (!offer) return "null";
    return fmt::format(R"({{"version":{},"current_version":{},"date":{},"notes":{}}})", json::quote(offer->version),
                       json::quote(offer->current_version), json::quote(offer->date), json::quote(offer->notes));
}

}  // namespace shop::update
