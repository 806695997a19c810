// Finding the WebView2 runtime: see runtime_discovery.h.
#include "runtime_discovery.h"

#include <shlobj.h>

#include <algorithm>
#include <array>
#include <initializer_list>
#include <utility>

namespace qm::wv2 {
namespace {

// Each channel's EdgeUpdate client key, and where its installer puts it when
// the key names no "location": below Program Files (x86) machine-wide, below
// the local application data per user.
struct ChannelInfo {
    const wchar_t* client_key;
    const wchar_t* default_folder;
};
constexpr ChannelInfo channel_info[] = {
    {L"Software\\Microsoft\\EdgeUpdate\\Clients\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}",
     L"Microsoft\\EdgeWebView\\Application"},
    {L"Software\\Microsoft\\EdgeUpdate\\Clients\\{2CD8A007-E189-409D-A2C8-9AF4EF3C72AA}",
     L"Microsoft\\Edge Beta\\Application"},
    {L"Software\\Microsoft\\EdgeUpdate\\Clients\\{0D50BFEC-CD6A-4F9A-964C-C7416E3ACB10}",
     L"Microsoft\\Edge Dev\\Application"},
    {L"Software\\Microsoft\\EdgeUpdate\\Clients\\{65C35B14-6C1D-4122-AC46-7148CC9D6497}",
     L"Microsoft\\Edge SxS\\Application"},
};
const ChannelInfo& info_of(Channel channel) {
    return channel_info[static_cast<int>(channel)];
}

// The loader's overrides: environment variables, then the policy values.
constexpr wchar_t policy_root[] = L"Software\\Policies\\Microsoft\\Edge\\WebView2\\";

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
// The runtime kinds: an installed (Evergreen or channel) runtime, or the
// fixed-version folder the loader was given.
constexpr int runtime_kind_installed = 0;
constexpr int runtime_kind_fixed_version = 1;

// A REG_SZ value of at most MAX_PATH - 1 characters; anything longer or of
// another type counts as absent.
std::optional<std::wstring> read_string(HKEY root, const wchar_t* key_path, REGSAM view,
                                        const wchar_t* name) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, key_path, 0, KEY_QUERY_VALUE | view, &key) != ERROR_SUCCESS)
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

std::optional<InstalledRuntime> runtime_under(HKEY root, REGSAM view, Channel channel) {
    const wchar_t* key = info_of(channel).client_key;
    auto pv = read_string(root, key, view, L"pv");
    if (!pv || !is_installed_version(*pv)) return std::nullopt;
    return InstalledRuntime{*pv, read_string(root, key, view, L"location").value_or(L""),
                            root == HKEY_CURRENT_USER, channel};
}

// An environment variable that is set and not empty.
std::optional<std::wstring> environment_value(const wchar_t* name) {
    std::wstring value(MAX_PATH, L'\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        SetLastError(ERROR_SUCCESS);
        const DWORD length =
            GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size()));
        if (length == 0) return std::nullopt;  // unset, or set to ""
        if (length < value.size()) {
            value.resize(length);
            return value;
        }
        value.resize(length);  // the size it needs, terminator included
    }
    return std::nullopt;
}

