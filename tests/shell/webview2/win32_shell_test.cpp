// Tests of the Windows shell's own pieces, run under Wine: the DPI step, the
// window definition -> Win32 styles and sizes, the default icon made from
// RGBA, and Microsoft's loader taking precedence over Quiltmark's own
// discovery (which runtime_discovery_test.cpp tests). The whole shell
// (window, setup hook, close, missing-runtime dialog) is tested from outside
// by desktop-test.
#include <gtest/gtest.h>
#include <windows.h>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "webview2_com_callback.h"
#include "webview2_dpi_awareness.h"
#include "webview2_main_window.h"
#include "webview2_runtime_discovery.h"
#include "webview2_shell.h"
#include "webview2_view.h"
#include "webview2_wide_text.h"

namespace qm::shell::webview2 {
namespace {

// Stand-ins for the three DPI functions: each records its call and answers
// as the case says, so the order and the fallbacks show.
struct FakeDpi {
    bool has_context = true, has_shcore = true, has_aware = true;
    bool v2_ok = true, v1_ok = true, shcore_ok = true, aware_ok = true;
};
FakeDpi fake;
std::vector<std::string> dpi_calls;

BOOL WINAPI fake_set_context(DPI_AWARENESS_CONTEXT context) {
    const bool v2 = context == DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2;
    const bool v1 = context == DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE;
    dpi_calls.push_back(v2 ? "context v2" : v1 ? "context v1" : "context other");
    return (v2 && fake.v2_ok) || (v1 && fake.v1_ok);
}
HRESULT WINAPI fake_set_awareness(int awareness) {
    dpi_calls.push_back("shcore " + std::to_string(awareness));
    return fake.shcore_ok ? S_OK : E_ACCESSDENIED;
}
BOOL WINAPI fake_set_aware() {
    dpi_calls.push_back("aware");
    return fake.aware_ok;
}

FARPROC fake_export(const wchar_t* module, const char* name) {
    const std::string export_name = name;
    const std::wstring module_name = module;
    void* found = nullptr;
    if (module_name == L"user32.dll" && export_name == "SetProcessDpiAwarenessContext" &&
        fake.has_context)
        found = reinterpret_cast<void*>(&fake_set_context);
    if (module_name == L"shcore.dll" && export_name == "SetProcessDpiAwareness" && fake.has_shcore)
        found = reinterpret_cast<void*>(&fake_set_awareness);
    if (module_name == L"user32.dll" && export_name == "SetProcessDPIAware" && fake.has_aware)
        found = reinterpret_cast<void*>(&fake_set_aware);
    return reinterpret_cast<FARPROC>(found);
}

TEST(DpiStep, TriesEachCallInOrderUntilOneTakes) {
    struct Case {
        const char* name;
        FakeDpi system;
        DpiStep step;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"Windows 10 1703+", {}, DpiStep::per_monitor_v2, {"context v2"}},
        {"v2 refused", {.v2_ok = false}, DpiStep::per_monitor, {"context v2", "context v1"}},
        {"Windows 8.1", {.has_context = false}, DpiStep::shcore, {"shcore 2"}},
        {"Windows 7",
         {.has_context = false, .has_shcore = false},
         DpiStep::system_aware,
         {"aware"}},
        {"all refused",
         {.v2_ok = false, .v1_ok = false, .shcore_ok = false, .aware_ok = false},
         DpiStep::none,
         {"context v2", "context v1", "shcore 2", "aware"}},
        {"none present",
         {.has_context = false, .has_shcore = false, .has_aware = false},
         DpiStep::none,
         {}},
    };
    for (const Case& c : cases) {
        fake = c.system;
        dpi_calls.clear();
        EXPECT_EQ(make_process_dpi_aware(&fake_export), c.step) << c.name;
        EXPECT_EQ(dpi_calls, c.calls) << c.name;
    }
}

TEST(DpiStep, LeavesTheRealProcessPerMonitorAware) {
    const DpiStep step = make_process_dpi_aware();
    EXPECT_NE(step, DpiStep::none);
    EXPECT_EQ(GetAwarenessFromDpiAwarenessContext(GetThreadDpiAwarenessContext()),
              DPI_AWARENESS_PER_MONITOR_AWARE)
        << dpi_step_name(step);
}

TEST(WindowSize, ScalesLogicalPixelsByTheMonitorDpi) {
    struct Case {
        double logical;
        UINT dpi;
        int physical;
    };
    for (const Case& c : {Case{800, 96, 800}, Case{600, 96, 600}, Case{800, 144, 1200},
                          Case{600, 144, 900}, Case{800, 120, 1000}, Case{333, 144, 500},
                          Case{800, 192, 1600}, Case{-5, 96, 0}, Case{1e12, 96, 1000000}}) {
        EXPECT_EQ(scale_for_dpi(c.logical, c.dpi), c.physical) << c.logical << " at " << c.dpi;
    }
}

TEST(WindowStyles, FollowTheDefinitionKeys) {
    const WindowConfig plain;  // the product's main window: every default
    const WindowStyles main = window_styles(plain);
    for (DWORD bit : {DWORD{WS_CAPTION}, DWORD{WS_SYSMENU}, DWORD{WS_THICKFRAME},
                      DWORD{WS_MAXIMIZEBOX}, DWORD{WS_MINIMIZEBOX}}) {
        EXPECT_EQ(main.style & bit, bit) << std::hex << bit;
    }
    EXPECT_EQ(main.ex_style & (WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE), 0u);

    WindowConfig fixed;
    fixed.resizable = false;
    fixed.maximizable = false;
    fixed.always_on_top = true;
    fixed.skip_taskbar = true;
    const WindowStyles other = window_styles(fixed);
    EXPECT_EQ(other.style & (WS_THICKFRAME | WS_MAXIMIZEBOX), 0u);
    EXPECT_EQ(other.style & WS_MINIMIZEBOX, DWORD{WS_MINIMIZEBOX});
    EXPECT_EQ(other.ex_style & WS_EX_TOPMOST, DWORD{WS_EX_TOPMOST});
    EXPECT_EQ(other.ex_style & (WS_EX_TOOLWINDOW | WS_EX_APPWINDOW), DWORD{WS_EX_TOOLWINDOW});

    WindowConfig bare;
    bare.decorations = false;
    const WindowStyles undecorated = window_styles(bare);
    EXPECT_EQ(undecorated.style & WS_CAPTION, 0u);
    EXPECT_EQ(undecorated.style & WS_POPUP, DWORD{WS_POPUP});
}

TEST(WindowSize, OuterSizeKeepsTheClientArea) {
    const WindowStyles styles = window_styles(WindowConfig{});
    const SIZE outer = outer_size_for_client(800, 600, styles, 96);
    RECT frame{0, 0, 0, 0};
    AdjustWindowRectEx(&frame, styles.style, FALSE, styles.ex_style);
    EXPECT_EQ(outer.cx, 800 + (frame.right - frame.left));
    EXPECT_EQ(outer.cy, 600 + (frame.bottom - frame.top));
    EXPECT_GT(outer.cy, 600);  // a title bar at least
}

// Reads an icon's colour image back as straight RGBA, rows top to bottom.
std::vector<std::uint8_t> icon_rgba(HICON icon, int side) {
    ICONINFO info{};
    if (!GetIconInfo(icon, &info)) return {};
    BITMAPINFO request{};
    request.bmiHeader.biSize = sizeof(request.bmiHeader);
    request.bmiHeader.biWidth = side;
    request.bmiHeader.biHeight = -side;
    request.bmiHeader.biPlanes = 1;
    request.bmiHeader.biBitCount = 32;
    request.bmiHeader.biCompression = BI_RGB;
    std::vector<std::uint8_t> bgra(static_cast<std::size_t>(side * side * 4));
    HDC screen = GetDC(nullptr);
    GetDIBits(screen, info.hbmColor, 0, static_cast<UINT>(side), bgra.data(), &request,
              DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    for (std::size_t i = 0; i < bgra.size(); i += 4) std::swap(bgra[i], bgra[i + 2]);
    return bgra;
}

TEST(WindowIcon, KeepsEveryPixelOfTheRgbaImage) {
    WindowIcon image{16, 16, {}};
    for (std::uint32_t i = 0; i < 256; ++i) {
        // Distinct channels per pixel, alpha from transparent to opaque, so a
        // swapped channel, a flipped row or a premultiplication shows.
        image.rgba.push_back(static_cast<std::uint8_t>(i));
        image.rgba.push_back(static_cast<std::uint8_t>(255 - i));
        image.rgba.push_back(static_cast<std::uint8_t>(i / 16 * 16));
        image.rgba.push_back(static_cast<std::uint8_t>(i < 128 ? 255 : i));
    }
    HICON icon = icon_from_rgba(image);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon_rgba(icon, 16), image.rgba);
    DestroyIcon(icon);
}

TEST(WindowIcon, TheProductsDefaultIconBecomesAnIcon) {
    const WindowIcon image = default_window_icon();
    HICON icon = icon_from_rgba(image);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon_rgba(icon, 16), image.rgba);
    DestroyIcon(icon);
}

