// The window shell on Linux: GTK 3 windows, each with a WebKitGTK 4.1 web
// view that shows the packed page under the app's own origin
// (quiltmark://localhost/), with the bridge and link-opener scripts injected
// and page calls answered through a script message handler with reply.
//
// Start reading at run_shell() at the bottom; GtkApp owns everything a run
// creates. The page's scheme is served by gtk_asset_server, the window keys
// of the configuration are applied by gtk_main_window, the back/forward and
// zoom keys come from gtk_view_input, a lost display ends the program as
// gtk_display_loss says while the session bus's end does not
// (gtk_session_bus), a hung web process is noticed by gtk_hang_watch, and how
// the web engine runs (GPU compositing, the memory check) is engine_settings'
// table.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app_config.h"
#include "bridge.h"
#include "engine_restarts.h"
#include "engine_settings.h"
#include "glib_url.h"
#include "gobject_cast.h"
#include "gtk_asset_server.h"
#include "gtk_display_loss.h"
#include "gtk_hang_watch.h"
#include "gtk_link_opener.h"
#include "gtk_main_window.h"
#include "gtk_session_bus.h"
#include "gtk_view_input.h"
#include "injected_scripts.h"
#include "shell.h"
#include "url_scope.h"
#include "window_registry.h"

namespace qm::shell {
namespace {

#ifdef NDEBUG
constexpr bool debug_build = false;
#else
constexpr bool debug_build = true;
#endif

class GtkApp;

class GtkShellWindow final : public Window {
  public:
    GtkShellWindow(GtkApp& app, std::string label) : app_(app), label_(std::move(label)) {}
    ~GtkShellWindow() override { destroy(); }
    GtkShellWindow(const GtkShellWindow&) = delete;
    GtkShellWindow& operator=(const GtkShellWindow&) = delete;

    std::string_view label() const override { return label_; }
    bool has_web_view() const override { return view_ != nullptr; }
    std::optional<ShellError> set_title(std::string_view title) override {
        if (window_ == nullptr) return ShellError{"the window " + label_ + " is closed"};
        gtk_window_set_title(as<GtkWindow>(window_), std::string(title).c_str());
        return std::nullopt;
    }

    void create(const WindowConfig& config, WebKitWebContext* context,
                const std::vector<const std::string*>& scripts);
    void destroy();

  private:
    static void on_destroy(GtkWidget* widget, gpointer self);
    static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
    static void on_web_process_terminated(WebKitWebView* view,
                                          WebKitWebProcessTerminationReason reason, gpointer self);
    void end_hung_web_process();
    void forget_committed() {
        committed_uri_.clear();
        committed_origin_.clear();
    }
    std::string_view sender_url() const;
    static gboolean on_message(WebKitUserContentManager* manager, JSCValue* value,
                               WebKitScriptMessageReply* reply, gpointer self);
    GObjectPtr<WebKitUserContentManager> page_content(
        const std::vector<const std::string*>& scripts);

    GtkApp& app_;
    std::string label_;
    GtkWidget* window_ = nullptr;
    WebKitWebView* view_ = nullptr;
    std::string committed_uri_;     // the address of the document the view shows
    std::string committed_origin_;  // its origin (url_origin)
    std::string start_url_;         // the app's page, loaded again after a web process end
    GtkHangWatch hang_watch_;
    bool ending_hung_ = false;  // we are ending a hung web process ourselves
};

class GtkApp final : public Application {
  public:
    GtkApp(ShellPlan plan, AppContext context);
    ~GtkApp() override;
    GtkApp(const GtkApp&) = delete;
    GtkApp& operator=(const GtkApp&) = delete;

    Window* window(std::string_view label) override { return windows_.find(label); }

