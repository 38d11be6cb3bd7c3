// The authorization table against the access rules, and the check as the
// dispatcher applies it: refusals with their exact texts, role changes and
// deactivations that count at once, the set-up window, and the acting user.
#include "commands/authorization.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "commands/command_table.hpp"
#include "commands/command_test_support.hpp"
#include "commands/dispatcher.hpp"

namespace shop::commands {
namespace {

using testing::arguments;

// The access rules, list by list, as the design states them.
const std::map<Access, std::set<std::string>>& expected_levels() {
    // The map is built once on first use and handed out by reference, so every test reads the same
    // lists; it runs from level to command names, and the first test turns it round.
    static const std::map<Access, std::set<std::string>> levels{
        {Access::Public,
         {"needs_terminal_setup", "get_terminal_config", "confirm_primary_setup", "save_secondary_config",
          "get_local_network_info", "needs_first_user_setup", "create_first_user", "login", "logout", "ping",
          "get_app_version", "get_settings", "report_error", "submit_bug_report"}},
        {Access::Setup,
         {"update_settings", "set_business_logo", "seed_default_chart_of_accounts", "list_backups",
          "pick_restore_file", "restore_backup_and_relaunch"}},
        {Access::Owner,
         {"create_user", "deactivate_user", "reactivate_user", "create_backup_now", "export_backup",
          "generate_pairing_code", "list_authorized_devices", "revoke_authorized_device"}},
        {Access::Manager,
         {// accounts, manual entries, transfers, journal, ledgers, statements
          "create_account", "create_journal_entry", "record_fund_transfer", "list_journal_entries",
          "get_journal_entries_page", "get_journal_entry_detail", "get_account_ledger", "get_trial_balance",
          "get_balance_sheet", "get_income_statement", "get_cash_flow", "get_equity_statement",
          // reports and ledger figures that only the hidden screens show
          "get_ar_aging", "run_ledger_health_check",
          // suppliers and purchase orders
          "list_suppliers", "create_supplier", "list_purchase_orders", "create_draft_purchase_order",
          "update_draft_purchase_order", "delete_draft_purchase_order", "get_purchase_order_details",
          "receive_purchase_order", "record_purchase_order_return",
          // refunds, voids, credit notes
          "record_refund", "void_invoice", "record_credit_note",
          // spreadsheets
          "import_products_bytes", "import_customers_bytes", "import_suppliers_bytes", "import_products",
          "import_customers", "import_suppliers", "export_products_bytes", "export_customers_bytes",
          "export_suppliers_bytes", "export_balance_sheet_bytes", "export_income_statement_bytes",
          "export_products", "export_customers", "export_suppliers", "export_balance_sheet",
          "export_income_statement"}},
        {Access::Staff,
         {"list_users", "record_sale", "search_sales", "get_sale_detail", "create_draft_invoice",
          "update_draft_invoice", "delete_draft_invoice", "send_invoice", "record_payment", "list_invoices",
          "get_invoice_page", "get_invoice_detail", "get_invoice_payment_candidates", "list_accounts",
          "list_products", "get_product_page", "create_product", "update_product", "adjust_stock",
          "transfer_stock", "get_stock_movements", "list_customers", "get_customer_page", "get_customer_detail",
          "create_customer", "update_customer", "record_sms_payment", "list_pending_sms_payments",
          "get_pending_sms_payments_page", "match_sms_payment", "mark_reconciled",
          "list_mobile_money_transactions", "get_mobile_money_transactions_page", "get_debug_logs"}},
    };
    return levels;
}

// The lists are turned into a name-to-level map, then each entry of the real authorization table
// is checked against it on both channels, and the two sets of names must match exactly.
TEST(AuthorizationTable, EveryCommandHasTheLevelOfItsList) {
    std::map<std::string, Access> expected;
    for (const auto& [access, names] : expected_levels()) {
        for (const auto& name : names) {
            // emplace reports false for a key already present, so a name given two levels stops
            // the test instead of quietly keeping whichever level came first.
            ASSERT_TRUE(expected.emplace(name, access).second) << name << " is in two lists";
        }
    }
    // 102 window commands and the two of the network alone.
    EXPECT_EQ(expected.size(), 104U);

    // Duplicate table rows are caught here; together with the final size check this proves the
    // table and the lists hold the same names, since every table name must already be in expected.
    std::set<std::string> seen;
    for (const auto& entry : authorization_table()) {
        const std::string name(entry.command);
        SCOPED_TRACE(name);
        EXPECT_TRUE(seen.insert(name).second) << "listed twice";
        const auto wanted = expected.find(name);
        ASSERT_NE(wanted, expected.end()) << "not in any list";
        // Both levels go through to_text, so a mismatch is reported as level names.
        EXPECT_EQ(to_text(entry.window), to_text(wanted->second));
        // Only the mobile app's notifications are open to any paired device.
        const Access network = name == "record_sms_payment" ? Access::Public : wanted->second;
        EXPECT_EQ(to_text(entry.network), to_text(network));
    }
    EXPECT_EQ(seen.size(), expected.size());
}

// Each row of the window's command table must carry the level the authorization table gives it for
// the window; the last line shows the lookup matches names exactly, so a capitalised "Login" finds
// nothing although "login" is listed.
TEST(AuthorizationTable, EveryWindowRowHasItsEntry) {
    for (const auto& row : CommandTable::window().rows()) {
        EXPECT_EQ(command_access(row.name, Channel::Window), row.access) << row.name;
    }
    EXPECT_EQ(command_access("Login", Channel::Window), std::nullopt);
}

// The levels the one authorization table holds for a command.
Levels real_levels(std::string_view command) {
    // Both channels must have an entry; a missing one throws, which fails the building of the
    // probe table and so every AccessCheckTest.
    const auto window = command_access(command, Channel::Window);
    const auto network = command_access(command, Channel::Network);
    if (!window || !network) throw std::runtime_error("no authorization entry for " + std::string(command));
    return {*window, *network};
}

// Real command names with their real levels over handlers that tell who ran
// them, so every level can be tried before the real bodies exist.
CommandTable probe_table() {
    // The handler answers with the session user's name, or "nobody" without one, so a reply shows
    // both that the check let the call through and whom it saw.
    const auto who = [](AppState&, const CommandContext& context) -> Result<std::string> {
        return context.user ? context.user->name : std::string("nobody");
    };
    std::vector<CommandRow> rows;
    // By the expected lists these five are Public, Setup, Staff, Manager and Owner in turn, one
    // command for each level.
    for (const std::string_view name :
         {"get_settings", "update_settings", "list_products", "get_trial_balance", "create_user"}) {
        rows.push_back(state_command<>(name, {}, real_levels(name), who));
    }
    // A command that records its actor takes it from the session.
    rows.push_back(state_command<>("record_sms_payment", {}, real_levels("record_sms_payment"),
                                   [](AppState&, const CommandContext& context) { return acting_user_id(context); }));
    // A stateless handler takes no AppState, which is what lets the set-up test dispatch it with a
    // null state.
    rows.push_back(stateless_command<>("list_backups", {}, real_levels("list_backups"),
                                       [](const CommandContext& context) -> std::expected<std::string, std::string> {
                                           return context.user ? context.user->name : std::string("nobody");
                                       }));
    std::vector<std::vector<CommandRow>> lists;
    lists.push_back(std::move(rows));
    // build gathers problems instead of throwing; the first is rethrown so a bad probe row fails
    // the fixture at once.
    auto table = CommandTable::build(std::move(lists));
    if (!table.problems().empty()) throw std::runtime_error(table.problems().front());
    return table;
}

class AccessCheckTest : public testing::PrimaryStateTest {
protected:
    // The probes ignore their arguments, so an empty object is enough.
    json::Reply call(std::string_view command, const Caller& caller = Caller::window()) {
        return dispatcher_.dispatch(command, state_.get(), caller, arguments("{}")).reply;
    }

