// The spreadsheet import commands through the window's dispatcher against a
// real database: the workbook as Base 64 text with the decoder's refusals, or
// as a path that only a file dialog of this run may have given, the
// signed-in user as the author of every opening entry whatever the request
// says, the reply's shape, and refusals that write nothing.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "commands/area_command_test_support.hpp"
#include "domain/base64.hpp"
#include "fakes/queued_file_dialogs.hpp"
#include "spreadsheet/workbook_builder.hpp"

namespace shop::commands {
namespace {

using spreadsheet::testing::Row;
using spreadsheet::testing::workbook_of;

// Creates the four accounts that opening entries post to and signs in a bookkeeper, whose id every
// entry must carry as its author.
class SpreadsheetImportCommandsTest : public testing::AreaCommandTest {
protected:
    SpreadsheetImportCommandsTest() {
        inventory_ = add_account("Inventory", "asset");
        receivable_ = add_account("Accounts Receivable", "asset");
        payable_ = add_account("Accounts Payable", "liability");
        equity_ = add_account("Opening Balance Equity", "equity");
        bea_ = sign_in("Bea", "222222", UserRole::Bookkeeper);
    }

    // The request names the seeded owner as the author; it is never used.
    static std::string input(const std::string& file_base64, const std::string& accounts) {
        // Doubled braces are literal braces in fmt; `accounts` is appended right after created_by,
        // so it must start with a comma or be empty.
        return fmt::format(R"({{"input":{{"fileBase64":"{}","created_by":1{}}}}})", file_base64, accounts);
    }

