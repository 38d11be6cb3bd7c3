// The updater behind the window's banner and About tab: asks the feed for a
// newer version, and on request downloads its package, checks its minisign
// signature and only then puts it in place of the program, in one rename.
// Starting the new program is the shell's restart.
#pragma once

#include <chrono>
#include <expected>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "update/update_feed.hpp"

namespace shop::update {

struct UpdaterSettings {
    std::string feed_url;    // https only; empty: no update checks
    std::string public_key;  // base64 of the minisign public key file; empty: no update checks
    std::filesystem::path program;  // the file an update replaces
    std::string current_version;
    // A trust store of its own instead of the system's; only tests set it.
    std::string certificate_authorities;
};

inline constexpr std::string_view updates_off_text = "update checks are off in this build";

// The build's feed and key, the running program's file and version.
UpdaterSettings build_updater_settings(std::string current_version);

class Updater {
public:
    explicit Updater(UpdaterSettings settings);

    [[nodiscard]] bool enabled() const;

    // The newer version on offer, or none. The offer is kept for the install.
    std::expected<std::optional<UpdateOffer>, std::string> check(std::optional<std::chrono::milliseconds> timeout);

    // Installs the kept offer; the program is untouched unless the package's
    // signature is good and it is a higher version.
    std::expected<void, std::string> download_and_install();

private:
    UpdaterSettings settings_;
    std::mutex mutex_;
    std::optional<UpdateOffer> offer_;
};

}  // namespace shop::update
