// The fatal-error dialog: see fatal_error_dialog.h.
#include "fatal_error_dialog.h"

#include <windows.h>

#include "wide_text.h"

namespace qm::wv2 {

void show_fatal_error_dialog(const std::string& message) {
    // A quit request left over from the loop that ended (a failure reported
    // after it had stopped) would close a message box the moment it opens.
    MSG quit{};
    while (PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
    MessageBoxW(nullptr, to_wide(message).c_str(), fatal_error_title,
                MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

}  // namespace qm::wv2
