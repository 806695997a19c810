// The WebView2 declarations as the compiler lays them out: the vtable slot of
// every method the shell calls (the numbers to compare with Microsoft's
// published header, where IUnknown takes slots 0 to 2), and the handler
// objects of webview2_com_callback.h as the runtime would use them.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "webview2_abi.h"
#include "webview2_com_callback.h"

namespace qm::shell::webview2 {
namespace {

// GCC's member-function pointer to a virtual function holds 1 + the byte
// offset of its vtable entry.
template <typename Member>
std::ptrdiff_t slot_of(Member member) {
    // A pointer to a virtual member is two words here: the encoded vtable offset, then an
    // adjustment to the object pointer. A compiler that stores it in another size stops the build
    // here, so the copy below cannot read too much or too little.
    static_assert(sizeof(Member) == 2 * sizeof(std::uintptr_t));
    std::uintptr_t words[2];
    // The language has no cast from a member pointer to an integer, so the bytes are copied out.
    // Only the first word is used afterwards.
    std::memcpy(words, &member, sizeof words);
    // With 8-byte pointers, slot 3 lies at byte offset 24 and is stored as 25, so (25 - 1) / 8
    // gives 3. The argument must be a virtual method; for a non-virtual one the word is a code
    // address and the result means nothing.
    return static_cast<std::ptrdiff_t>((words[0] - 1) / sizeof(void*));
}

// A slot number depends on every method declared before it, in the interface itself and in its
// bases. Removing, adding or reordering a declaration, even of a method the shell does not call,
// shifts all later slots, and a call would then land in a different function. EXPECT rather than
// ASSERT lets one run list every slot that moved.
TEST(WebView2Abi, MethodsTheShellCallsSitInTheirPublishedSlots) {
    EXPECT_EQ(slot_of(&ICoreWebView2Environment::CreateCoreWebView2Controller), 3);
    EXPECT_EQ(slot_of(&ICoreWebView2Environment::CreateWebResourceResponse), 4);
    EXPECT_EQ(slot_of(&ICoreWebView2Controller::put_IsVisible), 4);
    EXPECT_EQ(slot_of(&ICoreWebView2Controller::put_Bounds), 6);
    EXPECT_EQ(slot_of(&ICoreWebView2Controller::MoveFocus), 12);
    EXPECT_EQ(slot_of(&ICoreWebView2Controller::NotifyParentWindowPositionChanged), 23);
    EXPECT_EQ(slot_of(&ICoreWebView2Controller::Close), 24);
    EXPECT_EQ(slot_of(&ICoreWebView2Controller::get_CoreWebView2), 25);
    EXPECT_EQ(slot_of(&ICoreWebView2Settings::put_IsWebMessageEnabled), 6);
    EXPECT_EQ(slot_of(&ICoreWebView2Settings::put_IsZoomControlEnabled), 18);
    EXPECT_EQ(slot_of(&ICoreWebView2::get_Settings), 3);
    EXPECT_EQ(slot_of(&ICoreWebView2::Navigate), 5);
    EXPECT_EQ(slot_of(&ICoreWebView2::add_ProcessFailed), 25);
    EXPECT_EQ(slot_of(&ICoreWebView2::remove_ProcessFailed), 26);
    EXPECT_EQ(slot_of(&ICoreWebView2::AddScriptToExecuteOnDocumentCreated), 27);
    EXPECT_EQ(slot_of(&ICoreWebView2::Reload), 31);
    EXPECT_EQ(slot_of(&ICoreWebView2::PostWebMessageAsJson), 32);
    EXPECT_EQ(slot_of(&ICoreWebView2::add_WebMessageReceived), 34);
    // The next line expects 57, so exactly one slot, 56, must stay declared between these two
    // methods.
    EXPECT_EQ(slot_of(&ICoreWebView2::add_WebResourceRequested), 55);
    EXPECT_EQ(slot_of(&ICoreWebView2::AddWebResourceRequestedFilter), 57);
    EXPECT_EQ(slot_of(&ICoreWebView2WebResourceRequest::get_Uri), 3);
    EXPECT_EQ(slot_of(&ICoreWebView2WebResourceRequestedEventArgs::get_Request), 3);
    EXPECT_EQ(slot_of(&ICoreWebView2WebResourceRequestedEventArgs::put_Response), 5);
    EXPECT_EQ(slot_of(&ICoreWebView2WebMessageReceivedEventArgs::get_Source), 3);
    EXPECT_EQ(slot_of(&ICoreWebView2WebMessageReceivedEventArgs::TryGetWebMessageAsString), 5);
    // For handlers the direction is reversed: the runtime calls Invoke on an object built here, so
    // the slot must match what the runtime looks up.
    EXPECT_EQ(slot_of(&ICoreWebView2WebMessageReceivedEventHandler::Invoke), 3);
    EXPECT_EQ(slot_of(&ICoreWebView2ProcessFailedEventArgs::get_ProcessFailedKind), 3);
    EXPECT_EQ(slot_of(&ICoreWebView2ProcessFailedEventHandler::Invoke), 3);
    EXPECT_EQ(slot_of(&ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler::Invoke), 3);
    EXPECT_EQ(slot_of(&ICoreWebView2Settings::put_AreDevToolsEnabled), 12);
    EXPECT_EQ(slot_of(&ICoreWebView2Settings::put_AreDefaultContextMenusEnabled), 14);
    EXPECT_EQ(slot_of(&ICoreWebView2::get_Source), 4);
    EXPECT_EQ(slot_of(&ICoreWebView2::add_PermissionRequested), 23);
    EXPECT_EQ(slot_of(&ICoreWebView2::add_NewWindowRequested), 44);
    EXPECT_EQ(slot_of(&ICoreWebView2::remove_WindowCloseRequested), 60);
    // Numbering runs on through the inherited interfaces, so a method added to or lost from a base
    // also moves this slot and the one on the next line.
    EXPECT_EQ(slot_of(&ICoreWebView2_4::add_DownloadStarting), 75);
    EXPECT_EQ(slot_of(&ICoreWebView2_22::AddWebResourceRequestedFilterWithRequestSourceKinds), 123);
    EXPECT_EQ(slot_of(&ICoreWebView2NewWindowRequestedEventArgs::get_Uri), 3);
    EXPECT_EQ(slot_of(&ICoreWebView2NewWindowRequestedEventArgs::put_Handled), 6);
    EXPECT_EQ(slot_of(&ICoreWebView2NewWindowRequestedEventArgs::get_IsUserInitiated), 8);
    EXPECT_EQ(slot_of(&ICoreWebView2PermissionRequestedEventArgs::put_State), 7);
    EXPECT_EQ(slot_of(&ICoreWebView2DownloadStartingEventArgs::put_Cancel), 5);
    EXPECT_EQ(slot_of(&ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler::Invoke),
              3);
    EXPECT_EQ(slot_of(&ICoreWebView2NewWindowRequestedEventHandler::Invoke), 3);
    EXPECT_EQ(slot_of(&ICoreWebView2PermissionRequestedEventHandler::Invoke), 3);
    EXPECT_EQ(slot_of(&ICoreWebView2DownloadStartingEventHandler::Invoke), 3);
    EXPECT_EQ(slot_of(&ICoreWebView2Settings::put_IsStatusBarEnabled), 10);
    EXPECT_EQ(slot_of(&ICoreWebView2Settings3::put_AreBrowserAcceleratorKeysEnabled), 22);
    EXPECT_EQ(slot_of(&ICoreWebView2::add_NavigationStarting), 7);
    EXPECT_EQ(slot_of(&ICoreWebView2::add_NavigationCompleted), 15);
    EXPECT_EQ(slot_of(&ICoreWebView2NavigationStartingEventArgs::get_Uri), 3);
    EXPECT_EQ(slot_of(&ICoreWebView2NavigationStartingEventArgs::get_NavigationId), 9);
    EXPECT_EQ(slot_of(&ICoreWebView2NavigationCompletedEventArgs::get_IsSuccess), 3);
    EXPECT_EQ(slot_of(&ICoreWebView2NavigationCompletedEventArgs::get_WebErrorStatus), 4);
    EXPECT_EQ(slot_of(&ICoreWebView2NavigationCompletedEventArgs::get_NavigationId), 5);
    EXPECT_EQ(slot_of(&ICoreWebView2NavigationStartingEventHandler::Invoke), 3);
    EXPECT_EQ(slot_of(&ICoreWebView2NavigationCompletedEventHandler::Invoke), 3);
    // These enums cross the binary boundary as 32-bit values. With a narrower underlying type, a
    // getter writing through a pointer would overwrite whatever lies next to the variable.
    static_assert(sizeof(ProcessFailedKind) == 4);
    static_assert(sizeof(PermissionState) == 4);
    static_assert(sizeof(WebResourceRequestSourceKinds) == 4);
    static_assert(sizeof(WebErrorStatus) == 4);
}

// Each binary constant is checked against its text form. A wrong digit would still compile and
// would show only at run time, as an interface that is refused.
TEST(WebView2Abi, IidsAreThePublishedOnes) {
    const struct {
        const IID& iid;
        const wchar_t* text;
    } cases[] = {
        {iid_process_failed_handler, L"{79E0AEA4-990B-42D9-AA1D-0FCC2E5BC7F1}"},
        {iid_process_failed_event_args, L"{8155A9A4-1474-4A86-8CAE-151B0FA6B8CA}"},
        {iid_web_view_4, L"{20D02D59-6DF2-42DC-BD06-F98A694B1302}"},
        {iid_web_view_22, L"{DB75DFC7-A857-4632-A398-6969DDE26C0A}"},
        {iid_add_script_completed_handler, L"{B99369F3-9B11-47B5-BC6F-8E7895FCEA17}"},
        {iid_new_window_requested_handler, L"{D4C185FE-C81C-4989-97AF-2D3FA7AB5651}"},
        {iid_new_window_requested_event_args, L"{34ACB11C-FC37-4418-9132-F9C21D1EAFB9}"},
        {iid_permission_requested_handler, L"{15E1C6A3-C72A-4DF3-91D7-D097FBEC6BFD}"},
        {iid_permission_requested_event_args, L"{973AE2EF-FF18-4894-8FB2-3C758F046810}"},
        {iid_download_starting_handler, L"{EFEDC989-C396-41CA-83F7-07F845A55724}"},
        {iid_download_starting_event_args, L"{E99BBE21-43E9-4544-A732-282764EAFA60}"},
        {iid_settings_3, L"{FDB5AB74-AF33-4854-84F0-0A631DEB5EBA}"},
        {iid_navigation_starting_handler, L"{9ADBE429-F36D-432B-9DDC-F8881FBD76E3}"},
        {iid_navigation_starting_event_args, L"{5B495469-E119-438A-9B18-7604F25F2E49}"},
        {iid_navigation_completed_handler, L"{D33A35BF-1C49-4F98-93AB-006E0533FE1C}"},
        {iid_navigation_completed_event_args, L"{30D68B7D-20D9-4752-A9CA-EC8448FBB5C1}"},
    };
    for (const auto& c : cases) {
        IID parsed{};
        // ASSERT ends the test on text that does not parse, since comparing the zeroed value would
        // say nothing about the constant.
        ASSERT_EQ(IIDFromString(c.text, &parsed), S_OK);
        // The text is added to the message because the loop shares one source line among all rows.
        EXPECT_TRUE(IsEqualIID(parsed, c.iid)) << c.text;
    }
}

// The counts are checked through return values: each successful QueryInterface adds a reference
// that has to be given back before the final check.
TEST(ComCallback, AnswersItsOwnInterfaceAndFreesItselfOnLastRelease) {
    int calls = 0;
    HRESULT seen = S_OK;
    auto handler = make_callback<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
        iid_environment_completed_handler,
        [&calls, &seen](HRESULT result, ICoreWebView2Environment* environment) {
            // The locals are captured by reference; they are declared before the handler and so
            // outlive it.
            ++calls;
            seen = result;
            // The result depends on the argument, so S_OK from Invoke shows both that the null
            // pointer arrived and that the lambda's own return value came back.
            return environment ? E_UNEXPECTED : S_OK;
        });
    // The runtime asks for the handler's interface and for IUnknown; nothing else.
    void* object = nullptr;
    ASSERT_EQ(handler->QueryInterface(iid_environment_completed_handler, &object), S_OK);
    EXPECT_EQ(object, handler.Get());
    // Gives back the reference QueryInterface added; otherwise the count at the end would be too
    // high.
    static_cast<IUnknown*>(object)->Release();
    ASSERT_EQ(handler->QueryInterface(IID_IUnknown, &object), S_OK);
    static_cast<IUnknown*>(object)->Release();
    // The variable still holds the pointer from the previous query, so the null check after this
    // shows that a refused query clears it.
    EXPECT_EQ(handler->QueryInterface(iid_web_view, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);

    // Called through the vtable, as the runtime calls it.
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* raw = handler.Get();
    // A failure code goes in and S_OK comes out: the first reports how the creation went, the
    // second whether the handler coped with it.
    EXPECT_EQ(raw->Invoke(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), nullptr), S_OK);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seen, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));

    // The count goes from 1 to 2 and Release returns 1. A reference left over from the queries
    // above would make it 2.
    raw->AddRef();
    EXPECT_EQ(raw->Release(), 1u);  // the ComPtr's reference is the last one
}

TEST(ComCallback, AnExceptionBecomesAFailureInsteadOfCrossingIntoTheCaller) {
    // The lambda spells out its return type because a body that only throws would be deduced as
    // void.
    auto handler = make_callback<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
        iid_controller_completed_handler,
        [](HRESULT, ICoreWebView2Controller*) -> HRESULT { throw std::runtime_error("boom"); });
    // S_OK is passed in, so E_FAIL can come only from the caught exception. The real caller is
    // reached through a COM interface, where C++ exceptions must not pass.
    EXPECT_EQ(handler->Invoke(S_OK, nullptr), E_FAIL);
}

}  // namespace
}  // namespace qm::shell::webview2
