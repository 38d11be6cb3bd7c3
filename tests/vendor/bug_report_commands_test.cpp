// "submit_bug_report" through the window's dispatcher on a real database,
// sending to a loopback stub of the vendor's server: the body byte for byte,
// the answers the server may give, and the installation's one identifier.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <memory>
#include <regex>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "commands/area_command_test_support.hpp"
#include "fakes/fake_settings_repository.hpp"
#include "vendor/stub_server.hpp"
#include "vendor/vendor_client.hpp"

namespace shop::commands {
namespace {

using ::testing::HasSubstr;
using shop::testing::StubServer;

// AreaCommandTest supplies the database, state_, the dispatcher and the call helpers. This fixture
// adds a stub server that records every request it gets.
class BugReportCommandTest : public testing::AreaCommandTest {
protected:
    // The vendor client in the shared state is pointed at the stub, so the command's request lands
    // there.
    BugReportCommandTest() { state_->vendor = std::make_shared<VendorClient>(stub_.url()); }

    // The input is wrapped under "input", the single argument name the dispatcher row declares.
    json::Reply submit(std::string_view input) { return call("submit_bug_report", fmt::format(R"({{"input":{}}})", input)); }

    StubServer stub_;
};

TEST_F(BugReportCommandTest, SendsTheReportWithTheDebugLogAndRepliesNull) {
    // A fixed identifier lets the body be compared byte for byte, with no identifier made on the
    // fly.
    exec("UPDATE app_settings SET device_identifier = 'install-1'");
    // The first entry gives no source, and the body shows it as "network". seq counts from 0 in
    // push order.
    state_->debug_log->push(DebugLevel::Info, "paired 'Till 2'");
    state_->debug_log->push(DebugLevel::Warn, "wrong pairing code", "pairing");

    // The description goes as typed, spaces and all.
    EXPECT_EQ(submit(R"({"description":"  Printer \"jams\" ","contact_info":"amina@example.com"})"),
              json::success_reply("null"));

    // Exactly one request is expected, so the command sends once and does not retry.
    const auto requests = stub_.requests();
    ASSERT_EQ(requests.size(), 1U);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].target, "/api/bug-reports");
    EXPECT_EQ(requests[0].header("content-type"), std::vector<std::string>{"application/json"});
    EXPECT_EQ(requests[0].header("user-agent"), std::vector<std::string>{"Velmor/0.1.0"});
    // Keys come out in alphabetical order with no whitespace. The description keeps its leading
    // and trailing spaces and its escaped quotes.
    EXPECT_EQ(requests[0].body,
              R"({"app_version":"0.1.0","contact_info":"amina@example.com","description":"  Printer \"jams\" ",)"
              R"("device_identifier":"install-1","diagnostics":{"recent_log":[)"
              R"({"level":"info","message":"paired 'Till 2'","seq":0,"source":"network"},)"
              R"({"level":"warn","message":"wrong pairing code","seq":1,"source":"pairing"}]},)"
              R"("os_platform":"linux"})");
}

