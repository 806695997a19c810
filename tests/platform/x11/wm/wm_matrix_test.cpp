// The X11 window control on the desktops people run: one window manager per
// run (scripts/with-desktop --wm NAME, which names it in QM_WM), the programs
// people snap, from Debian, and windows of our own, every action, read back
// over a connection of the test's own (x11_desktop.h), never through the
// code under test.
//
// What a snap should give is computed without the code under test: each
// monitor less the 30-pixel dock of ours at its top, less the panel a window
// manager draws itself (`own_panels`). The window manager's own Maximize must
// agree with that, and so must every snap.
//
// Start with the two tables: `clients` (what runs, and what a snap may do to
// its size) and `known_differences` (where a window manager decides
// otherwise, and what is checked there instead).
//
// QM_WM_QUICK_CLIENTS=1 leaves out the programs that take seconds to start
// (Runs::one_monitor): the toolkits' and our own windows still run.
// GoogleTest first: Xlib's macros (None, Bool) would rewrite its names.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gdk/gdk.h>
#include <gdk/gdkx.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform.h"
#include "program_end.h"
#include "snap_layout.h"
#include "x11_desktop.h"

extern char** environ;

namespace qm::test {
namespace {

constexpr std::int32_t gap = 6;
constexpr int dock_height = 30;
// How long a snap the window manager refuses may keep the panel waiting.
constexpr auto refused_snap_limit = std::chrono::milliseconds(1000);

// What a snap may do to a client's size.
enum class Fit {
    exact,       // the visible frame is the region
    increments,  // the size is the region's, rounded down to whole cells
    fixed,       // a fixed size, kept, at the region's top-left
};

// Where a client runs. The programs are slow to start (seconds) and their
// frames are the toolkits' again: they run once per window manager, on one
// monitor, and not under the tiling ones, whose rows (every snap refused)
// learn nothing more from them than from the toolkits' own windows.
enum class Runs {
    everywhere,
    one_monitor,  // under the stacking window managers, on one monitor
};

struct Client {
    const char* name;
    // A program to start, "{dir}" standing for a fresh folder of its own (its
    // profile); empty for a window of our own.
    std::vector<std::string> argv;
    Fit fit;
    // The WM_CLASS class of its main window; the title in argv[2] is looked
    // for instead when null (xterm).
    const char* window_class = nullptr;
    // Put into fullscreen before every snap.
    bool fullscreen = false;
    Runs runs = Runs::everywhere;
    // Fills its fresh profile folder before it starts.
    void (*prepare)(const std::string& dir) = nullptr;
};

void write_file(const std::string& path, std::string_view text) {
    std::ofstream(path) << text;
}

// No network: every request goes to a proxy that refuses at once (the
// discard port of loopback); no first-run pages, no update checks.
void firefox_profile(const std::string& dir) {
    write_file(dir + "/user.js",
               "user_pref(\"network.proxy.type\", 1);\n"
               "user_pref(\"network.proxy.http\", \"127.0.0.1\");\n"
               "user_pref(\"network.proxy.http_port\", 9);\n"
               "user_pref(\"network.proxy.ssl\", \"127.0.0.1\");\n"
               "user_pref(\"network.proxy.ssl_port\", 9);\n"
               "user_pref(\"network.proxy.allow_hijacking_localhost\", true);\n"
               "user_pref(\"browser.shell.checkDefaultBrowser\", false);\n"
               "user_pref(\"browser.startup.homepage_override.mstone\", \"ignore\");\n"
               "user_pref(\"startup.homepage_welcome_url\", \"\");\n"
               "user_pref(\"startup.homepage_welcome_url.additional\", \"\");\n"
               "user_pref(\"browser.aboutwelcome.enabled\", false);\n"
               "user_pref(\"datareporting.policy.dataSubmissionEnabled\", false);\n"
               "user_pref(\"datareporting.policy.firstRunURL\", \"\");\n"
               "user_pref(\"toolkit.telemetry.reportingpolicy.firstRun\", false);\n"
               "user_pref(\"app.update.auto\", false);\n");
}

// No "Tip of the Day" over the document.
void libreoffice_profile(const std::string& dir) {
    mkdir((dir + "/user").c_str(), 0700);
    write_file(dir + "/user/registrymodifications.xcu",
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" "
               "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
               "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
               "<item oor:path=\"/org.openoffice.Office.Common/Misc\"><prop "
               "oor:name=\"ShowTipOfTheDay\" oor:op=\"fuse\"><value>false</value></prop></item>\n"
               "</oor:items>\n");
}

std::vector<std::string> chromium_argv() {
    std::vector<std::string> argv = {"chromium",
                                     "--user-data-dir={dir}",
                                     "--no-first-run",
                                     "--proxy-server=127.0.0.1:9",
                                     "--disable-background-networking",
                                     "--disable-component-update",
                                     "--disable-sync",
                                     "--password-store=basic",
                                     "--disable-gpu"};
    // Chromium will not start as root with its sandbox; users are not root.
    if (geteuid() == 0) argv.emplace_back("--no-sandbox");
    argv.emplace_back("about:blank");
    return argv;
}

const std::vector<Client> clients = {
    {"xterm", {"xterm", "-T", "xterm under test", "-geometry", "60x15+200+200"}, Fit::increments},
    // GTK 3 and 4 draw their own decorations, and on a compositing window
    // manager an invisible shadow around them (_GTK_FRAME_EXTENTS).
    {"gtk3", {"gtk3-demo"}, Fit::exact, "Gtk3-demo"},
    {"gtk4", {"gtk4-demo"}, Fit::exact, "gtk4-demo"},
    // Qt 5 asks for static gravity in its size hints.
    {"qt5", {"featherpad"}, Fit::exact, "FeatherPad"},
    {"fixed-size", {}, Fit::fixed},
    {"fullscreen", {}, Fit::exact, nullptr, true},
    // The programs people snap most, each with a profile of its own.
    {"firefox",
     {"firefox-esr", "--no-remote", "--profile", "{dir}", "about:blank"},
     Fit::exact,
     "firefox-esr",
     false,
     Runs::one_monitor,
     firefox_profile},
    // Chromium draws its own frame, with a shadow of its own.
    {"chromium", chromium_argv(), Fit::exact, "Chromium", false, Runs::one_monitor},
    {"libreoffice",
     {"libreoffice", "--writer", "--norestore", "--nologo", "-env:UserInstallation=file://{dir}"},
     Fit::exact,
     "libreoffice-writer",
     false,
     Runs::one_monitor,
     libreoffice_profile},
    // Without its tool bar and menu bar, which keep the window wider than
    // its size hints say: a program that makes itself larger than it asks
    // to be allowed is larger than a region that small.
    {"emacs",
     {"emacs", "-Q", "--eval", "(progn (tool-bar-mode -1) (menu-bar-mode -1))"},
     Fit::increments,
     "Emacs",
     false,
     Runs::one_monitor},
    {"konsole", {"konsole", "--nofork"}, Fit::exact, "konsole", false, Runs::one_monitor},
    {"xfce4-terminal",
     {"xfce4-terminal", "--disable-server"},
     Fit::increments,
     "Xfce4-terminal",
     false,
     Runs::one_monitor},
};

// Where a window manager decides otherwise, and what is checked there.
enum class Decision {
    // The cell lands the window manager's own way; the window is left out of
    // fullscreen, usable.
    own_way,
    // Its Maximize does not put the visible frame on the work area; it is
    // checked only to leave the window maximized.
    own_maximize,
    // It never lets a window leave Maximize: a snap after "maximize" leaves
    // it maximized, without waiting long.
    stays_maximized,
    // It keeps every window where its tiling puts it: each placement leaves
    // the frame and the state as they were, without waiting long; its
    // Maximize is its own (it may do nothing).
    refused,
    // A tiling window manager that floats this client: placed as anywhere.
    floats,
};

// The first entry that matches counts: a client's own before the window
// manager's entry for every client; an entry without a window manager
// holds under every one.
struct KnownDifference {
    const char* wm;      // "" for every window manager
    const char* client;  // "" for every client
    const char* action;  // "" for every action (the whole cell)
    Decision decision;
    const char* why;
};
const std::vector<KnownDifference> known_differences = {
    {"", "chromium", "left-half out of Maximize", Decision::own_way,
     "now and then, on a loaded machine, Chromium asks to be maximized again after the window "
     "manager took it out of Maximize and the snap placed it (seen on openbox and fluxbox)"},
    {"", "xfce4-terminal", "left-half out of Maximize", Decision::own_way,
     "now and then, on a loaded machine, Xfce Terminal resizes itself to whole cells of its "
     "maximized size after the snap placed it (seen on openbox)"},
    {"enlightenment", "", "left-half out of Maximize", Decision::own_way,
     "now and then it ignores a request to leave Maximize that comes soon after it maximized "
     "the window (more than half the snaps in the bench's quick succession)"},
    {"muffin", "fullscreen", "", Decision::own_way,
     "now and then, on a loaded machine, it ignores a request to leave fullscreen"},
    {"metacity", "fullscreen", "", Decision::own_way,
     "on two monitors, a window made fullscreen on the second monitor is maximized on the first "
     "(where it first appeared) when it leaves fullscreen for a Maximize"},
    {"enlightenment", "fullscreen", "", Decision::own_way,
     "now and then it keeps _NET_WM_STATE_FULLSCREEN on a window it has taken out of "
     "fullscreen and placed or maximized as asked"},
    {"wmaker", "libreoffice", "maximize", Decision::own_way,
     "LibreOffice asks to be put back where it was as soon as it is maximized, and wmaker moves "
     "the maximized window there"},
    {"jwm", "libreoffice", "maximize", Decision::own_way,
     "LibreOffice asks to be put back where it was as soon as it is maximized, and jwm moves the "
     "maximized window there"},
    {"wmaker", "", "maximize", Decision::own_way,
     "on two monitors, its Maximize fills the monitor where the window was before a snap took it "
     "to the other one"},
    {"awesome", "", "maximize", Decision::own_way,
     "on the second monitor its Maximize keeps clear of its own bar only, not of a dock's strut "
     "there"},
    {"icewm", "", "", Decision::own_maximize,
     "a maximized window's borders go past the work area's edges, and on the second monitor it "
     "covers a dock's strut"},
    {"enlightenment", "", "", Decision::own_maximize,
     "its Maximize leaves out its shelf, which reserves its space without a strut or "
     "_NET_WORKAREA that another program could read"},
    {"cwm", "", "", Decision::own_maximize,
     "its Maximize fills the whole monitor, docks included (it keeps no room for struts)"},
    {"awesome", "", "", Decision::stays_maximized,
     "awesome 4.3 drops every request to remove _NET_WM_STATE_MAXIMIZED_*"},
    {"bspwm", "fixed-size", "", Decision::floats, "a window of fixed size floats"},
    {"bspwm", "", "", Decision::refused, "tiling"},
    {"herbstluftwm", "", "", Decision::refused, "tiling"},
    {"dwm", "fixed-size", "", Decision::floats, "a window of fixed size floats"},
    {"dwm", "", "", Decision::refused, "tiling"},
    {"xmonad", "", "", Decision::refused, "tiling, and no _NET_ACTIVE_WINDOW: no window to snap"},
    {"spectrwm", "", "", Decision::refused, "tiling"},
};

std::string wm_name() {
    const char* wm = std::getenv("QM_WM");
    return wm != nullptr ? wm : "openbox";
}

// The window manager's entry for `client` and `action`; an empty action asks
// for the whole cell's.
const KnownDifference* difference(std::string_view client, std::string_view action = "") {
    const std::string wm = wm_name();
    for (const auto& d : known_differences) {
        const std::string_view for_client = d.client;
        const std::string_view for_action = d.action;
        const std::string_view for_wm = d.wm;
        if ((for_wm == wm || for_wm.empty()) && (for_client == client || for_client.empty()) &&
            (for_action == action || for_action.empty())) {
            return &d;
        }
    }
    return nullptr;
}

std::optional<Decision> decision_for(std::string_view client) {
    const KnownDifference* d = difference(client);
    return d != nullptr ? std::optional(d->decision) : std::nullopt;
}

// A tiling window manager: one that refuses placements of the windows it
// tiles.
bool tiling() {
    return decision_for("") == Decision::refused;
}

// Panels some window managers draw themselves, reserving their space
// without a strut (their defaults), on one edge of the primary monitor.
struct OwnPanel {
    const char* wm;
    int bottom;
    int right;
};
const std::vector<OwnPanel> own_panels = {
    {"fluxbox", 20, 0}, {"icewm", 26, 0}, {"jwm", 25, 0}, {"fvwm3", 0, 120}};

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

bool covers(const SnapRect& outer, const SnapRect& inner) {
    return outer.x <= inner.x && outer.y <= inner.y &&
           outer.x + outer.width >= inner.x + inner.width &&
           outer.y + outer.height >= inner.y + inner.height;
}

// A window sized in whole character cells within `target`: its corner on the
// target's, its size at most one cell short. A maximized one may have the
// spare pixels on either side (kwin centers it).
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

// A program started for the run, in a process group of its own (libreoffice
// runs its office in a child process), ended with it.
struct Program {
    pid_t pid = 0;
    ~Program() { end_program(pid, true); }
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
    // Programs this machine does not have (the test roots carry the
    // toolkits' demos only).
    std::set<std::string> not_installed;
    std::map<std::string, Program*> started;  // by client name
    bool two_monitors = false;
    // Whether the window manager names its active window (xmonad's
    // defaults do not).
    bool names_active = true;
    // The slow programs left out (QM_WM_QUICK_CLIENTS=1).
    bool quick_clients = false;
};
Matrix* run = nullptr;

bool runs_here(const Client& c) {
    return c.runs == Runs::everywhere || (!tiling() && !run->two_monitors && !run->quick_clients);
}

bool settle_until(const std::function<bool()>& done, int ms = 5000) {
    return wait_until(done, pump_gdk, std::chrono::milliseconds(ms));
}

// Moves a window's frame, as a user drags it: through the window manager's
// _NET_MOVERESIZE_WINDOW, and where that does nothing, as the client itself
// would ask (a ConfigureRequest). Answers whether `arrived` then holds.
bool move_window(XDesktop& desktop, Window window, int x, int y, int width, int height,
                 const std::function<bool()>& arrived) {
    desktop.request_move(window, x, y, width, height);
    if (settle_until(arrived, 1000)) return true;
    if (width > 0 && height > 0) {
        XMoveResizeWindow(desktop.display(), window, x, y, static_cast<unsigned>(width),
                          static_cast<unsigned>(height));
    } else {
        XMoveWindow(desktop.display(), window, x, y);
    }
    XSync(desktop.display(), False);
    return settle_until(arrived);
}

// Where the window manager maximizes a plain window on `monitor`: the work
// area it computes itself.
std::optional<WorkArea> maximized_area(XDesktop& desktop, const WorkArea& monitor) {
    const Window probe =
        desktop.create_window("Maximize probe", monitor.left + 100, monitor.top + 100, 300, 200);
    const bool moved =
        move_window(desktop, probe, monitor.left + 100, monitor.top + 100, 0, 0, [&] {
            const auto r = desktop.visible_rect(probe);
            return r && r->x >= monitor.left && r->x < monitor.right;
        });
    // Where a user would have it before maximizing: placed, and left there
    // for a moment.
    std::optional<SnapRect> at;
    auto still_since = std::chrono::steady_clock::now();
    settle_until([&] {
        if (desktop.visible_rect(probe) != at) {
            at = desktop.visible_rect(probe);
            still_since = std::chrono::steady_clock::now();
        }
        return std::chrono::steady_clock::now() - still_since > std::chrono::milliseconds(300);
    });
    if (!moved) std::printf("PROBE not moved onto the monitor: at %s\n", text(at).c_str());
    // Managed, as a window a user maximizes is: a request for a window the
    // window manager has not taken on yet is dropped (awesome, busy with
    // the programs starting).
    settle_until([&] {
        const auto managed = desktop.clients();
        return std::find(managed.begin(), managed.end(), probe) != managed.end();
    });
    desktop.request_state(probe, true, "_NET_WM_STATE_MAXIMIZED_HORZ",
                          "_NET_WM_STATE_MAXIMIZED_VERT");
    std::optional<SnapRect> last;
    auto since = std::chrono::steady_clock::now();
    // Maximized, the frame grown to most of the monitor and then unchanged
    // for a while: the window manager has finished with it (awesome sets the
    // state first and the frame a frame later, muffin on a loaded machine
    // many frames later).
    const bool done = settle_until(
        [&] {
            const auto now = desktop.visible_rect(probe);
            const bool grown = now && now->width > (monitor.right - monitor.left) / 2;
            if (!desktop.maximized(probe) || !grown || now != last) {
                last = now;
                since = std::chrono::steady_clock::now();
            }
            return std::chrono::steady_clock::now() - since > std::chrono::milliseconds(150);
        },
        10000);
    desktop.destroy_window(probe);
    if (!done || !last) return std::nullopt;
    return WorkArea{last->x, last->y, last->x + last->width, last->y + last->height};
}

std::string fresh_folder(const std::string& name) {
    const char* home = std::getenv("HOME");
    std::string dir = std::string(home != nullptr ? home : "/tmp") + "/qm-matrix-" + name;
    mkdir(dir.c_str(), 0700);
    return dir;
}

// Starts a client's program; its window is looked for later, once all have
// been started, so that they start side by side.
void spawn_client(const Client& c) {
    if (c.argv.empty()) return;
    const std::string dir = fresh_folder(c.name);
    if (c.prepare != nullptr) c.prepare(dir);
    std::vector<std::string> args = c.argv;
    for (auto& a : args) {
        if (const auto at = a.find("{dir}"); at != std::string::npos) a.replace(at, 5, dir);
    }
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // What it says goes to its folder, shown only when its window never
    // comes.
    posix_spawn_file_actions_t output;
    posix_spawn_file_actions_init(&output);
    const std::string log = dir + "/output.log";
    posix_spawn_file_actions_addopen(&output, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&output, 1, 2);
    posix_spawnattr_t group;
    posix_spawnattr_init(&group);
    posix_spawnattr_setflags(&group, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&group, 0);
    auto program = std::make_unique<Program>();
    if (posix_spawnp(&program->pid, argv[0], &output, &group, argv.data(), environ) == 0) {
        run->started[c.name] = program.get();
        run->programs.push_back(std::move(program));
    } else {
        run->not_installed.insert(c.name);
    }
    posix_spawnattr_destroy(&group);
    posix_spawn_file_actions_destroy(&output);
}

// Whether a program whose window never came has ended; what it said is
// shown either way.
bool ended_at_start(const Client& c) {
    std::ifstream log(fresh_folder(c.name) + "/output.log");
    std::printf("%s mapped no window; it said:\n%s\n", c.name,
                std::string(std::istreambuf_iterator<char>(log), {}).c_str());
    const auto program = run->started.find(c.name);
    if (program == run->started.end() || program->second->pid <= 0) return false;
    if (waitpid(program->second->pid, nullptr, WNOHANG) != program->second->pid) return false;
    kill(-program->second->pid, SIGTERM);  // what it started, if anything
    program->second->pid = 0;              // reaped
    return true;
}

Window own_window(const Client& c) {
    XDesktop& desktop = *run->desktop;
    // Of fixed size from the start: a window manager decides how to manage
    // a window (tiled or floating) as it maps it.
    const Window w = desktop.create_window(std::string("Own ") + c.name, 150, 150, 300, 200,
                                           c.fit == Fit::fixed);
    run->own_windows.push_back(w);
    return w;
}

// A viewable window of class `res_class` among the root's children and
// theirs (a window manager's frames), not a transient one.
std::optional<Window> find_mapped_of_class(Display* x, Window parent, const char* res_class,
                                           int depth) {
    Window root = 0;
    Window up = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(x, parent, &root, &up, &children, &count) == 0) return std::nullopt;
    std::optional<Window> found;
    for (unsigned i = 0; i < count && !found; ++i) {
        XWindowAttributes a{};
        if (XGetWindowAttributes(x, children[i], &a) == 0 || a.map_state != IsViewable) continue;
        XClassHint hint{};
        if (XGetClassHint(x, children[i], &hint) != 0) {
            const bool match =
                hint.res_class != nullptr && std::string_view(hint.res_class) == res_class;
            XFree(hint.res_name);
            XFree(hint.res_class);
            Window owner = 0;
            if (match && XGetTransientForHint(x, children[i], &owner) == 0) found = children[i];
        }
        if (!found && depth > 1) found = find_mapped_of_class(x, children[i], res_class, depth - 1);
    }
    if (children != nullptr) XFree(children);
    return found;
}

std::optional<Window> find_window(const Client& c) {
    XDesktop& desktop = *run->desktop;
    if (c.window_class == nullptr) return desktop.find_client(c.argv[2]);
    if (auto listed = desktop.find_client_of_class(c.window_class)) return listed;
    // pekwm leaves Firefox's window out of _NET_CLIENT_LIST, though it
    // manages it (in a frame of its own) and names it active.
    return find_mapped_of_class(desktop.display(), DefaultRootWindow(desktop.display()),
                                c.window_class, 2);
}

// The desktop and the programs, set up once for the whole run (the Maximize
// check and the cells share them; programs are slow to start).
class MatrixEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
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
        run->two_monitors = desktop.monitors().size() > 1;
        run->names_active = desktop.supports("_NET_ACTIVE_WINDOW");
        const char* quick = std::getenv("QM_WM_QUICK_CLIENTS");
        run->quick_clients = quick != nullptr && std::string_view(quick) == "1";
        for (const Client& c : clients) {
            if (runs_here(c)) spawn_client(c);
        }
        for (const WorkArea& m : desktop.monitors()) {
            run->own_windows.push_back(desktop.create_monitor_dock(m, dock_height));
        }
        const std::string wm = wm_name();
        OwnPanel panel{"", 0, 0};
        for (const auto& p : own_panels) {
            if (wm == p.wm) panel = p;
        }
        for (const WorkArea& m : desktop.monitors()) {
            WorkArea area = m;
            area.top += dock_height;
            if (run->work_areas.empty()) {
                area.bottom -= panel.bottom;
                area.right -= panel.right;
            }
            run->work_areas.push_back(area);
            if (!tiling()) run->maximized.push_back(maximized_area(desktop, m));
        }
        for (const Client& c : clients) {
            if (!runs_here(c) || run->not_installed.count(c.name) != 0) continue;
            if (c.argv.empty()) {
                run->windows[c.name] = own_window(c);
                continue;
            }
            std::optional<Window> found;
            const auto mapped = [&] { return (found = find_window(c)).has_value(); };
            if (!settle_until(mapped, 60000) && ended_at_start(c)) {
                // Once more: LibreOffice, started while the machine is busy,
                // now and then dies of an X error of its own before it maps.
                spawn_client(c);
                settle_until(mapped, 60000);
            }
            run->windows[c.name] = found.value_or(0);
        }
        // Each made active once: metacity holds the first request for a
        // window that has not had the focus yet to its focus-stealing rules.
        for (const auto& [name, window] : run->windows) {
            desktop.request_activation(window);
            if (run->names_active) {
                settle_until([&] { return desktop.active_window() == window; }, 1000);
            }
        }
    }

    void TearDown() override {
        if (run == nullptr) return;
        for (Window w : run->own_windows) run->desktop->destroy_window(w);
        delete run;
        run = nullptr;
    }
};
const auto* const matrix_environment = ::testing::AddGlobalTestEnvironment(new MatrixEnvironment);

