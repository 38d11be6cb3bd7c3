// The shell operations the page may call: a file is read or written only when
// a dialog of this run returned its path; dialogs that were cancelled admit
// nothing; writes replace the file whole. The desktop is a stand-in that
// answers each dialog as the case says.
#include "shell/shell_operations.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "db/db_test_support.hpp"
#include "platform/failing_writer.hpp"
#include "shell/scripted_dialogs.hpp"

namespace shop::shell {
namespace {

namespace fs = std::filesystem;
using testing::ScriptedDialogs;

// Every operation name the shell knows, given to the fixture's ShellOperations as its allow-list
// so that each case here can reach any operation; OnlyTheAllowedOperationsRun passes a one-name
// list instead.
constexpr std::array<std::string_view, 10> all_operations{
    "app_version", "open_file_dialog", "save_file_dialog", "read_file", "write_file",
    "message",     "confirm",          "restart",          "check_for_update", "download_and_install_update",
};

// Reads the whole file in binary mode, so the bytes compare exactly with what a write put there
// and no line endings are translated.
std::string read_all(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

class ShellOperationsTest : public ::testing::Test {
protected:
    // Runs against the fixture's own operations, which share dialogs_ and admitted_ with the case.
    json::Reply run(std::string_view operation, const std::string& arguments_json) {
        return run_on(operations_, operation, arguments_json);
    }

    // Parses the arguments, runs the operation and catches its reply through the callback. The
    // reply must come exactly once and before run returns; that works because ScriptedDialogs
    // answers on the calling thread. A second answer or a missing one is reported as a test
    // failure. With no answer the helper returns a "no answer" failure, so the caller's comparison
    // fails instead of reading an empty optional.
    static json::Reply run_on(ShellOperations& operations, std::string_view operation,
                              const std::string& arguments_json) {
        std::optional<json::Reply> reply;
        const auto arguments = json::parse(arguments_json);
        EXPECT_TRUE(arguments.has_value()) << arguments_json;
        operations.run(operation, *arguments, [&](json::Reply answer) {
            EXPECT_FALSE(reply.has_value()) << "answered twice";
            reply = std::move(answer);
        });
        EXPECT_TRUE(reply.has_value()) << operation;
        return reply.value_or(json::failure_reply("no answer"));
    }

    // Builds the JSON object the file operations take, and extra must begin with a comma. For
    // example, the path /tmp/x with the extra text ,"base64":"bmV3" gives
    // {"path":"/tmp/x","base64":"bmV3"}. The doubled braces are fmt's escape for literal braces.
    static std::string path_arguments(const fs::path& path, std::string_view extra = "") {
        return fmt::format(R"({{"path":{}{}}})", json::quote(path.string()), extra);
    }

    // A fresh temporary folder for each case, so the directory counts in later cases see only what
    // that case made.
    db::testing::TempFolder folder_;
    ScriptedDialogs dialogs_;
    AdmittedPaths admitted_;
    // Members are built in the order they are declared, so dialogs_ and admitted_ already exist
    // when operations_ takes references to them; moving this line above them would hand it
    // unconstructed objects.
    ShellOperations operations_{dialogs_, admitted_, all_operations, "0.1.21"};
};

TEST_F(ShellOperationsTest, FilesAreReadAndWrittenOnlyAfterADialogReturnedThem) {
    const fs::path picked = folder_.path() / "products.xlsx";
    const fs::path other = folder_.path() / "other.xlsx";
    std::ofstream(picked, std::ios::binary) << "abc";
    std::ofstream(other, std::ios::binary) << "xyz";

    // Before any dialog, both reading and writing give the same refusal text.
    const auto refused = json::failure_reply("this file was not chosen in a dialog");
    EXPECT_EQ(run("read_file", path_arguments(picked)), refused);
    // This refused write leaves the file as it was, and the "YWJj" read further down shows the
    // bytes from the earlier stream write are still there.
    EXPECT_EQ(run("write_file", path_arguments(picked, R"(,"base64":"AAAA")")), refused);

    // A cancelled dialog admits nothing.
    dialogs_.paths = {std::nullopt, picked.string()};
    // The first queued path is nullopt, so the dialog answers null and admits nothing. The second
    // queued path stays in the queue for the dialog two calls later.
    EXPECT_EQ(run("open_file_dialog", "{}"), json::success_reply("null"));
    EXPECT_EQ(run("read_file", path_arguments(picked)), refused);

    EXPECT_EQ(run("open_file_dialog", R"({"filters":[{"name":"Excel","extensions":["xlsx"]}]})"),
              json::success_reply(json::quote(picked.string())));
    // The file's three bytes "abc", written above, come back base64-encoded as "YWJj".
    EXPECT_EQ(run("read_file", path_arguments(picked)), json::success_reply(R"("YWJj")"));
    // The same file under another spelling of its path is the same file.
    EXPECT_EQ(run("read_file", path_arguments(folder_.path() / "." / "products.xlsx")),
              json::success_reply(R"("YWJj")"));
    // Admitting one file admits no other, not even beside it.
    EXPECT_EQ(run("read_file", path_arguments(other)), refused);
    // A bare relative name is refused even though its file name matches the admitted file.
    EXPECT_EQ(run("read_file", R"({"path":"products.xlsx"})"), refused);
    // The refused reads did not touch the neighbouring file.
    EXPECT_EQ(read_all(other), "xyz");

    const fs::path export_path = folder_.path() / "export.xlsx";
    // One path queued for the save dialog below.
    dialogs_.paths = {export_path.string()};
    EXPECT_EQ(run("save_file_dialog",
                  R"({"defaultPath":"export.xlsx","filters":[{"name":"Excel","extensions":["xlsx"]}]})"),
              json::success_reply(json::quote(export_path.string())));
    // The decoded bytes are what land on disk, as read_all shows on the next line.
    EXPECT_EQ(run("write_file", path_arguments(export_path, R"(,"base64":"aGVsbG8=")")), json::success_reply("null"));
    EXPECT_EQ(read_all(export_path), "hello");

    // Only the save dialog records a suggested name, so there is exactly one entry, taken from
    // defaultPath.
    EXPECT_EQ(dialogs_.suggested_seen, (std::vector<std::optional<std::string>>{"export.xlsx"}));
    const std::vector<FileFilter> excel{{"Excel", {"xlsx"}}};
    // Three dialogs ran. The last one, the save, got the Excel filter list.
    EXPECT_EQ(dialogs_.filters_seen.back(), excel);
    // The first open dialog was called with "{}", and an absent filters field reached the desktop
    // as an empty list.
    EXPECT_EQ(dialogs_.filters_seen.front(), std::vector<FileFilter>{});
}

TEST_F(ShellOperationsTest, AWriteReplacesTheFileWholeAndKeepsItsPermissions) {
    const fs::path target = folder_.path() / "export.xlsx";
    // The old contents are longer than the new three bytes, so any left-over tail would show up in
    // read_all.
    std::ofstream(target, std::ios::binary) << "old contents that are longer";
    ::chmod(target.c_str(), 0640);
    // Admits the path directly, without a dialog, so this case tests only how the write behaves.
    admitted_.admit(target);

    EXPECT_EQ(run("write_file", path_arguments(target, R"(,"base64":"bmV3")")), json::success_reply("null"));
    EXPECT_EQ(read_all(target), "new");
    struct stat info {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    // The 07777 mask keeps the permission, setuid, setgid and sticky bits and drops the file-type
    // bits that st_mode also carries.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    // No temporary file is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_.path()), fs::directory_iterator()), 1);

    // Text that is not base64 leaves the file as it was.
    const auto bad = run("write_file", path_arguments(target, R"(,"base64":"not base64!")"));
    // Text that is not valid base64 is rejected before anything touches the file.
    EXPECT_FALSE(bad.ok);
    EXPECT_EQ(read_all(target), "new");
}

TEST_F(ShellOperationsTest, AFailedWriteLeavesNothingBehind) {
    // The parent folder does not exist, so the write cannot start.
    const fs::path target = folder_.path() / "missing-folder" / "export.xlsx";
    admitted_.admit(target);
    const auto reply = run("write_file", path_arguments(target, R"(,"base64":"bmV3")"));
    EXPECT_FALSE(reply.ok);
    // The failure text must name the path, which is checked here by finding the folder's name in
    // it.
    EXPECT_NE(reply.text.find("missing-folder"), std::string::npos) << reply.text;
    EXPECT_FALSE(fs::exists(target));

    // A folder picked as a file: the rename fails and the temporary file goes.
    const fs::path folder_target = folder_.path() / "folder.xlsx";
    fs::create_directory(folder_target);
    // Puts a file inside, so the target is a folder that is not empty.
    std::ofstream(folder_target / "inside", std::ios::binary) << "x";
    admitted_.admit(folder_target);
    EXPECT_FALSE(run("write_file", path_arguments(folder_target, R"(,"base64":"bmV3")")).ok);
    // Reading a folder fails as well, even though its path was admitted.
    EXPECT_FALSE(run("read_file", path_arguments(folder_target)).ok);
    // Only folder.xlsx is left: the missing folder was never created and no temporary file remains
    // beside the target.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_.path()), fs::directory_iterator()), 1);
}

// A file the user picked in a dialog, written through the failing device:
// however far the write got, the file the user had stays byte for byte and
// mode for mode, a new one does not appear, and nothing is left beside it.
TEST_F(ShellOperationsTest, AWriteThatFailsPartWayLeavesThePickedFileAsItWas) {
    const fs::path target = folder_.path() / "export.xlsx";
    admitted_.admit(target);
    // "the new export, longer than any fault lets through"
    const std::string arguments =
        path_arguments(target, R"(,"base64":"dGhlIG5ldyBleHBvcnQsIGxvbmdlciB0aGFuIGFueSBmYXVsdCBsZXRzIHRocm91Z2g=")");
    // Each fault runs twice: once over a file the user already had and once where no file exists
    // yet.
    for (const bool existing : {true, false}) {
        for (const auto& fault : platform::testing::write_faults()) {
            // Labels any failed expectation with the fault and the case it came from.
            SCOPED_TRACE(fault.name + (existing ? " over the picked file" : " for a new file"));
            // Clears what the previous round left before setting the state up again.
            fs::remove(target);
            if (existing) {
                std::ofstream(target, std::ios::binary) << "last month's export";
                ::chmod(target.c_str(), 0640);
            }
            // A fresh ShellOperations for each fault, built with the failing seam. It shares
            // admitted_, so the target stays admitted across rounds.
            ShellOperations operations(dialogs_, admitted_, all_operations, "0.1.21",
                                       platform::testing::failing_seam(fault));
            // The reply names the path and then the fault's own text, as "cannot write <path>:
            // <fault text>".
            EXPECT_EQ(run_on(operations, "write_file", arguments),
                      json::failure_reply(fmt::format("cannot write {}: {}", target.string(),
                                                      platform::testing::fault_text(fault))));
            if (existing) {
                EXPECT_EQ(read_all(target), "last month's export");
                struct stat info {};
                ASSERT_EQ(::stat(target.c_str(), &info), 0);
                EXPECT_EQ(info.st_mode & 07777, 0640u);
            } else {
                EXPECT_FALSE(fs::exists(target));
            }
            // One entry when the old file existed and none otherwise, so no temporary file was
            // left behind in either case.
            EXPECT_EQ(std::distance(fs::directory_iterator(folder_.path()), fs::directory_iterator()),
                      existing ? 1 : 0);
        }
    }
    // The same call without the device writes the file.
    EXPECT_EQ(run("write_file", arguments), json::success_reply("null"));
    // The argument's base64 decodes to this text, which the successful write puts on disk.
    EXPECT_EQ(read_all(target), "the new export, longer than any fault lets through");
}

TEST_F(ShellOperationsTest, MessagesConfirmationsVersionAndRestart) {
    // Returns, as a JSON string, the version given to the constructor.
    EXPECT_EQ(run("app_version", "{}"), json::success_reply(R"("0.1.21")"));
    EXPECT_EQ(run("message", R"({"text":"Export failed: disk full"})"), json::success_reply("null"));
    // Answers are used in order, so the first confirm gets true and the second gets false.
    dialogs_.answers = {true, false};
    EXPECT_EQ(run("confirm", R"({"text":"Delete this draft invoice? This cannot be undone."})"),
              json::success_reply("true"));
    EXPECT_EQ(run("confirm", R"({"text":"Void this invoice?"})"), json::success_reply("false"));
    // show_message and ask both record their text into the same list, in the order they were
    // called.
    EXPECT_EQ(dialogs_.messages, (std::vector<std::string>{"Export failed: disk full",
                                                           "Delete this draft invoice? This cannot be undone.",
                                                           "Void this invoice?"}));
    // A non-empty text from restart becomes a failure reply with the prefix "cannot restart: ".
    EXPECT_EQ(run("restart", "{}"), json::failure_reply("cannot restart: no such program"));
}

TEST_F(ShellOperationsTest, BadArgumentsAndUnknownOperationsAreRefused) {
    struct Case {
        std::string_view operation;
        std::string arguments;
        std::string text;
    };
    const Case cases[] = {
        {"read_file", "{}", "invalid arguments for read_file: `path` must be a text"},
        {"write_file", R"({"path":5})", "invalid arguments for write_file: `path` must be a text"},
        {"message", "{}", "invalid arguments for message: `text` must be a text"},
        {"confirm", R"({"text":null})", "invalid arguments for confirm: `text` must be a text"},
        {"open_file_dialog", R"({"filters":"xlsx"})", "invalid arguments for open_file_dialog: `filters` must be a list"},
        {"open_file_dialog", R"({"filters":[{"name":"Excel"}]})",
         "invalid arguments for open_file_dialog: each filter needs a text `name` and a list `extensions`"},
        {"save_file_dialog", R"({"defaultPath":3})",
         "invalid arguments for save_file_dialog: `defaultPath` must be a text"},
        {"read_dir", "{}", "the shell operation read_dir is not allowed"},
        {"", "{}", "the shell operation  is not allowed"},
    };
    // Each row checks the exact refusal text, and the stream message names the row that failed.
    for (const auto& [operation, arguments, text] : cases) {
        EXPECT_EQ(run(operation, arguments), json::failure_reply(text)) << operation << " " << arguments;
    }
    // No dialog was opened: bad filter arguments are refused before the desktop is asked anything.
    EXPECT_TRUE(dialogs_.filters_seen.empty());
}

TEST_F(ShellOperationsTest, OnlyTheAllowedOperationsRun) {
    constexpr std::array<std::string_view, 1> version_only{"app_version"};
    // A shell that allows only app_version.
    ShellOperations narrow(dialogs_, admitted_, version_only, "0.1.21");
    std::optional<json::Reply> reply;
    narrow.run("message", *json::parse(R"({"text":"hi"})"), [&](json::Reply answer) { reply = std::move(answer); });
    EXPECT_EQ(reply, json::failure_reply("the shell operation message is not allowed"));
    // The refused operation never reached the desktop.
    EXPECT_TRUE(dialogs_.messages.empty());
}

TEST_F(ShellOperationsTest, UpdatesRunInTheBackgroundAndSayWhenTheyAreOff) {
    // The reply every update operation gives when updates are off.
    const auto off = json::failure_reply(std::string(update::updates_off_text));
    // A shell that was given no updater.
    EXPECT_EQ(run("check_for_update", "{}"), off);
    EXPECT_EQ(run("download_and_install_update", "{}"), off);

    // An updater is now offered, but with these settings both operations still answer with the off
    // reply, as the lines below expect.
    update::Updater updater(update::UpdaterSettings{.feed_url = "", .public_key = "", .program = {},
                                                    .current_version = "0.1.21", .certificate_authorities = {}});
    int background_runs = 0;
    // This runner does the work at once on the calling thread and passes the result to done, so
    // run_on still sees its answer before run returns; each call adds one to the counter.
    operations_.offer_updates(updater, [&](std::function<json::Reply()> work, std::function<void(json::Reply)> done) {
        ++background_runs;
        done(work());
    });
    EXPECT_EQ(run("check_for_update", R"({"timeout":15000})"), off);
    EXPECT_EQ(run("download_and_install_update", "{}"), off);
    // Each of the two update operations went through the runner once.
    EXPECT_EQ(background_runs, 2);

    // Zero, negative, text and fractional timeouts are each refused.
    for (const char* timeout : {R"({"timeout":0})", R"({"timeout":-5})", R"({"timeout":"soon"})", R"({"timeout":1.5})"}) {
        const auto reply = run("check_for_update", timeout);
        EXPECT_FALSE(reply.ok) << timeout;
        EXPECT_NE(reply.text.find("`timeout` must be a positive number of milliseconds"), std::string::npos) << reply.text;
    }
    // The refused timeouts never reached the runner, because the count is still two.
    EXPECT_EQ(background_runs, 2);
}

}  // namespace
}  // namespace shop::shell
