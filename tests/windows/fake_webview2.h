// A stand-in for the WebView2 runtime, which cannot run under Wine: COM
// objects with the shell's declared interfaces that record what the shell
// asks of them, and let a test raise the runtime's events (a resource
// request, a web message) the way the runtime would call the shell.
//
// Only the methods the shell calls do anything; every other slot answers
// E_NOTIMPL. Start at FakeRuntime, the record a test reads.
#pragma once

#include <windows.h>
// (the Windows headers need windows.h first)
#include <objidl.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "com_callback.h"
#include "runtime_discovery.h"
#include "webview2_abi.h"
#include "win32_shell.h"

// Fakes implement the interfaces' every slot; the destructor is reached
// through Release only, like any COM object.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

namespace qm::wv2::fake {

// A string the caller frees with CoTaskMemFree, as the runtime hands them out.
inline LPWSTR co_string(const std::wstring& text) {
    // The count includes the terminating zero: for L"ab" that is 3 characters, or 6 bytes with
    // Windows' two-byte wchar_t. Without the extra one the reader would run past the copy.
    const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    auto* copy = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
    // When the allocation fails nothing is copied and the caller receives null.
    if (copy) std::memcpy(copy, text.c_str(), bytes);
    return copy;
}

// The stand-ins are plain reference-counted objects, as the shell's own
// handlers are.
template <typename Interface>
using Object = ComObject<Interface>;

// Defines a method the shell has no use for. It leaves its out parameters untouched, and
// `override` makes the compiler reject a name or parameter list that differs from the interface.
// The arguments after the name are the parameter types, and there may be none, as for GoBack.
#define QM_UNUSED_SLOT(name, ...)                          \
    HRESULT STDMETHODCALLTYPE name(__VA_ARGS__) override { \
        return E_NOTIMPL;                                  \
    }

// What the shell did to the runtime, in order where order matters.
struct FakeRuntime {
    // Written by start_environment when an environment is made; a null folder is stored as an
    // empty string.
    std::wstring user_data_folder;
    // "script", "navigate", "filter", ...; also "controller", "close" and
    // "reload", so that a recovery shows as the calls it made.
    std::vector<std::string> steps;
    // In the order they were added, one for each "script" step, so a test can compare both the
    // texts and their sequence.
    std::vector<std::wstring> scripts;
    // Only the latest address is kept; an earlier one is overwritten, though each call leaves its
    // own "navigate" step.
    std::wstring navigated;
    std::wstring filter;
    // The flags start at -1, which is neither TRUE (1) nor FALSE (0), so a test can tell a setting
    // the shell never made from one it switched off.
    BOOL web_messages = -1;
    BOOL zoom_control = -1;
    BOOL visible = -1;
    std::vector<BOOL> visibility;  // every put_IsVisible, in order
    // Starts as a rectangle no real window area would give, so that bounds never set are
    // recognisable.
    RECT bounds{-1, -1, -1, -1};
    // Set by Controller::Close and not cleared when a new controller is made: after a recreation
    // it is still true. Only a fresh FakeRuntime resets it.
    bool closed = false;
    // Only appended to. A test notes the size before it raises a message and takes whatever comes
    // after that index as the replies to it.
    std::vector<std::wstring> posted;
    // The shell's handlers, each the latest one registered. A test raises an event by calling
    // Invoke on them. The fakes do not clear them on Close, so a test can still raise an event
    // afterwards and check that the shell ignores it.
    ComPtr<ICoreWebView2WebResourceRequestedEventHandler> resource_handler;
    ComPtr<ICoreWebView2WebMessageReceivedEventHandler> message_handler;
    ComPtr<ICoreWebView2ProcessFailedEventHandler> process_failed_handler;
    // Tests pass this as the sender of a process failure and compare it across a recreation, which
    // is how a late report about a replaced web view is told from one about the current view. No
    // reference is held, so it may dangle once the shell lets go.
    ICoreWebView2* web_view = nullptr;  // the latest one handed out (not owned)
};

// A test creates this with new, passes it to the process-failed handler and then releases its own
// reference. The kind is handed back unchanged, even a number outside the enumeration such as 77,
// which lets a test try kinds the shell does not know.
struct ProcessFailedArgs final : Object<ICoreWebView2ProcessFailedEventArgs> {
    explicit ProcessFailedArgs(ProcessFailedKind kind)
        : ComObject(iid_process_failed_event_args), kind_(kind) {}
    HRESULT STDMETHODCALLTYPE get_ProcessFailedKind(ProcessFailedKind* kind) override {
        *kind = kind_;
        return S_OK;
    }