class WindowManagerMatrix : public ::testing::TestWithParam<Client> {};

// The window manager's own Maximize fills each monitor's work area: the
// snaps below are measured against the same area.
TEST_F(WindowManagerMatrix, MaximizeFillsEachMonitorsWorkArea) {
    const std::string wm = wm_name();
    if (tiling()) GTEST_SKIP() << wm << " tiles: " << difference("")->why;
    for (std::size_t i = 0; i < run->work_areas.size(); ++i) {
        SCOPED_TRACE("monitor " + std::to_string(i));
        const auto& got = run->maximized[i];
        ASSERT_TRUE(got) << "the window manager did not maximize a window";
        // Any client's known difference in Maximize counts for the probe.
        const KnownDifference* d = difference("", "maximize");
        const bool known = d != nullptr && (d->decision == Decision::own_maximize ||
                                            d->decision == Decision::own_way);
        std::printf("MAXIMIZE %s monitor %zu: %s, work area %s%s\n", wm.c_str(), i,
                    text(rect_of(*got)).c_str(), text(rect_of(run->work_areas[i])).c_str(),
                    known ? " (known to differ)" : "");
        if (!known) {
            EXPECT_EQ(*got, run->work_areas[i]);
        }
    }
}

// One cell: a client under the window manager, every action on every
// monitor, each checked as the table says.
class Cell {
  public:
    explicit Cell(const Client& c)
        : c_(c),
          desktop_(*run->desktop),
          window_(run->windows[c.name]),
          decision_(decision_for(c.name)),
          control_(make_window_control()),
          cell_(desktop_.size_increments(window_)) {}

