// The role file's reads and writes. A non-empty device token is kept in the
// file as "sealed:v1:" and the Base 64 of nonce and secretbox; any other text
// is a plain token from a file written before sealing and reads as it is.
#include "platform/terminal_config_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sodium.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <expected>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "json/terminal_config_json.hpp"
#include "platform/file_io.hpp"

namespace shop::platform {
namespace {

// Load treats a token as sealed only when it starts with this prefix, and open_token strips
// exactly this many characters before decoding the Base 64.
constexpr std::string_view sealed_prefix = "sealed:v1:";
// The sealed bytes are laid out as nonce then MAC then ciphertext. For example, a 32-byte token
// seals to 24 + 16 + 32 = 72 bytes, which encode to 96 Base 64 characters.
constexpr std::size_t nonce_size = crypto_secretbox_NONCEBYTES;
constexpr std::size_t mac_size = crypto_secretbox_MACBYTES;

// Turns an errno value into its message through the generic category, for the open, fstat, read
// and chmod failures below.
std::string system_text(int error) { return std::error_code(error, std::generic_category()).message(); }

// Wiped when it goes, so the key does not linger in freed memory.
struct TokenKey {
    // Starts zeroed. Copying is deleted, so the key's bytes live in this one array and the
    // destructor wipes the only copy.
    std::array<unsigned char, crypto_secretbox_KEYBYTES> bytes{};
    TokenKey() = default;
    TokenKey(const TokenKey&) = delete;
    TokenKey& operator=(const TokenKey&) = delete;
    ~TokenKey() { sodium_memzero(bytes.data(), bytes.size()); }
};

// sodium_init returns 0 on the first call and 1 on later ones; only a negative value is a failure,
// so each seal and open may call this again.
std::expected<void, std::string> sodium_ready() {
    if (sodium_init() < 0) return std::unexpected(std::string("the sealing library could not start"));
    return {};
}

// The key opens the device token, so neither file is for anyone but the owner.
constexpr mode_t private_mode = 0600;

// Unlike the key, the role file is opened without O_NOFOLLOW. A failed open reports errno, and a
// failed read_all reports its error's message.
std::expected<std::string, std::string> read_role_bytes(const std::filesystem::path& path) {
    const FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.is_open()) return std::unexpected(system_text(errno));
    auto bytes = read_all(fd.get());
    if (!bytes) return std::unexpected(bytes.error().message());
    return std::move(*bytes);
}

enum class KeyFile { Found, Missing, Damaged };

// Damaged: a regular file that cannot be a key (wrong length), so nothing
// sealed can ever be opened with it.
std::expected<KeyFile, std::string> read_key(const std::filesystem::path& path, TokenKey& key) {
    // With O_NOFOLLOW, a symbolic link at the key path fails to open. That is reported as an
    // error, not as Missing, so create_key never writes through the link.
    const FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!fd.is_open()) {
        if (errno == ENOENT) return KeyFile::Missing;
        return std::unexpected(fmt::format("cannot open the token key {}: {}", path.string(), system_text(errno)));
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) {
        return std::unexpected(fmt::format("cannot read the token key {}: {}", path.string(), system_text(errno)));
    }
    // A directory or device at the key path is an error rather than Damaged, so it is never
    // replaced.
    if (!S_ISREG(info.st_mode)) return std::unexpected(fmt::format("the token key {} is not a file", path.string()));
    // The length is checked before any read. A key file of 31 bytes, for example, is Damaged at
    // once.
    if (static_cast<std::size_t>(info.st_size) != key.bytes.size()) return KeyFile::Damaged;
    std::size_t filled = 0;
    // Short reads keep filling from where they stopped, and EINTR retries. End of file before the
    // array is full means the file shrank after fstat, which also counts as Damaged.
    while (filled < key.bytes.size()) {
        const ssize_t count = ::read(fd.get(), key.bytes.data() + filled, key.bytes.size() - filled);
        if (count < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(fmt::format("cannot read the token key {}: {}", path.string(), system_text(errno)));
        }
        if (count == 0) return KeyFile::Damaged;
        filled += static_cast<std::size_t>(count);
    }
    return KeyFile::Found;
}

