// The missing-runtime dialog: see webview2_missing_runtime_dialog.h.
#include "webview2_missing_runtime_dialog.h"

#include <commctrl.h>
#include <shellapi.h>

#include <string>

namespace qm::shell::webview2 {
namespace {

using TaskDialogIndirectFn = HRESULT(WINAPI*)(const TASKDIALOGCONFIG*, int*, int*, BOOL*);

// TaskDialogIndirect exists only in common controls 6. Looked up at run time
// so that a missing or unmanifested comctl32 degrades to a message box
// instead of a loader error before the program even starts.
TaskDialogIndirectFn find_task_dialog() {
    HMODULE comctl = LoadLibraryExW(L"comctl32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!comctl) return nullptr;
    return reinterpret_cast<TaskDialogIndirectFn>(
        reinterpret_cast<void*>(GetProcAddress(comctl, "TaskDialogIndirect")));
}

// Opens only the one address this dialog shows, whatever the notification
// carries.
HRESULT CALLBACK on_dialog_event(HWND, UINT notification, WPARAM, LPARAM, LONG_PTR) {
    if (notification == TDN_HYPERLINK_CLICKED) {
        ShellExecuteW(nullptr, L"open", runtime_download_url, nullptr, nullptr, SW_SHOWNORMAL);
    }
    return S_OK;
}

std::wstring task_dialog_content() {
    return std::wstring(missing_runtime_text) + L"\n\n<a href=\"" + runtime_download_url +
           L"\">Download the WebView2 Runtime</a>";
}

}  // namespace

void show_missing_runtime_dialog(HWND owner) {
    if (const auto task_dialog = find_task_dialog()) {
        const std::wstring content = task_dialog_content();
        TASKDIALOGCONFIG config{};
        config.cbSize = sizeof(config);
        config.hwndParent = owner;
        config.dwFlags = TDF_ENABLE_HYPERLINKS | TDF_ALLOW_DIALOG_CANCELLATION;
        config.dwCommonButtons = TDCBF_OK_BUTTON;
        config.pszWindowTitle = missing_runtime_title;
        config.pszMainIcon = TD_ERROR_ICON;
        config.pszContent = content.c_str();
        config.pfCallback = &on_dialog_event;
        int pressed = 0;
        if (SUCCEEDED(task_dialog(&config, &pressed, nullptr, nullptr))) return;
    }
    const std::wstring text = std::wstring(missing_runtime_text) + L"\n\n" + runtime_download_url;
    MessageBoxW(owner, text.c_str(), missing_runtime_title, MB_OK | MB_ICONERROR);
}

}  // namespace qm::shell::webview2
