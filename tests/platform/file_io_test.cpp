// Writing files whole: a replace that succeeds gives exactly the new bytes and
// the mode asked for; one that fails anywhere, through the failing device or
// in the content writer, leaves the target exactly as it was and nothing
// beside it. A folder sync that says why it failed, the write loop against
// scripted short and interrupted writes, the read loop at its limit, and
// reading a named file whole.
#include "platform/file_io.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "db/db_test_support.hpp"
#include "platform/failing_writer.hpp"
#include "platform/folder_sync.hpp"

namespace shop::platform {
namespace {

namespace fs = std::filesystem;
using testing::failing_seam;

// The file is read in binary, so the bytes compare exactly. A missing file gives an empty string,
// because the stream fails at once.
std::string read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The chmod after writing sets the mode exactly, whatever the umask is. Its result is not checked.
void write_bytes(const fs::path& path, const std::string& bytes, mode_t mode) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    ::chmod(path.c_str(), mode);
}

// The mask 07777 keeps the permission, setuid, setgid and sticky bits and drops the file-type
// bits, so the result compares directly with values like 0600. A failed stat gives 0.
mode_t mode_of(const fs::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return 0;
    return info.st_mode & 07777;
}

// This lists every entry in the folder. A leftover temporary file beside the target would show up
// here as an extra name.
std::set<std::string> names_in(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

// The umask is the process's; each case that depends on it sets it and puts it back.
class Umask {
public:
    // umask returns the old mask, and the destructor puts it back. Copying is deleted so the old
    // mask is restored only once.
    explicit Umask(mode_t mask) : previous_(::umask(mask)) {}
    Umask(const Umask&) = delete;
    Umask& operator=(const Umask&) = delete;
    ~Umask() { ::umask(previous_); }

private:
    mode_t previous_;
};

const std::string old_bytes = "the file as it was before";
// This is longer than 20 bytes, the most any fault from write_faults lets through. So every
// byte-count fault really cuts the write short.
const std::string new_bytes = "the new contents, longer than any fault lets through";

class FileIoTest : public ::testing::Test {
protected:
    // Every test gets a fresh TempFolder, and the target always sits inside it.
    fs::path target() const { return folder_.path() / "export.xlsx"; }

    db::testing::TempFolder folder_;
};

// With the umask fixed at 022, an asked mode must come out exact, even 0660. With no mode asked,
// an existing file keeps its own bits, and a new file gets 0644.
TEST_F(FileIoTest, AReplaceGivesTheNewBytesAndTheModeAskedFor) {
    const Umask mask(022);
    struct Case {
        std::string name;
        std::optional<mode_t> existing;  // none: no file yet
        std::optional<mode_t> asked;
        mode_t expected;
    };
    const std::vector<Case> cases{
        {"a new private file", std::nullopt, 0600, 0600},
        {"a private file over a readable one", 0644, 0600, 0600},
        // An asked mode is exact: the umask does not take the group's bits.
        {"a shared file despite the umask", std::nullopt, 0660, 0660},
        {"the user's file keeps its bits", 0640, std::nullopt, 0640},
        {"the user's new file takes the umask", std::nullopt, std::nullopt, 0644},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with no target, so nothing left by an earlier case affects this one.
        fs::remove(target());
        if (c.existing) write_bytes(target(), old_bytes, *c.existing);
        auto replaced = replace_file(target(), new_bytes, {.mode = c.asked});
        ASSERT_TRUE(replaced) << replaced.error().text;
        EXPECT_EQ(read_bytes(target()), new_bytes);
        EXPECT_EQ(mode_of(target()), c.expected);
        // After a successful replace, only the target is left in the folder; the temporary file
        // has been renamed or removed.
        EXPECT_EQ(names_in(folder_.path()), std::set<std::string>{"export.xlsx"});
    }
}

// Six faults, each tried over an existing file and for a new one. The error text is "cannot write
// <target>: " followed by the no-space message for byte-count faults and the I/O-error message for
// a failing flush or sync.
TEST_F(FileIoTest, AFailedReplaceLeavesTheTargetAsItWasAndNothingBeside) {
    for (const bool existing : {true, false}) {
        for (const auto& fault : testing::write_faults()) {
            SCOPED_TRACE(fault.name + (existing ? " over a file" : " for a new file"));
            fs::remove(target());
            if (existing) write_bytes(target(), old_bytes, 0640);
            // Here files_before is 0, so the seam wraps the very first file written.
            auto replaced = replace_file(target(), new_bytes, {.mode = 0600, .seam = failing_seam(fault)});
            ASSERT_FALSE(replaced);
            EXPECT_EQ(replaced.error().text,
                      fmt::format("cannot write {}: {}", target().string(), testing::fault_text(fault)));
            // The existing file keeps its old bytes and its 0640 mode, even though 0600 was asked
            // for. A new file leaves the folder completely empty.
            if (existing) {
                EXPECT_EQ(read_bytes(target()), old_bytes);
                EXPECT_EQ(mode_of(target()), 0640u);
                EXPECT_EQ(names_in(folder_.path()), std::set<std::string>{"export.xlsx"});
            } else {
                EXPECT_EQ(names_in(folder_.path()), std::set<std::string>{});
            }
        }
    }
}

TEST_F(FileIoTest, AContentWriterThatFailsOrThrowsLeavesNothingBehind) {
    write_bytes(target(), old_bytes, 0644);
    // Half of the content is written before the writer gives up.
    const auto refused = replace_file(target(), [](FileWriter& out) {
        if (auto error = out.write("half of ")) return error;
        return std::make_error_code(std::errc::operation_canceled);
    });
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, std::errc::operation_canceled);

    // A writer that throws is not turned into an error: the exception leaves replace_file as it
    // is. The old bytes and the lone file name checked below prove the half-written temporary file
    // still went away.
    EXPECT_THROW((void)replace_file(target(),
                                    [](FileWriter& out) -> std::error_code {
                                        (void)out.write("half of ");
                                        throw std::runtime_error("the export failed");
                                    }),
                 std::runtime_error);
    EXPECT_EQ(read_bytes(target()), old_bytes);
    EXPECT_EQ(names_in(folder_.path()), std::set<std::string>{"export.xlsx"});
}

TEST_F(FileIoTest, ANewFileIsPlacedOnlyWhileItsNameIsFree) {
    // With create_new, replace_file succeeds only when nothing yet has the target's name.
    const ReplaceOptions create{.mode = 0600, .placement = Placement::create_new};
    ASSERT_TRUE(replace_file(target(), new_bytes, create));
    EXPECT_EQ(read_bytes(target()), new_bytes);

    // The second call finds the name taken. It fails with file_exists and leaves the first
    // writer's bytes in place.
    auto again = replace_file(target(), "another writer's bytes", create);
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().code, std::errc::file_exists);
    EXPECT_EQ(read_bytes(target()), new_bytes);
    EXPECT_EQ(names_in(folder_.path()), std::set<std::string>{"export.xlsx"});
}

