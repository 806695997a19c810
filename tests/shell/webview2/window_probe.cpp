// A small Windows program that looks at another program's windows from the
// outside, as the desktop tests need it under Wine (X tools cannot read the
// texts inside a Win32 dialog, nor a window's client area or DPI awareness).
//
//   window_probe dialog TITLE MS   waits up to MS for a top-level window
//                                  titled TITLE; prints its class and the
//                                  text of each child control
//   window_probe window TITLE MS   same wait; prints its client size, DPI,
//                                  DPI awareness and the size of each child
// Exit status 0 when the window was found, 1 on timeout, 2 on bad usage.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

struct Search {
    const wchar_t* title;
    HWND found;
};

BOOL CALLBACK match_title(HWND window, LPARAM param) {
    auto* search = reinterpret_cast<Search*>(param);
    wchar_t text[256] = {};
    GetWindowTextW(window, text, 256);
    if (IsWindowVisible(window) && std::wstring(text) == search->title) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

HWND wait_for_window(const wchar_t* title, DWORD timeout_ms) {
    const ULONGLONG deadline = GetTickCount64() + timeout_ms;
    for (;;) {
        Search search{title, nullptr};
        EnumWindows(&match_title, reinterpret_cast<LPARAM>(&search));
        if (search.found || GetTickCount64() > deadline) return search.found;
        Sleep(100);
    }
}

void print_utf8(const char* label, const std::wstring& text) {
    const int bytes =
        WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(bytes > 0 ? bytes : 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, utf8.data(), bytes, nullptr, nullptr);
    std::printf("%s %s\n", label, utf8.c_str());
}

BOOL CALLBACK print_child(HWND child, LPARAM) {
    wchar_t text[1024] = {};
    wchar_t class_name[128] = {};
    // WM_GETTEXT works across processes where GetWindowTextW does not.
    SendMessageTimeoutW(child, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG,
                        2000, nullptr);
    GetClassNameW(child, class_name, 128);
    print_utf8("child-class", class_name);
    print_utf8("child-text", text);
    return TRUE;
}

int describe_dialog(HWND window) {
    wchar_t class_name[128] = {};
    GetClassNameW(window, class_name, 128);
    print_utf8("class", class_name);
    EnumChildWindows(window, &print_child, 0);
    return 0;
}

BOOL CALLBACK print_child_size(HWND child, LPARAM) {
    RECT rect{};
    GetWindowRect(child, &rect);
    std::printf("child-size %ld %ld\n", rect.right - rect.left, rect.bottom - rect.top);
    return TRUE;
}

int describe_window(HWND window) {
    RECT client{};
    GetClientRect(window, &client);
    std::printf("client %ld %ld\n", client.right - client.left, client.bottom - client.top);
    std::printf("dpi %u\n", GetDpiForWindow(window));
    const DPI_AWARENESS awareness =
        GetAwarenessFromDpiAwarenessContext(GetWindowDpiAwarenessContext(window));
    std::printf("awareness %d\n", static_cast<int>(awareness));
    EnumChildWindows(window, &print_child_size, 0);
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    // The probe must see physical pixels, like the program it looks at.
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    if (argc != 4) return 2;
    const std::wstring mode = argv[1];
    const HWND window =
        wait_for_window(argv[2], static_cast<DWORD>(std::wcstoul(argv[3], nullptr, 10)));
    if (!window) {
        std::printf("not found\n");
        return 1;
    }
    const int status = mode == L"dialog" ? describe_dialog(window) : describe_window(window);
    std::fflush(stdout);
    return status;
}
