// The WebView2 COM interfaces this shell talks to, declared here because the
// MinGW toolchain ships no WebView2 header.
//
// Only the interfaces the shell uses are here, and each vtable only as far as
// the last method the shell calls. Every slot before that is declared, in the
// order of Microsoft's published interface definition, because a COM call is
// nothing but "call entry N of the vtable": one missing or swapped entry
// silently calls the wrong method. Slot numbers (IUnknown takes 0..2) are
// noted on the methods the shell calls, so the table can be checked against
// the published header line by line.
//
// Start with ICoreWebView2 (the web view) and ICoreWebView2Controller (its
// host window); the handler interfaces at the end are the ones the shell
// implements itself (see com_callback.h).
#pragma once

#include <windows.h>
// (the Windows headers need windows.h first)
#include <objidl.h>

#include <cstdint>

// COM interfaces have virtual methods but no virtual destructor by design:
// objects are released through IUnknown::Release, never deleted by a caller.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

namespace qm::wv2 {

// The runtime's own types, as far as the declared methods need them.
struct EventToken {
    // The runtime fills this through the EventToken* of an add_ method and takes it back by value
    // in the matching remove_ method. The size is part of the call: on 32-bit x86 the token takes
    // eight bytes of stack, which a stdcall callee pops itself, so a narrower field would
    // unbalance the stack.
    std::int64_t value;
};
// The fixed int type keeps the argument 32 bits wide, as a C enum is in the published interface.
enum class MoveFocusReason : int { programmatic = 0, next = 1, previous = 2 };
// Only the value that matches any kind of resource is named. Both filter methods, slots 57 and 123
// of the web view, take it next to the URI pattern.
enum class WebResourceContext : int { all = 0 };
// COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS, a mask.
enum class WebResourceRequestSourceKinds : std::uint32_t { all = 0xFFFFFFFFu };
// COREWEBVIEW2_PERMISSION_STATE.
enum class PermissionState : int { default_state = 0, allow = 1, deny = 2 };
// COREWEBVIEW2_WEB_ERROR_STATUS, a 32-bit enum; only the one the shell
// tells apart is named.
enum class WebErrorStatus : std::int32_t { operation_canceled = 14 };
// COREWEBVIEW2_PROCESS_FAILED_KIND, a 32-bit enum.
enum class ProcessFailedKind : std::int32_t {
    // The kind decides what recovery can work. After the browser process exits, the web views it
    // served are gone and a new environment and controller are needed, while after a renderer exit
    // the same web view can be reloaded (slot 31). The runtime writes this enum through a pointer,
    // and a later one may report a number above 9. The fixed underlying type can hold such a
    // number, so a switch over it needs a default branch.
    browser_process_exited = 0,
    render_process_exited = 1,
    render_process_unresponsive = 2,
    frame_render_process_exited = 3,
    utility_process_exited = 4,
    sandbox_helper_process_exited = 5,
    gpu_process_exited = 6,
    ppapi_plugin_process_exited = 7,
    ppapi_broker_process_exited = 8,
    unknown_process_exited = 9,
};

// The interfaces refer to each other in a circle: the web view takes handlers, and their Invoke
// takes the web view. Names declared ahead break the circle, and an incomplete type is enough
// because the signatures below use only pointers to them.
struct ICoreWebView2;
struct ICoreWebView2Controller;
struct ICoreWebView2Environment;
struct ICoreWebView2Settings;
struct ICoreWebView2WebResourceRequest;
struct ICoreWebView2WebResourceResponse;
struct ICoreWebView2WebResourceRequestedEventArgs;
struct ICoreWebView2WebMessageReceivedEventArgs;
struct ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler;
struct ICoreWebView2CreateCoreWebView2ControllerCompletedHandler;
struct ICoreWebView2WebResourceRequestedEventHandler;
struct ICoreWebView2WebMessageReceivedEventHandler;
struct ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler;
struct ICoreWebView2ProcessFailedEventArgs;
struct ICoreWebView2ProcessFailedEventHandler;
struct ICoreWebView2NewWindowRequestedEventArgs;
struct ICoreWebView2NewWindowRequestedEventHandler;
struct ICoreWebView2PermissionRequestedEventArgs;
struct ICoreWebView2PermissionRequestedEventHandler;
struct ICoreWebView2DownloadStartingEventArgs;
struct ICoreWebView2DownloadStartingEventHandler;
struct ICoreWebView2NavigationStartingEventArgs;
struct ICoreWebView2NavigationStartingEventHandler;
struct ICoreWebView2NavigationCompletedEventArgs;
struct ICoreWebView2NavigationCompletedEventHandler;

// Interfaces that sit in a slot before the last one called; never used here,
// so they stay opaque.
struct ICoreWebView2NewBrowserVersionAvailableEventHandler;
// An incomplete type still gives the add_ methods their right signature, but no handler can be
// derived from it. Using one of these events first needs a body here, with Invoke at slot 3 and
// the handler's own IID.
struct ICoreWebView2ZoomFactorChangedEventHandler;
struct ICoreWebView2MoveFocusRequestedEventHandler;
struct ICoreWebView2FocusChangedEventHandler;
struct ICoreWebView2AcceleratorKeyPressedEventHandler;
struct ICoreWebView2ContentLoadingEventHandler;
struct ICoreWebView2SourceChangedEventHandler;
struct ICoreWebView2HistoryChangedEventHandler;
struct ICoreWebView2ScriptDialogOpeningEventHandler;
struct ICoreWebView2ExecuteScriptCompletedHandler;
struct ICoreWebView2CapturePreviewCompletedHandler;
struct ICoreWebView2CallDevToolsProtocolMethodCompletedHandler;
struct ICoreWebView2DevToolsProtocolEventReceiver;
struct ICoreWebView2DocumentTitleChangedEventHandler;
struct ICoreWebView2ContainsFullScreenElementChangedEventHandler;
struct ICoreWebView2WindowCloseRequestedEventHandler;

// {B96D755E-0319-4E92-A296-23436F46A1FC}
inline constexpr IID iid_environment = {
    0xb96d755e, 0x0319, 0x4e92, {0xa2, 0x96, 0x23, 0x43, 0x6f, 0x46, 0xa1, 0xfc}};
// Reaches the caller as the second argument of the environment handler's Invoke, and makes both
// the controller and the responses that answer intercepted requests. Ending the struct at slot 4
// is harmless because the runtime supplies the object and its full vtable. To call a later method,
// first declare the ones between in their published order.
struct ICoreWebView2Environment : IUnknown {
    // slot 3
    virtual HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
        HWND parent_window, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) = 0;
    // slot 4
    virtual HRESULT STDMETHODCALLTYPE
    CreateWebResourceResponse(IStream* content, int status_code, LPCWSTR reason_phrase,
                              LPCWSTR headers, ICoreWebView2WebResourceResponse** response) = 0;
};

