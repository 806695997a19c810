// The dialog shown when no WebView2 runtime can be found: title "Error", the
// error icon, an OK button, and the text "Could not find the WebView2
// Runtime." with a link to Microsoft's download page. It blocks until the
// user closes it.
#pragma once

#include <windows.h>

namespace qm::shell::webview2 {

inline constexpr wchar_t missing_runtime_title[] = L"Error";
inline constexpr wchar_t missing_runtime_text[] = L"Could not find the WebView2 Runtime.";
inline constexpr wchar_t runtime_download_url[] =
    L"https://developer.microsoft.com/microsoft-edge/webview2/";

// `owner` may be null. Uses the task dialog of common controls 6 (which the
// executable's manifest selects); without it, a plain message box with the
// same title, icon, button and text, the address written out.
void show_missing_runtime_dialog(HWND owner);

}  // namespace qm::shell::webview2
