// Tests of the Windows shell's own pieces, run under Wine: the DPI step, the
// window definition -> Win32 styles and sizes, the default icon made from
// RGBA, and runtime discovery through
// the EdgeUpdate registry keys. The whole shell (window, setup hook, close,
// missing-runtime dialog) is tested from outside by desktop-test.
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

#include "com_callback.h"
#include "dpi_awareness.h"
#include "main_window.h"
#include "runtime_discovery.h"
#include "webview2_view.h"
#include "wide_text.h"
#include "win32_shell.h"

namespace qm::wv2 {
namespace {

// Stand-ins for the three DPI functions: each records its call and answers
// as the case says, so the order and the fallbacks show.
struct FakeDpi {
    // The has_ flags decide whether fake_export finds a function at all, the _ok flags what the
    // found function answers. Everything defaults to true, so a case names only what differs, and
    // {} is a system where the very first call takes.
    bool has_context = true, has_shcore = true, has_aware = true;
    bool v2_ok = true, v1_ok = true, shcore_ok = true, aware_ok = true;
};
FakeDpi fake;
std::vector<std::string> dpi_calls;

// Succeeds only for the two per-monitor contexts, each by its own flag. Any other context is
// logged as "context other" and refused, so an unexpected argument shows up in the compared call
// list.
BOOL WINAPI fake_set_context(DPI_AWARENESS_CONTEXT context) {
    const bool v2 = context == DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2;
    const bool v1 = context == DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE;
    dpi_calls.push_back(v2 ? "context v2" : v1 ? "context v1" : "context other");
    return (v2 && fake.v2_ok) || (v1 && fake.v1_ok);
}
// The argument goes into the log because the value matters as much as the call: the cases expect
// "shcore 2", and 2 is PROCESS_PER_MONITOR_DPI_AWARE. Refusal is E_ACCESSDENIED, as Windows
// answers when the awareness is already set.
HRESULT WINAPI fake_set_awareness(int awareness) {
    dpi_calls.push_back("shcore " + std::to_string(awareness));
    return fake.shcore_ok ? S_OK : E_ACCESSDENIED;
}
BOOL WINAPI fake_set_aware() {
    dpi_calls.push_back("aware");
    return fake.aware_ok;
}

// Takes the place of the export lookup and, like GetProcAddress, gives null for a function the
// case declares missing. Both names are compared exactly, so a lookup that spelled the module
// differently, even by letter case, would find nothing here.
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

// Checks both the step reported and the calls made on the way. A refused function leaves its entry
// in the log, a missing one leaves none: with v2 refused the log is "context v2", "context v1",
// but without the context function it is just "shcore 2".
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
        // The fakes read this global, so it must be set before the call, and the log must be
        // emptied or the previous case's calls would be compared too.
        fake = c.system;
        dpi_calls.clear();
        EXPECT_EQ(make_process_dpi_aware(&fake_export), c.step) << c.name;
        EXPECT_EQ(dpi_calls, c.calls) << c.name;
    }
}

// Runs with the real system functions and reads the effect back from the thread, which follows the
// process setting unless it has its own. Which step took is left open, but stopping at
// system_aware would fail the second check. The awareness belongs to the whole process, so it
// stays set for tests that run later in it.
TEST(DpiStep, LeavesTheRealProcessPerMonitorAware) {
    const DpiStep step = make_process_dpi_aware();
    EXPECT_NE(step, DpiStep::none);
    EXPECT_EQ(GetAwarenessFromDpiAwarenessContext(GetThreadDpiAwarenessContext()),
              DPI_AWARENESS_PER_MONITOR_AWARE)
        << dpi_step_name(step);
}

// The physical size is logical * dpi / 96, rounded and kept between 0 and 1000000. So 333 at 144
// DPI is 499.5 and becomes 500, -5 becomes 0, and 1e12 stops at the upper bound, where a plain
// conversion to int would overflow.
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
        // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME together, so the masked value is
        // compared with the whole constant; a test for non-zero would pass with just one of them.
        EXPECT_EQ(main.style & bit, bit) << std::hex << bit;
    }
    EXPECT_EQ(main.ex_style & (WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE), 0u);

    // Four keys are changed at once, and each must affect its own bits alone: the sizing border
    // and the maximize box go, while the minimize box checked below has to stay.
    WindowConfig fixed;
    fixed.resizable = false;
    fixed.maximizable = false;
    fixed.always_on_top = true;
    fixed.skip_taskbar = true;
    const WindowStyles other = window_styles(fixed);
    EXPECT_EQ(other.style & (WS_THICKFRAME | WS_MAXIMIZEBOX), 0u);
    EXPECT_EQ(other.style & WS_MINIMIZEBOX, DWORD{WS_MINIMIZEBOX});
    EXPECT_EQ(other.ex_style & WS_EX_TOPMOST, DWORD{WS_EX_TOPMOST});
    // Masking with both bits and expecting one also proves that WS_EX_APPWINDOW is absent. That
    // style forces a taskbar button and would undo skip_taskbar.
    EXPECT_EQ(other.ex_style & (WS_EX_TOOLWINDOW | WS_EX_APPWINDOW), DWORD{WS_EX_TOOLWINDOW});

    // Without decorations the window must be a WS_POPUP and have neither of the two WS_CAPTION
    // bits, since a zero result below rules out both.
    WindowConfig bare;
    bare.decorations = false;
    const WindowStyles undecorated = window_styles(bare);
    EXPECT_EQ(undecorated.style & WS_CAPTION, 0u);
    EXPECT_EQ(undecorated.style & WS_POPUP, DWORD{WS_POPUP});
}

