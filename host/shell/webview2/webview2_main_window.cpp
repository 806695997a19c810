// The top-level window of one window definition: see webview2_main_window.h.
#include "webview2_main_window.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "webview2_dpi_awareness.h"
#include "webview2_wide_text.h"

namespace qm::shell::webview2 {
namespace {

// Turns a window definition into a Win32 window and keeps its size right for the monitor it is on.
// Creation comes first, hidden, because the DPI is known only once the window exists; the logical
// client size is then scaled, widened by the frame and applied, and showing is a separate later
// step. Size limits take the same path from logical client size to outer size, with styles derived
// again from the same definition, so both agree on the frame. The functions share no state beyond
// the definition and window passed in.
constexpr UINT default_dpi = 96;

// GetDpiForWindow and AdjustWindowRectExForDpi arrived with Windows 10 1607;
// looked up so that older systems fall back to the system DPI.
using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
using AdjustForDpiFn = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);

template <typename Fn>
Fn user32_function(const char* name) {
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(system_export(L"user32.dll", name)));
}

// The fallback when no per-window DPI can be had. The screen DC is a shared resource and must be
// released on the path that obtained it.
UINT system_dpi() {
    HDC screen = GetDC(nullptr);
    if (!screen) return default_dpi;
    const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    return dpi > 0 ? static_cast<UINT>(dpi) : default_dpi;
}

void set_bit(DWORD& bits, DWORD bit, bool on) {
    if (on) {
        bits |= bit;
    } else {
        bits &= ~bit;
    }
}

}  // namespace

// WS_VISIBLE is left out on purpose: the window has to stay hidden until it has been sized.
// Without decorations only the resizable key affects the frame; the maximize and minimize keys are
// not consulted.
WindowStyles window_styles(const WindowConfig& config) {
    WindowStyles styles;
    if (config.decorations) {
        styles.style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
        set_bit(styles.style, WS_THICKFRAME, config.resizable);
        set_bit(styles.style, WS_MAXIMIZEBOX, config.maximizable);
        set_bit(styles.style, WS_MINIMIZEBOX, config.minimizable);
    } else {
        styles.style = WS_POPUP;
        set_bit(styles.style, WS_THICKFRAME, config.resizable);
    }
    // Keeps the parent's own painting out of the area covered by child windows, which would
    // otherwise flicker.
    styles.style |= WS_CLIPCHILDREN;
    set_bit(styles.ex_style, WS_EX_TOPMOST, config.always_on_top);
    set_bit(styles.ex_style, WS_EX_TOOLWINDOW, config.skip_taskbar);
    set_bit(styles.ex_style, WS_EX_APPWINDOW, !config.skip_taskbar);
    set_bit(styles.ex_style, WS_EX_NOACTIVATE, !config.focusable);
    return styles;
}

// Halves round away from zero: 101 logical pixels at 144 DPI give 151.5, so 152. Written as a
// negated comparison, the lower check also catches NaN, which becomes 0 like negative values.
int scale_for_dpi(double logical, UINT dpi) {
    const double physical = std::round(logical * static_cast<double>(dpi) / default_dpi);
    // A definition's sizes are small positive numbers; anything else is clamped
    // rather than converted out of range (which would be undefined).
    if (!(physical > 0.0)) return 0;
    if (physical > 1.0e6) return 1000000;
    return static_cast<int>(physical);
}

UINT window_dpi(HWND window) {
    if (const auto get_dpi = user32_function<GetDpiForWindowFn>("GetDpiForWindow")) {
        // GetDpiForWindow returns 0 for an invalid window; that falls through to the system DPI
        // instead of scaling sizes to nothing.
        if (const UINT dpi = get_dpi(window)) return dpi;
    }
    return system_dpi();
}

SIZE outer_size_for_client(int client_width, int client_height, const WindowStyles& styles,
                           UINT dpi) {
    // The rectangle starts at the origin and grows outwards, so left and top usually turn
    // negative. The size is therefore taken from the differences: edges of -8 and 808 make a width
    // of 816.
    RECT rect{0, 0, client_width, client_height};
    const auto adjust = user32_function<AdjustForDpiFn>("AdjustWindowRectExForDpi");
    if (!adjust || !adjust(&rect, styles.style, FALSE, styles.ex_style, dpi)) {
        // Without the per-DPI function, or when it fails, the frame is measured by the older call,
        // which takes no DPI argument.
        AdjustWindowRectEx(&rect, styles.style, FALSE, styles.ex_style);
    }
    return SIZE{rect.right - rect.left, rect.bottom - rect.top};
}