TEST_F(BugReportCommandTest, ContactInfoIsNullOnlyWhenAbsentOrNull) {
    struct Case {
        std::string input;
        std::string contact_info;  // as written in the body
    };
    // An absent or null contact both become null. An empty string stays an empty string, and an
    // empty description is still sent.
    const std::vector<Case> cases{
        {R"({"description":"d"})", "null"},
        {R"({"description":"d","contact_info":null})", "null"},
        {R"({"description":"d","contact_info":""})", R"("")"},
        {R"({"description":"","contact_info":"0612 345678"})", R"("0612 345678")"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        ASSERT_EQ(submit(c.input), json::success_reply("null"));
        const auto body = stub_.requests().back().json();
        ASSERT_NE(body.find("contact_info"), nullptr);
        EXPECT_EQ(json::write(*body.find("contact_info")), c.contact_info);
        // Nothing was pushed to the debug log in this test, so recent_log is an empty array.
        EXPECT_EQ(json::write(*body.find("diagnostics")), R"({"recent_log":[]})");
    }
}

TEST_F(BugReportCommandTest, TheServersStatusDecidesTheReply) {
    struct Case {
        int status;
        json::Reply reply;
    };
    // Every 2xx status succeeds. A 3xx is not followed and counts as a rejection. The reply adds
    // the reason phrase, or "<unknown status code>" for 599.
    const std::vector<Case> cases{
        {200, json::success_reply("null")},
        {201, json::success_reply("null")},
        {299, json::success_reply("null")},
        {302, json::failure_reply("server rejected the report: 302 Found")},
        {404, json::failure_reply("server rejected the report: 404 Not Found")},
        {500, json::failure_reply("server rejected the report: 500 Internal Server Error")},
        {503, json::failure_reply("server rejected the report: 503 Service Unavailable")},
        {599, json::failure_reply("server rejected the report: 599 <unknown status code>")},
    };
    for (const auto& c : cases) {
        // Sets the stub's answer for the next request. Each loop pass sends one report.
        stub_.answer_with({c.status});
        EXPECT_EQ(submit(R"({"description":"till froze"})"), c.reply) << c.status;
    }
}

TEST_F(BugReportCommandTest, TwoReportsCarryTheIdentifierTheFirstOneMade) {
    // The identifier starts as NULL. The first report must create one in version-4 UUID form and
    // store it, and the second must reuse it.
    ASSERT_EQ(rows("SELECT quote(device_identifier) FROM app_settings"), std::vector<std::string>{"NULL"});
    ASSERT_EQ(submit(R"({"description":"first"})"), json::success_reply("null"));
    ASSERT_EQ(submit(R"({"description":"second"})"), json::success_reply("null"));

    const auto requests = stub_.requests();
    ASSERT_EQ(requests.size(), 2U);
    const std::string identifier = requests[0].json().find("device_identifier")->as_string();
    EXPECT_TRUE(std::regex_match(identifier,
                                 std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")))
        << identifier;
    EXPECT_EQ(requests[1].json().find("device_identifier")->as_string(), identifier);
    EXPECT_EQ(rows("SELECT device_identifier FROM app_settings"), std::vector<std::string>{identifier});
}

TEST_F(BugReportCommandTest, FailuresBeforeAnyResponseAreShownInTheStaffsWords) {
    // A port with nothing listening gives the connection-failure text shown to staff.
    state_->vendor = std::make_shared<VendorClient>(fmt::format("http://127.0.0.1:{}", shop::testing::closed_port()));
    EXPECT_EQ(submit(R"({"description":"no network"})"),
              json::failure_reply("could not connect to the server \u2014 check the internet connection and that "
                                  "this computer's date and time are correct"));

    // Timeouts of one second, with a stub that never answers, keep the timeout case short.
    state_->vendor = std::make_shared<VendorClient>(stub_.url(), std::chrono::seconds(1), std::chrono::seconds(1));
    stub_.answer_with({StubServer::no_answer});
    EXPECT_EQ(submit(R"({"description":"slow server"})"),
              json::failure_reply("the server took too long to respond \u2014 try again in a moment"));
}

// Loading settings fails before the body is built, so the repository error is returned and the
// stub sees nothing.
TEST_F(BugReportCommandTest, ASettingsFailureIsShownAndNothingIsSent) {
    auto settings = std::make_shared<shop::testing::FakeSettingsRepository>();
    settings->load_fails_with = CoreError::repository("database is locked");
    state_->settings = settings;
    EXPECT_EQ(submit(R"({"description":"d"})"), json::failure_reply("repository error: database is locked"));
    EXPECT_TRUE(stub_.requests().empty());
}

TEST_F(BugReportCommandTest, AnUnreadableInputSendsNothing) {
    // Without description the input does not parse, so the reply is a failure naming the field and
    // no request is made.
    const auto reply = submit(R"({"contact_info":"x"})");
    EXPECT_FALSE(reply.ok);
    EXPECT_THAT(reply.text, HasSubstr("missing field `description`"));
    EXPECT_TRUE(stub_.requests().empty());
}

// The registration itself: runs asynchronously, needs no login level beyond public, and takes the
// single argument "input".
TEST_F(BugReportCommandTest, IsAnAsynchronousCommandOpenToAnyone) {
    const auto* row = dispatcher_.find("submit_bug_report");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->execution, Execution::Asynchronous);
    EXPECT_EQ(row->access, Access::Public);
    EXPECT_EQ(row->arguments, std::vector<std::string_view>{"input"});
}

}  // namespace
}  // namespace shop::commands