// The file name of this program, the policies' per-program value name.
std::wstring program_file_name() {
    wchar_t module[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(nullptr, module, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return {};
    const std::wstring full(module, length);
    return full.substr(full.find_last_of(L'\\') + 1);
}

// A policy value: HKLM before HKCU, this program's own value before "*".
std::optional<std::wstring> policy_value(const wchar_t* policy) {
    const std::wstring key = std::wstring(policy_root) + policy;
    const std::wstring program = program_file_name();
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
        for (const std::wstring& name : {program, std::wstring(L"*")}) {
            if (name.empty()) continue;
            if (auto value = read_string(root, key.c_str(), 0, name.c_str());
                value && !value->empty())
                return value;
        }
    }
    return std::nullopt;
}

// A setting from the first of its environment variables that is set, else
// from the first of its policies that is.
std::optional<std::wstring> setting(std::initializer_list<const wchar_t*> variables,
                                    std::initializer_list<const wchar_t*> policies) {
    for (const wchar_t* variable : variables) {
        if (auto value = environment_value(variable)) return value;
    }
    for (const wchar_t* policy : policies) {
        if (auto value = policy_value(policy)) return value;
    }
    return std::nullopt;
}

bool contains_ignoring_case(std::wstring_view text, std::wstring_view part) {
    const auto lower = [](wchar_t c) { return c >= L'A' && c <= L'Z' ? c - L'A' + L'a' : c; };
    return std::search(text.begin(), text.end(), part.begin(), part.end(),
                       [&](wchar_t a, wchar_t b) { return lower(a) == lower(b); }) != text.end();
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
    const int kind = entry.kind == EnvironmentEntry::Kind::fixed_version
                         ? runtime_kind_fixed_version
                         : runtime_kind_installed;
    return create(true, kind, data_folder, nullptr, handler);
}

// The DLL at `path`, loaded, with its entry point `name`; nothing (and the
// DLL released again) when either is missing.
std::optional<EnvironmentEntry> entry_in(const std::wstring& path, const char* name,
                                         EnvironmentEntry::Kind kind,
                                         decltype(EnvironmentEntry::start) start,
                                         std::wstring version = {}) {
    if (!file_exists(path)) return std::nullopt;
    HMODULE module = load_by_path(path);
    if (!module) return std::nullopt;
    FARPROC proc = GetProcAddress(module, name);
    if (!proc) {
        FreeLibrary(module);
        return std::nullopt;
    }
    return EnvironmentEntry{kind, module, start, proc, std::move(version)};
}

std::optional<EnvironmentEntry> loader_entry() {
    return entry_in(path_beside_executable(L"WebView2Loader.dll"), create_environment_export,
                    EnvironmentEntry::Kind::loader, &start_with_loader);
}

// The named folder's runtime, and nothing else: a pinned runtime that is
// missing is not replaced by another.
std::optional<EnvironmentEntry> fixed_version_entry(const std::wstring& folder) {
    const auto dll = fixed_version_dll_path(folder);
    if (!dll) return std::nullopt;
    return entry_in(*dll, internal_create_export, EnvironmentEntry::Kind::fixed_version,
                    &start_with_runtime);
}

// The first registration, in channel order, that is new enough and whose
// DLL loads.
std::optional<EnvironmentEntry> installed_runtime_entry(const DiscoverySettings& settings) {
    for (const Channel channel : channel_order(settings)) {
        for (const InstalledRuntime& runtime : registered_runtimes(channel)) {
            if (!is_supported_version(runtime.version)) continue;
            if (auto entry = entry_in(embedded_browser_dll_path(runtime), internal_create_export,
                                      EnvironmentEntry::Kind::installed_runtime,
                                      &start_with_runtime, runtime.version))
                return entry;
        }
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

DiscoverySettings read_discovery_settings() {
    DiscoverySettings settings;
    settings.browser_executable_folder =
        setting({L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER"}, {L"BrowserExecutableFolder"});
    const auto search_kind =
        setting({L"WEBVIEW2_CHANNEL_SEARCH_KIND", L"WEBVIEW2_RELEASE_CHANNEL_PREFERENCE"},
                {L"ChannelSearchKind", L"ReleaseChannelPreference"});
    settings.least_stable_first = search_kind == L"1";
    if (const auto channels = setting({L"WEBVIEW2_RELEASE_CHANNELS"}, {L"ReleaseChannels"}))
        settings.channels = parse_release_channels(*channels);
    return settings;
}

std::array<bool, 4> parse_release_channels(std::wstring_view text) {
    std::array<bool, 4> channels{};
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = std::min(text.find(L',', start), text.size());
        std::wstring_view entry = text.substr(start, comma - start);
        while (!entry.empty() && entry.front() == L' ') entry.remove_prefix(1);
        while (!entry.empty() && entry.back() == L' ') entry.remove_suffix(1);
        const bool known = entry.size() == 1 && entry[0] >= L'0' && entry[0] <= L'3';
        channels[known ? static_cast<std::size_t>(entry[0] - L'0') : 0] = true;
        if (comma == text.size()) break;
        start = comma + 1;
    }
    return channels;
}

std::vector<Channel> channel_order(const DiscoverySettings& settings) {
    std::vector<Channel> order;
    for (const Channel channel : all_channels) {
        if (settings.channels[static_cast<std::size_t>(channel)]) order.push_back(channel);
    }
    if (settings.least_stable_first) std::reverse(order.begin(), order.end());
    return order;
}

std::vector<InstalledRuntime> registered_runtimes(Channel channel) {
    std::vector<InstalledRuntime> found;
    if (auto machine = runtime_under(HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY, channel))
        found.push_back(std::move(*machine));
    if (auto user = runtime_under(HKEY_CURRENT_USER, 0, channel)) found.push_back(std::move(*user));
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
                 L"\\" + info_of(runtime.channel).default_folder;
    }
    if (folder.back() != L'\\') folder += L'\\';
    return folder + runtime.version + L"\\EBWebView\\" +
           std::wstring(runtime_architecture_folder()) + L"\\EmbeddedBrowserWebView.dll";
}

std::optional<std::wstring> fixed_version_dll_path(const std::wstring& folder) {
    if (folder.empty() || contains_ignoring_case(folder, L"\\Edge\\Application\\") ||
        contains_ignoring_case(folder + L"\\", L"\\Edge\\Application\\"))
        return std::nullopt;
    const bool absolute = (folder.size() >= 2 && folder[1] == L':') || folder.starts_with(L"\\");
    std::wstring path = absolute ? folder : path_beside_executable(folder.c_str());
    if (path.empty()) return std::nullopt;
    if (path.back() != L'\\') path += L'\\';
    return path + L"EBWebView\\" + std::wstring(runtime_architecture_folder()) +
           L"\\EmbeddedBrowserWebView.dll";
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
    const DiscoverySettings settings = read_discovery_settings();
    if (settings.browser_executable_folder)
        return fixed_version_entry(*settings.browser_executable_folder);
    return installed_runtime_entry(settings);
}

std::wstring user_data_folder(const wchar_t* identifier) {
    const std::wstring base = known_folder(FOLDERID_LocalAppData);
    if (base.empty()) return {};
    return base + L"\\" + identifier + L"\\EBWebView";
}

}  // namespace qm::wv2