    void create_windows();
    void run_setup() {
        if (plan_.setup) plan_.setup(*this);
    }
    void run_loop() {
        if (windows_.any_open()) g_main_loop_run(loop_);
    }
    void window_closed() {
        if (windows_.closed()) g_main_loop_quit(loop_);
    }
    // A web process ended: true when its page may be loaded again; otherwise
    // the loop ends and run_shell() reports the error.
    bool web_engine_ended();
    const std::optional<ShellError>& failure() const { return failure_; }
    const BridgeEndpoints& endpoints() const { return endpoints_; }

  private:
    void prepare_web_context();

    ShellPlan plan_;
    AppContext context_;
    BridgeEndpoints endpoints_;
    GMainLoop* loop_ = g_main_loop_new(nullptr, FALSE);
    GObjectPtr<WebKitWebContext> web_context_;
    WindowRegistry<GtkShellWindow> windows_;
    EngineRestarts engine_restarts_;
    std::optional<ShellError> failure_;
};

// --- windows ---------------------------------------------------------------

void apply_settings(WebKitWebView* view, const WindowConfig& config) {
    WebKitSettings* settings = webkit_web_view_get_settings(view);
    // Developer tools only where a developer builds the program.
    webkit_settings_set_enable_developer_extras(settings, config.devtools.value_or(debug_build));
    webkit_settings_set_enable_javascript(settings, !config.javascript_disabled);
    engine::apply_view_settings(settings);
    if (config.user_agent) webkit_settings_set_user_agent(settings, config.user_agent->c_str());
    if (config.background_color) {
        const auto& c = *config.background_color;
        GdkRGBA rgba{c.red / 255.0, c.green / 255.0, c.blue / 255.0, c.alpha / 255.0};
        webkit_web_view_set_background_color(view, &rgba);
    }
}

// Each window has its own content manager, so that a message names the one
// web view (and so the page address) it came from.
GObjectPtr<WebKitUserContentManager> GtkShellWindow::page_content(
    const std::vector<const std::string*>& scripts) {
    GObjectPtr<WebKitUserContentManager> content(webkit_user_content_manager_new());
    for (const std::string* source : scripts) {
        // Top frame only: frames inside the page are never given the bridge.
        WebKitUserScript* script =
            webkit_user_script_new(source->c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
        webkit_user_content_manager_add_script(content.get(), script);
        webkit_user_script_unref(script);
    }
    const std::string signal = "script-message-with-reply-received::" + std::string(bridge_channel);
    g_signal_connect(content.get(), signal.c_str(), as_callback(&GtkShellWindow::on_message), this);
    webkit_user_content_manager_register_script_message_handler_with_reply(
        content.get(), std::string(bridge_channel).c_str(), nullptr);
    return content;
}

void GtkShellWindow::create(const WindowConfig& config, WebKitWebContext* context,
                            const std::vector<const std::string*>& scripts) {
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    apply_window_keys(as<GtkWindow>(window_), config);
    const auto content = page_content(scripts);
    view_ = as<WebKitWebView>(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                           "user-content-manager", content.get(), nullptr));
    apply_settings(view_, config);
    if (config.zoom_hotkeys_enabled) {
        connect_zoom_keys(view_);
    }
    gtk_container_add(as<GtkContainer>(window_), as<GtkWidget>(view_));
    connect_history_navigation(window_, view_);
    g_signal_connect(window_, "destroy", as_callback(&GtkShellWindow::on_destroy), this);
    g_signal_connect(view_, "load-changed", as_callback(&GtkShellWindow::on_load_changed), this);
    g_signal_connect(view_, "web-process-terminated",
                     as_callback(&GtkShellWindow::on_web_process_terminated), this);
    start_url_ = std::string(app_origin) + "/" + config.url;
    webkit_web_view_load_uri(view_, start_url_.c_str());
    hang_watch_.start(view_, [this] { end_hung_web_process(); });
    if (config.visible) {
        gtk_widget_show_all(window_);
    } else {
        gtk_widget_show(as<GtkWidget>(view_));
    }
}

void GtkShellWindow::destroy() {
    if (window_ != nullptr) gtk_widget_destroy(window_);  // on_destroy clears the pointers
}

void GtkShellWindow::on_destroy(GtkWidget*, gpointer raw) {
    auto* self = static_cast<GtkShellWindow*>(raw);
    self->hang_watch_.stop();
    self->window_ = nullptr;
    self->view_ = nullptr;
    self->app_.window_closed();
}

void GtkShellWindow::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer raw) {
    if (event != WEBKIT_LOAD_COMMITTED) return;
    const char* uri = webkit_web_view_get_uri(view);
    auto* self = static_cast<GtkShellWindow*>(raw);
    self->committed_uri_ = uri != nullptr ? uri : "";
    self->committed_origin_ = url_origin(self->committed_uri_);
}

// The web process is gone (crashed, killed, out of memory): the view keeps
// its last frame but takes no input and runs no script, so the panel would
// sit there dead. Loading the app's page again starts a new web process, and
// with it the bridge and the page's polling. Whatever the page had navigated
// to, it is the app's own page that comes back. A hung web process that we
// ended ourselves (end_hung_web_process) is brought back the same way, but it
// did not end by itself and does not count towards giving up. Until the new
// page has committed, no message counts as the app's: nothing the old
// process still had on its way acts on a window.
void GtkShellWindow::on_web_process_terminated(WebKitWebView* view,
                                               WebKitWebProcessTerminationReason reason,
                                               gpointer raw) {
    auto* self = static_cast<GtkShellWindow*>(raw);
    if (self->view_ != view) return;
    self->forget_committed();
    const bool ours = reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API && self->ending_hung_;
    self->ending_hung_ = false;
    if (!ours && !self->app_.web_engine_ended()) return;
    self->hang_watch_.restart();
    webkit_web_view_load_uri(view, self->start_url_.c_str());
}

// The web process has been silent for engine_hang_reload_ms and left the
// watch's question unanswered: it is ended and the page loaded in a new one
// (on_web_process_terminated). What the user did meanwhile (the clicks
// queued for the hung process) ends with it, and is never applied to
// whatever window is in front when the process would have woken up.
void GtkShellWindow::end_hung_web_process() {
    if (view_ == nullptr) return;
    std::fprintf(stderr,
                 "quiltmark: the web process has not answered for %lld s; loading the "
                 "page again in a new one\n",
                 static_cast<long long>(engine_hang_reload_ms / 1000));
    ending_hung_ = true;
    forget_committed();
    webkit_web_view_terminate_web_process(view_);
}

// WebKitGTK does not say which document posted a message, so the sender is
// judged by the view: the document it has committed to, and the address it
// shows now, which moves ahead of the commit as soon as a navigation starts.
// A message counts as from a page only while both have the same origin, so
// neither a page being left nor one not yet committed can speak for the app.
// Mostly the two are the same address, and no origin is computed.
std::string_view GtkShellWindow::sender_url() const {
    const char* uri = view_ != nullptr ? webkit_web_view_get_uri(view_) : nullptr;
    const std::string_view current = uri != nullptr ? uri : "";
    if (current == committed_uri_ || url_has_origin(current, committed_origin_))
        return committed_uri_;
    return {};
}

gboolean GtkShellWindow::on_message(WebKitUserContentManager*, JSCValue* value,
                                    WebKitScriptMessageReply* reply, gpointer raw) {
    auto* self = static_cast<GtkShellWindow*>(raw);
    self->hang_watch_.heard();
    if (self->view_ == nullptr || !jsc_value_is_string(value)) {
        webkit_script_message_reply_return_error_message(reply, "malformed bridge message");
        return TRUE;
    }
    // route_bridge_message() checks the sender's origin against the app's.
    const std::string_view sender = self->sender_url();
    // As bytes with their length: a C string would end at a NUL the page put
    // inside, and the reader would never see what follows it.
    GBytes* bytes = jsc_value_to_string_as_bytes(value);
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    const std::string_view text = data != nullptr ? std::string_view(data, size) : "";
    // One pointer for the reply function to hold, so that it keeps it in
    // place rather than on the heap.
    struct Answer {
        JSCContext* js;
        WebKitScriptMessageReply* reply;
        bool given = false;
    } answer{jsc_value_get_context(value), reply};
    // Nothing may unwind through WebKit's C frames: a command that throws
    // (out of memory, say) is answered as failed instead.
    try {
        route_bridge_message(
            self->app_.endpoints(), sender, text, [to = &answer](std::string reply_text) {
                JSCValue* result = jsc_value_new_string(to->js, reply_text.c_str());
                webkit_script_message_reply_return_value(to->reply, result);
                g_object_unref(result);
                to->given = true;
            });
    } catch (...) {
    }
    g_bytes_unref(bytes);
    // Only a message without a readable id is left; the page script never
    // sends one, but WebKit's reply must still be used once.
    if (!answer.given)
        webkit_script_message_reply_return_error_message(reply, "malformed bridge message");
    return TRUE;
}

// --- the app ---------------------------------------------------------------

GtkApp::GtkApp(ShellPlan plan, AppContext context)
    : plan_(std::move(plan)), context_(std::move(context)) {
    endpoints_ = Builder::endpoints_for(plan_, std::string(app_origin), context_, glib_uri_scheme);
    set_default_icon(context_.default_icon);
    prepare_web_context();
}

GtkApp::~GtkApp() {
    windows_.clear();  // destroys the windows while the loop and context still exist
    g_main_loop_unref(loop_);
}

void GtkApp::prepare_web_context() {
    // The web view keeps its own data (cache, storage) under the app's
    // identifier, apart from any other WebKitGTK program of the user.
    const std::string data_dir =
        std::string(g_get_user_data_dir()) + "/" + context_.config.identifier;
    const std::string cache_dir =
        std::string(g_get_user_cache_dir()) + "/" + context_.config.identifier;
    GObjectPtr<WebKitWebsiteDataManager> data(
        webkit_website_data_manager_new("base-data-directory", data_dir.c_str(),
                                        "base-cache-directory", cache_dir.c_str(), nullptr));
    web_context_.reset(engine::new_web_context(data.get()));
    serve_app_scheme(web_context_.get(), context_.assets);
}

bool GtkApp::web_engine_ended() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    if (engine_restarts_.allow_restart(
            std::chrono::duration_cast<std::chrono::milliseconds>(now).count()))
        return true;
    if (!failure_) failure_ = ShellError{std::string(engine_gave_up_text)};
    g_main_loop_quit(loop_);
    return false;
}

void GtkApp::create_windows() {
    const auto scripts = injected_scripts(context_, plan_.link_opener.has_value());
    for (const WindowConfig& config : context_.config.windows) {
        if (!config.create) continue;
        auto window = std::make_unique<GtkShellWindow>(*this, config.label);
        windows_.opened();
        window->create(config, web_context_.get(), scripts);
        windows_.add(std::move(window));
    }
}

}  // namespace

std::optional<ShellError> run_shell(ShellPlan plan, AppContext context) {
    // The panel is an X11 client everywhere, through XWayland on a Wayland
    // desktop: the compositor backends see and move XWayland windows as
    // well as native ones, and the X11 window control, the fallback on
    // Wayland desktops other than Plasma and GNOME, needs an X11 display.
    gdk_set_allowed_backends("x11");
    keep_running_when_session_bus_ends();
    if (!gtk_init_check(nullptr, nullptr)) {
        return ShellError{"failed to initialise GTK: cannot open the display"};
    }
    exit_when_display_lost();
    GtkApp app(std::move(plan), std::move(context));
    app.create_windows();
    app.run_setup();
    app.run_loop();
    return app.failure();
}

}  // namespace qm::shell
