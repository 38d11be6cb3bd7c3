// The export commands through the window's dispatcher: the bytes forms reply
// with a workbook in strict Base 64; the path forms write only where a
// dialog of this run pointed and put a workbook in place whole or leave the
// path as it was; arguments are read before any work, and only owners and
// bookkeepers may export.
#include <fcntl.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "commands/area_command_test_support.hpp"
#include "commands/file_dialogs.hpp"
#include "domain/base64.hpp"
#include "fakes/fake_journal_repository.hpp"
#include "fakes/queued_file_dialogs.hpp"
#include "json/value.hpp"
#include "platform/failing_writer.hpp"
#include "platform/file_io.hpp"

namespace shop::commands {
namespace {

struct ExportCall {
    const char* command;
    std::string args;
};

class SpreadsheetExportCommandsTest : public testing::AreaCommandTest {
protected:
    // Seeds one product so the products export has a row to write, and two expense accounts whose
    // ids the income statement arguments name; a failed create throws so that no test runs on a
    // half-built shop.
    SpreadsheetExportCommandsTest() {
        auto id = state_->products->create_product(
            Product{std::nullopt, "SKU-1", "Widget", 150, 90, Currency::USD, 4, 0, true, true}, std::nullopt,
            std::nullopt, 1);
        if (!id) throw std::runtime_error(id.error().display());
        cogs_ = add_account("Cost of Goods Sold", "expense");
        discounts_ = add_account("Sales Discounts", "expense");
    }

    // Leaves out the outer braces because a literal brace in a fmt format string would have to be
    // doubled; callers wrap the result in "{...}" by concatenation, either alone or after a path.
    std::string statement_args() const {
        return fmt::format(R"("start_date":"2024-01-01","end_date":"2024-12-31","cogs_account_id":{},)"
                           R"("discount_account_id":{})",
                           cogs_, discounts_);
    }

    // The five bytes-form exports, each with the fewest arguments it takes here: the lists none,
    // the balance sheet a date, the income statement a date range and both account ids.
    std::vector<ExportCall> bytes_exports() const {
        return {{"export_products_bytes", "{}"},
                {"export_customers_bytes", "{}"},
                {"export_suppliers_bytes", "{}"},
                {"export_balance_sheet_bytes", R"({"as_of_date":"2024-12-31"})"},
                {"export_income_statement_bytes", "{" + statement_args() + "}"}};
    }

    std::vector<ExportCall> path_exports(const std::filesystem::path& path) const {
        // json::quote turns the path into a JSON string literal, so a folder name with quotes or
        // backslashes still gives valid arguments; the same key starts each of the five argument
        // objects.
        const std::string at = fmt::format(R"("path":{})", json::quote(path.string()));
        return {{"export_products", "{" + at + "}"},
                {"export_customers", "{" + at + "}"},
                {"export_suppliers", "{" + at + "}"},
                {"export_balance_sheet", "{" + at + R"(,"as_of_date":"2024-12-31"})"},
                {"export_income_statement", "{" + at + "," + statement_args() + "}"}};
    }

    // The user picks `path` in a save dialog, as the page has them do first.
    void choose(const std::filesystem::path& path) {
        // The queued answer is used by the next dialog call; making that call through dialogs_
        // records the path as chosen in this run, which the path exports then check.
        dialogs_.answer_next(std::optional<std::filesystem::path>(path));
        ASSERT_TRUE(dialogs_.choose_file_to_save("Products.xlsx", {}).has_value());
    }

    // Through a dispatcher whose commands can see the dialogs' answers.
    json::Reply call_with_dialogs(std::string_view command, std::string_view args) {
        // The fixture's plain call goes through a dispatcher with no dialogs, so these tests need
        // this second one for any path export that should succeed.
        return with_dialogs_.dispatch(command, state_.get(), Caller::window(), testing::arguments(args)).reply;
    }

    static std::string contents(const std::filesystem::path& file) {
        // Reads the whole file back; any read failure, such as a missing file, gives an empty
        // string, so the comparison fails instead of the test crashing.
        const platform::FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
        auto bytes = platform::read_all(fd.get());
        return bytes ? *bytes : std::string();
    }

    // Names of every entry in the test folder, compared before and after a failed write to show
    // that nothing was left beside the target.
    std::set<std::string> files() const {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder_.path())) {
            names.insert(entry.path().filename().string());
        }
        return names;
    }