// {4D00C0D1-9434-4EB6-8078-8697A560334F}
inline constexpr IID iid_controller = {
    0x4d00c0d1, 0x9434, 0x4eb6, {0x80, 0x78, 0x86, 0x97, 0xa5, 0x60, 0x33, 0x4f}};
// Comes from CreateCoreWebView2Controller by way of the controller handler's Invoke, and leads to
// the web view through slot 25. A slot is found by position alone: slot 25 lies 25 * 8 = 200 bytes
// into the vtable in a 64-bit process and 100 bytes in a 32-bit one. So uncalled entries must stay
// where they are.
struct ICoreWebView2Controller : IUnknown {
    // BOOL is a four-byte int. Passing the address of a C++ bool to a getter like this one would
    // let the runtime write three bytes past it.
    virtual HRESULT STDMETHODCALLTYPE get_IsVisible(BOOL* is_visible) = 0;  // 3
    virtual HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL is_visible) = 0;   // slot 4
    virtual HRESULT STDMETHODCALLTYPE get_Bounds(RECT* bounds) = 0;         // 5
    // The RECT goes by value, as published. Turning it into a pointer or reference for convenience
    // would change what a 32-bit caller pushes, 16 bytes against 4.
    virtual HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) = 0;          // slot 6
    virtual HRESULT STDMETHODCALLTYPE get_ZoomFactor(double* factor) = 0;   // 7
    virtual HRESULT STDMETHODCALLTYPE put_ZoomFactor(double factor) = 0;    // 8
    virtual HRESULT STDMETHODCALLTYPE add_ZoomFactorChanged(
        ICoreWebView2ZoomFactorChangedEventHandler* handler, EventToken* token) = 0;           // 9
    virtual HRESULT STDMETHODCALLTYPE remove_ZoomFactorChanged(EventToken token) = 0;          // 10
    virtual HRESULT STDMETHODCALLTYPE SetBoundsAndZoomFactor(RECT bounds, double factor) = 0;  // 11
    virtual HRESULT STDMETHODCALLTYPE MoveFocus(MoveFocusReason reason) = 0;  // slot 12
    virtual HRESULT STDMETHODCALLTYPE add_MoveFocusRequested(
        ICoreWebView2MoveFocusRequestedEventHandler* handler, EventToken* token) = 0;   // 13
    virtual HRESULT STDMETHODCALLTYPE remove_MoveFocusRequested(EventToken token) = 0;  // 14
    // Shares its handler type with add_LostFocus, so Invoke's signature cannot tell which of the
    // two events was raised. Telling them apart takes two handler objects.
    virtual HRESULT STDMETHODCALLTYPE add_GotFocus(ICoreWebView2FocusChangedEventHandler* handler,
                                                   EventToken* token) = 0;    // 15
    virtual HRESULT STDMETHODCALLTYPE remove_GotFocus(EventToken token) = 0;  // 16
    virtual HRESULT STDMETHODCALLTYPE add_LostFocus(ICoreWebView2FocusChangedEventHandler* handler,
                                                    EventToken* token) = 0;    // 17
    virtual HRESULT STDMETHODCALLTYPE remove_LostFocus(EventToken token) = 0;  // 18
    virtual HRESULT STDMETHODCALLTYPE add_AcceleratorKeyPressed(
        ICoreWebView2AcceleratorKeyPressedEventHandler* handler, EventToken* token) = 0;   // 19
    virtual HRESULT STDMETHODCALLTYPE remove_AcceleratorKeyPressed(EventToken token) = 0;  // 20
    virtual HRESULT STDMETHODCALLTYPE get_ParentWindow(HWND* parent) = 0;                  // 21
    virtual HRESULT STDMETHODCALLTYPE put_ParentWindow(HWND parent) = 0;                   // 22
    // Needed because Windows sends a child window no move message when its top-level parent moves:
    // the child's position relative to the parent stays the same. The host therefore has to pass
    // the news on itself.
    virtual HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() = 0;         // slot 23
    // Ends the web view, which is a separate matter from dropping a reference. Interface pointers
    // still held afterwards each need their Release.
    virtual HRESULT STDMETHODCALLTYPE Close() = 0;                                     // slot 24
    // By COM's rule for out parameters, the pointer arrives with a reference that the caller must
    // release. The same holds for the other getters here that return an interface through a double
    // pointer.
    virtual HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** web_view) = 0;  // slot 25
};

// {E562E4F0-D7FA-43AC-8D71-C05150499F00}
inline constexpr IID iid_settings = {
    0xe562e4f0, 0xd7fa, 0x43ac, {0x8d, 0x71, 0xc0, 0x51, 0x50, 0x49, 0x9f, 0x00}};
// The slots follow a pattern that makes them easy to check. The eight settings come as get/put
// pairs, so pair k, counted from 0, has its getter at 3 + 2k and its setter at 4 + 2k. Zoom
// control is pair 7, which gives 17 and 18.
struct ICoreWebView2Settings : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_IsScriptEnabled(BOOL* enabled) = 0;      // 3
    virtual HRESULT STDMETHODCALLTYPE put_IsScriptEnabled(BOOL enabled) = 0;       // 4
    virtual HRESULT STDMETHODCALLTYPE get_IsWebMessageEnabled(BOOL* enabled) = 0;  // 5
    // Page messages reach the handler added at slot 34 of the web view only while this is on.
    virtual HRESULT STDMETHODCALLTYPE put_IsWebMessageEnabled(BOOL enabled) = 0;   // slot 6
    virtual HRESULT STDMETHODCALLTYPE get_AreDefaultScriptDialogsEnabled(BOOL* enabled) = 0;  // 7
    virtual HRESULT STDMETHODCALLTYPE put_AreDefaultScriptDialogsEnabled(BOOL enabled) = 0;   // 8
    virtual HRESULT STDMETHODCALLTYPE get_IsStatusBarEnabled(BOOL* enabled) = 0;              // 9
    virtual HRESULT STDMETHODCALLTYPE put_IsStatusBarEnabled(BOOL enabled) = 0;   // slot 10
    virtual HRESULT STDMETHODCALLTYPE get_AreDevToolsEnabled(BOOL* enabled) = 0;  // 11
    virtual HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL enabled) = 0;   // slot 12
    virtual HRESULT STDMETHODCALLTYPE get_AreDefaultContextMenusEnabled(BOOL* enabled) = 0;  // 13
    virtual HRESULT STDMETHODCALLTYPE
    put_AreDefaultContextMenusEnabled(BOOL enabled) = 0;                             // slot 14
    virtual HRESULT STDMETHODCALLTYPE get_AreHostObjectsAllowed(BOOL* allowed) = 0;  // 15
    virtual HRESULT STDMETHODCALLTYPE put_AreHostObjectsAllowed(BOOL allowed) = 0;   // 16
    virtual HRESULT STDMETHODCALLTYPE get_IsZoomControlEnabled(BOOL* enabled) = 0;   // 17
    virtual HRESULT STDMETHODCALLTYPE put_IsZoomControlEnabled(BOOL enabled) = 0;    // slot 18
};

