// UTF-8 <-> UTF-16: see webview2_wide_text.h.
#include "webview2_wide_text.h"

#include <windows.h>

#include <limits>

#include "utf16.h"

namespace qm::shell::webview2 {

std::wstring to_wide(std::string_view utf8) {
    if (utf8.empty()) return {};
    // The Win32 call counts in int; longer texts never reach the shell.
    if (utf8.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) return {};
    const int length = static_cast<int>(utf8.size());
    const int units = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, nullptr, 0);
    if (units <= 0) return {};
    std::wstring wide(static_cast<std::size_t>(units), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, wide.data(), units);
    return wide;
}

std::string to_utf8(std::wstring_view utf16) {
    // wchar_t is 16 bits on Windows; the engine's lossy converter does the rest.
    static_assert(sizeof(wchar_t) == sizeof(char16_t));
    return utf16_to_utf8_lossy(
        std::u16string_view(reinterpret_cast<const char16_t*>(utf16.data()), utf16.size()));
}

}  // namespace qm::shell::webview2