TEST_F(FileIoTest, AFolderThatTakesNoFileIsNamedInTheRefusal) {
    const fs::path missing = folder_.path() / "missing-folder";
    // When the parent folder is missing, the refusal reads "cannot write in" and names the folder,
    // not the file.
    auto replaced = replace_file(missing / "export.xlsx", new_bytes);
    ASSERT_FALSE(replaced);
    EXPECT_EQ(replaced.error().text, fmt::format("cannot write in {}: No such file or directory", missing.string()));

    // A folder where the file belongs: the rename fails and the temporary file goes.
    fs::create_directory(target());
    // With a directory at the target's name, the rename fails. The temporary file does not stay:
    // only the directory is left.
    replaced = replace_file(target(), new_bytes);
    ASSERT_FALSE(replaced);
    EXPECT_EQ(replaced.error().text, fmt::format("cannot write {}: Is a directory", target().string()));
    EXPECT_EQ(names_in(folder_.path()), std::set<std::string>{"export.xlsx"});
}

TEST_F(FileIoTest, AFolderThatCannotBeSyncedSaysWhy) {
    write_bytes(target(), old_bytes, 0644);
    // An empty error code means the folder was synced. /proc also gives no error.
    EXPECT_FALSE(sync_folder(folder_.path()));
    // A file system with no folder sync at all is no failure.
    EXPECT_FALSE(sync_folder("/proc"));
    struct Case {
        const char* name;
        fs::path folder;
        std::errc error;
    };
    const Case cases[] = {
        {"a missing folder", folder_.path() / "missing", std::errc::no_such_file_or_directory},
        {"a file where the folder should be", target(), std::errc::not_a_directory},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A missing folder gives no_such_file_or_directory, and a regular file gives
        // not_a_directory.
        EXPECT_EQ(sync_folder(c.folder), c.error);
    }
}

// What the scripted write call does on each call: take this many bytes, or
// fail with this errno (a negative count).
struct WriteStep {
    // A negative count means the call fails and sets errno to error. Any other count is how many
    // bytes the call takes.
    ssize_t taken;
    int error = 0;
};

// scripted_write is a free function shaped like write(), so its script and what it receives live
// at namespace scope. Each case resets all three.
std::vector<WriteStep> script;
std::size_t next_step = 0;
std::string received;

ssize_t scripted_write(int, const void* bytes, std::size_t count) {
    // A call past the end of the script fails the test and returns EIO, so a loop that never stops
    // still ends.
    if (next_step >= script.size()) {
        ADD_FAILURE() << "write called more often than scripted";
        errno = EIO;
        return -1;
    }
    const WriteStep step = script[next_step++];
    if (step.taken < 0) {
        errno = step.error;
        return -1;
    }
    // A step is capped at the bytes offered. For example, a step of 10 after 4 bytes were taken
    // takes only the 6 that are left.
    const auto taken = std::min(static_cast<std::size_t>(step.taken), count);
    received.append(static_cast<const char*>(bytes), taken);
    return static_cast<ssize_t>(taken);
}

