// The command endpoint against real clients: the network's table over the
// window's rows, a device's own session, a sale and a refund with their
// journal lines, the replies byte for byte the window's, and the throttle on
// wrong PINs.
#include <gmock/gmock.h>

#include <fmt/format.h>

#include <algorithm>
#include <future>
#include <latch>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "commands/authorization.hpp"
#include "commands/command_table.hpp"
#include "network/lan_command_table.hpp"
#include "network/lan_router.hpp"
#include "network/lan_test_support.hpp"

namespace shop::network::testing {
namespace {

using ::testing::StartsWith;

TEST(LanCommandTable, EveryNetworkCommandRunsItsWindowTwinUnderTheOneAuthorizationTable) {
    const auto& window = commands::CommandTable::window();
    const auto& network = LanCommandTable::network();
    EXPECT_EQ(network.problems(), std::vector<std::string>{});
    EXPECT_EQ(network.rows().size(), lan_commands().size());
    for (const auto& row : network.rows()) {
        SCOPED_TRACE(std::string(row.name));
        // The very row of the window: its body, its reply writer, its levels.
        EXPECT_EQ(row.window, window.find(row.name));
        EXPECT_TRUE(commands::command_access(row.name, Channel::Network).has_value());
    }
    // What only the primary's own window may do is not reachable from a device.
    for (const std::string_view primary_only :
         {"create_backup_now", "list_backups", "export_backup", "pick_restore_file", "restore_backup_and_relaunch",
          "get_terminal_config", "needs_terminal_setup", "confirm_primary_setup", "save_secondary_config",
          "generate_pairing_code", "list_authorized_devices", "revoke_authorized_device", "get_local_network_info",
          "seed_default_chart_of_accounts", "set_business_logo", "get_debug_logs", "export_products",
          "export_balance_sheet", "import_products"}) {
        EXPECT_EQ(network.find(primary_only), nullptr) << primary_only;
    }
}

// A network body that gives other arguments than its window row takes, or a
// command the window lacks, is a problem and never runs.
TEST(LanCommandTable, ABodyOfAnotherShapeThanItsWindowRowTakesStaysOut) {
    const auto never = [](AppState&, const commands::CommandContext&, const auto&) {
        return json::failure_reply("never");
    };
    const auto window = commands::CommandTable::build({{
        commands::state_command<std::string>("get_account_ledger", {"accountId"}, commands::Access::Manager, never),
        commands::state_command<std::int64_t>("get_stock_movements", {"productId"}, commands::Access::Staff, never),
    }});
    std::vector<LanCommand> wanted;
    for (const auto& command : lan_commands()) {
        if (command.name == "get_account_ledger" || command.name == "get_stock_movements" ||
            command.name == "list_products") {
            wanted.push_back(command);
        }
    }
    const auto table = LanCommandTable::build(window, wanted);
    EXPECT_EQ(table.problems(), (std::vector<std::string>{
                                    "list_products has no window command to run",
                                    "get_account_ledger reads a body that its window command does not take"}));
    ASSERT_EQ(table.rows().size(), 1u);
    EXPECT_EQ(table.rows().front().name, "get_stock_movements");
}

// An {"input": ...} body names its command and record type on standard
// output before it is read, refused or not; no other shape writes a line,
// and no line carries any part of a body (some hold PINs).
TEST(LanCommandTable, AnInputBodyWritesItsDebugLineAndNothingOfTheBody) {
    struct Case {
        std::string_view command;
        std::string_view body;
        std::string_view line;
    };
    const Case cases[] = {
        {"create_customer", R"({"input":{"name":"Hodan Grocery"}})",
         "fn_called create customer, input type shop::network::NewCustomerInput\n"},
        {"record_payment", R"({"input":{}})", "fn_called record_payment, input type shop::RecordPaymentInput\n"},
        {"get_customer_detail", "not json",
         "fn_called get_customer_detail, input type shop::GetCustomerDetailInput\n"},
        {"create_user", R"({"input":{"name":"Dan","pin":"482913","role":"cashier"}})",
         "fn_called unknown, input type shop::NewUserInput\n"},
        {"login", R"({"user_id":1,"pin":"482913"})", ""},
        {"get_product_page", R"({"request":[1,50,null,null,null,[],null,null]})", ""},
        {"update_draft_invoice", R"({"invoice_id":3,"input":{}})", ""},
        {"list_products", "", ""},
    };
    for (const auto& [command, body, line] : cases) {
        SCOPED_TRACE(std::string(command));
        const auto* row = LanCommandTable::network().find(command);
        ASSERT_NE(row, nullptr);
        ::testing::internal::CaptureStdout();
        (void)(*row->read)(body);
        const auto written = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(written, line);
        EXPECT_EQ(written.find("482913"), std::string::npos);
    }
}

class LanInvoke : public BothProtocols {
protected:
    LanInvoke() {
        cash_ = add_account("Cash", "asset");
        revenue_ = add_account("Sales", "income");
        discounts_ = add_account("Discounts", "expense");
        cogs_ = add_account("Cost of goods sold", "expense");
        inventory_ = add_account("Inventory", "asset");
        exec("INSERT INTO products (name, price_cents, cost_cents, stock_qty, warehouse_qty) "
             "VALUES ('Tea', 500, 200, 10, 5)");
        tea_ = int_of("SELECT MAX(id) FROM products");
        owner_ = add_user("Ann", "111111", UserRole::Owner);
        cashier_ = add_user("Carl", "333333", UserRole::Cashier);
        token_ = pair_device("Till 2");
    }

