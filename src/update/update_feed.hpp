// The update feed: one JSON document naming the newest version, its notes
// and date, and per platform the package's address and signature.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace shop::update {

inline constexpr std::string_view this_platform = "linux-x86_64";

struct UpdateOffer {
    std::string version;
    std::string current_version;
    std::string date;   // as the feed writes it; may be empty
    std::string notes;  // may be empty
    std::string url;
    std::string signature;  // the text of the package's .minisig file
};

// The offer when the feed names a version higher than `current`; none when
// it names the same or a lower one. A feed without a package for `platform`
// is an error only when it offers a newer version.
std::expected<std::optional<UpdateOffer>, std::string> read_update_feed(std::string_view document,
                                                                        std::string_view current,
                                                                        std::string_view platform = this_platform);

// The check's answer as the page reads it: null, or the offer's version,
// the running version, its date and notes.
std::string offer_json(const std::optional<UpdateOffer>& offer);

}  // namespace shop::update