// A fresh random key put in place whole. A missing key is put in place only
// while the name is free, which fails when another process made one first;
// that key is then used, so a token is never sealed under a key other than the
// one on disk. A damaged key opens nothing and is replaced.
std::expected<void, std::string> create_key(const std::filesystem::path& path, TokenKey& key, bool replace,
                                            const WriterSeam& seam) {
    // The fresh key is drawn before placement. If another process wins the race, read_key
    // overwrites these bytes with that process's key.
    randombytes_buf(key.bytes.data(), key.bytes.size());
    // Create_new for a missing key lets a concurrent creator win, while replace overwrites a
    // damaged key whole. Both use mode 0600.
    const ReplaceOptions options{.mode = private_mode,
                                 .placement = replace ? Placement::replace : Placement::create_new,
                                 .seam = seam};
    auto placed = replace_file(
        path, std::string_view(reinterpret_cast<const char*>(key.bytes.data()), key.bytes.size()), options);
    if (placed) return {};
    // Only the lost race for a missing key falls back to the key already on disk. If that key then
    // reads as Missing or Damaged, the file_exists error below is returned.
    if (placed.error().code == std::errc::file_exists && !replace) {
        auto existing = read_key(path, key);
        if (!existing) return std::unexpected(existing.error());
        if (*existing == KeyFile::Found) return {};
    }
    return std::unexpected(
        fmt::format("cannot create the token key {}: {}", path.string(), placed.error().code.message()));
}

std::expected<std::string, std::string> seal_token(const std::filesystem::path& key_path, std::string_view token,
                                                   const WriterSeam& seam) {
    // The library is started before randombytes_buf and secretbox are used.
    if (auto ready = sodium_ready(); !ready) return std::unexpected(ready.error());
    TokenKey key;
    auto found = read_key(key_path, key);
    if (!found) return std::unexpected(found.error());
    // A missing or damaged key leads to a new one, and the file is overwritten only when it was
    // damaged. On success, `key` holds whatever key is now on disk.
    if (*found != KeyFile::Found) {
        if (auto made = create_key(key_path, key, *found == KeyFile::Damaged, seam); !made) {
            return std::unexpected(made.error());
        }
    }
    // The nonce takes the first nonce_size bytes, and secretbox writes the MAC and ciphertext
    // after it.
    std::vector<unsigned char> sealed(nonce_size + mac_size + token.size());
    randombytes_buf(sealed.data(), nonce_size);
    // A fresh random nonce for each seal means sealing the same token twice gives different text.
    if (crypto_secretbox_easy(sealed.data() + nonce_size, reinterpret_cast<const unsigned char*>(token.data()),
                              token.size(), sealed.data(), key.bytes.data()) != 0) {
        return std::unexpected(std::string("the device token could not be sealed"));
    }
    // The encoded length includes a terminating NUL, and resize trims it: 72 bytes take 97
    // characters, leaving 96.
    std::string encoded(sodium_base64_ENCODED_LEN(sealed.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(encoded.data(), encoded.size(), sealed.data(), sealed.size(), sodium_base64_VARIANT_ORIGINAL);
    encoded.resize(std::strlen(encoded.c_str()));
    return std::string(sealed_prefix) + encoded;
}

std::expected<std::string, std::string> open_token(const std::filesystem::path& key_path, std::string_view text) {
    if (auto ready = sodium_ready(); !ready) return std::unexpected(ready.error());
    // The caller guarantees the prefix, because load calls this only after starts_with. Shorter
    // text would make substr throw.
    const std::string_view encoded = text.substr(sealed_prefix.size());
    // This is an upper bound on the decoded size: 96 characters give room for 75 bytes, of which
    // the decoder fills 72.
    std::vector<unsigned char> sealed(encoded.size() / 4 * 3 + 3);
    std::size_t length = 0;
    // Text that is not Base 64, or that is too short to hold a nonce and a MAC, is damaged.
    // Exactly 40 bytes would decode to an empty token, which save never seals.
    if (sodium_base642bin(sealed.data(), sealed.size(), encoded.data(), encoded.size(), nullptr, &length, nullptr,
                          sodium_base64_VARIANT_ORIGINAL) != 0 ||
        length < nonce_size + mac_size) {
        return std::unexpected(std::string("the sealed device token is damaged"));
    }
    TokenKey key;
    auto found = read_key(key_path, key);
    if (!found) return std::unexpected(found.error());
    // Reading never creates a key, since a new key could not open what an old one sealed.
    if (*found == KeyFile::Missing) {
        return std::unexpected(fmt::format("the device token is sealed and its key {} is missing", key_path.string()));
    }
    if (*found == KeyFile::Damaged) {
        return std::unexpected(fmt::format("the device token is sealed and its key {} is damaged", key_path.string()));
    }
    // The plaintext length is the decoded length minus nonce and MAC, so 72 bytes give 32.
    std::string token(length - nonce_size - mac_size, '\0');
    // The MAC check fails for a different key or for altered bytes alike. Either way no partial
    // token is returned.
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(token.data()), sealed.data() + nonce_size,
                                   length - nonce_size, sealed.data(), key.bytes.data()) != 0) {
        return std::unexpected(
            fmt::format("the device token was sealed with a key other than {}", key_path.string()));
    }
    return token;
}

}  // namespace

