// Windows that vanish under the window control, with the real user32 (under
// Wine on Xvfb + openbox in the cross build): a second thread opens, raises
// and closes windows as fast as it can, always keeping at most three, while
// the main thread runs the page's two commands through the real command
// handler and user32 window control against the foreground window.
//
// Passes when the process survives, every call is answered exactly once with
// the expected kind of answer, and some title reads really met the vanishing
// windows.
//
//   vanish_win32 [SECONDS]
#include <windows.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform.h"
#include "vanish_calls.h"

namespace {

using qm::vanish::vanishing_prefix;

LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
    return DefWindowProcW(window, message, w, l);
}

void pump() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

// The churn: windows belong to the thread that made them, so this thread
// also destroys them and answers their messages.
void open_and_close_windows(const std::atomic<bool>& stop, std::atomic<long>& made) {
    WNDCLASSW c{};
    c.lpfnWndProc = window_procedure;
    c.hInstance = GetModuleHandleW(nullptr);
    c.lpszClassName = L"QuiltmarkVanishing";
    RegisterClassW(&c);
    std::array<HWND, 3> alive{};
    for (unsigned n = 0; !stop.load(); ++n) {
        HWND& slot = alive[n % alive.size()];
        if (slot != nullptr) DestroyWindow(slot);
        const std::wstring title = L"vanishing " + std::to_wstring(n);
        slot = CreateWindowExW(0, c.lpszClassName, title.c_str(), WS_OVERLAPPEDWINDOW,
                               static_cast<int>(n % 200), static_cast<int>(n % 150), 300, 200,
                               nullptr, nullptr, c.hInstance, nullptr);
        ShowWindow(slot, SW_SHOWNORMAL);
        SetForegroundWindow(slot);
        pump();
        made.fetch_add(1);
    }
    for (HWND window : alive)
        if (window != nullptr) DestroyWindow(window);
    pump();
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 6.0;
    std::atomic<bool> stop{false};
    std::atomic<long> made{0};
    std::thread churn(open_and_close_windows, std::cref(stop), std::ref(made));
    auto windows = qm::make_window_control();

    const qm::vanish::Tally tally = qm::vanish::run_commands(*windows, seconds);
    stop = true;
    churn.join();

    std::printf(
        "%ld windows opened and closed; %ld calls, %ld settled exactly once, %ld wrong "
        "answers, %ld titles of vanishing windows\n",
        made.load(), tally.calls, tally.settled_once, tally.wrong, tally.vanishing_titles);
    bool ok = true;
    qm::vanish::expect_answers(ok, tally);
    qm::vanish::expect(ok, made.load() > 10, "the churn opened and closed windows meanwhile");
    std::fflush(stdout);
    return ok ? 0 : 1;
}
