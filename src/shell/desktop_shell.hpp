// The desktop window: one GTK window "main" with a WebKit view that shows the
// embedded interface under app://localhost, serves the business logo under
// asset://localhost, keeps the page's storage in the data folder, and carries
// the page's commands and shell operations, its alert and confirm boxes and
// its printing. Lives on the main thread for the rest of the run.
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "commands/dispatcher.hpp"
#include "shell/app_configuration.hpp"
#include "shell/asset_serving.hpp"
#include "shell/command_channel.hpp"
#include "shell/shell_operations.hpp"
#include "shell/window_file_dialogs.hpp"
#include "platform/worker_pool.hpp"

namespace shop::shell {

struct DesktopShellOptions {
    AppConfiguration configuration;
    const AssetSource* assets = nullptr;  // outlives the shell
    std::filesystem::path data_folder;
    // The process's own arguments, for the restart.
    std::vector<std::string> arguments;
};

// Where the page's commands go, known once the set-up step has run.
struct CommandRoute {
    const commands::Dispatcher* dispatcher = nullptr;  // outlives the shell
    StateSource state;
};

class GtkDialogs;

class DesktopShell {
public:
    // The window is shown at once, with no page yet. An error text when the
    // data folder for the page's storage cannot be made.
    static std::expected<std::unique_ptr<DesktopShell>, std::string> create(DesktopShellOptions options);

    DesktopShell(const DesktopShell&) = delete;
    DesktopShell& operator=(const DesktopShell&) = delete;
    ~DesktopShell();

    // Connects the command channel and loads the start page; until then no
    // page exists that could send a command.
    void start_page(CommandRoute route);

    [[nodiscard]] GtkWindow* window() const { return GTK_WINDOW(window_); }

    // The commands' dialogs over this window's; they live as long as the shell.
    [[nodiscard]] commands::FileDialogs& file_dialogs() const { return *file_dialogs_; }

    // Starts the program again in place of this one, ending the web
    // engine's helper processes first; returns only when that failed, with
    // the reason.
    std::string restart_in_place();

    // What the page's own restart (after an update) runs instead, once the
    // program has more to stop first; it ends in restart_in_place.
    void set_restart(std::function<std::string()> restart);

private:
    explicit DesktopShell(DesktopShellOptions options);

    static void serve_page_file(WebKitURISchemeRequest* request, gpointer self);
    static void serve_data_file(WebKitURISchemeRequest* request, gpointer self);
    static gboolean on_invoke(WebKitUserContentManager* manager, JSCValue* message, WebKitScriptMessageReply* reply,
                              gpointer self);
    static gboolean on_shell_operation(WebKitUserContentManager* manager, JSCValue* message,
                                       WebKitScriptMessageReply* reply, gpointer self);
    static gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                     WebKitPolicyDecisionType type, gpointer self);
    static gboolean on_script_dialog(WebKitWebView* view, WebKitScriptDialog* dialog, gpointer self);
    static gboolean on_print(WebKitWebView* view, WebKitPrintOperation* operation, gpointer self);
    static void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                                          gpointer self);

    [[nodiscard]] bool page_may_call() const;

    DesktopShellOptions options_;
    GtkWidget* window_ = nullptr;
    WebKitWebView* view_ = nullptr;
    WebKitWebContext* context_ = nullptr;
    WebKitUserContentManager* content_ = nullptr;
    std::unique_ptr<GtkDialogs> dialogs_;
    AdmittedPaths admitted_;
    std::unique_ptr<WindowFileDialogs> file_dialogs_;
    std::unique_ptr<ShellOperations> operations_;
    std::unique_ptr<update::Updater> updater_;
    platform::WorkerPool workers_{4};
    std::unique_ptr<CommandChannel> channel_;
    int page_restarts_ = 0;
};

// Runs `work` on the main loop; safe from any thread.
void post_to_main_loop(std::function<void()> work);

}  // namespace shop::shell