    Reply lan(const std::string& command, const std::string& body = "{}") { return invoke(token_, command, body); }

    json::Reply window(const std::string& command, const std::string& args) {
        static const commands::Dispatcher dispatcher;
        return dispatcher.dispatch(command, state_.get(), Caller::window(), commands::testing::arguments(args)).reply;
    }

    // The register's request; the cashier it names is ignored.
    std::string sale(std::int64_t qty) const {
        return fmt::format(
            R"({{"input":{{"entry_date":"2024-05-01","cashier_id":1,"customer_id":null,"items":[)"
            R"({{"product_id":{},"qty":{},"fulfillment_location":"store"}}],)"
            R"("payment_method":"cash","payment_account_id":{},"revenue_account_id":{},"currency":"USD",)"
            R"("reference_number":null,"cogs_account_id":{},"inventory_account_id":{},"discount_account_id":{},)"
            R"("discount_cents":0,"fulfillment_location":null}}}})",
            tea_, qty, cash_, revenue_, cogs_, inventory_, discounts_);
    }

    std::string refund(std::int64_t sale_id, std::int64_t qty) const {
        return fmt::format(
            R"({{"input":{{"sale_id":{},"items":[{{"product_id":{},"qty":{}}}],"reason":"damaged",)"
            R"("entry_date":"2024-05-02","payment_account_id":{},"revenue_account_id":{},)"
            R"("discount_account_id":{},"cogs_account_id":{},"inventory_account_id":{},"created_by":1}}}})",
            sale_id, tea_, qty, cash_, revenue_, discounts_, cogs_, inventory_);
    }

    std::vector<std::string> journal_lines(const std::string& source_type) {
        return rows(fmt::format(
            "SELECT a.name || '|' || l.debit_cents || '|' || l.credit_cents || '|' || e.created_by "
            "FROM journal_lines l JOIN accounts a ON a.id = l.account_id JOIN journal_entries e ON e.id = l.entry_id "
            "WHERE e.source_type = '{}' ORDER BY a.name",
            source_type));
    }

