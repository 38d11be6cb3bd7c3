// The error-report uploader against a loopback stub of the vendor's server:
// chunks of 20 out of at most 100 per pass, deletion only of accepted chunks,
// silence on every failure, and the 30-second pause before every pass.
#include "vendor/error_report_uploader.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <numeric>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "db/db_test_support.hpp"
#include "fakes/fake_error_report_repository.hpp"
#include "fakes/fake_settings_repository.hpp"
#include "platform/panic_log.hpp"
#include "vendor/stub_server.hpp"

namespace shop {
namespace {

using testing::closed_port;
using testing::FakeErrorReportRepository;
using testing::FakeSettingsRepository;
using testing::StubServer;
using Ids = std::vector<std::int64_t>;

// Builds the inclusive run from first to last, so id_range(21, 40) holds twenty ids. The
// expectations rely on the fake repository numbering inserted reports 1, 2, 3 and so on, in
// insertion order.
Ids id_range(std::int64_t first, std::int64_t last) {
    Ids ids(static_cast<std::size_t>(last - first + 1));
    std::iota(ids.begin(), ids.end(), first);
    return ids;
}

// The ids of the reports one upload body carries, in body order.
Ids ids_in(const testing::RecordedRequest& request, const std::vector<ErrorReport>& queued) {
    Ids ids;
    const auto body = request.json();
    // A body without a "reports" array yields no ids. A malformed request then shows up as an
    // empty chunk in the comparison rather than stopping the test.
    const auto* reports = body.find("reports");
    if (reports == nullptr || !reports->is_array()) return ids;
    for (const auto& sent : reports->as_array()) {
        // Messages are unique per report, so they name it.
        for (const auto& report : queued) {
            // Each sent report is matched against every queued one. A report whose message matches
            // nothing queued adds no id, such as the one the body test inserts directly.
            if (sent.find("message") && sent.find("message")->as_string() == report.message) ids.push_back(*report.id);
        }
    }
    return ids;
}

class UploaderTest : public ::testing::Test {
protected:
    // An identifier is stored by default, so most passes have one ready. Tests of the path that
    // creates it reset this first.
    UploaderTest() { settings.stored.device_identifier = "install-1"; }

    void queue(int count) {
        for (int i = 0; i < count; ++i) {
            // Numbers each message by the queue's length, so repeated queue calls keep going:
            // "problem 1", "problem 2" and so on. ids_in needs these messages to be unique.
            const int n = static_cast<int>(queued.size()) + 1;
            ErrorReport report{std::nullopt,
                               "ledger_drift",
                               fmt::format("problem {}", n),
                               std::nullopt,
                               "trial_balance",
                               "0.1.0",
                               "linux",
                               "2026-01-31T08:15:02.500+00:00",
                               "2026-01-31T08:15:02.500+00:00"};
            // The repository assigns the id. Copying it back into the report lets the tests read
            // queued.back().id later.
            report.id = *reports.insert_report(report);
            queued.push_back(report);
        }
    }

    // One pass with no pause, unlike the loop tests at the end.
    UploadPassOutcome pass() { return run_upload_pass(reports, settings, client); }

    // The report ids of every request the stub got, request by request.
    std::vector<Ids> requested() const {
        std::vector<Ids> chunks;
        for (const auto& request : stub.requests()) chunks.push_back(ids_in(request, queued));
        return chunks;
    }