// Later settings, asked for with QueryInterface: an older runtime goes without.
// The slots before the one called are declared by name only (QM_WV2_SLOT).
#define QM_WV2_SLOT(name) virtual HRESULT STDMETHODCALLTYPE name() = 0
// Exists to keep slots 19 and 20 occupied, so that the struct derived from it starts at 21. It has
// no IID here because nothing is to be queried for it.
struct ICoreWebView2Settings2 : ICoreWebView2Settings {
    // Never call a method declared through the macro: it has no parameters, so the runtime would
    // read arguments that were not passed. Give it its published signature first; its slot stays
    // the same.
    QM_WV2_SLOT(get_UserAgent);  // 19
    QM_WV2_SLOT(put_UserAgent);  // 20
};
// {FDB5AB74-AF33-4854-84F0-0A631DEB5EBA}
inline constexpr IID iid_settings_3 = {
    0xfdb5ab74, 0xaf33, 0x4854, {0x84, 0xf0, 0x0a, 0x63, 0x1d, 0xeb, 0x5e, 0xba}};
// Reach this with QueryInterface on the settings object and iid_settings_3, and carry on without
// it when that fails. A static_cast from ICoreWebView2Settings would compile too, but on a runtime
// that lacks the interface slot 22 would lie beyond the end of the vtable.
struct ICoreWebView2Settings3 : ICoreWebView2Settings2 {
    virtual HRESULT STDMETHODCALLTYPE
    get_AreBrowserAcceleratorKeysEnabled(BOOL* enabled) = 0;  // 21
    virtual HRESULT STDMETHODCALLTYPE
    put_AreBrowserAcceleratorKeysEnabled(BOOL enabled) = 0;  // slot 22
};

// {76ECEACB-0462-4D94-AC83-423A6793775E}
inline constexpr IID iid_web_view = {
    0x76eceacb, 0x0462, 0x4d94, {0xac, 0x83, 0x42, 0x3a, 0x67, 0x93, 0x77, 0x5e}};