    std::int64_t cogs_ = 0;
    std::int64_t discounts_ = 0;
    shop::testing::QueuedFileDialogs dialogs_;
    // dialogs_ is declared first, so it is constructed before, and destroyed after, the dispatcher
    // that holds its address.
    Dispatcher with_dialogs_{CommandTable::window(), {}, nullptr, &dialogs_};
};

// The explicit length fixes the string at exactly the four opening bytes of a zip archive, which
// every xlsx workbook starts with.
const std::string zip_start("PK\x03\x04", 4);

TEST_F(SpreadsheetExportCommandsTest, EveryBytesExportRepliesWithAWorkbookInStrictBase64) {
    sign_in("Bea", "222222", UserRole::Bookkeeper);
    for (const auto& c : bytes_exports()) {
        SCOPED_TRACE(c.command);
        const json::Reply reply = call(c.command, c.args);
        ASSERT_TRUE(reply.ok) << reply.text;
        const auto text = json::parse(reply.text);
        ASSERT_TRUE(text && text->is_string()) << reply.text.substr(0, 80);
        // Strict Base 64 keeps its padding, so the text length must be a multiple of four; decode
        // then rejects any other symbol.
        EXPECT_EQ(text->as_string().size() % 4, 0u);
        const auto bytes = base64::decode(text->as_string());
        ASSERT_TRUE(bytes.has_value()) << bytes.error();
        // An xlsx file is a zip archive.
        EXPECT_EQ(bytes->substr(0, 4), zip_start);
    }
}

TEST_F(SpreadsheetExportCommandsTest, EveryPathExportPutsAWorkbookInPlaceOfTheChosenFile) {
    sign_in("Bea", "222222", UserRole::Bookkeeper);
    const auto target = folder_.path() / "export.xlsx";
    // One choice covers all five commands, because the chosen path stays chosen for the rest of
    // the run.
    choose(target);
    for (const auto& c : path_exports(target)) {
        SCOPED_TRACE(c.command);
        // Rewritten before each export, so every command must replace an existing file rather than
        // create one; the prefix check then shows the old bytes are gone.
        ASSERT_TRUE(platform::replace_file(target, "an older file"));
        EXPECT_EQ(call_with_dialogs(c.command, c.args), json::success_reply("null"));
        EXPECT_EQ(contents(target).substr(0, 4), zip_start);
    }
}

TEST_F(SpreadsheetExportCommandsTest, APathNoDialogReturnedIsNeverWritten) {
    sign_in("Bea", "222222", UserRole::Bookkeeper);
    const auto chosen = folder_.path() / "chosen.xlsx";
    const auto other = folder_.path() / "other.xlsx";
    choose(chosen);
    // The other file holds text that the exports must never overwrite, so a refused write that
    // still went through would show as changed contents.
    ASSERT_TRUE(platform::replace_file(other, "the user's own file"));
    const json::Reply refused = json::failure_reply(std::string(not_chosen_text));
    for (const auto& c : path_exports(other)) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(call_with_dialogs(c.command, c.args), refused);
        // Where no window can show a dialog, no path was ever chosen.
        EXPECT_EQ(call(c.command, c.args), refused);
        EXPECT_EQ(contents(other), "the user's own file");
    }
    // A refused path does not fall back to the chosen one either.
    EXPECT_FALSE(std::filesystem::exists(chosen));
}

TEST_F(SpreadsheetExportCommandsTest, AChosenPathInAMissingFolderFailsAndCreatesNothing) {
    sign_in("Bea", "222222", UserRole::Bookkeeper);
    const auto missing = folder_.path() / "no such folder";
    // The folder is chosen but never made; the export must not create it in order to write the
    // file.
    choose(missing / "export.xlsx");
    for (const auto& c : path_exports(missing / "export.xlsx")) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(call_with_dialogs(c.command, c.args),
                  json::failure_reply("repository error: cannot write in " + missing.string() +
                                      ": No such file or directory"));
        // Checked after every command, so no export creates the folder on its way to failing.
        EXPECT_FALSE(std::filesystem::exists(missing));
    }
}

