// The interface's failure reports and the debug overlay's log, through the
// window's dispatcher against a real database.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "commands/area_command_test_support.hpp"
#include "commands/dispatcher.hpp"

namespace shop::commands {
namespace {

using testing::arguments;

const json::Reply null_reply = json::success_reply("null");

class DiagnosticsCommandsTest : public testing::AreaCommandTest {
protected:
    // Fields are joined by `|`. `quote()` shows a NULL as NULL and text in single quotes, and
    // `occurred_at = created_at` gives 1 when both stamps match.
    std::vector<std::string> queued() {
        return rows("SELECT error_type, message, quote(stack_trace), quote(context), app_version, os_platform, "
                    "occurred_at = created_at, occurred_at FROM pending_error_reports ORDER BY id");
    }
};

TEST_F(DiagnosticsCommandsTest, ReportErrorQueuesTheReportAndRepliesNull) {
    // Stamped with the state's clock at the time of the call.
    struct Case {
        const char* name;
        std::chrono::milliseconds later;  // how far the clock moved on before the call
        const char* args;
        std::string stored;
    };
    // The clock keeps moving across the cases: 0 ms leaves 14:07:09, then 250 ms gives
    // 14:07:09.250, and then 60000 ms gives 14:08:09.250.
    const Case cases[] = {
        {"type and message only", std::chrono::milliseconds{0},
         R"({"input":{"error_type":"render","message":"blank screen"}})",
         "render|blank screen|NULL|NULL|0.1.0|linux|1|2024-03-05T14:07:09+00:00"},
        {"nulls as the page sends them", std::chrono::milliseconds{250},
         R"({"input":{"error_type":"render","message":"x","stack_trace":null,"context":null}})",
         "render|x|NULL|NULL|0.1.0|linux|1|2024-03-05T14:07:09.250+00:00"},
        {"every field", std::chrono::milliseconds{60'000},
         R"({"input":{"error_type":"render","message":"y","stack_trace":"at Pos","context":"pos"}})",
         "render|y|'at Pos'|'pos'|0.1.0|linux|1|2024-03-05T14:08:09.250+00:00"},
    };
    std::vector<std::string> expected;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clock_->advance(c.later);
        // Nobody signed in: a failure on the sign-in screen is reported too.
        EXPECT_EQ(call("report_error", c.args), null_reply);
        expected.push_back(c.stored);
        // Each call appends exactly one row, so the queue must equal every expected row so far.
        EXPECT_EQ(queued(), expected);
    }
}

TEST_F(DiagnosticsCommandsTest, ABadInputIsRefusedAndQueuesNothing) {
    struct Case {
        const char* args;
        std::string error;
    };
    // A missing `message` field and a missing `input` key are each refused at argument reading.
    const Case cases[] = {
        {R"({"input":{"error_type":"render"}})",
         "invalid args `input` for command `report_error`: missing field `message`"},
        {"{}", "invalid args `input` for command `report_error`: command report_error missing required key input"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        EXPECT_EQ(call("report_error", c.args), json::failure_reply(c.error));
    }
    EXPECT_EQ(queued(), std::vector<std::string>{});
}

TEST_F(DiagnosticsCommandsTest, ReportErrorRepliesNullWhenTheReportCannotBeStored) {
    // The trigger aborts every insert into the queue.
    exec("CREATE TRIGGER refuse BEFORE INSERT ON pending_error_reports BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    // The call still replies null even though nothing could be stored.
    EXPECT_EQ(call("report_error", R"({"input":{"error_type":"render","message":"lost"}})"), null_reply);
    EXPECT_EQ(queued(), std::vector<std::string>{});
}

TEST_F(DiagnosticsCommandsTest, GetDebugLogsRepliesTheEntriesOldestFirst) {
    sign_in("Cara", "444444", UserRole::Cashier);
    // A signed-in cashier reads an empty log as an empty array.
    EXPECT_EQ(call("get_debug_logs", "{}"), json::success_reply("[]"));

    state_->debug_log->push(DebugLevel::Info, "device \"Till 2\" paired");
    state_->debug_log->push(DebugLevel::Warn, "refused /invoke/login: unknown token");
    // Sequence numbers start at 0, and the quotes in the first message are escaped in the reply.
    EXPECT_EQ(call("get_debug_logs", "{}"),
              json::success_reply(R"([{"seq":0,"level":"info","source":"network","message":"device \"Till 2\" paired"},)"
                                  R"({"seq":1,"level":"warn","source":"network",)"
                                  R"("message":"refused /invoke/login: unknown token"}])"));
}

TEST(DiagnosticsCommandsWithoutState, BothCommandsNeedThePrimarysState) {
    // A default dispatcher is given no state at all.
    const Dispatcher dispatcher;
    for (const std::string command : {"report_error", "get_debug_logs"}) {
        SCOPED_TRACE(command);
        const auto answer = dispatcher.dispatch(
            command, nullptr, Caller::window(), arguments(R"({"input":{"error_type":"render","message":"x"}})"));
        // Both commands are found, but each fails with the state-missing text for its own name.
        EXPECT_TRUE(answer.found);
        EXPECT_EQ(answer.reply, json::failure_reply(state_missing_text(command)));
    }
}

}  // namespace
}  // namespace shop::commands