// Obtained from the controller's slot 25. Its 58 methods fill slots 3 to 60. Most events come as
// an add_/remove_ pair: add_ stores a token, and remove_ needs that token to find the registration
// again.
struct ICoreWebView2 : IUnknown {
    // Changed settings apply to documents loaded later, so set them before the first Navigate.
    virtual HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) = 0;  // slot 3
    // The runtime allocates the string and the caller frees it with CoTaskMemFree. This is COM's
    // rule for LPWSTR* out parameters, so it also covers get_Uri, the web message getters and the
    // others of that shape in this header.
    virtual HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* uri) = 0;                         // slot 4
    // Success means only that the navigation was accepted. The outcome arrives later through the
    // handlers of slots 7 and 15, which must therefore be added before this call if they are to
    // see the first page.
    virtual HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) = 0;                           // slot 5
    virtual HRESULT STDMETHODCALLTYPE NavigateToString(LPCWSTR html_content) = 0;          // 6
    // The runtime keeps its own reference to the handler while it is registered, so the caller may
    // release its pointer after a successful add. In turn, a handler that holds a reference to the
    // web view forms a cycle, which lasts until the handler is removed or the controller is
    // closed.
    virtual HRESULT STDMETHODCALLTYPE add_NavigationStarting(
        ICoreWebView2NavigationStartingEventHandler* handler, EventToken* token) = 0;   // slot 7
    virtual HRESULT STDMETHODCALLTYPE remove_NavigationStarting(EventToken token) = 0;  // 8
    virtual HRESULT STDMETHODCALLTYPE add_ContentLoading(
        ICoreWebView2ContentLoadingEventHandler* handler, EventToken* token) = 0;   // 9
    virtual HRESULT STDMETHODCALLTYPE remove_ContentLoading(EventToken token) = 0;  // 10
    virtual HRESULT STDMETHODCALLTYPE add_SourceChanged(
        ICoreWebView2SourceChangedEventHandler* handler, EventToken* token) = 0;   // 11
    virtual HRESULT STDMETHODCALLTYPE remove_SourceChanged(EventToken token) = 0;  // 12
    virtual HRESULT STDMETHODCALLTYPE add_HistoryChanged(
        ICoreWebView2HistoryChangedEventHandler* handler, EventToken* token) = 0;   // 13
    virtual HRESULT STDMETHODCALLTYPE remove_HistoryChanged(EventToken token) = 0;  // 14
    virtual HRESULT STDMETHODCALLTYPE add_NavigationCompleted(
        ICoreWebView2NavigationCompletedEventHandler* handler, EventToken* token) = 0;   // slot 15
    virtual HRESULT STDMETHODCALLTYPE remove_NavigationCompleted(EventToken token) = 0;  // 16
    // Takes the same handler type as slot 7 but reports child frames. One object registered for
    // both gets both kinds of navigation, and nothing in the arguments declared below says which
    // kind it is.
    virtual HRESULT STDMETHODCALLTYPE add_FrameNavigationStarting(
        ICoreWebView2NavigationStartingEventHandler* handler, EventToken* token) = 0;        // 17
    virtual HRESULT STDMETHODCALLTYPE remove_FrameNavigationStarting(EventToken token) = 0;  // 18
    virtual HRESULT STDMETHODCALLTYPE add_FrameNavigationCompleted(
        ICoreWebView2NavigationCompletedEventHandler* handler, EventToken* token) = 0;        // 19
    virtual HRESULT STDMETHODCALLTYPE remove_FrameNavigationCompleted(EventToken token) = 0;  // 20
    virtual HRESULT STDMETHODCALLTYPE add_ScriptDialogOpening(
        ICoreWebView2ScriptDialogOpeningEventHandler* handler, EventToken* token) = 0;   // 21
    virtual HRESULT STDMETHODCALLTYPE remove_ScriptDialogOpening(EventToken token) = 0;  // 22
    // Without a handler, or with one that leaves the state alone, the runtime applies its default
    // treatment. The handler decides through put_State on the event arguments.
    virtual HRESULT STDMETHODCALLTYPE add_PermissionRequested(
        ICoreWebView2PermissionRequestedEventHandler* handler, EventToken* token) = 0;   // slot 23
    virtual HRESULT STDMETHODCALLTYPE remove_PermissionRequested(EventToken token) = 0;  // 24
    virtual HRESULT STDMETHODCALLTYPE add_ProcessFailed(
        ICoreWebView2ProcessFailedEventHandler* handler, EventToken* token) = 0;   // slot 25
    // The one remove_ method of this interface marked as called, so the token that slot 25 wrote
    // has to be kept until then.
    virtual HRESULT STDMETHODCALLTYPE remove_ProcessFailed(EventToken token) = 0;  // slot 26
    // Registration is asynchronous, and the script runs only in documents created after it has
    // taken effect. A Navigate that depends on the script should wait for the handler's Invoke,
    // which also delivers the id that slot 28 takes.
    virtual HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
        LPCWSTR java_script,
        ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) = 0;  // slot 27
    virtual HRESULT STDMETHODCALLTYPE RemoveScriptToExecuteOnDocumentCreated(LPCWSTR id) = 0;  // 28
    virtual HRESULT STDMETHODCALLTYPE ExecuteScript(
        LPCWSTR java_script, ICoreWebView2ExecuteScriptCompletedHandler* handler) = 0;  // 29
    // The image format is an enum in the published interface. An int has the same width, so the
    // slot's signature stays right without declaring that enum.
    virtual HRESULT STDMETHODCALLTYPE
    CapturePreview(int image_format, IStream* image_stream,
                   ICoreWebView2CapturePreviewCompletedHandler* handler) = 0;  // 30
    virtual HRESULT STDMETHODCALLTYPE Reload() = 0;                            // slot 31
    // The text must itself be valid JSON or the call fails. To send the word ready as a string,
    // the argument has to include the double quotes around it; slot 33 takes the bare text
    // instead.
    virtual HRESULT STDMETHODCALLTYPE
    PostWebMessageAsJson(LPCWSTR web_message_as_json) = 0;  // slot 32
    virtual HRESULT STDMETHODCALLTYPE
    PostWebMessageAsString(LPCWSTR web_message_as_string) = 0;  // 33
    // Raised for messages the page sends with window.chrome.webview.postMessage. It depends on the
    // web message setting, slot 6 of the settings.
    virtual HRESULT STDMETHODCALLTYPE add_WebMessageReceived(
        ICoreWebView2WebMessageReceivedEventHandler* handler, EventToken* token) = 0;   // slot 34
    virtual HRESULT STDMETHODCALLTYPE remove_WebMessageReceived(EventToken token) = 0;  // 35
    virtual HRESULT STDMETHODCALLTYPE CallDevToolsProtocolMethod(
        LPCWSTR method_name, LPCWSTR parameters_as_json,
        ICoreWebView2CallDevToolsProtocolMethodCompletedHandler* handler) = 0;     // 36
    virtual HRESULT STDMETHODCALLTYPE get_BrowserProcessId(UINT32* value) = 0;     // 37
    virtual HRESULT STDMETHODCALLTYPE get_CanGoBack(BOOL* can_go_back) = 0;        // 38
    virtual HRESULT STDMETHODCALLTYPE get_CanGoForward(BOOL* can_go_forward) = 0;  // 39
    virtual HRESULT STDMETHODCALLTYPE GoBack() = 0;                                // 40
    virtual HRESULT STDMETHODCALLTYPE GoForward() = 0;                             // 41
    virtual HRESULT STDMETHODCALLTYPE GetDevToolsProtocolEventReceiver(
        LPCWSTR event_name, ICoreWebView2DevToolsProtocolEventReceiver** receiver) = 0;  // 42
    virtual HRESULT STDMETHODCALLTYPE Stop() = 0;                                        // 43
    // If the handler neither marks the request handled nor supplies a web view for it, the runtime
    // opens a popup window of its own.
    virtual HRESULT STDMETHODCALLTYPE add_NewWindowRequested(
        ICoreWebView2NewWindowRequestedEventHandler* handler, EventToken* token) = 0;   // slot 44
    virtual HRESULT STDMETHODCALLTYPE remove_NewWindowRequested(EventToken token) = 0;  // 45
    virtual HRESULT STDMETHODCALLTYPE add_DocumentTitleChanged(
        ICoreWebView2DocumentTitleChangedEventHandler* handler, EventToken* token) = 0;   // 46
    virtual HRESULT STDMETHODCALLTYPE remove_DocumentTitleChanged(EventToken token) = 0;  // 47
    virtual HRESULT STDMETHODCALLTYPE get_DocumentTitle(LPWSTR* title) = 0;               // 48
    virtual HRESULT STDMETHODCALLTYPE AddHostObjectToScript(LPCWSTR name,
                                                            VARIANT* object) = 0;    // 49
    virtual HRESULT STDMETHODCALLTYPE RemoveHostObjectFromScript(LPCWSTR name) = 0;  // 50
    virtual HRESULT STDMETHODCALLTYPE OpenDevToolsWindow() = 0;                      // 51
    virtual HRESULT STDMETHODCALLTYPE add_ContainsFullScreenElementChanged(
        ICoreWebView2ContainsFullScreenElementChangedEventHandler* handler,
        EventToken* token) = 0;  // 52
    virtual HRESULT STDMETHODCALLTYPE
    remove_ContainsFullScreenElementChanged(EventToken token) = 0;  // 53
    virtual HRESULT STDMETHODCALLTYPE
    get_ContainsFullScreenElement(BOOL* contains_full_screen_element) = 0;  // 54
    // Adding the handler is not enough. The event is raised only for requests that match a filter
    // added through slot 57 or slot 123.
    virtual HRESULT STDMETHODCALLTYPE add_WebResourceRequested(
        ICoreWebView2WebResourceRequestedEventHandler* handler, EventToken* token) = 0;   // slot 55
    virtual HRESULT STDMETHODCALLTYPE remove_WebResourceRequested(EventToken token) = 0;  // 56
    // The URI may contain the wildcards * and ?. Together with the context value all, the pattern
    // alone decides which requests are intercepted, so a broad one sends a lot of traffic through
    // the handler.
    virtual HRESULT STDMETHODCALLTYPE
    AddWebResourceRequestedFilter(LPCWSTR uri, WebResourceContext resource_context) = 0;  // slot 57
    // A filter has no token. It is taken away by repeating the URI and the context it was added
    // with.
    virtual HRESULT STDMETHODCALLTYPE
    RemoveWebResourceRequestedFilter(LPCWSTR uri, WebResourceContext resource_context) = 0;  // 58
    // This pair and slot 58 come after the last method called on this interface, yet they cannot
    // be dropped. ICoreWebView2_2 derives from it and has to start at 61.
    virtual HRESULT STDMETHODCALLTYPE add_WindowCloseRequested(
        ICoreWebView2WindowCloseRequestedEventHandler* handler, EventToken* token) = 0;   // 59
    virtual HRESULT STDMETHODCALLTYPE remove_WindowCloseRequested(EventToken token) = 0;  // 60
};

