// The set-up step and the primary initialisation, in the order the shared
// state is built: folder, database, repositories, the queued reports, the
// uploader, and only then the state that the commands see.
#include "startup/terminal.hpp"

#include <exception>
#include <iostream>
#include <optional>
#include <vector>
#include <utility>
#include <variant>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "backup/backup_files.hpp"
#include "backup/leftovers.hpp"
#include "commands/app_version.hpp"
#include "db/open_database.hpp"
#include "db/shared_connection.hpp"
#include "platform/folders.hpp"
#include "platform/panic_log.hpp"
#include "platform/terminal_config_file.hpp"
#include "repositories/error_report_repo.hpp"
#include "services/terminal_service.hpp"
#include "vendor/error_report_uploader.hpp"

namespace shop::startup {
namespace {

constexpr std::string_view database_file_name = "harbek.sqlite";
constexpr std::string_view ledger_drift_type = "ledger_drift";
constexpr std::string_view backup_failure_type = "startup_backup";
constexpr std::string_view restore_failure_type = "restore";

// A text between double quotes with its quotes, backslashes and line breaks
// escaped, so a diagnostic stays on one line.
std::string in_quotes(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                out += c;
        }
    }
    return out + "\"";
}

// The error's kind and its own values, for a fatal stop's message: unlike the
// display text, it says which kind of failure it was.
std::string diagnostic(const CoreError& error) {
    switch (error.kind) {
        case CoreError::Kind::CurrencyMismatch:
            return "CurrencyMismatch";
        case CoreError::Kind::UnbalancedEntry:
            return fmt::format("UnbalancedEntry {{ total_debits: {}, total_credits: {} }}", error.total_debits,
                               error.total_credits);
        case CoreError::Kind::InvalidInput:
            return fmt::format("InvalidInput({})", in_quotes(error.message));
        case CoreError::Kind::Repository:
            return fmt::format("Repository({})", in_quotes(error.message));
    }
    return "unknown error";
}

SetupFailure fatal_stop(std::string_view what, const CoreError& error) {
    return {true, fmt::format("{}: {}", what, diagnostic(error))};
}

// The previous run's crashes, in the order they happened. A report that
// cannot be stored is dropped: start-up must not fail over its diagnostics.
void queue_crash_reports(ErrorReportRepository& reports, const Clock& clock) {
    for (auto& entry : platform::take_pending_panic_log()) {
        record_error_report(reports, platform::crash_report_type, entry.message, std::move(entry.location),
                            std::nullopt, clock.now());
    }
}

// A check that cannot run is itself worth a report: left silent, drift in
// the books would go unseen for as long as the check keeps failing.
void queue_ledger_drift_reports(HealthCheckRepository& health_check, ErrorReportRepository& reports,
                                const Clock& clock) {
    auto report = health_check.check_ledger_health();
    if (!report) {
        record_error_report(reports, ledger_drift_type,
                            fmt::format("the ledger health check could not run: {}", report.error().display()),
                            std::nullopt, std::string("ledger_health_check"), clock.now());
        return;
    }
    for (const auto& issue : report->issues) {
        record_error_report(reports, ledger_drift_type, issue.description, std::nullopt, issue.check, clock.now());
    }
}

}  // namespace

std::string stop_message(const SetupFailure& failure) {
    if (failure.fatal) return failure.text;
    return fmt::format("Failed to setup app: error encountered during setup hook: {}", failure.text);
}

Terminal::Terminal(TerminalOptions options) : options_(std::move(options)) {}

std::expected<std::filesystem::path, std::string> Terminal::config_folder() const {
    if (!options_.data_folder.empty()) return options_.data_folder;
    return platform::app_data_folder();
}

std::expected<void, std::string> Terminal::relaunch() {
    if (!options_.relaunch) return TerminalHost::relaunch();
    // The next run binds the port at once: nothing of this run may still
    // hold it, nor answer a secondary from a database about to be replaced.
    bool was_serving = false;
    {
        const std::lock_guard hold(lan_lock_);
        if (lan_server_) {
            lan_server_->stop();
            lan_server_.reset();
            was_serving = true;
        }
    }
    auto relaunched = options_.relaunch();
    if (!relaunched && was_serving) {
        if (auto running = state()) start_lan_server(std::move(running));
    }
    return relaunched;
}

std::optional<std::string> Terminal::local_network_failure() const {
    const std::lock_guard hold(lan_lock_);
    return lan_failure_;
}

std::shared_ptr<AppState> Terminal::state() const {
    const std::lock_guard hold(state_lock_);
    return state_;
}