    // Puts the window on monitor `on`, as a user drags the window they work
    // in (out of a maximized state it may have started in: featherpad does).
    ::testing::AssertionResult bring_to(std::size_t on) {
        on_ = on;
        area_ = run->work_areas[on];
        activate();
        if (tiling()) return ::testing::AssertionSuccess();
        desktop_.request_state(window_, false, "_NET_WM_STATE_MAXIMIZED_HORZ",
                               "_NET_WM_STATE_MAXIMIZED_VERT");
        settle_until([&] { return !desktop_.maximized(window_); }, 1000);
        // A size of our own for programs that start as large as the screen
        // (featherpad), so that every snap has to change it.
        const bool own_size = c_.fit == Fit::exact && !c_.argv.empty();
        const bool moved = move_window(desktop_, window_, area_.left + 60, area_.top + 60,
                                       own_size ? 500 : 0, own_size ? 400 : 0, [&] {
                                           const auto r = desktop_.visible_rect(window_);
                                           return r && r->x >= area_.left && r->x < area_.right;
                                       });
        if (moved) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << c_.name << " not moved onto monitor " << on << ": "
                                             << text(desktop_.visible_rect(window_));
    }

    // Snaps once and checks the result; a miss is kept for the report.
    void snap(SnapAction action, std::string_view name) {
        // Still the active one as the snap starts: enlightenment now and then
        // gives the focus back to a window active earlier while the test
        // readies this one.
        bool ready = false;
        for (int attempt = 0; attempt < 3 && !ready; ++attempt) {
            ready = prepare() && (!run->names_active || desktop_.active_window() == window_);
        }
        if (!ready) {
            missed_.push_back(std::string(name) + ": the window manager did not activate it");
            return;
        }
        const auto frame_before = desktop_.visible_rect(window_);
        const bool maximized_before = desktop_.maximized(window_);
        const bool fullscreen_before = desktop_.fullscreen(window_);
        const auto started = std::chrono::steady_clock::now();
        control_->snap_foreground_window(action, gap);
        const auto took = std::chrono::steady_clock::now() - started;
        slowest_ = std::max(slowest_, took);
        if (decision_ == Decision::refused && action == SnapAction::maximize) {
            check_quick(name, took);
            return;
        }
        if (decision_ == Decision::refused ||
            (decision_ == Decision::stays_maximized && maximized_before)) {
            check_left_as_it_was(name, frame_before, maximized_before, fullscreen_before);
            check_quick(name, took);
            return;
        }
        const bool fitted = settle_until([&] { return fits(action); }, 3000);
        // The window is where the window manager maximized it: the next
        // snap is for that monitor.
        if (action == SnapAction::maximize) follow_to_its_monitor();
        if (fitted) return;
        const KnownDifference* known = difference(c_.name, name);
        if (known != nullptr && known->decision == Decision::own_way) {
            known_missed_.push_back(miss_text(name) + "\n    known: " + known->why);
        } else {
            missed_.push_back(miss_text(name));
        }
    }

