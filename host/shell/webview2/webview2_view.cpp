// The WebView2 web view: see webview2_view.h. Start at webview2_factory(),
// then State::set_up_page(), where the page is wired to the shell, and
// State::on_process_failed(), where a dead or hung engine is brought back.
#include "webview2_view.h"

#include <shlwapi.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app_request.h"
#include "com_callback.h"
#include "engine_restarts.h"
#include "missing_runtime_dialog.h"
#include "renderer_hang.h"
#include "runtime_discovery.h"
#include "url_scope.h"
#include "webview2_abi.h"
#include "wide_text.h"

namespace qm::wv2 {
namespace {

// What the loader answers when it finds no runtime.
const HRESULT runtime_not_found = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);

std::string hresult_text(HRESULT result) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(result));
    return text;
}

std::int64_t monotonic_ms() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
}

#ifdef NDEBUG
constexpr bool debug_build = false;
#else
constexpr bool debug_build = true;
#endif

// "The app should retry CreateCoreWebView2Controller upon failure, unless the
// error code is HRESULT_FROM_WIN32(ERROR_INVALID_STATE)", from a new
// environment (CreateCoreWebView2Controller). Bounded: a runtime that keeps
// failing is a start-up failure after this many retries.
constexpr int max_controller_retries = 3;

// COM identity: only the IUnknown pointers of two interface pointers tell
// whether they are the same object (IUnknown::QueryInterface).
bool same_object(IUnknown* a, IUnknown* b) {
    if (a == b) return true;
    if (!a || !b) return false;
    ComPtr<IUnknown> identity_a;
    ComPtr<IUnknown> identity_b;
    if (FAILED(a->QueryInterface(IID_IUnknown,
                                 reinterpret_cast<void**>(identity_a.ReleaseAndGetAddressOf()))) ||
        FAILED(b->QueryInterface(IID_IUnknown,
                                 reinterpret_cast<void**>(identity_b.ReleaseAndGetAddressOf()))))
        return false;
    return identity_a.Get() == identity_b.Get();
}

// Everything the asynchronous callbacks need. The callbacks hold it weakly:
// a window closed before the runtime answers simply drops the answer.
class State : public std::enable_shared_from_this<State> {
  public:
    State(HWND window, PageSetup page, FailFn fail, RuntimeAccess runtime, std::wstring data_folder)
        : window_(window),
          page_(std::move(page)),
          fail_(std::move(fail)),
          runtime_(runtime),
          data_folder_(std::move(data_folder)) {}

    // Creates the environment, then the controller and the page.
    HRESULT start();
    void set_bounds(const RECT& bounds) {
        bounds_ = bounds;
        if (controller_) controller_->put_Bounds(bounds_);
    }
    void focus() {
        if (controller_) controller_->MoveFocus(MoveFocusReason::programmatic);
    }
    void parent_moved() {
        if (controller_) controller_->NotifyParentWindowPositionChanged();
    }
    void set_visible(bool visible) {
        if (visible == visible_) return;
        visible_ = visible;
        if (controller_) controller_->put_IsVisible(visible_ ? TRUE : FALSE);
    }
    void close() {
        ++generation_;  // late answers about this web view reach nothing
        if (controller_) controller_->Close();
        web_view_.Reset();
        controller_.Reset();
        environment_.Reset();
    }

  private:
    // Wraps a member as a handler that does nothing once the state is gone.
    template <typename Interface, typename... Args>
    ComPtr<Interface> handler(const IID& iid, HRESULT (State::*member)(Args...)) {
        return make_callback<Interface>(iid,
                                        [weak = weak_from_this(), member](Args... args) -> HRESULT {
                                            const std::shared_ptr<State> self = weak.lock();
                                            return self ? (self.get()->*member)(args...) : S_OK;
                                        });
    }

