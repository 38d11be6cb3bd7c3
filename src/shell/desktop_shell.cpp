// The GTK and WebKit side of the window; everything that can run without a
// display lives in the files beside it.
#include "shell/desktop_shell.hpp"

#include <exception>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "platform/folders.hpp"
#include "platform/panic_log.hpp"
#include "platform/process_restart.hpp"
#include "shell/data_files.hpp"
#include "shell/script_values.hpp"

namespace shop::shell {

// The page's side of the channel, put in place before any of the page's own
// scripts run. It keeps its own reference to the message handlers, so a page
// script that replaces window.webkit cannot redirect the program's messages.
// A rejection always carries the plain error text.
constexpr const char* page_bridge_script = R"js((() => {
  if (window.__velmor) return;
  const handlers = window.webkit.messageHandlers;
  const invokeHandler = handlers.invoke;
  const shellHandler = handlers.shell;
  const text = (error) => (error && typeof error.message === "string" ? error.message : String(error));
  const send = (handler, message) =>
    handler.postMessage(message).catch((error) => {
      throw text(error);
    });
  Object.defineProperty(window, "__velmor", {
    value: Object.freeze({
      invoke(command, args) {
        return send(invokeHandler, { command, args: args ?? {} });
      },
      shell(op, args) {
        return send(shellHandler, { op, args: args ?? {} });
      },
      convertFileSrc(path) {
        return "asset://localhost/" + encodeURIComponent(path);
      },
    }),
    writable: false,
    configurable: false,
  });
})();
)js";

namespace {

// serve_page_file and serve_data_file answer 404 when path_at_origin finds no path for the
// request's address under these origins.
constexpr std::string_view page_origin = "app://localhost";
constexpr std::string_view data_origin = "asset://localhost";
// The rejection text for a message sent while the view shows a page that is_program_page refuses,
// or, for invoke, before start_page has made the channel.
constexpr std::string_view refused_caller_text = "this page may not call the program";

// Answers one page message, later if need be: holds the page's reply and the
// script context the reply value is made in until the answer is given.
class PendingReply {
public:
    // Takes its own references to the reply and to the message's script context, so both stay
    // valid when the answer comes after the signal handler has returned. The destructor drops
    // both.
    PendingReply(WebKitScriptMessageReply* reply, JSCValue* message)
        : reply_(webkit_script_message_reply_ref(reply)),
          context_(JSC_CONTEXT(g_object_ref(jsc_value_get_context(message)))) {}
    PendingReply(const PendingReply&) = delete;
    PendingReply& operator=(const PendingReply&) = delete;
    ~PendingReply() {
        webkit_script_message_reply_unref(reply_);
        g_object_unref(context_);
    }

