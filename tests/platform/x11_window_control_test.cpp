// The X11 window control on a real desktop: Xvfb with openbox, started for
// this test by scripts/with-desktop. The windows snapped are this test's own client
// windows and xterm's; what the window manager made of each request is read
// back over a separate X connection (x11_desktop.h), never through GDK's,
// which the code under test uses.
//
// The test process plays the shell: GDK is initialised, and between requests
// GDK's events are pumped as the shell's main loop would (and, in one test,
// are not).
// GoogleTest first: Xlib's macros (None, Bool) would rewrite its names.
#include <gtest/gtest.h>

#include <X11/Xlib-xcb.h>
#include <gdk/gdk.h>
#include <gdk/gdkx.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "commands.h"
#include "platform.h"
#include "snap_layout.h"
#include "x11_desktop.h"

extern char** environ;

namespace qm::test {
namespace {

constexpr std::int32_t gap = 6;

// Every action in the core's table: maximize comes first, so that the
// placement after it has to take a maximized window out of that state.

void pump_gdk() {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
}

class X11WindowControlTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(gdk_init_check(nullptr, nullptr)) << "no X display";
    }

    void SetUp() override {
        desktop_ = std::make_unique<XDesktop>();
        control_ = make_window_control();
    }

    void TearDown() override {
        for (Window w : created_) desktop_->destroy_window(w);
        pump_gdk();
    }

    Window make_window(const std::optional<std::string>& title) {
        const Window w = desktop_->create_window(title, 200, 150, 300, 200);
        created_.push_back(w);
        return w;
    }

    // Makes `window` the active one and waits until the window manager says
    // so; GDK's events are handled meanwhile, as in the shell.
    void activate(Window window) {
        desktop_->request_activation(window);
        ASSERT_TRUE(wait_until([&] { return desktop_->active_window() == window; },
                               [&] {
                                   desktop_->request_activation(window);
                                   pump_gdk();
                               }))
            << "the window manager did not activate window " << window;
        settle();
    }

    // Waits until the window manager has handled every request the code under
    // test has sent so far. Those reach the server before our request to
    // activate a new window of ours, and the window manager takes requests in
    // the order the server passes them on: once that window is active, a move
    // or state change asked for earlier has been made.
    void await_window_manager() {
        XSync(gdk_x11_display_get_xdisplay(gdk_display_get_default()), False);
        activate(make_window("Barrier"));
    }

    // Gives GDK's events time to arrive and be handled.
    void settle() {
        wait_until([] { return false; }, pump_gdk, std::chrono::milliseconds(50));
    }

    // Snaps and waits until the frame is where snap_layout says, or the
    // window is maximized; answers false on a timeout (the failure message
    // then shows where the window is).
    bool snap_and_wait(Window window, SnapAction action, WorkArea area) {
        control_->snap_foreground_window(action, gap);
        if (action == SnapAction::maximize) {
            return wait_until([&] { return desktop_->maximized(window); }, pump_gdk);
        }
        const SnapRect target = snap_layout(action, area, gap).rect;
        return wait_until([&] { return desktop_->outer_rect(window) == target; }, pump_gdk);
    }

    std::unique_ptr<XDesktop> desktop_;
    std::unique_ptr<WindowControl> control_;
    std::vector<Window> created_;
};

std::string describe(const std::optional<SnapRect>& r) {
    if (!r) return "gone";
    return std::to_string(r->x) + "," + std::to_string(r->y) + " " + std::to_string(r->width) +
           "x" + std::to_string(r->height);
}

TEST_F(X11WindowControlTest, EveryActionPlacesTheFrameOnTheWorkAreaLeftByADock) {
    const Window dock = desktop_->create_top_dock(40);
    created_.push_back(dock);
    ASSERT_TRUE(wait_until([&] { return desktop_->work_area().top == 40; }, pump_gdk))
        << "openbox did not reserve the dock's strut";
    const WorkArea area = desktop_->work_area();
    ASSERT_NE(area, desktop_->screen_area());

    const Window window = make_window("Quiltmark test client");
    activate(window);
    for (const auto& [action, name] : snap_actions) {
        SCOPED_TRACE(std::string(name));
        EXPECT_TRUE(snap_and_wait(window, action, area))
            << "frame at " << describe(desktop_->outer_rect(window)) << ", state "
            << ::testing::PrintToString(desktop_->net_wm_state(window));
        if (action == SnapAction::maximize) {
            EXPECT_TRUE(desktop_->maximized(window));
        } else {
            EXPECT_FALSE(desktop_->maximized(window));
        }
        settle();
    }
}

