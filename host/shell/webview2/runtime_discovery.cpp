// Finding the WebView2 runtime: see runtime_discovery.h.
#include "runtime_discovery.h"

#include <shlobj.h>

#include <array>

namespace qm::wv2 {
namespace {

// The EdgeUpdate client id of the Evergreen WebView2 runtime.
constexpr wchar_t runtime_client_key[] =
    L"Software\\Microsoft\\EdgeUpdate\\Clients\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";

// The runtime's own environment entry point, used when Microsoft's loader is
// not beside the executable. It is the function the loader itself calls
// after its discovery; Microsoft does not publish it, so its shape here is
// the one the loader is known to use: (check for a running instance, runtime
// kind 0 = installed Evergreen, user data folder, options, handler).
using InternalCreateFn = HRESULT(STDMETHODCALLTYPE*)(
    bool check_running_instance, int runtime_kind, PCWSTR user_data_folder,
    IUnknown* environment_options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);
constexpr char internal_create_export[] = "CreateWebViewEnvironmentWithOptionsInternal";
constexpr int runtime_kind_installed = 0;

std::optional<std::wstring> read_string(HKEY root, REGSAM view, const wchar_t* name) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, runtime_client_key, 0, KEY_QUERY_VALUE | view, &key) != ERROR_SUCCESS)
        return std::nullopt;
    std::array<wchar_t, MAX_PATH> buffer{};
    DWORD bytes = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
    DWORD type = 0;
    const LSTATUS status =
        RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &bytes);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS || type != REG_SZ) return std::nullopt;
    // The stored text may or may not carry its terminator; cut at the first NUL.
    std::wstring text(buffer.data(), bytes / sizeof(wchar_t));
    text.resize(text.find(L'\0') == std::wstring::npos ? text.size() : text.find(L'\0'));
    return text;
}

std::optional<InstalledRuntime> runtime_under(HKEY root, REGSAM view) {
    auto pv = read_string(root, view, L"pv");
    if (!pv || !is_installed_version(*pv)) return std::nullopt;
    return InstalledRuntime{*pv, read_string(root, view, L"location").value_or(L""),
                            root == HKEY_CURRENT_USER};
}

std::wstring known_folder(REFKNOWNFOLDERID id) {
    PWSTR path = nullptr;
    std::wstring result;
    if (SUCCEEDED(SHGetKnownFolderPath(id, 0, nullptr, &path))) result = path;
    CoTaskMemFree(path);
    return result;
}

bool file_exists(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Absolute paths only: a bare DLL name would go through the search path,
// where a planted copy in the current folder could be loaded instead.
HMODULE load_by_path(const std::wstring& path) {
    return LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

HRESULT start_with_loader(const EnvironmentEntry& entry, const wchar_t* data_folder,
                          ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
    const auto create =
        reinterpret_cast<CreateEnvironmentWithOptionsFn>(reinterpret_cast<void*>(entry.proc));
    return create(nullptr, data_folder, nullptr, handler);
}

HRESULT start_with_runtime(const EnvironmentEntry& entry, const wchar_t* data_folder,
                           ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
    const auto create = reinterpret_cast<InternalCreateFn>(reinterpret_cast<void*>(entry.proc));
    return create(true, runtime_kind_installed, data_folder, nullptr, handler);
}

// The DLL at `path`, loaded, with its entry point `name`; nothing (and the
// DLL released again) when either is missing.
std::optional<EnvironmentEntry> entry_in(const std::wstring& path, const char* name,
                                         EnvironmentEntry::Kind kind,
                                         decltype(EnvironmentEntry::start) start) {
    if (!file_exists(path)) return std::nullopt;
    HMODULE module = load_by_path(path);
    if (!module) return std::nullopt;
    FARPROC proc = GetProcAddress(module, name);
    if (!proc) {
        FreeLibrary(module);
        return std::nullopt;
    }
    return EnvironmentEntry{kind, module, start, proc, {}};
}

std::optional<EnvironmentEntry> loader_entry() {
    return entry_in(path_beside_executable(L"WebView2Loader.dll"), create_environment_export,
                    EnvironmentEntry::Kind::loader, &start_with_loader);
}

// The first registration that is new enough and whose DLL loads.
std::optional<EnvironmentEntry> installed_runtime_entry() {
    for (const InstalledRuntime& runtime : registered_runtimes()) {
        if (!is_supported_version(runtime.version)) continue;
        if (auto entry = entry_in(embedded_browser_dll_path(runtime), internal_create_export,
                                  EnvironmentEntry::Kind::installed_runtime, &start_with_runtime))
            return entry;
    }
    return std::nullopt;
}

}  // namespace

bool is_installed_version(const std::wstring& pv) {
    return !pv.empty() && pv != L"0.0.0.0";
}

std::optional<RuntimeVersion> parse_runtime_version(std::wstring_view text) {
    RuntimeVersion version{};
    std::size_t part = 0;
    std::size_t digits = 0;
    for (const wchar_t c : text) {
        if (c == L'.') {
            if (digits == 0 || ++part == version.size()) return std::nullopt;
            digits = 0;
        } else if (c >= L'0' && c <= L'9' && digits < 9) {
            version[part] = version[part] * 10 + static_cast<std::uint32_t>(c - L'0');
            ++digits;
        } else {
            return std::nullopt;
        }
    }
    if (digits == 0 || part != version.size() - 1) return std::nullopt;
    return version;
}

bool is_supported_version(std::wstring_view pv) {
    const auto version = parse_runtime_version(pv);
    return version && *version >= *parse_runtime_version(minimum_runtime_version);
}

std::vector<InstalledRuntime> registered_runtimes() {
    std::vector<InstalledRuntime> found;
    if (auto machine = runtime_under(HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY))
        found.push_back(std::move(*machine));
    if (auto user = runtime_under(HKEY_CURRENT_USER, 0)) found.push_back(std::move(*user));
    return found;
}

std::wstring_view runtime_architecture_folder() {
#if defined(__aarch64__) || defined(_M_ARM64)
    return L"arm64";
#elif defined(__x86_64__) || defined(_M_X64)
    return L"x64";
#else
    return L"x86";
#endif
}

std::wstring embedded_browser_dll_path(const InstalledRuntime& runtime) {
    std::wstring folder = runtime.location;
    if (folder.empty()) {
        // Without "location", the installer's default folder for its scope.
        folder = known_folder(runtime.per_user ? FOLDERID_LocalAppData : FOLDERID_ProgramFilesX86) +
                 L"\\Microsoft\\EdgeWebView\\Application";
    }
    if (folder.back() != L'\\') folder += L'\\';
    return folder + runtime.version + L"\\EBWebView\\" +
           std::wstring(runtime_architecture_folder()) + L"\\EmbeddedBrowserWebView.dll";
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
        path.resize(path.size() * 2);
    }
    path.resize(path.find_last_of(L'\\') + 1);
    return path + file_name;
}

std::optional<EnvironmentEntry> find_environment_entry() {
    if (auto loader = loader_entry()) return loader;
    return installed_runtime_entry();
}

std::wstring user_data_folder(const wchar_t* identifier) {
    const std::wstring base = known_folder(FOLDERID_LocalAppData);
    if (base.empty()) return {};
    return base + L"\\" + identifier + L"\\EBWebView";
}

}  // namespace qm::wv2
