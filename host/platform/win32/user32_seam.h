// The user32 functions behind snapping and the title read (and the one
// kernel32 function that tells this thread's id), as a small interface. SystemUser32
// (system_user32.cpp, Windows only) forwards each one to user32 unchanged; tests put a recorder in
// its place.
//
// The types mirror Win32's (HWND, HMONITOR, RECT, MONITORINFO) without its
// header, so that the algorithm in user32_window_control.cpp builds, and is
// tested, on every OS, not only under Wine.
#pragma once

#include <cstdint>

#include "rect.h"
#include "window_title.h"

namespace qm::win32 {

using WindowHandle = void*;   // HWND
using MonitorHandle = void*;  // HMONITOR

// MONITORINFO, field for field; cb_size is what the caller says the record's
// size is, which GetMonitorInfoW checks.
struct MonitorInfo {
    std::uint32_t cb_size = 0;
    Edges monitor;  // RECT
    Edges work;
    std::uint32_t flags = 0;
};
static_assert(sizeof(MonitorInfo) == 40, "MONITORINFO is 40 bytes");

inline constexpr int sw_maximize = 3;                           // SW_MAXIMIZE == SW_SHOWMAXIMIZED
inline constexpr std::uint32_t monitor_default_to_nearest = 2;  // MONITOR_DEFAULTTONEAREST
inline constexpr std::uint32_t swp_show_window = 0x0040;        // SWP_SHOWWINDOW
inline constexpr std::uint32_t swp_async_window_pos = 0x4000;   // SWP_ASYNCWINDOWPOS
inline constexpr WindowHandle hwnd_top = nullptr;               // HWND_TOP
// The title buffer, terminator included: the cap is the buffer.
inline constexpr int title_units = static_cast<int>(max_title_units) + 1;

class User32 {
  public:
    virtual ~User32() = default;

    virtual WindowHandle get_foreground_window() = 0;
    // GetWindowTextW: copies at most max_count - 1 units and a terminating
    // zero; returns the number of units copied (0: no title or failure).
    virtual int get_window_text(WindowHandle window, char16_t* buffer, int max_count) = 0;
    virtual int show_window(WindowHandle window, int command) = 0;
    // ShowWindowAsync: the request is posted to the window's thread.
    virtual int show_window_async(WindowHandle window, int command) = 0;
    // GetWindowThreadProcessId(window, nullptr): the thread that owns the
    // window, 0 when it is gone; GetCurrentThreadId.
    virtual std::uint32_t get_window_thread(WindowHandle window) = 0;
    virtual std::uint32_t get_current_thread_id() = 0;
    virtual MonitorHandle monitor_from_window(WindowHandle window, std::uint32_t flags) = 0;
    virtual int get_monitor_info(MonitorHandle monitor, MonitorInfo* info) = 0;
    virtual int set_window_pos(WindowHandle window, WindowHandle insert_after, int x, int y,
                               int width, int height, std::uint32_t flags) = 0;
    virtual std::uint32_t get_last_error() = 0;
};

}  // namespace qm::win32