// The shell answers a command from inside its main loop, which may not yet
// have handled the events of the latest change of the active window: the
// window is still taken as the window manager has it now.
TEST_F(X11WindowControlTest, ActiveWindowIsTakenAnewWithoutTheMainLoop) {
    const Window first = make_window("First window");
    const Window second = make_window("Second window");
    activate(first);
    EXPECT_EQ(active_window_text(control_->foreground_window_title()), "First window");

    desktop_->request_activation(second);
    ASSERT_TRUE(wait_until([&] { return desktop_->active_window() == second; }, nullptr));
    EXPECT_EQ(active_window_text(control_->foreground_window_title()), "Second window");
    EXPECT_TRUE(snap_and_wait(second, SnapAction::bottom_left, desktop_->work_area()));
}

TEST_F(X11WindowControlTest, UnknownActionsAndMissingWindowLeaveEverythingAlone) {
    const Window window = make_window("Stays put");
    await_window_manager();  // placed and framed before it is measured
    activate(window);
    const auto before = desktop_->outer_rect(window);
    for (std::string_view text : {"", "Left-half", "left-half ", "maximise"}) {
        control_->snap_foreground_window(parse_snap_action(text), gap);
    }
    await_window_manager();
    EXPECT_EQ(desktop_->outer_rect(window), before);
    EXPECT_FALSE(desktop_->maximized(window));
}

