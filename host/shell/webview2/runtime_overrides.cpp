// What the machine asks of environment creation: see runtime_overrides.h.
#include "runtime_overrides.h"

#include <cwchar>
#include <initializer_list>
#include <utility>

namespace qm::wv2 {
namespace {

constexpr wchar_t policy_root[] = L"Software\\Policies\\Microsoft\\Edge\\WebView2\\";

// An environment variable that is set, whatever its length; "" when it is
// set to nothing.
std::optional<std::wstring> variable(const wchar_t* name) {
    DWORD needed = GetEnvironmentVariableW(name, nullptr, 0);
    for (int attempt = 0; needed != 0 && attempt < 3; ++attempt) {
        std::wstring value(needed, L'\0');
        const DWORD length = GetEnvironmentVariableW(name, value.data(), needed);
        if (length < needed) {
            value.resize(length);
            return value;
        }
        needed = length;  // it grew in between: the size it needs now
    }
    return std::nullopt;
}

// The value names a policy is read under, in order: the application user
// model ID's place (the key's default value, see the header), the program's
// file name, and "*" where every program may be meant.
std::wstring program_file_name() {
    wchar_t module[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(nullptr, module, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return {};
    const std::wstring full(module, length);
    return full.substr(full.find_last_of(L'\\') + 1);
}

enum class Names { any_program, this_program_only };

// Calls `read(key, name)` for each value name of `policy`, HKLM before HKCU,
// until it finds one.
template <typename T, typename Read>
std::optional<T> first_policy_value(const wchar_t* policy, Names names, Read read) {
    const std::wstring key_path = std::wstring(policy_root) + policy;
    const std::wstring program = program_file_name();
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
        HKEY key = nullptr;
        if (RegOpenKeyExW(root, key_path.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
            continue;
        std::optional<T> found;
        for (const wchar_t* name : {static_cast<const wchar_t*>(nullptr), program.c_str(), L"*"}) {
            if (name && *name == L'*' && names == Names::this_program_only) break;
            if (name && !*name) continue;  // no file name known
            if ((found = read(key, name))) break;
        }
        RegCloseKey(key);
        if (found) return found;
    }
    return std::nullopt;
}

// A text value of at most MAX_PATH - 1 characters; a longer one is passed over.
std::optional<std::wstring> read_text(HKEY key, const wchar_t* name) {
    wchar_t buffer[MAX_PATH] = {};
    DWORD bytes = sizeof buffer;
    if (RegGetValueW(key, nullptr, name, RRF_RT_REG_SZ, nullptr, buffer, &bytes) != ERROR_SUCCESS)
        return std::nullopt;
    return std::wstring(buffer, wcsnlen(buffer, MAX_PATH));
}

// A number as the C library reads one from text.
long text_number(const std::wstring& text) {
    return std::wcstol(text.c_str(), nullptr, 10);
}

std::optional<long> read_number(HKEY key, const wchar_t* name) {
    DWORD value = 0;
    DWORD bytes = sizeof value;
    if (RegGetValueW(key, nullptr, name, RRF_RT_REG_DWORD, nullptr, &value, &bytes) ==
        ERROR_SUCCESS)
        return static_cast<long>(value);
    if (const auto text = read_text(key, name)) return text_number(*text);
    return std::nullopt;
}

std::optional<std::wstring> text_setting(const wchar_t* variable_name, const wchar_t* policy,
                                         Names names = Names::any_program) {
    if (auto value = variable(variable_name)) return value;
    return first_policy_value<std::wstring>(policy, names, &read_text);
}

// The search kind: the first of its two variables and two policies that is
// there decides, even when it says "most stable first".
bool least_stable_first() {
    const std::pair<const wchar_t*, const wchar_t*> sources[] = {
        {L"WEBVIEW2_CHANNEL_SEARCH_KIND", L"ChannelSearchKind"},
        {L"WEBVIEW2_RELEASE_CHANNEL_PREFERENCE", L"ReleaseChannelPreference"}};
    for (const auto& [variable_name, policy] : sources) {
        if (const auto text = variable(variable_name)) return text_number(*text) == 1;
        if (const auto number = first_policy_value<long>(policy, Names::any_program, &read_number))
            return *number == 1;
    }
    return false;
}

}  // namespace

std::array<bool, channel_count> parse_release_channels(const std::wstring& text) {
    std::array<bool, channel_count> channels{};
    if (text.empty()) {
        channels.fill(true);
        return channels;
    }
    for (std::size_t start = 0; start <= text.size();) {
        const std::size_t comma = std::min(text.find(L',', start), text.size());
        if (comma > start) {
            const long number = text_number(text.substr(start, comma - start));
            const bool known = number >= 0 && number < static_cast<long>(channel_count);
            channels[known ? static_cast<std::size_t>(number) : 0] = true;
        }
        start = comma + 1;
    }
    return channels;
}

RuntimeOverrides read_runtime_overrides() {
    RuntimeOverrides overrides;
    overrides.browser_folder =
        text_setting(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", L"BrowserExecutableFolder");
    if (auto folder = variable(L"WEBVIEW2_USER_DATA_FOLDER")) {
        overrides.user_data_folder = std::move(folder);
    } else if (auto policy = first_policy_value<std::wstring>(
                   L"UserDataFolder", Names::this_program_only, &read_text)) {
        overrides.null_user_data_folder = policy->empty();
        overrides.user_data_folder = std::move(policy);
    }
    overrides.edge_view = variable(L"WEBVIEW2_USE_EDGE_VIEW") == L"1";
    if (const auto channels = text_setting(L"WEBVIEW2_RELEASE_CHANNELS", L"ReleaseChannels"))
        overrides.channels = parse_release_channels(*channels);
    overrides.least_stable_first = least_stable_first();
    return overrides;
}

}  // namespace qm::wv2