TEST(WindowSize, OuterSizeKeepsTheClientArea) {
    const WindowStyles styles = window_styles(WindowConfig{});
    const SIZE outer = outer_size_for_client(800, 600, styles, 96);
    // Growing an empty client rectangle yields the frame alone: left and top turn negative, right
    // and bottom positive. With a border of 4 on either side, left is -4 and right is 4, so the
    // width gains 8. FALSE means no menu bar. At 96 DPI the 800 by 600 logical pixels are also
    // physical ones, so no scaling enters the sum.
    RECT frame{0, 0, 0, 0};
    AdjustWindowRectEx(&frame, styles.style, FALSE, styles.ex_style);
    EXPECT_EQ(outer.cx, 800 + (frame.right - frame.left));
    EXPECT_EQ(outer.cy, 600 + (frame.bottom - frame.top));
    EXPECT_GT(outer.cy, 600);  // a title bar at least
}

// Reads an icon's colour image back as straight RGBA, rows top to bottom.
std::vector<std::uint8_t> icon_rgba(HICON icon, int side) {
    ICONINFO info{};
    // On success GetIconInfo hands out copies of the colour and mask bitmaps that the caller owns,
    // hence the two DeleteObject calls below. On failure the result is empty and can't equal a
    // real image.
    if (!GetIconInfo(icon, &info)) return {};
    BITMAPINFO request{};
    request.bmiHeader.biSize = sizeof(request.bmiHeader);
    request.bmiHeader.biWidth = side;
    // A negative height asks for the top row first. With a positive one the rows would come bottom
    // to top and the comparison would fail for a correct icon.
    request.bmiHeader.biHeight = -side;
    request.bmiHeader.biPlanes = 1;
    request.bmiHeader.biBitCount = 32;
    request.bmiHeader.biCompression = BI_RGB;
    // Rows of 32-bit pixels are already aligned to four bytes, so there is no padding and the
    // buffer is exactly side * side * 4 bytes, 1024 for a 16 by 16 icon.
    std::vector<std::uint8_t> bgra(static_cast<std::size_t>(side * side * 4));
    HDC screen = GetDC(nullptr);
    GetDIBits(screen, info.hbmColor, 0, static_cast<UINT>(side), bgra.data(), &request,
              DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    // GDI stores a pixel as blue, green, red, alpha. Swapping the first and third byte of each
    // group of four gives RGBA, while green and alpha stay in place.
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
        // Alpha is 255 for the first 128 pixels and the pixel's own number after that. Pixel 17 is
        // 17, 238, 16, 255 and pixel 200 is 200, 55, 192, 200; premultiplied, the red of pixel 200
        // would read back as about 157.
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
    // The image is read back with a side of 16, and vectors are equal only if their lengths are
    // too, so this also requires the default icon to be 16 by 16.
    EXPECT_EQ(icon_rgba(icon, 16), image.rgba);
    DestroyIcon(icon);
}

TEST(WindowIcon, RefusesAnImageOfTheWrongSize) {
    // A 16 by 16 image needs 16 * 16 * 4 = 1024 bytes, so 1023 is one short. The 4096 by 1 image
    // below has exactly the bytes it needs, which means it must be refused for its dimensions and
    // not for its length.
    EXPECT_EQ(icon_from_rgba(WindowIcon{16, 16, std::vector<std::uint8_t>(1023)}), nullptr);
    EXPECT_EQ(icon_from_rgba(WindowIcon{0, 0, {}}), nullptr);
    EXPECT_EQ(icon_from_rgba(WindowIcon{4096, 1, std::vector<std::uint8_t>(4096 * 4)}), nullptr);
}

// A start-up failure's text ends in the system's reason; a call that failed
// without one must not read "Success".
TEST(FailureText, SaysSoWhenTheSystemGaveNoReason) {
    EXPECT_EQ(win32_error_text(ERROR_SUCCESS), "the system gave no reason (error code 0)");
    const std::string not_found = win32_error_text(ERROR_FILE_NOT_FOUND);
    // This has to stop the test, because back() on an empty string is undefined. The checks after
    // it want a text that can stand inside a sentence: no line break and no closing full stop,
    // both of which Windows messages normally carry.
    ASSERT_FALSE(not_found.empty());
    EXPECT_EQ(not_found.find('\n'), std::string::npos);
    EXPECT_NE(not_found.back(), '.');
}

// The EdgeUpdate client keys of the runtime, per user and machine-wide (in
// the 32-bit registry view, as the installer writes it), written for one
// test and removed afterwards (the test prefix has no runtime of its own).
class RuntimeKey : public ::testing::Test {
  protected:
    static constexpr wchar_t clients[] = L"Software\\Microsoft\\EdgeUpdate\\Clients";
    static constexpr wchar_t client[] = L"{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
    // Keys are removed before the test as well as after it, so a run that was broken off can't
    // leave a registration that the next one finds.
    void SetUp() override { remove_keys(); }
    void TearDown() override { remove_keys(); }
    static void remove_keys() {
        for (const auto& [root, view] : {std::pair{HKEY_CURRENT_USER, REGSAM{0}},
                                         std::pair{HKEY_LOCAL_MACHINE, REGSAM{KEY_WOW64_32KEY}}}) {
            HKEY parent = nullptr;
            // A missing Clients key means there is nothing to remove for this root. When it is
            // there, only the runtime's own subkey is deleted and the parent stays.
            if (RegOpenKeyExW(root, clients, 0, KEY_ALL_ACCESS | view, &parent) != ERROR_SUCCESS)
                continue;
            RegDeleteTreeW(parent, client);
            RegCloseKey(parent);
        }
    }
    static void set(const wchar_t* name, const std::wstring& value, HKEY root = HKEY_CURRENT_USER) {
        // Must choose the same view as remove_keys, or a machine-wide key would be written to one
        // registry branch and cleaned from another.
        const REGSAM view = root == HKEY_LOCAL_MACHINE ? KEY_WOW64_32KEY : 0;
        const std::wstring path = std::wstring(clients) + L"\\" + client;
        HKEY key = nullptr;
        // RegCreateKeyExW creates missing parents and simply opens a key that exists, so setting
        // pv and then location fills one key. A failed ASSERT returns from this function only; the
        // calling test runs on.
        ASSERT_EQ(RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE | view, nullptr,
                                  &key, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(key);
    }
};

TEST_F(RuntimeKey, NoKeyMeansNoRuntime) {
    EXPECT_TRUE(registered_runtimes().empty());
    // This needs both ways in to be absent: no registration, and no loader DLL beside the test
    // executable, since a loader there would be taken first.
    EXPECT_FALSE(find_environment_entry().has_value());
}

TEST_F(RuntimeKey, AnUninstalledVersionIsNoRuntime) {
    for (const wchar_t* pv : {L"", L"0.0.0.0"}) {
        set(L"pv", pv);
        EXPECT_TRUE(registered_runtimes().empty());
    }
}

TEST_F(RuntimeKey, APerUserInstallIsFoundWithItsFolder) {
    set(L"pv", L"120.0.2210.91");
    set(L"location", L"C:\\Users\\me\\AppData\\Local\\Microsoft\\EdgeWebView\\Application");
    const auto runtimes = registered_runtimes();
    // Must stop the test on a mismatch, because the next line takes the first element.
    ASSERT_EQ(runtimes.size(), 1u);
    const auto* runtime = &runtimes[0];
    EXPECT_EQ(runtime->version, L"120.0.2210.91");
    EXPECT_TRUE(runtime->per_user);
    // The DLL path is put together as location, version, EBWebView, architecture folder and file
    // name, without asking whether the file exists. That question belongs to
    // find_environment_entry, checked last.
    EXPECT_EQ(embedded_browser_dll_path(*runtime),
              L"C:\\Users\\me\\AppData\\Local\\Microsoft\\EdgeWebView\\Application\\"
              L"120.0.2210.91\\EBWebView\\x64\\EmbeddedBrowserWebView.dll");
    // The key alone is not enough: without the runtime's DLL there is no way in.
    EXPECT_FALSE(find_environment_entry().has_value());
}

TEST_F(RuntimeKey, WithoutLocationTheInstallersDefaultFolderOfItsScope) {
    set(L"pv", L"121.0.0.1");
    const auto runtimes = registered_runtimes();
    ASSERT_EQ(runtimes.size(), 1u);
    const std::wstring dll = embedded_browser_dll_path(runtimes[0]);
    const std::wstring tail =
        L"\\Microsoft\\EdgeWebView\\Application\\121.0.0.1\\EBWebView\\x64\\EmbeddedBrowserWebView."
        L"dll";
    // Guards the subtraction below: with a path shorter than the tail, the unsigned difference
    // would wrap round and substr would throw instead of reporting a failed check.
    ASSERT_GT(dll.size(), tail.size());
    EXPECT_EQ(dll.substr(dll.size() - tail.size()), tail);
    // A per-user install lives in the user's local application data.
    EXPECT_NE(dll.find(L"AppData\\Local"), std::wstring::npos) << to_utf8(dll);
}

// Starts the environment through `entry` and returns what reached the handler
// (E_PENDING when nothing did).
HRESULT start_and_wait(const EnvironmentEntry& entry, const wchar_t* data_folder,
                       HRESULT* started) {
    // The handler writes into this local through a reference, and no messages are pumped before
    // the return, so only an answer given during start() itself counts. The result of start() goes
    // separately to *started, which lets a caller tell a refused start from a failed answer.
    HRESULT answered = E_PENDING;
    auto handler = make_callback<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
        iid_environment_completed_handler, [&answered](HRESULT result, ICoreWebView2Environment*) {
            answered = result;
            return S_OK;
        });
    *started = entry.start(entry, data_folder, handler.Get());
    return answered;
}

// The stand-in DLL (fake_runtime_dll.cpp) copied to where a real one would be.
class RuntimeDll : public RuntimeKey {
  protected:
    void TearDown() override {
        // The DLL must be released before its file is deleted, because Windows refuses to delete a
        // loaded module. The base class comes last and removes the registry keys.
        if (entry && entry->module) FreeLibrary(entry->module);
        for (const std::wstring& file : copied) DeleteFileW(file.c_str());
        RuntimeKey::TearDown();
    }
    void copy_fake_to(const std::wstring& folder, const wchar_t* name) {
        // Creates each parent in turn, as CreateDirectoryW makes one level at a time. The search
        // starts at index 3 to skip the drive's "C:\"; for C:\a\b the loop makes C:\a and the call
        // after it C:\a\b. Results are not checked, since an existing folder also reports failure;
        // a folder that is really missing shows up in the copy.
        for (std::size_t at = folder.find(L'\\', 3); at != std::wstring::npos;
             at = folder.find(L'\\', at + 1))
            CreateDirectoryW(folder.substr(0, at).c_str(), nullptr);
        CreateDirectoryW(folder.c_str(), nullptr);
        const std::wstring target = folder + L"\\" + name;
        // FALSE allows overwriting a file that is already there. A failed copy returns here, so
        // only files that were really written are noted for deletion.
        ASSERT_TRUE(
            CopyFileW(path_beside_executable(L"fake_runtime.dll").c_str(), target.c_str(), FALSE))
            << to_utf8(target);
        copied.push_back(target);
    }
    static std::wstring temp_folder() {
        wchar_t buffer[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, buffer);
        // GetTempPathW returns a path that ends in a backslash, so the name is appended without
        // one.
        return std::wstring(buffer) + L"qm-runtime-test";
    }

    // Kept in the fixture rather than in the test body so that TearDown can free the library even
    // when an ASSERT leaves the test early.
    std::optional<EnvironmentEntry> entry;
    std::vector<std::wstring> copied;
};

TEST_F(RuntimeDll, AnInstalledRuntimeIsEnteredThroughItsOwnDll) {
    const std::wstring location = temp_folder();
    copy_fake_to(location + L"\\121.0.0.1\\EBWebView\\x64", L"EmbeddedBrowserWebView.dll");
    set(L"pv", L"121.0.0.1");
    set(L"location", location);
    entry = find_environment_entry();
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(entry->kind, EnvironmentEntry::Kind::installed_runtime);
    HRESULT started = E_FAIL;
    // The comparison is with the handler's answer; the next line checks what start() itself
    // returned. Both must be S_OK, which shows that the call reached the DLL and that the DLL
    // called back.
    EXPECT_EQ(start_and_wait(*entry, L"C:\\qm-test-data", &started), S_OK);
    EXPECT_EQ(started, S_OK);
}

TEST_F(RuntimeDll, TheLoaderBesideTheExecutableComesFirst) {
    // A complete, usable runtime is registered as well, so that the loader is chosen by precedence
    // and not for want of an alternative.
    copy_fake_to(temp_folder() + L"\\121.0.0.1\\EBWebView\\x64", L"EmbeddedBrowserWebView.dll");
    set(L"pv", L"121.0.0.1");
    set(L"location", temp_folder());
    const std::wstring beside = path_beside_executable(L"WebView2Loader.dll");
    copy_fake_to(beside.substr(0, beside.rfind(L'\\')), L"WebView2Loader.dll");
    entry = find_environment_entry();
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(entry->kind, EnvironmentEntry::Kind::loader);
    HRESULT started = E_FAIL;
    EXPECT_EQ(start_and_wait(*entry, L"C:\\qm-test-data", &started), S_OK);
    EXPECT_EQ(started, S_OK);
    // The loader's own answer when it finds no runtime comes back as it is.
    EXPECT_EQ(start_and_wait(*entry, L"C:\\elsewhere", &started), E_PENDING);
    // Here the start is refused, so the handler was never called and start_and_wait kept its
    // E_PENDING, while the error comes back through `started`.
    EXPECT_EQ(started, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
}

TEST(RuntimeVersion, ParsesFourNumbersAndComparesWithTheMinimum) {
    const struct {
        const wchar_t* pv;
        std::optional<RuntimeVersion> parsed;
        bool supported;
    } cases[] = {
        {L"120.0.2210.91", RuntimeVersion{120, 0, 2210, 91}, true},
        {L"86.0.622.38", RuntimeVersion{86, 0, 622, 38}, true},  // the minimum itself
        {L"86.0.622.37", RuntimeVersion{86, 0, 622, 37}, false},
        {L"86.0.616.99", RuntimeVersion{86, 0, 616, 99}, false},
        {L"85.9.9999.9999", RuntimeVersion{85, 9, 9999, 9999}, false},
        {L"100.0.0.0", RuntimeVersion{100, 0, 0, 0}, true},  // compared as numbers, not text
        {L"999999999.0.0.0", RuntimeVersion{999999999, 0, 0, 0}, true},
        {L"1000000000.0.0.0", std::nullopt, false},  // ten digits
        {L"120.0.2210", std::nullopt, false},
        {L"120.0.2210.91.1", std::nullopt, false},
        {L"120..2210.91", std::nullopt, false},
        {L"120.0.2210.", std::nullopt, false},
        {L"v120.0.2210.91", std::nullopt, false},
        {L"120.0.2210.91 ", std::nullopt, false},
        {L"", std::nullopt, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parse_runtime_version(c.pv), c.parsed) << to_utf8(c.pv);
        // Takes the raw text rather than the parsed value, so a pv that can't be parsed must count
        // as unsupported.
        EXPECT_EQ(is_supported_version(c.pv), c.supported) << to_utf8(c.pv);
    }
}

// Each way a machine can have (or not have) the runtime registered, and the
// DLL the shell then enters through. The loader is not beside the tests, so
// these go straight to the registrations.
TEST_F(RuntimeDll, PicksTheFirstUsableRegistration) {
    // Each scope gets a folder of its own, so the path of the loaded DLL tells which registration
    // was used.
    const std::wstring machine = temp_folder() + L"\\machine";
    const std::wstring user = temp_folder() + L"\\user";
    const std::wstring dll_folder =
        std::wstring(L"\\EBWebView\\") + std::wstring(runtime_architecture_folder());
    struct Registration {
        const wchar_t* pv;
        bool files;  // the DLL is where the registration says
    };
    const struct {
        const char* what;
        std::optional<Registration> machine_wide, per_user;
        const std::wstring* chosen;  // the folder the entry comes from, or none
    } cases[] = {
        {"machine-wide only", Registration{L"121.0.0.1", true}, std::nullopt, &machine},
        {"per-user only", std::nullopt, Registration{L"121.0.0.1", true}, &user},
        {"both: machine-wide first", Registration{L"121.0.0.1", true},
         Registration{L"122.0.0.1", true}, &machine},
        {"machine-wide entry with its files gone", Registration{L"121.0.0.1", false},
         Registration{L"121.0.0.1", true}, &user},
        {"machine-wide too old", Registration{L"85.0.564.40", true},
         Registration{L"121.0.0.1", true}, &user},
        {"too old everywhere", Registration{L"85.0.564.40", true}, std::nullopt, nullptr},
        {"files gone everywhere", Registration{L"121.0.0.1", false},
         Registration{L"121.0.0.1", false}, nullptr},
        {"none", std::nullopt, std::nullopt, nullptr},
    };
    for (const auto& c : cases) {
        // Each case starts from an empty machine. The files can be deleted here because the end of
        // the previous round has already released the DLL.
        remove_keys();
        for (const std::wstring& file : copied) DeleteFileW(file.c_str());
        copied.clear();
        for (const auto& [registration, root, folder] :
             {std::tuple{c.machine_wide, HKEY_LOCAL_MACHINE, &machine},
              std::tuple{c.per_user, HKEY_CURRENT_USER, &user}}) {
            if (!registration) continue;
            set(L"pv", registration->pv, root);
            set(L"location", *folder, root);
            // Without files, the registration still names a version and a folder, which is what a
            // damaged installation looks like to discovery.
            if (registration->files)
                copy_fake_to(*folder + L"\\" + registration->pv + dll_folder,
                             L"EmbeddedBrowserWebView.dll");
        }
        entry = find_environment_entry();
        ASSERT_EQ(entry.has_value(), c.chosen != nullptr) << c.what;
        if (!entry) continue;
        EXPECT_EQ(entry->kind, EnvironmentEntry::Kind::installed_runtime) << c.what;
        wchar_t loaded[MAX_PATH] = {};
        GetModuleFileNameW(entry->module, loaded, MAX_PATH);
        // rfind with start position 0 can match only at the beginning, so this is a "starts with"
        // test. The added backslash keeps a folder whose name merely begins the same from passing.
        EXPECT_EQ(std::wstring(loaded).rfind(*c.chosen + L"\\", 0), 0u)
            << c.what << ": " << to_utf8(loaded);
        // Releasing now lets the next round delete and rewrite the same file. The reset must
        // follow, or TearDown would free the module a second time.
        FreeLibrary(entry->module);
        entry.reset();
    }
}

// The loader's discovery rules on a machine: which runtime each layout of
// registrations, fixed-version folders, environment variables and policies
// gives. Every registration here has its files; the loader is not beside the
// tests, so discovery is the shell's own.
class Discovery : public RuntimeDll {
  public:  // the cases arrange the machine through a reference
    static constexpr const wchar_t* variables[] = {
        L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", L"WEBVIEW2_CHANNEL_SEARCH_KIND",
        L"WEBVIEW2_RELEASE_CHANNEL_PREFERENCE", L"WEBVIEW2_RELEASE_CHANNELS"};
    static constexpr wchar_t policies[] = L"Software\\Policies\\Microsoft\\Edge\\WebView2";
    // install() uses the channel's number as the index, so the order must match the Channel
    // enumeration. The first entry is the same key that RuntimeKey::client names.
    static constexpr const wchar_t* client_ids[] = {
        L"{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}", L"{2CD8A007-E189-409D-A2C8-9AF4EF3C72AA}",
        L"{0D50BFEC-CD6A-4F9A-964C-C7416E3ACB10}", L"{65C35B14-6C1D-4122-AC46-7148CC9D6497}"};

    // Replaces the base SetUp instead of extending it: clean() also covers the key that
    // remove_keys() deletes, along with the other channels, the policies and the variables.
    void SetUp() override { clean(); }
    void TearDown() override {
        // Leaves no entry and no file list behind, so the base TearDown finds nothing to free or
        // delete twice.
        clean();
        RuntimeDll::TearDown();
    }
    void clean() {
        // A null value removes the variable from this process's environment, which is what
        // discovery in the same process reads.
        for (const wchar_t* variable : variables) SetEnvironmentVariableW(variable, nullptr);
        for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
            RegDeleteTreeW(root, policies);
            for (const wchar_t* id : client_ids) {
                // On 64-bit Windows the 32-bit view of the machine-wide Software key is a separate
                // branch, so both views are cleared. A key that doesn't exist just fails to open
                // and is skipped.
                for (REGSAM view : {REGSAM{0}, REGSAM{KEY_WOW64_32KEY}}) {
                    HKEY parent = nullptr;
                    if (RegOpenKeyExW(root, clients, 0, KEY_ALL_ACCESS | view, &parent) ==
                        ERROR_SUCCESS) {
                        RegDeleteTreeW(parent, id);
                        RegCloseKey(parent);
                    }
                }
            }
        }
        // Again the library goes before the files. This matters between cases too, since the main
        // loop leaves the last entry loaded and relies on clean() to release it.
        if (entry && entry->module) FreeLibrary(entry->module);
        entry.reset();
        for (const std::wstring& file : copied) DeleteFileW(file.c_str());
        copied.clear();
    }
    static void write(HKEY root, const std::wstring& path, REGSAM view, const wchar_t* name,
                      const std::wstring& value) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE | view, nullptr,
                                  &key, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(key);
    }
    // An installed runtime of `channel`, with its DLL; returns its folder.
    std::wstring install(Channel channel, HKEY root) {
        // The folder name carries the channel number and the scope, for example "1-user" or
        // "0-machine", so two installs in one case never share a folder and the loaded path
        // identifies the winner.
        const std::wstring folder = temp_folder() + L"\\" +
                                    std::to_wstring(static_cast<int>(channel)) +
                                    (root == HKEY_CURRENT_USER ? L"-user" : L"-machine");
        const std::wstring key =
            std::wstring(clients) + L"\\" + client_ids[static_cast<int>(channel)];
        const REGSAM view = root == HKEY_LOCAL_MACHINE ? KEY_WOW64_32KEY : 0;
        write(root, key, view, L"pv", L"121.0.0.1");
        write(root, key, view, L"location", folder);
        copy_fake_to(
            folder + L"\\121.0.0.1\\EBWebView\\" + std::wstring(runtime_architecture_folder()),
            L"EmbeddedBrowserWebView.dll");
        return folder;
    }
    // A fixed-version runtime in `folder` (absolute, or beside the program).
    std::wstring place_fixed(const std::wstring& folder) {
        // A colon as the second character marks a drive path. Anything else, such as "qm-fixed",
        // is taken relative to the executable. The length is tested first so that folder[1] is a
        // real character.
        const std::wstring absolute = folder.size() > 1 && folder[1] == L':'
                                          ? folder
                                          : path_beside_executable(folder.c_str());
        // In a fixed-version folder EBWebView sits directly below, without the version folder that
        // an installed runtime has in between.
        copy_fake_to(absolute + L"\\EBWebView\\" + std::wstring(runtime_architecture_folder()),
                     L"EmbeddedBrowserWebView.dll");
        return absolute;
    }
    static void policy(HKEY root, const wchar_t* name, const wchar_t* value_name,
                       const std::wstring& value) {
        // The policy's name is a subkey, and each value in it is named after a program's file name
        // or "*" for every program.
        write(root, std::wstring(policies) + L"\\" + name, 0, value_name, value);
    }
};