    // A failed reply becomes a rejection carrying its plain text. A successful one is turned into
    // a script value in the message's context, and a failed conversion is also a rejection.
    void answer(const json::Reply& reply) const {
        if (!reply.ok) {
            webkit_script_message_reply_return_error_message(reply_, reply.text.c_str());
            return;
        }
        auto value = reply_value(context_, reply.text);
        if (!value) {
            webkit_script_message_reply_return_error_message(reply_, value.error().c_str());
            return;
        }
        webkit_script_message_reply_return_value(reply_, *value);
        // The reference reply_value handed back is dropped once the value has been given to the
        // reply.
        g_object_unref(*value);
    }

private:
    WebKitScriptMessageReply* reply_;
    JSCContext* context_;
};

// The response is built from a copy of the body, because g_bytes_new copies the bytes, so the
// string may go once this returns. The code's own references to the response, stream and bytes are
// released after the request is finished.
void finish_request(WebKitURISchemeRequest* request, int status, const std::string& content_type,
                    const std::string& body, const std::vector<Header>& headers) {
    GBytes* bytes = g_bytes_new(body.data(), body.size());
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(body.size()));
    webkit_uri_scheme_response_set_status(response, static_cast<guint>(status), nullptr);
    webkit_uri_scheme_response_set_content_type(response, content_type.c_str());
    // Once headers are given this way the view takes the content type from
    // them too, so it is always among them.
    SoupMessageHeaders* soup_headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (const auto& [name, value] : headers) soup_message_headers_append(soup_headers, name.c_str(), value.c_str());
    webkit_uri_scheme_response_set_http_headers(response, soup_headers);  // takes the headers
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

// Refusals go out as UTF-8 plain text. The type is also put in the header list, as finish_request
// needs.
void finish_text(WebKitURISchemeRequest* request, int status, const std::string& text) {
    const std::string type = "text/plain; charset=utf-8";
    finish_request(request, status, type, text, {{"Content-Type", type}});
}

// Each extension is added as written and, when different, in ASCII capitals, so a name in all
// capitals matches too. "png" gives "*.png" and "*.PNG", while "PNG" or "7z" stays a single
// pattern.
void add_filters(GtkFileChooser* chooser, const std::vector<FileFilter>& filters) {
    for (const auto& filter : filters) {
        GtkFileFilter* gtk_filter = gtk_file_filter_new();
        gtk_file_filter_set_name(gtk_filter, filter.name.c_str());
        for (const auto& extension : filter.extensions) {
            gtk_file_filter_add_pattern(gtk_filter, fmt::format("*.{}", extension).c_str());
            std::string upper = extension;
            for (char& c : upper) {
                if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
            }
            if (upper != extension) gtk_file_filter_add_pattern(gtk_filter, fmt::format("*.{}", upper).c_str());
        }
        gtk_file_chooser_add_filter(chooser, gtk_filter);  // takes the floating reference
    }
}

// Carries the callback to the response handler as the signal's user data. The handler takes
// ownership and deletes it.
struct ChooserCall {
    PathChosen chosen;
};

// Gives a path only for Accept with a filename, and none otherwise. The dialog, owned since
// gtk_file_chooser_native_new, is released before the callback runs, so the callback must not use
// it.
void on_chooser_response(GtkNativeDialog* dialog, gint response, gpointer data) {
    std::unique_ptr<ChooserCall> call(static_cast<ChooserCall*>(data));
    std::optional<std::string> path;
    if (response == GTK_RESPONSE_ACCEPT) {
        if (gchar* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
            path = name;
            g_free(name);
        }
    }
    g_object_unref(dialog);
    call->chosen(std::move(path));
}

struct QuestionCall {
    std::function<void(bool)> answered;
};

// Only the OK button counts as yes; Cancel, or closing the dialog any other way, answers false.
// The dialog is destroyed before the answer is passed on.
void on_question_response(GtkDialog* dialog, gint response, gpointer data) {
    std::unique_ptr<QuestionCall> call(static_cast<QuestionCall*>(data));
    gtk_widget_destroy(GTK_WIDGET(dialog));
    call->answered(response == GTK_RESPONSE_OK);
}

// The work area of the monitor the window opens on: the primary one, or the
// first where none is marked primary.
std::optional<WindowSize> work_area() {
    // With no display, no monitor or an empty work area there is no result, and opening_size
    // decides without one.
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr) return std::nullopt;
    GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
    if (monitor == nullptr && gdk_display_get_n_monitors(display) > 0) monitor = gdk_display_get_monitor(display, 0);
    if (monitor == nullptr) return std::nullopt;
    GdkRectangle area{};
    gdk_monitor_get_workarea(monitor, &area);
    if (area.width <= 0 || area.height <= 0) return std::nullopt;
    return WindowSize{area.width, area.height};
}

}  // namespace

// The shell operations' view of the desktop, over GTK's own dialogs.
class GtkDialogs final : public DesktopDialogs {
public:
    GtkDialogs(GtkWindow* parent, std::string title, std::vector<std::string> arguments)
        : parent_(parent), title_(std::move(title)), arguments_(std::move(arguments)) {
        // Read now: once an update has replaced the file, /proc/self/exe names
        // the old, deleted one, and the restart must start the new.
        std::error_code ignored;
        program_ = std::filesystem::read_symlink("/proc/self/exe", ignored).string();
        // When the link cannot be read, the restart falls back to the link's own path.
        if (program_.empty()) program_ = "/proc/self/exe";
    }