  private:
    ProcessFailedKind kind_;
};

// Plain data behind the interface: Environment::CreateWebResourceResponse fills it in, and a test
// reads the fields to see what the page would have been served.
struct Response final : Object<ICoreWebView2WebResourceResponse> {
    Response() : ComObject(iid_web_resource_response) {}
    int status = 0;
    std::wstring reason;
    std::wstring headers;
    std::vector<std::uint8_t> body;
};

struct Request final : Object<ICoreWebView2WebResourceRequest> {
    explicit Request(std::wstring uri)
        : ComObject(iid_web_resource_request), uri_(std::move(uri)) {}
    // Each call allocates a new copy, so the caller frees every string it receives.
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override {
        *uri = co_string(uri_);
        return S_OK;
    }

  private:
    std::wstring uri_;
};

// One resource request on its way through the shell: the handler reads the address through
// get_Request and answers through put_Response. The test looks at `response` once the handler has
// returned.
struct ResourceArgs final : Object<ICoreWebView2WebResourceRequestedEventArgs> {
    explicit ResourceArgs(std::wstring uri)
        : ComObject(iid_web_resource_requested_event_args), uri_(std::move(uri)) {}
    // A new object for each call, whose first reference passes to the caller. Two calls give two
    // distinct requests with the same address.
    HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** request) override {
        *request = new Request(uri_);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Response(ICoreWebView2WebResourceResponse** out) override {
        *out = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* given) override {
        // A second answer replaces the first.
        response = given;
        return S_OK;
    }
    // Empty until the shell answers; a request left that way is one the runtime would send on to
    // the network.
    ComPtr<ICoreWebView2WebResourceResponse> response;

  private:
    std::wstring uri_;
};

// A message as the page posted it: `source` is the address of the sending page, by which the shell
// refuses foreign origins, and `text` is the message itself, such as an id followed by its JSON
// call.
struct MessageArgs final : Object<ICoreWebView2WebMessageReceivedEventArgs> {
    MessageArgs(std::wstring source, std::wstring text)
        : ComObject(iid_web_message_received_event_args),
          source_(std::move(source)),
          text_(std::move(text)) {}
    HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* source) override {
        *source = co_string(source_);
        return S_OK;
    }
    // The JSON form is not offered, so the shell has to read the message through the string form
    // below.
    QM_UNUSED_SLOT(get_WebMessageAsJson, LPWSTR*)
    HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* text) override {
        *text = co_string(text_);
        return S_OK;
    }

  private:
    std::wstring source_;
    std::wstring text_;
};

// Keeps no settings of its own: writes go straight to the FakeRuntime, so it does not matter that
// each get_Settings call makes a new object.
struct Settings final : Object<ICoreWebView2Settings> {
    explicit Settings(FakeRuntime& runtime) : ComObject(iid_settings), runtime_(runtime) {}
    QM_UNUSED_SLOT(get_IsScriptEnabled, BOOL*)
    QM_UNUSED_SLOT(put_IsScriptEnabled, BOOL)
    QM_UNUSED_SLOT(get_IsWebMessageEnabled, BOOL*)
    HRESULT STDMETHODCALLTYPE put_IsWebMessageEnabled(BOOL enabled) override {
        runtime_.web_messages = enabled;
        return S_OK;
    }
    QM_UNUSED_SLOT(get_AreDefaultScriptDialogsEnabled, BOOL*)
    QM_UNUSED_SLOT(put_AreDefaultScriptDialogsEnabled, BOOL)
    QM_UNUSED_SLOT(get_IsStatusBarEnabled, BOOL*)
    QM_UNUSED_SLOT(put_IsStatusBarEnabled, BOOL)
    QM_UNUSED_SLOT(get_AreDevToolsEnabled, BOOL*)
    QM_UNUSED_SLOT(put_AreDevToolsEnabled, BOOL)
    QM_UNUSED_SLOT(get_AreDefaultContextMenusEnabled, BOOL*)
    QM_UNUSED_SLOT(put_AreDefaultContextMenusEnabled, BOOL)
    QM_UNUSED_SLOT(get_AreHostObjectsAllowed, BOOL*)
    QM_UNUSED_SLOT(put_AreHostObjectsAllowed, BOOL)
    QM_UNUSED_SLOT(get_IsZoomControlEnabled, BOOL*)
    HRESULT STDMETHODCALLTYPE put_IsZoomControlEnabled(BOOL enabled) override {
        runtime_.zoom_control = enabled;
        return S_OK;
    }

