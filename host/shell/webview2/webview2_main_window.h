// The top-level window of one window definition: its Win32 styles, its size
// (the definition's logical client size scaled by the DPI of the monitor the
// window lands on), its icon and its title.
//
// Start at create_top_level_window(); window_styles() is the table from the
// definition's keys to Win32 style bits.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "app_config.h"

namespace qm::shell::webview2 {

struct WindowStyles {
    DWORD style = 0;
    DWORD ex_style = 0;
};

// The keys of the definition that Win32 expresses as styles.
WindowStyles window_styles(const WindowConfig& config);

// Logical pixels -> physical pixels at `dpi` (96 is 100 %), rounded.
int scale_for_dpi(double logical, UINT dpi);

// The DPI of the monitor the window is on; 96 when nothing better is known.
UINT window_dpi(HWND window);

// The outer size for a client area of client_width x client_height physical
// pixels with these styles at `dpi`.
SIZE outer_size_for_client(int client_width, int client_height, const WindowStyles& styles,
                           UINT dpi);

// The icon made from a straight RGBA image (rows top to bottom), or null.
HICON icon_from_rgba(const WindowIcon& image);

// Creates the window hidden, with the system's position, sized for its
// monitor; show_top_level_window() then shows it as the definition asks.
// `window_class` must be registered; `create_param` goes to WM_NCCREATE.
HWND create_top_level_window(const WindowConfig& config, const wchar_t* window_class,
                             HINSTANCE instance, void* create_param);
void show_top_level_window(HWND window, const WindowConfig& config);

// The definition's size limits, in physical pixels at the window's DPI, for
// WM_GETMINMAXINFO.
void apply_size_limits(HWND window, const WindowConfig& config, MINMAXINFO& info);

}  // namespace qm::shell::webview2
