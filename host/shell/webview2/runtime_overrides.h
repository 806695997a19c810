// What the machine asks of WebView2's environment creation, read as
// Microsoft's loader (WebView2Loader.dll, SDK 1.0.3415) reads it: each
// setting from its environment variable, else from its policy under
// Software\Policies\Microsoft\Edge\WebView2\<policy>.
//
//   setting                   variable                              policy
//   fixed runtime folder      WEBVIEW2_BROWSER_EXECUTABLE_FOLDER    BrowserExecutableFolder
//   user data folder          WEBVIEW2_USER_DATA_FOLDER             UserDataFolder
//   Edge's browser as runtime WEBVIEW2_USE_EDGE_VIEW ("1")          -
//   release channels          WEBVIEW2_RELEASE_CHANNELS             ReleaseChannels
//   least stable first        WEBVIEW2_CHANNEL_SEARCH_KIND,         ChannelSearchKind,
//                             then WEBVIEW2_RELEASE_CHANNEL_PREFERENCE  ReleaseChannelPreference
//
// A variable that is set counts, even when it is empty. A policy is looked
// up machine-wide (HKLM) before per user (HKCU); in each key under the value
// names of the program's application user model ID, its file name
// ("quiltmark.exe") and "*" (every program; not for the user data folder),
// in that order. Quiltmark has no application user model ID (it is not
// packaged and sets none): where the loader asks for it, the lookup fails and
// the loader reads the key's default value, as this does. A policy is text of
// at most MAX_PATH - 1 characters (REG_SZ, or REG_EXPAND_SZ, expanded); the
// two search-kind policies are a REG_DWORD or such text, per value name.
#pragma once

#include <windows.h>

#include <array>
#include <optional>
#include <string>

namespace qm::wv2 {

// The release channels as the loader numbers them in ReleaseChannels, most
// stable first: the WebView2 Runtime, Edge Beta, Dev, Canary and Microsoft's
// internal channel.
enum class Channel { stable, beta, dev, canary, internal };
inline constexpr std::size_t channel_count = 5;

struct RuntimeOverrides {
    // A fixed-version runtime folder; empty (or none) means the installed ones.
    std::optional<std::wstring> browser_folder;
    // Replaces the caller's user data folder when set. An empty policy value
    // means none at all (null); an empty variable means the empty text.
    std::optional<std::wstring> user_data_folder;
    bool null_user_data_folder = false;
    // Edge's own browser install takes the WebView2 Runtime's place.
    bool edge_view = false;
    std::array<bool, channel_count> channels{true, true, true, true, true};  // by Channel
    bool least_stable_first = false;
};

// The settings as the environment and the registry give them now.
RuntimeOverrides read_runtime_overrides();

// A ReleaseChannels text: comma-separated channel numbers, 0 (stable) to 4
// (internal), each read as a C number (leading blanks, a sign, trailing
// characters ignored); any other number counts as stable, empty entries
// count as nothing. The empty text means every channel.
std::array<bool, channel_count> parse_release_channels(const std::wstring& text);

}  // namespace qm::wv2
