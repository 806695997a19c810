// A stand-in for the WebView2 runtime, which cannot run under Wine: COM
// objects with the shell's declared interfaces that record what the shell
// asks of them, and raise the runtime's events (a resource request, a web
// message, a failed process, a new window, a permission, a download) the way
// the runtime calls the shell.
//
// It is no kinder than the runtime: where Microsoft's reference (the SDK's
// WebView2.idl, 1.0.3415) says what the runtime does when the host does
// nothing, or when it answers later, the stand-in does the same, and each
// such place quotes the passage. What it cannot model is listed at the end of
// this comment.
//
// Only the methods the shell calls do anything; every other slot answers
// E_NOTIMPL. Start at FakeRuntime, the record a test reads and sets, then the
// free functions at the end, which raise the runtime's events.
//
// Navigation: "This operation starts a navigation and the corresponding
// NavigationStarting event triggers sometime after Navigate runs" (Navigate);
// "NavigationCompleted runs when the WebView has completely loaded
// (concurrently when body.onload runs) or loading stopped with error"
// (add_NavigationCompleted), with IsSuccess FALSE "for a navigation that
// ended up in an error page", and OPERATION_CANCELED "For original
// navigation if the app navigates the WebView2 in a rapid succession away
// after the load for original navigation commenced, but before it
// completed". Each Navigate or Reload raises the two on later turns of the
// loop; a test decides each load's outcome (load_results).
//
// Not modelled: real timing (the runtime's answers come on a later turn of
// the message loop, here the next one); deferrals; frames, workers and their
// origins beyond "which filter sees this request"; the browser process shared
// between programs with the same profile (ERROR_INVALID_STATE is only
// produced when a test asks for it); what a reload does to a renderer that is
// still busy (here the reload ends the hang).
#pragma once

#include <windows.h>
// (the Windows headers need windows.h first)
#include <objidl.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "webview2_abi.h"
#include "webview2_com_callback.h"
#include "webview2_runtime_discovery.h"
#include "webview2_shell.h"

// Fakes implement the interfaces' every slot; the destructor is reached
// through Release only, like any COM object.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

namespace qm::shell::webview2::fake {

// A string the caller frees with CoTaskMemFree, as the runtime hands them out.
inline LPWSTR co_string(const std::wstring& text) {
    const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    auto* copy = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
    if (copy) std::memcpy(copy, text.c_str(), bytes);
    return copy;
}

// The stand-ins are plain reference-counted objects, as the shell's own
// handlers are.
template <typename Interface>
using Object = ComObject<Interface>;

#define QM_UNUSED_SLOT(name, ...)                          \
    HRESULT STDMETHODCALLTYPE name(__VA_ARGS__) override { \
        return E_NOTIMPL;                                  \
    }

// "The ProcessFailed event will continue to be raised every few seconds until
// the renderer process has become responsive again."
// (COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE)
inline constexpr std::int64_t unresponsive_report_interval_ms = 5'000;

// Which document or worker a resource request comes from: the deprecated
// filter "will cause the WebResourceRequested event to fire only for the main
// frame and its same-origin iframes" (AddWebResourceRequestedFilter).
enum class RequestSource { main_frame, cross_origin_frame, worker };

// What the runtime is, set by a test, and what the shell did to it, in order
// where order matters.
struct FakeRuntime {
    // --- the runtime -------------------------------------------------------
    // The version installed now. An environment can only be made from the
    // files of this version: "If the Webview depends upon an installed
    // WebView2 Runtime version and it is uninstalled, any subsequent creation
    // fails with HRESULT_FROM_WIN32(ERROR_PRODUCT_UNINSTALLED)."
    std::wstring installed_version = L"131.0.2903.70";
    // A runtime new enough for ICoreWebView2_22's request filter.
    bool offers_source_kinds_filter = true;
    // The answers of the next controller creations, in order; S_OK once used
    // up. "The app should retry CreateCoreWebView2Controller upon failure,
    // unless the error code is HRESULT_FROM_WIN32(ERROR_INVALID_STATE)";
    // "The creation will fail with E_ABORT if parentWindow is destroyed
    // before the creation is finished."
    std::deque<HRESULT> controller_results;
    // The answer each AddScriptToExecuteOnDocumentCreated completes with.
    HRESULT script_result = S_OK;
    // How each next load ends (IsSuccess, WebErrorStatus), in order; a
    // success once used up.
    struct LoadResult {
        BOOL success;
        WebErrorStatus status;
    };
    std::deque<LoadResult> load_results;
    // A runtime new enough for ICoreWebView2Settings3 (browser accelerator keys).
    bool offers_settings_3 = true;

