// The WebView2 web view: see webview2_view.h. Start at webview2_factory(),
// then State::set_up_page(), where the page is wired to the shell.
#include "webview2_view.h"

#include <shlwapi.h>

#include <cstdio>
#include <memory>
#include <utility>

#include "asset_store.h"
#include "com_callback.h"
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
    State(HWND window, PageSetup page, FailFn fail)
        : window_(window), page_(std::move(page)), fail_(std::move(fail)) {}

    HRESULT start(const EnvironmentEntry& entry, const std::wstring& data_folder);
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
    void close() {
        if (controller_) controller_->Close();
        web_view_.reset();
        controller_.reset();
        environment_.reset();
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

    void report(HRESULT result, const char* what) {
        if (result == runtime_not_found) show_missing_runtime_dialog(window_);
        fail_(shell::ShellError{std::string("failed to ") + what + ": " + hresult_text(result)});
    }

    HRESULT on_environment(HRESULT result, ICoreWebView2Environment* created);
    HRESULT on_controller(HRESULT result, ICoreWebView2Controller* created);
    HRESULT set_up_page();
    HRESULT on_resource_requested(ICoreWebView2* sender,
                                  ICoreWebView2WebResourceRequestedEventArgs* args);
    HRESULT on_message(ICoreWebView2* sender, ICoreWebView2WebMessageReceivedEventArgs* args);
    ComPtr<ICoreWebView2WebResourceResponse> respond(std::string_view url);

    HWND window_;
    PageSetup page_;
    FailFn fail_;
    RECT bounds_{};
    ComPtr<ICoreWebView2Environment> environment_;
    ComPtr<ICoreWebView2Controller> controller_;
    ComPtr<ICoreWebView2> web_view_;
};

HRESULT State::start(const EnvironmentEntry& entry, const std::wstring& data_folder) {
    auto completed = handler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
        iid_environment_completed_handler, &State::on_environment);
    return entry.start(entry, data_folder.empty() ? nullptr : data_folder.c_str(), completed.get());
}

HRESULT State::on_environment(HRESULT result, ICoreWebView2Environment* created) {
    if (FAILED(result) || !created) {
        report(FAILED(result) ? result : E_POINTER, "create the WebView2 environment");
        return S_OK;
    }
    environment_ = ComPtr<ICoreWebView2Environment>::retain(created);
    auto completed = handler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
        iid_controller_completed_handler, &State::on_controller);
    const HRESULT started = environment_->CreateCoreWebView2Controller(window_, completed.get());
    if (FAILED(started)) report(started, "create the WebView2 controller");
    return S_OK;
}

HRESULT State::on_controller(HRESULT result, ICoreWebView2Controller* created) {
    if (FAILED(result) || !created) {
        report(FAILED(result) ? result : E_POINTER, "create the WebView2 controller");
        return S_OK;
    }
    controller_ = ComPtr<ICoreWebView2Controller>::retain(created);
    const HRESULT set_up = set_up_page();
    if (FAILED(set_up)) report(set_up, "set up the page in WebView2");
    return S_OK;
}

HRESULT State::set_up_page() {
    const WindowConfig& config = *page_.window;
    const AppContext& context = *page_.context;
    HRESULT result = controller_->get_CoreWebView2(web_view_.put());
    if (FAILED(result)) return result;

    ComPtr<ICoreWebView2Settings> settings;
    if (FAILED(result = web_view_->get_Settings(settings.put()))) return result;
    settings->put_IsWebMessageEnabled(TRUE);
    settings->put_IsZoomControlEnabled(config.zoom_hotkeys_enabled ? TRUE : FALSE);

    // Added before the first navigation, so they run before the page's scripts.
    if (context.config.security.with_global_bridge) {
        for (const std::string* script : {&context.scripts.bridge, &context.scripts.link_opener}) {
            result =
                web_view_->AddScriptToExecuteOnDocumentCreated(to_wide(*script).c_str(), nullptr);
            if (FAILED(result)) return result;
        }
    }

    EventToken token{};
    auto requested = handler<ICoreWebView2WebResourceRequestedEventHandler>(
        iid_web_resource_requested_handler, &State::on_resource_requested);
    if (FAILED(result = web_view_->add_WebResourceRequested(requested.get(), &token)))
        return result;
    const std::wstring filter = to_wide(std::string(app_origin) + "/*");
    result = web_view_->AddWebResourceRequestedFilter(filter.c_str(), WebResourceContext::all);
    if (FAILED(result)) return result;
    auto received = handler<ICoreWebView2WebMessageReceivedEventHandler>(
        iid_web_message_received_handler, &State::on_message);
    if (FAILED(result = web_view_->add_WebMessageReceived(received.get(), &token))) return result;

    controller_->put_Bounds(bounds_);
    controller_->put_IsVisible(TRUE);
    const std::wstring start_page = to_wide(std::string(app_origin) + "/" + config.url);
    if (FAILED(result = web_view_->Navigate(start_page.c_str()))) return result;
    if (config.focus && GetForegroundWindow() == window_) focus();
    return S_OK;
}