    // Prints the cell's line and reports its misses as the table says.
    void report() {
        const std::string wm = wm_name();
        std::printf("CELL %s x %s: %zu missed, slowest snap %lld ms\n", wm.c_str(), c_.name,
                    missed_.size(),
                    static_cast<long long>(
                        std::chrono::duration_cast<std::chrono::milliseconds>(slowest_).count()));
        for (const auto& m : known_missed_) std::printf("  %s\n", m.c_str());
        if (decision_ == Decision::own_way) {
            std::printf("  known: %s\n", difference(c_.name)->why);
            for (const auto& m : missed_) std::printf("  %s\n", m.c_str());
            // metacity on a loaded machine now and then ignores every request
            // to leave fullscreen for a while (seen twice in a day of runs
            // beside the whole suite, never in a run alone): a second click
            // must still bring the window out.
            if (desktop_.fullscreen(window_)) {
                std::printf("  still fullscreen: snapped once more\n");
                control_->snap_foreground_window(SnapAction::left_half, gap);
                settle_until([&] { return !desktop_.fullscreen(window_); }, 3000);
            }
            EXPECT_FALSE(desktop_.fullscreen(window_));
            return;
        }
        if (decision_) std::printf("  known: %s\n", difference(c_.name)->why);
        for (const auto& m : missed_) ADD_FAILURE() << wm << " x " << c_.name << " " << m;
    }