    // --- what the shell did ------------------------------------------------
    std::wstring user_data_folder;
    std::vector<std::wstring> environment_versions;  // one per environment made
    // "script", "navigate", "filter", ...; also "controller", "close" and
    // "reload", so that a recovery shows as the calls it made.
    std::vector<std::string> steps;
    std::vector<std::wstring> scripts;
    std::size_t scripts_ready = 0;  // of the current web view
    // Each navigation with the scripts that applied to it.
    struct Navigation {
        std::wstring uri;
        std::size_t scripts_ready;
    };
    std::vector<Navigation> navigations;
    std::wstring navigated;
    std::wstring source;  // the current document's address
    std::wstring filter;
    bool filter_with_source_kinds = false;
    BOOL web_messages = -1;
    BOOL zoom_control = -1;
    // "The default value is TRUE." (AreDevToolsEnabled,
    // AreDefaultContextMenusEnabled)
    BOOL devtools = TRUE;
    BOOL context_menus = TRUE;
    BOOL status_bar = TRUE;
    BOOL accelerator_keys = TRUE;
    // Each load's id, in the order the loads started, and the id of each
    // NavigationCompleted raised, with its outcome.
    UINT64 last_navigation_id = 0;
    std::vector<UINT64> completed_navigations;
    BOOL visible = -1;
    std::vector<BOOL> visibility;  // every put_IsVisible, in order
    RECT bounds{-1, -1, -1, -1};
    bool closed = false;
    std::vector<std::wstring> posted;
    // What reached the user or the network because the shell let it.
    std::vector<std::wstring> popups;
    std::vector<std::wstring> downloads;
    std::vector<std::wstring> permission_prompts;
    std::vector<std::wstring> network;

    ComPtr<ICoreWebView2WebResourceRequestedEventHandler> resource_handler;
    ComPtr<ICoreWebView2WebMessageReceivedEventHandler> message_handler;
    ComPtr<ICoreWebView2ProcessFailedEventHandler> process_failed_handler;
    ComPtr<ICoreWebView2NewWindowRequestedEventHandler> new_window_handler;
    ComPtr<ICoreWebView2PermissionRequestedEventHandler> permission_handler;
    ComPtr<ICoreWebView2DownloadStartingEventHandler> download_handler;
    ComPtr<ICoreWebView2NavigationStartingEventHandler> navigation_starting_handler;
    ComPtr<ICoreWebView2NavigationCompletedEventHandler> navigation_completed_handler;
    ICoreWebView2* web_view = nullptr;        // the latest one handed out (not owned)
    ICoreWebView2* web_view_other = nullptr;  // the same object through another interface

    // The runtime's clock, which the shell reads through clock() below.
    std::int64_t now_ms = 1'000'000;
    std::optional<std::int64_t> hung_since;
};

// The runtime the entries below create environments of.
inline FakeRuntime* runtime_in_use = nullptr;

// The stand-in's clock, for the shell's timing of a hung renderer.
inline std::int64_t clock() {
    return runtime_in_use->now_ms;
}

// Runs `task` on a later turn of the loop: the runtime's completion handlers
// and events come from the message loop, never from inside the call that
// started them.
inline void later(std::function<void()> task) {
    post_to_loop(nullptr, std::move(task));
}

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

struct NavigationStartingArgs final : Object<ICoreWebView2NavigationStartingEventArgs> {
    NavigationStartingArgs(std::wstring uri, UINT64 id)
        : ComObject(iid_navigation_starting_event_args), uri_(std::move(uri)), id_(id) {}
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override {
        *uri = co_string(uri_);
        return S_OK;
    }
    QM_UNUSED_SLOT(get_IsUserInitiated, BOOL*)
    QM_UNUSED_SLOT(get_IsRedirected, BOOL*)
    QM_UNUSED_SLOT(get_RequestHeaders, IUnknown**)
    QM_UNUSED_SLOT(get_Cancel, BOOL*)
    QM_UNUSED_SLOT(put_Cancel, BOOL)
    HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* id) override {
        *id = id_;
        return S_OK;
    }

  private:
    std::wstring uri_;
    UINT64 id_;
};

