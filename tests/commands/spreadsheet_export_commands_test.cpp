// The export commands through the window's dispatcher: the bytes forms reply
// with a workbook in strict Base 64, arguments are read before any work, and
// only owners and bookkeepers may export.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "commands/area_command_test_support.hpp"
#include "domain/base64.hpp"
#include "fakes/fake_journal_repository.hpp"
#include "json/value.hpp"

namespace shop::commands {
namespace {

struct ExportCall {
    const char* command;
    std::string args;
};

class SpreadsheetExportCommandsTest : public testing::AreaCommandTest {
protected:
    SpreadsheetExportCommandsTest() {
        auto id = state_->products->create_product(
            Product{std::nullopt, "SKU-1", "Widget", 150, 90, Currency::USD, 4, 0, true, true}, std::nullopt,
            std::nullopt, 1);
        if (!id) throw std::runtime_error(id.error().display());
        cogs_ = add_account("Cost of Goods Sold", "expense");
        discounts_ = add_account("Sales Discounts", "expense");
    }

    std::string statement_args() const {
        return fmt::format(R"("start_date":"2024-01-01","end_date":"2024-12-31","cogs_account_id":{},)"
                           R"("discount_account_id":{})",
                           cogs_, discounts_);
    }

    std::vector<ExportCall> bytes_exports() const {
        return {{"export_products_bytes", "{}"},
                {"export_customers_bytes", "{}"},
                {"export_suppliers_bytes", "{}"},
                {"export_balance_sheet_bytes", R"({"as_of_date":"2024-12-31"})"},
                {"export_income_statement_bytes", "{" + statement_args() + "}"}};
    }

    std::int64_t cogs_ = 0;
    std::int64_t discounts_ = 0;
};

TEST_F(SpreadsheetExportCommandsTest, EveryBytesExportRepliesWithAWorkbookInStrictBase64) {
    sign_in("Bea", "222222", UserRole::Bookkeeper);
    for (const auto& c : bytes_exports()) {
        SCOPED_TRACE(c.command);
        const json::Reply reply = call(c.command, c.args);
        ASSERT_TRUE(reply.ok) << reply.text;
        const auto text = json::parse(reply.text);
        ASSERT_TRUE(text && text->is_string()) << reply.text.substr(0, 80);
        EXPECT_EQ(text->as_string().size() % 4, 0u);
        const auto bytes = base64::decode(text->as_string());
        ASSERT_TRUE(bytes.has_value()) << bytes.error();
        // An xlsx file is a zip archive.
        EXPECT_EQ(bytes->substr(0, 4), std::string("PK\x03\x04", 4));
    }
}

TEST_F(SpreadsheetExportCommandsTest, TheDiscountAccountIsRequiredBeforeAnyWork) {
    sign_in("Bea", "222222", UserRole::Bookkeeper);
    // A journal that counts its reads shows that a refused call asks nothing of it.
    const auto journal = std::make_shared<shop::testing::FakeJournalRepository>();
    state_->journal = journal;
    const std::string dates = R"("start_date":"2024-01-01","end_date":"2024-12-31","cogs_account_id":1)";
    struct Case {
        std::string args;
        std::string refusal;
    };
    const Case cases[] = {
        {"{" + dates + "}",
         "invalid args `discount_account_id` for command `export_income_statement_bytes`: command "
         "export_income_statement_bytes missing required key discount_account_id"},
        {"{" + dates + R"(,"discount_account_id":null})",
         "invalid args `discount_account_id` for command `export_income_statement_bytes`: invalid type: null, "
         "expected i64"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        EXPECT_EQ(call("export_income_statement_bytes", c.args), json::failure_reply(c.refusal));
    }
    EXPECT_EQ(journal->reads, 0);
    ASSERT_TRUE(call("export_income_statement_bytes", "{" + dates + R"(,"discount_account_id":2})").ok);
    EXPECT_EQ(journal->reads, 1);
}

TEST_F(SpreadsheetExportCommandsTest, OnlyOwnersAndBookkeepersExport) {
    sign_in("Cali", "333333", UserRole::Cashier);
    for (const auto& c : bytes_exports()) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(call(c.command, c.args), json::failure_reply("invalid input: this action requires one of "
                                                               "[Owner, Bookkeeper] — your role is Cashier"));
    }
}

}  // namespace
}  // namespace shop::commands