TEST(WindowIcon, RefusesAnImageOfTheWrongSize) {
    EXPECT_EQ(icon_from_rgba(WindowIcon{16, 16, std::vector<std::uint8_t>(1023)}), nullptr);
    EXPECT_EQ(icon_from_rgba(WindowIcon{0, 0, {}}), nullptr);
    EXPECT_EQ(icon_from_rgba(WindowIcon{4096, 1, std::vector<std::uint8_t>(4096 * 4)}), nullptr);
}

// A start-up failure's text ends in the system's reason; a call that failed
// without one must not read "Success".
TEST(FailureText, SaysSoWhenTheSystemGaveNoReason) {
    EXPECT_EQ(win32_error_text(ERROR_SUCCESS), "the system gave no reason (error code 0)");
    const std::string not_found = win32_error_text(ERROR_FILE_NOT_FOUND);
    ASSERT_FALSE(not_found.empty());
    EXPECT_EQ(not_found.find('\n'), std::string::npos);
    EXPECT_NE(not_found.back(), '.');
}

// Microsoft's loader beside the executable does the finding itself: the
// environment comes from its entry point (the stand-in, as the loader), not
// from the runtime installed on the machine.
TEST(RuntimeLoader, TheLoaderBesideTheExecutableComesFirst) {
    const std::wstring beside = path_beside_executable(L"WebView2Loader.dll");
    ASSERT_TRUE(
        CopyFileW(path_beside_executable(L"fake_runtime.dll").c_str(), beside.c_str(), FALSE));
    const auto create = [](const wchar_t* folder, HRESULT* answered) {
        *answered = E_PENDING;
        auto handler = make_callback<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
            iid_environment_completed_handler,
            [answered](HRESULT result, ICoreWebView2Environment*) {
                *answered = result;
                return S_OK;
            });
        return create_environment(folder, handler.Get());
    };
    HRESULT answered = E_PENDING;
    // The stand-in loader answers through the handler only for the tests'
    // folder, and checks that no browser folder and no options were passed.
    EXPECT_EQ(create(L"C:\\qm-test-data", &answered), S_OK);
    EXPECT_EQ(answered, S_OK);
    // Its "no runtime" comes back as it is.
    EXPECT_EQ(create(L"C:\\elsewhere", &answered), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(answered, E_PENDING);
    DeleteFileW(beside.c_str());
}

}  // namespace
}  // namespace qm::shell::webview2