struct NavigationCompletedArgs final : Object<ICoreWebView2NavigationCompletedEventArgs> {
    NavigationCompletedArgs(UINT64 id, FakeRuntime::LoadResult result)
        : ComObject(iid_navigation_completed_event_args), id_(id), result_(result) {}
    HRESULT STDMETHODCALLTYPE get_IsSuccess(BOOL* success) override {
        *success = result_.success;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_WebErrorStatus(WebErrorStatus* status) override {
        *status = result_.status;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* id) override {
        *id = id_;
        return S_OK;
    }

  private:
    UINT64 id_;
    FakeRuntime::LoadResult result_;
};

struct Response final : Object<ICoreWebView2WebResourceResponse> {
    Response() : ComObject(iid_web_resource_response) {}
    int status = 0;
    std::wstring reason;
    std::wstring headers;
    std::vector<std::uint8_t> body;
};

struct Request final : Object<ICoreWebView2WebResourceRequest> {
    Request(std::wstring uri, bool readable)
        : ComObject(iid_web_resource_request), uri_(std::move(uri)), readable_(readable) {}
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override {
        if (!readable_) {
            *uri = nullptr;
            return E_OUTOFMEMORY;
        }
        *uri = co_string(uri_);
        return S_OK;
    }

  private:
    std::wstring uri_;
    bool readable_;
};

struct ResourceArgs final : Object<ICoreWebView2WebResourceRequestedEventArgs> {
    ResourceArgs(std::wstring uri, bool readable)
        : ComObject(iid_web_resource_requested_event_args),
          uri_(std::move(uri)),
          readable_(readable) {}
    HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** request) override {
        *request = new Request(uri_, readable_);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Response(ICoreWebView2WebResourceResponse** out) override {
        *out = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* given) override {
        response = given;
        return S_OK;
    }
    ComPtr<ICoreWebView2WebResourceResponse> response;

  private:
    std::wstring uri_;
    bool readable_;
};

struct MessageArgs final : Object<ICoreWebView2WebMessageReceivedEventArgs> {
    MessageArgs(std::wstring source, std::wstring text)
        : ComObject(iid_web_message_received_event_args),
          source_(std::move(source)),
          text_(std::move(text)) {}
    HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* source) override {
        *source = co_string(source_);
        return S_OK;
    }
    QM_UNUSED_SLOT(get_WebMessageAsJson, LPWSTR*)
    HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* text) override {
        *text = co_string(text_);
        return S_OK;
    }

  private:
    std::wstring source_;
    std::wstring text_;
};

