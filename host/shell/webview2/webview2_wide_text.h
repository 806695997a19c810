// UTF-8 <-> UTF-16 for the Win32 and WebView2 calls, which take and give
// UTF-16. Ill-formed input is replaced (U+FFFD), never rejected: the texts
// are titles, addresses and JSON that the shell passes through.
#pragma once

#include <string>
#include <string_view>

namespace qm::shell::webview2 {

std::wstring to_wide(std::string_view utf8);
std::string to_utf8(std::wstring_view utf16);

}  // namespace qm::shell::webview2
