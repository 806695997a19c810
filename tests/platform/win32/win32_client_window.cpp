// A program with one ordinary top-level window, for the backend contract on
// user32 (win32_desktop_test.cpp): the real client the contract snaps, in a
// process of its own as a user's programs are, so that every snap takes the
// path another program's window takes (posted to the window's thread).
//
//   win32_client_window TITLE [fixed]
//
// `fixed`: a window that cannot be resized, as a dialog: no sizing border,
// and its minimum and maximum tracking size its first size, which Windows
// then holds every placement to. It ends when its window is closed, or is
// ended from outside.
#include <windows.h>

#include <string>

namespace {

constexpr int first_width = 420;
constexpr int first_height = 300;

LRESULT CALLBACK plain_procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
    if (message == WM_DESTROY) PostQuitMessage(0);
    return DefWindowProcW(window, message, w, l);
}

LRESULT CALLBACK fixed_procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
    if (message == WM_GETMINMAXINFO) {
        auto* info = reinterpret_cast<MINMAXINFO*>(l);
        info->ptMinTrackSize = {first_width, first_height};
        info->ptMaxTrackSize = {first_width, first_height};
        return 0;
    }
    return plain_procedure(window, message, w, l);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 2 && argc != 3) return 2;
    const bool fixed = argc == 3 && std::wstring(argv[2]) == L"fixed";
    if (argc == 3 && !fixed) return 2;
    WNDCLASSW c{};
    c.lpfnWndProc = fixed ? fixed_procedure : plain_procedure;
    c.hInstance = GetModuleHandleW(nullptr);
    c.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
    c.lpszClassName = L"QuiltmarkClientWindow";
    RegisterClassW(&c);
    const DWORD style =
        fixed ? WS_OVERLAPPEDWINDOW & ~(WS_THICKFRAME | WS_MAXIMIZEBOX) : WS_OVERLAPPEDWINDOW;
    HWND window = CreateWindowExW(0, c.lpszClassName, argv[1], style, 150, 120, first_width,
                                  first_height, nullptr, nullptr, c.hInstance, nullptr);
    if (!window) return 4;
    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}