struct NewWindowArgs final : Object<ICoreWebView2NewWindowRequestedEventArgs> {
    NewWindowArgs(std::wstring uri, bool user_initiated)
        : ComObject(iid_new_window_requested_event_args),
          uri_(std::move(uri)),
          user_initiated_(user_initiated) {}
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override {
        *uri = co_string(uri_);
        return S_OK;
    }
    QM_UNUSED_SLOT(put_NewWindow, ICoreWebView2*)
    QM_UNUSED_SLOT(get_NewWindow, ICoreWebView2**)
    HRESULT STDMETHODCALLTYPE put_Handled(BOOL value) override {
        handled = value;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Handled(BOOL* value) override {
        *value = handled;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* value) override {
        *value = user_initiated_ ? TRUE : FALSE;
        return S_OK;
    }
    BOOL handled = FALSE;

  private:
    std::wstring uri_;
    bool user_initiated_;
};

struct PermissionArgs final : Object<ICoreWebView2PermissionRequestedEventArgs> {
    PermissionArgs(std::wstring uri, int kind)
        : ComObject(iid_permission_requested_event_args), uri_(std::move(uri)), kind_(kind) {}
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override {
        *uri = co_string(uri_);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_PermissionKind(int* kind) override {
        *kind = kind_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* value) override {
        *value = TRUE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_State(PermissionState* value) override {
        *value = state;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_State(PermissionState value) override {
        state = value;
        return S_OK;
    }
    PermissionState state = PermissionState::default_state;

  private:
    std::wstring uri_;
    int kind_;
};

struct DownloadArgs final : Object<ICoreWebView2DownloadStartingEventArgs> {
    DownloadArgs() : ComObject(iid_download_starting_event_args) {}
    QM_UNUSED_SLOT(get_DownloadOperation, IUnknown**)
    HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* value) override {
        *value = cancel;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_Cancel(BOOL value) override {
        cancel = value;
        return S_OK;
    }
    QM_UNUSED_SLOT(get_ResultFilePath, LPWSTR*)
    QM_UNUSED_SLOT(put_ResultFilePath, LPCWSTR)
    HRESULT STDMETHODCALLTYPE get_Handled(BOOL* value) override {
        *value = handled;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_Handled(BOOL value) override {
        handled = value;
        return S_OK;
    }
    BOOL cancel = FALSE;
    BOOL handled = FALSE;
};

// The settings object; ICoreWebView2Settings3 only where the runtime has it.
struct Settings final : ICoreWebView2Settings3 {
    explicit Settings(FakeRuntime& runtime) : runtime_(runtime) {}
    virtual ~Settings() = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, iid_settings) ||
            (runtime_.offers_settings_3 && IsEqualIID(riid, iid_settings_3)))
            *object = static_cast<ICoreWebView2Settings3*>(this);
        if (!*object) return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }

    QM_UNUSED_SLOT(get_IsScriptEnabled, BOOL*)
    QM_UNUSED_SLOT(put_IsScriptEnabled, BOOL)
    QM_UNUSED_SLOT(get_IsWebMessageEnabled, BOOL*)
    HRESULT STDMETHODCALLTYPE put_IsWebMessageEnabled(BOOL enabled) override {
        runtime_.web_messages = enabled;
        return S_OK;
    }
    QM_UNUSED_SLOT(get_AreDefaultScriptDialogsEnabled, BOOL*)
    QM_UNUSED_SLOT(put_AreDefaultScriptDialogsEnabled, BOOL)
    HRESULT STDMETHODCALLTYPE get_IsStatusBarEnabled(BOOL* enabled) override {
        *enabled = runtime_.status_bar;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_IsStatusBarEnabled(BOOL enabled) override {
        runtime_.status_bar = enabled;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_AreDevToolsEnabled(BOOL* enabled) override {
        *enabled = runtime_.devtools;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL enabled) override {
        runtime_.devtools = enabled;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_AreDefaultContextMenusEnabled(BOOL* enabled) override {
        *enabled = runtime_.context_menus;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_AreDefaultContextMenusEnabled(BOOL enabled) override {
        runtime_.context_menus = enabled;
        return S_OK;
    }
    QM_UNUSED_SLOT(get_AreHostObjectsAllowed, BOOL*)
    QM_UNUSED_SLOT(put_AreHostObjectsAllowed, BOOL)
    QM_UNUSED_SLOT(get_IsZoomControlEnabled, BOOL*)
    HRESULT STDMETHODCALLTYPE put_IsZoomControlEnabled(BOOL enabled) override {
        runtime_.zoom_control = enabled;
        return S_OK;
    }
    QM_UNUSED_SLOT(get_UserAgent)
    QM_UNUSED_SLOT(put_UserAgent)
    HRESULT STDMETHODCALLTYPE get_AreBrowserAcceleratorKeysEnabled(BOOL* enabled) override {
        *enabled = runtime_.accelerator_keys;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_AreBrowserAcceleratorKeysEnabled(BOOL enabled) override {
        runtime_.accelerator_keys = enabled;
        return S_OK;
    }

  private:
    FakeRuntime& runtime_;
    std::atomic<ULONG> refs_{1};
};

// The same web view reached through an interface of its own: an object that
// implements several interfaces has several interface pointers, and COM
// makes only the IUnknown pointer that QueryInterface returns the object's
// identity (IUnknown::QueryInterface). The runtime's events name the sender
// as an ICoreWebView2*, which may be any of them.
struct ICoreWebView2OtherFace : ICoreWebView2 {};

struct WebView final : ICoreWebView2_22, ICoreWebView2OtherFace {
    explicit WebView(FakeRuntime& runtime) : runtime_(runtime) {}
    virtual ~WebView() = default;

    ICoreWebView2* primary() { return static_cast<ICoreWebView2_22*>(this); }
    ICoreWebView2* other() { return static_cast<ICoreWebView2OtherFace*>(this); }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, iid_web_view) ||
            IsEqualIID(riid, iid_web_view_4) ||
            (runtime_.offers_source_kinds_filter && IsEqualIID(riid, iid_web_view_22)))
            *object = primary();
        if (!*object) return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }

    HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) override {
        *settings = new Settings(runtime_);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* uri) override {
        *uri = co_string(runtime_.source);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override {
        runtime_.steps.push_back("navigate");
        runtime_.navigated = uri;
        runtime_.source = uri;
        // "you must wait for the completion handler to finish before the
        // injected script is ready to run": only the scripts whose addition
        // has completed apply to this navigation.
        runtime_.navigations.push_back({uri, runtime_.scripts_ready});
        start_load(uri);
        return S_OK;
    }
    QM_UNUSED_SLOT(NavigateToString, LPCWSTR)
    HRESULT STDMETHODCALLTYPE add_NavigationStarting(
        ICoreWebView2NavigationStartingEventHandler* handler, EventToken* token) override {
        runtime_.steps.push_back("navigation-starting");
        runtime_.navigation_starting_handler = handler;
        token->value = 7;
        return S_OK;
    }
    QM_UNUSED_SLOT(remove_NavigationStarting, EventToken)
    QM_UNUSED_SLOT(add_ContentLoading, ICoreWebView2ContentLoadingEventHandler*, EventToken*)
    QM_UNUSED_SLOT(remove_ContentLoading, EventToken)
    QM_UNUSED_SLOT(add_SourceChanged, ICoreWebView2SourceChangedEventHandler*, EventToken*)
    QM_UNUSED_SLOT(remove_SourceChanged, EventToken)
    QM_UNUSED_SLOT(add_HistoryChanged, ICoreWebView2HistoryChangedEventHandler*, EventToken*)
    QM_UNUSED_SLOT(remove_HistoryChanged, EventToken)
    HRESULT STDMETHODCALLTYPE add_NavigationCompleted(
        ICoreWebView2NavigationCompletedEventHandler* handler, EventToken* token) override {
        runtime_.steps.push_back("navigation-completed");
        runtime_.navigation_completed_handler = handler;
        token->value = 8;
        return S_OK;
    }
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
    HRESULT STDMETHODCALLTYPE add_PermissionRequested(
        ICoreWebView2PermissionRequestedEventHandler* handler, EventToken* token) override {
        runtime_.steps.push_back("permissions");
        runtime_.permission_handler = handler;
        token->value = 5;
        return S_OK;
    }
    QM_UNUSED_SLOT(remove_PermissionRequested, EventToken)
    HRESULT STDMETHODCALLTYPE add_ProcessFailed(ICoreWebView2ProcessFailedEventHandler* handler,
                                                EventToken* token) override {
        runtime_.steps.push_back("process-failed");
        runtime_.process_failed_handler = handler;
        token->value = 3;
        return S_OK;
    }
    QM_UNUSED_SLOT(remove_ProcessFailed, EventToken)
    HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
        LPCWSTR script,
        ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) override {
        runtime_.steps.push_back("script");
        runtime_.scripts.emplace_back(script);
        // "This method runs asynchronously, and you must wait for the
        // completion handler to finish before the injected script is ready to
        // run. When this method completes, the Invoke method of the handler
        // is run with the id of the injected script."
        ComPtr<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler> completed =
            handler;
        ComPtr<ICoreWebView2> self = primary();
        FakeRuntime* runtime = &runtime_;
        const std::wstring id = std::to_wstring(runtime_.scripts.size());
        later([runtime, self, completed, id] {
            const HRESULT result = runtime->script_result;
            if (SUCCEEDED(result) && runtime->web_view == self.Get()) ++runtime->scripts_ready;
            if (completed) completed->Invoke(result, SUCCEEDED(result) ? id.c_str() : nullptr);
        });
        return S_OK;
    }
    QM_UNUSED_SLOT(RemoveScriptToExecuteOnDocumentCreated, LPCWSTR)
    QM_UNUSED_SLOT(ExecuteScript, LPCWSTR, ICoreWebView2ExecuteScriptCompletedHandler*)
    QM_UNUSED_SLOT(CapturePreview, int, IStream*, ICoreWebView2CapturePreviewCompletedHandler*)
    HRESULT STDMETHODCALLTYPE Reload() override {
        runtime_.steps.push_back("reload");
        runtime_.hung_since.reset();
        runtime_.navigations.push_back({runtime_.source, runtime_.scripts_ready});
        start_load(runtime_.source);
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
    HRESULT STDMETHODCALLTYPE add_NewWindowRequested(
        ICoreWebView2NewWindowRequestedEventHandler* handler, EventToken* token) override {
        runtime_.steps.push_back("new-window");
        runtime_.new_window_handler = handler;
        token->value = 4;
        return S_OK;
    }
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
        runtime_.filter = uri;
        runtime_.filter_with_source_kinds = false;
        return S_OK;
    }
    QM_UNUSED_SLOT(RemoveWebResourceRequestedFilter, LPCWSTR, WebResourceContext)
    QM_UNUSED_SLOT(add_WindowCloseRequested, ICoreWebView2WindowCloseRequestedEventHandler*,
                   EventToken*)
    QM_UNUSED_SLOT(remove_WindowCloseRequested, EventToken)
    // ICoreWebView2_2 to _21: nothing the shell calls but DownloadStarting.
    QM_UNUSED_SLOT(add_WebResourceResponseReceived)
    QM_UNUSED_SLOT(remove_WebResourceResponseReceived)
    QM_UNUSED_SLOT(NavigateWithWebResourceRequest)
    QM_UNUSED_SLOT(add_DOMContentLoaded)
    QM_UNUSED_SLOT(remove_DOMContentLoaded)
    QM_UNUSED_SLOT(get_CookieManager)
    QM_UNUSED_SLOT(get_Environment)
    QM_UNUSED_SLOT(TrySuspend)
    QM_UNUSED_SLOT(Resume)
    QM_UNUSED_SLOT(get_IsSuspended)
    QM_UNUSED_SLOT(SetVirtualHostNameToFolderMapping)
    QM_UNUSED_SLOT(ClearVirtualHostNameToFolderMapping)
    QM_UNUSED_SLOT(add_FrameCreated)
    QM_UNUSED_SLOT(remove_FrameCreated)
    HRESULT STDMETHODCALLTYPE add_DownloadStarting(
        ICoreWebView2DownloadStartingEventHandler* handler, EventToken* token) override {
        runtime_.steps.push_back("downloads");
        runtime_.download_handler = handler;
        token->value = 6;
        return S_OK;
    }
    QM_UNUSED_SLOT(remove_DownloadStarting, EventToken)
    QM_UNUSED_SLOT(add_ClientCertificateRequested)
    QM_UNUSED_SLOT(remove_ClientCertificateRequested)
    QM_UNUSED_SLOT(OpenTaskManagerWindow)
    QM_UNUSED_SLOT(PrintToPdf)
    QM_UNUSED_SLOT(add_IsMutedChanged)
    QM_UNUSED_SLOT(remove_IsMutedChanged)
    QM_UNUSED_SLOT(get_IsMuted)
    QM_UNUSED_SLOT(put_IsMuted)
    QM_UNUSED_SLOT(add_IsDocumentPlayingAudioChanged)
    QM_UNUSED_SLOT(remove_IsDocumentPlayingAudioChanged)
    QM_UNUSED_SLOT(get_IsDocumentPlayingAudio)
    QM_UNUSED_SLOT(add_IsDefaultDownloadDialogOpenChanged)
    QM_UNUSED_SLOT(remove_IsDefaultDownloadDialogOpenChanged)
    QM_UNUSED_SLOT(get_IsDefaultDownloadDialogOpen)
    QM_UNUSED_SLOT(OpenDefaultDownloadDialog)
    QM_UNUSED_SLOT(CloseDefaultDownloadDialog)
    QM_UNUSED_SLOT(get_DefaultDownloadDialogCornerAlignment)
    QM_UNUSED_SLOT(put_DefaultDownloadDialogCornerAlignment)
    QM_UNUSED_SLOT(get_DefaultDownloadDialogMargin)
    QM_UNUSED_SLOT(put_DefaultDownloadDialogMargin)
    QM_UNUSED_SLOT(add_BasicAuthenticationRequested)
    QM_UNUSED_SLOT(remove_BasicAuthenticationRequested)
    QM_UNUSED_SLOT(CallDevToolsProtocolMethodForSession)
    QM_UNUSED_SLOT(add_ContextMenuRequested)
    QM_UNUSED_SLOT(remove_ContextMenuRequested)
    QM_UNUSED_SLOT(add_StatusBarTextChanged)
    QM_UNUSED_SLOT(remove_StatusBarTextChanged)
    QM_UNUSED_SLOT(get_StatusBarText)
    QM_UNUSED_SLOT(get_Profile)
    QM_UNUSED_SLOT(add_ServerCertificateErrorDetected)
    QM_UNUSED_SLOT(remove_ServerCertificateErrorDetected)
    QM_UNUSED_SLOT(ClearServerCertificateErrorActions)
    QM_UNUSED_SLOT(add_FaviconChanged)
    QM_UNUSED_SLOT(remove_FaviconChanged)
    QM_UNUSED_SLOT(get_FaviconUri)
    QM_UNUSED_SLOT(GetFavicon)
    QM_UNUSED_SLOT(Print)
    QM_UNUSED_SLOT(ShowPrintUI)
    QM_UNUSED_SLOT(PrintToPdfStream)
    QM_UNUSED_SLOT(PostSharedBufferToScript)
    QM_UNUSED_SLOT(add_LaunchingExternalUriScheme)
    QM_UNUSED_SLOT(remove_LaunchingExternalUriScheme)
    QM_UNUSED_SLOT(get_MemoryUsageTargetLevel)
    QM_UNUSED_SLOT(put_MemoryUsageTargetLevel)
    QM_UNUSED_SLOT(get_FrameId)
    QM_UNUSED_SLOT(ExecuteScriptWithResult)
    HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilterWithRequestSourceKinds(
        LPCWSTR uri, WebResourceContext, WebResourceRequestSourceKinds kinds) override {
        runtime_.steps.push_back("filter");
        runtime_.filter = uri;
        runtime_.filter_with_source_kinds = kinds == WebResourceRequestSourceKinds::all;
        return S_OK;
    }
    QM_UNUSED_SLOT(RemoveWebResourceRequestedFilterWithRequestSourceKinds, LPCWSTR,
                   WebResourceContext, WebResourceRequestSourceKinds)

  private:
    // The load's two events, each on a later turn; a load that a newer one
    // replaced before it completed ends as canceled.
    void start_load(const std::wstring& uri) {
        const UINT64 id = ++runtime_.last_navigation_id;
        FakeRuntime::LoadResult result{TRUE, WebErrorStatus{}};
        if (!runtime_.load_results.empty()) {
            result = runtime_.load_results.front();
            runtime_.load_results.pop_front();
        }
        FakeRuntime* runtime = &runtime_;
        const ComPtr<ICoreWebView2> self = primary();
        later([runtime, self, uri, id, result] {
            if (runtime->web_view != self.Get() || !runtime->navigation_starting_handler) return;
            const ComPtr<NavigationStartingArgs> starting =
                adopt(new NavigationStartingArgs(uri, id));
            runtime->navigation_starting_handler->Invoke(self.Get(), starting.Get());
            later([runtime, self, id, result] {
                if (runtime->web_view != self.Get()) return;
                const bool replaced = runtime->last_navigation_id != id;
                const FakeRuntime::LoadResult outcome =
                    replaced ? FakeRuntime::LoadResult{FALSE, WebErrorStatus::operation_canceled}
                             : result;
                runtime->completed_navigations.push_back(id);
                const ComPtr<NavigationCompletedArgs> completed =
                    adopt(new NavigationCompletedArgs(id, outcome));
                runtime->navigation_completed_handler->Invoke(self.Get(), completed.Get());
            });
        });
    }

    FakeRuntime& runtime_;
    std::atomic<ULONG> refs_{1};
};

struct Controller final : Object<ICoreWebView2Controller> {
    explicit Controller(FakeRuntime& runtime) : ComObject(iid_controller), runtime_(runtime) {}
    QM_UNUSED_SLOT(get_IsVisible, BOOL*)
    HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL visible) override {
        runtime_.visible = visible;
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
        if (!web_view_) {
            auto* made = new WebView(runtime_);
            web_view_ = adopt(made->primary());
            runtime_.web_view = made->primary();
            runtime_.web_view_other = made->other();
            runtime_.scripts_ready = 0;
        }
        *web_view = web_view_.Get();
        web_view_->AddRef();
        return S_OK;
    }

  private:
    FakeRuntime& runtime_;
    ComPtr<ICoreWebView2> web_view_;
};

struct Environment final : Object<ICoreWebView2Environment> {
    explicit Environment(FakeRuntime& runtime) : ComObject(iid_environment), runtime_(runtime) {}
    HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
        HWND, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override {
        runtime_.steps.push_back("controller");
        HRESULT result = S_OK;
        if (!runtime_.controller_results.empty()) {
            result = runtime_.controller_results.front();
            runtime_.controller_results.pop_front();
        }
        ComPtr<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler> completed = handler;
        FakeRuntime* runtime = &runtime_;
        later([runtime, completed, result] {
            ComPtr<ICoreWebView2Controller> controller;
            if (SUCCEEDED(result))
                controller = adopt<ICoreWebView2Controller>(new Controller(*runtime));
            completed->Invoke(result, controller.Get());
        });
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE
    CreateWebResourceResponse(IStream* content, int status, LPCWSTR reason, LPCWSTR headers,
                              ICoreWebView2WebResourceResponse** out) override {
        auto* response = new Response();
        response->status = status;
        response->reason = reason;
        response->headers = headers ? headers : L"";
        if (content) {
            std::uint8_t chunk[4096];
            ULONG read = 0;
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

// The stand-in runtime's environment creation, as create_environment()
// starts it: the version installed at the time, or no runtime at all. Like
// the real one, it answers on a later turn of the loop; an environment asked
// for before the installed version changed cannot be made any more.
inline HRESULT create_environment(
    PCWSTR user_data_folder, ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
    FakeRuntime* runtime = runtime_in_use;
    if (runtime->installed_version.empty()) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    runtime->user_data_folder = user_data_folder ? user_data_folder : L"";
    ComPtr<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler> completed = handler;
    const std::wstring version = runtime->installed_version;
    later([runtime, completed, version] {
        if (version != runtime->installed_version) {
            completed->Invoke(HRESULT_FROM_WIN32(ERROR_PRODUCT_UNINSTALLED), nullptr);
            return;
        }
        runtime->environment_versions.push_back(version);
        const ComPtr<ICoreWebView2Environment> environment =
            adopt<ICoreWebView2Environment>(new Environment(*runtime));
        completed->Invoke(S_OK, environment.Get());
    });
    return S_OK;
}

// Runs the tasks posted to this thread (post_to_loop with no window), as the
// shell's loop would after the callback that posted them has returned.
inline void run_posted_tasks() {
    MSG message{};
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (run_if_loop_task(message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

// --- the runtime's events ------------------------------------------------

// The page (or a frame, or a worker) asks for `uri`. The runtime raises
// WebResourceRequested only when a filter covers the request; "If a deferral
// is not taken on the event args, the web resource requested is blocked
// until the event handler returns" and then goes its normal way, to the
// network, unless the handler has put a response. Returns the response, or
// nothing when the request went to the network.
inline ComPtr<Response> request_resource(FakeRuntime& runtime, const std::wstring& uri,
                                         RequestSource source = RequestSource::main_frame,
                                         bool readable_uri = true) {
    const bool covered = runtime.resource_handler && !runtime.filter.empty() &&
                         (source == RequestSource::main_frame || runtime.filter_with_source_kinds);
    ComPtr<Response> answered;
    if (covered) {
        const ComPtr<ResourceArgs> args = adopt(new ResourceArgs(uri, readable_uri));
        const HRESULT result = runtime.resource_handler->Invoke(runtime.web_view, args.Get());
        if (SUCCEEDED(result) && args->response)
            answered = static_cast<Response*>(args->response.Get());
    }
    if (!answered) runtime.network.push_back(uri);
    return answered;
}

// A failed process, reported with the web view as the sender, named through
// its main interface or through another one of the same object.
inline HRESULT fail_process(FakeRuntime& runtime, ProcessFailedKind kind,
                            bool sender_through_other_interface = false) {
    const ComPtr<ProcessFailedArgs> args = adopt(new ProcessFailedArgs(kind));
    ICoreWebView2* sender =
        sender_through_other_interface ? runtime.web_view_other : runtime.web_view;
    return runtime.process_failed_handler->Invoke(sender, args.Get());
}

// The renderer stops answering; its first report comes a few seconds later.
inline void hang_renderer(FakeRuntime& runtime) {
    runtime.hung_since = runtime.now_ms;
}

// The renderer answers again: the reports stop.
inline void renderer_responds(FakeRuntime& runtime) {
    runtime.hung_since.reset();
}

// Lets `ms` pass in steps of a second, reporting a hung renderer every
// unresponsive_report_interval_ms (through the other interface pointer every
// other time) and running the loop's tasks after each step.
inline void advance(FakeRuntime& runtime, std::int64_t ms) {
    for (std::int64_t passed = 0; passed < ms; passed += 1'000) {
        runtime.now_ms += 1'000;
        if (runtime.hung_since && runtime.process_failed_handler) {
            const std::int64_t hung_for = runtime.now_ms - *runtime.hung_since;
            if (hung_for > 0 && hung_for % unresponsive_report_interval_ms == 0) {
                const bool other = (hung_for / unresponsive_report_interval_ms) % 2 == 0;
                fail_process(runtime, ProcessFailedKind::render_process_unresponsive, other);
            }
        }
        run_posted_tasks();
    }
}

// The page asks for a new window (window.open, a middle click, "Open link in
// new window"). "If either Handled or NewWindow properties are not set, the
// target content will be opened on a popup window."
inline void request_new_window(FakeRuntime& runtime, const std::wstring& uri,
                               bool user_initiated = true) {
    const ComPtr<NewWindowArgs> args = adopt(new NewWindowArgs(uri, user_initiated));
    if (runtime.new_window_handler)
        runtime.new_window_handler->Invoke(runtime.web_view, args.Get());
    if (!args->handled) runtime.popups.push_back(uri);
}

// The page asks for a permission (camera, notifications, ...). Left at
// COREWEBVIEW2_PERMISSION_STATE_DEFAULT, "the default browser behavior is
// used, which normally prompt users for decision".
inline void request_permission(FakeRuntime& runtime, const std::wstring& uri, int kind) {
    const ComPtr<PermissionArgs> args = adopt(new PermissionArgs(uri, kind));
    if (runtime.permission_handler)
        runtime.permission_handler->Invoke(runtime.web_view, args.Get());
    if (args->state == PermissionState::default_state) runtime.permission_prompts.push_back(uri);
}

// A download starts. "If the event is not handled, downloads complete
// normally with the default dialog shown"; only Cancel stops it
// (add_DownloadStarting). A runtime without ICoreWebView2_4 has no event.
inline void start_download(FakeRuntime& runtime, const std::wstring& uri) {
    const ComPtr<DownloadArgs> args = adopt(new DownloadArgs());
    if (runtime.download_handler) runtime.download_handler->Invoke(runtime.web_view, args.Get());
    if (!args->cancel) runtime.downloads.push_back(uri);
}

}  // namespace qm::shell::webview2::fake

#pragma GCC diagnostic pop