    // Called from the runtime's completion handlers, where no modal UI may
    // run: the dialog (when the runtime is missing) and the failure, which
    // ends the loop, follow from the message loop, in that order.
    void report(HRESULT result, const char* what) {
        shell::ShellError error{std::string("failed to ") + what + ": " + hresult_text(result)};
        const bool missing = result == runtime_not_found;
        const bool posted =
            post_to_loop(window_, [weak = weak_from_this(), missing, error]() mutable {
                if (const auto self = weak.lock()) self->fail_now(missing, std::move(error));
            });
        if (!posted) fail_(std::move(error));
    }
    void fail_now(bool missing_runtime, shell::ShellError error) {
        if (missing_runtime) {
            runtime_.show_dialog(window_);
            error.user_told = true;
        }
        fail_(std::move(error));
    }
    void give_up() { fail_(shell::ShellError{std::string(engine_gave_up_text)}); }
    // From the loop: a new environment from the runtime installed now.
    void start_again(const char* what);
    void recreate();
    void reload();

    HRESULT on_environment(HRESULT result, ICoreWebView2Environment* created);
    HRESULT on_controller(HRESULT result, ICoreWebView2Controller* created);
    HRESULT set_up_page();
    HRESULT apply_settings(const WindowConfig& config);
    HRESULT add_handlers();
    HRESULT add_scripts();
    void on_script_added(unsigned generation, HRESULT result);
    void navigate();
    HRESULT on_resource_requested(ICoreWebView2* sender,
                                  ICoreWebView2WebResourceRequestedEventArgs* args);
    HRESULT on_message(ICoreWebView2* sender, ICoreWebView2WebMessageReceivedEventArgs* args);
    HRESULT on_process_failed(ICoreWebView2* sender, ICoreWebView2ProcessFailedEventArgs* args);
    HRESULT on_navigation_starting(ICoreWebView2* sender,
                                   ICoreWebView2NavigationStartingEventArgs* args);
    HRESULT on_navigation_completed(ICoreWebView2* sender,
                                    ICoreWebView2NavigationCompletedEventArgs* args);
    HRESULT on_new_window(ICoreWebView2* sender, ICoreWebView2NewWindowRequestedEventArgs* args);
    HRESULT on_permission(ICoreWebView2* sender, ICoreWebView2PermissionRequestedEventArgs* args);
    HRESULT on_download(ICoreWebView2* sender, ICoreWebView2DownloadStartingEventArgs* args);
    bool shows_app_page() const;
    ComPtr<ICoreWebView2WebResourceResponse> respond(std::string_view url);

    HWND window_;
    PageSetup page_;
    FailFn fail_;
    RuntimeAccess runtime_;
    std::wstring data_folder_;
    RECT bounds_{};
    bool visible_ = true;
    EngineRestarts engine_restarts_;
    RendererHang hang_;
    int controller_retries_ = 0;
    // The app's page loading now (its navigation's id), and how many loads
    // of it in a row have failed.
    std::optional<UINT64> app_navigation_;
    int failed_loads_ = 0;
    unsigned generation_ = 0;      // of the web view: one per controller made
    std::size_t scripts_due_ = 0;  // additions not yet completed
    ComPtr<ICoreWebView2Environment> environment_;
    ComPtr<ICoreWebView2Controller> controller_;
    ComPtr<ICoreWebView2> web_view_;
};

HRESULT State::start() {
    auto completed = handler<EnvironmentCompletedHandler>(iid_environment_completed_handler,
                                                          &State::on_environment);
    return runtime_.create_environment(data_folder_.empty() ? nullptr : data_folder_.c_str(),
                                       completed.Get());
}

// Every new environment comes from discovery made now: after a runtime update
// the version found before may be gone, and "Creating a new WebView2
// Environment works since it uses the latest version".
void State::start_again(const char* what) {
    close();
    const HRESULT started = start();
    if (FAILED(started)) report(started, what);
}

HRESULT State::on_environment(HRESULT result, ICoreWebView2Environment* created) {
    if (FAILED(result) || !created) {
        report(FAILED(result) ? result : E_POINTER, "create the WebView2 environment");
        return S_OK;
    }
    environment_ = created;
    auto completed = handler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
        iid_controller_completed_handler, &State::on_controller);
    const HRESULT started = environment_->CreateCoreWebView2Controller(window_, completed.Get());
    if (FAILED(started)) on_controller(started, nullptr);
    return S_OK;
}

