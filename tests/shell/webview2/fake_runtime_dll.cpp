// A stand-in for the two DLLs the shell can create the WebView2 environment
// through, built once and copied under each name: Microsoft's loader
// (WebView2Loader.dll beside the executable) and the installed runtime's
// EmbeddedBrowserWebView.dll.
//
// Two ways to use it:
//  - Checking (the shell's own tests): the loader behaves as on a machine
//    without the runtime, unless it is given the tests' own data folder; the
//    runtime's entry always answers through the handler: S_OK when the
//    arguments are as expected, E_INVALIDARG otherwise. With
//    QM_FAKE_LOADER_ANSWER=late in the environment, the loader gives its
//    "no runtime" answer later, through the handler, as the real one does
//    when the runtime it found fails to start; with =fail it returns E_FAIL,
//    as it does when the runtime cannot start ("Edge runtime unable to
//    start").
//  - Logging (the discovery table, runtime_discovery_test.cpp): with
//    QM_FAKE_RUNTIME_LOG naming a file, the runtime's entry appends one line
//    per call to it: "<its own path>|<check>|<kind>|<user data folder>|
//    <options: 0 or 1>", and answers by QM_FAKE_RUNTIME_ANSWERS, a
//    comma-separated list with one answer per call so far (the last one
//    repeats): "ok" (the handler with S_OK, at once), "fail" (E_FAIL
//    returned), "late-fail" (the handler with E_FAIL, at once) or
//    "async-fail" / "async-ok" (the handler from the message loop, as the
//    real runtime answers).
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

#include "webview2_abi.h"

namespace {

constexpr wchar_t test_data_folder[] = L"C:\\qm-test-data";

using Handler = qm::shell::webview2::ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler;

bool loader_answers(const char* kind) {
    const char* answer = std::getenv("QM_FAKE_LOADER_ANSWER");
    return answer != nullptr && std::strcmp(answer, kind) == 0;
}

bool is_test_folder(PCWSTR folder) {
    return folder != nullptr && std::wcscmp(folder, test_data_folder) == 0;
}

// GetEnvironmentVariableW, not getenv: the tests set their variables with
// SetEnvironmentVariableW, which the C runtime's copy does not see.
std::wstring variable(const wchar_t* name) {
    wchar_t value[2048] = {};
    const DWORD length = GetEnvironmentVariableW(name, value, 2048);
    return length < 2048 ? std::wstring(value, length) : std::wstring();
}

std::string utf8(const std::wstring& text) {
    std::string out(text.size() * 3, '\0');
    const int bytes =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(),
                            static_cast<int>(out.size()), nullptr, nullptr);
    out.resize(bytes > 0 ? static_cast<std::size_t>(bytes) : 0);
    return out;
}

std::wstring own_path() {
    HMODULE self = nullptr;
    GetModuleHandleExW(
        GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
        reinterpret_cast<LPCWSTR>(&own_path), &self);
    std::wstring path(32768, L'\0');  // runtime folders may be long
    const DWORD length = GetModuleFileNameW(self, path.data(), static_cast<DWORD>(path.size()));
    path.resize(length < path.size() ? length : 0);
    return path;
}

// Appends `line` to the log and returns how many calls it held before.
std::size_t log_call(const std::wstring& log, const std::string& line) {
    HANDLE file = CreateFileW(log.c_str(), GENERIC_READ | FILE_APPEND_DATA,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 0;
    std::size_t calls = 0;
    char buffer[4096];
    DWORD read = 0;
    while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0)
        for (DWORD i = 0; i < read; ++i) calls += buffer[i] == '\n' ? 1 : 0;
    const std::string entry = line + "\n";
    DWORD written = 0;
    WriteFile(file, entry.data(), static_cast<DWORD>(entry.size()), &written, nullptr);
    CloseHandle(file);
    return calls;
}

// The answer for call number `index` (from 0) in a comma-separated list.
std::wstring answer_for(const std::wstring& answers, std::size_t index) {
    std::wstring answer = L"ok";
    std::size_t start = 0;
    for (std::size_t i = 0; start <= answers.size(); ++i) {
        const std::size_t comma = answers.find(L',', start);
        answer = answers.substr(start, comma == std::wstring::npos ? comma : comma - start);
        if (i == index || comma == std::wstring::npos) break;
        start = comma + 1;
    }
    return answer;
}

// One answer that the message loop delivers: a thread timer, as the runtime
// answers from its own messages.
Handler* pending_handler = nullptr;
HRESULT pending_result = S_OK;

void CALLBACK answer_from_loop(HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    Handler* handler = pending_handler;
    pending_handler = nullptr;
    if (!handler) return;
    handler->Invoke(pending_result, nullptr);
    handler->Release();
}

HRESULT logged_call(bool check_running_instance, int runtime_kind, PCWSTR user_data_folder,
                    IUnknown* options, Handler* handler, const std::wstring& log) {
    const std::string line = utf8(own_path()) + "|" + (check_running_instance ? "1" : "0") + "|" +
                             std::to_string(runtime_kind) + "|" +
                             (user_data_folder ? utf8(user_data_folder) : "(null)") + "|" +
                             (options ? "1" : "0");
    const std::wstring answer =
        answer_for(variable(L"QM_FAKE_RUNTIME_ANSWERS"), log_call(log, line));
    if (answer == L"fail") return E_FAIL;
    if (!handler) return E_POINTER;
    if (answer == L"late-fail") {
        handler->Invoke(E_FAIL, nullptr);
        return S_OK;
    }
    if (answer == L"async-fail" || answer == L"async-ok") {
        if (pending_handler) return E_UNEXPECTED;  // one answer in flight at a time
        handler->AddRef();
        pending_handler = handler;
        pending_result = answer == L"async-ok" ? S_OK : E_FAIL;
        SetTimer(nullptr, 0, 0, &answer_from_loop);
        return S_OK;
    }
    handler->Invoke(S_OK, nullptr);
    return S_OK;
}

}  // namespace

extern "C" __declspec(dllexport) HRESULT STDMETHODCALLTYPE
    CreateCoreWebView2EnvironmentWithOptions(PCWSTR browser_executable_folder,
                                             PCWSTR user_data_folder, IUnknown* options,
                                             Handler* handler) {
    if (loader_answers("fail")) return E_FAIL;
    if (!is_test_folder(user_data_folder)) {
        if (!loader_answers("late")) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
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
    if (const std::wstring log = variable(L"QM_FAKE_RUNTIME_LOG"); !log.empty())
        return logged_call(check_running_instance, runtime_kind, user_data_folder, options, handler,
                           log);
    const bool expected = check_running_instance && runtime_kind == 0 && options == nullptr &&
                          is_test_folder(user_data_folder);
    handler->Invoke(expected ? S_OK : E_INVALIDARG, nullptr);
    return S_OK;
}
