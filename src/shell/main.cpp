// The desktop program: the crash hook, the console log, the application
// configuration, the window, and once the main loop runs the terminal's
// set-up step, after which the window's page is loaded and served until the
// window closes.
#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtk/gtk.h>

#include <fmt/format.h>

#include "commands/command_table.hpp"
#include "commands/dispatcher.hpp"
#include "platform/folders.hpp"
#include "platform/panic_log.hpp"
#include "shell/app_configuration.hpp"
#include "shell/console_log.hpp"
#include "shell/desktop_shell.hpp"
#include "shell/embedded_asset_source.hpp"
#include "startup/terminal.hpp"

namespace {

using namespace shop;

constexpr std::size_t configuration_stack_size = std::size_t{8} * 1024 * 1024;

struct ConfigurationBuild {
    shell::AppConfiguration configuration;
    bool failed = false;
};

void* build_configuration(void* data) {
    auto& build = *static_cast<ConfigurationBuild*>(data);
    try {
        build.configuration = shell::build_app_configuration();
    } catch (const std::exception& failure) {
        platform::record_panic(failure.what());
        build.failed = true;
    } catch (...) {
        platform::record_panic_without_text();
        build.failed = true;
    }
    return nullptr;
}

// Built on a thread with a large stack, as the configuration has always been.
shell::AppConfiguration configuration_on_large_stack() {
    ConfigurationBuild build;
    pthread_attr_t attributes;
    pthread_t thread;
    if (pthread_attr_init(&attributes) != 0 ||
        pthread_attr_setstacksize(&attributes, configuration_stack_size) != 0 ||
        pthread_create(&thread, &attributes, build_configuration, &build) != 0) {
        platform::fatal("unable to create thread with 8MiB stack");
    }
    pthread_attr_destroy(&attributes);
    pthread_join(thread, nullptr);
    if (build.failed) {
        std::fputs("the generated application context failed during its creation\n", stderr);
        std::fflush(nullptr);
        std::_Exit(101);
    }
    return build.configuration;
}

std::string display_problem() {
    const char* display = gdk_get_display_arg_name();
    if (display == nullptr) display = std::getenv("DISPLAY");
    return display != nullptr && *display != '\0' ? fmt::format("cannot open display: {}", display)
                                                  : std::string("cannot open display: no display is set");
}

// What the set-up step builds and the page's commands use for the rest of
// the run.
struct Running {
    shell::DesktopShell* shell = nullptr;
    std::unique_ptr<startup::Terminal> terminal;
    std::unique_ptr<commands::Dispatcher> dispatcher;
};

void record_command_failure(std::string_view command, std::string_view message) {
    platform::record_panic(fmt::format("command {} failed: {}", command, message));
}

void run_setup_step(Running& running) {
    auto folder = platform::app_data_folder();
    if (!folder) platform::fatal(fmt::format("failed to resolve app config directory: {}", folder.error()));
    startup::TerminalOptions options;
    options.data_folder = *folder;
    // After a staged restore or an update, once the terminal has stopped its
    // network server; execv keeps the process, so it runs from any thread.
    options.relaunch = [shell = running.shell]() -> std::expected<void, std::string> {
        return std::unexpected(shell->restart_in_place());
    };
    options.lan_server = network::ServerOptions{};
    running.terminal = std::make_unique<startup::Terminal>(std::move(options));
    running.shell->set_restart([terminal = running.terminal.get()] {
        auto relaunched = terminal->relaunch();
        return relaunched ? std::string() : relaunched.error();
    });
    running.dispatcher = std::make_unique<commands::Dispatcher>(
        commands::CommandTable::window(), record_command_failure, running.terminal.get(),
        &running.shell->file_dialogs());
    if (auto checked = running.terminal->check_terminal_setup(); !checked) {
        platform::fatal(startup::stop_message(checked.error()));
    }
    const startup::Terminal* terminal = running.terminal.get();
    running.shell->start_page({running.dispatcher.get(), [terminal] { return terminal->state(); }});
}

gboolean setup_when_loop_is_ready(gpointer data) {
    // Nothing thrown may unwind into the main loop's C frames.
    try {
        run_setup_step(*static_cast<Running*>(data));
    } catch (const std::exception& failure) {
        platform::fatal(fmt::format("Failed to setup app: error encountered during setup hook: {}", failure.what()));
    }
    return G_SOURCE_REMOVE;
}

}  // namespace

int main(int argc, char** argv) {
    platform::install_panic_hook();
    shell::install_console_log(std::getenv(shell::log_filter_variable));
    // A command without its handler or level is a defect of the build; no
    // window opens over it.
    if (auto refusal = commands::start_refusal(commands::CommandTable::window())) platform::fatal(*refusal);
    shell::AppConfiguration configuration = configuration_on_large_stack();

    // Kept before GTK takes its own options out, so a restart repeats the call.
    std::vector<std::string> arguments(argv, argv + argc);
    if (!gtk_init_check(&argc, &argv)) {
        platform::fatal(fmt::format("error while running the application: {}", display_problem()));
    }

    auto data_folder = platform::app_data_folder();
    if (!data_folder) {
        platform::fatal(fmt::format("Failed to setup app: failed to resolve app data directory: {}",
                                    data_folder.error()));
    }
    static const shell::EmbeddedAssetSource assets;
    auto shell = shell::DesktopShell::create({std::move(configuration), &assets, *data_folder, std::move(arguments)});
    if (!shell) platform::fatal(fmt::format("Failed to setup app: {}", shell.error()));

    Running running{shell->get(), nullptr, nullptr};
    g_idle_add(setup_when_loop_is_ready, &running);
    gtk_main();

    // The background tasks and the database end with the process; nothing of
    // the program's own runs at exit.
    std::fflush(nullptr);
    std::_Exit(0);
}