HRESULT State::on_resource_requested(ICoreWebView2*,
                                     ICoreWebView2WebResourceRequestedEventArgs* args) {
    if (!args || !environment_) return E_INVALIDARG;
    ComPtr<ICoreWebView2WebResourceRequest> request;
    HRESULT result = args->get_Request(request.put());
    if (FAILED(result)) return result;
    CoString uri;
    if (FAILED(result = request->get_Uri(&uri.text)) || !uri.text) return result;
    ComPtr<ICoreWebView2WebResourceResponse> response = respond(to_utf8(uri.text));
    return response ? args->put_Response(response.get()) : E_FAIL;
}

ComPtr<ICoreWebView2WebResourceResponse> State::respond(std::string_view url) {
    ComPtr<ICoreWebView2WebResourceResponse> response;
    const auto path = app_request_path(url);
    const auto key = path ? asset_key_for_path(*path) : std::nullopt;
    auto body = key ? page_.context->assets.get(*key) : std::nullopt;
    if (!body || body->size() > 0xffffffffu) {
        environment_->CreateWebResourceResponse(nullptr, 404, L"Not Found", L"", response.put());
        return response;
    }
    ComPtr<IStream> stream;
    *stream.put() = SHCreateMemStream(body->data(), static_cast<UINT>(body->size()));
    if (!stream) return response;
    const std::wstring headers = to_wide("Content-Type: " + std::string(content_type_for(*key)));
    environment_->CreateWebResourceResponse(stream.get(), 200, L"OK", headers.c_str(),
                                            response.put());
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

  private:
    std::shared_ptr<State> state_;
};

std::wstring profile_folder(const AppContext& context, const WindowConfig& config) {
    if (config.data_directory) return to_wide(*config.data_directory);
    return user_data_folder(to_wide(context.config.identifier).c_str());
}

}  // namespace

std::optional<std::string> app_request_path(std::string_view url) {
    if (url_origin(url) != app_origin) return std::nullopt;
    const std::size_t authority = url.find("://");
    const std::size_t path = url.find_first_of("/?#", authority + 3);
    if (path == std::string_view::npos) return std::string("/");
    const std::string_view rest = url.substr(path);
    std::string result;
    result.reserve(rest.size() + 1);
    if (rest.front() != '/') result.push_back('/');
    result.append(rest);
    return result;
}

WebViewFactory webview2_factory() {
    return webview2_factory_with(&find_environment_entry);
}

WebViewFactory webview2_factory_with(FindEnvironmentEntry find_entry) {
    return [find_entry](HWND window, const PageSetup& page,
                        FailFn fail) -> std::variant<std::unique_ptr<WebView>, shell::ShellError> {
        const auto entry = find_entry();
        if (!entry) {
            show_missing_runtime_dialog(window);
            return shell::ShellError{"could not find the WebView2 Runtime"};
        }
        auto state = std::make_shared<State>(window, page, std::move(fail));
        const HRESULT started = state->start(*entry, profile_folder(*page.context, *page.window));
        if (FAILED(started)) {
            if (started == runtime_not_found) show_missing_runtime_dialog(window);
            return shell::ShellError{"failed to start WebView2: " + hresult_text(started)};
        }
        return std::make_unique<WebView2View>(std::move(state));
    };
}

}  // namespace qm::wv2
