// The terminal's start-up over real folders: what each role file builds, the
// reports a start queues from the previous run's crashes and from ledger
// drift, and that the primary initialisation completes once and only once.
// Every case has its own data folder and its own XDG_DATA_HOME, which is where
// the pending panic log lives.
#include "startup/terminal.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "db/db_test_support.hpp"
#include "fakes/fake_clock.hpp"
#include "json/terminal_config_json.hpp"

namespace shop::startup {
namespace {

namespace fs = std::filesystem;

// Sets an environment variable for one case and puts back what was there.
class ScopedVariable {
public:
    // The old value is saved before it is overwritten. A variable that was unset is saved as
    // nullopt, so the destructor unsets it again instead of leaving it set to an empty string.
    ScopedVariable(const char* name, const std::optional<std::string>& value) : name_(name) {
        if (const char* old = std::getenv(name)) saved_ = old;
        set(value);
    }
    // Copying is forbidden because each copy would restore the variable again when destroyed.
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;
    ~ScopedVariable() { set(saved_); }

private:
    void set(const std::optional<std::string>& value) {
        if (value) {
            // The last argument, 1, overwrites any value already there.
            setenv(name_, value->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }

    // Only the pointer is kept, so the name must outlive the object; every use here passes a
    // string literal.
    const char* name_;
    std::optional<std::string> saved_;
};

std::string read_file(const fs::path& file) {
    // Read in binary, so the file's bytes are compared exactly.
    std::ifstream in(file, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

void write_file(const fs::path& file, std::string_view content) {
    // Parent folders are created first, so a case can write the panic log under an xdg folder that
    // does not exist yet.
    fs::create_directories(file.parent_path());
    // The temporary stream is closed at the end of this statement, so the content is on disk
    // before the terminal starts.
    std::ofstream(file, std::ios::binary) << content;
}

// A report as one line, so that a failure shows which field differs.
std::string line_of(const ErrorReport& report) {
    // An absent stack trace or context prints as "(none)".
    return report.error_type + " | " + report.message + " | " + report.stack_trace.value_or("(none)") + " | " +
           report.context.value_or("(none)");
}

class TerminalTest : public ::testing::Test {
protected:
    fs::path data() const { return folder_.path() / "data"; }
    fs::path xdg() const { return folder_.path() / "xdg"; }
    fs::path role_file() const { return data() / "terminal_config.json"; }
    fs::path database() const { return data() / "harbek.sqlite"; }
    // This lies under xdg(), the folder the fixture points XDG_DATA_HOME at, so each case sees
    // only its own log.
    fs::path panic_log() const { return xdg() / "com.tolvenir.kyt" / "pending_panic.log"; }

    TerminalOptions options() const {
        // The lowest cost bcrypt accepts; no uploader thread.
        return {data(), false, nullptr, user_service::PinWork{4, false}, clock_};
    }

    // Writes the role file in the form the program itself writes it.
    void write_primary_role() { write_file(role_file(), json::write_terminal_config(PrimaryTerminal{})); }

    // One start of the program over the case's folders, which must succeed.
    std::unique_ptr<Terminal> start() {
        auto terminal = std::make_unique<Terminal>(options());
        const auto setup = terminal->check_terminal_setup();
        // This is an EXPECT because ASSERT cannot be used in a function that returns a value. A
        // failed setup still hands back the terminal, and the caller's state checks then report it
        // too.
        EXPECT_TRUE(setup) << setup.error().text;
        return terminal;
    }

    static std::vector<std::string> reports_of(const AppState& state) {
        // The limit of 1000 is far above any count these cases queue.
        auto reports = state.error_reports->list_pending_reports(1000);
        // The helper returns lines, so a failed listing throws instead of asserting.
        if (!reports) throw std::runtime_error(reports.error().display());
        std::vector<std::string> lines;
        for (const auto& report : *reports) lines.push_back(line_of(report));
        return lines;
    }

    static void exec(const AppState& state, const std::string& sql) {
        // Runs SQL on the state's own connection, so a case can unbalance the ledger or empty a
        // table behind the services' backs.
        state.db.with_connection([&](db::Connection& c) { db::testing::exec(c, sql); });
    }

    db::testing::TempFolder folder_;
    // Declared after folder_, so folder_ exists when xdg() is called here. Members are destroyed
    // in reverse order, so the variable is restored before the folder is removed.
    ScopedVariable xdg_{"XDG_DATA_HOME", xdg().string()};
    // Shared, so the test can set or advance it after the terminal was built.
    std::shared_ptr<shop::testing::FakeClock> clock_ = std::make_shared<shop::testing::FakeClock>();
};

// ---- The role file decides what is built ----------------------------------------

struct RoleCase {
    const char* name;
    std::optional<std::string> role_file;  // none: no file at all
    bool primary;
    // gtest prints the case by its name instead of dumping its bytes.
    friend void PrintTo(const RoleCase& c, std::ostream* out) { *out << c.name; }
};

class TerminalRoleTest : public TerminalTest, public ::testing::WithParamInterface<RoleCase> {};

TEST_P(TerminalRoleTest, OnlyAPrimaryGetsADatabaseAndState) {
    // With no role file the case is a first run.
    if (GetParam().role_file) write_file(role_file(), *GetParam().role_file);
    const auto terminal = start();

    EXPECT_EQ(terminal->state() != nullptr, GetParam().primary);
    EXPECT_EQ(fs::exists(database()), GetParam().primary);
    // Only a primary's start makes backups.
    if (!GetParam().primary) {
        EXPECT_FALSE(fs::exists(data() / "backups"));
    }
    if (GetParam().primary) {
        struct stat info {};
        ASSERT_EQ(stat(data().c_str(), &info), 0);
        // The data folder ends up with owner-only permissions.
        EXPECT_EQ(info.st_mode & 0777, 0700u);
        // The commands can use it at once.
        EXPECT_TRUE(terminal->state()->settings->load_settings());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Roles, TerminalRoleTest,
    ::testing::Values(RoleCase{"FirstRun", std::nullopt, false},
                      RoleCase{"Primary", R"({"role": "primary"})", true},
                      RoleCase{"PrimaryAsTheProgramWritesIt", json::write_terminal_config(PrimaryTerminal{}), true},
                      RoleCase{"Secondary",
                               R"({"role": "secondary", "primary_ip": "192.168.1.5", "primary_port": 8420})", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TerminalTest, ACorruptRoleFileIsAFatalStopThatLeavesTheFileAlone) {
    // An unterminated object, an unknown role and an empty file: each one must stop the start for
    // good.
    const std::vector<std::string> corrupt{"{", R"({"role": "manager"})", ""};
    for (const auto& text : corrupt) {
        SCOPED_TRACE(text);
        write_file(role_file(), text);
        Terminal terminal(options());
        const auto setup = terminal.check_terminal_setup();
        ASSERT_FALSE(setup);
        EXPECT_TRUE(setup.error().fatal);
        EXPECT_TRUE(setup.error().text.starts_with(
            R"(failed to load terminal config: Repository("terminal config file is corrupt: )"))
            << setup.error().text;
        EXPECT_TRUE(setup.error().text.ends_with("\")")) << setup.error().text;
        // For a fatal failure the stop message is the text itself, with no wrapping; compare the
        // non-fatal case below.
        EXPECT_EQ(stop_message(setup.error()), setup.error().text);
        // The corrupt file is left byte for byte as it was, not replaced with defaults.
        EXPECT_EQ(read_file(role_file()), text);
        EXPECT_EQ(terminal.state(), nullptr);
        EXPECT_FALSE(fs::exists(database()));
    }
}

TEST_F(TerminalTest, WithoutAFolderOfItsOwnTheTerminalUsesThePerUserFolder) {
    Terminal terminal(TerminalOptions{});
    // With no data folder in the options, the folder is taken under XDG_DATA_HOME.
    EXPECT_EQ(terminal.config_folder(), xdg() / "com.velmor.app");
}

TEST_F(TerminalTest, APerUserFolderThatCannotBeFoundIsAFatalStop) {
    const ScopedVariable no_xdg("XDG_DATA_HOME", std::nullopt);
    // With neither variable set there is nothing to find the per-user folder from.
    const ScopedVariable no_home("HOME", std::nullopt);
    Terminal terminal(TerminalOptions{});
    const auto setup = terminal.check_terminal_setup();
    ASSERT_FALSE(setup);
    EXPECT_EQ(setup.error(), (SetupFailure{true, "failed to resolve app config directory: cannot find the user's "
                                                 "data folder: HOME is not set"}));
    // Initialisation gives the bare cause, without the "failed to resolve" prefix that the setup
    // step adds.
    EXPECT_EQ(terminal.init_primary_terminal(),
              std::unexpected(std::string("cannot find the user's data folder: HOME is not set")));
}

// ---- Failures of the initialisation ----------------------------------------------

TEST_F(TerminalTest, AFolderThatCannotBeCreatedBuildsNothingAndARetrySucceeds) {
    // A plain file at the data folder's path makes creating the folder fail.
    write_file(data(), "a file where the data folder belongs");
    write_file(panic_log(), "2024-05-01T10:00:00Z\tsrc/a.cpp:1:1\tbefore the failure\n");
    Terminal terminal(options());

    const auto failed = terminal.init_primary_terminal();
    ASSERT_FALSE(failed);
    // The error names the folder it could not create.
    EXPECT_NE(failed.error().find(data().string()), std::string::npos) << failed.error();
    EXPECT_EQ(terminal.state(), nullptr);
    // The crash is still waiting for a start that can queue it.
    EXPECT_TRUE(fs::exists(panic_log()));

    // The same Terminal is retried: a failed initialisation leaves nothing behind that blocks a
    // second attempt.
    fs::remove(data());
    ASSERT_TRUE(terminal.init_primary_terminal());
    ASSERT_NE(terminal.state(), nullptr);
    EXPECT_TRUE(fs::exists(database()));
    // Each log line is a timestamp, a location and a message, separated by tabs. The report shows
    // the message, then the location as its stack trace.
    EXPECT_EQ(reports_of(*terminal.state()),
              std::vector<std::string>{"panic | before the failure | src/a.cpp:1:1 | (none)"});
}

TEST_F(TerminalTest, ADatabaseThatCannotBeOpenedFailsTheSetupStepWithoutStoppingIt) {
    write_primary_role();
    // A folder where the database file belongs, so the database cannot be opened.
    fs::create_directories(database());
    Terminal terminal(options());

    const auto setup = terminal.check_terminal_setup();
    ASSERT_FALSE(setup);
    EXPECT_FALSE(setup.error().fatal);
    EXPECT_FALSE(setup.error().text.empty());
    // A non-fatal failure's stop message wraps the text in the setup-hook prefix.
    EXPECT_EQ(stop_message(setup.error()),
              "Failed to setup app: error encountered during setup hook: " + setup.error().text);
    EXPECT_EQ(terminal.state(), nullptr);

    fs::remove(database());
    // After the folder is removed, running the setup step again on the same object builds the
    // state.
    EXPECT_TRUE(terminal.check_terminal_setup());
    EXPECT_NE(terminal.state(), nullptr);
}

// ---- Reports queued at start ------------------------------------------------------

TEST_F(TerminalTest, ThePreviousRunsCrashesBecomeReportsInTheirOrder) {
    write_primary_role();
    write_file(panic_log(),
               "2024-05-01T10:00:00Z\tsrc/sale.cpp:10:5\tfirst crash\n"
               "2024-05-01T10:05:00Z\tsrc/stock.cpp:20:7\tsecond crash\n"
               "2024-05-01T10:09:00Z\tsrc/print.cpp:30:9\tthird crash\n");
    const auto terminal = start();
    ASSERT_NE(terminal->state(), nullptr);
    // The reports keep the order of the lines in the log.
    EXPECT_EQ(reports_of(*terminal->state()), (std::vector<std::string>{
                                                  "panic | first crash | src/sale.cpp:10:5 | (none)",
                                                  "panic | second crash | src/stock.cpp:20:7 | (none)",
                                                  "panic | third crash | src/print.cpp:30:9 | (none)",
                                              }));
    // The log is removed once it has been queued, so the next start does not queue the same
    // crashes again.
    EXPECT_FALSE(fs::exists(panic_log()));
}

TEST_F(TerminalTest, NoCrashLogOrAnEmptyOneQueuesNothing) {
    for (const bool empty_file : {false, true}) {
        SCOPED_TRACE(empty_file ? "empty log" : "no log");
        const db::testing::TempFolder case_folder;
        // Each iteration gets its own folders. This variable shadows the fixture's for the
        // iteration and is restored before case_folder is removed.
        const ScopedVariable case_xdg("XDG_DATA_HOME", (case_folder.path() / "xdg").string());
        const fs::path log = case_folder.path() / "xdg" / "com.tolvenir.kyt" / "pending_panic.log";
        if (empty_file) write_file(log, "");
        write_file(case_folder.path() / "data" / "terminal_config.json", R"({"role": "primary"})");

        // The same options as options(), but over this iteration's data folder.
        Terminal terminal({case_folder.path() / "data", false, nullptr, user_service::PinWork{4, false}, clock_});
        ASSERT_TRUE(terminal.check_terminal_setup());
        ASSERT_NE(terminal.state(), nullptr);
        EXPECT_EQ(reports_of(*terminal.state()), std::vector<std::string>{});
    }
}

TEST_F(TerminalTest, ASecondaryLeavesThePanicLogForALaterPrimaryStart) {
    write_file(role_file(), R"({"role": "secondary", "primary_ip": "192.168.1.5", "primary_port": 8420})");
    write_file(panic_log(), "2024-05-01T10:00:00Z\tsrc/a.cpp:1:1\tcrash\n");
    const auto terminal = start();
    // A secondary builds no state, so it cannot queue the crashes and leaves the log in place.
    EXPECT_EQ(terminal->state(), nullptr);
    EXPECT_TRUE(fs::exists(panic_log()));
}

TEST_F(TerminalTest, AnUnbalancedEntryIsReportedAtEveryStartUntilCorrected) {
    write_primary_role();
    {
        const auto first = start();
        ASSERT_NE(first->state(), nullptr);
        EXPECT_EQ(reports_of(*first->state()), std::vector<std::string>{});
        // Entry 1 gets one debit line of 10 and no credit, so it does not balance.
        exec(*first->state(),
             "INSERT INTO accounts (id, name, type) VALUES (1, 'Cash', 'asset');"
             "INSERT INTO journal_entries (id, entry_date, source_type) VALUES (1, '2024-01-02', 'manual');"
             "INSERT INTO journal_lines (entry_id, account_id, debit_cents, credit_cents) VALUES (1, 1, 10, 0);");
    }
    const std::string drift = "ledger_drift | Journal entry #1 doesn't balance: debits 10, credits 0 | (none) | "
                              "unbalanced_entry";
    {
        const auto second = start();
        ASSERT_NE(second->state(), nullptr);
        EXPECT_EQ(reports_of(*second->state()), std::vector<std::string>{drift});
    }
    const auto third = start();
    ASSERT_NE(third->state(), nullptr);
    // The second start's report is still pending, and the third start adds its own beside it, so
    // reports pile up for as long as the entry stays wrong.
    EXPECT_EQ(reports_of(*third->state()), (std::vector<std::string>{drift, drift}));
}

TEST_F(TerminalTest, AHealthCheckThatCannotRunIsReportedRatherThanDropped) {
    write_primary_role();
    {
        const auto first = start();
        ASSERT_NE(first->state(), nullptr);
        // With the settings rows gone, the health check cannot run.
        exec(*first->state(), "DELETE FROM app_settings;");
    }
    const auto second = start();
    ASSERT_NE(second->state(), nullptr);
    const auto reports = reports_of(*second->state());
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(reports[0].starts_with("ledger_drift | the ledger health check could not run: repository error: "))
        << reports[0];
    // A health check that cannot run is queued under the ledger_drift type, with
    // ledger_health_check as its context.
    EXPECT_TRUE(reports[0].ends_with(" | (none) | ledger_health_check")) << reports[0];
}

// The terminal hands its one clock to all it builds: the kept copy of the
// database a restore replaces, the reports of crashes and drift, and the
// state the commands use.
TEST_F(TerminalTest, WhatTheStartBuildsReadsTheTerminalsClock) {
    write_primary_role();
    {
        const auto first = start();
        ASSERT_NE(first->state(), nullptr);
        exec(*first->state(),
             "INSERT INTO accounts (id, name, type) VALUES (1, 'Cash', 'asset');"
             "INSERT INTO journal_entries (id, entry_date, source_type) VALUES (1, '2024-01-02', 'manual');"
             "INSERT INTO journal_lines (entry_id, account_id, debit_cents, credit_cents) VALUES (1, 1, 10, 0);");
    }
    // A pending_restore file makes the next start restore it, keeping the database it replaces
    // under a name stamped with the clock's time.
    fs::copy_file(database(), data() / "pending_restore.sqlite");
    write_file(panic_log(), "2024-05-01T10:00:00Z\tsrc/sale.cpp:10:5\tcrash\n");
    // The kept copy's name and both reports' times below all come from this value.
    clock_->set(std::chrono::sys_days{std::chrono::year{2031} / 12 / 31} + std::chrono::hours{23} +
                std::chrono::minutes{59} + std::chrono::seconds{9});

    const auto second = start();
    ASSERT_NE(second->state(), nullptr);
    // It is the very clock object the test holds, not a copy of its time.
    EXPECT_EQ(second->state()->clock, clock_);
    EXPECT_TRUE(fs::exists(data() / "harbek.before-restore-20311231-235909.sqlite"));
    auto reports = second->state()->error_reports->list_pending_reports(10);
    ASSERT_TRUE(reports) << reports.error().display();
    std::vector<std::string> stamped;
    for (const auto& report : *reports) {
        stamped.push_back(report.error_type + " " + report.occurred_at + " " + report.created_at);
    }
    // The panic is queued before the drift report.
    EXPECT_EQ(stamped, (std::vector<std::string>{
                           "panic 2031-12-31T23:59:09+00:00 2031-12-31T23:59:09+00:00",
                           "ledger_drift 2031-12-31T23:59:09+00:00 2031-12-31T23:59:09+00:00",
                       }));
}

// ---- The start-up backup ----------------------------------------------------------

TEST_F(TerminalTest, EveryStartOfAPrimaryBacksTheShopUpBeforeAnythingElse) {
    write_primary_role();
    {
        const auto first = start();
        // A customer is added during the first run, after that run's backup was taken.
        exec(*first->state(), "INSERT INTO customers (name, phone) VALUES ('Amina', '1')");
    }
    // Backup names only change with the second, so the clock is moved on one second to keep the
    // second backup from taking the first one's name.
    clock_->advance(std::chrono::seconds(1));
    const auto second = start();
    // 2024-03-05 14:07:09 and 14:07:10 UTC: the second holds the first run's customer.
    const fs::path backups = data() / "backups";
    EXPECT_TRUE(fs::exists(backups / "kyt-backup-20240305-140709.sqlite"));
    auto copy = db::testing::open_raw(backups / "kyt-backup-20240305-140710.sqlite");
    // The second backup holds the first run's customer, so it was taken from the database as that
    // run left it.
    EXPECT_EQ(db::testing::texts_of(copy, "SELECT name FROM customers"), std::vector<std::string>{"Amina"});
    // A backup that succeeds queues no report.
    EXPECT_TRUE(reports_of(*second->state()).empty());
}

TEST_F(TerminalTest, TheLeftoversOfACrashedBackupOrRestoreCheckAreRemovedAtTheNextStart) {
    write_primary_role();
    { const auto first = start(); }
    const fs::path cut_off = data() / "backups" / ".kyt-backup-20240305-140709.sqlite.1a2b3c4d.tmp";
    const fs::path check = data() / ".restore-check-Ab12Cd";
    write_file(cut_off, "half a backup");
    write_file(check / "copy.sqlite", "half a copy");
    // A .part restore file is not among the leftovers removed, so it must survive the start.
    write_file(data() / "pending_restore.sqlite.part", "kept for the next restore to replace");

    ::testing::internal::CaptureStdout();
    clock_->advance(std::chrono::seconds(1));
    const auto second = start();
    const std::string console = ::testing::internal::GetCapturedStdout();
    ASSERT_NE(second->state(), nullptr);
    EXPECT_FALSE(fs::exists(cut_off));
    EXPECT_FALSE(fs::exists(check));
    EXPECT_TRUE(fs::exists(data() / "pending_restore.sqlite.part"));
    // Both start-up backups stay.
    EXPECT_TRUE(fs::exists(data() / "backups" / "kyt-backup-20240305-140709.sqlite"));
    EXPECT_TRUE(fs::exists(data() / "backups" / "kyt-backup-20240305-140710.sqlite"));
    for (const auto& removed : {cut_off, check}) {
        EXPECT_NE(console.find("removed " + removed.string() + " left by an interrupted backup or restore check"),
                  std::string::npos)
            << console;
    }
}

TEST_F(TerminalTest, AFailedStartUpBackupIsReportedAndTheStartGoesOn) {
    write_primary_role();
    auto options = this->options();
    // The seam ignores the real writer it is given and hands back one whose every write fails with
    // no space left on the device.
    options.backup_seam = [](std::unique_ptr<platform::FileWriter>) -> std::unique_ptr<platform::FileWriter> {
        struct Full final : platform::FileWriter {
            std::error_code write(std::string_view) override { return std::make_error_code(std::errc::no_space_on_device); }
            std::error_code flush() override { return {}; }
            std::error_code sync() override { return {}; }
        };
        return std::make_unique<Full>();
    };
    Terminal terminal(options);
    ::testing::internal::CaptureStderr();
    const auto setup = terminal.check_terminal_setup();
    const std::string written = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(setup) << setup.error().text;
    ASSERT_NE(terminal.state(), nullptr);
    // The text is the backup's path followed by the system's wording for that error.
    const std::string expected = "startup backup failed: cannot write " +
                                 (data() / "backups" / "kyt-backup-20240305-140709.sqlite").string() +
                                 ": No space left on device";
    EXPECT_NE(written.find(expected + "\n"), std::string::npos) << written;
    // The same text is queued as a startup_backup report, with no stack trace and no context.
    EXPECT_EQ(reports_of(*terminal.state()), std::vector<std::string>{"startup_backup | " + expected + " | (none) | (none)"});
    // The backups folder exists but is empty: the failed backup leaves no partial file.
    EXPECT_TRUE(fs::is_empty(data() / "backups"));
}

TEST_F(TerminalTest, ARestoreThatIsRolledBackIsReported) {
    write_primary_role();
    {
        const auto first = start();
        ASSERT_NE(first->state(), nullptr);
        // A live database without the table the carry-over reads.
        exec(*first->state(), "DROP TABLE authorized_devices");
    }
    // The first start's backup is queued as the restore.
    fs::copy_file(data() / "backups" / "kyt-backup-20240305-140709.sqlite", data() / "pending_restore.sqlite");
    ::testing::internal::CaptureStderr();
    const auto second = start();
    (void)::testing::internal::GetCapturedStderr();
    const auto reports = reports_of(*second->state());
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(reports[0].starts_with("restore | restore: carrying the paired devices over failed (")) << reports[0];
}

// ---- One initialisation per process -----------------------------------------------

TEST_F(TerminalTest, ASecondInitialisationSucceedsAndBuildsNothing) {
    write_primary_role();
    write_file(panic_log(), "2024-05-01T10:00:00Z\tsrc/a.cpp:1:1\tcrash\n");
    const auto terminal = start();
    // The pointer is kept so the state after the second calls can be compared with it.
    const auto state = terminal->state();
    ASSERT_NE(state, nullptr);
    const auto reports = reports_of(*state);
    ASSERT_EQ(reports.size(), 1u);

    // A crash logged after the start waits for the next process.
    write_file(panic_log(), "2024-05-01T11:00:00Z\tsrc/b.cpp:2:2\tlater crash\n");
    EXPECT_TRUE(terminal->init_primary_terminal());
    EXPECT_TRUE(terminal->check_terminal_setup());
    // Both calls succeed without building anything new: the state is the same object, its reports
    // are unchanged, and the log stays for the next process.
    EXPECT_EQ(terminal->state(), state);
    EXPECT_EQ(reports_of(*state), reports);
    EXPECT_TRUE(fs::exists(panic_log()));
}

TEST_F(TerminalTest, ConcurrentInitialisationsBuildOneState) {
    // No role file is needed, since init_primary_terminal is called directly.
    write_file(panic_log(), "2024-05-01T10:00:00Z\tsrc/a.cpp:1:1\tcrash\n");
    Terminal terminal(options());
    // Each thread writes only its own slot, so the threads share no result.
    std::vector<std::shared_ptr<AppState>> seen(4);
    std::vector<std::thread> callers;
    for (auto& slot : seen) {
        // The lambda captures by reference; all threads are joined before terminal and seen go out
        // of scope.
        callers.emplace_back([&terminal, &slot] {
            EXPECT_TRUE(terminal.init_primary_terminal());
            slot = terminal.state();
        });
    }
    for (auto& caller : callers) caller.join();

    ASSERT_NE(seen[0], nullptr);
    for (const auto& state : seen) EXPECT_EQ(state, seen[0]);
    // The log was queued exactly once, not once per caller.
    EXPECT_EQ(reports_of(*seen[0]), std::vector<std::string>{"panic | crash | src/a.cpp:1:1 | (none)"});
}

// ---- The network server and the restart -------------------------------------------

// A loopback socket on `port`, listening or only bound; -1 when the port is taken.
int take_port(std::uint16_t port, bool listening) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A failed bind, or a failed listen when one is asked for, closes the socket and gives -1.
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        (listening && ::listen(fd, 1) != 0)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool port_is_free(std::uint16_t port) {
    // Binds without listening and lets go at once; it only tells whether a bind would succeed
    // right now.
    const int fd = take_port(port, false);
    if (fd >= 0) ::close(fd);
    return fd >= 0;
}

std::uint16_t unused_port() {
    // Port 0 lets the kernel choose a free port, which getsockname then reads back. The socket is
    // closed before returning, so another process could take the port in between.
    const int fd = take_port(0, false);
    sockaddr_in address{};
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

TEST_F(TerminalTest, TheRestartStartsWithThePortFreeAndAFailedOneServesAgain) {
    write_primary_role();
    const std::uint16_t port = unused_port();
    std::vector<bool> free_at_restart;
    TerminalOptions with_server = options();
    with_server.lan_server = network::ServerOptions{.address = "127.0.0.1", .port = port};
    with_server.relaunch = [&]() -> std::expected<void, std::string> {
        free_at_restart.push_back(port_is_free(port));
        return std::unexpected(std::string("execv failed"));
    };
    Terminal terminal(std::move(with_server));
    ASSERT_TRUE(terminal.check_terminal_setup());
    // After setup the server is listening on the port.
    EXPECT_FALSE(port_is_free(port));

    EXPECT_EQ(terminal.relaunch(), std::unexpected(std::string("execv failed")));
    // The server was stopped before relaunch was called.
    EXPECT_EQ(free_at_restart, std::vector<bool>{true});
    // Since relaunch failed, the server was started again on the same port.
    EXPECT_FALSE(port_is_free(port)) << "serving again after the restart failed";
    // No network failure is recorded, since both binds succeeded.
    EXPECT_EQ(terminal.local_network_failure(), std::nullopt);
}

TEST_F(TerminalTest, APortThatCannotBeBoundIsKeptAsTheReasonSecondariesCannotConnect) {
    write_primary_role();
    // Another socket listens on the port first, so the terminal's bind must fail.
    const int taken = take_port(unused_port(), true);
    ASSERT_GE(taken, 0);
    sockaddr_in address{};
    socklen_t length = sizeof address;
    ::getsockname(taken, reinterpret_cast<sockaddr*>(&address), &length);
    TerminalOptions with_server = options();
    with_server.lan_server = network::ServerOptions{.address = "127.0.0.1", .port = ntohs(address.sin_port)};
    Terminal terminal(std::move(with_server));
    // Setup succeeds even though the bind failed.
    ASSERT_TRUE(terminal.check_terminal_setup()) << "the window and the commands go on";
    EXPECT_EQ(terminal.local_network_failure(), "failed to bind local network port: Address already in use");
    // The bind failure is also written to the panic log, so the next start queues it as a report.
    EXPECT_NE(read_file(panic_log()).find("failed to bind local network port: Address already in use"),
              std::string::npos)
        << "an error report at the next start";
    ::close(taken);
}

}  // namespace
}  // namespace shop::startup