// xterm is an application nobody here wrote, and it asks for sizes in whole
// character cells (WM_NORMAL_HINTS resize increments), which the window
// manager honours by rounding the size down. The frame's corner is exact; its
// size is the target less at most one cell.
TEST_F(X11WindowControlTest, EveryActionPlacesXterm) {
    const std::string title = "xterm under test";
    std::vector<std::string> args = {"xterm", "-T", title, "-geometry", "40x10+300+300"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawnp(&pid, "xterm", nullptr, nullptr, argv.data(), environ), 0);
    struct Reaper {
        pid_t pid;
        ~Reaper() {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    } reaper{pid};

    std::optional<Window> found;
    ASSERT_TRUE(wait_until([&] { return (found = desktop_->find_client(title)).has_value(); },
                           pump_gdk, std::chrono::milliseconds(10000)))
        << "xterm did not map a window";
    const Window window = *found;
    activate(window);
    EXPECT_EQ(active_window_text(control_->foreground_window_title()), title);

    const WorkArea area = desktop_->work_area();
    const SizeIncrements cell = desktop_->size_increments(window);
    for (const auto& [action, name] : snap_actions) {
        SCOPED_TRACE(std::string(name));
        control_->snap_foreground_window(action, gap);
        if (action == SnapAction::maximize) {
            EXPECT_TRUE(wait_until([&] { return desktop_->maximized(window); }, pump_gdk));
            settle();
            continue;
        }
        const SnapRect target = snap_layout(action, area, gap).rect;
        auto fits = [&] {
            const auto r = desktop_->outer_rect(window);
            return r && r->x == target.x && r->y == target.y && r->width <= target.width &&
                   r->width > target.width - cell.width && r->height <= target.height &&
                   r->height > target.height - cell.height;
        };
        EXPECT_TRUE(wait_until(fits, pump_gdk)) << "target " << describe(target) << ", frame at "
                                                << describe(desktop_->outer_rect(window))
                                                << ", cell " << cell.width << "x" << cell.height;
        settle();
    }
}

// The requests `work` puts on GDK's connection: the sequence numbers of two
// requests made around it, less one.
unsigned requests_during(const std::function<void()>& work) {
    xcb_connection_t* connection =
        XGetXCBConnection(gdk_x11_display_get_xdisplay(gdk_display_get_default()));
    const auto probe = [connection] {
        const auto cookie = xcb_get_input_focus(connection);
        xcb_discard_reply(connection, cookie.sequence);
        return cookie.sequence;
    };
    const unsigned before = probe();
    work();
    return probe() - before - 1;
}

// The page asks for the title every 2 s, and the active window is mostly the
// same as last time: then the read is its two requests (the active window and
// its name) sent together, one wait for the server. A new active window
// costs one name read more, and the title is the new window's.
TEST_F(X11WindowControlTest, TitleReadAsksTheServerAsLittleAsItCan) {
    const Window first = make_window("First window");
    activate(first);
    std::string title;
    const auto read = [&] { title = active_window_text(control_->foreground_window_title()); };
    read();  // the atoms' names are looked up once
    EXPECT_EQ(requests_during(read), 2U);
    EXPECT_EQ(title, "First window");

    const Window second = make_window("Second window");
    activate(second);
    EXPECT_EQ(requests_during(read), 3U);
    EXPECT_EQ(title, "Second window");
    EXPECT_EQ(requests_during(read), 2U);
    EXPECT_EQ(title, "Second window");
}

struct TitleCase {
    const char* label;
    std::optional<std::string> title;
    std::string expected;
};

TEST_F(X11WindowControlTest, TitlesComeBackWholeOrCappedLikeTheWindowsRead) {
    const std::string long_ascii(300, 'q');
    const std::string emoji = "\xF0\x9F\x98\x80";  // U+1F600, two UTF-16 units
    const std::vector<TitleCase> cases = {
        {"non-BMP characters",
         "Gr\xC3\xBC\xC3\x9F"
         "e " +
             emoji + " \xF0\x9D\x84\x9E end",
         "Gr\xC3\xBC\xC3\x9F"
         "e " +
             emoji + " \xF0\x9D\x84\x9E end"},
        {"300 units", long_ascii, long_ascii.substr(0, 255)},
        {"pair cut at unit 255", std::string(254, 'a') + emoji,
         std::string(254, 'a') + "\xEF\xBF\xBD"},
        {"blanks", "   ", "   "},
        {"empty name", std::string(), std::string(no_active_window)},
        {"no name at all", std::nullopt, std::string(no_active_window)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const Window window = make_window(c.title);
        activate(window);
        EXPECT_EQ(active_window_text(control_->foreground_window_title()), c.expected);
    }
}

// The window goes away after it was taken as the active window: the window
// manager has not caught up yet, and _NET_ACTIVE_WINDOW still names it. Every
// request then meets a window that is gone (BadWindow errors). Nothing may end
// the process; the command still answers null, and the next snap works.
TEST_F(X11WindowControlTest, WindowDestroyedMidSnapIsAbsorbed) {
    for (std::string_view action : {"left-half", "maximize", "right-third", "bogus"}) {
        SCOPED_TRACE(std::string(action));
        const Window doomed = desktop_->create_window("Doomed", 100, 100, 200, 150);
        activate(doomed);
        desktop_->destroy_window(doomed);
        desktop_->overwrite_active_window(doomed);

        bool answered_null = false;
        CommandCall call{
            "snap_window", Json{{"action", std::string(action)}},
            Responder([&](bool ok, const Json& value) { answered_null = ok && value.is_null(); })};
        EXPECT_TRUE(handle_command(*control_, call));
        EXPECT_TRUE(answered_null);
        EXPECT_EQ(active_window_text(control_->foreground_window_title()), no_active_window);
        pump_gdk();  // errors that arrive late are still ignored
    }

    const Window survivor = make_window("Survivor");
    activate(survivor);
    EXPECT_TRUE(snap_and_wait(survivor, SnapAction::left_half, desktop_->work_area()));
}

WorkArea intersection(const WorkArea& a, const WorkArea& b) {
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
}

// Runs only on the two-monitor desktop (with-desktop --two-monitors): a
// window on the secondary monitor is snapped within that monitor's work area,
// not the primary's, and a window straddling both goes to the one it
// overlaps most.
TEST_F(X11WindowControlTest, SecondMonitor) {
    const std::vector<WorkArea> monitors = desktop_->monitors();
    ASSERT_EQ(monitors.size(), 2u) << "needs the two-monitor desktop";
    const WorkArea secondary = intersection(monitors[1], desktop_->work_area());
    ASSERT_GT(secondary.left, 0);

    const Window window =
        desktop_->create_window("On the right", secondary.left + 100, 100, 300, 200);
    created_.push_back(window);
    activate(window);
    ASSERT_TRUE(wait_until(
        [&] {
            const auto r = desktop_->outer_rect(window);
            return r && r->x >= secondary.left;
        },
        pump_gdk))
        << "the window manager did not put the window on the secondary monitor";
    settle();

    for (const auto& [action, name] : snap_actions) {
        SCOPED_TRACE(std::string(name));
        EXPECT_TRUE(snap_and_wait(window, action, secondary))
            << "frame at " << describe(desktop_->outer_rect(window));
        settle();
    }

    // Mostly on the primary, a little on the secondary: the primary's area.
    const WorkArea primary = intersection(monitors[0], desktop_->work_area());
    const Window straddling =
        desktop_->create_window("Straddling", primary.right - 250, 100, 300, 200);
    created_.push_back(straddling);
    activate(straddling);
    EXPECT_TRUE(snap_and_wait(straddling, SnapAction::right_half, primary))
        << "frame at " << describe(desktop_->outer_rect(straddling));
}

}  // namespace
}  // namespace qm::test