HRESULT State::on_controller(HRESULT result, ICoreWebView2Controller* created) {
    if (FAILED(result) || !created) {
        const HRESULT error = FAILED(result) ? result : E_POINTER;
        const bool retry = error != HRESULT_FROM_WIN32(ERROR_INVALID_STATE) &&
                           controller_retries_ < max_controller_retries;
        if (!retry) {
            report(error, "create the WebView2 controller");
            return S_OK;
        }
        ++controller_retries_;
        // Not from inside the runtime's own callback: from the loop.
        if (!post_to_loop(window_, [weak = weak_from_this()] {
                if (const auto self = weak.lock())
                    self->start_again("create the WebView2 controller");
            }))
            report(error, "create the WebView2 controller");
        return S_OK;
    }
    controller_retries_ = 0;
    controller_ = created;
    const HRESULT set_up = set_up_page();
    if (FAILED(set_up)) report(set_up, "set up the page in WebView2");
    return S_OK;
}

HRESULT State::set_up_page() {
    ++generation_;
    hang_.clear();
    app_navigation_.reset();
    failed_loads_ = 0;
    HRESULT result = controller_->get_CoreWebView2(web_view_.ReleaseAndGetAddressOf());
    if (FAILED(result)) return result;
    if (FAILED(result = apply_settings(*page_.window))) return result;
    if (FAILED(result = add_handlers())) return result;
    controller_->put_Bounds(bounds_);
    controller_->put_IsVisible(visible_ ? TRUE : FALSE);
    // The page loads once its scripts are ready (on_script_added).
    return add_scripts();
}

HRESULT State::apply_settings(const WindowConfig& config) {
    ComPtr<ICoreWebView2Settings> settings;
    HRESULT result = web_view_->get_Settings(settings.ReleaseAndGetAddressOf());
    if (FAILED(result)) return result;
    settings->put_IsWebMessageEnabled(TRUE);
    settings->put_IsZoomControlEnabled(config.zoom_hotkeys_enabled ? TRUE : FALSE);
    // "AreDevToolsEnabled ... The default value is TRUE": F12 and Inspect
    // would work in the shipped program. As in the GTK shell, developer tools
    // (and the browser's own context menu, which offers them) only where a
    // developer builds the program.
    const BOOL devtools = config.devtools.value_or(debug_build) ? TRUE : FALSE;
    settings->put_AreDevToolsEnabled(devtools);
    settings->put_AreDefaultContextMenusEnabled(devtools);
    // The browser around the page is not the panel's either: "The default
    // value is TRUE" for the status bar (link targets shown over the page)
    // and for the browser's accelerator keys ("Ctrl-F and F3 for Find on
    // Page", "Ctrl-P for Print", "Ctrl-R and F5 for Reload", zooming, the
    // developer tools, Back and Forward); a runtime before
    // ICoreWebView2Settings3 keeps its keys.
    const BOOL browser_features = debug_build ? TRUE : FALSE;
    settings->put_IsStatusBarEnabled(browser_features);
    ComPtr<ICoreWebView2Settings3> with_keys;
    if (SUCCEEDED(settings->QueryInterface(
            iid_settings_3, reinterpret_cast<void**>(with_keys.ReleaseAndGetAddressOf()))) &&
        with_keys)
        with_keys->put_AreBrowserAcceleratorKeysEnabled(browser_features);
    return S_OK;
}