    std::int64_t inventory_ = 0, receivable_ = 0, payable_ = 0, equity_ = 0;
    User bea_;
};

TEST_F(SpreadsheetImportCommandsTest, EachListIsImportedWithItsOpeningEntriesAuthoredByTheSignedInUser) {
    // Row 2 is a product whose opening stock is worth 0.5 times 4, that is 200 cents; the empty
    // row 3 is reported as missing a name; row 4 repeats the SKU in lower case and is skipped as a
    // duplicate under its own name.
    const std::string products = base64::encode(workbook_of({
        Row{std::string("SKU"), std::string("Name")},
        Row{std::string("T-1"), std::string("Tea"), std::string("2"), std::string("0.5"), std::string(""),
            std::string("4")},
        Row{},
        Row{std::string("t-1"), std::string("Tea again"), std::string("2")},
    }));
    EXPECT_EQ(call("import_products_bytes",
                   input(products, fmt::format(R"(,"inventory_account_id":{},"offset_account_id":{})", inventory_,
                                               equity_))),
              json::success_reply(R"({"imported_count":1,"skipped_duplicates":[{"row_number":4,"name":"Tea again"}],)"
                                  R"("errors":[{"row_number":3,"reason":"missing name"}]})"));

    // One customer with an opening balance of 12 in the third column, which becomes an entry of
    // 1200 cents on each side.
    const std::string customers = base64::encode(
        workbook_of({Row{std::string("Name")}, Row{std::string("Hodan"), std::string("611"), std::string("12")}}));
    EXPECT_EQ(call("import_customers_bytes",
                   input(customers,
                         fmt::format(R"(,"ar_account_id":{},"offset_account_id":{})", receivable_, equity_))),
              json::success_reply(R"({"imported_count":1,"skipped_duplicates":[],"errors":[]})"));

    // One supplier with an opening balance of 3, posted as 300 cents on each side.
    const std::string suppliers = base64::encode(
        workbook_of({Row{std::string("Name")}, Row{std::string("Juba Oil"), std::string(""), std::string("3")}}));
    EXPECT_EQ(call("import_suppliers_bytes",
                   input(suppliers, fmt::format(R"(,"ap_account_id":{},"offset_account_id":{})", payable_, equity_))),
              json::success_reply(R"({"imported_count":1,"skipped_duplicates":[],"errors":[]})"));

    // For each entry, the memo, the author and the summed debits and credits: every entry balances
    // and names the signed-in bookkeeper, not the user 1 that the request gave as created_by.
    EXPECT_EQ(rows("SELECT memo, created_by, (SELECT SUM(debit_cents) || '=' || SUM(credit_cents) FROM journal_lines "
                   "WHERE entry_id = journal_entries.id) FROM journal_entries ORDER BY id"),
              (std::vector<std::string>{fmt::format("Opening stock for 'Tea'|{}|200=200", bea_.id),
                                        fmt::format("Opening balance for 'Hodan'|{}|1200=1200", bea_.id),
                                        fmt::format("Opening balance for 'Juba Oil'|{}|300=300", bea_.id)}));
}

TEST_F(SpreadsheetImportCommandsTest, WithoutTheAccountsNoOpeningAmountIsRead) {
    const std::string customers = base64::encode(
        workbook_of({Row{std::string("Name")}, Row{std::string("Hodan"), std::string("611"), std::string("12")}}));
    // A null receivable account means no account, so the opening amount in the third column is
    // ignored, the balance stays 0 and no entry is posted.
    EXPECT_EQ(call("import_customers_bytes", input(customers, R"(,"ar_account_id":null)")),
              json::success_reply(R"({"imported_count":1,"skipped_duplicates":[],"errors":[]})"));
    EXPECT_EQ(rows("SELECT name, balance_cents FROM customers"), std::vector<std::string>{"Hodan|0"});
    EXPECT_EQ(int_of("SELECT COUNT(*) FROM journal_entries"), 0);
}

TEST_F(SpreadsheetImportCommandsTest, RefusalsBeforeTheFirstRowWriteNothing) {
    // A products template, with SKU as its first column, sent below to the customers command to
    // reach the template check.
    const std::string workbook = base64::encode(workbook_of({Row{std::string("SKU")}, Row{std::string("T-1"),
                                                                                       std::string("Tea")}}));
    struct Case {
        std::string command;
        std::string arguments;
        std::string error;
    };
    // The decoder reports the byte value and offset of the bad symbol: '*' at offset 4 is symbol
    // 42, and the JSON escape \n becomes a newline, symbol 10, at the same offset. Three
    // characters fail on padding and five fail on length.
    const std::vector<Case> cases{
        // The decoder's own texts, with no prefix.
        {"import_products_bytes", input("QUJD*ABC", ""), "Invalid symbol 42, offset 4."},
        {"import_products_bytes", input("QUJD\\nQUJD", ""), "Invalid symbol 10, offset 4."},
        {"import_customers_bytes", input("QUJ", ""), "Invalid padding"},
        {"import_suppliers_bytes", input("QUJDR", ""), "Invalid input length: 5"},
        // No bytes at all are no workbook.
        {"import_products_bytes", input("", ""), "repository error: Failed to open workbook: not a zip archive"},
        {"import_customers_bytes", input(workbook, ""),
         "invalid input: this doesn't look like a customer file — expected the first column to be \"Name\". Export "
         "customers first to get the correct template."},
        {"import_products_bytes", R"({"input":{"created_by":1}})",
         "invalid args `input` for command `import_products_bytes`: missing field `fileBase64`"},
    };
    // Added before the snapshot, so this user's own row is not counted as a write by the refusals.
    const User carl = add_user("Carl", "333333", UserRole::Cashier);
    const auto before = snapshot();
    // Each case fails in decoding, in the workbook check or in argument parsing, so none of them
    // reaches the first data row.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command + " " + c.arguments);
        EXPECT_EQ(call(c.command, c.arguments), json::failure_reply(c.error));
    }
    // Switches the session straight to the cashier, with no login, so a valid workbook reaches the
    // role check.
    state_->sessions->set_session(carl);
    EXPECT_EQ(call("import_products_bytes", input(workbook, "")),
              json::failure_reply("invalid input: this action requires one of [Owner, Bookkeeper] — your role is "
                                  "Cashier"));
    // Neither the refusals nor the role check changed any table.
    EXPECT_EQ(snapshot(), before);
}

// The path forms, through a dispatcher whose dialogs answer from a list.
class SpreadsheetPathImportTest : public SpreadsheetImportCommandsTest {
protected:
    // A workbook written where the user might keep it.
    std::filesystem::path saved(const std::string& name, const std::string& bytes) {
        // Kept in a temporary folder of its own, apart from the database's.
        const auto path = files_.path() / name;
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the file is whole before the path is returned.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    // The user picks `path` in an open dialog of this run.
    void chosen_in_dialog(const std::filesystem::path& path) {
        dialogs_.answer_next(std::optional<std::filesystem::path>(path));
        // Running the open dialog through dialogs_ records the queued path as chosen in this run;
        // only then may the path form read it.
        ASSERT_TRUE(dialogs_.choose_file_to_open({}));
    }

    json::Reply call_with_dialogs(std::string_view command, const std::string& args) {
        // Unlike the fixture's call, this dispatcher has the dialogs, so a chosen path can succeed
        // through it.
        return window_.dispatch(command, state_.get(), Caller::window(), testing::arguments(args)).reply;
    }

    static std::string path_args(const std::filesystem::path& path, const std::string& rest = "") {
        // created_by names the seeded owner, as in input; `rest` must start with a comma or be
        // empty.
        return fmt::format(R"({{"path":{},"created_by":1{}}})", json::quote(path.string()), rest);
    }

    db::testing::TempFolder files_;
    shop::testing::QueuedFileDialogs dialogs_;
    // Declared after dialogs_, so the address it holds belongs to a member that is already built.
    Dispatcher window_{CommandTable::window(), {}, nullptr, &dialogs_};
};

// Row 2 imports with an opening stock of 200 cents; the price "none" in row 3 is not a number, so
// that row is reported as an invalid price.
const std::string product_list = workbook_of({
    Row{std::string("SKU"), std::string("Name")},
    Row{std::string("T-1"), std::string("Tea"), std::string("2"), std::string("0.5"), std::string(""), std::string("4")},
    Row{std::string("T-2"), std::string("Salt"), std::string("none")},
});

TEST_F(SpreadsheetPathImportTest, OnlyAPathThatADialogOfThisRunReturnedIsRead) {
    const auto list = saved("products.xlsx", product_list);
    // Every refusal below is checked against this snapshot before the one read that succeeds.
    const auto before = snapshot();
    const std::string refused(not_chosen_text);
    // Never chosen, and chosen under another name of the same file.
    EXPECT_EQ(call_with_dialogs("import_products", path_args(list)), json::failure_reply(refused));
    // Choosing another path does not make this one readable.
    chosen_in_dialog(files_.path() / "other.xlsx");
    EXPECT_EQ(call_with_dialogs("import_products", path_args(list)), json::failure_reply(refused));
    // Without a window no dialog has returned anything.
    EXPECT_EQ(call("import_customers", path_args(list)), json::failure_reply(refused));
    EXPECT_EQ(snapshot(), before);

    // Once chosen, the same file imports, and the author is still the bookkeeper even though
    // created_by says 1.
    chosen_in_dialog(list);
    EXPECT_EQ(call_with_dialogs("import_products",
                                path_args(list, fmt::format(R"(,"inventory_account_id":{},"offset_account_id":{})",
                                                            inventory_, equity_))),
              json::success_reply(R"({"imported_count":1,"skipped_duplicates":[],)"
                                  R"("errors":[{"row_number":3,"reason":"invalid price"}]})"));
    EXPECT_EQ(rows("SELECT memo, created_by FROM journal_entries"),
              std::vector<std::string>{fmt::format("Opening stock for 'Tea'|{}", bea_.id)});
}

TEST_F(SpreadsheetPathImportTest, AChosenFileThatCannotBeReadFailsWithTheSystemsTextAndCreatesNothing) {
    const auto gone = files_.path() / "gone.xlsx";
    // The dialog returned a path whose file was never written, so opening it fails and the
    // system's error text is passed on.
    chosen_in_dialog(gone);
    const auto before = snapshot();
    EXPECT_EQ(call_with_dialogs("import_suppliers", path_args(gone)),
              json::failure_reply("repository error: cannot open " + gone.string() + ": No such file or directory"));
    // Leaving out path fails in argument parsing, with a different wording from a missing field
    // inside input.
    EXPECT_EQ(call_with_dialogs("import_suppliers", R"({"created_by":1})"),
              json::failure_reply("invalid args `path` for command `import_suppliers`: command import_suppliers "
                                  "missing required key path"));
    // Neither failure created a supplier or an entry.
    EXPECT_EQ(snapshot(), before);
}

TEST_F(SpreadsheetPathImportTest, AccountIdsLeftOutOrNullAreNone) {
    // Two suppliers with opening balances of 3 and 4.
    const auto list = saved("suppliers.xlsx", workbook_of({Row{std::string("Name")},
                                                           Row{std::string("Juba Oil"), std::string(""),
                                                               std::string("3")},
                                                           Row{std::string("Sahan"), std::string(""),
                                                               std::string("4")}}));
    chosen_in_dialog(list);
    // With no account ids at all, both suppliers are imported with no opening balance.
    EXPECT_EQ(call_with_dialogs("import_suppliers", path_args(list)),
              json::success_reply(R"({"imported_count":2,"skipped_duplicates":[],"errors":[]})"));
    // A payable account with a null offset; both names already exist, so each row is skipped as a
    // duplicate and nothing changes.
    EXPECT_EQ(call_with_dialogs("import_suppliers",
                                path_args(list, fmt::format(R"(,"ap_account_id":{},"offset_account_id":null)",
                                                            payable_))),
              json::success_reply(R"({"imported_count":0,"skipped_duplicates":[{"row_number":2,"name":"Juba Oil"},)"
                                  R"({"row_number":3,"name":"Sahan"}],"errors":[]})"));
    // Both balances stay 0, since neither call posted an opening amount.
    EXPECT_EQ(rows("SELECT name, balance_cents FROM suppliers ORDER BY id"),
              (std::vector<std::string>{"Juba Oil|0", "Sahan|0"}));
}

// The same workbook, accounts and stored data give the same result and rows
// through either form.
TEST_F(SpreadsheetPathImportTest, TheBytesAndThePathFormsAgree) {
    const auto list = saved("products.xlsx", product_list);
    chosen_in_dialog(list);
    const std::string accounts =
        fmt::format(R"(,"inventory_account_id":{},"offset_account_id":{})", inventory_, equity_);
    // The path form runs first; its reply and its rows are kept to compare with the bytes form.
    const json::Reply by_path = call_with_dialogs("import_products", path_args(list, accounts));
    const auto rows_by_path = rows("SELECT sku, name, price_cents, cost_cents, stock_qty FROM products ORDER BY id");
    // Neither query selects an id, since rows written by the bytes form after the deletion can get
    // new ids.
    const auto lines_by_path = rows("SELECT account_id, debit_cents, credit_cents FROM journal_lines ORDER BY id");

    // Removes everything the path import wrote, so the bytes form meets the same stored data;
    // lines go before entries and movements before products.
    exec("DELETE FROM journal_lines; DELETE FROM journal_entries; DELETE FROM stock_movements; DELETE FROM products");
    // The whole reply, row numbers and reasons included, must match.
    EXPECT_EQ(call("import_products_bytes", input(base64::encode(product_list), accounts)), by_path);
    EXPECT_EQ(rows("SELECT sku, name, price_cents, cost_cents, stock_qty FROM products ORDER BY id"), rows_by_path);
    EXPECT_EQ(rows("SELECT account_id, debit_cents, credit_cents FROM journal_lines ORDER BY id"), lines_by_path);
}

}  // namespace
}  // namespace shop::commands