    // Declared before client so the stub is listening when client is built from its URL, because
    // members are constructed in declaration order.
    StubServer stub;
    VendorClient client{stub.url()};
    FakeErrorReportRepository reports;
    FakeSettingsRepository settings;
    std::vector<ErrorReport> queued;
};

TEST_F(UploaderTest, FortyFiveReportsGoInChunksOfTwentyAndLeaveTheQueueEmpty) {
    queue(45);
    const auto outcome = pass();

    // Forty-five reports split as 20 + 20 + 5. All three were accepted, so all three were also
    // deleted.
    const std::vector<Ids> chunks{id_range(1, 20), id_range(21, 40), id_range(41, 45)};
    EXPECT_EQ(outcome.sent, chunks);
    EXPECT_EQ(outcome.deleted, chunks);
    EXPECT_EQ(requested(), chunks);
    // The fake records the limit of each listing. A single listing of 100 shows the whole pass
    // came from one read, not one read per chunk.
    EXPECT_EQ(reports.listings(), std::vector<std::size_t>{100});
    EXPECT_EQ(reports.queued_ids(), Ids{});
    for (const auto& request : stub.requests()) {
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.target, "/api/error-reports");
        EXPECT_EQ(request.header("content-type"), std::vector<std::string>{"application/json"});
        EXPECT_EQ(request.header("user-agent"), std::vector<std::string>{"Velmor/0.1.0"});
        EXPECT_FALSE(request.chunked);
    }
}

TEST_F(UploaderTest, TheBodyCarriesTheIdentifierAndEachReportAsStoredButItsIdAndCreationTime) {
    queue(1);
    reports.insert_report(ErrorReport{std::nullopt, "render_failure", "Cannot read \"total\"\n", "at Till (till.tsx:4)",
                                      std::nullopt, "0.1.0", "linux", "2026-02-01T10:00:00+00:00",
                                      "2026-02-01T10:00:00+00:00"});
    pass();
    const auto requests = stub.requests();
    ASSERT_EQ(requests.size(), 1U);
    // Keys come out in alphabetical order, and the report stored without a context goes out as
    // null. Neither report's id appears, and only occurred_at is sent as a time.
    EXPECT_EQ(requests[0].body,
              R"json({"device_identifier":"install-1","reports":[)json"
              R"json({"app_version":"0.1.0","context":"trial_balance","error_type":"ledger_drift","message":"problem 1",)json"
              R"json("occurred_at":"2026-01-31T08:15:02.500+00:00","os_platform":"linux","stack_trace":null},)json"
              R"json({"app_version":"0.1.0","context":null,"error_type":"render_failure",)json"
              R"json("message":"Cannot read \"total\"\n","occurred_at":"2026-02-01T10:00:00+00:00",)json"
              R"json("os_platform":"linux","stack_trace":"at Till (till.tsx:4)"}]})json");
}

TEST_F(UploaderTest, OnePassTakesTheOldestHundredAndLeavesTheRestForLaterPasses) {
    queue(250);
    const auto outcome = pass();
    // Of 250 queued reports only the oldest 100 are listed, giving five chunks of twenty. Ids 101
    // to 250 stay queued.
    EXPECT_EQ(outcome.sent.size(), 5U);
    EXPECT_EQ(requested(),
              (std::vector<Ids>{id_range(1, 20), id_range(21, 40), id_range(41, 60), id_range(61, 80),
                                id_range(81, 100)}));
    EXPECT_EQ(reports.queued_ids(), id_range(101, 250));
}

TEST_F(UploaderTest, ARefusedChunkStaysQueuedWhileTheOthersAreDeletedAndGoesAgainNextPass) {
    queue(60);
    // Only the middle of the three chunks gets a 500.
    stub.answer_with({200, 500, 200});
    const auto first = pass();
    EXPECT_EQ(first.sent, (std::vector<Ids>{id_range(1, 20), id_range(21, 40), id_range(41, 60)}));
    EXPECT_EQ(first.deleted, (std::vector<Ids>{id_range(1, 20), id_range(41, 60)}));
    EXPECT_EQ(reports.queued_ids(), id_range(21, 40));

    const auto second = pass();
    EXPECT_EQ(second.sent, std::vector<Ids>{id_range(21, 40)});
    EXPECT_EQ(reports.queued_ids(), Ids{});
}