    void choose_file_to_open(std::vector<FileFilter> filters, PathChosen chosen) override {
        GtkFileChooserNative* dialog =
            gtk_file_chooser_native_new("Open", parent_, GTK_FILE_CHOOSER_ACTION_OPEN, "_Open", "_Cancel");
        add_filters(GTK_FILE_CHOOSER(dialog), filters);
        run_chooser(dialog, std::move(chosen));
    }

    // A suggested "/home/u/report.csv" opens in "/home/u" with the name "report.csv"; a relative
    // suggestion sets only the name. Overwriting an existing file asks first.
    void choose_file_to_save(std::optional<std::string> suggested, std::vector<FileFilter> filters,
                             PathChosen chosen) override {
        GtkFileChooserNative* dialog =
            gtk_file_chooser_native_new("Save", parent_, GTK_FILE_CHOOSER_ACTION_SAVE, "_Save", "_Cancel");
        gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(dialog), TRUE);
        if (suggested) {
            const std::filesystem::path path(*suggested);
            if (path.is_absolute() && path.has_parent_path()) {
                gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog), path.parent_path().c_str());
            }
            gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(dialog), path.filename().c_str());
        }
        add_filters(GTK_FILE_CHOOSER(dialog), filters);
        run_chooser(dialog, std::move(chosen));
    }

    // Modal but not blocking: this returns at once, and the dialog destroys itself on any
    // response.
    void show_message(std::string text) override {
        GtkWidget* dialog = message_dialog(GTK_MESSAGE_INFO, GTK_BUTTONS_OK, text);
        g_signal_connect(dialog, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
        gtk_widget_show(dialog);
    }

    void ask(std::string text, std::function<void(bool)> answered) override {
        GtkWidget* dialog = message_dialog(GTK_MESSAGE_QUESTION, GTK_BUTTONS_OK_CANCEL, text);
        g_signal_connect(dialog, "response", G_CALLBACK(on_question_response),
                         new QuestionCall{std::move(answered)});
        gtk_widget_show(dialog);
    }

    // The page's restart after an update goes the program's way when it has
    // one, so the network server is stopped first there too.
    std::string restart() override {
        // With no restart given through set_restart, the program restarts itself in place with the
        // path and arguments stored at construction.
        if (restart_) return restart_();
        return restart_in_place();
    }

    std::string restart_in_place() { return platform::restart_in_place(program_, arguments_); }

    void set_restart(std::function<std::string()> restart) { restart_ = std::move(restart); }

private:
    // The "%s" format keeps the text from being read as a format string, so a message with a
    // percent sign shows as written. Destroy-with-parent removes the dialog along with the window.
    GtkWidget* message_dialog(GtkMessageType type, GtkButtonsType buttons, const std::string& text) const {
        GtkWidget* dialog = gtk_message_dialog_new(parent_, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT), type,
                                                   buttons, "%s", text.c_str());
        gtk_window_set_title(GTK_WINDOW(dialog), title_.c_str());
        return dialog;
    }

    // Showing returns at once. The answer arrives through on_chooser_response, which owns the
    // ChooserCall made here.
    static void run_chooser(GtkFileChooserNative* dialog, PathChosen chosen) {
        gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
        g_signal_connect(dialog, "response", G_CALLBACK(on_chooser_response), new ChooserCall{std::move(chosen)});
        gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
    }

    GtkWindow* parent_;
    std::string title_;
    std::vector<std::string> arguments_;
    // Fixed at construction. restart_ stays empty until set_restart supplies the program's own
    // restart.
    std::string program_;
    std::function<std::string()> restart_;
};