HRESULT State::add_handlers() {
    EventToken token{};
    HRESULT result = S_OK;
    auto requested = handler<ICoreWebView2WebResourceRequestedEventHandler>(
        iid_web_resource_requested_handler, &State::on_resource_requested);
    if (FAILED(result = web_view_->add_WebResourceRequested(requested.Get(), &token)))
        return result;
    // The deprecated filter fires "only for the main frame and its same-origin
    // iframes": a request of the app's origin from anywhere else would go to
    // the network. The filter with source kinds covers every document and
    // worker, where the runtime has it.
    const std::wstring filter = to_wide(std::string(app_origin) + "/*");
    ComPtr<ICoreWebView2_22> with_source_kinds;
    if (SUCCEEDED(web_view_->QueryInterface(
            iid_web_view_22,
            reinterpret_cast<void**>(with_source_kinds.ReleaseAndGetAddressOf()))) &&
        with_source_kinds) {
        result = with_source_kinds->AddWebResourceRequestedFilterWithRequestSourceKinds(
            filter.c_str(), WebResourceContext::all, WebResourceRequestSourceKinds::all);
    } else {
        result = web_view_->AddWebResourceRequestedFilter(filter.c_str(), WebResourceContext::all);
    }
    if (FAILED(result)) return result;
    auto received = handler<ICoreWebView2WebMessageReceivedEventHandler>(
        iid_web_message_received_handler, &State::on_message);
    if (FAILED(result = web_view_->add_WebMessageReceived(received.Get(), &token))) return result;
    auto failed = handler<ICoreWebView2ProcessFailedEventHandler>(iid_process_failed_handler,
                                                                  &State::on_process_failed);
    if (FAILED(result = web_view_->add_ProcessFailed(failed.Get(), &token))) return result;
    auto starting = handler<ICoreWebView2NavigationStartingEventHandler>(
        iid_navigation_starting_handler, &State::on_navigation_starting);
    if (FAILED(result = web_view_->add_NavigationStarting(starting.Get(), &token))) return result;
    auto completed = handler<ICoreWebView2NavigationCompletedEventHandler>(
        iid_navigation_completed_handler, &State::on_navigation_completed);
    if (FAILED(result = web_view_->add_NavigationCompleted(completed.Get(), &token))) return result;
    auto new_window = handler<ICoreWebView2NewWindowRequestedEventHandler>(
        iid_new_window_requested_handler, &State::on_new_window);
    if (FAILED(result = web_view_->add_NewWindowRequested(new_window.Get(), &token))) return result;
    auto permission = handler<ICoreWebView2PermissionRequestedEventHandler>(
        iid_permission_requested_handler, &State::on_permission);
    if (FAILED(result = web_view_->add_PermissionRequested(permission.Get(), &token)))
        return result;
    // Downloads have their event from ICoreWebView2_4 on; an older runtime
    // has none to offer, and the page itself starts no download.
    ComPtr<ICoreWebView2_4> with_downloads;
    if (SUCCEEDED(web_view_->QueryInterface(
            iid_web_view_4, reinterpret_cast<void**>(with_downloads.ReleaseAndGetAddressOf()))) &&
        with_downloads) {
        auto download = handler<ICoreWebView2DownloadStartingEventHandler>(
            iid_download_starting_handler, &State::on_download);
        if (FAILED(result = with_downloads->add_DownloadStarting(download.Get(), &token)))
            return result;
    }
    return S_OK;
}

// "This method runs asynchronously, and you must wait for the completion
// handler to finish before the injected script is ready to run": the page is
// loaded only once every addition has completed, so that its own script
// always finds the bridge. A failed addition is a failed start.
HRESULT State::add_scripts() {
    scripts_due_ = page_.scripts.size();
    if (scripts_due_ == 0) {
        navigate();
        return S_OK;
    }
    for (const std::string* script : page_.scripts) {
        auto added =
            make_callback<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>(
                iid_add_script_completed_handler,
                [weak = weak_from_this(), generation = generation_](HRESULT result, LPCWSTR) {
                    if (const auto self = weak.lock()) self->on_script_added(generation, result);
                    return S_OK;
                });
        const HRESULT result =
            web_view_->AddScriptToExecuteOnDocumentCreated(to_wide(*script).c_str(), added.Get());
        if (FAILED(result)) {
            scripts_due_ = 0;
            ++generation_;  // the completions of the others reach nothing
            return result;
        }
    }
    return S_OK;
}

