// The X11 window control on the desktops people run: one window manager per
// run (scripts/with-desktop --wm NAME, which names it in QM_WM), real programs
// from Debian and windows of our own, every action, read back over a
// connection of the test's own (x11_desktop.h), never through the code under
// test.
//
// What a snap should give is computed without the code under test: each
// monitor less the 30-pixel dock of ours at its top, less the panel a window
// manager draws itself (`own_panels`). The window manager's own Maximize must
// agree with that, and so must every snap.
//
// Start with the two tables: `clients` (what runs, and what a snap may do to
// its size) and `known_differences` (the cells where a window manager
// decides otherwise, and why).
// GoogleTest first: Xlib's macros (None, Bool) would rewrite its names.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <gdk/gdk.h>
#include <gdk/gdkx.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform.h"
#include "snap_layout.h"
#include "x11_desktop.h"

extern char** environ;

namespace qm::test {
namespace {

constexpr std::int32_t gap = 6;
constexpr int dock_height = 30;

// What a snap may do to a client's size.
enum class Fit {
    exact,       // the visible frame is the region
    increments,  // the size is the region's, rounded down to whole cells
    fixed,       // a fixed size, kept, at the region's top-left
};

struct Client {
    const char* name;
    // A program to start; empty for a window of our own.
    std::vector<std::string> argv;
    Fit fit;
    // Put into fullscreen before every snap.
    bool fullscreen = false;
};

const std::vector<Client> clients = {
    {"xterm", {"xterm", "-T", "xterm under test", "-geometry", "60x15+200+200"}, Fit::increments},
    // GTK 3 and 4 draw their own decorations, and on a compositing window
    // manager an invisible shadow around them (_GTK_FRAME_EXTENTS).
    {"gtk3", {"gtk3-demo"}, Fit::exact},
    {"gtk4", {"gtk4-demo"}, Fit::exact},
    // Qt 5 asks for static gravity in its size hints.
    {"qt5", {"featherpad"}, Fit::exact},
    {"fixed-size", {}, Fit::fixed},
    {"fullscreen", {}, Fit::exact, true},
};

// Cells where a window manager places a client its own way, checked as such
// (the window must still be left in a usable state: not fullscreen, on its
// monitor).
struct KnownDifference {
    const char* wm;
    const char* client;
    const char* why;
};
const std::vector<KnownDifference> known_differences = {
    {"metacity", "fullscreen",
     "on two monitors, a window made fullscreen on the second monitor is maximized on the first "
     "(where it first appeared) when it leaves fullscreen for a Maximize"},
};

// Panels some window managers draw themselves, along the bottom of the
// primary monitor, reserving their space without a strut (their defaults).
struct OwnPanel {
    const char* wm;
    int bottom;
};
const std::vector<OwnPanel> own_panels = {{"fluxbox", 20}, {"icewm", 26}};

// Window managers whose Maximize does not put the visible frame on the work
// area, and how. There a Maximize is checked only to leave the window
// maximized: it is the window manager's own.
const std::vector<KnownDifference> maximize_differences = {
    {"icewm", "",
     "a maximized window's borders go past the work area's edges, and on the second monitor it "
     "covers a dock's strut"},
};

const KnownDifference* known_difference(std::string_view wm, std::string_view client) {
    for (const auto& d : known_differences) {
        if (wm == d.wm && client == d.client) return &d;
    }
    return nullptr;
}

std::string wm_name() {
    const char* wm = std::getenv("QM_WM");
    return wm != nullptr ? wm : "openbox";
}

std::string text(const std::optional<SnapRect>& r) {
    if (!r) return "gone";
    std::ostringstream out;
    out << r->x << "," << r->y << " " << r->width << "x" << r->height;
    return out.str();
}

void pump_gdk() {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
}

// A window sized in whole character cells (xterm) within `target`: its
// corner on the target's, its size at most one cell short. A maximized one
// may have the spare pixels on either side (kwin centers it).
bool in_whole_cells(const SnapRect& now, const SnapRect& target, const SizeIncrements& cell,
                    bool maximized) {
    const bool sized = now.width <= target.width && now.width > target.width - cell.width &&
                       now.height <= target.height && now.height > target.height - cell.height;
    if (!maximized) return sized && now.x == target.x && now.y == target.y;
    return sized && now.x >= target.x && now.y >= target.y && right_of(now) <= right_of(target) &&
           bottom_of(now) <= bottom_of(target);
}

// Where a window that cannot take the region's size goes: its size within
// its hints' minimum and maximum (`frame` is what its visible frame adds to
// its client size), at the region's top-left, moved back into the work area
// as far as it then reaches past it.
SnapRect within_limits(const SnapRect& region, const XDesktop::SizeLimits& limits,
                       std::pair<int, int> frame, const WorkArea& area) {
    const auto clamp = [](int size, int min, int max) {
        if (max > 0) size = std::min(size, max);
        return std::max(size, min);
    };
    SnapRect r = region;
    r.width = clamp(region.width - frame.first, limits.min_width, limits.max_width) + frame.first;
    r.height =
        clamp(region.height - frame.second, limits.min_height, limits.max_height) + frame.second;
    if (r.x + r.width > area.right) r.x = std::max(area.left, area.right - r.width);
    if (r.y + r.height > area.bottom) r.y = std::max(area.top, area.bottom - r.height);
    return r;
}

// A program started for the run, ended with it.
struct Program {
    pid_t pid = 0;
    ~Program() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
};

// Everything the run shares: the desktop, the reference work areas, the
// programs and their windows.
struct Matrix {
    std::unique_ptr<XDesktop> desktop;
    std::vector<WorkArea> work_areas;                // by monitor, primary first
    std::vector<std::optional<WorkArea>> maximized;  // where Maximize put a window there
    std::map<std::string, Window> windows;
    std::vector<std::unique_ptr<Program>> programs;
    std::vector<Window> own_windows;
};
Matrix* run = nullptr;

bool settle_until(const std::function<bool()>& done, int ms = 5000) {
    return wait_until(done, pump_gdk, std::chrono::milliseconds(ms));
}

// Where the window manager maximizes a plain window on `monitor`: the work
// area it computes itself.
std::optional<WorkArea> maximized_area(XDesktop& desktop, const WorkArea& monitor) {
    const Window probe =
        desktop.create_window("Maximize probe", monitor.left + 100, monitor.top + 100, 300, 200);
    desktop.request_move(probe, monitor.left + 100, monitor.top + 100);
    desktop.request_state(probe, true, "_NET_WM_STATE_MAXIMIZED_HORZ",
                          "_NET_WM_STATE_MAXIMIZED_VERT");
    std::optional<SnapRect> last;
    int stable = 0;
    // Maximized, and the frame unchanged for a while: the window manager has
    // finished with it.
    const bool done = settle_until([&] {
        const auto now = desktop.visible_rect(probe);
        stable = desktop.maximized(probe) && now && now == last ? stable + 1 : 0;
        last = now;
        return stable >= 40;
    });
    desktop.destroy_window(probe);
    if (!done || !last) return std::nullopt;
    return WorkArea{last->x, last->y, last->x + last->width, last->y + last->height};
}

Window start_client(const Client& c) {
    XDesktop& desktop = *run->desktop;
    if (c.argv.empty()) {
        const Window w = desktop.create_window(std::string("Own ") + c.name, 150, 150, 300, 200);
        if (c.fit == Fit::fixed) {
            XSizeHints hints{};
            hints.flags = PMinSize | PMaxSize;
            hints.min_width = hints.max_width = 300;
            hints.min_height = hints.max_height = 200;
            XSetWMNormalHints(desktop.display(), w, &hints);
            XSync(desktop.display(), False);
        }
        run->own_windows.push_back(w);
        return w;
    }
    std::vector<std::string> args = c.argv;
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    auto program = std::make_unique<Program>();
    if (posix_spawnp(&program->pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        return 0;
    }
    const pid_t pid = program->pid;
    run->programs.push_back(std::move(program));
    std::optional<Window> found;
    const bool mapped = settle_until(
        [&] {
            found = c.fit == Fit::increments ? desktop.find_client(c.argv[2])
                                             : desktop.find_client_of(pid);
            return found.has_value();
        },
        30000);
    return mapped ? *found : 0;
}

class WindowManagerMatrix : public ::testing::TestWithParam<Client> {
  protected:
    static void SetUpTestSuite() {
        // The programs draw with software only, quietly.
        setenv("GDK_BACKEND", "x11", 1);
        setenv("GSK_RENDERER", "cairo", 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        setenv("NO_AT_BRIDGE", "1", 1);
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        ASSERT_TRUE(gdk_init_check(nullptr, nullptr)) << "no X display";
        run = new Matrix;
        run->desktop = std::make_unique<XDesktop>();
        XDesktop& desktop = *run->desktop;
        for (const WorkArea& m : desktop.monitors()) {
            run->own_windows.push_back(desktop.create_monitor_dock(m, dock_height));
        }
        const std::string wm = wm_name();
        int panel = 0;
        for (const auto& p : own_panels) {
            if (wm == p.wm) panel = p.bottom;
        }
        for (const WorkArea& m : desktop.monitors()) {
            WorkArea area = m;
            area.top += dock_height;
            if (run->work_areas.empty()) area.bottom -= panel;
            run->work_areas.push_back(area);
            run->maximized.push_back(maximized_area(desktop, m));
        }
        for (const Client& c : clients) run->windows[c.name] = start_client(c);
        // Each made active once: metacity holds the first request for a
        // window that has not had the focus yet to its focus-stealing rules.
        for (const auto& [name, window] : run->windows) {
            desktop.request_activation(window);
            settle_until([&] { return desktop.active_window() == window; }, 1000);
        }
    }

    static void TearDownTestSuite() {
        for (Window w : run->own_windows) run->desktop->destroy_window(w);
        delete run;
        run = nullptr;
    }
};

// The window manager's own Maximize fills each monitor's work area: the
// snaps below are measured against the same area.
TEST_F(WindowManagerMatrix, MaximizeFillsEachMonitorsWorkArea) {
    const std::string wm = wm_name();
    for (std::size_t i = 0; i < run->work_areas.size(); ++i) {
        SCOPED_TRACE("monitor " + std::to_string(i));
        const auto& got = run->maximized[i];
        ASSERT_TRUE(got) << "the window manager did not maximize a window";
        const bool known = std::any_of(maximize_differences.begin(), maximize_differences.end(),
                                       [&](const auto& d) { return wm == d.wm; });
        std::printf("MAXIMIZE %s monitor %zu: %s, work area %s%s\n", wm.c_str(), i,
                    text(rect_of(*got)).c_str(), text(rect_of(run->work_areas[i])).c_str(),
                    known ? " (known to differ)" : "");
        if (!known) {
            EXPECT_EQ(*got, run->work_areas[i]);
        }
    }
}

TEST_P(WindowManagerMatrix, EveryActionLandsTheVisibleFrame) {
    const Client& c = GetParam();
    const std::string wm = wm_name();
    XDesktop& desktop = *run->desktop;
    const Window window = run->windows[c.name];
    ASSERT_NE(window, 0U) << c.name << " did not map a window";

    // The last monitor: the second one on a two-monitor desktop.
    std::size_t on = run->work_areas.size() - 1;
    WorkArea area = run->work_areas[on];
    // Active first, then moved, as a user drags the window they work in
    // (out of a maximized state it may have started in: featherpad does).
    desktop.request_activation(window);
    settle_until([&] { return desktop.active_window() == window; });
    desktop.request_state(window, false, "_NET_WM_STATE_MAXIMIZED_HORZ",
                          "_NET_WM_STATE_MAXIMIZED_VERT");
    settle_until([&] { return !desktop.maximized(window); });
    // A size of our own for programs that start as large as the screen
    // (featherpad), so that every snap has to change it.
    const bool own_size = c.fit == Fit::exact && !c.argv.empty();
    desktop.request_move(window, area.left + 60, area.top + 60, own_size ? 500 : 0,
                         own_size ? 400 : 0);
    ASSERT_TRUE(settle_until([&] {
        const auto r = desktop.visible_rect(window);
        return r && r->x >= area.left && r->x < area.right;
    })) << c.name
        << " not moved onto monitor " << on << ": " << text(desktop.visible_rect(window));

    std::unique_ptr<WindowControl> control = make_window_control();
    const KnownDifference* known = known_difference(wm, c.name);
    const SizeIncrements cell = desktop.size_increments(window);
    const std::pair<int, int> fixed_size{300, 200};
    std::vector<std::string> missed;
    for (const auto& [action, name, action_region] : snap_actions) {
        if (c.fit == Fit::fixed && action == SnapAction::maximize) continue;
        // Asked again now and then: metacity lets the first request for a
        // window just moved to another monitor pass.
        int asked = 0;
        settle_until([&] {
            if (asked++ % 200 == 0) desktop.request_activation(window);
            return desktop.active_window() == window;
        });
        // And drawn as the active window: GTK's shadow is smaller for an
        // inactive one, and a client that changes it while the snap runs is
        // a race of the test's own making, not a user's.
        std::optional<SnapRect> before;
        int steady = 0;
        settle_until([&] {
            const auto now = desktop.visible_rect(window);
            steady = now == before ? steady + 1 : 0;
            before = now;
            return steady >= 100;
        });
        if (c.fullscreen) {
            // Fullscreen, and covering a monitor: the window manager is done
            // with it, as it would be long before a user's next click. Some
            // (metacity) take it to the monitor it first appeared on: the
            // snap then belongs there.
            const auto monitors = desktop.monitors();
            desktop.request_state(window, true, "_NET_WM_STATE_FULLSCREEN");
            settle_until([&] {
                if (!desktop.fullscreen(window)) return false;
                const auto now = desktop.visible_rect(window);
                for (std::size_t i = 0; i < monitors.size(); ++i) {
                    if (now == rect_of(monitors[i])) {
                        on = i;
                        area = run->work_areas[i];
                        return true;
                    }
                }
                return false;
            });
        }
        control->snap_foreground_window(action, gap);

        // Maximize is the window manager's own: the work area, or where it
        // maximizes a plain window where that differs (icewm).
        const SnapRect region =
            action == SnapAction::maximize ? rect_of(area) : snap_layout(action, area, gap).rect;
        SnapRect target = region;
        const bool own_maximize =
            std::any_of(maximize_differences.begin(), maximize_differences.end(),
                        [&](const auto& d) { return wm == d.wm; });
        const auto as_maximize_does = [&] {
            return action == SnapAction::maximize && own_maximize && desktop.maximized(window);
        };
        std::optional<SnapRect> now;
        const auto fits = [&] {
            now = desktop.visible_rect(window);
            if (!now || desktop.fullscreen(window)) return false;
            if (action == SnapAction::maximize && !desktop.maximized(window)) return false;
            if (as_maximize_does()) return true;
            const auto [client_width, client_height] = desktop.client_size(window);
            if (action != SnapAction::maximize && c.fit != Fit::increments) {
                target =
                    within_limits(region, desktop.size_limits(window),
                                  {now->width - client_width, now->height - client_height}, area);
            }
            switch (c.fit) {
                case Fit::exact:
                    return *now == target;
                case Fit::increments:
                    return in_whole_cells(*now, target, cell, action == SnapAction::maximize);
                case Fit::fixed:
                    return *now == target && std::pair{client_width, client_height} == fixed_size;
            }
            return false;
        };
        if (!settle_until(fits, 3000)) {
            std::string state;
            for (const auto& atom : desktop.net_wm_state(window)) state += " " + atom.substr(14);
            const auto [w, h] = desktop.client_size(window);
            missed.push_back(std::string(name) + ": wanted " + text(target) + ", got " + text(now) +
                             " (client " + std::to_string(w) + "x" + std::to_string(h) +
                             "), state" + state +
                             (desktop.active_window() == window ? "" : ", not active"));
        }
    }
    std::printf("CELL %s x %s: %zu missed\n", wm.c_str(), c.name, missed.size());
    if (known != nullptr) {
        std::printf("  known: %s\n", known->why);
        for (const auto& m : missed) std::printf("  %s\n", m.c_str());
        // metacity on a loaded machine now and then ignores every request to
        // leave fullscreen for a while (seen twice in a day of runs beside
        // the whole suite, never in a run alone): a second click must still
        // bring the window out.
        if (desktop.fullscreen(window)) {
            std::printf("  still fullscreen: snapped once more\n");
            control->snap_foreground_window(SnapAction::left_half, gap);
            settle_until([&] { return !desktop.fullscreen(window); }, 3000);
        }
        EXPECT_FALSE(desktop.fullscreen(window));
        return;
    }
    for (const auto& m : missed) ADD_FAILURE() << wm << " x " << c.name << " " << m;
}

INSTANTIATE_TEST_SUITE_P(Clients, WindowManagerMatrix, ::testing::ValuesIn(clients),
                         [](const ::testing::TestParamInfo<Client>& param) {
                             std::string name = param.param.name;
                             for (char& ch : name) {
                                 if (ch == '-') ch = '_';
                             }
                             return name;
                         });

}  // namespace
}  // namespace qm::test
