// The one way the program puts files on disk. A file is replaced whole: its
// new bytes go to a temporary file in the target's folder, are flushed and
// synced, the temporary file is renamed over the target and the folder is
// synced. On any failure the temporary file is removed and the target is left
// exactly as it was, so a full disk or a crash never leaves half a role file,
// export or backup behind. Beside it, the owner of a file descriptor and the
// write and read loops that every file of the program goes through.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <cstddef>
#include <expected>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace shop::platform {

// Owns one open descriptor and closes it when it goes.
class FileDescriptor {
public:
    FileDescriptor() noexcept = default;
    explicit FileDescriptor(int fd) noexcept : fd_(fd) {}
    FileDescriptor(FileDescriptor&& other) noexcept;
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor();

    [[nodiscard]] int get() const noexcept { return fd_; }
    [[nodiscard]] bool is_open() const noexcept { return fd_ >= 0; }

    // A write error that the kernel deferred shows up only here, so a file
    // that was written is closed through this and the result checked. The
    // descriptor is gone afterwards whatever the result.
    std::error_code close() noexcept;

private:
    int fd_ = -1;
};

// The errno of the call that just failed.
std::error_code last_system_error() noexcept;

// write(2)'s contract, so tests can hand write_all short and interrupted writes.
using WriteCall = ssize_t (*)(int fd, const void* bytes, std::size_t count);

// Every byte, or the reason it stopped. A short write goes on with the rest,
// an interrupted one is retried, and one that takes nothing is an I/O error
// rather than a loop without end. Allocates nothing and takes no lock, so a
// crash hook may use it.
std::error_code write_all(int fd, std::string_view bytes, WriteCall call = ::write) noexcept;

// Everything the descriptor still has to give; std::errc::file_too_large as
// soon as it would come to more than `limit` bytes.
std::expected<std::string, std::error_code> read_all(int fd,
                                                     std::size_t limit = std::numeric_limits<std::size_t>::max());

struct FileReadError {
    std::error_code code;  // std::errc::file_too_large past the limit
    // "cannot open {path}: {reason}", "{path} is not a file", "{path} is
    // larger than {n} MiB" ("{n} bytes" for a limit of no whole MiB) or
    // "cannot read {path}: {reason}".
    std::string text;
};

// The whole of a regular file of at most `limit` bytes. Anything else that
// has a name (a folder, a device, a pipe) is refused without being read or
// waited on.
std::expected<std::string, FileReadError> read_file(const std::filesystem::path& path,
                                                    std::size_t limit = std::numeric_limits<std::size_t>::max());

// Where the bytes of a file being written go. The program's writer goes
// straight to the file's descriptor; tests put a device in front of it that
// fails on cue.
class FileWriter {
public:
    virtual ~FileWriter() = default;
    // All of `bytes`, or the reason it stopped.
    virtual std::error_code write(std::string_view bytes) = 0;
    // Hands what the writer still holds to the system.
    virtual std::error_code flush() = 0;
    // Puts what the system holds of the file on the disk.
    virtual std::error_code sync() = 0;
};

// Unbuffered, over a descriptor that it does not own: flush has nothing to
// do, sync is fsync.
class DescriptorWriter final : public FileWriter {
public:
    explicit DescriptorWriter(int fd) : fd_(fd) {}
    std::error_code write(std::string_view bytes) override;
    std::error_code flush() override;
    std::error_code sync() override;

private:
    int fd_;
};

// Given the writer onto a replace's temporary file, the writer that the
// content goes through. The program leaves it empty; tests wrap the file's
// writer in a failing device.
using WriterSeam = std::function<std::unique_ptr<FileWriter>(std::unique_ptr<FileWriter> file)>;

enum class Placement {
    // Renamed over whatever has the target's name.
    replace,
    // Put in place only while nothing has the target's name; when something
    // has, the failure is std::errc::file_exists and that file stays as it is.
    create_new,
};

struct ReplaceOptions {
    // The new file's permission bits, whatever the umask (0600 for the role
    // file and its key). None: those of the file being replaced, or for a new
    // file 0666 less the umask, as for any file the user makes.
    std::optional<mode_t> mode = std::nullopt;
    Placement placement = Placement::replace;
    WriterSeam seam = nullptr;
};

struct FileWriteError {
    std::error_code code;
    // "cannot write in {folder}: {reason}" when the folder took no temporary
    // file, otherwise "cannot write {target}: {reason}".
    std::string text;
};

// Writes the new content through the writer it is given; an error it returns
// ends the replace as a failed write does.
using ContentWriter = std::function<std::error_code(FileWriter& out)>;

std::expected<void, FileWriteError> replace_file(const std::filesystem::path& target, std::string_view bytes,
                                                 const ReplaceOptions& options = {});
std::expected<void, FileWriteError> replace_file(const std::filesystem::path& target, const ContentWriter& content,
                                                 const ReplaceOptions& options = {});

}  // namespace shop::platform
