// The descriptor owner, the read and write loops and the whole-file replace.
#include "platform/file_io.hpp"
#include "platform/folder_sync.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <sodium.h>

#include <array>
#include <cerrno>
#include <utility>

#include <fmt/format.h>

namespace shop::platform {
namespace {

namespace fs = std::filesystem;

// Leaves room in a 255-byte name for the dot, the random part and ".tmp".
constexpr std::size_t kept_name_bytes = 200;

std::unexpected<FileWriteError> failure(std::error_code code, std::string text) {
    return std::unexpected(FileWriteError{code, std::move(text)});
}

// Removed when it goes unless it was put in place, so a content writer that
// throws leaves nothing behind either.
struct Temporary {
    FileDescriptor fd;
    fs::path path;
    bool placed = false;

    Temporary(FileDescriptor file, fs::path name) : fd(std::move(file)), path(std::move(name)) {}
    Temporary(Temporary&& other) noexcept
        : fd(std::move(other.fd)), path(std::move(other.path)), placed(std::exchange(other.placed, true)) {}
    Temporary(const Temporary&) = delete;
    Temporary& operator=(const Temporary&) = delete;
    Temporary& operator=(Temporary&&) = delete;
    ~Temporary() {
        if (!placed) ::unlink(path.c_str());
    }
};

// A new file beside the target that nothing else has opened: O_EXCL under a
// random name, so a stale or planted file of the same name is never reused.
std::expected<Temporary, std::error_code> create_temporary(const fs::path& folder, const fs::path& name,
                                                           mode_t mode) {
    const std::string base = name.string().substr(0, kept_name_bytes);
    std::error_code error;
    for (int attempt = 0; attempt < 16; ++attempt) {
        fs::path path = folder / fmt::format(".{}.{:08x}.tmp", base, randombytes_random());
        FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
        if (fd.is_open()) return Temporary{std::move(fd), std::move(path)};
        error = last_system_error();
        if (error != std::errc::file_exists) break;
    }
    return std::unexpected(error);
}

std::error_code place(const fs::path& temporary, const fs::path& target, Placement placement) {
    if (placement == Placement::replace) {
        return ::rename(temporary.c_str(), target.c_str()) == 0 ? std::error_code() : last_system_error();
    }
    // A link, unlike a rename, fails when the name is taken.
    if (::link(temporary.c_str(), target.c_str()) != 0) return last_system_error();
    // The target's name holds the file now; the temporary one goes.
    ::unlink(temporary.c_str());
    return {};
}

}  // namespace

std::error_code sync_folder(const fs::path& folder) {
    const FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.is_open()) return last_system_error();
    // A file system that cannot sync a folder at all answers EINVAL: what it
    // keeps is all it offers, and no failure of the change made in it.
    if (::fsync(fd.get()) == 0 || errno == EINVAL) return {};
    return last_system_error();
}

FileDescriptor::FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
        (void)close();
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

FileDescriptor::~FileDescriptor() { (void)close(); }

std::error_code FileDescriptor::close() noexcept {
    if (fd_ < 0) return {};
    // Linux releases the descriptor even when close fails, so it is never retried.
    return ::close(std::exchange(fd_, -1)) == 0 ? std::error_code() : last_system_error();
}

std::error_code last_system_error() noexcept { return {errno, std::generic_category()}; }

std::error_code write_all(int fd, std::string_view bytes, WriteCall call) noexcept {
    while (!bytes.empty()) {
        const ssize_t written = call(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return last_system_error();
        }
        if (written == 0) return std::make_error_code(std::errc::io_error);
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

std::expected<std::string, std::error_code> read_all(int fd, std::size_t limit) {
    std::string bytes;
    std::array<char, 64 * 1024> buffer{};
    while (true) {
        const ssize_t count = ::read(fd, buffer.data(), buffer.size());
        if (count < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(last_system_error());
        }
        if (count == 0) return bytes;
        if (static_cast<std::size_t>(count) > limit - bytes.size()) {
            return std::unexpected(std::make_error_code(std::errc::file_too_large));
        }
        bytes.append(buffer.data(), static_cast<std::size_t>(count));
    }
}

std::expected<std::string, FileReadError> read_file(const fs::path& path, std::size_t limit) {
    const auto refused = [](std::error_code code, std::string text) {
        return std::unexpected(FileReadError{code, std::move(text)});
    };
    // Without O_NONBLOCK, opening a pipe would wait for a writer that never comes.
    const FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd.is_open()) {
        const std::error_code error = last_system_error();
        return refused(error, fmt::format("cannot open {}: {}", path.string(), error.message()));
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) {
        const std::error_code error = last_system_error();
        return refused(error, fmt::format("cannot read {}: {}", path.string(), error.message()));
    }
    if (!S_ISREG(info.st_mode)) {
        return refused(std::make_error_code(std::errc::invalid_argument), fmt::format("{} is not a file", path.string()));
    }
    auto bytes = read_all(fd.get(), limit);
    if (!bytes && bytes.error() == std::errc::file_too_large) {
        constexpr std::size_t mebibyte = std::size_t{1024} * 1024;
        const std::string bound = limit % mebibyte == 0 ? fmt::format("{} MiB", limit / mebibyte)
                                                         : fmt::format("{} bytes", limit);
        return refused(bytes.error(), fmt::format("{} is larger than {}", path.string(), bound));
    }
    if (!bytes) return refused(bytes.error(), fmt::format("cannot read {}: {}", path.string(), bytes.error().message()));
    return std::move(*bytes);
}

std::error_code DescriptorWriter::write(std::string_view bytes) { return write_all(fd_, bytes); }

std::error_code DescriptorWriter::flush() { return {}; }

std::error_code DescriptorWriter::sync() { return ::fsync(fd_) == 0 ? std::error_code() : last_system_error(); }

std::expected<void, FileWriteError> replace_file(const fs::path& target, std::string_view bytes,
                                                 const ReplaceOptions& options) {
    return replace_file(target, [bytes](FileWriter& out) { return out.write(bytes); }, options);
}

std::expected<void, FileWriteError> replace_file(const fs::path& target, const ContentWriter& content,
                                                 const ReplaceOptions& options) {
    const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    std::optional<mode_t> mode = options.mode;
    if (!mode && options.placement == Placement::replace) {
        struct stat existing {};
        if (::stat(target.c_str(), &existing) == 0) mode = existing.st_mode & 07777;
    }
    // A file whose bits are set afterwards starts private, so nobody opens it
    // between its creation and the change.
    auto temporary = create_temporary(folder, target.filename(), mode ? 0600 : 0666);
    if (!temporary) {
        const std::error_code error = temporary.error();
        return failure(error, fmt::format("cannot write in {}: {}", folder.string(), error.message()));
    }

    std::error_code error;
    if (mode && ::fchmod(temporary->fd.get(), *mode) != 0) error = last_system_error();
    if (!error) {
        std::unique_ptr<FileWriter> writer = std::make_unique<DescriptorWriter>(temporary->fd.get());
        if (options.seam) writer = options.seam(std::move(writer));
        error = content(*writer);
        if (!error) error = writer->flush();
        if (!error) error = writer->sync();
    }
    if (!error) error = temporary->fd.close();
    if (!error) error = place(temporary->path, target, options.placement);
    if (error) return failure(error, fmt::format("cannot write {}: {}", target.string(), error.message()));
    temporary->placed = true;
    // The new file was synced whole, so an unsynced folder can at worst give
    // back the target as it was after a power cut, never a mix: the write stands.
    (void)sync_folder(folder);
    return {};
}

}  // namespace shop::platform