void State::on_script_added(unsigned generation, HRESULT result) {
    if (generation != generation_ || scripts_due_ == 0) return;
    if (FAILED(result)) {
        scripts_due_ = 0;
        ++generation_;
        report(result, "add the page scripts to WebView2");
        return;
    }
    if (--scripts_due_ == 0) navigate();
}

void State::navigate() {
    const WindowConfig& config = *page_.window;
    const std::wstring start_page = to_wide(std::string(app_origin) + "/" + config.url);
    const HRESULT result = web_view_->Navigate(start_page.c_str());
    if (FAILED(result)) {
        report(result, "load the page in WebView2");
        return;
    }
    if (config.focus && GetForegroundWindow() == window_) focus();
}

// What a failed process needs, by its kind: the browser process takes the
// whole web view with it, so a new environment and controller are made; a
// renderer that died only needs the page loaded again; one that hangs is
// waited for (RendererHang); the helper processes (GPU, utilities, frames'
// renderers, plug-ins) are restarted by the runtime itself and leave the page
// running.
enum class Recovery { none, reload, recreate, wait };

Recovery recovery_for(ProcessFailedKind kind) {
    switch (kind) {
        case ProcessFailedKind::browser_process_exited:
            return Recovery::recreate;
        case ProcessFailedKind::render_process_exited:
            return Recovery::reload;
        case ProcessFailedKind::render_process_unresponsive:
            return Recovery::wait;
        default:
            return Recovery::none;
    }
}

HRESULT State::on_process_failed(ICoreWebView2* sender, ICoreWebView2ProcessFailedEventArgs* args) {
    // A late event of a web view already replaced is not about this page. The
    // sender may be any interface pointer of the web view: compared as objects.
    if (!args || !web_view_ || (sender && !same_object(sender, web_view_.Get()))) return S_OK;
    ProcessFailedKind kind{};
    if (FAILED(args->get_ProcessFailedKind(&kind))) return S_OK;
    const Recovery recovery = recovery_for(kind);
    if (recovery == Recovery::none) return S_OK;
    if (recovery == Recovery::wait) {
        if (hang_.report(runtime_.now_ms())) reload();
        return S_OK;
    }
    // Only processes that really ended count towards giving up.
    if (!engine_restarts_.allow_restart(runtime_.now_ms())) {
        give_up();
        return S_OK;
    }
    if (recovery == Recovery::reload) {
        reload();
        return S_OK;
    }
    // Closing the controller from inside its own event is not safe: from the loop.
    if (!post_to_loop(window_, [weak = weak_from_this()] {
            if (const auto self = weak.lock()) self->recreate();
        }))
        give_up();
    return S_OK;
}

// Which navigation is the app's page: "NavigationStarting runs when the
// WebView main frame is requesting permission to navigate to a different
// URI. Redirects trigger this operation as well, and the navigation id is the
// same as the original one." A page of another site (a link followed in
// place) is that site's matter.
HRESULT State::on_navigation_starting(ICoreWebView2* sender,
                                      ICoreWebView2NavigationStartingEventArgs* args) {
    if (!args || !web_view_ || (sender && !same_object(sender, web_view_.Get()))) return S_OK;
    CoString uri;
    UINT64 id = 0;
    if (SUCCEEDED(args->get_NavigationId(&id)) && SUCCEEDED(args->get_Uri(&uri.text)) && uri.text &&
        url_origin(to_utf8(uri.text)) == app_origin) {
        app_navigation_ = id;
    } else {
        app_navigation_.reset();
    }
    return S_OK;
}

