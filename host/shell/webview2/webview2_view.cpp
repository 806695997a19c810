// The WebView2 web view: see webview2_view.h. Start at webview2_factory(),
// then State::set_up_page(), where the page is wired to the shell, and
// State::on_process_failed(), where a dead engine is brought back.
#include "webview2_view.h"

#include <shlwapi.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <utility>

#include "app_request.h"
#include "com_callback.h"
#include "engine_restarts.h"
#include "missing_runtime_dialog.h"
#include "runtime_discovery.h"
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

// Everything the asynchronous callbacks need. The callbacks hold it weakly:
// a window closed before the runtime answers simply drops the answer.
class State : public std::enable_shared_from_this<State> {
  public:
    State(HWND window, PageSetup page, FailFn fail, ShowDialogFn show_dialog,
          EnvironmentEntry entry, std::wstring data_folder)
        : window_(window),
          page_(std::move(page)),
          fail_(std::move(fail)),
          show_dialog_(show_dialog),
          entry_(entry),
          data_folder_(std::move(data_folder)) {}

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
        if (missing_runtime) show_dialog_(window_);
        fail_(std::move(error));
    }
    void give_up() { fail_(shell::ShellError{std::string(engine_gave_up_text)}); }
    void recreate();

    HRESULT on_environment(HRESULT result, ICoreWebView2Environment* created);
    HRESULT on_controller(HRESULT result, ICoreWebView2Controller* created);
    HRESULT set_up_page();
    HRESULT on_resource_requested(ICoreWebView2* sender,
                                  ICoreWebView2WebResourceRequestedEventArgs* args);
    HRESULT on_message(ICoreWebView2* sender, ICoreWebView2WebMessageReceivedEventArgs* args);
    HRESULT on_process_failed(ICoreWebView2* sender, ICoreWebView2ProcessFailedEventArgs* args);
    ComPtr<ICoreWebView2WebResourceResponse> respond(std::string_view url);

    HWND window_;
    PageSetup page_;
    FailFn fail_;
    ShowDialogFn show_dialog_;
    EnvironmentEntry entry_;
    std::wstring data_folder_;
    RECT bounds_{};
    bool visible_ = true;
    EngineRestarts engine_restarts_;
    ComPtr<ICoreWebView2Environment> environment_;
    ComPtr<ICoreWebView2Controller> controller_;
    ComPtr<ICoreWebView2> web_view_;
};

HRESULT State::start() {
    auto completed = handler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
        iid_environment_completed_handler, &State::on_environment);
    return entry_.start(entry_, data_folder_.empty() ? nullptr : data_folder_.c_str(),
                        completed.Get());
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
    if (FAILED(started)) report(started, "create the WebView2 controller");
    return S_OK;
}

HRESULT State::on_controller(HRESULT result, ICoreWebView2Controller* created) {
    if (FAILED(result) || !created) {
        report(FAILED(result) ? result : E_POINTER, "create the WebView2 controller");
        return S_OK;
    }
    controller_ = created;
    const HRESULT set_up = set_up_page();
    if (FAILED(set_up)) report(set_up, "set up the page in WebView2");
    return S_OK;
}

HRESULT State::set_up_page() {
    const WindowConfig& config = *page_.window;
    HRESULT result = controller_->get_CoreWebView2(web_view_.ReleaseAndGetAddressOf());
    if (FAILED(result)) return result;

    ComPtr<ICoreWebView2Settings> settings;
    if (FAILED(result = web_view_->get_Settings(settings.ReleaseAndGetAddressOf()))) return result;
    settings->put_IsWebMessageEnabled(TRUE);
    settings->put_IsZoomControlEnabled(config.zoom_hotkeys_enabled ? TRUE : FALSE);

    // Added before the first navigation, so they run before the page's scripts.
    for (const std::string* script : page_.scripts) {
        result = web_view_->AddScriptToExecuteOnDocumentCreated(to_wide(*script).c_str(), nullptr);
        if (FAILED(result)) return result;
    }

    EventToken token{};
    auto requested = handler<ICoreWebView2WebResourceRequestedEventHandler>(
        iid_web_resource_requested_handler, &State::on_resource_requested);
    if (FAILED(result = web_view_->add_WebResourceRequested(requested.Get(), &token)))
        return result;
    const std::wstring filter = to_wide(std::string(app_origin) + "/*");
    result = web_view_->AddWebResourceRequestedFilter(filter.c_str(), WebResourceContext::all);
    if (FAILED(result)) return result;
    auto received = handler<ICoreWebView2WebMessageReceivedEventHandler>(
        iid_web_message_received_handler, &State::on_message);
    if (FAILED(result = web_view_->add_WebMessageReceived(received.Get(), &token))) return result;
    auto failed = handler<ICoreWebView2ProcessFailedEventHandler>(iid_process_failed_handler,
                                                                  &State::on_process_failed);
    if (FAILED(result = web_view_->add_ProcessFailed(failed.Get(), &token))) return result;

    controller_->put_Bounds(bounds_);
    controller_->put_IsVisible(visible_ ? TRUE : FALSE);
    const std::wstring start_page = to_wide(std::string(app_origin) + "/" + config.url);
    if (FAILED(result = web_view_->Navigate(start_page.c_str()))) return result;
    if (config.focus && GetForegroundWindow() == window_) focus();
    return S_OK;
}