  private:
    FakeRuntime& runtime_;
};

struct WebView final : Object<ICoreWebView2> {
    explicit WebView(FakeRuntime& runtime) : ComObject(iid_web_view), runtime_(runtime) {}
    HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) override {
        *settings = new Settings(runtime_);
        return S_OK;
    }
    QM_UNUSED_SLOT(get_Source, LPWSTR*)
    HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override {
        // The place of this step among the others matters: a script added after the navigation has
        // begun could miss the page's document.
        runtime_.steps.push_back("navigate");
        runtime_.navigated = uri;
        return S_OK;
    }
    QM_UNUSED_SLOT(NavigateToString, LPCWSTR)
    QM_UNUSED_SLOT(add_NavigationStarting, ICoreWebView2NavigationStartingEventHandler*,
                   EventToken*)
    QM_UNUSED_SLOT(remove_NavigationStarting, EventToken)
    QM_UNUSED_SLOT(add_ContentLoading, ICoreWebView2ContentLoadingEventHandler*, EventToken*)
    QM_UNUSED_SLOT(remove_ContentLoading, EventToken)
    QM_UNUSED_SLOT(add_SourceChanged, ICoreWebView2SourceChangedEventHandler*, EventToken*)
    QM_UNUSED_SLOT(remove_SourceChanged, EventToken)
    QM_UNUSED_SLOT(add_HistoryChanged, ICoreWebView2HistoryChangedEventHandler*, EventToken*)
    QM_UNUSED_SLOT(remove_HistoryChanged, EventToken)
    QM_UNUSED_SLOT(add_NavigationCompleted, ICoreWebView2NavigationCompletedEventHandler*,
                   EventToken*)
    QM_UNUSED_SLOT(remove_NavigationCompleted, EventToken)
    QM_UNUSED_SLOT(add_FrameNavigationStarting, ICoreWebView2NavigationStartingEventHandler*,
                   EventToken*)
    QM_UNUSED_SLOT(remove_FrameNavigationStarting, EventToken)
    QM_UNUSED_SLOT(add_FrameNavigationCompleted, ICoreWebView2NavigationCompletedEventHandler*,
                   EventToken*)
    QM_UNUSED_SLOT(remove_FrameNavigationCompleted, EventToken)
    QM_UNUSED_SLOT(add_ScriptDialogOpening, ICoreWebView2ScriptDialogOpeningEventHandler*,
                   EventToken*)
    QM_UNUSED_SLOT(remove_ScriptDialogOpening, EventToken)
    QM_UNUSED_SLOT(add_PermissionRequested, ICoreWebView2PermissionRequestedEventHandler*,
                   EventToken*)
    QM_UNUSED_SLOT(remove_PermissionRequested, EventToken)
    HRESULT STDMETHODCALLTYPE add_ProcessFailed(ICoreWebView2ProcessFailedEventHandler* handler,
                                                EventToken* token) override {
        runtime_.steps.push_back("process-failed");
        runtime_.process_failed_handler = handler;
        // Each kind of event gets its own fixed token: 1 for messages, 2 for resources, 3 for
        // process failures. The token is written without a null check, so the shell must pass one.
        token->value = 3;
        return S_OK;
    }
    QM_UNUSED_SLOT(remove_ProcessFailed, EventToken)
    HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
        LPCWSTR script,
        ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler*) override {
        runtime_.steps.push_back("script");
        runtime_.scripts.emplace_back(script);
        return S_OK;
    }
    QM_UNUSED_SLOT(RemoveScriptToExecuteOnDocumentCreated, LPCWSTR)
    QM_UNUSED_SLOT(ExecuteScript, LPCWSTR, ICoreWebView2ExecuteScriptCompletedHandler*)
    QM_UNUSED_SLOT(CapturePreview, int, IStream*, ICoreWebView2CapturePreviewCompletedHandler*)
    HRESULT STDMETHODCALLTYPE Reload() override {
        // Recorded only: the scripts, the handlers and the last navigated address stay as they
        // were, and no "navigate" step follows.
        runtime_.steps.push_back("reload");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR json) override {
        runtime_.posted.emplace_back(json);
        return S_OK;
    }
    QM_UNUSED_SLOT(PostWebMessageAsString, LPCWSTR)
    HRESULT STDMETHODCALLTYPE add_WebMessageReceived(
        ICoreWebView2WebMessageReceivedEventHandler* handler, EventToken* token) override {
        runtime_.steps.push_back("messages");
        runtime_.message_handler = handler;
        token->value = 1;
        return S_OK;
    }
    QM_UNUSED_SLOT(remove_WebMessageReceived, EventToken)
    QM_UNUSED_SLOT(CallDevToolsProtocolMethod, LPCWSTR, LPCWSTR,
                   ICoreWebView2CallDevToolsProtocolMethodCompletedHandler*)
    QM_UNUSED_SLOT(get_BrowserProcessId, UINT32*)
    QM_UNUSED_SLOT(get_CanGoBack, BOOL*)
    QM_UNUSED_SLOT(get_CanGoForward, BOOL*)
    QM_UNUSED_SLOT(GoBack)
    QM_UNUSED_SLOT(GoForward)
    QM_UNUSED_SLOT(GetDevToolsProtocolEventReceiver, LPCWSTR,
                   ICoreWebView2DevToolsProtocolEventReceiver**)
    QM_UNUSED_SLOT(Stop)
    QM_UNUSED_SLOT(add_NewWindowRequested, ICoreWebView2NewWindowRequestedEventHandler*,
                   EventToken*)
    QM_UNUSED_SLOT(remove_NewWindowRequested, EventToken)
    QM_UNUSED_SLOT(add_DocumentTitleChanged, ICoreWebView2DocumentTitleChangedEventHandler*,
                   EventToken*)
    QM_UNUSED_SLOT(remove_DocumentTitleChanged, EventToken)
    QM_UNUSED_SLOT(get_DocumentTitle, LPWSTR*)
    QM_UNUSED_SLOT(AddHostObjectToScript, LPCWSTR, VARIANT*)
    QM_UNUSED_SLOT(RemoveHostObjectFromScript, LPCWSTR)
    QM_UNUSED_SLOT(OpenDevToolsWindow)
    QM_UNUSED_SLOT(add_ContainsFullScreenElementChanged,
                   ICoreWebView2ContainsFullScreenElementChangedEventHandler*, EventToken*)
    QM_UNUSED_SLOT(remove_ContainsFullScreenElementChanged, EventToken)
    QM_UNUSED_SLOT(get_ContainsFullScreenElement, BOOL*)
    HRESULT STDMETHODCALLTYPE add_WebResourceRequested(
        ICoreWebView2WebResourceRequestedEventHandler* handler, EventToken* token) override {
        runtime_.steps.push_back("resources");
        runtime_.resource_handler = handler;
        token->value = 2;
        return S_OK;
    }
    QM_UNUSED_SLOT(remove_WebResourceRequested, EventToken)
    HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(LPCWSTR uri,
                                                            WebResourceContext) override {
        runtime_.steps.push_back("filter");
        // Holds the last filter only, and the resource context given with it is not recorded.
        runtime_.filter = uri;
        return S_OK;
    }

  private:
    // A reference, not ownership: the record must outlive every fake made on it. Assigning a fresh
    // FakeRuntime to the same variable keeps the address, so a surviving old object would write
    // into the new record; the test fixture therefore drops the old view first.
    FakeRuntime& runtime_;
};