// A load of the app's page that failed (not one that a newer navigation
// replaced, which ends as OPERATION_CANCELED) is tried once more; the panel
// cannot work without its page, so a second failure in a row ends the run.
HRESULT State::on_navigation_completed(ICoreWebView2* sender,
                                       ICoreWebView2NavigationCompletedEventArgs* args) {
    if (!args || !web_view_ || (sender && !same_object(sender, web_view_.Get()))) return S_OK;
    UINT64 id = 0;
    if (FAILED(args->get_NavigationId(&id)) || app_navigation_ != id) return S_OK;
    app_navigation_.reset();
    BOOL success = FALSE;
    WebErrorStatus status{};
    if (SUCCEEDED(args->get_IsSuccess(&success)) && success) {
        failed_loads_ = 0;
        return S_OK;
    }
    const bool read = SUCCEEDED(args->get_WebErrorStatus(&status));
    if (read && status == WebErrorStatus::operation_canceled) return S_OK;
    if (++failed_loads_ > 1) {
        fail_(shell::ShellError{"failed to load the app's page in WebView2: web error status " +
                                std::to_string(read ? static_cast<int>(status) : -1)});
        return S_OK;
    }
    // Not from inside the runtime's own event: from the loop.
    if (!post_to_loop(window_, [weak = weak_from_this()] {
            if (const auto self = weak.lock(); self && self->web_view_) self->navigate();
        }))
        fail_(shell::ShellError{"failed to load the app's page in WebView2"});
    return S_OK;
}

void State::reload() {
    hang_.clear();
    if (web_view_) web_view_->Reload();
}

// The browser process is gone and with it everything made from this
// environment: closed, and made again as at start, from a new environment.
void State::recreate() {
    start_again("start WebView2 again");
}

// Every request of the app's origin is answered here, a 404 when there is no
// such file and when the request cannot be read: one left unanswered would go
// to the network, and Chromium sends *.localhost to this machine, where any
// local server would be taken for the app's own origin.
HRESULT State::on_resource_requested(ICoreWebView2*,
                                     ICoreWebView2WebResourceRequestedEventArgs* args) {
    if (!args) return E_INVALIDARG;
    if (!environment_) return E_FAIL;  // nothing left to make an answer with
    std::string url;
    ComPtr<ICoreWebView2WebResourceRequest> request;
    CoString uri;
    if (SUCCEEDED(args->get_Request(request.ReleaseAndGetAddressOf())) && request &&
        SUCCEEDED(request->get_Uri(&uri.text)) && uri.text)
        url = to_utf8(uri.text);
    const ComPtr<ICoreWebView2WebResourceResponse> response = respond(url);
    return response ? args->put_Response(response.Get()) : E_FAIL;
}

ComPtr<ICoreWebView2WebResourceResponse> State::respond(std::string_view url) {
    ComPtr<ICoreWebView2WebResourceResponse> response;
    const std::optional<AppAsset> asset =
        resolve_app_request(page_.context->assets, app_origin, url);
    if (asset && asset->bytes.size() <= 0xffffffffu) {
        const ComPtr<IStream> stream =
            adopt(SHCreateMemStream(asset->bytes.data(), static_cast<UINT>(asset->bytes.size())));
        const std::wstring headers = to_wide("Content-Type: " + std::string(asset->content_type));
        if (stream &&
            SUCCEEDED(environment_->CreateWebResourceResponse(
                stream.Get(), 200, L"OK", headers.c_str(), response.ReleaseAndGetAddressOf())) &&
            response)
            return response;
    }
    environment_->CreateWebResourceResponse(nullptr, 404, L"Not Found", L"",
                                            response.ReleaseAndGetAddressOf());
    return response;
}

HRESULT State::on_message(ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) {
    if (!args || !web_view_) return E_INVALIDARG;
    // A page that sends messages runs its scripts: its renderer answers.
    hang_.clear();
    // Microsoft's guidance is to act only on messages from the origin we
    // expect: route_bridge_message() refuses every other one from its id
    // alone, as the GTK shell does, so that no page's call is left hanging.
    // A sender that cannot be read is no origin at all.
    CoString source;
    const std::string sender =
        SUCCEEDED(args->get_Source(&source.text)) && source.text ? to_utf8(source.text) : "";
    CoString message;
    if (FAILED(args->TryGetWebMessageAsString(&message.text)) || !message.text) return S_OK;
    route_bridge_message(page_.endpoints, sender, to_utf8(message.text),
                         [weak = weak_from_this()](const std::string& reply) {
                             const auto self = weak.lock();
                             if (self && self->web_view_)
                                 self->web_view_->PostWebMessageAsJson(to_wide(reply).c_str());
                         });
    return S_OK;
}

