/*
 * Downloads over https with libcurl and drives an update from check to install. check fetches and
 * parses the feed and keeps the result. download_and_install takes the kept offer, fetches the
 * package, verifies it with the build's minisign key and replaces the program file. fetch keeps
 * each body in memory under a size cap, so nothing is written before verification passes. offer_
 * is the only state the two calls share; it is read and written under mutex_, and a successful
 * install clears it.
 */
#include "update/updater.hpp"

#include <curl/curl.h>
#include <fmt/format.h>

#include <array>
#include <memory>
#include <system_error>
#include <utility>

#include "platform/file_io.hpp"
#include "update/minisign.hpp"
#include "update/version_order.hpp"
#include "vendor/vendor_client.hpp"

namespace shop::update {
namespace {

// The feed cap is 1 MiB (2^20 bytes).
constexpr std::size_t feed_limit = std::size_t{1} << 20;
// The package cap is 512 MiB.
constexpr std::size_t package_limit = std::size_t{512} << 20;
// The connect time-out applies even when the caller passes no overall time-out.
constexpr std::chrono::milliseconds connect_timeout{std::chrono::seconds(10)};
// Without a time-out of the caller's, a download may take long but must keep moving.
constexpr long stalled_seconds = 60;

struct EasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};

// too_large lets fetch tell a hit cap apart from other write failures.
struct Sink {
    std::string bytes;
    std::size_t limit = 0;
    bool too_large = false;
};

// Returning fewer bytes than offered makes libcurl abort the transfer. The check comes before the
// append, so `bytes` never exceeds `limit`: with 1,048,000 bytes held under a 1 MiB cap, a further
// 1,000 bytes are refused.
std::size_t collect(char* data, std::size_t size, std::size_t count, void* context) {
    auto& sink = *static_cast<Sink*>(context);
    const std::size_t got = size * count;
    if (sink.bytes.size() + got > sink.limit) {
        sink.too_large = true;
        return 0;
    }
    sink.bytes.append(data, got);
    return got;
}

// A GET over https only: a redirect to any other scheme is refused, and the
// certificate is checked for the host.
std::expected<std::string, std::string> fetch(const std::string& url, std::size_t limit,
                                              std::optional<std::chrono::milliseconds> timeout,
                                              const std::string& certificate_authorities, std::string_view what) {
    try {
        // Setup failure arrives as an exception and is turned into an error value.
        initialise_libcurl();
    } catch (const std::exception& failure) {
        return std::unexpected(std::string(failure.what()));
    }
    const std::unique_ptr<CURL, EasyDeleter> handle(curl_easy_init());
    if (!handle) return std::unexpected(std::string("cannot create a request"));
    Sink sink{.bytes = {}, .limit = limit};
    std::array<char, CURL_ERROR_SIZE> detail{};
    CURL* h = handle.get();
    open_sockets_close_on_exec(h);
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    // An empty string leaves libcurl's default trust store in place.
    if (!certificate_authorities.empty()) curl_easy_setopt(h, CURLOPT_CAINFO, certificate_authorities.c_str());
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connect_timeout.count()));
    if (timeout) curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout->count()));
    // A transfer slower than 1 byte per second for 60 seconds is aborted; this is the only bound
    // on the package fetch, which passes no time-out.
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, stalled_seconds);
    // libcurl must not use signals for its time-outs when it runs off the main thread.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, detail.data());

    const CURLcode code = curl_easy_perform(h);
    // This is checked before `code` because the cap aborts the transfer as a write error. `limit
    // >> 20` prints 1 for the feed and 512 for the package.
    if (sink.too_large) return std::unexpected(fmt::format("the {} is larger than {} MiB", what, limit >> 20));
    // libcurl returns this for a non-https URL or a redirect to another scheme.
    if (code == CURLE_UNSUPPORTED_PROTOCOL) {
        return std::unexpected(fmt::format("the {} must come over https", what));
    }
    if (code != CURLE_OK) return std::unexpected(describe_request_error(curl_failure(code, detail.data())));
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    // The status is that of the last response after any redirects; any status but 200, including
    // other 2xx, is refused.
    if (status != 200) {
        return std::unexpected(
            fmt::format("the update server answered {} for the {}", status_with_reason(static_cast<int>(status)), what));
    }
    return std::move(sink.bytes);
}

// Returns an empty path when the link cannot be read; download_and_install refuses to run with an
// empty path.
std::filesystem::path running_program() {
    std::error_code ignored;
    return std::filesystem::read_symlink("/proc/self/exe", ignored);
}

}  // namespace

UpdaterSettings build_updater_settings(std::string current_version) {
    return UpdaterSettings{.feed_url = SHOP_UPDATE_FEED_URL,
                           .public_key = SHOP_UPDATE_PUBLIC_KEY,
                           .program = running_program(),
                           .current_version = std::move(current_version),
                           .certificate_authorities = {}};
}

Updater::Updater(UpdaterSettings settings) : settings_(std::move(settings)) {}

// Updates need both a feed and a key; either one empty turns checks and installs off.
bool Updater::enabled() const { return !settings_.feed_url.empty() && !settings_.public_key.empty(); }

std::expected<std::optional<UpdateOffer>, std::string> Updater::check(std::optional<std::chrono::milliseconds> timeout) {
    if (!enabled()) return std::unexpected(std::string(updates_off_text));
    auto document = fetch(settings_.feed_url, feed_limit, timeout, settings_.certificate_authorities, "update feed");
    if (!document) return std::unexpected(std::move(document.error()));
    auto offer = read_update_feed(*document, settings_.current_version);
    if (!offer) return std::unexpected(std::move(offer.error()));
    const std::lock_guard lock(mutex_);
    // An empty answer is stored too, so a check that finds nothing newer drops an earlier offer.
    offer_ = *offer;
    return offer;
}

std::expected<void, std::string> Updater::download_and_install() {
    if (!enabled()) return std::unexpected(std::string(updates_off_text));
    std::optional<UpdateOffer> offer;
    {
        const std::lock_guard lock(mutex_);
        // The offer is copied under the lock, so the slow download below runs without holding it.
        offer = offer_;
    }
    if (!offer) return std::unexpected(std::string("there is no update to install \u2014 check for updates first"));
    // The kept offer must still be newer than the running version; a version that does not parse
    // also stops here.
    const auto order = compare_versions(offer->version, settings_.current_version);
    if (!order || *order != std::strong_ordering::greater) {
        return std::unexpected(
            fmt::format("v{} is not newer than the running v{}", offer->version, settings_.current_version));
    }
    // The build's key is parsed on each install, so a malformed key fails before any download.
    auto key = read_public_key(settings_.public_key);
    if (!key) return std::unexpected(std::move(key.error()));
    if (settings_.program.empty()) return std::unexpected(std::string("the program's own file is not known"));

    auto package = fetch(offer->url, package_limit, std::nullopt, settings_.certificate_authorities, "update package");
    if (!package) return std::unexpected(std::move(package.error()));
    // The package is written only after this check; the returned trusted comment is not used.
    auto verified = verify_signature(*package, offer->signature, *key);
    if (!verified) return std::unexpected(std::move(verified.error()));
    // One rename: a crash leaves either the old program or the new one, never a part.
    auto written = platform::replace_file(settings_.program, *package, {.mode = 0755});
    if (!written) return std::unexpected(std::move(written.error().text));
    const std::lock_guard lock(mutex_);
    offer_.reset();
    return {};
}

}  // namespace shop::update
