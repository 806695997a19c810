// A program that stops answering on request, for win32_desktop_test.cpp:
// its one window comes to the front, and each time the event HANG is set
// the window's thread stops handling messages (sets HANGING, then waits for
// RESUME), as a program does that is busy or stuck; then it answers again.
//
//   hung_window TITLE HANG HANGING RESUME     (the last three: event names)
//
// It ends when its window is closed.
#include <windows.h>

#include <string>

namespace {

LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
    if (message == WM_DESTROY) PostQuitMessage(0);
    return DefWindowProcW(window, message, w, l);
}

HANDLE open_event(const wchar_t* name) {
    return OpenEventW(EVENT_MODIFY_STATE | SYNCHRONIZE, FALSE, name);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 5) return 2;
    HANDLE hang = open_event(argv[2]);
    HANDLE hanging = open_event(argv[3]);
    HANDLE resume = open_event(argv[4]);
    if (!hang || !hanging || !resume) return 3;
    WNDCLASSW c{};
    c.lpfnWndProc = window_procedure;
    c.hInstance = GetModuleHandleW(nullptr);
    c.lpszClassName = L"QuiltmarkHungWindow";
    RegisterClassW(&c);
    HWND window = CreateWindowExW(0, c.lpszClassName, argv[1], WS_OVERLAPPEDWINDOW, 200, 150, 400,
                                  300, nullptr, nullptr, c.hInstance, nullptr);
    if (!window) return 4;
    ShowWindow(window, SW_SHOWNORMAL);
    SetForegroundWindow(window);
    for (;;) {
        const DWORD woke = MsgWaitForMultipleObjects(1, &hang, FALSE, INFINITE, QS_ALLINPUT);
        if (woke == WAIT_OBJECT_0) {
            SetEvent(hanging);
            WaitForSingleObject(resume, INFINITE);  // not a message handled meanwhile
            continue;
        }
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) return 0;
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
}
