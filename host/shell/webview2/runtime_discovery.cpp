// Creating the WebView2 environment as Microsoft's loader does: see
// runtime_discovery.h. Start at create_environment_builtin(), then
// find_runtime() (where) and start_runtime() (the call).
#include "runtime_discovery.h"

#include <shlobj.h>

#include <cwchar>
#include <memory>
#include <utility>
#include <variant>

#include "com_callback.h"
#include "runtime_overrides.h"

namespace qm::wv2 {
namespace {

const HRESULT runtime_not_found = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);

// The runtime's DLL below a runtime folder, for this process's architecture.
#if defined(__aarch64__) || defined(_M_ARM64)
constexpr wchar_t runtime_dll_tail[] = L"\\EBWebView\\arm64\\EmbeddedBrowserWebView.dll";
#elif defined(__x86_64__) || defined(_M_X64)
constexpr wchar_t runtime_dll_tail[] = L"\\EBWebView\\x64\\EmbeddedBrowserWebView.dll";
#else
constexpr wchar_t runtime_dll_tail[] = L"\\EBWebView\\x86\\EmbeddedBrowserWebView.dll";
#endif

// EdgeUpdate's registration of each channel (by Channel), and of Edge's own
// browser, which WEBVIEW2_USE_EDGE_VIEW puts in the WebView2 Runtime's place.
constexpr const wchar_t* client_state_keys[channel_count] = {
    L"Software\\Microsoft\\EdgeUpdate\\ClientState\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}",
    L"Software\\Microsoft\\EdgeUpdate\\ClientState\\{2CD8A007-E189-409D-A2C8-9AF4EF3C72AA}",
    L"Software\\Microsoft\\EdgeUpdate\\ClientState\\{0D50BFEC-CD6A-4F9A-964C-C7416E3ACB10}",
    L"Software\\Microsoft\\EdgeUpdate\\ClientState\\{65C35B14-6C1D-4122-AC46-7148CC9D6497}",
    L"Software\\Microsoft\\EdgeUpdate\\ClientState\\{BE59E8FD-089A-411B-A3B0-051D9E417818}",
};
constexpr wchar_t edge_browser_key[] =
    L"Software\\Microsoft\\EdgeUpdate\\Clients\\{56EB18F8-B008-4CBD-B6D2-8C97FE7E9062}";

// The runtime's own entry point, the one the loader calls after its
// discovery. Microsoft does not publish it; its shape is the one the loader
// was seen to call: (check for a running instance, runtime kind, user data
// folder, options, handler).
using InternalCreateFn = HRESULT(STDMETHODCALLTYPE*)(bool check_running_instance, int runtime_kind,
                                                     PCWSTR user_data_folder,
                                                     IUnknown* environment_options,
                                                     EnvironmentCompletedHandler* handler);
constexpr char internal_create_export[] = "CreateWebViewEnvironmentWithOptionsInternal";
// What the runtime is told it is: an installed channel, a fixed-version
// folder, or (for every runtime, with WEBVIEW2_USE_EDGE_VIEW) Edge's browser.
enum RuntimeKind : int { installed = 0, fixed_version = 1, edge_browser = 2 };

struct Runtime {
    std::wstring dll;
    int kind;
};

// A registry value read as text whatever its type, as the loader reads
// these: at most MAX_PATH units with the terminator, cut at the first NUL.
std::optional<std::wstring> registry_text(HKEY root, const wchar_t* key_path, const wchar_t* name) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, key_path, 0, KEY_READ | KEY_WOW64_32KEY, &key) != ERROR_SUCCESS)
        return std::nullopt;
    wchar_t buffer[MAX_PATH] = {};
    DWORD bytes = sizeof buffer;
    const LSTATUS status =
        RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &bytes);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS) return std::nullopt;
    return std::wstring(buffer, wcsnlen(buffer, bytes / sizeof(wchar_t)));
}

