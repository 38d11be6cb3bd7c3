// The backup commands through the window's dispatcher, with dialogs that
// answer from a list: a backup made and listed, the export's name check
// before any dialog, cancelled dialogs, a chosen file that is no backup, a
// restore only of a path a dialog returned, and the restart asked for once
// the file is staged.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <fmt/format.h>

#include "commands/area_command_test_support.hpp"
#include "commands/terminal_host.hpp"
#include "fakes/queued_file_dialogs.hpp"
#include "json/value.hpp"

namespace shop::commands {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// A host that hands the fixture's folder out as the config folder, counts relaunch requests, and
// can be set to refuse them.
class RecordingHost final : public TerminalHost {
public:
    explicit RecordingHost(fs::path folder) : folder_(std::move(folder)) {}
    [[nodiscard]] std::expected<fs::path, std::string> config_folder() const override { return folder_; }
    std::expected<void, std::string> init_primary_terminal() override { return {}; }
    std::expected<void, std::string> relaunch() override {
        // The count goes up before the refusal check, so a refused restart still shows it was
        // attempted.
        ++relaunches;
        if (refuse) return std::unexpected(std::string("exec failed"));
        return {};
    }
    int relaunches = 0;
    bool refuse = false;

private:
    fs::path folder_;
};

class BackupCommandsTest : public testing::AreaCommandTest {
protected:
    // Making and exporting backups is the owner's.
    BackupCommandsTest() { sign_in("Olga", "111111", UserRole::Owner); }

    // A null state falls back to the fixture's state, so a call without state has to go through
    // window_.dispatch directly.
    json::Reply run(std::string_view command, std::string_view args = "{}", AppState* state = nullptr) {
        return window_.dispatch(command, state ? state : state_.get(), Caller::window(), testing::arguments(args))
            .reply;
    }

    // Backups live in a folder under the config folder the host reports.
    fs::path backups() const { return folder_.path() / "backups"; }

    db::testing::TempFolder picks_;
    shop::testing::QueuedFileDialogs dialogs_;
    // host_ and dialogs_ are declared before window_, so the dispatcher receives pointers to
    // members that are already built.
    RecordingHost host_{folder_.path()};
    Dispatcher window_{CommandTable::window(), {}, &host_, &dialogs_};
};

TEST_F(BackupCommandsTest, ABackupMadeNowIsListedFirstWithItsSize) {
    // Before any backup is made, the list is empty and still a success.
    EXPECT_EQ(run("list_backups"), json::success_reply("[]"));
    const json::Reply made = run("create_backup_now");
    ASSERT_TRUE(made.ok) << made.text;
    const std::string name = "kyt-backup-20240305-140709.sqlite";
    const auto size = fs::file_size(backups() / name);
    EXPECT_EQ(made.text, fmt::format(R"({{"file_name":"{}","created_at":"2024-03-05T14:07:09+00:00","size_bytes":{}}})",
                                     name, size));
    const json::Reply listed = run("list_backups");
    EXPECT_THAT(listed.text, HasSubstr(fmt::format(R"("file_name":"{}")", name)));
    // The size is the last field, so it is followed directly by the closing brace.
    EXPECT_THAT(listed.text, HasSubstr(fmt::format(R"("size_bytes":{}}})", size)));

    // Without the primary's state the folder still lists.
    EXPECT_THAT(window_.dispatch("list_backups", nullptr, Caller::window(), testing::arguments("{}")).reply.text,
                HasSubstr(name));
}

TEST_F(BackupCommandsTest, AListThatCannotBeReadIsAFailureNotAnEmptyList) {
    // A plain file stands where the backups folder should be, so listing it fails.
    std::ofstream(backups()) << "a file where the folder should be";
    const json::Reply listed = run("list_backups");
    EXPECT_FALSE(listed.ok);
    EXPECT_EQ(listed.text, "cannot read " + backups().string() + ": Not a directory");
}

TEST_F(BackupCommandsTest, AnExportNameThatLeavesTheFolderIsRefusedBeforeAnyDialog) {
    // The names try a slash, a backslash (doubled once for C++ and once for JSON), a drive prefix
    // and two dots; each must be refused by the name check.
    for (const char* name : {"a/b.sqlite", "a\\\\b.sqlite", "c:.sqlite", "a..b.sqlite", ".."}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(run("export_backup", fmt::format(R"({{"fileName":"{}"}})", name)),
                  json::failure_reply("Invalid backup name."));
    }
    // filters_seen records every dialog that opened, so an empty record proves none did.
    EXPECT_TRUE(dialogs_.filters_seen().empty());
}

TEST_F(BackupCommandsTest, AnExportCopiesTheBackupWhereTheUserChose) {
    ASSERT_TRUE(run("create_backup_now").ok);
    const std::string name = "kyt-backup-20240305-140709.sqlite";
    const fs::path target = picks_.path() / "copy.sqlite";

    // An empty optional is a cancelled dialog: the reply is null and nothing is copied.
    dialogs_.answer_next(std::optional<fs::path>{});
    EXPECT_EQ(run("export_backup", fmt::format(R"({{"fileName":"{}"}})", name)), json::success_reply("null"));
    EXPECT_FALSE(fs::exists(target));

    dialogs_.answer_next(target);
    EXPECT_EQ(run("export_backup", fmt::format(R"({{"fileName":"{}"}})", name)),
              json::success_reply(json::quote(target.string())));
    std::ifstream a(backups() / name, std::ios::binary), b(target, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(a), {}), std::string(std::istreambuf_iterator<char>(b), {}));