// What a failed process needs, by its kind: the browser process takes the
// whole web view with it, so a new environment and controller are made; a
// renderer that died or hangs only needs the page loaded again; the helper
// processes (GPU, utilities, frames' renderers, plug-ins) are restarted by
// the runtime itself and leave the page running.
enum class Recovery { none, reload, recreate };

Recovery recovery_for(ProcessFailedKind kind) {
    switch (kind) {
        case ProcessFailedKind::browser_process_exited:
            return Recovery::recreate;
        case ProcessFailedKind::render_process_exited:
        case ProcessFailedKind::render_process_unresponsive:
            return Recovery::reload;
        default:
            return Recovery::none;
    }
}

std::int64_t monotonic_ms() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
}

HRESULT State::on_process_failed(ICoreWebView2* sender, ICoreWebView2ProcessFailedEventArgs* args) {
    // A late event of a web view already replaced is not about this page.
    if (!args || !web_view_ || (sender && sender != web_view_.Get())) return S_OK;
    ProcessFailedKind kind{};
    if (FAILED(args->get_ProcessFailedKind(&kind))) return S_OK;
    const Recovery recovery = recovery_for(kind);
    if (recovery == Recovery::none) return S_OK;
    if (!engine_restarts_.allow_restart(monotonic_ms())) {
        give_up();
        return S_OK;
    }
    if (recovery == Recovery::reload) return web_view_->Reload();
    // Closing the controller from inside its own event is not safe: from the loop.
    if (!post_to_loop(window_, [weak = weak_from_this()] {
            if (const auto self = weak.lock()) self->recreate();
        }))
        give_up();
    return S_OK;
}

// The browser process is gone and with it everything made from this
// environment: closed, and made again as at start, from a new environment.
void State::recreate() {
    close();
    const HRESULT started = start();
    if (FAILED(started)) report(started, "start WebView2 again");
}

HRESULT State::on_resource_requested(ICoreWebView2*,
                                     ICoreWebView2WebResourceRequestedEventArgs* args) {
    if (!args || !environment_) return E_INVALIDARG;
    ComPtr<ICoreWebView2WebResourceRequest> request;
    HRESULT result = args->get_Request(request.ReleaseAndGetAddressOf());
    if (FAILED(result)) return result;
    CoString uri;
    if (FAILED(result = request->get_Uri(&uri.text)) || !uri.text) return result;
    ComPtr<ICoreWebView2WebResourceResponse> response = respond(to_utf8(uri.text));
    return response ? args->put_Response(response.Get()) : E_FAIL;
}

ComPtr<ICoreWebView2WebResourceResponse> State::respond(std::string_view url) {
    ComPtr<ICoreWebView2WebResourceResponse> response;
    const std::optional<AppAsset> asset =
        resolve_app_request(page_.context->assets, app_origin, url);
    if (!asset || asset->bytes.size() > 0xffffffffu) {
        environment_->CreateWebResourceResponse(nullptr, 404, L"Not Found", L"",
                                                response.ReleaseAndGetAddressOf());
        return response;
    }
    const ComPtr<IStream> stream =
        adopt(SHCreateMemStream(asset->bytes.data(), static_cast<UINT>(asset->bytes.size())));
    if (!stream) return response;
    const std::wstring headers = to_wide("Content-Type: " + std::string(asset->content_type));
    environment_->CreateWebResourceResponse(stream.Get(), 200, L"OK", headers.c_str(),
                                            response.ReleaseAndGetAddressOf());
    return response;
}

HRESULT State::on_message(ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) {
    if (!args || !web_view_) return E_INVALIDARG;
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
    return webview2_factory_with(&find_environment_entry, &show_missing_runtime_dialog);
}

// The factory runs from the shell's start-up, before the loop and outside
// any runtime callback, so its own failures show the dialog at once.
WebViewFactory webview2_factory_with(FindEnvironmentEntry find_entry, ShowDialogFn show_dialog) {
    return [find_entry, show_dialog](
               HWND window, const PageSetup& page,
               FailFn fail) -> std::variant<std::unique_ptr<WebView>, shell::ShellError> {
        const auto entry = find_entry();
        if (!entry) {
            show_dialog(window);
            return shell::ShellError{"could not find the WebView2 Runtime"};
        }
        auto state = std::make_shared<State>(window, page, std::move(fail), show_dialog, *entry,
                                             profile_folder(*page.context, *page.window));
        const HRESULT started = state->start();
        if (FAILED(started)) {
            if (started == runtime_not_found) show_dialog(window);
            return shell::ShellError{"failed to start WebView2: " + hresult_text(started)};
        }
        return std::make_unique<WebView2View>(std::move(state));
    };
}

}  // namespace qm::wv2