    // table_ is declared before dispatcher_, so it is built first and the dispatcher is made from
    // a finished table; swapping the two members would hand the dispatcher an unbuilt one.
    const CommandTable table_ = probe_table();
    const Dispatcher dispatcher_{table_};
};

// The reply a probe gives when admitted: the name as a quoted JSON string.
json::Reply ran_as(const std::string& name) { return json::success_reply(json::quote(name)); }

const std::string not_logged_in = "invalid input: not logged in";
// The role is appended by each case, as in managers_only + "Cashier".
const std::string managers_only =
    "invalid input: this action requires one of [Owner, Bookkeeper] — your role is ";
const std::string owners_only = "invalid input: this action requires one of [Owner] — your role is ";

// The cases run in order against one fixture, and each sets or clears the window session first,
// because a session left by the previous case would otherwise carry over.
TEST_F(AccessCheckTest, EachLevelAdmitsItsRolesAndRefusesTheRestWithTheSystemsTexts) {
    const std::map<std::string, std::optional<User>> signed_in{
        {"nobody", std::nullopt},
        {"owner", add_user("Olga", "111111", UserRole::Owner)},
        {"bookkeeper", add_user("Bea", "222222", UserRole::Bookkeeper)},
        {"cashier", add_user("Carl", "333333", UserRole::Cashier)},
    };
    struct Case {
        std::string who;
        std::string command;
        json::Reply reply;
    };
    const std::vector<Case> cases{
        {"nobody", "get_settings", ran_as("nobody")},
        {"cashier", "get_settings", ran_as("Carl")},
        {"nobody", "list_products", json::failure_reply(not_logged_in)},
        {"cashier", "list_products", ran_as("Carl")},
        {"nobody", "get_trial_balance", json::failure_reply(not_logged_in)},
        {"cashier", "get_trial_balance", json::failure_reply(managers_only + "Cashier")},
        {"bookkeeper", "get_trial_balance", ran_as("Bea")},
        {"owner", "get_trial_balance", ran_as("Olga")},
        {"bookkeeper", "create_user", json::failure_reply(owners_only + "Bookkeeper")},
        {"cashier", "create_user", json::failure_reply(owners_only + "Cashier")},
        {"owner", "create_user", ran_as("Olga")},
        // Staff members have PINs now, so set-up belongs to the owner.
        {"nobody", "update_settings", json::failure_reply(not_logged_in)},
        {"cashier", "update_settings", json::failure_reply(owners_only + "Cashier")},
        {"owner", "update_settings", ran_as("Olga")},
        {"nobody", "list_backups", json::failure_reply(not_logged_in)},
        {"owner", "list_backups", ran_as("Olga")},
        // The actor is the session's user.
        {"cashier", "record_sms_payment", json::success_reply("4")},
    };
    // SCOPED_TRACE names the user and command, so a failing case can be told apart from the
    // others.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.who + " " + c.command);
        const auto& user = signed_in.at(c.who);
        if (user) state_->sessions->set_session(*user);
        else state_->sessions->clear_session();
        EXPECT_EQ(call(c.command), c.reply);
    }
}

// With no user holding a PIN, Setup-level commands run without any session at all.
TEST_F(AccessCheckTest, SetUpIsOpenUntilAStaffMemberHasAPin) {
    // Only the seeded owner, who has no PIN.
    EXPECT_EQ(call("update_settings"), ran_as("nobody"));
    EXPECT_EQ(call("list_backups"), ran_as("nobody"));
    // No database, so nobody can have a PIN.
    EXPECT_EQ(dispatcher_.dispatch("list_backups", nullptr, Caller::window(), arguments("{}")).reply,
              ran_as("nobody"));

    add_user("Olga", "111111", UserRole::Owner);
    EXPECT_EQ(call("update_settings"), json::failure_reply(not_logged_in));
    // Even with every PIN holder deactivated, set-up stays closed.
    exec("UPDATE users SET is_active = 0 WHERE pin_hash <> 'unset'");
    EXPECT_EQ(call("update_settings"), json::failure_reply(not_logged_in));
}

// The level check reads the user's role from the database on each call rather than trusting the
// role stored with the session.
TEST_F(AccessCheckTest, ARoleChangeCountsAtTheNextCommand) {
    const User bea = add_user("Bea", "222222", UserRole::Bookkeeper);
    state_->sessions->set_session(bea);
    EXPECT_EQ(call("get_trial_balance"), ran_as("Bea"));
    // The role is changed in the table directly, so nothing refreshes the session's copy.
    exec("UPDATE users SET role = 'cashier' WHERE id = " + std::to_string(bea.id));
    EXPECT_EQ(call("get_trial_balance"), json::failure_reply(managers_only + "Cashier"));
    // The session's copy still says bookkeeper; the database decides.
    EXPECT_EQ(state_->sessions->current_session(), bea);
}

// deactivate_user must clear both the window session and every device session held by that user.
TEST_F(AccessCheckTest, DeactivationEndsTheUsersSessionsEverywhere) {
    add_user("Olga", "111111", UserRole::Owner);
    const User carl = add_user("Carl", "333333", UserRole::Cashier);
    const auto tablet = Caller::device(std::string(64, 'c'), 3);
    state_->sessions->set_session(carl);
    state_->sessions->set_device_session(tablet.device_token_digest, tablet.device_id, carl);
    EXPECT_EQ(call("list_products"), ran_as("Carl"));

    ASSERT_TRUE(state_->users->deactivate_user(carl.id));
    EXPECT_EQ(call("list_products"), json::failure_reply(not_logged_in));
    EXPECT_EQ(state_->sessions->current_session(), std::nullopt);
    EXPECT_EQ(state_->sessions->device_session(tablet.device_token_digest), std::nullopt);

    // Reactivated, the staff member signs in anew; the old session is gone.
    exec("UPDATE users SET is_active = 1 WHERE id = " + std::to_string(carl.id));
    EXPECT_EQ(call("list_products"), json::failure_reply(not_logged_in));
}

// A Public command still runs for a deactivated user's session, but it runs as nobody, and the
// stale session is dropped along the way.
TEST_F(AccessCheckTest, AnOpenCommandRunsForAStaleSessionButEndsIt) {
    const User carl = add_user("Carl", "333333", UserRole::Cashier);
    state_->sessions->set_session(carl);
    ASSERT_TRUE(state_->users->deactivate_user(carl.id));
    EXPECT_EQ(call("get_settings"), ran_as("nobody"));
    EXPECT_EQ(state_->sessions->current_session(), std::nullopt);
}

// A device is checked against its own session only, never against the window's.
TEST_F(AccessCheckTest, APairedDeviceIsJudgedByItsOwnSession) {
    const User carl = add_user("Carl", "333333", UserRole::Cashier);
    const User bea = add_user("Bea", "222222", UserRole::Bookkeeper);
    const auto tablet = Caller::device(std::string(64, 'd'), 4);
    state_->sessions->set_session(bea);
    state_->sessions->set_device_session(tablet.device_token_digest, tablet.device_id, carl);
    EXPECT_EQ(call("get_trial_balance", tablet), json::failure_reply(managers_only + "Cashier"));
    EXPECT_EQ(call("get_trial_balance"), ran_as("Bea"));

    // The mobile app may post a notification without a login, but a command
    // that records an actor still needs one.
    const auto phone = Caller::device(std::string(64, 'e'), 5);
    // The phone has no session; the network level lets the call through, and the refusal comes
    // from acting_user_id.
    EXPECT_EQ(call("record_sms_payment", phone), json::failure_reply(not_logged_in));
    // The window caller has Bea's session, so the recorded actor is her id.
    EXPECT_EQ(call("record_sms_payment"), json::success_reply(std::to_string(bea.id)));
    // A device known by no digest shares no session.
    EXPECT_EQ(call("list_products", Caller::device("", 6)), json::failure_reply(not_logged_in));
}

}  // namespace
}  // namespace shop::commands