    // A valid name that is no backup opens the dialog, then the copy fails.
    dialogs_.answer_next(picks_.path() / "other.sqlite");
    // The name passes the check, so the dialog opens, but the source file is missing, the copy
    // fails and no target is created.
    const json::Reply missing = run("export_backup", R"({"fileName":"gone.sqlite"})");
    EXPECT_FALSE(missing.ok);
    EXPECT_THAT(missing.text, HasSubstr("No such file or directory"));
    EXPECT_FALSE(fs::exists(picks_.path() / "other.sqlite"));
}

TEST_F(BackupCommandsTest, APickedFileIsCheckedAndOnlyAPickedPathIsRestored) {
    ASSERT_TRUE(run("create_backup_now").ok);
    const fs::path backup = backups() / "kyt-backup-20240305-140709.sqlite";
    const fs::path text = picks_.path() / "x.sqlite";
    std::ofstream(text) << "not a database";

    dialogs_.answer_next(std::optional<fs::path>{});
    EXPECT_EQ(run("pick_restore_file"), json::success_reply("null"));
    dialogs_.answer_next(text);
    EXPECT_EQ(run("pick_restore_file"), json::failure_reply("This doesn't look like a Velmor backup file."));
    // The restore dialog offers database files only.
    EXPECT_EQ(dialogs_.filters_seen().back(), (std::vector<FileFilter>{{"Database", {"sqlite"}}}));

    // A path no dialog returned is refused before anything is copied.
    EXPECT_EQ(run("restore_backup_and_relaunch", fmt::format(R"({{"sourcePath":{}}})", json::quote(backup.string()))),
              json::failure_reply(std::string(not_chosen_text)));
    EXPECT_FALSE(fs::exists(folder_.path() / "pending_restore.sqlite"));
    EXPECT_EQ(host_.relaunches, 0);

    dialogs_.answer_next(backup);
    EXPECT_EQ(run("pick_restore_file"), json::success_reply(json::quote(backup.string())));
    // A file chosen but no backup is refused again at the restore, with no relaunch.
    EXPECT_EQ(run("restore_backup_and_relaunch", fmt::format(R"({{"sourcePath":{}}})", json::quote(text.string()))),
              json::failure_reply("This doesn't look like a Velmor backup file."));
    EXPECT_EQ(host_.relaunches, 0);

    // A good pick is staged as pending_restore.sqlite in the config folder before the host is
    // asked to restart.
    EXPECT_EQ(run("restore_backup_and_relaunch", fmt::format(R"({{"sourcePath":{}}})", json::quote(backup.string()))),
              json::success_reply("null"));
    EXPECT_TRUE(fs::exists(folder_.path() / "pending_restore.sqlite"));
    EXPECT_EQ(host_.relaunches, 1);

    // With the restart refused, the file is still staged, and the failure text says so.
    host_.refuse = true;
    EXPECT_EQ(run("restore_backup_and_relaunch", fmt::format(R"({{"sourcePath":{}}})", json::quote(backup.string()))),
              json::failure_reply("the backup will be restored at the next start; restarting failed: exec failed"));
}

TEST_F(BackupCommandsTest, WithoutThePrimarysStateOnlyTheListRuns) {
    // Both commands need the primary's state and fail without it, before any dialog opens.
    for (const char* command : {"create_backup_now", "pick_restore_file"}) {
        SCOPED_TRACE(command);
        const json::Reply reply =
            window_.dispatch(command, nullptr, Caller::window(), testing::arguments("{}")).reply;
        EXPECT_FALSE(reply.ok);
    }
    EXPECT_TRUE(dialogs_.filters_seen().empty());
}

}  // namespace
}  // namespace shop::commands