  private:
    // Answers whether the window manager made the window active. The
    // pointer goes over the window too, as a user's would: where the focus
    // follows the pointer (cwm, pekwm, enlightenment's default) a window
    // active with the pointer elsewhere loses the focus to the window under
    // the pointer, and dwm takes no request to activate a window at all.
    bool activate() {
        if (!run->names_active) return true;
        if (const auto r = desktop_.visible_rect(window_)) {
            park_pointer(r->x + r->width / 2, r->y + r->height / 2);
        }
        // Asked again now and then: metacity lets the first request for a
        // window just moved to another monitor pass, fvwm3 now and then a
        // request for a Qt window.
        int asked = 0;
        return settle_until([&] {
            if (asked++ % 100 == 0) desktop_.request_activation(window_);
            return desktop_.active_window() == window_;
        });
    }

    void follow_to_its_monitor() {
        const auto r = desktop_.visible_rect(window_);
        if (!r) return;
        const int x = r->x + r->width / 2;
        const int y = r->y + r->height / 2;
        const auto monitors = desktop_.monitors();
        for (std::size_t i = 0; i < monitors.size(); ++i) {
            const WorkArea& m = monitors[i];
            if (x >= m.left && x < m.right && y >= m.top && y < m.bottom) {
                on_ = i;
                area_ = run->work_areas[i];
            }
        }
    }