// The buffer must hold exactly four bytes per pixel and neither side may exceed 256, which also
// bounds the copy loop below. The caller owns the returned icon and must release it with
// DestroyIcon.
HICON icon_from_rgba(const WindowIcon& image) {
    const std::size_t pixels = std::size_t{image.width} * image.height;
    if (pixels == 0 || image.width > 256 || image.height > 256 || image.rgba.size() != pixels * 4)
        return nullptr;
    BITMAPV5HEADER header{};
    header.bV5Size = sizeof(header);
    header.bV5Width = static_cast<LONG>(image.width);
    header.bV5Height = -static_cast<LONG>(image.height);  // negative: rows top to bottom
    header.bV5Planes = 1;
    header.bV5BitCount = 32;
    header.bV5Compression = BI_BITFIELDS;
    header.bV5RedMask = 0x00ff0000;
    header.bV5GreenMask = 0x0000ff00;
    header.bV5BlueMask = 0x000000ff;
    header.bV5AlphaMask = 0xff000000;
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HBITMAP color = CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS,
                                     &bits, nullptr, 0);
    ReleaseDC(nullptr, screen);
    if (!color || !bits) return nullptr;
    // Icons take straight alpha in BGRA order; only the channels swap.
    auto* out = static_cast<std::uint8_t*>(bits);
    for (std::size_t i = 0; i < pixels; ++i) {
        out[i * 4 + 0] = image.rgba[i * 4 + 2];
        out[i * 4 + 1] = image.rgba[i * 4 + 1];
        out[i * 4 + 2] = image.rgba[i * 4 + 0];
        out[i * 4 + 3] = image.rgba[i * 4 + 3];
    }
    // With a 32-bit colour image the alpha channel decides; the mask is unused
    // but must exist.
    const std::vector<std::uint8_t> mask_bits(((image.width + 15) / 16) * 2 * image.height, 0);
    HBITMAP mask = CreateBitmap(static_cast<int>(image.width), static_cast<int>(image.height), 1, 1,
                                mask_bits.data());
    ICONINFO info{};
    info.fIcon = TRUE;
    info.hbmColor = color;
    info.hbmMask = mask;
    HICON icon = mask ? CreateIconIndirect(&info) : nullptr;
    // CreateIconIndirect copies both bitmaps, so they are deleted here whether or not the icon was
    // made.
    DeleteObject(color);
    if (mask) DeleteObject(mask);
    return icon;
}

HWND create_top_level_window(const WindowConfig& config, const wchar_t* window_class,
                             HINSTANCE instance, void* create_param) {
    const WindowStyles styles = window_styles(config);
    const std::wstring title = to_wide(config.title);
    HWND window = CreateWindowExW(styles.ex_style, window_class, title.c_str(), styles.style,
                                  CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                  nullptr, nullptr, instance, create_param);
    if (!window) return nullptr;
    // Only now is the monitor known, and with it the scale of the client size.
    const UINT dpi = window_dpi(window);
    const SIZE outer = outer_size_for_client(scale_for_dpi(config.width, dpi),
                                             scale_for_dpi(config.height, dpi), styles, dpi);
    // The insert-after argument is null, which would mean the top of the Z order; SWP_NOZORDER
    // makes Windows ignore it.
    UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
    int x = 0;
    int y = 0;
    // A position counts only when both coordinates are given; one alone falls through to centring
    // or the system's placement.
    if (config.x && config.y) {
        x = scale_for_dpi(*config.x, dpi);
        y = scale_for_dpi(*config.y, dpi);
    } else if (config.center) {
        MONITORINFO monitor{};
        monitor.cbSize = sizeof(monitor);
        GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor);
        // Centres within the work area, which leaves out the taskbar. Adding its left edge matters
        // on a second monitor: a work area from 1920 to 3840 and a width of 816 give 1920 + 552 =
        // 2472.
        x = monitor.rcWork.left + (monitor.rcWork.right - monitor.rcWork.left - outer.cx) / 2;
        y = monitor.rcWork.top + (monitor.rcWork.bottom - monitor.rcWork.top - outer.cy) / 2;
    } else {
        flags |= SWP_NOMOVE;
    }
    SetWindowPos(window, nullptr, x, y, outer.cx, outer.cy, flags);
    return window;
}

void show_top_level_window(HWND window, const WindowConfig& config) {
    if (!config.visible) return;
    int command = config.focus ? SW_SHOWNORMAL : SW_SHOWNOACTIVATE;
    // Maximized overrides the command chosen from the focus key.
    if (config.maximized) command = SW_SHOWMAXIMIZED;
    ShowWindow(window, command);
    if (config.focus) SetForegroundWindow(window);
    UpdateWindow(window);
}

void apply_size_limits(HWND window, const WindowConfig& config, MINMAXINFO& info) {
    // Windows asks again and again during a drag; the product's window has no limits.
    if (!config.min_width && !config.min_height && !config.max_width && !config.max_height) return;
    const UINT dpi = window_dpi(window);
    const WindowStyles styles = window_styles(config);
    // An axis without a limit is measured as 0 but not written back, so the value Windows put in
    // the structure stands. For example, a minimum width of 400 at 144 DPI sets x to 600 plus the
    // frame and leaves y alone.
    const auto limit = [&](const std::optional<double>& w, const std::optional<double>& h,
                           POINT& point) {
        if (!w && !h) return;
        const SIZE outer = outer_size_for_client(w ? scale_for_dpi(*w, dpi) : 0,
                                                 h ? scale_for_dpi(*h, dpi) : 0, styles, dpi);
        if (w) point.x = outer.cx;
        if (h) point.y = outer.cy;
    };
    limit(config.min_width, config.min_height, info.ptMinTrackSize);
    limit(config.max_width, config.max_height, info.ptMaxTrackSize);
}

}  // namespace qm::shell::webview2