// The later versions of the web view, each adding to the one before. Only two
// methods of theirs are called, both looked up with QueryInterface, so that an
// older runtime simply goes without: DownloadStarting (ICoreWebView2_4) and the
// request filter with source kinds (ICoreWebView2_22). The slots in between
// are declared by name only, without parameters (QM_WV2_SLOT): the shell never
// calls them, and a vtable entry is one pointer whatever the method takes.
struct ICoreWebView2_2 : ICoreWebView2 {
    // A macro slot is a virtual method without parameters, so its name must not repeat an
    // inherited method that has none either, such as Reload or Stop. It would then override that
    // entry instead of adding one, and the slots after it would move up by one.
    QM_WV2_SLOT(add_WebResourceResponseReceived);     // 61
    QM_WV2_SLOT(remove_WebResourceResponseReceived);  // 62
    QM_WV2_SLOT(NavigateWithWebResourceRequest);      // 63
    QM_WV2_SLOT(add_DOMContentLoaded);                // 64
    QM_WV2_SLOT(remove_DOMContentLoaded);             // 65
    QM_WV2_SLOT(get_CookieManager);                   // 66
    QM_WV2_SLOT(get_Environment);                     // 67
};
// The base ends at 67 after its seven entries, so this one starts at 68. The chain of base classes
// alone fixes these numbers, and the compiler checks none of them.
struct ICoreWebView2_3 : ICoreWebView2_2 {
    QM_WV2_SLOT(TrySuspend);                           // 68
    QM_WV2_SLOT(Resume);                               // 69
    QM_WV2_SLOT(get_IsSuspended);                      // 70
    QM_WV2_SLOT(SetVirtualHostNameToFolderMapping);    // 71
    QM_WV2_SLOT(ClearVirtualHostNameToFolderMapping);  // 72
};
// {20D02D59-6DF2-42DC-BD06-F98A694B1302}
inline constexpr IID iid_web_view_4 = {
    0x20d02d59, 0x6df2, 0x42dc, {0xbd, 0x06, 0xf9, 0x8a, 0x69, 0x4b, 0x13, 0x02}};
// Query for this with iid_web_view_4 and keep the pointer separate from the plain web view, since
// the query fails on a runtime without it. The called slot is the third entry after 72, hence 75.
struct ICoreWebView2_4 : ICoreWebView2_3 {
    QM_WV2_SLOT(add_FrameCreated);     // 73
    QM_WV2_SLOT(remove_FrameCreated);  // 74
    virtual HRESULT STDMETHODCALLTYPE add_DownloadStarting(
        ICoreWebView2DownloadStartingEventHandler* handler, EventToken* token) = 0;   // slot 75
    // Not called, but ICoreWebView2_5 counts on it to start at 77.
    virtual HRESULT STDMETHODCALLTYPE remove_DownloadStarting(EventToken token) = 0;  // 76
};
// From here to ICoreWebView2_21 the structs only carry the slot count forward. They have no IID
// because no object is asked for them.
struct ICoreWebView2_5 : ICoreWebView2_4 {
    QM_WV2_SLOT(add_ClientCertificateRequested);     // 77
    QM_WV2_SLOT(remove_ClientCertificateRequested);  // 78
};
struct ICoreWebView2_6 : ICoreWebView2_5 {
    QM_WV2_SLOT(OpenTaskManagerWindow);  // 79
};
struct ICoreWebView2_7 : ICoreWebView2_6 {
    QM_WV2_SLOT(PrintToPdf);  // 80
};
struct ICoreWebView2_8 : ICoreWebView2_7 {
    QM_WV2_SLOT(add_IsMutedChanged);                    // 81
    QM_WV2_SLOT(remove_IsMutedChanged);                 // 82
    QM_WV2_SLOT(get_IsMuted);                           // 83
    QM_WV2_SLOT(put_IsMuted);                           // 84
    QM_WV2_SLOT(add_IsDocumentPlayingAudioChanged);     // 85
    QM_WV2_SLOT(remove_IsDocumentPlayingAudioChanged);  // 86
    QM_WV2_SLOT(get_IsDocumentPlayingAudio);            // 87
};
struct ICoreWebView2_9 : ICoreWebView2_8 {
    QM_WV2_SLOT(add_IsDefaultDownloadDialogOpenChanged);     // 88
    QM_WV2_SLOT(remove_IsDefaultDownloadDialogOpenChanged);  // 89
    QM_WV2_SLOT(get_IsDefaultDownloadDialogOpen);            // 90
    QM_WV2_SLOT(OpenDefaultDownloadDialog);                  // 91
    QM_WV2_SLOT(CloseDefaultDownloadDialog);                 // 92
    QM_WV2_SLOT(get_DefaultDownloadDialogCornerAlignment);   // 93
    QM_WV2_SLOT(put_DefaultDownloadDialogCornerAlignment);   // 94
    QM_WV2_SLOT(get_DefaultDownloadDialogMargin);            // 95
    QM_WV2_SLOT(put_DefaultDownloadDialogMargin);            // 96
};
// Even a two-entry link matters. Without this one, the filter method of ICoreWebView2_22 would
// land on 121, and calling it would run get_FrameId with the wrong arguments.
struct ICoreWebView2_10 : ICoreWebView2_9 {
    QM_WV2_SLOT(add_BasicAuthenticationRequested);     // 97
    QM_WV2_SLOT(remove_BasicAuthenticationRequested);  // 98
};
struct ICoreWebView2_11 : ICoreWebView2_10 {
    QM_WV2_SLOT(CallDevToolsProtocolMethodForSession);  // 99
    QM_WV2_SLOT(add_ContextMenuRequested);              // 100
    QM_WV2_SLOT(remove_ContextMenuRequested);           // 101
};
struct ICoreWebView2_12 : ICoreWebView2_11 {
    QM_WV2_SLOT(add_StatusBarTextChanged);     // 102
    QM_WV2_SLOT(remove_StatusBarTextChanged);  // 103
    QM_WV2_SLOT(get_StatusBarText);            // 104
};
struct ICoreWebView2_13 : ICoreWebView2_12 {
    QM_WV2_SLOT(get_Profile);  // 105
};
struct ICoreWebView2_14 : ICoreWebView2_13 {
    QM_WV2_SLOT(add_ServerCertificateErrorDetected);     // 106
    QM_WV2_SLOT(remove_ServerCertificateErrorDetected);  // 107
    QM_WV2_SLOT(ClearServerCertificateErrorActions);     // 108
};
struct ICoreWebView2_15 : ICoreWebView2_14 {
    QM_WV2_SLOT(add_FaviconChanged);     // 109
    QM_WV2_SLOT(remove_FaviconChanged);  // 110
    QM_WV2_SLOT(get_FaviconUri);         // 111
    QM_WV2_SLOT(GetFavicon);             // 112
};
// New entries can't be appended to a link like this. A published interface never changes, and
// later methods come in a further numbered interface.
struct ICoreWebView2_16 : ICoreWebView2_15 {
    QM_WV2_SLOT(Print);             // 113
    QM_WV2_SLOT(ShowPrintUI);       // 114
    QM_WV2_SLOT(PrintToPdfStream);  // 115
};
struct ICoreWebView2_17 : ICoreWebView2_16 {
    QM_WV2_SLOT(PostSharedBufferToScript);  // 116
};
struct ICoreWebView2_18 : ICoreWebView2_17 {
    QM_WV2_SLOT(add_LaunchingExternalUriScheme);     // 117
    QM_WV2_SLOT(remove_LaunchingExternalUriScheme);  // 118
};
struct ICoreWebView2_19 : ICoreWebView2_18 {
    QM_WV2_SLOT(get_MemoryUsageTargetLevel);  // 119
    QM_WV2_SLOT(put_MemoryUsageTargetLevel);  // 120
};
struct ICoreWebView2_20 : ICoreWebView2_19 {
    QM_WV2_SLOT(get_FrameId);  // 121
};
struct ICoreWebView2_21 : ICoreWebView2_20 {
    QM_WV2_SLOT(ExecuteScriptWithResult);  // 122
};
// {DB75DFC7-A857-4632-A398-6969DDE26C0A}
inline constexpr IID iid_web_view_22 = {
    0xdb75dfc7, 0xa857, 0x4632, {0xa3, 0x98, 0x69, 0x69, 0xdd, 0xe2, 0x6c, 0x0a}};