namespace {

// The icon at every size the desktop may ask for; it picks the nearest.
// They come with the interface's files, so the program carries them.
void set_window_icons(GtkWindow* window, const AssetSource* assets) {
    // Without the interface's files there are no icons, and the desktop's default icon is kept.
    if (assets == nullptr) return;
    GList* icons = nullptr;
    for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
        const auto compressed = assets->find(fmt::format("/icons/{0}x{0}.png", size));
        if (!compressed) continue;
        // Each icon is decompressed with a limit of 1 << 20, that is 1,048,576 bytes. A missing,
        // oversized or undecodable size is skipped and the rest are still set.
        auto png = decode_brotli(*compressed, std::size_t{1} << 20);
        if (!png) continue;
        GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
        if (loader == nullptr) continue;
        // The loader is closed on both paths, as it expects before its last reference goes. Only a
        // fully written and closed loader yields a picture, and the list takes its own reference
        // because the loader's is dropped next.
        if (gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(png->data()), png->size(), nullptr) &&
            gdk_pixbuf_loader_close(loader, nullptr)) {
            if (GdkPixbuf* icon = gdk_pixbuf_loader_get_pixbuf(loader)) icons = g_list_append(icons, g_object_ref(icon));
        } else {
            gdk_pixbuf_loader_close(loader, nullptr);
        }
        g_object_unref(loader);
    }
    if (icons == nullptr) return;
    // The window takes its own references to the pictures, so the list and the references it holds
    // are freed here.
    gtk_window_set_icon_list(window, icons);
    g_list_free_full(icons, g_object_unref);
}

}  // namespace