TerminalConfigFile::TerminalConfigFile(std::filesystem::path file, WriterSeam seam)
    : file_(std::move(file)), seam_(std::move(seam)) {}

// Any stat failure counts as absent, a denied lookup included, so load then returns a primary.
bool TerminalConfigFile::exists() {
    struct stat info {};
    return ::stat(file_.c_str(), &info) == 0;
}

Result<void> TerminalConfigFile::save(const TerminalConfig& config) {
    // For a bare file name the folder is empty. Nothing is created then, and the key path becomes
    // a bare "terminal_token.key" as well.
    const auto folder = file_.parent_path();
    if (!folder.empty()) {
        std::error_code error;
        // create_directories is true only when it made the final folder, so an existing folder
        // keeps its mode.
        const bool created = std::filesystem::create_directories(folder, error);
        if (error) return repository_error(fmt::format("failed to create config directory: {}", error.message()));
        // The folder also holds the token key: only its owner may enter one made here.
        if (created && ::chmod(folder.c_str(), 0700) != 0) {
            return repository_error(fmt::format("failed to create config directory: {}", system_text(errno)));
        }
    }

    std::string text;
    const auto* secondary = std::get_if<SecondaryTerminal>(&config);
    // Only a non-empty token is sealed. An absent or empty token goes through the plain branch
    // unchanged.
    if (secondary && secondary->device_token && !secondary->device_token->empty()) {
        auto sealed = seal_token(folder / terminal_token_key_file_name, *secondary->device_token, seam_);
        if (!sealed) return repository_error(fmt::format("failed to serialize terminal config: {}", sealed.error()));
        // A copy is written with the sealed text in place of the token, and the caller's config is
        // left as it was.
        text = json::write_terminal_config(SecondaryTerminal{secondary->primary_ip, secondary->primary_port,
                                                             std::move(*sealed)});
    } else {
        text = json::write_terminal_config(config);
    }

    // The role file is written with mode 0600, the same as the key.
    auto written = replace_file(file_, text, {.mode = private_mode, .placement = Placement::replace, .seam = seam_});
    if (!written) {
        return repository_error(fmt::format("failed to write terminal config: {}", written.error().code.message()));
    }
    return {};
}

Result<TerminalConfig> TerminalConfigFile::load() {
    // A terminal without a role file, or one it may not look at, is a primary.
    if (!exists()) return TerminalConfig{PrimaryTerminal{}};
    auto bytes = read_role_bytes(file_);
    if (!bytes) return repository_error(fmt::format("failed to read terminal config: {}", bytes.error()));
    auto config = json::read_terminal_config_text(*bytes);
    if (!config) return repository_error(fmt::format("terminal config file is corrupt: {}", config.error()));
    auto* secondary = std::get_if<SecondaryTerminal>(&*config);
    // Text without the prefix is a plain token and is returned as read. A sealed one is replaced
    // by its opened text before the config is returned.
    if (secondary && secondary->device_token && secondary->device_token->starts_with(sealed_prefix)) {
        // The key path is built as in save, from the role file's folder, so both sides name the
        // same key.
        auto token = open_token(file_.parent_path() / terminal_token_key_file_name, *secondary->device_token);
        if (!token) return repository_error(fmt::format("failed to read terminal config: {}", token.error()));
        secondary->device_token = std::move(*token);
    }
    return std::move(*config);
}

}  // namespace shop::platform