// The links from _2 to _21 add 62 entries to the 60 at which ICoreWebView2 ends, so the first
// method here is 60 + 62 + 1 = 123. Redo this sum after any edit to the chain: a wrong count still
// compiles and then calls some other method.
struct ICoreWebView2_22 : ICoreWebView2_21 {
    // Does the work of slot 57 with one more condition, the kind of source that made the request.
    // The mask all sets all 32 bits, so it also covers kinds that get a bit later. When the query
    // for this interface fails, slot 57 remains as the narrower choice.
    virtual HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilterWithRequestSourceKinds(
        LPCWSTR uri, WebResourceContext resource_context,
        WebResourceRequestSourceKinds source_kinds) = 0;  // slot 123
    // The source kinds belong to the filter's identity too, so removal repeats all three
    // arguments.
    virtual HRESULT STDMETHODCALLTYPE RemoveWebResourceRequestedFilterWithRequestSourceKinds(
        LPCWSTR uri, WebResourceContext resource_context,
        WebResourceRequestSourceKinds source_kinds) = 0;  // 124
};

#undef QM_WV2_SLOT

// {97055CD4-512C-4264-8B5F-E3F446CEA6A5}
inline constexpr IID iid_web_resource_request = {
    0x97055cd4, 0x512c, 0x4264, {0x8b, 0x5f, 0xe3, 0xf4, 0x46, 0xce, 0xa6, 0xa5}};
// Reached through get_Request of the event arguments. The method, body and headers of a request
// lie in later slots, so reading them means extending this struct in published order.
struct ICoreWebView2WebResourceRequest : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;  // slot 3
};

// {AAFCC94F-FA27-48FD-97DF-830EF75AAEC9}: created by the environment and
// handed back to the runtime; the shell calls none of its own methods.
inline constexpr IID iid_web_resource_response = {
    0xaafcc94f, 0xfa27, 0x48fd, {0x97, 0xdf, 0x83, 0x0e, 0xf7, 0x5a, 0xae, 0xc9}};
// The empty body is still needed. With just the forward declaration the compiler would not know
// that this derives from IUnknown, and Release could not be called through the pointer.
struct ICoreWebView2WebResourceResponse : IUnknown {};

// {453E667F-12C7-49D4-BE6D-DDBE7956F57A}
inline constexpr IID iid_web_resource_requested_event_args = {
    0x453e667f, 0x12c7, 0x49d4, {0xbe, 0x6d, 0xdd, 0xbe, 0x79, 0x56, 0xf5, 0x7a}};
// A handler reads the URI through slot 3, has the environment build a response and hands it back
// through slot 5. It therefore needs the environment pointer as well as these arguments. The
// declared slots offer no deferral, so the response must be set before Invoke returns.
struct ICoreWebView2WebResourceRequestedEventArgs : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE
    get_Request(ICoreWebView2WebResourceRequest** request) = 0;  // slot 3
    virtual HRESULT STDMETHODCALLTYPE
    get_Response(ICoreWebView2WebResourceResponse** response) = 0;  // 4
    // If this is not called, the request goes on as if nobody had intercepted it.
    virtual HRESULT STDMETHODCALLTYPE
    put_Response(ICoreWebView2WebResourceResponse* response) = 0;  // slot 5
};

// {0F99A40C-E962-4207-9E92-E3D542EFF849}
inline constexpr IID iid_web_message_received_event_args = {
    0x0f99a40c, 0xe962, 0x4207, {0x9e, 0x92, 0xe3, 0xd5, 0x42, 0xef, 0xf8, 0x49}};
struct ICoreWebView2WebMessageReceivedEventArgs : IUnknown {
    // Gives the URI of the document that sent the message. A host that accepts commands from its
    // page should check this before acting on the content, because the web view may have navigated
    // elsewhere.
    virtual HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* source) = 0;  // slot 3
    virtual HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* web_message_as_json) = 0;  // 4
    // Fails when the page posted something other than a string, an object for example, so check
    // the result before using the pointer. Slot 4 gives JSON for either case.
    virtual HRESULT STDMETHODCALLTYPE
    TryGetWebMessageAsString(LPWSTR* web_message_as_string) = 0;  // slot 5
};

