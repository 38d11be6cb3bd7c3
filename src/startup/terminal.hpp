// The terminal's start-up: the set-up step, which learns the terminal's role
// from terminal_config.json, and the primary initialisation, which opens the
// database, builds the shared state, queues the previous run's crash and
// ledger-drift reports and starts the background tasks. The desktop program
// and the command bridge both start through it, so they build the same state.
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "commands/app_state.hpp"
#include "commands/terminal_host.hpp"
#include "domain/clock.hpp"
#include "platform/file_io.hpp"
#include "network/lan_server.hpp"
#include "services/user_service.hpp"
#include "vendor/vendor_client.hpp"

namespace shop::startup {

struct TerminalOptions {
    // Holds the role file, the database and the backups. Empty: the per-user
    // folder of the program, looked up when first needed.
    std::filesystem::path data_folder;
    // The error-report uploader; tests turn it off.
    bool background_services = true;
    // Null: the process's shared client for the build-time address.
    std::shared_ptr<VendorClient> vendor;
    // Tests lower the bcrypt cost; none keeps the production work.
    std::optional<user_service::PinWork> pin_work;
    // The one clock of the terminal, handed to everything built that reads
    // the time; tests set their own. Never null.
    std::shared_ptr<const Clock> clock = std::make_shared<SystemClock>();
    // The program's restart; empty where the program cannot restart itself.
    std::function<std::expected<void, std::string>()> relaunch = nullptr;
    // Stands between the start-up backup and its file; only tests set it.
    platform::WriterSeam backup_seam = nullptr;
    // Where the local-network server listens once the primary is initialised;
    // none runs no server. The program sets every IPv4 address on 8420, the
    // bridge of the tests a loopback port of its own.
    std::optional<network::ServerOptions> lan_server = std::nullopt;
};

// How the set-up step failed. A fatal failure ends the program with `text`;
// any other is the initialisation's error text, which the shell wraps.
struct SetupFailure {
    bool fatal = false;
    std::string text;
    bool operator==(const SetupFailure&) const = default;
};

// What the program stops with: a fatal text as it is, the initialisation's
// error inside the shell's "Failed to setup app: error encountered during
// setup hook: {}".
std::string stop_message(const SetupFailure& failure);

class Terminal final : public commands::TerminalHost {
public:
    explicit Terminal(TerminalOptions options);

    // No role file or a secondary: nothing is built. A primary: the
    // initialisation runs.
    std::expected<void, SetupFailure> check_terminal_setup();

    // Completes at most once per process; later calls succeed and do nothing.
    // A call that failed built nothing, so it may simply be run again.
    std::expected<void, std::string> init_primary_terminal() override;

    [[nodiscard]] std::expected<std::filesystem::path, std::string> config_folder() const override;

    // Stops the local-network server, closing its listener and connections,
    // before the program starts again; when the restart fails the server is
    // started again and the program runs on.
    std::expected<void, std::string> relaunch() override;

    [[nodiscard]] std::optional<std::string> local_network_failure() const override;

    // Null until the initialisation has completed; safe from any thread.
    [[nodiscard]] std::shared_ptr<AppState> state() const;

private:
    std::expected<void, std::string> initialise(const std::filesystem::path& folder);
    void start_lan_server(std::shared_ptr<AppState> state);

    TerminalOptions options_;
    // Held for a whole initialisation, so two callers cannot both build.
    std::mutex initialisation_;
    mutable std::mutex state_lock_;
    std::shared_ptr<AppState> state_;
    // Guards the server and its failure: a restart may stop the server from
    // another thread than the one that started it.
    mutable std::mutex lan_lock_;
    std::optional<std::string> lan_failure_;
    // Lives as long as the terminal; declared last so it stops first.
    std::unique_ptr<network::LanServer> lan_server_;
};

}  // namespace shop::startup