// The runtime folder a registration names, when its version will do.
std::optional<std::wstring> registered_folder(Channel channel, HKEY root, bool edge_view) {
    if (edge_view && channel == Channel::stable) {
        const auto location = registry_text(root, edge_browser_key, L"location");
        const auto version = registry_text(root, edge_browser_key, L"pv");
        if (!location || !version || !is_usable_version(*version)) return std::nullopt;
        return *location + L"\\" + *version;
    }
    auto folder = registry_text(root, client_state_keys[static_cast<int>(channel)], L"EBWebView");
    if (!folder) return std::nullopt;
    const std::wstring_view version = std::wstring_view(*folder).substr(folder->rfind(L'\\') + 1);
    if (!is_usable_version(version)) return std::nullopt;
    return folder;
}

// The DLL is there and can be opened, as the loader checks before loading it.
bool opens(const std::wstring& dll) {
    if (GetFileAttributesW(dll.c_str()) == INVALID_FILE_ATTRIBUTES) return false;
    HANDLE file = CreateFileW(dll.c_str(), FILE_READ_DATA | FILE_EXECUTE | SYNCHRONIZE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    CloseHandle(file);
    return true;
}

// "X:\..." and "\\..." are absolute; everything else, "\folder" and "C:/x"
// too, is taken from the program's folder.
bool is_absolute_folder(const std::wstring& folder) {
    const bool drive =
        folder.size() >= 3 && iswalpha(folder[0]) && folder[1] == L':' && folder[2] == L'\\';
    return drive || folder.starts_with(L"\\\\");
}

std::variant<Runtime, HRESULT> find_runtime(const RuntimeOverrides& overrides) {
    const auto kind = [&](RuntimeKind usual) { return overrides.edge_view ? edge_browser : usual; };
    if (overrides.browser_folder && !overrides.browser_folder->empty()) {
        const std::wstring& folder = *overrides.browser_folder;
        const std::wstring base =
            is_absolute_folder(folder) ? folder : path_beside_executable(folder.c_str());
        const std::wstring dll = base + runtime_dll_tail;
        if (base.empty() || !opens(dll)) return runtime_not_found;
        return Runtime{dll, kind(fixed_version)};
    }
    for (std::size_t i = 0; i < channel_count; ++i) {
        const std::size_t index = overrides.least_stable_first ? channel_count - 1 - i : i;
        if (!overrides.channels[index]) continue;
        for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
            const auto folder =
                registered_folder(static_cast<Channel>(index), root, overrides.edge_view);
            if (!folder) continue;
            const std::wstring dll = *folder + runtime_dll_tail;
            if (opens(dll)) return Runtime{dll, kind(installed)};
        }
    }
    return runtime_not_found;
}

HRESULT last_error_result() {
    const DWORD code = GetLastError();
    return code ? HRESULT_FROM_WIN32(code) : E_FAIL;
}

// Loaded as the loader loads it (by its full path); the runtime stays loaded.
HRESULT start_runtime(const Runtime& runtime, PCWSTR user_data_folder,
                      EnvironmentCompletedHandler* handler) {
    HMODULE module = LoadLibraryW(runtime.dll.c_str());
    if (!module) return last_error_result();
    const auto create = reinterpret_cast<InternalCreateFn>(
        reinterpret_cast<void*>(GetProcAddress(module, internal_create_export)));
    if (!create) {
        const HRESULT missing = last_error_result();
        FreeLibrary(module);
        return missing;
    }
    return create(true, runtime.kind, user_data_folder, nullptr, handler);
}

// One creation: the overrides read once, what reached the caller so far.
struct Creation {
    RuntimeOverrides overrides;
    std::optional<std::wstring> caller_folder;
    bool answered = false;

    PCWSTR user_data_folder() const {
        if (overrides.null_user_data_folder) return nullptr;
        if (overrides.user_data_folder) return overrides.user_data_folder->c_str();
        return caller_folder ? caller_folder->c_str() : nullptr;
    }
};