// Hands work to the default main context: queued when called from another thread, or run before
// this returns when the caller already owns that context. The work is held on the heap and deleted
// by the destroy function after its single run.
void post_to_main_loop(std::function<void()> work) {
    g_main_context_invoke_full(
        nullptr, G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            // Nothing thrown may unwind into the main loop's C frames.
            try {
                (*static_cast<std::function<void()>*>(data))();
            } catch (...) {
                platform::record_task_failure("main loop task", std::current_exception());
            }
            return G_SOURCE_REMOVE;
        },
        new std::function<void()>(std::move(work)),
        [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

DesktopShell::DesktopShell(DesktopShellOptions options) : options_(std::move(options)) {}

// The process ends without unwinding the window (nothing of the program's
// own runs at exit); this only lets a test or a tool drop a shell it made.
DesktopShell::~DesktopShell() {
    // The window goes first, taking the view with it. The content manager and the context the view
    // used are released after it.
    if (window_ != nullptr) gtk_widget_destroy(window_);
    if (content_ != nullptr) g_object_unref(content_);
    if (context_ != nullptr) g_object_unref(context_);
}

std::expected<std::unique_ptr<DesktopShell>, std::string> DesktopShell::create(DesktopShellOptions options) {
    // Both folders are made private before anything else. A failure stops creation, and the
    // message names the folder.
    const std::filesystem::path storage = options.data_folder / "webview";
    for (const auto& folder : {options.data_folder, storage}) {
        if (auto made = platform::create_private_folder(folder); !made) {
            return std::unexpected(fmt::format("cannot create {}: {}", folder.string(), made.error()));
        }
    }

    std::unique_ptr<DesktopShell> shell(new DesktopShell(std::move(options)));
    const AppConfiguration& configuration = shell->options_.configuration;
    const WindowConfiguration& window = configuration.window;

    // Kept on disk, per origin, so the page's preferences survive a restart.
    const std::string data_directory = (storage / "data").string();
    const std::string cache_directory = (storage / "cache").string();
    // Private browsing keeps nothing on disk; otherwise data and cache live under the webview
    // folder. The context keeps the manager, so this reference is dropped.
    WebKitWebsiteDataManager* data_manager =
        window.private_browsing ? webkit_website_data_manager_new_ephemeral()
                                : webkit_website_data_manager_new("base-data-directory", data_directory.c_str(),
                                                                  "base-cache-directory", cache_directory.c_str(),
                                                                  nullptr);
    shell->context_ = webkit_web_context_new_with_website_data_manager(data_manager);
    g_object_unref(data_manager);

    const std::string page_scheme(configuration.page_scheme);
    const std::string file_scheme(configuration.file_scheme);
    // Both scheme handlers get the shell as user data with no release function, so the shell must
    // outlive the context; the destructor drops the context last.
    webkit_web_context_register_uri_scheme(shell->context_, page_scheme.c_str(), serve_page_file, shell.get(),
                                           nullptr);
    webkit_web_context_register_uri_scheme(shell->context_, file_scheme.c_str(), serve_data_file, shell.get(),
                                           nullptr);
    // A secure context for the page (the clipboard and the like need one);
    // CORS-enabled so that its module script and fetches are allowed.
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(shell->context_);
    // Only the page scheme is CORS-enabled; the file scheme is just marked secure.
    webkit_security_manager_register_uri_scheme_as_secure(security, page_scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, page_scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_secure(security, file_scheme.c_str());

    shell->content_ = webkit_user_content_manager_new();
    // The trailing "*" makes the allow list a prefix match. The bridge goes only into the top
    // frame of a page whose address starts with the start address.
    const std::string allowed_pages = fmt::format("{}*", configuration.start_address);
    const gchar* const allow_list[] = {allowed_pages.c_str(), nullptr};
    WebKitUserScript* bridge = webkit_user_script_new(page_bridge_script, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list,
                                                      nullptr);
    webkit_user_content_manager_add_script(shell->content_, bridge);
    webkit_user_script_unref(bridge);
    // The signal's detail matches the handler's name, so messages posted to invoke and to shell
    // each reach their own function. Both handlers are registered in the default script world.
    g_signal_connect(shell->content_, "script-message-with-reply-received::invoke", G_CALLBACK(on_invoke),
                     shell.get());
    g_signal_connect(shell->content_, "script-message-with-reply-received::shell", G_CALLBACK(on_shell_operation),
                     shell.get());
    webkit_user_content_manager_register_script_message_handler_with_reply(shell->content_, "invoke", nullptr);
    webkit_user_content_manager_register_script_message_handler_with_reply(shell->content_, "shell", nullptr);

    // The view is built on the context and content manager made above, so the schemes, the bridge
    // and the message handlers all apply to it.
    shell->view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", shell->context_,
                                                "user-content-manager", shell->content_, nullptr));
    WebKitSettings* settings = webkit_web_view_get_settings(shell->view_);
    webkit_settings_set_enable_developer_extras(settings, window.developer_tools ? TRUE : FALSE);
    // Keyboard zoom stays off: the view has no zoom shortcuts of its own.
    g_signal_connect(shell->view_, "decide-policy", G_CALLBACK(on_decide_policy), shell.get());
    g_signal_connect(shell->view_, "script-dialog", G_CALLBACK(on_script_dialog), shell.get());
    g_signal_connect(shell->view_, "print", G_CALLBACK(on_print), shell.get());
    g_signal_connect(shell->view_, "web-process-terminated", G_CALLBACK(on_web_process_terminated), shell.get());

    shell->window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    const std::string title(window.title);
    gtk_window_set_title(GTK_WINDOW(shell->window_), title.c_str());
    gtk_window_set_role(GTK_WINDOW(shell->window_), std::string(window.label).c_str());
    set_window_icons(GTK_WINDOW(shell->window_), shell->options_.assets);
    const WindowSize size = opening_size(window, work_area());
    gtk_window_set_default_size(GTK_WINDOW(shell->window_), size.width, size.height);
    gtk_window_set_resizable(GTK_WINDOW(shell->window_), window.resizable ? TRUE : FALSE);
    // The minimum is the view's, so it bounds the inner size, not the frame.
    gtk_widget_set_size_request(GTK_WIDGET(shell->view_), window.minimum_width, window.minimum_height);
    gtk_container_add(GTK_CONTAINER(shell->window_), GTK_WIDGET(shell->view_));
    if (window.maximized) gtk_window_maximize(GTK_WINDOW(shell->window_));
    // The last window closing ends the loop, and with it the program.
    g_signal_connect(shell->window_, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

    // dialogs_ must exist before file_dialogs_ and operations_, which are given it and admitted_
    // by reference.
    shell->dialogs_ = std::make_unique<GtkDialogs>(GTK_WINDOW(shell->window_), title, shell->options_.arguments);
    shell->file_dialogs_ = std::make_unique<WindowFileDialogs>(*shell->dialogs_, shell->admitted_, post_to_main_loop);
    shell->operations_ = std::make_unique<ShellOperations>(*shell->dialogs_, shell->admitted_,
                                                           configuration.shell_operations,
                                                           std::string(configuration.version));
    shell->updater_ = std::make_unique<update::Updater>(update::build_updater_settings(std::string(configuration.version)));
    // A check or a download may take minutes; it runs on a worker, and its
    // answer goes back to the page from the main loop.
    shell->operations_->offer_updates(*shell->updater_, [shell = shell.get()](std::function<json::Reply()> work,
                                                                             std::function<void(json::Reply)> done) {
        // The reply sits in a shared pointer so that the posted, non-mutable lambda can still move
        // it into done, which then runs on the main loop.
        shell->workers_.submit("update", [work = std::move(work), done = std::move(done)]() mutable {
            auto reply = std::make_shared<json::Reply>(work());
            post_to_main_loop([done = std::move(done), reply] { done(std::move(*reply)); });
        });
    });
    gtk_widget_show_all(shell->window_);
    gtk_widget_grab_focus(GTK_WIDGET(shell->view_));
    return shell;
}

std::string DesktopShell::restart_in_place() { return dialogs_->restart_in_place(); }

void DesktopShell::set_restart(std::function<std::string()> restart) { dialogs_->set_restart(std::move(restart)); }

// The channel is made before the load so the page's first invoke finds it; until then on_invoke
// refuses every call.
void DesktopShell::start_page(CommandRoute route) {
    channel_ = std::make_unique<CommandChannel>(*route.dispatcher, std::move(route.state), workers_,
                                                post_to_main_loop);
    webkit_web_view_load_uri(view_, std::string(options_.configuration.start_address).c_str());
}

// Checks the address the view shows now, so a message sent while any other page is loaded is
// refused.
bool DesktopShell::page_may_call() const {
    const gchar* address = webkit_web_view_get_uri(view_);
    return address != nullptr && is_program_page(address);
}

// A request outside page_origin, or a shell without the interface's files, gets 404. Anything else
// is answered by serve_asset with the configured content security policy.
void DesktopShell::serve_page_file(WebKitURISchemeRequest* request, gpointer self) {
    const auto& shell = *static_cast<DesktopShell*>(self);
    const auto path = path_at_origin(webkit_uri_scheme_request_get_uri(request), page_origin);
    if (!path || shell.options_.assets == nullptr) {
        finish_text(request, 404, "not found");
        return;
    }
    const AssetResponse response =
        serve_asset(*path, *shell.options_.assets, shell.options_.configuration.content_security_policy);
    finish_request(request, response.status, response.content_type, response.body, response.headers);
}

// A refusal keeps the status read_data_file chose, such as 403 for a file outside the data folder
// or 413 for one over file_scheme_limit.
void DesktopShell::serve_data_file(WebKitURISchemeRequest* request, gpointer self) {
    const auto& shell = *static_cast<DesktopShell*>(self);
    const auto path = path_at_origin(webkit_uri_scheme_request_get_uri(request), data_origin);
    if (!path) {
        finish_text(request, 404, "not found");
        return;
    }
    auto file = read_data_file(shell.options_.data_folder, *path, shell.options_.configuration.file_scheme_limit);
    if (!file) {
        finish_text(request, file.error().status, file.error().text);
        return;
    }
    finish_request(request, 200, file->content_type, file->bytes, {{"Content-Type", file->content_type}});
}

// Every path returns TRUE, which tells WebKit the reply is taken care of. The call is either
// answered here or handed to the channel, whose callback keeps PendingReply alive through its copy
// of the shared pointer. An exception is recorded and answered as a failure, so the page's promise
// still settles.
gboolean DesktopShell::on_invoke(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                                 gpointer self) {
    auto& shell = *static_cast<DesktopShell*>(self);
    auto pending = std::make_shared<PendingReply>(reply, message);
    try {
        if (!shell.page_may_call() || !shell.channel_) {
            pending->answer(json::failure_reply(std::string(refused_caller_text)));
            return TRUE;
        }
        auto text = value_json(message);
        if (!text) {
            pending->answer(json::failure_reply(std::move(text.error())));
            return TRUE;
        }
        shell.channel_->invoke(*text, [pending](const json::Reply& answer) { pending->answer(answer); });
    } catch (...) {
        platform::record_task_failure("command channel", std::current_exception());
        pending->answer(json::failure_reply("the command could not be run"));
    }
    return TRUE;
}

// Works like on_invoke but needs no command channel. The message is read with "op" as the key of
// the operation's name, matching what the bridge script's shell() sends.
gboolean DesktopShell::on_shell_operation(WebKitUserContentManager*, JSCValue* message,
                                          WebKitScriptMessageReply* reply, gpointer self) {
    auto& shell = *static_cast<DesktopShell*>(self);
    auto pending = std::make_shared<PendingReply>(reply, message);
    try {
        if (!shell.page_may_call()) {
            pending->answer(json::failure_reply(std::string(refused_caller_text)));
            return TRUE;
        }
        auto text = value_json(message);
        if (!text) {
            pending->answer(json::failure_reply(std::move(text.error())));
            return TRUE;
        }
        auto request = read_channel_message(*text, "op");
        if (!request) {
            pending->answer(json::failure_reply(std::move(request.error())));
            return TRUE;
        }
        shell.operations_->run(request->name, request->arguments,
                               [pending](const json::Reply& answer) { pending->answer(answer); });
    } catch (...) {
        platform::record_task_failure("shell operation", std::current_exception());
        pending->answer(json::failure_reply("the shell operation could not be run"));
    }
    return TRUE;
}

// Other decision types, such as responses, return FALSE and get WebKit's default handling.
gboolean DesktopShell::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                        WebKitPolicyDecisionType type, gpointer) {
    // The window shows the program's own pages and nothing else: no other
    // site, and no second window.
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
        WebKitNavigationAction* action =
            webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        const gchar* address = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        if (address == nullptr || !is_program_page(address)) {
            webkit_policy_decision_ignore(decision);
            return TRUE;
        }
    }
    return FALSE;
}

