// Joining the areas' rows with the commands to come: each kind of problem
// keeps its command out and refuses the start by name, and the window's own
// table joins cleanly both ways.
#include "commands/command_table.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "commands/dispatcher.hpp"
#include "commands/command_test_support.hpp"

namespace shop::commands {
namespace {

// Builds a Staff-level row that takes the state and whose handler reads no typed arguments and
// replies true. Any names passed in `arguments` are therefore declared without being read, which
// is how the arity case gets "reads 0 arguments, declared 1".
CommandRow answering(std::string_view name, std::vector<std::string_view> arguments = {}) {
    return state_command<>(name, std::move(arguments), Access::Staff,
                           [](AppState&, const CommandContext&) { return Result<bool>(true); });
}

// `CommandTable::build` takes one list of rows per area. This wraps the given rows as a single
// list so that a test can push further lists after it.
std::vector<std::vector<CommandRow>> lists_of(std::vector<CommandRow> rows) {
    std::vector<std::vector<CommandRow>> lists;
    lists.push_back(std::move(rows));
    return lists;
}

// A row's levels have no default: a row cannot be written without them.
static_assert(!std::is_default_constructible_v<Levels>);
// The same holds for the whole row: a field list without the access level is not a constructor
// `CommandRow` accepts. So every row, like the one in the no-handler case below, must spell out
// its level.
static_assert(!std::is_constructible_v<CommandRow, std::string_view, std::vector<std::string_view>, Takes,
                                       std::size_t, Handler>);

// Each case puts its faulty rows or entries in one list and a sound `list_customers` row in a
// second list. It expects exactly one problem text, a refusal that is that text after a fixed
// prefix, and the faulty command absent from the table, while the other list's row still joins.
TEST(CommandTable, EachProblemKeepsItsCommandOutAndRefusesTheStartByName) {
    struct Case {
        std::string title;
        std::vector<CommandRow> rows;
        std::vector<AuthorizationEntry> to_come;
        std::string problem;
        std::string left_out;
    };
    std::vector<Case> cases;
    // Both copies of a doubled name are left out, not just the second, and the doubling is
    // reported once.
    cases.push_back({"declared twice", {answering("list_products"), answering("list_products")}, {},
                     "command `list_products` is declared twice", "list_products"});
    // The default `Handler{}` is empty. The declared arity 1 matches the one argument, so the
    // missing handler is the only fault.
    cases.push_back({"no handler",
                     {CommandRow{"get_stock_movements", {"productId"}, Access::Staff, Takes::State, 1, Handler{}}},
                     {},
                     "command `get_stock_movements` has no handler",
                     "get_stock_movements"});
    // The handler from `answering` reads no arguments, so declaring `productId` gives a count of 0
    // against 1.
    cases.push_back({"arity", {answering("get_stock_movements", {"productId"})}, {},
                     "handler of `get_stock_movements` reads 0 arguments, declared 1", "get_stock_movements"});
    // A command with both a row and a level among the commands to come counts as a problem, and
    // its row is refused.
    cases.push_back({"a row and a level to come", {answering("list_backups")}, {{"list_backups", Access::Setup,
                     Access::Setup}}, "command `list_backups` has a row and a level among the commands to come",
                     "list_backups"});
    // Only the to-come list is faulty and there is no row to look up, so `left_out` is empty and
    // the `find` check below is skipped for this case.
    cases.push_back({"listed twice to come", {},
                     {{"export_backup", Access::Owner, Access::Owner}, {"export_backup", Access::Owner, Access::Owner}},
                     "command `export_backup` is listed twice among the commands to come", ""});

    for (auto& c : cases) {
        SCOPED_TRACE(c.title);
        auto lists = lists_of(std::move(c.rows));
        // The sound row sits in its own area list, after the list under test.
        lists.push_back({answering("list_customers")});
        const auto table = CommandTable::build(std::move(lists), c.to_come);
        EXPECT_EQ(table.problems(), std::vector<std::string>{c.problem});
        EXPECT_EQ(start_refusal(table), "the command table is broken: " + c.problem);
        if (!c.left_out.empty()) {
            EXPECT_EQ(table.find(c.left_out), nullptr);
        }
        // A sound row beside the faulty one still joins.
        ASSERT_NE(table.find("list_customers"), nullptr);
        EXPECT_EQ(table.find("list_customers")->access, Access::Staff);
    }
}

// With two faults the refusal joins their texts with "; " in the order the rows were declared.
TEST(CommandTable, TheRefusalNamesEveryCommandAtFaultAndASoundTableStarts) {
    const auto broken = CommandTable::build(lists_of({answering("ping", {"x"}), answering("logout", {"y"})}));
    EXPECT_EQ(start_refusal(broken), "the command table is broken: handler of `ping` reads 0 arguments, declared 1; "
                                     "handler of `logout` reads 0 arguments, declared 1");

    const AuthorizationEntry to_come{"list_backups", Access::Setup, Access::Setup};
    // The span holds the single to-come entry. A row and a to-come entry with different names give
    // no problem, so `start_refusal` returns nullopt.
    const auto sound = CommandTable::build(lists_of({answering("ping")}), std::span(&to_come, 1));
    EXPECT_EQ(start_refusal(sound), std::nullopt);
    // The authorization table holds the rows and the commands to come.
    ASSERT_EQ(sound.authorization().size(), 2U);
    // Rows come first in the authorization table, followed by the commands to come.
    EXPECT_EQ(sound.authorization()[0].command, "ping");
    EXPECT_EQ(sound.authorization()[1].command, "list_backups");
}

// Checks the real window table against the rows every area registers, the levels of commands to
// come and the shared authorization table.
TEST(CommandTable, TheWindowsTableJoinsBothWays) {
    const auto& table = CommandTable::window();
    EXPECT_EQ(table.problems(), std::vector<std::string>{});
    EXPECT_EQ(start_refusal(table), std::nullopt);

    // Every row of every area is in the table, with a handler that reads
    // what its row declares and the row's own levels in the one
    // authorization table.
    for (const auto& list : registered_command_rows()) {
        for (const auto& declared : list) {
            SCOPED_TRACE(declared.name);
            const CommandRow* row = table.find(declared.name);
            ASSERT_NE(row, nullptr);
            // An empty handler would mean the row was dropped from the table, so each found row
            // must hold a callable handler.
            EXPECT_TRUE(static_cast<bool>(row->handler));
            // The arity the handler reads must equal the number of names the row declares.
            EXPECT_EQ(row->arity, row->arguments.size());
            // `command_access` must answer each channel with the level stored on the row: `access`
            // for the window and `network_access` for the network.
            EXPECT_EQ(command_access(row->name, Channel::Window), row->access);
            EXPECT_EQ(command_access(row->name, Channel::Network), row->network_access);
        }
    }
    // Every entry of the authorization table is a row or a command to come,
    // never both and never twice.
    std::set<std::string_view> to_come;
    for (const auto& entry : levels_of_commands_to_come()) {
        // `insert(...).second` is false for a repeat, which flags a command listed twice to come.
        EXPECT_TRUE(to_come.insert(entry.command).second) << entry.command << " listed twice";
        EXPECT_EQ(table.find(entry.command), nullptr) << entry.command << " has a row and a level to come";
    }
    std::set<std::string_view> entries;
    for (const auto& entry : authorization_table()) {
        EXPECT_TRUE(entries.insert(entry.command).second) << entry.command << " has two entries";
        // Each authorization entry must come from a row or from the to-come list. A stray entry
        // fails here with its name.
        EXPECT_TRUE(table.find(entry.command) != nullptr || to_come.contains(entry.command)) << entry.command;
    }
    for (const std::string_view ready :
         {"login", "logout", "needs_first_user_setup", "create_first_user", "ping", "get_app_version"}) {
        EXPECT_NE(table.find(ready), nullptr) << ready;
    }
}

// Gives each test a primary's state over a fresh database, with a fake clock and `add_user`.
class ArgumentReadingTest : public testing::PrimaryStateTest {};

TEST_F(ArgumentReadingTest, ArgumentsAreReadInTheDeclaredOrderAndTheFirstBadOneIsReported) {
    // One row with two typed arguments, an int64 read from `invoice_id` and a string read from
    // `input`. The handler joins them, so id 7 and text "x" reply with the JSON string "7x".
    const auto table = CommandTable::build(lists_of({state_command<std::int64_t, std::string>(
        "update_draft_invoice", {"invoice_id", "input"}, Access::Staff,
        [](AppState&, const CommandContext&, std::int64_t id, const std::string& text) {
            return std::expected<std::string, std::string>(std::to_string(id) + text);
        })}));
    const Dispatcher dispatcher(table);
    // A signed-in cashier passes the row's Staff check, as the first case's success shows.
    state_->sessions->set_session(add_user("Carl", "333333", UserRole::Cashier));
    struct Case {
        std::string args;
        json::Reply reply;
    };
    // An extra key is ignored. An empty object reports `invoice_id`, the first declared argument.
    // An integral float `1.0` is still refused as an i64. With a good `invoice_id`, the missing
    // `input` is reported, so arguments are checked in declared order and only the first failure
    // is named.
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
    // With nobody signed in, even the bad `{}` arguments give the role refusal rather than an
    // argument error.
    EXPECT_EQ(dispatcher.dispatch("update_draft_invoice", state_.get(), Caller::window(), testing::arguments("{}"))
                  .reply,
              json::failure_reply("invalid input: not logged in"));
}

// The handler always throws. The dispatcher must turn each throw into one failure reply and one
// report to its callback.
TEST(CommandTable, AnExceptionEndsOnlyItsOwnCallWithOneAnswer) {
    const auto table = CommandTable::build(lists_of({stateless_command<>(
        "ping", {}, Access::Public,
        [](const CommandContext&) -> std::expected<bool, std::string> { throw std::runtime_error("boom"); })}));
    std::vector<std::string> panics;
    // The second constructor argument receives the command name and the exception's message. Each
    // call is recorded as "command: message" so the count can be checked.
    const Dispatcher dispatcher(table, [&](std::string_view command, std::string_view message) {
        panics.push_back(std::string(command) + ": " + std::string(message));
    });
    // Two calls show that a throw does not stop the dispatcher from answering the next call the
    // same way.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(dispatcher.dispatch("ping", nullptr, Caller::window(), json::Value(json::Object{})).reply,
                  json::failure_reply("command `ping` failed unexpectedly: boom"));
    }
    // Exactly two reports, one per call, so no throw is reported twice or dropped.
    EXPECT_EQ(panics, (std::vector<std::string>{"ping: boom", "ping: boom"}));
}

}  // namespace
}  // namespace shop::commands