TEST_F(UploaderTest, OnlyA2xxStatusDeletesAChunk) {
    struct Case {
        int status;
        bool deleted;
    };
    // The cases straddle both ends of 2xx: 299 still deletes, while 301 does not.
    const std::vector<Case> cases{{200, true}, {202, true}, {204, true}, {299, true},
                                  {301, false}, {400, false}, {404, false}, {503, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        queue(1);
        const Ids ids{queued.back().id.value()};
        stub.answer_with({c.status});
        const auto outcome = pass();
        EXPECT_EQ(outcome.sent, std::vector<Ids>{ids});
        EXPECT_EQ(outcome.deleted, c.deleted ? std::vector<Ids>{ids} : std::vector<Ids>{});
        EXPECT_EQ(reports.queued_ids(), c.deleted ? Ids{} : ids);
        // Clears a refused report by hand, so the next case starts with an empty queue and sees
        // only its own id.
        if (!c.deleted) reports.delete_reports(ids);
    }
}

TEST_F(UploaderTest, ReportsBehindARefusedHundredAreNeverListed) {
    queue(120);
    // Every request is refused, so each pass lists the same oldest hundred again. Two passes make
    // 2 × 5 = 10 requests, and ids 101 to 120 never go out.
    stub.answer_with({}, 500);
    pass();
    pass();
    for (const auto& chunk : requested()) {
        for (const auto id : chunk) EXPECT_LE(id, 100) << "a report beyond the oldest hundred was sent";
    }
    EXPECT_EQ(stub.requests().size(), 10U);
    EXPECT_EQ(reports.queued_ids(), id_range(1, 120));
}

TEST_F(UploaderTest, NothingIsSentOrMadeWhenNothingIsQueuedOrTheListingFails) {
    // With nothing queued, the pass must not create an identifier either; the check follows below.
    settings.stored.device_identifier.reset();
    EXPECT_TRUE(pass().sent.empty());

    queue(3);
    reports.list_fails_with = CoreError::repository("database is locked");
    EXPECT_TRUE(pass().sent.empty());

    EXPECT_TRUE(stub.requests().empty());
    EXPECT_TRUE(reports.deletions().empty());
    // The identifier is made only for a pass that has something to send.
    EXPECT_TRUE(settings.identifier_saves.empty());
    EXPECT_EQ(reports.queued_ids(), id_range(1, 3));
}

TEST_F(UploaderTest, WithoutAnIdentifierNothingIsSent) {
    queue(3);
    settings.stored.device_identifier.reset();
    // No identifier is stored and loading settings fails, so the pass has none to send with and
    // sends nothing.
    settings.load_fails_with = CoreError::repository("disk I/O error");
    EXPECT_TRUE(pass().sent.empty());
    EXPECT_TRUE(stub.requests().empty());
    EXPECT_EQ(reports.queued_ids(), id_range(1, 3));
}

TEST_F(UploaderTest, TheFirstPassMakesTheIdentifierThatEveryLaterPassSends) {
    settings.stored.device_identifier.reset();
    queue(1);
    // Refusing the first request keeps the report queued, so the second pass sends it again. That
    // gives two bodies whose identifiers can be compared.
    stub.answer_with({500, 200});
    pass();
    pass();
    const auto requests = stub.requests();
    ASSERT_EQ(requests.size(), 2U);
    ASSERT_TRUE(settings.stored.device_identifier);
    EXPECT_EQ(settings.identifier_saves.size(), 1U);
    for (const auto& request : requests) {
        EXPECT_EQ(request.json().find("device_identifier")->as_string(), *settings.stored.device_identifier);
    }
}

TEST_F(UploaderTest, AFailedDeletionDoesNotStopTheNextChunk) {
    queue(25);
    // Every deletion fails. The fake still records both attempts and leaves all 25 reports queued.
    reports.delete_fails_with = CoreError::repository("disk I/O error");
    const auto outcome = pass();
    EXPECT_EQ(outcome.sent, (std::vector<Ids>{id_range(1, 20), id_range(21, 25)}));
    EXPECT_EQ(reports.deletions(), (std::vector<Ids>{id_range(1, 20), id_range(21, 25)}));
    EXPECT_EQ(reports.queued_ids(), id_range(1, 25));
}

TEST_F(UploaderTest, NoNetworkLeavesTheQueueAsItWas) {
    queue(45);
    // closed_port's port has nobody listening, so every request fails. outcome.sent still lists
    // all three chunks because it records attempts; deleted holds only accepted chunks.
    const VendorClient unreachable(fmt::format("http://127.0.0.1:{}", closed_port()));
    const auto outcome = run_upload_pass(reports, settings, unreachable);
    EXPECT_EQ(outcome.sent.size(), 3U);
    EXPECT_TRUE(outcome.deleted.empty());
    EXPECT_TRUE(reports.deletions().empty());
    EXPECT_EQ(reports.queued_ids(), id_range(1, 45));
}

// Records each pause in the order of events and stops after `passes` passes.
class CountingWaiter : public UploadWaiter {
public:
    // Allows passes + 1 waits because the loop pauses before every pass and once after the last.
    // That final wait brings the count to zero, stopped() turns true and the loop ends, as the
    // event lists below expect.
    CountingWaiter(std::vector<std::string>& events, int passes) : events_(events), waits_left_(passes + 1) {}

    void wait(std::chrono::seconds pause) override {
        events_.push_back(fmt::format("wait {}s", pause.count()));
        --waits_left_;
    }
    bool stopped() const override { return waits_left_ <= 0; }

private:
    std::vector<std::string>& events_;
    int waits_left_;
};

TEST_F(UploaderTest, TheLoopPausesThirtySecondsBeforeEveryPass) {
    queue(1);
    // Every request is refused, so the one report is sent again on each pass.
    stub.answer_with({}, 500);
    std::vector<std::string> events;
    // Marks a pass at the moment it lists the queue, between the waiter's entries.
    reports.on_list = [&] { events.push_back("pass"); };
    CountingWaiter waiter(events, 3);

    error_report_upload_loop(reports, settings, client, waiter);

    EXPECT_EQ(events, (std::vector<std::string>{"wait 30s", "pass", "wait 30s", "pass", "wait 30s", "pass",
                                                "wait 30s"}));
    // The refused report went out again on every pass.
    EXPECT_EQ(requested(), (std::vector<Ids>{{1}, {1}, {1}}));
}

TEST_F(UploaderTest, APassThatThrowsIsRecordedAndTheNextPassComesAtItsTime) {
    // The panic log lives under XDG_DATA_HOME. Pointing it at a temporary folder keeps the crash
    // record out of the real one, and the old value is restored at the end.
    db::testing::TempFolder data_home;
    const char* saved = std::getenv("XDG_DATA_HOME");
    const std::optional<std::string> previous = saved ? std::optional<std::string>(saved) : std::nullopt;
    ::setenv("XDG_DATA_HOME", data_home.path().c_str(), 1);

    queue(1);
    stub.answer_with({}, 200);
    std::vector<std::string> events;
    int passes = 0;
    reports.on_list = [&] {
        events.push_back("pass");
        // Only the first listing throws; the second pass runs normally and sends the report.
        if (++passes == 1) throw std::runtime_error("database connection lost");
    };
    CountingWaiter waiter(events, 2);

    ::testing::internal::CaptureStderr();
    // Whatever the loop prints to stderr about the thrown pass is captured and discarded, keeping
    // test output quiet.
    error_report_upload_loop(reports, settings, client, waiter);
    (void)::testing::internal::GetCapturedStderr();

    EXPECT_EQ(events, (std::vector<std::string>{"wait 30s", "pass", "wait 30s", "pass", "wait 30s"}));
    // The second pass sent the report the first could not.
    EXPECT_EQ(requested(), (std::vector<Ids>{{1}}));
    EXPECT_TRUE(reports.queued_ids().empty());
    // The thrown pass left exactly one crash record, its message prefixed with where it happened.
    const auto crashes = platform::take_pending_panic_log();
    ASSERT_EQ(crashes.size(), 1U);
    EXPECT_EQ(crashes[0].message, "error-report upload pass: database connection lost");

    if (previous) ::setenv("XDG_DATA_HOME", previous->c_str(), 1);
    else ::unsetenv("XDG_DATA_HOME");
}

}  // namespace
}  // namespace shop
