// A crash at every moment of a backup, of a staging and of the swap at the
// next start, each stood for by an exception thrown from the step hook: after
// it, nothing partial is listed or staged, and the next opening yields either
// the previous shop or the restored one, whole, with a clean ledger check.
#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "backup/backup_files.hpp"
#include "backup/backup_test_support.hpp"
#include "backup/restore_staging.hpp"
#include "db/token_digest.hpp"

namespace shop::backup {
namespace {

using namespace testing;
using ::testing::AnyOf;
using ::testing::ElementsAre;
using ::testing::Eq;

// 2024-03-05 06:07:08 UTC
constexpr std::chrono::sys_seconds fixed_now{std::chrono::seconds{1709618828}};

// A hook that throws at its `crash_at`-th call (from 1) and counts every call.
struct CrashAt {
    int crash_at = 0;
    int calls = 0;
    std::vector<std::string> steps;
    std::function<void(std::string_view)> hook() {
        return [this](std::string_view step) {
            steps.emplace_back(step);
            if (++calls == crash_at) throw SimulatedCrash{};
        };
    }
};

// Runs `attempt` with a crash at its first step, then its second, and so on,
// handing each crashed run to `after`, until a run goes through without
// reaching the crash; returns the steps of that whole run.
std::vector<std::string> crash_at_every_step(const std::function<void()>& prepare,
                                             const std::function<void(CrashAt&)>& attempt,
                                             const std::function<void(const std::string& crashed_after)>& after) {
    for (int crash_at = 1;; ++crash_at) {
        prepare();
        CrashAt crash;
        crash.crash_at = crash_at;
        try {
            attempt(crash);
        } catch (const SimulatedCrash&) {
            SCOPED_TRACE(fmt::format("crash {} after \"{}\"", crash_at, crash.steps.back()));
            after(crash.steps.back());
            continue;
        }
        EXPECT_LT(crash.calls, crash_at);
        return crash.steps;
    }
}

class CrashPointTest : public ::testing::Test {
protected:
    fs::path folder() const { return folder_.path(); }
    fs::path live() const { return folder() / "harbek.sqlite"; }
    fs::path staged() const { return folder() / "pending_restore.sqlite"; }

    void reset() {
        for (const auto& name : names_in(folder())) fs::remove_all(folder() / name);
    }

    // The live shop of this computer, its last paired device only in the
    // write-ahead file beside it, and a restore of another shop staged.
    void live_shop_and_staged_restore(const std::string& live_extra = "") {
        reset();
        const fs::path work = folder() / ".work";
        fs::create_directories(work);
        make_shop(work / "harbek.sqlite", "Live", "UPDATE app_settings SET device_identifier = 'live-id';" + live_extra);
        {
            auto writer = db::testing::open_raw(work / "harbek.sqlite");
            db::testing::exec(writer, live_extra.empty()
                                          ? "PRAGMA wal_autocheckpoint = 0;"
                                            "INSERT INTO authorized_devices (id, device_name, token) "
                                            "VALUES (5, 'Counter till', 'CounterTillToken0123456789abcdef')"
                                          : "PRAGMA wal_autocheckpoint = 0;"
                                            "UPDATE app_settings SET device_identifier = 'live-id'");
            for (const char* suffix : {"", "-wal", "-shm"}) {
                if (fs::exists(work / (std::string("harbek.sqlite") + suffix))) {
                    fs::copy_file(work / (std::string("harbek.sqlite") + suffix),
                                  folder() / (std::string("harbek.sqlite") + suffix));
                }
            }
        }
        fs::remove_all(work);
        make_shop(folder() / "restored.sqlite", "Restored",
                  "UPDATE app_settings SET device_identifier = 'backup-id';"
                  "INSERT INTO authorized_devices (device_name, token) VALUES ('Backup till', 'backup-token')");
        ASSERT_TRUE(stage_restore(folder() / "restored.sqlite", folder()));
        fs::remove(folder() / "restored.sqlite");
    }

