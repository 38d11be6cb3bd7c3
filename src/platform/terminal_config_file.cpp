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

namespace shop::platform {
namespace {

constexpr std::string_view sealed_prefix = "sealed:v1:";
constexpr std::size_t nonce_size = crypto_secretbox_NONCEBYTES;
constexpr std::size_t mac_size = crypto_secretbox_MACBYTES;

std::string system_text(int error) { return std::error_code(error, std::generic_category()).message(); }

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    [[nodiscard]] int get() const { return fd_; }
    // A write error that the kernel deferred shows up here.
    int close() { return ::close(std::exchange(fd_, -1)); }

private:
    int fd_;
};

// Wiped when it goes, so the key does not linger in freed memory.
struct TokenKey {
    std::array<unsigned char, crypto_secretbox_KEYBYTES> bytes{};
    TokenKey() = default;
    TokenKey(const TokenKey&) = delete;
    TokenKey& operator=(const TokenKey&) = delete;
    ~TokenKey() { sodium_memzero(bytes.data(), bytes.size()); }
};

std::expected<void, std::string> sodium_ready() {
    if (sodium_init() < 0) return std::unexpected(std::string("the sealing library could not start"));
    return {};
}

const char* folder_text(const std::filesystem::path& folder) { return folder.empty() ? "." : folder.c_str(); }

// 0, or the errno of the failing write.
int write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

// A new owner-only file holding `bytes`, flushed to disk, in the target's
// folder so that the rename onto the target never crosses file systems. On
// failure nothing of it remains.
std::expected<std::filesystem::path, std::string> write_temporary(const std::filesystem::path& target,
                                                                  std::string_view bytes) {
    std::string pattern =
        (std::filesystem::path(folder_text(target.parent_path())) / ("." + target.filename().string() + ".XXXXXX"))
            .string();
    Descriptor fd(::mkostemp(pattern.data(), O_CLOEXEC));
    if (fd.get() < 0) return std::unexpected(system_text(errno));
    const std::filesystem::path temporary(pattern);
    int error = ::fchmod(fd.get(), 0600) != 0 ? errno : 0;
    if (error == 0) error = write_all(fd.get(), bytes);
    if (error == 0 && ::fsync(fd.get()) != 0) error = errno;
    if (error == 0 && fd.close() != 0) error = errno;
    if (error != 0) {
        ::unlink(temporary.c_str());
        return std::unexpected(system_text(error));
    }
    return temporary;
}

// Makes a rename in the folder last through a power cut. The rename has
// already happened, so a failure here is not the caller's to report.
void sync_folder(const std::filesystem::path& folder) {
    Descriptor fd(::open(folder_text(folder), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() >= 0) ::fsync(fd.get());
}

std::expected<std::string, std::string> read_file(const std::filesystem::path& path) {
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return std::unexpected(system_text(errno));
    std::string bytes;
    std::array<char, 4096> buffer{};
    while (true) {
        const ssize_t count = ::read(fd.get(), buffer.data(), buffer.size());
        if (count < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(system_text(errno));
        }
        if (count == 0) return bytes;
        bytes.append(buffer.data(), static_cast<std::size_t>(count));
    }
}

enum class KeyFile { Found, Missing, Damaged };

// Damaged: a regular file that cannot be a key (wrong length), so nothing
// sealed can ever be opened with it.
std::expected<KeyFile, std::string> read_key(const std::filesystem::path& path, TokenKey& key) {
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (fd.get() < 0) {
        if (errno == ENOENT) return KeyFile::Missing;
        return std::unexpected(fmt::format("cannot open the token key {}: {}", path.string(), system_text(errno)));
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) {
        return std::unexpected(fmt::format("cannot read the token key {}: {}", path.string(), system_text(errno)));
    }
    if (!S_ISREG(info.st_mode)) return std::unexpected(fmt::format("the token key {} is not a file", path.string()));
    if (static_cast<std::size_t>(info.st_size) != key.bytes.size()) return KeyFile::Damaged;
    std::size_t filled = 0;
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

// A fresh random key put in place whole. A missing key is linked into place,
// which fails when another process made one first; that key is then used, so
// a token is never sealed under a key other than the one on disk. A damaged
// key opens nothing and is replaced.
std::expected<void, std::string> create_key(const std::filesystem::path& path, TokenKey& key, bool replace) {
    randombytes_buf(key.bytes.data(), key.bytes.size());
    auto temporary =
        write_temporary(path, std::string_view(reinterpret_cast<const char*>(key.bytes.data()), key.bytes.size()));
    if (!temporary) return std::unexpected(fmt::format("cannot create the token key {}: {}", path.string(), temporary.error()));
    const bool placed = replace ? ::rename(temporary->c_str(), path.c_str()) == 0
                                : ::link(temporary->c_str(), path.c_str()) == 0;
    const int error = errno;
    if (!replace || !placed) ::unlink(temporary->c_str());
    if (!placed) {
        if (error == EEXIST && !replace) {
            auto existing = read_key(path, key);
            if (!existing) return std::unexpected(existing.error());
            if (*existing == KeyFile::Found) return {};
        }
        return std::unexpected(fmt::format("cannot create the token key {}: {}", path.string(), system_text(error)));
    }
    sync_folder(path.parent_path());
    return {};
}

std::expected<std::string, std::string> seal_token(const std::filesystem::path& key_path, std::string_view token) {
    if (auto ready = sodium_ready(); !ready) return std::unexpected(ready.error());
    TokenKey key;
    auto found = read_key(key_path, key);
    if (!found) return std::unexpected(found.error());
    if (*found != KeyFile::Found) {
        if (auto made = create_key(key_path, key, *found == KeyFile::Damaged); !made) {
            return std::unexpected(made.error());
        }
    }
    std::vector<unsigned char> sealed(nonce_size + mac_size + token.size());
    randombytes_buf(sealed.data(), nonce_size);
    if (crypto_secretbox_easy(sealed.data() + nonce_size, reinterpret_cast<const unsigned char*>(token.data()),
                              token.size(), sealed.data(), key.bytes.data()) != 0) {
        return std::unexpected(std::string("the device token could not be sealed"));
    }
    std::string encoded(sodium_base64_ENCODED_LEN(sealed.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(encoded.data(), encoded.size(), sealed.data(), sealed.size(), sodium_base64_VARIANT_ORIGINAL);
    encoded.resize(std::strlen(encoded.c_str()));
    return std::string(sealed_prefix) + encoded;
}

std::expected<std::string, std::string> open_token(const std::filesystem::path& key_path, std::string_view text) {
    if (auto ready = sodium_ready(); !ready) return std::unexpected(ready.error());
    const std::string_view encoded = text.substr(sealed_prefix.size());
    std::vector<unsigned char> sealed(encoded.size() / 4 * 3 + 3);
    std::size_t length = 0;
    if (sodium_base642bin(sealed.data(), sealed.size(), encoded.data(), encoded.size(), nullptr, &length, nullptr,
                          sodium_base64_VARIANT_ORIGINAL) != 0 ||
        length < nonce_size + mac_size) {
        return std::unexpected(std::string("the sealed device token is damaged"));
    }
    TokenKey key;
    auto found = read_key(key_path, key);
    if (!found) return std::unexpected(found.error());
    if (*found == KeyFile::Missing) {
        return std::unexpected(fmt::format("the device token is sealed and its key {} is missing", key_path.string()));
    }
    if (*found == KeyFile::Damaged) {
        return std::unexpected(fmt::format("the device token is sealed and its key {} is damaged", key_path.string()));
    }
    std::string token(length - nonce_size - mac_size, '\0');
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(token.data()), sealed.data() + nonce_size,
                                   length - nonce_size, sealed.data(), key.bytes.data()) != 0) {
        return std::unexpected(
            fmt::format("the device token was sealed with a key other than {}", key_path.string()));
    }
    return token;
}

}  // namespace

TerminalConfigFile::TerminalConfigFile(std::filesystem::path file) : file_(std::move(file)) {}

bool TerminalConfigFile::exists() {
    struct stat info {};
    return ::stat(file_.c_str(), &info) == 0;
}

Result<void> TerminalConfigFile::save(const TerminalConfig& config) {
    const auto folder = file_.parent_path();
    if (!folder.empty()) {
        std::error_code error;
        const bool created = std::filesystem::create_directories(folder, error);
        if (error) return repository_error(fmt::format("failed to create config directory: {}", error.message()));
        // The folder also holds the token key: only its owner may enter one made here.
        if (created && ::chmod(folder.c_str(), 0700) != 0) {
            return repository_error(fmt::format("failed to create config directory: {}", system_text(errno)));
        }
    }

    std::string text;
    const auto* secondary = std::get_if<SecondaryTerminal>(&config);
    if (secondary && secondary->device_token && !secondary->device_token->empty()) {
        auto sealed = seal_token(folder / terminal_token_key_file_name, *secondary->device_token);
        if (!sealed) return repository_error(fmt::format("failed to serialize terminal config: {}", sealed.error()));
        text = json::write_terminal_config(SecondaryTerminal{secondary->primary_ip, secondary->primary_port,
                                                             std::move(*sealed)});
    } else {
        text = json::write_terminal_config(config);
    }

    auto temporary = write_temporary(file_, text);
    if (!temporary) return repository_error(fmt::format("failed to write terminal config: {}", temporary.error()));
    if (::rename(temporary->c_str(), file_.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary->c_str());
        return repository_error(fmt::format("failed to write terminal config: {}", system_text(error)));
    }
    sync_folder(folder);
    return {};
}

Result<TerminalConfig> TerminalConfigFile::load() {
    // A terminal without a role file, or one it may not look at, is a primary.
    if (!exists()) return TerminalConfig{PrimaryTerminal{}};
    auto bytes = read_file(file_);
    if (!bytes) return repository_error(fmt::format("failed to read terminal config: {}", bytes.error()));
    auto config = json::read_terminal_config_text(*bytes);
    if (!config) return repository_error(fmt::format("terminal config file is corrupt: {}", config.error()));
    auto* secondary = std::get_if<SecondaryTerminal>(&*config);
    if (secondary && secondary->device_token && secondary->device_token->starts_with(sealed_prefix)) {
        auto token = open_token(file_.parent_path() / terminal_token_key_file_name, *secondary->device_token);
        if (!token) return repository_error(fmt::format("failed to read terminal config: {}", token.error()));
        secondary->device_token = std::move(*token);
    }
    return std::move(*config);
}

}  // namespace shop::platform