TEST_F(Discovery, FollowsTheLoadersOverridesPoliciesAndChannels) {
    // Policies for one program are looked up by its file name, so this must equal the name of the
    // test executable; after a rename the cases using it would fail.
    const std::wstring program = L"windows_shell_tests.exe";
    const std::wstring fixed_a = temp_folder() + L"\\fixed-a";
    const std::wstring fixed_b = temp_folder() + L"\\fixed-b";
    struct Case {
        const char* what;
        // Arranging has no side effect on discovery until it returns, so files and settings may be
        // made in either order. An empty folder means that nothing at all may be found; `kind` is
        // then not compared.
        std::function<std::wstring(Discovery&)> arrange;  // returns the folder chosen, or ""
        EnvironmentEntry::Kind kind;
    };
    using K = EnvironmentEntry::Kind;
    const Case cases[] = {
        {"the stable runtime, nothing set",
         [](Discovery& d) { return d.install(Channel::stable, HKEY_LOCAL_MACHINE); },
         K::installed_runtime},
        {"only Edge Beta, per user",
         [](Discovery& d) { return d.install(Channel::beta, HKEY_CURRENT_USER); },
         K::installed_runtime},
        {"stable and Canary: the most stable first",
         [](Discovery& d) {
             d.install(Channel::canary, HKEY_CURRENT_USER);
             return d.install(Channel::stable, HKEY_CURRENT_USER);
         },
         K::installed_runtime},
        {"stable and Canary, WEBVIEW2_CHANNEL_SEARCH_KIND=1: the least stable first",
         [](Discovery& d) {
             // The preferred Canary is per user while stable is machine-wide, so the reversed
             // channel order has to win over the scope order as well.
             d.install(Channel::stable, HKEY_LOCAL_MACHINE);
             SetEnvironmentVariableW(L"WEBVIEW2_CHANNEL_SEARCH_KIND", L"1");
             return d.install(Channel::canary, HKEY_CURRENT_USER);
         },
         K::installed_runtime},
        {"the same by the older WEBVIEW2_RELEASE_CHANNEL_PREFERENCE",
         [](Discovery& d) {
             d.install(Channel::stable, HKEY_LOCAL_MACHINE);
             SetEnvironmentVariableW(L"WEBVIEW2_RELEASE_CHANNEL_PREFERENCE", L"1");
             return d.install(Channel::canary, HKEY_CURRENT_USER);
         },
         K::installed_runtime},
        {"the same by this program's ChannelSearchKind policy",
         [&](Discovery& d) {
             d.install(Channel::stable, HKEY_LOCAL_MACHINE);
             policy(HKEY_CURRENT_USER, L"ChannelSearchKind", program.c_str(), L"1");
             return d.install(Channel::canary, HKEY_CURRENT_USER);
         },
         K::installed_runtime},
        {"stable and Dev, WEBVIEW2_RELEASE_CHANNELS=2: Dev only",
         [](Discovery& d) {
             d.install(Channel::stable, HKEY_LOCAL_MACHINE);
             SetEnvironmentVariableW(L"WEBVIEW2_RELEASE_CHANNELS", L"2");
             return d.install(Channel::dev, HKEY_LOCAL_MACHINE);
         },
         K::installed_runtime},
        {"a ReleaseChannels policy for every program that names no installed channel",
         [](Discovery& d) {
             d.install(Channel::stable, HKEY_LOCAL_MACHINE);
             // Channels 1 and 3 are allowed and only stable is installed. The list is a filter and
             // not a preference, so discovery must come back empty rather than fall back to
             // stable.
             policy(HKEY_LOCAL_MACHINE, L"ReleaseChannels", L"*", L"1,3");
             return std::wstring();
         },
         K::installed_runtime},
        {"an unknown channel number counts as stable",
         [](Discovery& d) {
             d.install(Channel::dev, HKEY_LOCAL_MACHINE);
             // The "x" counts as stable, so the allowed set is stable and Dev. Both are installed,
             // and the most stable one is taken; had "x" been ignored, Dev would have been the
             // answer.
             SetEnvironmentVariableW(L"WEBVIEW2_RELEASE_CHANNELS", L"x, 2");
             return d.install(Channel::stable, HKEY_LOCAL_MACHINE);
         },
         K::installed_runtime},
        {"a fixed-version folder by WEBVIEW2_BROWSER_EXECUTABLE_FOLDER beats installs",
         [&](Discovery& d) {
             d.install(Channel::stable, HKEY_LOCAL_MACHINE);
             SetEnvironmentVariableW(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", fixed_a.c_str());
             return d.place_fixed(fixed_a);
         },
         K::fixed_version},
        {"a fixed-version folder without a runtime: none, no other",
         [&](Discovery& d) {
             d.install(Channel::stable, HKEY_LOCAL_MACHINE);
             // No DLL is placed in fixed_b here, and the clean-up before the case removed any
             // earlier one. The installed stable runtime is there to show that a useless override
             // isn't followed by a fallback.
             SetEnvironmentVariableW(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", fixed_b.c_str());
             return std::wstring();
         },
         K::fixed_version},
        {"the BrowserExecutableFolder policy for every program",
         [&](Discovery& d) {
             d.install(Channel::stable, HKEY_LOCAL_MACHINE);
             policy(HKEY_CURRENT_USER, L"BrowserExecutableFolder", L"*", fixed_a);
             return d.place_fixed(fixed_a);
         },
         K::fixed_version},
        {"machine-wide policy before per-user, this program's value before '*'",
         [&](Discovery& d) {
             // The losing folder holds a working runtime too, so a wrong choice would load and be
             // seen. Of the three policy values only the machine-wide one for this program names
             // fixed_a; getting either order rule wrong leads to fixed_b.
             d.place_fixed(fixed_b);
             policy(HKEY_CURRENT_USER, L"BrowserExecutableFolder", program.c_str(), fixed_b);
             policy(HKEY_LOCAL_MACHINE, L"BrowserExecutableFolder", L"*", fixed_b);
             policy(HKEY_LOCAL_MACHINE, L"BrowserExecutableFolder", program.c_str(), fixed_a);
             return d.place_fixed(fixed_a);
         },
         K::fixed_version},
        {"the environment variable before the policy",
         [&](Discovery& d) {
             d.place_fixed(fixed_b);
             policy(HKEY_LOCAL_MACHINE, L"BrowserExecutableFolder", program.c_str(), fixed_b);
             SetEnvironmentVariableW(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", fixed_a.c_str());
             return d.place_fixed(fixed_a);
         },
         K::fixed_version},
        {"a relative folder is beside the program",
         [](Discovery& d) {
             SetEnvironmentVariableW(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", L"qm-fixed");
             return d.place_fixed(L"qm-fixed");
         },
         K::fixed_version},
        {"a folder of an Edge browser install is refused",
         [&](Discovery& d) {
             const std::wstring edge = temp_folder() + L"\\Edge\\Application\\121.0.0.1";
             // The DLL is really there, so the refusal must come from the folder's path and not
             // from a missing file.
             d.place_fixed(edge);
             SetEnvironmentVariableW(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", edge.c_str());
             return std::wstring();
         },
         K::fixed_version},
    };
    for (const Case& c : cases) {
        clean();
        const std::wstring chosen = c.arrange(*this);
        entry = find_environment_entry();
        EXPECT_EQ(entry.has_value(), !chosen.empty()) << c.what;
        // A mismatch was already recorded by the EXPECT above, and the remaining cases still run.
        // The rest of the loop needs both an entry and a folder to compare it with.
        if (!entry || chosen.empty()) continue;
        EXPECT_EQ(entry->kind, c.kind) << c.what;
        wchar_t loaded[MAX_PATH] = {};
        GetModuleFileNameW(entry->module, loaded, MAX_PATH);
        EXPECT_EQ(std::wstring(loaded).rfind(chosen + L"\\", 0), 0u)
            << c.what << ": " << to_utf8(loaded);
    }
}

TEST(ReleaseChannels, ReadAsTheLoaderReadsThem) {
    using Set = std::array<bool, 4>;
    // The position in the set is the channel number, and neither order nor surrounding spaces
    // matter. An item that is no known channel counts as channel 0, even an empty one: "7" gives
    // only 0, and "1,,3" gives 0, 1 and 3.
    const std::pair<const wchar_t*, Set> cases[] = {
        {L"0", {true, false, false, false}},      {L"2,0", {true, false, true, false}},
        {L" 3 , 1 ", {false, true, false, true}}, {L"7", {true, false, false, false}},
        {L"", {true, false, false, false}},       {L"1,,3", {true, true, false, true}},
    };
    for (const auto& [text, set] : cases)
        EXPECT_EQ(parse_release_channels(text), set) << to_utf8(text);
}

}  // namespace
}  // namespace qm::wv2
