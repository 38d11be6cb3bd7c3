// Joining the declared rows with the areas' handlers: a handler that does
// not fit its declaration keeps the command out of the table, and the
// window's own table joins cleanly.
#include "commands/command_table.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "commands/dispatcher.hpp"
#include "commands/command_test_support.hpp"

namespace shop::commands {
namespace {

HandlerEntry answering(std::string_view name) {
    return state_command<>(name, [](AppState&, const CommandContext&) { return Result<bool>(true); });
}

TEST(CommandTable, HandlersThatDoNotFitTheirDeclarationStayOut) {
    const std::vector<CommandDeclaration> declared{
        {"list_products", {}},
        {"get_stock_movements", {"productId"}},
        {"ping", {}, Takes::Nothing},
        {"list_customers", {}},
        {"not_authorized", {}},
    };
    struct Case {
        std::string title;
        std::vector<HandlerEntry> handlers;
        std::string problem;  // empty: none
        std::string left_out;
    };
    std::vector<Case> cases;
    cases.push_back({"undeclared", {answering("list_productz")}, "handler for undeclared command `list_productz`",
                     ""});
    cases.push_back({"twice", {answering("list_products"), answering("list_products")},
                     "second handler for command `list_products`", "list_products"});
    cases.push_back({"arity", {answering("get_stock_movements")},
                     "handler of `get_stock_movements` reads 0 arguments, declared 1", "get_stock_movements"});
    cases.push_back({"takes", {answering("ping")}, "handler of `ping` takes the state, declared nothing", "ping"});
    cases.push_back({"no access", {answering("not_authorized")},
                     "command `not_authorized` has no authorization entry", "not_authorized"});

    for (auto& c : cases) {
        SCOPED_TRACE(c.title);
        std::vector<std::vector<HandlerEntry>> lists;
        lists.push_back(std::move(c.handlers));
        lists.push_back({answering("list_customers")});
        const auto table = CommandTable::build(declared, std::move(lists));
        EXPECT_TRUE(std::ranges::find(table.problems(), c.problem) != table.problems().end())
            << "problems: " << ::testing::PrintToString(table.problems());
        if (!c.left_out.empty()) {
            EXPECT_EQ(table.find(c.left_out), nullptr);
        }
        // A sound handler beside the faulty one still joins.
        ASSERT_NE(table.find("list_customers"), nullptr);
        EXPECT_EQ(table.find("list_customers")->access, Access::Staff);
    }
}

TEST(CommandTable, TheWindowsTableJoinsCleanly) {
    const auto& table = CommandTable::window();
    EXPECT_EQ(table.problems(), std::vector<std::string>{});

    std::set<std::string_view> names;
    for (const auto& declaration : window_command_declarations()) {
        EXPECT_TRUE(names.insert(declaration.name).second) << declaration.name << " declared twice";
    }
    // The staff, sales, invoice, ledger, report, stock, customer, supplier,
    // settings and reconciliation commands, with ping and the version, the
    // four terminal set-up commands, error and bug reports and the debug log.
    EXPECT_EQ(names.size(), 78U);
    for (const auto& row : table.rows()) {
        EXPECT_TRUE(names.contains(row.name)) << row.name;
        EXPECT_EQ(table.find(row.name), &row);
    }
    EXPECT_EQ(table.rows().size() + table.pending().size(), names.size());
    for (const std::string_view ready :
         {"login", "logout", "needs_first_user_setup", "create_first_user", "ping", "get_app_version"}) {
        EXPECT_NE(table.find(ready), nullptr) << ready;
    }
}

class ArgumentReadingTest : public testing::PrimaryStateTest {};

TEST_F(ArgumentReadingTest, ArgumentsAreReadInTheDeclaredOrderAndTheFirstBadOneIsReported) {
    const std::vector<CommandDeclaration> declared{{"update_draft_invoice", {"invoice_id", "input"}}};
    std::vector<std::vector<HandlerEntry>> lists(1);
    lists[0].push_back(state_command<std::int64_t, std::string>(
        "update_draft_invoice", [](AppState&, const CommandContext&, std::int64_t id, const std::string& text) {
            return std::expected<std::string, std::string>(std::to_string(id) + text);
        }));
    const auto table = CommandTable::build(declared, std::move(lists));
    const Dispatcher dispatcher(table);
    state_->sessions->set_session(add_user("Carl", "333333", UserRole::Cashier));
    struct Case {
        std::string args;
        json::Reply reply;
    };
    const std::vector<Case> cases{
        {R"({"invoice_id":7,"input":"x","extra":[1]})", json::success_reply("\"7x\"")},
        {"{}", json::failure_reply("invalid args `invoice_id` for command `update_draft_invoice`: command "
                                   "update_draft_invoice missing required key invoice_id")},
        {R"({"invoice_id":1.0})", json::failure_reply("invalid args `invoice_id` for command "
                                                      "`update_draft_invoice`: invalid type: floating point "
                                                      "`1.0`, expected i64")},
        {R"({"invoice_id":7})", json::failure_reply("invalid args `input` for command `update_draft_invoice`: "
                                                    "command update_draft_invoice missing required key input")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        EXPECT_EQ(dispatcher.dispatch("update_draft_invoice", state_.get(), Caller::window(),
                                      testing::arguments(c.args))
                      .reply,
                  c.reply);
    }
    // The role check comes before the arguments are looked at.
    state_->sessions->clear_session();
    EXPECT_EQ(dispatcher.dispatch("update_draft_invoice", state_.get(), Caller::window(), testing::arguments("{}"))
                  .reply,
              json::failure_reply("invalid input: not logged in"));
}

TEST(CommandTable, AnExceptionEndsOnlyItsOwnCallWithOneAnswer) {
    const std::vector<CommandDeclaration> declared{{"ping", {}, Takes::Nothing}};
    std::vector<std::vector<HandlerEntry>> lists(1);
    lists[0].push_back(stateless_command<>("ping", [](const CommandContext&) -> std::expected<bool, std::string> {
        throw std::runtime_error("boom");
    }));
    const auto table = CommandTable::build(declared, std::move(lists));
    std::vector<std::string> panics;
    const Dispatcher dispatcher(table, [&](std::string_view command, std::string_view message) {
        panics.push_back(std::string(command) + ": " + std::string(message));
    });
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(dispatcher.dispatch("ping", nullptr, Caller::window(), json::Value(json::Object{})).reply,
                  json::failure_reply("command `ping` failed unexpectedly: boom"));
    }
    EXPECT_EQ(panics, (std::vector<std::string>{"ping: boom", "ping: boom"}));
}

}  // namespace
}  // namespace shop::commands