    db::OpenOptions options(CrashAt* crash = nullptr) {
        db::OpenOptions opening;
        opening.clock = clock_;
        opening.diagnostics = &diagnostics_;
        if (crash) opening.reached = crash->hook();
        return opening;
    }

    // The next start: whichever shop it opens is whole, its books clean, and
    // no swap is left half done for the start after it.
    std::string next_start() {
        clock_->advance(std::chrono::seconds(1));
        auto opened = db::open_database(live(), options());
        if (!opened) throw std::runtime_error(opened.error().message);
        const std::string data = shop_data(*opened);
        EXPECT_THAT(data, AnyOf(Eq(expected_shop("Live")), Eq(expected_shop("Restored"))));
        if (data == expected_shop("Restored")) {
            EXPECT_EQ(db::testing::text_of(*opened, "SELECT device_identifier FROM app_settings"), "live-id");
            EXPECT_THAT(db::testing::texts_of(*opened, "SELECT device_name, token FROM authorized_devices"),
                        ElementsAre("Counter till|" + db::sha256_hex("CounterTillToken0123456789abcdef")));
        }
        EXPECT_EQ(ledger_issues(std::move(*opened)), 0u);
        EXPECT_FALSE(fs::exists(folder() / db::swap_marker_file_name));
        return data;
    }