bool State::shows_app_page() const {
    CoString source;
    return web_view_ && SUCCEEDED(web_view_->get_Source(&source.text)) && source.text &&
           url_origin(to_utf8(source.text)) == app_origin;
}

// "If either Handled or NewWindow properties are not set, the target content
// will be opened on a popup window": an unmanaged window with the app's
// profile. Never a popup: a link the user asked to open elsewhere (a middle
// click, "Open link in new window") from the app's own page goes through the
// link opener's rule, scope check included, to the system's handler; any
// other request (a script's window.open, a page of another origin) opens
// nothing.
HRESULT State::on_new_window(ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) {
    if (!args) return E_INVALIDARG;
    const HRESULT handled = args->put_Handled(TRUE);
    BOOL user_initiated = FALSE;
    CoString uri;
    if (SUCCEEDED(args->get_IsUserInitiated(&user_initiated)) && user_initiated &&
        SUCCEEDED(args->get_Uri(&uri.text)) && uri.text && shows_app_page() &&
        page_.endpoints.open_url && page_.endpoints.url_allowed) {
        const std::string url = to_utf8(uri.text);
        if (page_.endpoints.url_allowed(url)) page_.endpoints.open_url(url);
    }
    return handled;
}

// The panel asks for no permission; left at its default, the runtime would
// ask the user on a page's behalf.
HRESULT State::on_permission(ICoreWebView2*, ICoreWebView2PermissionRequestedEventArgs* args) {
    return args ? args->put_State(PermissionState::deny) : E_INVALIDARG;
}

// The panel offers nothing to download; a download a page starts anyway is
// cancelled before it saves anything.
HRESULT State::on_download(ICoreWebView2*, ICoreWebView2DownloadStartingEventArgs* args) {
    return args ? args->put_Cancel(TRUE) : E_INVALIDARG;
}

class WebView2View final : public WebView {
  public:
    explicit WebView2View(std::shared_ptr<State> state) : state_(std::move(state)) {}
    WebView2View(const WebView2View&) = delete;
    WebView2View& operator=(const WebView2View&) = delete;
    ~WebView2View() override { state_->close(); }

    void set_bounds(const RECT& client) override { state_->set_bounds(client); }
    void focus() override { state_->focus(); }
    void parent_moved() override { state_->parent_moved(); }
    void set_visible(bool visible) override { state_->set_visible(visible); }

  private:
    std::shared_ptr<State> state_;
};

std::wstring profile_folder(const AppContext& context, const WindowConfig& config) {
    if (config.data_directory) return to_wide(*config.data_directory);
    return user_data_folder(to_wide(context.config.identifier).c_str());
}

}  // namespace

WebViewFactory webview2_factory() {
    return webview2_factory_with(
        RuntimeAccess{&create_environment, &show_missing_runtime_dialog, &monotonic_ms});
}

// The factory runs from the shell's start-up, before the loop and outside
// any runtime callback, so its own failures show the dialog at once.
WebViewFactory webview2_factory_with(RuntimeAccess runtime) {
    return [runtime](HWND window, const PageSetup& page,
                     FailFn fail) -> std::variant<std::unique_ptr<WebView>, shell::ShellError> {
        auto state = std::make_shared<State>(window, page, std::move(fail), runtime,
                                             profile_folder(*page.context, *page.window));
        const HRESULT started = state->start();
        if (started == runtime_not_found) {
            runtime.show_dialog(window);
            return shell::ShellError{"could not find the WebView2 Runtime", true};
        }
        if (FAILED(started))
            return shell::ShellError{"failed to start WebView2: " + hresult_text(started)};
        return std::make_unique<WebView2View>(std::move(state));
    };
}

}  // namespace qm::wv2