struct Controller final : Object<ICoreWebView2Controller> {
    explicit Controller(FakeRuntime& runtime) : ComObject(iid_controller), runtime_(runtime) {}
    QM_UNUSED_SLOT(get_IsVisible, BOOL*)
    HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL visible) override {
        runtime_.visible = visible;
        // The history shows repeated calls that the latest value hides: hiding twice must leave
        // TRUE, FALSE here, not TRUE, FALSE, FALSE.
        runtime_.visibility.push_back(visible);
        return S_OK;
    }
    QM_UNUSED_SLOT(get_Bounds, RECT*)
    HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) override {
        runtime_.bounds = bounds;
        return S_OK;
    }
    QM_UNUSED_SLOT(get_ZoomFactor, double*)
    QM_UNUSED_SLOT(put_ZoomFactor, double)
    QM_UNUSED_SLOT(add_ZoomFactorChanged, ICoreWebView2ZoomFactorChangedEventHandler*, EventToken*)
    QM_UNUSED_SLOT(remove_ZoomFactorChanged, EventToken)
    QM_UNUSED_SLOT(SetBoundsAndZoomFactor, RECT, double)
    HRESULT STDMETHODCALLTYPE MoveFocus(MoveFocusReason) override { return S_OK; }
    QM_UNUSED_SLOT(add_MoveFocusRequested, ICoreWebView2MoveFocusRequestedEventHandler*,
                   EventToken*)
    QM_UNUSED_SLOT(remove_MoveFocusRequested, EventToken)
    QM_UNUSED_SLOT(add_GotFocus, ICoreWebView2FocusChangedEventHandler*, EventToken*)
    QM_UNUSED_SLOT(remove_GotFocus, EventToken)
    QM_UNUSED_SLOT(add_LostFocus, ICoreWebView2FocusChangedEventHandler*, EventToken*)
    QM_UNUSED_SLOT(remove_LostFocus, EventToken)
    QM_UNUSED_SLOT(add_AcceleratorKeyPressed, ICoreWebView2AcceleratorKeyPressedEventHandler*,
                   EventToken*)
    QM_UNUSED_SLOT(remove_AcceleratorKeyPressed, EventToken)
    QM_UNUSED_SLOT(get_ParentWindow, HWND*)
    QM_UNUSED_SLOT(put_ParentWindow, HWND)
    HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Close() override {
        runtime_.steps.push_back("close");
        runtime_.closed = true;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** web_view) override {
        *web_view = new WebView(runtime_);
        // Every call makes another web view, and this follows the newest. The only reference goes
        // to the caller.
        runtime_.web_view = *web_view;
        return S_OK;
    }

  private:
    FakeRuntime& runtime_;
};