TEST_F(SpreadsheetExportCommandsTest, AWriteThatFailsHalfWayLeavesTheChosenFileAsItWas) {
    sign_in("Bea", "222222", UserRole::Bookkeeper);
    const auto target = folder_.path() / "export.xlsx";
    choose(target);
    // Lets each export write 100 bytes and then fail with the system's out-of-space text, so the
    // write breaks partway through.
    state_->file_seam = platform::testing::failing_seam({.name = "a full disk", .bytes_before_failure = 100});
    ASSERT_TRUE(platform::replace_file(target, "the last export"));
    // Taken after the last export exists, so the set already holds the target and any new name
    // afterwards is a leftover file.
    const auto files_before = files();
    for (const auto& c : path_exports(target)) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(call_with_dialogs(c.command, c.args),
                  json::failure_reply("repository error: cannot write " + target.string() +
                                      ": No space left on device"));
        // The previous contents survive, so a workbook is only put in place once it is complete.
        EXPECT_EQ(contents(target), "the last export");
        EXPECT_EQ(files(), files_before);  // no temporary file left beside it
    }
}

TEST_F(SpreadsheetExportCommandsTest, AShopWithoutADiscountAccountExportsItsIncomeStatement) {
    sign_in("Bea", "222222", UserRole::Bookkeeper);
    // A fake journal records each income statement request and counts reads, so the test can see
    // which discount account id is passed on.
    const auto journal = std::make_shared<shop::testing::FakeJournalRepository>();
    state_->journal = journal;
    const auto target = folder_.path() / "income.xlsx";
    choose(target);
    const std::string dates = R"("start_date":"2024-01-01","end_date":"2024-12-31","cogs_account_id":1)";
    const std::string path = fmt::format(R"("path":{},)", json::quote(target.string()));
    struct Case {
        const char* command;
        std::string args;
        std::optional<std::int64_t> discount_account_asked;
    };
    // For both forms, a missing discount_account_id and an explicit null both reach the journal as
    // no account; only a number is passed through, here 2.
    const Case cases[] = {
        {"export_income_statement_bytes", "{" + dates + "}", std::nullopt},
        {"export_income_statement_bytes", "{" + dates + R"(,"discount_account_id":null})", std::nullopt},
        {"export_income_statement_bytes", "{" + dates + R"(,"discount_account_id":2})", 2},
        {"export_income_statement", "{" + path + dates + "}", std::nullopt},
        {"export_income_statement", "{" + path + dates + R"(,"discount_account_id":null})", std::nullopt},
        {"export_income_statement", "{" + path + dates + R"(,"discount_account_id":2})", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        // Cleared each time so the size check sees only this command's requests: each export asks
        // for exactly one income statement.
        journal->income_statement_calls.clear();
        const json::Reply reply = call_with_dialogs(c.command, c.args);
        ASSERT_TRUE(reply.ok) << reply.text;
        ASSERT_EQ(journal->income_statement_calls.size(), 1u);
        EXPECT_EQ(journal->income_statement_calls[0].discount_account_id, c.discount_account_asked);
    }
    // The path cases wrote the chosen file, so the path form did real work as well as the bytes
    // form.
    EXPECT_TRUE(std::filesystem::exists(target));
    // A discount account of the wrong type is still refused before any work.
    const int reads = journal->reads;
    EXPECT_FALSE(call_with_dialogs("export_income_statement_bytes", "{" + dates + R"(,"discount_account_id":"2"})").ok);
    EXPECT_EQ(journal->reads, reads);
}

TEST_F(SpreadsheetExportCommandsTest, OnlyOwnersAndBookkeepersExport) {
    // A cashier is signed in and a path has been chosen, so any refusal comes from the role check
    // and not from the path rule.
    sign_in("Cali", "333333", UserRole::Cashier);
    const auto target = folder_.path() / "export.xlsx";
    choose(target);
    auto exports = bytes_exports();
    // Joins both forms, ten exports in all, into one list that is checked the same way.
    for (auto& c : path_exports(target)) exports.push_back(std::move(c));
    for (const auto& c : exports) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(call_with_dialogs(c.command, c.args),
                  json::failure_reply("invalid input: this action requires one of [Owner, Bookkeeper] — your "
                                      "role is Cashier"));
    }
    // No path export wrote the chosen file before refusing.
    EXPECT_FALSE(std::filesystem::exists(target));
}

}  // namespace
}  // namespace shop::commands
