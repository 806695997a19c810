// user32 itself behind the seam, and make_window_control() for Windows.
//
// The seam's types are Win32's own in disguise: handles are the same
// pointers, char16_t and WCHAR are both 16-bit UTF-16 units on Windows, and
// the monitor record is copied field by field into a MONITORINFO and back, so
// that user32 sees exactly the record the caller prepared.
#include "system_user32.h"

#include <windows.h>

#include <memory>

#include "platform.h"
#include "user32_window_control.h"

namespace qm::win32 {
namespace {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "WCHAR is a UTF-16 unit");
static_assert(sizeof(MONITORINFO) == sizeof(MonitorInfo));

HWND to_hwnd(WindowHandle window) {
    return static_cast<HWND>(window);
}

RECT to_rect(const Edges& r) {
    return RECT{r.left, r.top, r.right, r.bottom};
}
Edges from_rect(const RECT& r) {
    return Edges{r.left, r.top, r.right, r.bottom};
}

}  // namespace

WindowHandle SystemUser32::get_foreground_window() {
    return GetForegroundWindow();
}

int SystemUser32::get_window_text(WindowHandle window, char16_t* buffer, int max_count) {
    // user32 writes the units through its own WCHAR pointer; the storage is
    // the caller's char16_t array of the same size and representation.
    return GetWindowTextW(to_hwnd(window), reinterpret_cast<LPWSTR>(buffer), max_count);
}

int SystemUser32::show_window(WindowHandle window, int command) {
    return ShowWindow(to_hwnd(window), command);
}

int SystemUser32::show_window_async(WindowHandle window, int command) {
    return ShowWindowAsync(to_hwnd(window), command);
}

std::uint32_t SystemUser32::get_window_thread(WindowHandle window) {
    return GetWindowThreadProcessId(to_hwnd(window), nullptr);
}

std::uint32_t SystemUser32::get_current_thread_id() {
    return GetCurrentThreadId();
}

MonitorHandle SystemUser32::monitor_from_window(WindowHandle window, std::uint32_t flags) {
    return MonitorFromWindow(to_hwnd(window), flags);
}

int SystemUser32::get_monitor_info(MonitorHandle monitor, MonitorInfo* info) {
    MONITORINFO record{};
    record.cbSize = info->cb_size;
    record.rcMonitor = to_rect(info->monitor);
    record.rcWork = to_rect(info->work);
    record.dwFlags = info->flags;
    const BOOL ok = GetMonitorInfoW(static_cast<HMONITOR>(monitor), &record);
    // Copied back whatever the result: a failed call leaves the record as it
    // was, and the caller reads it anyway.
    info->cb_size = record.cbSize;
    info->monitor = from_rect(record.rcMonitor);
    info->work = from_rect(record.rcWork);
    info->flags = record.dwFlags;
    return ok;
}

int SystemUser32::set_window_pos(WindowHandle window, WindowHandle insert_after, int x, int y,
                                 int width, int height, std::uint32_t flags) {
    return SetWindowPos(to_hwnd(window), to_hwnd(insert_after), x, y, width, height, flags);
}

std::uint32_t SystemUser32::get_last_error() {
    return GetLastError();
}

}  // namespace qm::win32

namespace qm {

std::unique_ptr<WindowControl> make_window_control() {
    return std::make_unique<win32::User32WindowControl>(std::make_unique<win32::SystemUser32>());
}

}  // namespace qm
