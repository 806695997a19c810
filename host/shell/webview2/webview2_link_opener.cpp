// The Windows link opener: hands a URL that passed the scope check to the
// system's default handler with ShellExecuteW. The URL is the file argument
// of the "open" verb, never part of a command line, so it cannot add
// arguments or run anything of its own.
#include <windows.h>
// (the Windows headers need windows.h first)
#include <shellapi.h>

#include "shell.h"
#include "webview2_wide_text.h"

namespace qm::shell {

LinkOpener default_link_opener() {
    return LinkOpener{[](std::string_view url) {
        const std::wstring wide = webview2::to_wide(url);
        if (wide.empty()) return false;
        const HINSTANCE result =
            ShellExecuteW(nullptr, L"open", wide.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
        // ShellExecuteW reports success as a value above 32.
        return reinterpret_cast<INT_PTR>(result) > 32;
    }};
}

}  // namespace qm::shell