struct Environment final : Object<ICoreWebView2Environment> {
    explicit Environment(FakeRuntime& runtime) : ComObject(iid_environment), runtime_(runtime) {}
    HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
        HWND, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override {
        // Recorded before the handler runs, because the handler may go straight on to set up the
        // page and add steps of its own; "controller" has to come first.
        runtime_.steps.push_back("controller");
        auto* controller = new Controller(runtime_);
        handler->Invoke(S_OK, controller);
        // Drops the creator's reference. The controller lives on only if the handler took a
        // reference of its own during Invoke.
        controller->Release();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE
    CreateWebResourceResponse(IStream* content, int status, LPCWSTR reason, LPCWSTR headers,
                              ICoreWebView2WebResourceResponse** out) override {
        auto* response = new Response();
        response->status = status;
        // Reason and headers are copied into strings, so neither may be null.
        response->reason = reason;
        response->headers = headers;
        // A null stream is allowed and leaves the body empty.
        if (content) {
            std::uint8_t chunk[4096];
            ULONG read = 0;
            // Copies from the stream's current position to its end: 10,000 bytes may arrive as
            // 4096, 4096 and 1808. The byte count has to be tested as well, because a stream may
            // report its end with S_FALSE, which SUCCEEDED accepts; without that test the loop
            // would not finish.
            while (SUCCEEDED(content->Read(chunk, sizeof chunk, &read)) && read > 0)
                response->body.insert(response->body.end(), chunk, chunk + read);
        }
        *out = response;
        return S_OK;
    }

  private:
    FakeRuntime& runtime_;
};

#undef QM_UNUSED_SLOT

// The runtime the entries below create environments of.
inline FakeRuntime* runtime_in_use = nullptr;

// The way into the stand-in runtime; it answers at once where the real one
// answers later from the message loop.
inline HRESULT start_environment(
    const EnvironmentEntry&, const wchar_t* user_data_folder,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
    // The test must have set runtime_in_use before the shell gets here; it is used unchecked. A
    // null folder is replaced first, as a std::wstring cannot be assigned from null.
    runtime_in_use->user_data_folder = user_data_folder ? user_data_folder : L"";
    auto* environment = new Environment(*runtime_in_use);
    handler->Invoke(S_OK, environment);
    // As with the controller, the handler must have taken its own reference by now if the
    // environment is to be kept.
    environment->Release();
    return S_OK;
}

// Passed to webview2_factory_with as the way to find a runtime. It always yields an entry, so the
// shell takes the path of a machine with a runtime installed, and the call ends in
// start_environment.
inline std::optional<EnvironmentEntry> entry() {
    return EnvironmentEntry{EnvironmentEntry::Kind::loader, nullptr, &start_environment, nullptr};
}

// Runs the tasks posted to this thread (post_to_loop with no window), as the
// shell's loop would after the callback that posted them has returned.
inline void run_posted_tasks() {
    MSG message{};
    // PeekMessageW returns at once when the queue is empty, where GetMessageW would block the
    // test. A task posted by another task is picked up in the same run, so a chain of them
    // finishes before this returns.
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        // A loop task belongs to no window, so DispatchMessageW would have nowhere to deliver it;
        // it is run here and the rest is skipped.
        if (run_if_loop_task(message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

}  // namespace qm::wv2::fake

#pragma GCC diagnostic pop
