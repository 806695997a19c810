// A stand-in for the two DLLs the shell can create the WebView2 environment
// through, built once and copied under each name: Microsoft's loader
// (WebView2Loader.dll beside the executable) and the installed runtime's
// EmbeddedBrowserWebView.dll. Both check the arguments the shell passes.
//
// The loader behaves as on a machine without the runtime, unless it is given
// the tests' own data folder; the runtime's entry always answers through the
// handler: S_OK when the arguments are as expected, E_INVALIDARG otherwise.
// With QM_FAKE_LOADER_ANSWER=late in the environment, the loader gives its
// "no runtime" answer later, through the handler, as the real one does when
// the runtime it found fails to start.
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "webview2_abi.h"

namespace {

constexpr wchar_t test_data_folder[] = L"C:\\qm-test-data";

using Handler = qm::wv2::ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler;

bool answers_late() {
    const char* answer = std::getenv("QM_FAKE_LOADER_ANSWER");
    return answer != nullptr && std::strcmp(answer, "late") == 0;
}

bool is_test_folder(PCWSTR folder) {
    return folder != nullptr && std::wcscmp(folder, test_data_folder) == 0;
}

}  // namespace

extern "C" __declspec(dllexport) HRESULT STDMETHODCALLTYPE
    CreateCoreWebView2EnvironmentWithOptions(PCWSTR browser_executable_folder,
                                             PCWSTR user_data_folder, IUnknown* options,
                                             Handler* handler) {
    if (!is_test_folder(user_data_folder)) {
        if (!answers_late()) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
        handler->Invoke(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), nullptr);
        return S_OK;
    }
    const bool expected = browser_executable_folder == nullptr && options == nullptr;
    handler->Invoke(expected ? S_OK : E_INVALIDARG, nullptr);
    return S_OK;
}

extern "C" __declspec(dllexport) HRESULT STDMETHODCALLTYPE
    CreateWebViewEnvironmentWithOptionsInternal(bool check_running_instance, int runtime_kind,
                                                PCWSTR user_data_folder, IUnknown* options,
                                                Handler* handler) {
    const bool expected = check_running_instance && runtime_kind == 0 && options == nullptr &&
                          is_test_folder(user_data_folder);
    handler->Invoke(expected ? S_OK : E_INVALIDARG, nullptr);
    return S_OK;
}