// {8155A9A4-1474-4A86-8CAE-151B0FA6B8CA}
inline constexpr IID iid_process_failed_event_args = {
    0x8155a9a4, 0x1474, 0x4a86, {0x8c, 0xae, 0x15, 0x1b, 0x0f, 0xa6, 0xb8, 0xca}};
// The result goes into a 32-bit ProcessFailedKind. Initialise the variable before the call so that
// a failed call does not leave a random kind behind.
struct ICoreWebView2ProcessFailedEventArgs : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_ProcessFailedKind(ProcessFailedKind* kind) = 0;  // slot 3
};

// {34ACB11C-FC37-4418-9132-F9C21D1EAFB9}
inline constexpr IID iid_new_window_requested_event_args = {
    0x34acb11c, 0xfc37, 0x4418, {0x91, 0x32, 0xf9, 0xc2, 0x1d, 0x1e, 0xaf, 0xb9}};
struct ICoreWebView2NewWindowRequestedEventArgs : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;                       // slot 3
    virtual HRESULT STDMETHODCALLTYPE put_NewWindow(ICoreWebView2* new_window) = 0;   // 4
    virtual HRESULT STDMETHODCALLTYPE get_NewWindow(ICoreWebView2** new_window) = 0;  // 5
    // TRUE suppresses the runtime's own popup. With no new window supplied, the page's window.open
    // then gets no window, and the host may do something else with the URI.
    virtual HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) = 0;                  // slot 6
    virtual HRESULT STDMETHODCALLTYPE get_Handled(BOOL* handled) = 0;                 // 7
    virtual HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* user_initiated) = 0;  // slot 8
};

// {973AE2EF-FF18-4894-8FB2-3C758F046810}
inline constexpr IID iid_permission_requested_event_args = {
    0x973ae2ef, 0xff18, 0x4894, {0x8f, 0xb2, 0x3c, 0x75, 0x8f, 0x04, 0x68, 0x10}};
struct ICoreWebView2PermissionRequestedEventArgs : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;                       // 3
    // An int stands in for the published enum, which has the same width.
    virtual HRESULT STDMETHODCALLTYPE get_PermissionKind(int* kind) = 0;              // 4
    virtual HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* user_initiated) = 0;  // 5
    virtual HRESULT STDMETHODCALLTYPE get_State(PermissionState* state) = 0;          // 6
    // default_state leaves the decision to the runtime, which may ask the user. allow and deny
    // settle it without a prompt.
    virtual HRESULT STDMETHODCALLTYPE put_State(PermissionState state) = 0;           // slot 7
};

// {E99BBE21-43E9-4544-A732-282764EAFA60}
inline constexpr IID iid_download_starting_event_args = {
    0xe99bbe21, 0x43e9, 0x4544, {0xa7, 0x32, 0x28, 0x27, 0x64, 0xea, 0xfa, 0x60}};
struct ICoreWebView2DownloadStartingEventArgs : IUnknown {
    // IUnknown takes the place of the published interface type. That is enough to hold and release
    // the object, but not to call its own methods.
    virtual HRESULT STDMETHODCALLTYPE get_DownloadOperation(IUnknown** operation) = 0;  // 3
    virtual HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* cancel) = 0;                     // 4
    // Stops the download itself. Slot 9 is a different matter: it only hides the runtime's
    // download dialog, and the file is still saved unless this is set too.
    virtual HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) = 0;                      // slot 5
    virtual HRESULT STDMETHODCALLTYPE get_ResultFilePath(LPWSTR* path) = 0;             // 6
    virtual HRESULT STDMETHODCALLTYPE put_ResultFilePath(LPCWSTR path) = 0;             // 7
    virtual HRESULT STDMETHODCALLTYPE get_Handled(BOOL* handled) = 0;                   // 8
    virtual HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) = 0;                    // slot 9
};

// {5B495469-E119-438A-9B18-7604F25F2E49}
inline constexpr IID iid_navigation_starting_event_args = {
    0x5b495469, 0xe119, 0x438a, {0x9b, 0x18, 0x76, 0x04, 0xf2, 0x5f, 0x2e, 0x49}};
struct ICoreWebView2NavigationStartingEventArgs : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;                       // slot 3
    virtual HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* user_initiated) = 0;  // 4
    // A server redirect raises the starting event again for the same navigation, so one navigation
    // can start more than once before it completes.
    virtual HRESULT STDMETHODCALLTYPE get_IsRedirected(BOOL* redirected) = 0;         // 5
    virtual HRESULT STDMETHODCALLTYPE get_RequestHeaders(IUnknown** headers) = 0;     // 6
    virtual HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* cancel) = 0;                   // 7
    virtual HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) = 0;                    // 8
    // The same number comes back from slot 5 of the completed arguments. Comparing the two tells
    // whether a completion belongs to the latest navigation or to one that has since been
    // replaced.
    virtual HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* id) = 0;               // slot 9
};

// {30D68B7D-20D9-4752-A9CA-EC8448FBB5C1}
inline constexpr IID iid_navigation_completed_event_args = {
    0x30d68b7d, 0x20d9, 0x4752, {0xa9, 0xca, 0xec, 0x84, 0x48, 0xfb, 0xb5, 0xc1}};
struct ICoreWebView2NavigationCompletedEventArgs : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_IsSuccess(BOOL* success) = 0;                // slot 3
    // Worth reading only when get_IsSuccess gave FALSE. operation_canceled (14) then usually means
    // that the navigation was stopped or replaced by another, not that the page could not be
    // loaded.
    virtual HRESULT STDMETHODCALLTYPE get_WebErrorStatus(WebErrorStatus* status) = 0;  // slot 4
    virtual HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* id) = 0;                // slot 5
};

// The handlers below are implemented by the shell; the runtime calls Invoke
// (slot 3 of each).

// {4E8A3389-C9D8-4BD2-B6B5-124FEE6CC14D}
inline constexpr IID iid_environment_completed_handler = {
    0x4e8a3389, 0xc9d8, 0x4bd2, {0xb6, 0xb5, 0x12, 0x4f, 0xee, 0x6c, 0xc1, 0x4d}};