    std::int64_t cash_ = 0, revenue_ = 0, discounts_ = 0, cogs_ = 0, inventory_ = 0, tea_ = 0;
    User owner_, cashier_;
    std::string token_;
};

TEST_P(LanInvoke, ASaleAndARefundFromADeviceAreItsSignedInUsers) {
    EXPECT_EQ(lan("record_sale", sale(2)).body, "invalid input: not logged in");

    const Reply login = lan("login", R"({"pin":"333333"})");
    ASSERT_EQ(login.status, 200) << login.body;
    EXPECT_EQ(login.body, fmt::format(R"({{"id":{},"name":"Carl","role":"cashier","is_active":true}})", cashier_.id));

    const Reply sold = lan("record_sale", sale(2));
    ASSERT_EQ(sold.status, 200) << sold.body;
    EXPECT_EQ(sold.body, "1");
    // 2 × 500 taken in cash; 2 × 200 of stock at cost leaves the shelf.
    const std::string carl = std::to_string(cashier_.id);
    EXPECT_EQ(journal_lines("sale"), (std::vector<std::string>{"Cash|1000|0|" + carl, "Cost of goods sold|400|0|" + carl,
                                                                "Inventory|0|400|" + carl, "Sales|0|1000|" + carl}));
    EXPECT_EQ(rows("SELECT cashier_id || '|' || total_cents FROM sales"), std::vector<std::string>{carl + "|1000"});

    // A cashier may not refund, on the network as on the window.
    const Reply refused = lan("record_refund", refund(1, 1));
    EXPECT_EQ(refused.status, 400);
    EXPECT_EQ(refused.body, "invalid input: this action requires one of [Owner, Bookkeeper] — your role is Cashier");
    EXPECT_EQ(journal_lines("refund"), std::vector<std::string>{});

    ASSERT_EQ(lan("login", R"({"pin":"111111"})").status, 200);
    const Reply refunded = lan("record_refund", refund(1, 1));
    ASSERT_EQ(refunded.status, 200) << refunded.body;
    // One of the two back: 500 returned in cash, 200 of stock back on the shelf.
    const std::string ann = std::to_string(owner_.id);
    EXPECT_EQ(journal_lines("refund"), (std::vector<std::string>{"Cash|0|500|" + ann, "Cost of goods sold|0|200|" + ann,
                                                                  "Inventory|200|0|" + ann, "Sales|500|0|" + ann}));
    EXPECT_EQ(rows("SELECT stock_qty FROM products"), std::vector<std::string>{"9"});

    // The replies are the window's, byte for byte.
    state_->sessions->set_session(owner_);
    for (const auto& [command, args] : std::vector<std::pair<std::string, std::string>>{
             {"get_sale_detail", R"({"input":{"entryId":1}})"},
             {"list_products", "{}"},
             {"get_trial_balance", "{}"},
             {"get_sale_detail", R"({"input":{"entryId":99}})"}}) {
        SCOPED_TRACE(command + " " + args);
        const json::Reply expected = window(command, args);
        ASSERT_TRUE(expected.ok) << expected.text;
        const Reply got = lan(command, args);
        EXPECT_EQ(got.status, 200);
        EXPECT_EQ(got.body, expected.text);
    }
}

// Bodies are read by the network's own index, with its texts and
// positions; a refused body runs nothing.
TEST_P(LanInvoke, BodiesAreReadByTheNetworksIndexAndARefusedOneWritesNothing) {
    ASSERT_EQ(lan("login", R"({"pin":"333333"})").status, 200);
    state_->sessions->set_session(cashier_);
    struct Case {
        const char* command;
        std::string body;
        int status;
        std::string reply;
    };
    const Case cases[] = {
        {"record_sale", "", 400, "invalid request body: EOF while parsing a value at line 1 column 0"},
        {"record_sale", "not json", 400, "invalid request body: expected ident at line 1 column 2"},
        {"record_sale", "[1]", 400,
         "invalid request body: invalid type: integer `1`, expected struct RecordSaleRequest at line 1 column 2"},
        {"record_sale", R"({"input":{}})", 400, "invalid request body: missing field `entry_date` at line 1 column 11"},
        {"record_sale", R"({"input":{"items":"x"}})", 400,
         R"(invalid request body: invalid type: string "x", expected a sequence at line 1 column 21)"},
        {"record_sale", sale(1) + " {}", 400, "invalid request body: trailing characters at line 1 column 366"},
        {"get_sale_detail", R"({"entryId":5})", 400, "invalid request body: missing field `input` at line 1 column 13"},
        {"deactivate_user", R"({"userId":4})", 400, "invalid request body: missing field `user_id` at line 1 column 12"},
        {"search_sales", R"({"total_cents":"x"})", 400,
         R"(invalid request body: invalid type: string "x", expected i64 at line 1 column 18)"},
        // The PIN is named by its type only.
        {"login", R"({"pin":123456})", 400,
         "invalid request body: invalid type: integer `***`, expected a string at line 1 column 13"},
        // A command without arguments never reads its body.
        {"list_accounts", "not json", 200, window("list_accounts", "{}").text},
        {"ping", "\xFF", 200, "true"},
        // Under "input" as older secondaries send it: read, then the levels.
        {"get_account_ledger", R"({"input":{"accountId":999}})", 400,
         "invalid input: this action requires one of [Owner, Bookkeeper] — your role is Cashier"},
        {"search_sales", R"({"total_cents":null})", 200, "[]"},
        {"search_sales", "{}", 200, "[]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + c.body);
        const Reply got = lan(c.command, c.body);
        EXPECT_EQ(got.status, c.status);
        EXPECT_EQ(got.body, c.reply);
        if (c.status != 200) {
            EXPECT_EQ(got.header("content-type"), "text/plain; charset=utf-8");
        }
    }
    EXPECT_EQ(rows("SELECT id FROM sales"), std::vector<std::string>{});
}

// What a secondary's screens send reaches the window's body unchanged.
TEST_P(LanInvoke, TheScreensOwnBodiesRunAsOnTheWindow) {
    state_->sessions->set_session(owner_);
    ASSERT_EQ(lan("login", R"({"pin":"111111"})").status, 200);
    ASSERT_EQ(lan("record_sale", sale(1)).status, 200);
    for (const auto& [command, args] : std::vector<std::pair<std::string, std::string>>{
             {"search_sales", R"({"total_cents":500,"start_date":null,"end_date":null})"},
             {"search_sales", R"({"total_cents":499})"},
             {"get_account_ledger", fmt::format(R"({{"accountId":{}}})", cash_)},
             {"get_stock_movements", fmt::format(R"({{"productId":{}}})", tea_)},
             {"export_balance_sheet_bytes", R"({"as_of_date":"2024-05-31"})"},
             {"report_error", R"({"input":{"error_type":"ui_render_failure","message":"boom","stack_trace":null,"context":null}})"},
         }) {
        SCOPED_TRACE(command + " " + args);
        json::Reply expected = window(command, args);
        Reply got = lan(command, args);
        // A workbook carries the second it was made in: two made either side
        // of a second's turn differ there alone, so such a pair is made again.
        for (int again = 0; again < 3 && command.starts_with("export_") && got.body != expected.text; ++again) {
            expected = window(command, args);
            got = lan(command, args);
        }
        ASSERT_TRUE(expected.ok) << expected.text;
        EXPECT_EQ(got.status, 200) << got.body;
        EXPECT_EQ(got.body, expected.text);
    }
}

TEST_P(LanInvoke, LogoutEndsOnlyTheDevicesSession) {
    state_->sessions->set_session(owner_);
    ASSERT_EQ(lan("login", R"({"pin":"333333"})").status, 200);
    EXPECT_EQ(lan("list_products").status, 200);
    EXPECT_EQ(lan("logout").body, "null");
    EXPECT_EQ(lan("list_products").body, "invalid input: not logged in");
    EXPECT_EQ(state_->sessions->current_session(), std::optional<User>(owner_));
}

TEST_P(LanInvoke, WrongPinsLockTheDeviceOutForLongerEachTime) {
    const std::string wrong = R"({"pin":"999999"})";
    const std::string right = R"({"pin":"333333"})";
    const std::string locked = "too many wrong PINs — wait {} seconds and try again";
    for (const int lockout : {30, 60}) {
        SCOPED_TRACE(lockout);
        for (int attempt = 0; attempt < 5; ++attempt) {
            const Reply refused = lan("login", wrong);
            EXPECT_EQ(refused.status, 400);
            EXPECT_THAT(refused.body, StartsWith("invalid input"));
        }
        // Even the right PIN waits, and the PIN is not even looked at.
        EXPECT_EQ(lan("login", right).body, fmt::format(fmt::runtime(locked), lockout));
        EXPECT_EQ(lan("login", wrong).body, fmt::format(fmt::runtime(locked), lockout));
        clock_->advance(std::chrono::seconds(lockout + 1));
    }
    // Another device, and the window, are not held up.
    const std::string other = pair_device("Till 3");
    EXPECT_EQ(invoke(other, "login", right).status, 200);
    EXPECT_TRUE(window("login", right).ok);

    EXPECT_EQ(lan("login", right).status, 200);
    // The right PIN forgot the earlier runs: five more wrong ones lock for 30 s again.
    for (int attempt = 0; attempt < 5; ++attempt) lan("login", wrong);
    EXPECT_EQ(lan("login", right).body, fmt::format(fmt::runtime(locked), 30));
    for (const auto& entry : state_->debug_log->snapshot()) {
        EXPECT_EQ(entry.message.find("999999"), std::string::npos);
        EXPECT_EQ(entry.message.find("333333"), std::string::npos);
    }
}

// Logins sent at once: each takes its try before its PIN is checked, so no
// more are checked than the five a device has before the lock.
TEST_P(LanInvoke, OfManyWrongLoginsAtOnceExactlyFivePinsAreChecked) {
    constexpr int logins = 64;
    LanRequest request{.method = "POST",
                       .target = "/invoke/login",
                       .headers = {{"authorization", "Bearer " + token_}},
                       .body = R"({"pin":"999999"})"};
    std::vector<std::string> answers(logins);
    {
        std::latch start(logins);
        std::vector<std::jthread> devices;
        for (int i = 0; i < logins; ++i) {
            devices.emplace_back([&, i] {
                start.arrive_and_wait();
                answers[static_cast<std::size_t>(i)] = route_lan_request(*lan_, request).body;
            });
        }
    }
    const auto count = [&](std::string_view text) { return std::ranges::count(answers, text); };
    EXPECT_EQ(count("invalid input: incorrect PIN"), 5);
    EXPECT_EQ(count("too many wrong PINs — wait 30 seconds and try again"), logins - 5);
    // And the device is locked out now, the right PIN not even looked at.
    EXPECT_EQ(lan("login", R"({"pin":"333333"})").body, "too many wrong PINs — wait 30 seconds and try again");
}

// The staff as stored, but a PIN check's list of hashes waits until the
// gate opens.
class GatedUsers : public UserRepository {
public:
    GatedUsers(std::shared_ptr<UserRepository> users, std::shared_future<void> gate)
        : users_(std::move(users)), gate_(std::move(gate)) {}

    Result<std::int64_t> create_user(const std::string& name, const std::string& pin_hash, UserRole role) override {
        return users_->create_user(name, pin_hash, role);
    }
    Result<std::vector<User>> list_users() override { return users_->list_users(); }
    Result<std::optional<User>> get_user(std::int64_t id) override { return users_->get_user(id); }
    Result<std::vector<UserWithPin>> list_active_users_with_pin() override {
        gate_.wait();
        return users_->list_active_users_with_pin();
    }
    Result<void> deactivate_user(std::int64_t id) override { return users_->deactivate_user(id); }
    Result<bool> has_users_with_pin() override { return users_->has_users_with_pin(); }
    Result<std::optional<UserWithPin>> get_user_with_pin(std::int64_t id) override {
        return users_->get_user_with_pin(id);
    }
    Result<void> reactivate_user(std::int64_t id, const std::string& pin_hash) override {
        return users_->reactivate_user(id, pin_hash);
    }

private:
    std::shared_ptr<UserRepository> users_;
    std::shared_future<void> gate_;
};

// A login waits for its PIN check on a pool of its own, not on a worker, so
// devices whose logins are stuck do not hold up another device's requests.
TEST_P(LanInvoke, LoginsWaitingForTheirPinCheckHoldUpNoOtherDevice) {
    constexpr int stuck_devices = 8;  // twice the server's workers
    std::vector<std::string> tokens;
    for (int i = 0; i < stuck_devices; ++i) tokens.push_back(pair_device(fmt::format("Till {}", 10 + i)));
    const std::string other = pair_device("Till 3");
    std::vector<long> statuses(stuck_devices);
    std::promise<void> open;
    const auto stored = state_->users;
    state_->users = std::make_shared<GatedUsers>(stored, open.get_future().share());
    {
        std::vector<std::jthread> logins;
        // Opened before the logins are joined, whatever happens in between.
        struct OpenOnExit {
            std::promise<void>& gate;
            ~OpenOnExit() { gate.set_value(); }
        } const opens{open};
        for (int i = 0; i < stuck_devices; ++i) {
            logins.emplace_back([&, i] {
                const auto device = static_cast<std::size_t>(i);
                CurlClient client(GetParam());
                const Call login{.path = "/invoke/login",
                                 .body = R"({"pin":"999999"})",
                                 .headers = {"Authorization: Bearer " + tokens[device]}};
                statuses[device] = client.send(server_->port(), login).status;
            });
        }
        // Every login has been read and waits for its check...
        while (lan_->logins->checks_waiting() < stuck_devices) std::this_thread::yield();
        // ...and the pings of another device still get through, each on a
        // fresh connection.
        for (int ping = 0; ping < 20; ++ping) {
            CurlClient client(GetParam());
            const Reply reply = client.send(
                server_->port(), {.path = "/invoke/ping", .headers = {"Authorization: Bearer " + other}});
            EXPECT_EQ(reply.status, 200);
            EXPECT_EQ(reply.body, "true");
        }
        EXPECT_EQ(lan_->logins->checks_waiting(), stuck_devices);
    }
    state_->users = stored;
    EXPECT_EQ(statuses, std::vector<long>(stuck_devices, 400));
}

INSTANTIATE_TEST_SUITE_P(Lan, LanInvoke, ::testing::Values(Protocol::Http1, Protocol::Http2), protocol_name);

}  // namespace
}  // namespace shop::network::testing