    void park_pointer(int x, int y) {
        Window root = 0;
        Window child = 0;
        int at_x = 0;
        int at_y = 0;
        int ignored = 0;
        unsigned mask = 0;
        XQueryPointer(desktop_.display(), DefaultRootWindow(desktop_.display()), &root, &child,
                      &at_x, &at_y, &ignored, &ignored, &mask);
        if (at_x == x && at_y == y) return;
        XWarpPointer(desktop_.display(), 0, DefaultRootWindow(desktop_.display()), 0, 0, 0, 0, x,
                     y);
        XSync(desktop_.display(), False);
    }

    // Active, drawn as the active window (GTK's shadow is smaller for an
    // inactive one, and a client that changes it while the snap runs is a
    // race of the test's own making, not a user's), and fullscreen where the
    // client is. False when the window never became active: a snap then
    // would move another window.
    bool prepare() {
        if (!activate()) return false;
        std::optional<SnapRect> before;
        int steady = 0;
        settle_until([&] {
            const auto now = desktop_.visible_rect(window_);
            steady = now == before ? steady + 1 : 0;
            before = now;
            return steady >= 50;
        });
        // Where no window is named active no snap takes one (xmonad's
        // defaults, which have no fullscreen either).
        if (!c_.fullscreen || !run->names_active) return true;
        // Fullscreen, and covering a monitor (awesome keeps its title bar
        // above the monitor's top): the window manager is done
        // with it, as it would be long before a user's next click. Some
        // (metacity) take it to the monitor it first appeared on: the snap
        // then belongs there.
        const auto monitors = desktop_.monitors();
        desktop_.request_state(window_, true, "_NET_WM_STATE_FULLSCREEN");
        const bool covering = settle_until([&] {
            if (!desktop_.fullscreen(window_)) return false;
            const auto now = desktop_.visible_rect(window_);
            if (!now) return false;
            for (std::size_t i = 0; i < monitors.size(); ++i) {
                if (covers(*now, rect_of(monitors[i]))) {
                    on_ = i;
                    area_ = run->work_areas[i];
                    return true;
                }
            }
            return false;
        });
        if (!covering) {
            std::printf("  fullscreen: %s, %s\n", text(desktop_.visible_rect(window_)).c_str(),
                        desktop_.fullscreen(window_) ? "fullscreen" : "not fullscreen");
        }
        return true;
    }