std::expected<void, SetupFailure> Terminal::check_terminal_setup() {
    auto folder = config_folder();
    if (!folder) return std::unexpected(SetupFailure{true, "failed to resolve app config directory: " + folder.error()});

    platform::TerminalConfigFile role_file(*folder / platform::terminal_config_file_name);
    // The file store answers this from the file's metadata and cannot fail.
    if (terminal_service::needs_terminal_setup(role_file)) return {};

    auto role = terminal_service::get_terminal_config(role_file);
    if (!role) return std::unexpected(fatal_stop("failed to load terminal config", role.error()));
    if (std::holds_alternative<SecondaryTerminal>(*role)) return {};

    if (auto initialised = init_primary_terminal(); !initialised) {
        return std::unexpected(SetupFailure{false, std::move(initialised.error())});
    }
    return {};
}

std::expected<void, std::string> Terminal::init_primary_terminal() {
    const std::lock_guard one_initialisation(initialisation_);
    if (state()) return {};

    auto folder = config_folder();
    if (!folder) return std::unexpected(folder.error());
    // Nothing is published before the last step that can throw, so a failed
    // attempt leaves nothing behind and may be run again.
    try {
        return initialise(*folder);
    } catch (const std::exception& error) {
        return std::unexpected(fmt::format("failed to start the primary terminal: {}", error.what()));
    }
}

void Terminal::start_lan_server(std::shared_ptr<AppState> state) {
    auto lan = std::make_shared<network::LanState>(network::LanState{std::move(state), std::string(app_version())});
    auto started = network::LanServer::start(std::move(lan), *options_.lan_server);
    const std::lock_guard hold(lan_lock_);
    // Only the server is lost: the window and the rest run on, the line
    // becomes an error report at the next start, and the settings say why no
    // secondary can connect.
    if (!started) {
        fmt::print(stderr, "{}\n", started.error());
        platform::record_panic(started.error());
        lan_failure_ = started.error();
        return;
    }
    lan_failure_.reset();
    lan_server_ = std::move(*started);
}

std::expected<void, std::string> Terminal::initialise(const std::filesystem::path& folder) {
    if (auto made = platform::create_private_folder(folder); !made) return std::unexpected(made.error());

    std::vector<std::string> restore_failures;
    db::OpenOptions opening;
    opening.clock = options_.clock;
    opening.restore_failures = &restore_failures;
    auto connection = db::open_database(folder / database_file_name, opening);
    if (!connection) return std::unexpected(connection.error().message);
    db::SharedConnection shared(std::move(*connection));

    // A crash during a backup or a restore check left these; the swap above
    // has taken or kept whatever a staged restore still needed.
    for (const auto& leftover : backup::remove_interrupted_leftovers(folder)) {
        spdlog::info("removed {} left by an interrupted backup or restore check", leftover.string());
    }

    // Made before anything else reads or writes the shop, so it holds the
    // database as this start found it (a restore already swapped in). A
    // failed backup is reported, never a reason not to start.
    std::optional<std::string> backup_failure;
    {
        const std::filesystem::path backups = folder / backup::backups_folder_name;
        backup::BackupOptions backing_up;
        backing_up.clock = options_.clock;
        backing_up.seam = options_.backup_seam;
        auto made = backup::create_backup(shared, backups, backing_up);
        if (!made) {
            backup_failure = fmt::format("startup backup failed: {}", made.error());
            std::cerr << *backup_failure << '\n';
        }
        backup::prune_backups(backups, made ? std::optional(*made) : std::nullopt);
    }

    auto state = make_primary_state(shared, options_.clock);
    state->data_folder = folder;
    if (options_.pin_work) state->pin_work = *options_.pin_work;
    // Null stays null: the commands and the uploader then take the process's
    // shared client when they first send.
    state->vendor = options_.vendor;

    queue_crash_reports(*state->error_reports, *state->clock);
    for (const auto& failure : restore_failures) {
        record_error_report(*state->error_reports, restore_failure_type, failure, std::nullopt, std::nullopt,
                            state->clock->now());
    }
    if (backup_failure) {
        record_error_report(*state->error_reports, backup_failure_type, *backup_failure, std::nullopt, std::nullopt,
                            state->clock->now());
    }
    queue_ledger_drift_reports(*state->health_check, *state->error_reports, *state->clock);

    if (options_.background_services) {
        start_error_report_uploader(state->error_reports, state->settings, state->vendor);
    }

    {
        const std::lock_guard hold(state_lock_);
        state_ = state;
    }

    if (options_.lan_server) start_lan_server(std::move(state));
    return {};
}

}  // namespace shop::startup