TEST(WriteAllTest, GoesOnAfterShortAndInterruptedWritesAndStopsAtARealFailure) {
    const std::string bytes = "0123456789";
    struct Case {
        std::string name;
        std::vector<WriteStep> steps;
        std::string received;
        std::error_code error;
    };
    // Failing with EINTR is retried, and short writes continue from where they stopped. ENOSPC
    // stops the loop with only "0123" written. A call that takes 0 bytes counts as io_error, so
    // the loop cannot spin for ever.
    const std::vector<Case> cases{
        {"all at once", {{10}}, bytes, {}},
        {"short writes", {{3}, {3}, {3}, {1}}, bytes, {}},
        {"interrupted before any byte", {{-1, EINTR}, {10}}, bytes, {}},
        {"short, interrupted, then the rest", {{4}, {-1, EINTR}, {-1, EINTR}, {6}}, bytes, {}},
        {"a full disk after a short write", {{4}, {-1, ENOSPC}}, "0123",
         std::make_error_code(std::errc::no_space_on_device)},
        {"a write that takes nothing", {{2}, {0}}, "01", std::make_error_code(std::errc::io_error)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        script = c.steps;
        next_step = 0;
        received.clear();
        EXPECT_EQ(write_all(-1, bytes, scripted_write), c.error);
        EXPECT_EQ(received, c.received);
        EXPECT_EQ(next_step, script.size()) << "every scripted call is made, and no more";
    }
    // The script is cleared so no later test inherits this one's steps.
    script.clear();
}

TEST_F(FileIoTest, ReadAllStopsAtItsLimit) {
    write_bytes(target(), new_bytes, 0600);
    struct Case {
        std::size_t limit;
        bool whole;
    };
    // A limit equal to the file's size still reads it whole. One byte under the size, or 0, gives
    // file_too_large.
    const std::vector<Case> cases{{new_bytes.size() + 1, true}, {new_bytes.size(), true}, {new_bytes.size() - 1, false},
                                  {0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.limit);
        // A fresh descriptor for each case, so every read starts at offset 0.
        const FileDescriptor fd(::open(target().c_str(), O_RDONLY | O_CLOEXEC));
        ASSERT_TRUE(fd.is_open());
        const auto read = read_all(fd.get(), c.limit);
        if (c.whole) {
            EXPECT_EQ(read, new_bytes);
        } else {
            EXPECT_EQ(read, std::unexpected(std::make_error_code(std::errc::file_too_large)));
        }
    }
}

TEST_F(FileIoTest, AFileIsReadWholeAndAnythingButARegularFileIsRefusedWithoutWaiting) {
    write_bytes(target(), new_bytes, 0600);
    const fs::path missing = folder_.path() / "missing.xlsx";
    const fs::path pipe = folder_.path() / "pipe";
    // mkfifo creates a named pipe with no writer attached.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    struct Case {
        const char* label;
        fs::path path;
        std::size_t limit;
        std::error_code code;  // none: read whole
        std::string text;
    };
    // A limit that is a whole number of MiB, 0 included, is named in MiB in the refusal; any other
    // limit is named in bytes. Folders and pipes are both refused with invalid_argument and the
    // words "is not a file".
    const std::vector<Case> cases{
        {"a file within the limit", target(), new_bytes.size(), {}, ""},
        {"a file past the limit", target(), new_bytes.size() - 1, std::make_error_code(std::errc::file_too_large),
         target().string() + " is larger than " + std::to_string(new_bytes.size() - 1) + " bytes"},
        {"a file past a limit of whole MiB", target(), 0, std::make_error_code(std::errc::file_too_large),
         target().string() + " is larger than 0 MiB"},
        {"a missing file", missing, 100, std::make_error_code(std::errc::no_such_file_or_directory),
         "cannot open " + missing.string() + ": No such file or directory"},
        {"a folder", folder_.path(), 100, std::make_error_code(std::errc::invalid_argument),
         folder_.path().string() + " is not a file"},
        // Opening a pipe with no writer would wait for ever.
        {"a pipe", pipe, 100, std::make_error_code(std::errc::invalid_argument), pipe.string() + " is not a file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto read = read_file(c.path, c.limit);
        if (!c.code) {
            EXPECT_EQ(read, new_bytes);
        } else {
            ASSERT_FALSE(read);
            EXPECT_EQ(read.error().code, c.code);
            EXPECT_EQ(read.error().text, c.text);
        }
    }
}

}  // namespace
}  // namespace shop::platform