    // Maximize is the window manager's own: the work area, or where it
    // maximizes a plain window where that differs (icewm).
    bool fits(SnapAction action) {
        const SnapRect region =
            action == SnapAction::maximize ? rect_of(area_) : snap_layout(action, area_, gap).rect;
        target_ = region;
        now_ = desktop_.visible_rect(window_);
        if (!now_ || desktop_.fullscreen(window_)) return false;
        if (action == SnapAction::maximize) {
            if (!desktop_.maximized(window_)) return false;
            if (decision_ == Decision::own_maximize) return true;
        }
        const auto [client_width, client_height] = desktop_.client_size(window_);
        if (action != SnapAction::maximize) {
            target_ =
                within_limits(region, desktop_.size_limits(window_),
                              {now_->width - client_width, now_->height - client_height}, area_);
        }
        switch (c_.fit) {
            case Fit::exact:
                return *now_ == target_;
            case Fit::increments:
                return in_whole_cells(*now_, target_, cell_, action == SnapAction::maximize);
            case Fit::fixed:
                return *now_ == target_ && std::pair{client_width, client_height} == fixed_size;
        }
        return false;
    }

    void check_left_as_it_was(std::string_view name, const std::optional<SnapRect>& frame,
                              bool maximized, bool fullscreen) {
        // Time for what the window manager might still do with the requests.
        settle_until([] { return false; }, 100);
        const auto now = desktop_.visible_rect(window_);
        std::string wrong;
        if (!within_a_cell(now, frame)) {
            wrong += " moved from " + text(frame) + " to " + text(now) + ";";
        }
        if (desktop_.fullscreen(window_) != fullscreen) wrong += " fullscreen changed;";
        if (desktop_.maximized(window_) != maximized) wrong += " maximized changed;";
        if (!wrong.empty()) missed_.push_back(std::string(name) + ": not left as it was:" + wrong);
    }