    TempFolder folder_;
    std::shared_ptr<shop::testing::FakeClock> clock_ = std::make_shared<shop::testing::FakeClock>(fixed_now);
    std::ostringstream diagnostics_;
};

TEST_F(CrashPointTest, ABackupCutOffAtAnyStepListsNothingPartial) {
    const fs::path backups = folder() / "backups";
    std::optional<db::SharedConnection> connection;
    const auto steps = crash_at_every_step(
        [&] {
            connection.reset();
            reset();
            make_shop(live(), "Live");
            auto opened = db::open_database(live());
            ASSERT_TRUE(opened);
            connection.emplace(std::move(*opened));
        },
        [&](CrashAt& crash) {
            BackupOptions backup;
            backup.clock = clock_;
            backup.pages_per_step = 8;
            backup.reached = crash.hook();
            // The write itself is cut off too: a crash while the bytes go out.
            backup.seam = [&crash](std::unique_ptr<platform::FileWriter> file) -> std::unique_ptr<platform::FileWriter> {
                struct CrashingWriter final : platform::FileWriter {
                    std::unique_ptr<platform::FileWriter> file;
                    std::function<void(std::string_view)> hook;
                    std::error_code write(std::string_view bytes) override {
                        hook("bytes written");
                        return file->write(bytes);
                    }
                    std::error_code flush() override { return file->flush(); }
                    std::error_code sync() override {
                        hook("file synced");
                        return file->sync();
                    }
                };
                auto writer = std::make_unique<CrashingWriter>();
                writer->file = std::move(file);
                writer->hook = crash.hook();
                return writer;
            };
            ASSERT_TRUE(create_backup(*connection, backups, backup));
        },
        [&](const std::string&) {
            const auto listed = list_backup_files(backups).value();
            for (const auto& info : listed) {
                EXPECT_TRUE(check_chosen_backup(backups / info.file_name, folder()));
                EXPECT_EQ(shop_data_of(backups / info.file_name), expected_shop("Live"));
            }
        });
    EXPECT_THAT(steps, ::testing::Contains("pages copied"));
    EXPECT_EQ(steps.back(), "backup written");
}

TEST_F(CrashPointTest, AStagingCutOffAtAnyStepLeavesTheNextStartWhole) {
    const auto steps = crash_at_every_step(
        [&] {
            reset();
            make_shop(live(), "Live", "UPDATE app_settings SET device_identifier = 'live-id';"
                                      "INSERT INTO authorized_devices (id, device_name, token) "
                                      "VALUES (5, 'Counter till', 'CounterTillToken0123456789abcdef')");
            fs::create_directories(folder() / "chosen");
            make_shop(folder() / "chosen" / "backup.sqlite", "Restored");
        },
        [&](CrashAt& crash) {
            ASSERT_TRUE(stage_restore(folder() / "chosen" / "backup.sqlite", folder(), {.reached = crash.hook()}));
        },
        [&](const std::string& crashed_after) {
            const std::string data = next_start();
            EXPECT_EQ(data, expected_shop(crashed_after == "copy staged" ? "Restored" : "Live"));
        });
    EXPECT_THAT(steps, ElementsAre("copy written", "copy checked", "copy staged"));
}

TEST_F(CrashPointTest, ASwapCutOffAtAnyStepIsFinishedOrUndoneAtTheNextStart) {
    std::vector<std::string> outcomes;
    const auto steps = crash_at_every_step(
        [&] { live_shop_and_staged_restore(); },
        [&](CrashAt& crash) {
            auto opened = db::open_database(live(), options(&crash));
            ASSERT_TRUE(opened);
        },
        [&](const std::string& crashed_after) {
            outcomes.push_back(crashed_after + ": " + (next_start() == expected_shop("Live") ? "live" : "restored"));
            // Whatever the first start after the crash chose, the one after it agrees.
            auto again = db::open_database(live(), options());
            ASSERT_TRUE(again);
            EXPECT_EQ(shop_data(*again), expected_shop(outcomes.back().ends_with("live") ? "Live" : "Restored"));
        });
    // The marker, the three files moved aside, the restored file moved in,
    // the carry-over and the marker's removal: a crash before the restored
    // file is in place is undone and the swap made again, after it finished.
    EXPECT_THAT(steps, ElementsAre("marker written", "file moved", "file moved", "file moved", "file moved",
                                   "devices carried over", "marker removed"));
    EXPECT_THAT(outcomes, ElementsAre("marker written: restored", "file moved: restored", "file moved: restored",
                                      "file moved: restored", "file moved: restored",
                                      "devices carried over: restored", "marker removed: restored"));
}

TEST_F(CrashPointTest, ARollBackCutOffAtAnyStepStillEndsOnThePreviousShop) {
    // The live database has no table of paired devices to carry over, so the
    // restore is rolled back.
    const auto steps = crash_at_every_step(
        [&] { live_shop_and_staged_restore("DROP TABLE authorized_devices;"); },
        [&](CrashAt& crash) {
            auto opened = db::open_database(live(), options(&crash));
            ASSERT_TRUE(opened);
            EXPECT_EQ(shop_data(*opened), expected_shop("Live"));
        },
        [&](const std::string&) {
            clock_->advance(std::chrono::seconds(1));
            auto opened = db::open_database(live(), options());
            ASSERT_TRUE(opened) << opened.error().message;
            EXPECT_EQ(shop_data(*opened), expected_shop("Live"));
            EXPECT_EQ(ledger_issues(std::move(*opened)), 0u);
            EXPECT_FALSE(fs::exists(folder() / db::swap_marker_file_name));
            EXPECT_FALSE(fs::exists(staged()));
        });
    EXPECT_THAT(steps, ::testing::Contains("marker removed"));
    EXPECT_THAT(diagnostics_.str(), ::testing::HasSubstr("rolling the restore back"));
}

TEST_F(CrashPointTest, AFailedRestoreIsKeptForTheStartUpsReport) {
    live_shop_and_staged_restore("DROP TABLE authorized_devices;");
    std::vector<std::string> failures;
    auto opening = options();
    opening.restore_failures = &failures;
    ASSERT_TRUE(db::open_database(live(), opening));
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_THAT(failures[0], ::testing::StartsWith("restore: carrying the paired devices over failed (no such table"));
}

}  // namespace
}  // namespace shop::backup