HRESULT attempt(const Creation& creation, EnvironmentCompletedHandler* handler) {
    const auto found = find_runtime(creation.overrides);
    if (const HRESULT* failure = std::get_if<HRESULT>(&found)) return *failure;
    return start_runtime(std::get<Runtime>(found), creation.user_data_folder(), handler);
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

// Passes the runtime's answer on to the caller, once; a failure first gets
// one more attempt (from the discovery on), whose answer is the last.
class AnswerOnce final : public ComObject<EnvironmentCompletedHandler> {
  public:
    AnswerOnce(std::shared_ptr<Creation> creation, ComPtr<EnvironmentCompletedHandler> caller,
               bool may_retry)
        : ComObject(iid_environment_completed_handler),
          creation_(std::move(creation)),
          caller_(std::move(caller)),
          may_retry_(may_retry) {}

    HRESULT STDMETHODCALLTYPE Invoke(HRESULT result,
                                     ICoreWebView2Environment* environment) override {
        if (creation_->answered) return S_OK;
        if (FAILED(result) && may_retry_) {
            may_retry_ = false;
            const auto last = adopt(new AnswerOnce(creation_, caller_, false));
            const HRESULT again = attempt(*creation_, last.Get());
            if (SUCCEEDED(again) || creation_->answered) return S_OK;
            result = again;
            environment = nullptr;
        }
        creation_->answered = true;
        return caller_->Invoke(result, environment);
    }

  private:
    std::shared_ptr<Creation> creation_;
    ComPtr<EnvironmentCompletedHandler> caller_;
    bool may_retry_;
};

#pragma GCC diagnostic pop

// Microsoft's loader beside the executable, when it is there.
CreateEnvironmentWithOptionsFn loader_beside_executable() {
    const std::wstring path = path_beside_executable(L"WebView2Loader.dll");
    if (path.empty() || GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) return nullptr;
    HMODULE loader = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!loader) return nullptr;
    const auto create = reinterpret_cast<CreateEnvironmentWithOptionsFn>(
        reinterpret_cast<void*>(GetProcAddress(loader, create_environment_export)));
    if (!create) FreeLibrary(loader);
    return create;
}

}  // namespace

HRESULT create_environment(PCWSTR user_data_folder, EnvironmentCompletedHandler* handler) {
    if (const auto loader = loader_beside_executable())
        return loader(nullptr, user_data_folder, nullptr, handler);
    return create_environment_builtin(user_data_folder, handler);
}

HRESULT create_environment_builtin(PCWSTR user_data_folder, EnvironmentCompletedHandler* handler) {
    if (!handler) return E_POINTER;
    auto creation = std::make_shared<Creation>();
    creation->overrides = read_runtime_overrides();
    if (user_data_folder) creation->caller_folder = user_data_folder;
    const ComPtr<EnvironmentCompletedHandler> caller = handler;
    HRESULT result = E_FAIL;
    for (int start = 0; start < 2 && !creation->answered; ++start) {
        const auto answer = adopt(new AnswerOnce(creation, caller, true));
        if (SUCCEEDED(result = attempt(*creation, answer.Get()))) break;
    }
    return creation->answered ? S_OK : result;
}

std::array<unsigned long, 4> read_runtime_version(std::wstring_view text) {
    const std::wstring terminated(text);
    std::array<unsigned long, 4> version{};
    const wchar_t* part = terminated.c_str();
    for (unsigned long& number : version) {
        wchar_t* end = nullptr;
        number = std::wcstoul(part, &end, 10);
        if (*end != L'.') break;
        part = end + 1;
    }
    return version;
}

bool is_usable_version(std::wstring_view text) {
    return read_runtime_version(text) >= minimum_runtime_version;
}

std::wstring path_beside_executable(const wchar_t* file_name) {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return {};  // never a bare name: that would search the path
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        if (path.size() >= 32768) return {};
        path.resize(path.size() * 2);
    }
    const std::size_t folder_end = path.find_last_of(L'\\');
    if (folder_end == std::wstring::npos) return {};
    path.resize(folder_end + 1);
    return path + file_name;
}

std::wstring user_data_folder(const wchar_t* identifier) {
    PWSTR base = nullptr;
    std::wstring folder;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &base)) && base)
        folder = std::wstring(base) + L"\\" + identifier + L"\\EBWebView";
    CoTaskMemFree(base);
    return folder;
}

}  // namespace qm::wv2