// A confirm is answered later, so the dialog gets an extra reference. The callback sets the
// result, closes the dialog and drops that reference. Prompts and other kinds fall through to
// WebKit's own handling.
gboolean DesktopShell::on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer self) {
    auto& shell = *static_cast<DesktopShell*>(self);
    const std::string message = webkit_script_dialog_get_message(dialog);
    switch (webkit_script_dialog_get_dialog_type(dialog)) {
        case WEBKIT_SCRIPT_DIALOG_ALERT:
            // Handled here, so the page's alert returns at once.
            shell.dialogs_->show_message(message);
            return TRUE;
        case WEBKIT_SCRIPT_DIALOG_CONFIRM: {
            webkit_script_dialog_ref(dialog);
            shell.dialogs_->ask(message, [dialog](bool ok) {
                webkit_script_dialog_confirm_set_confirmed(dialog, ok ? TRUE : FALSE);
                webkit_script_dialog_close(dialog);
                webkit_script_dialog_unref(dialog);
            });
            return TRUE;
        }
        default:
            return FALSE;
    }
}

// Returning TRUE replaces WebKit's own print handling with a dialog parented to the shell's
// window.
gboolean DesktopShell::on_print(WebKitWebView*, WebKitPrintOperation* operation, gpointer self) {
    const auto& shell = *static_cast<DesktopShell*>(self);
    webkit_print_operation_run_dialog(operation, shell.window());
    return TRUE;
}

void DesktopShell::on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                                             gpointer self) {
    // A crashed page would leave an empty window; start the interface again,
    // but not forever when the page cannot run at all.
    auto& shell = *static_cast<DesktopShell*>(self);
    // The count is never reset, so at most five reloads happen over the shell's life. A sixth
    // crash, or an end requested through the API, leaves the view as it is.
    if (reason != WEBKIT_WEB_PROCESS_TERMINATED_BY_API && shell.page_restarts_ < 5) {
        ++shell.page_restarts_;
        webkit_web_view_reload(view);
    }
}

}  // namespace shop::shell