// Implemented in runtime_discovery.cpp by AnswerOnce, which stands between the runtime and the
// caller's own handler so that a failed creation can be tried once more before the caller hears of
// it.
struct ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler : IUnknown {
    // Check error_code first: on failure there is no environment to use, and AnswerOnce passes
    // null after a failed second attempt. The pointer is only lent for the duration of the call,
    // so keeping it takes an AddRef.
    virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT error_code,
                                             ICoreWebView2Environment* created_environment) = 0;
};

// {6C4819F3-C9B7-4260-8127-C9F5BDE7F68C}
inline constexpr IID iid_controller_completed_handler = {
    0x6c4819f3, 0xc9b7, 0x4260, {0x81, 0x27, 0xc9, 0xf5, 0xbd, 0xe7, 0xf6, 0x8c}};
struct ICoreWebView2CreateCoreWebView2ControllerCompletedHandler : IUnknown {
    // The controller is lent like the environment above. If no reference is taken before Invoke
    // returns, the new web view can be lost at once. The host window may also have been destroyed
    // while the creation was under way.
    virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT error_code,
                                             ICoreWebView2Controller* created_controller) = 0;
};

// {AB00B74C-15F1-4646-80E8-E76341D25D71}
inline constexpr IID iid_web_resource_requested_handler = {
    0xab00b74c, 0x15f1, 0x4646, {0x80, 0xe8, 0xe7, 0x63, 0x41, 0xd2, 0x5d, 0x71}};
struct ICoreWebView2WebResourceRequestedEventHandler : IUnknown {
    // Both pointers are lent for the call. An error returned from here does not block the request;
    // the response set on args is what counts.
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender,
                                             ICoreWebView2WebResourceRequestedEventArgs* args) = 0;
};

// {57213F19-00E6-49FA-8E07-898EA01ECBD2}
inline constexpr IID iid_web_message_received_handler = {
    0x57213f19, 0x00e6, 0x49fa, {0x8e, 0x07, 0x89, 0x8e, 0xa0, 0x1e, 0xcb, 0xd2}};
struct ICoreWebView2WebMessageReceivedEventHandler : IUnknown {
    // Runs on the thread that created the web view, like the other callbacks, so long work here
    // holds up that thread's message loop and the callbacks behind it.
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender,
                                             ICoreWebView2WebMessageReceivedEventArgs* args) = 0;
};

// {79E0AEA4-990B-42D9-AA1D-0FCC2E5BC7F1}
inline constexpr IID iid_process_failed_handler = {
    0x79e0aea4, 0x990b, 0x42d9, {0xaa, 0x1d, 0x0f, 0xcc, 0x2e, 0x5b, 0xc7, 0xf1}};
struct ICoreWebView2ProcessFailedEventHandler : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender,
                                             ICoreWebView2ProcessFailedEventArgs* args) = 0;
};

// {B99369F3-9B11-47B5-BC6F-8E7895FCEA17}
inline constexpr IID iid_add_script_completed_handler = {
    0xb99369f3, 0x9b11, 0x47b5, {0xbc, 0x6f, 0x8e, 0x78, 0x95, 0xfc, 0xea, 0x17}};
struct ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler : IUnknown {
    // A completion handler, called once for its one request and so without a token. The id is a
    // lent string: copy it if the script is to be removed later.
    virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT error_code, LPCWSTR id) = 0;
};

// {D4C185FE-C81C-4989-97AF-2D3FA7AB5651}
inline constexpr IID iid_new_window_requested_handler = {
    0xd4c185fe, 0xc81c, 0x4989, {0x97, 0xaf, 0x2d, 0x3f, 0xa7, 0xab, 0x56, 0x51}};
struct ICoreWebView2NewWindowRequestedEventHandler : IUnknown {
    // The arguments declared for this event have no deferral slot, so put_Handled has to be called
    // before this returns.
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender,
                                             ICoreWebView2NewWindowRequestedEventArgs* args) = 0;
};

// {15E1C6A3-C72A-4DF3-91D7-D097FBEC6BFD}
inline constexpr IID iid_permission_requested_handler = {
    0x15e1c6a3, 0xc72a, 0x4df3, {0x91, 0xd7, 0xd0, 0x97, 0xfb, 0xec, 0x6b, 0xfd}};
struct ICoreWebView2PermissionRequestedEventHandler : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender,
                                             ICoreWebView2PermissionRequestedEventArgs* args) = 0;
};

// {EFEDC989-C396-41CA-83F7-07F845A55724}
inline constexpr IID iid_download_starting_handler = {
    0xefedc989, 0xc396, 0x41ca, {0x83, 0xf7, 0x07, 0xf8, 0x45, 0xa5, 0x57, 0x24}};
struct ICoreWebView2DownloadStartingEventHandler : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender,
                                             ICoreWebView2DownloadStartingEventArgs* args) = 0;
};

// {9ADBE429-F36D-432B-9DDC-F8881FBD76E3}
inline constexpr IID iid_navigation_starting_handler = {
    0x9adbe429, 0xf36d, 0x432b, {0x9d, 0xdc, 0xf8, 0x88, 0x1f, 0xbd, 0x76, 0xe3}};
struct ICoreWebView2NavigationStartingEventHandler : IUnknown {
    // Serves slots 7 and 17 of the web view alike. Cancelling through args works only until this
    // returns.
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender,
                                             ICoreWebView2NavigationStartingEventArgs* args) = 0;
};

// {D33A35BF-1C49-4F98-93AB-006E0533FE1C}
inline constexpr IID iid_navigation_completed_handler = {
    0xd33a35bf, 0x1c49, 0x4f98, {0x93, 0xab, 0x00, 0x6e, 0x05, 0x33, 0xfe, 0x1c}};
struct ICoreWebView2NavigationCompletedEventHandler : IUnknown {
    // Also called for navigations that failed, so a call by itself does not mean that a page is
    // showing.
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender,
                                             ICoreWebView2NavigationCompletedEventArgs* args) = 0;
};

// The loader's exported entry point (WebView2Loader.dll). The options
// argument is ICoreWebView2EnvironmentOptions; the shell passes none.
using CreateEnvironmentWithOptionsFn = HRESULT(STDMETHODCALLTYPE*)(
    PCWSTR browser_executable_folder, PCWSTR user_data_folder, IUnknown* environment_options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);
// A narrow string, because GetProcAddress takes export names only in that form. The match is exact
// and case-sensitive. If the name is not found, loader_beside_executable() unloads the DLL and
// returns null, and create_environment() goes on with the built-in discovery.
inline constexpr char create_environment_export[] = "CreateCoreWebView2EnvironmentWithOptions";

}  // namespace qm::wv2

#pragma GCC diagnostic pop
