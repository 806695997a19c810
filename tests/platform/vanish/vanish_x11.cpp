// Windows that vanish under the window control, on X11 (Xvfb + openbox): a
// child process opens and closes windows as fast as the window manager takes
// them on (each is mapped, named, activated, and destroyed again two windows
// later, so the focus keeps going to windows that are about to go), while
// this process runs the page's two commands through the real command handler
// and X11 window control against whatever window is active.
//
// Passes when the process survives (an X error on a vanished window must not
// end it), every call is answered exactly once with the expected kind of
// answer, and some title reads really met the vanishing windows.
//
//   vanish_x11 [SECONDS]
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdk.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform.h"
#include "vanish_calls.h"
#include "x_property.h"

namespace {

using qm::vanish::vanishing_prefix;

bool managed(Display* x, Window window, Atom wm_state) {
    return qm::test::read_property32(x, window, wm_state, AnyPropertyType, 2).has_value();
}

// The child: its own connection; keeps at most three windows alive, always
// destroying the oldest, and never waits for the window manager.
[[noreturn]] void open_and_close_windows() {
    Display* x = XOpenDisplay(nullptr);
    if (x == nullptr) _exit(3);
    const Atom net_wm_name = XInternAtom(x, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(x, "UTF8_STRING", False);
    const Atom net_active_window = XInternAtom(x, "_NET_ACTIVE_WINDOW", False);
    const Atom wm_state = XInternAtom(x, "WM_STATE", False);
    std::array<Window, 3> alive{};
    for (unsigned long n = 0;; ++n) {
        Window& slot = alive[n % alive.size()];
        if (slot != None) XDestroyWindow(x, slot);
        slot = XCreateSimpleWindow(x, DefaultRootWindow(x), static_cast<int>(n % 200),
                                   static_cast<int>(n % 150), 300, 200, 0, 0, 0);
        const std::string name = std::string(vanishing_prefix) + std::to_string(n);
        XChangeProperty(x, slot, net_wm_name, utf8, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(name.data()),
                        static_cast<int>(name.size()));
        XMapRaised(x, slot);
        // Wait (briefly) until the window manager has taken the window on, so
        // that it can hand it the focus; then ask for that, as a pager would.
        for (int i = 0; i < 20 && !managed(x, slot, wm_state); ++i) usleep(500);
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = slot;
        event.xclient.message_type = net_active_window;
        event.xclient.format = 32;
        event.xclient.data.l[0] = 2;  // source: a pager
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(x, DefaultRootWindow(x), False,
                   SubstructureRedirectMask | SubstructureNotifyMask, &event);
        XSync(x, False);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 6.0;
    const pid_t child = fork();
    if (child == 0) open_and_close_windows();
    if (child < 0 || !gdk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "FAIL could not start the window churn or GDK\n");
        return 1;
    }
    auto windows = qm::make_window_control();

    const qm::vanish::Tally tally = qm::vanish::run_commands(*windows, seconds);
    kill(child, SIGKILL);
    int child_status = 0;
    waitpid(child, &child_status, 0);

    std::printf(
        "%ld calls, %ld settled exactly once, %ld wrong answers, %ld titles of "
        "vanishing windows\n",
        tally.calls, tally.settled_once, tally.wrong, tally.vanishing_titles);
    bool ok = true;
    qm::vanish::expect_answers(ok, tally);
    qm::vanish::expect(ok, WIFSIGNALED(child_status), "the window churn ran until stopped");
    return ok ? 0 : 1;
}