    // The same frame; for a window sized in whole cells, each edge within a
    // cell of where it was: herbstluftwm lays a tile out again when asked to
    // move the window in it, and rounds to the window's cells its own way.
    bool within_a_cell(const std::optional<SnapRect>& now, const std::optional<SnapRect>& was) {
        if (now == was) return true;
        if (!now || !was || c_.fit != Fit::increments) return false;
        const SizeIncrements cell = desktop_.size_increments(window_);
        const int slack = std::max(cell.width, cell.height);
        const auto near = [&](int a, int b) { return std::abs(a - b) <= slack; };
        return near(now->x, was->x) && near(now->y, was->y) &&
               near(now->x + now->width, was->x + was->width) &&
               near(now->y + now->height, was->y + was->height);
    }

    void check_quick(std::string_view name, std::chrono::steady_clock::duration took) {
        if (took <= refused_snap_limit) return;
        missed_.push_back(
            std::string(name) + ": took " +
            std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()) +
            " ms");
    }

    std::string miss_text(std::string_view name) {
        std::string state;
        for (const auto& atom : desktop_.net_wm_state(window_)) state += " " + atom.substr(14);
        const auto [w, h] = desktop_.client_size(window_);
        return std::string(name) + " on monitor " + std::to_string(on_) + ": wanted " +
               text(target_) + ", got " + text(now_) + " (client " + std::to_string(w) + "x" +
               std::to_string(h) + "), state" + state +
               (desktop_.active_window() == window_ ? "" : ", not active");
    }

    static constexpr std::pair<int, int> fixed_size{300, 200};
    const Client& c_;
    XDesktop& desktop_;
    Window window_;
    std::optional<Decision> decision_;
    std::unique_ptr<WindowControl> control_;
    SizeIncrements cell_;
    std::size_t on_ = 0;
    WorkArea area_{};
    SnapRect target_{};
    std::optional<SnapRect> now_;
    std::vector<std::string> missed_;
    std::vector<std::string> known_missed_;
    std::chrono::steady_clock::duration slowest_{};
};

// Every placement on each monitor, the primary first; on the monitor done
// last (the second on a two-monitor desktop, where the window was taken by
// the snaps), then Maximize and a snap out of it (a window of fixed size is
// not maximized).
TEST_P(WindowManagerMatrix, EveryActionLandsTheVisibleFrame) {
    const Client& c = GetParam();
    if (!runs_here(c)) {
        GTEST_SKIP() << c.name << " runs under the stacking window managers, on one monitor"
                     << (run->quick_clients ? ", and not with QM_WM_QUICK_CLIENTS=1" : "");
    }
    if (run->not_installed.count(c.name) != 0) GTEST_SKIP() << c.argv[0] << " is not installed";
    ASSERT_NE(run->windows[c.name], 0U) << c.name << " did not map a window";
    Cell cell(c);
    std::vector<std::size_t> order;
    for (std::size_t m = 0; m < run->work_areas.size(); ++m) order.push_back(m);
    // A tiling window manager puts the window where it wants: one pass.
    if (tiling()) order.resize(1);
    for (const std::size_t m : order) {
        ASSERT_TRUE(cell.bring_to(m));
        for (const auto& [action, name, region] : snap_actions) {
            if (action != SnapAction::maximize) cell.snap(action, name);
        }
    }
    if (c.fit != Fit::fixed) cell.snap(SnapAction::maximize, "maximize");
    cell.snap(SnapAction::left_half, "left-half out of Maximize");
    cell.report();
}

// Failures name the client, not its bytes.
void PrintTo(const Client& c, std::ostream* out) {
    *out << c.name;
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
