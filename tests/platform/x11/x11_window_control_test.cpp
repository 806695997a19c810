// The X11 window control on a real desktop: Xvfb with openbox, started for
// this test by scripts/with-desktop. The windows snapped are this test's own client
// windows and xterm's; what the window manager made of each request is read
// back over a separate X connection (x11_desktop.h), never through GDK's,
// which the code under test uses.
//
// The test process plays the shell: GDK is initialised, and between requests
// GDK's events are pumped as the shell's main loop would (and, in one test,
// are not).
//
// The backend contract (tests/platform/contract) runs here too, at the end:
// what every window control keeps is checked there, what is particular to
// X11 (docks and work areas, size increments, monitors, titles as X
// properties, hostile clients) here.
// GoogleTest first: Xlib's macros (None, Bool) would rewrite its names.
#include <gtest/gtest.h>

#include "backend_contract.h"

#include <X11/Xatom.h>
#include <X11/Xlib-xcb.h>
#include <X11/Xutil.h>
#include <dlfcn.h>
#include <gdk/gdk.h>
#include <gdk/gdkx.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "commands.h"
#include "gtk_client_window.h"
#include "platform.h"
#include "program_end.h"
#include "snap_layout.h"
#include "x11_desktop.h"
#include "x_property.h"

extern char** environ;

// Every error trap the code under test pushes on GDK's display, counted on
// its way to GDK's own function (this definition takes the calls of the
// statically linked window control).
namespace {
int traps_pushed = 0;
}  // namespace

extern "C" void gdk_x11_display_error_trap_push(GdkDisplay* display) {
    using Push = void (*)(GdkDisplay*);
    static const auto gdk_push =
        reinterpret_cast<Push>(dlsym(RTLD_NEXT, "gdk_x11_display_error_trap_push"));
    ++traps_pushed;
    gdk_push(display);
}

namespace qm::test {
namespace {

constexpr std::int32_t gap = 6;

// GDK on the test's display, for the window control of every test here.
class GdkOnTheDisplay final : public ::testing::Environment {
  public:
    void SetUp() override { ASSERT_TRUE(gdk_init_check(nullptr, nullptr)) << "no X display"; }
};

void pump_gdk() {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
}

class X11WindowControlTest : public ::testing::Test {
  protected:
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
        return wait_until([&] { return desktop_->visible_rect(window) == target; }, pump_gdk);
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
    for (const auto& [action, name, region] : snap_actions) {
        SCOPED_TRACE(std::string(name));
        EXPECT_TRUE(snap_and_wait(window, action, area))
            << "frame at " << describe(desktop_->visible_rect(window)) << ", state "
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
        ~Reaper() { end_program(pid); }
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
    for (const auto& [action, name, region] : snap_actions) {
        SCOPED_TRACE(std::string(name));
        control_->snap_foreground_window(action, gap);
        if (action == SnapAction::maximize) {
            EXPECT_TRUE(wait_until([&] { return desktop_->maximized(window); }, pump_gdk));
            settle();
            continue;
        }
        const SnapRect target = snap_layout(action, area, gap).rect;
        auto fits = [&] {
            const auto r = desktop_->visible_rect(window);
            return r && r->x == target.x && r->y == target.y && r->width <= target.width &&
                   r->width > target.width - cell.width && r->height <= target.height &&
                   r->height > target.height - cell.height;
        };
        EXPECT_TRUE(wait_until(fits, pump_gdk)) << "target " << describe(target) << ", frame at "
                                                << describe(desktop_->visible_rect(window))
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

int traps_during(const std::function<void()>& work) {
    const int before = traps_pushed;
    work();
    return traps_pushed - before;
}

// The page asks for the title every 2 s, and the active window and its name
// are mostly the same as last time: then the answer comes from memory, with
// no request to the server (counted on GDK's connection, the one between
// Quiltmark and the server) and no error trap (GDK keeps an ignored one
// until a later request, so one per poll would pile up). The server's word
// that something changed -- a rename, another active window, the window
// closed -- is heard also while the main loop has not run, and the next read
// is the new state.
TEST_F(X11WindowControlTest, TitleComesFromMemoryUntilTheServerSaysItChanged) {
    const Window first = make_window("First window");
    activate(first);
    std::string title;
    const auto read = [&] { title = active_window_text(control_->foreground_window_title()); };
    read();
    EXPECT_EQ(title, "First window");
    for (int poll = 0; poll < 3; ++poll) {
        EXPECT_EQ(requests_during(read), 0U);
        EXPECT_EQ(traps_during(read), 0);
        EXPECT_EQ(title, "First window");
        pump_gdk();
    }

    desktop_->set_name(first, "First window, renamed");
    XSync(desktop_->display(), False);
    EXPECT_GT(traps_during(read), 0);  // no main loop turn in between: a read, trapped
    EXPECT_EQ(title, "First window, renamed");
    EXPECT_EQ(requests_during(read), 0U);
    pump_gdk();  // GDK's own turn with the same events asks for nothing more
    EXPECT_EQ(requests_during(read), 0U);

    const Window second = make_window("Second window");
    activate(second);
    read();
    EXPECT_EQ(title, "Second window");
    EXPECT_EQ(requests_during(read), 0U);
    desktop_->set_name(first, "Not active, renamed");  // not the active window: no read
    XSync(desktop_->display(), False);
    EXPECT_EQ(requests_during(read), 0U);

    desktop_->destroy_window(second);
    ASSERT_TRUE(wait_until([&] { return desktop_->active_window() != second; }, nullptr));
    read();
    const auto now = desktop_->active_window();
    EXPECT_EQ(title, now ? desktop_->name(*now).value_or(std::string(no_active_window))
                         : std::string(no_active_window));
    EXPECT_EQ(requests_during(read), 0U);
}

// A hundred changes in about a second -- renames of the active window and of
// the one before, and the focus going back and forth -- with the page's polls
// among them, some with a main loop turn and some without. After the last
// change, the answer is what the server holds.
TEST_F(X11WindowControlTest, RapidChangesLeaveNoStaleTitle) {
    const std::array<Window, 2> windows = {make_window("Rapid 0"), make_window("Rapid 1")};
    activate(windows[0]);
    std::string title;
    const auto read = [&] { title = active_window_text(control_->foreground_window_title()); };
    Window wanted = windows[0];
    for (int change = 0; change < 100; ++change) {
        const Window window = windows[static_cast<std::size_t>(change % 2)];
        if (change % 3 == 0) {
            wanted = window;
            desktop_->request_activation(window);
        } else {
            desktop_->set_name(window, "Rapid " + std::to_string(change));
        }
        if (change % 4 == 0) read();
        if (change % 8 == 0) pump_gdk();
        wait_until([] { return false; }, nullptr, std::chrono::milliseconds(8));
    }
    ASSERT_TRUE(wait_until([&] { return desktop_->active_window() == wanted; }, nullptr));
    XSync(desktop_->display(), False);
    read();
    EXPECT_EQ(title, desktop_->name(wanted).value_or("gone"));
    // And once more with the window already followed: a rename right after a
    // poll is the next poll's answer.
    desktop_->set_name(wanted, "Rapid, the last change");
    XSync(desktop_->display(), False);
    read();
    EXPECT_EQ(title, "Rapid, the last change");
    pump_gdk();
    EXPECT_EQ(requests_during(read), 0U);
    EXPECT_EQ(title, desktop_->name(wanted).value_or("gone"));
}

// Following the active window selects events on it over GDK's connection;
// leaving it gives back what was there: nothing on a foreign window, GDK's
// own selection on one of GDK's windows (which also may be active: the
// panel itself), whose renames are heard as well.
TEST_F(X11WindowControlTest, FollowingTheActiveWindowLeavesEventMasksAsTheyWere) {
    Display* gdk_x = gdk_x11_display_get_xdisplay(gdk_display_get_default());
    const auto own_mask = [&](Window window) {
        XWindowAttributes attributes{};
        XGetWindowAttributes(gdk_x, window, &attributes);
        return attributes.your_event_mask;
    };
    GdkWindowAttr attributes{};
    attributes.window_type = GDK_WINDOW_TOPLEVEL;
    attributes.wclass = GDK_INPUT_OUTPUT;
    attributes.x = 260;
    attributes.y = 200;
    attributes.width = 240;
    attributes.height = 160;
    attributes.title = const_cast<char*>("GDK's own window");
    GdkWindow* own = gdk_window_new(nullptr, &attributes, GDK_WA_X | GDK_WA_Y | GDK_WA_TITLE);
    gdk_window_show(own);
    pump_gdk();
    const Window own_id = gdk_x11_window_get_xid(own);
    const long gdk_mask = own_mask(own_id);

    const Window foreign = make_window("Foreign window");
    activate(foreign);
    EXPECT_EQ(active_window_text(control_->foreground_window_title()), "Foreign window");
    EXPECT_NE(own_mask(foreign), 0L) << "the active window is not followed";

    activate(own_id);
    EXPECT_EQ(active_window_text(control_->foreground_window_title()), "GDK's own window");
    EXPECT_EQ(own_mask(foreign), 0L) << "the window left behind still sends its events";
    gdk_window_set_title(own, "GDK's own window, renamed");
    XSync(gdk_x, False);
    EXPECT_EQ(active_window_text(control_->foreground_window_title()), "GDK's own window, renamed");

    activate(foreign);
    EXPECT_EQ(active_window_text(control_->foreground_window_title()), "Foreign window");
    EXPECT_EQ(own_mask(own_id), gdk_mask) << "GDK's selection on its window was changed";
    gdk_window_destroy(own);
    pump_gdk();
}

struct TitleCase {
    const char* label;
    std::optional<std::string> title;
    std::string expected;
};

TEST_F(X11WindowControlTest, TitlesComeBackWholeOrCappedLikeTheWindowsRead) {
    const std::string emoji = "\xF0\x9F\x98\x80";  // U+1F600, two UTF-16 units
    const std::vector<TitleCase> cases = {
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

// Titles as other programs really set them, and as a hostile one could: far
// past any cap, not UTF-8, with a NUL inside, or only in the old WM_NAME, in
// Latin-1 or compound text (which Xlib converts). The title is always capped
// and well-formed UTF-8, and a huge one costs no more than one capped read.
struct RawName {
    const char* property;  // "_NET_WM_NAME" or "WM_NAME"
    const char* type;      // "UTF8_STRING", "STRING", "COMPOUND_TEXT"
    std::string bytes;
};

struct HostileTitleCase {
    const char* label;
    std::vector<RawName> names;
    std::string expected;
};

// Sets a property of any size: in parts of 1 MiB, which every server takes
// in one request.
void set_name(Display* x, Window window, const RawName& name) {
    const Atom property = XInternAtom(x, name.property, False);
    const Atom type = XInternAtom(x, name.type, False);
    constexpr std::size_t part = 1u << 20;
    std::size_t at = 0;
    do {
        const std::size_t size = std::min(part, name.bytes.size() - at);
        XChangeProperty(x, window, property, type, 8, at == 0 ? PropModeReplace : PropModeAppend,
                        reinterpret_cast<const unsigned char*>(name.bytes.data() + at),
                        static_cast<int>(size));
        at += size;
    } while (at < name.bytes.size());
    XSync(x, False);
}

TEST_F(X11WindowControlTest, HostileTitlesComeBackCappedAndWellFormed) {
    const std::string fffd = "\xEF\xBF\xBD";
    const std::string mib(1u << 20, 'q');
    const std::string sixteen_mib(16u << 20, 'q');
    const std::string capped(255, 'q');
    // "Grüße" in compound text: Latin-1's right half is designated at the
    // start (ESC - A), so its bytes are those of Latin-1.
    const std::string compound =
        "\x1B-AGr\xFC\xDF"
        "e";
    const std::vector<HostileTitleCase> cases = {
        {"1 MiB", {{"_NET_WM_NAME", "UTF8_STRING", mib}}, capped},
        {"16 MiB", {{"_NET_WM_NAME", "UTF8_STRING", sixteen_mib}}, capped},
        {"16 MiB in WM_NAME only", {{"WM_NAME", "STRING", sixteen_mib}}, capped},
        {"invalid UTF-8",
         {{"_NET_WM_NAME", "UTF8_STRING",
           "a\xFF\xC0\xAF"
           "b\xE2\x82"}},
         "a" + fffd + fffd + fffd + "b" + fffd},
        {"NUL inside",
         {{"_NET_WM_NAME", "UTF8_STRING", std::string("ab\0cd", 5)}},
         std::string("ab\0cd", 5)},
        {"Latin-1 in WM_NAME",
         {{"WM_NAME", "STRING", "Caf\xE9 cr\xE8me"}},
         "Caf\xC3\xA9 cr\xC3\xA8me"},
        {"compound text in WM_NAME",
         {{"WM_NAME", "COMPOUND_TEXT", compound}},
         "Gr\xC3\xBC\xC3\x9F"
         "e"},
        {"markup, as it stands",
         {{"_NET_WM_NAME", "UTF8_STRING", "<b>x</b> &amp;"}},
         "<b>x</b> &amp;"},
    };
    // Never mapped, and named as the window manager's word: the window
    // manager's own reading of a 16 MiB name is not what is tested here.
    Display* x = desktop_->display();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const Window window = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 50, 50, 0, 0, 0);
        for (const RawName& name : c.names) set_name(x, window, name);
        desktop_->overwrite_active_window(window);
        EXPECT_EQ(active_window_text(control_->foreground_window_title()), c.expected);
        // Again: the second read takes the path of an unchanged window.
        EXPECT_EQ(active_window_text(control_->foreground_window_title()), c.expected);
        XDestroyWindow(x, window);
    }
}

// _NET_ACTIVE_WINDOW is the window manager's word, and another client can
// write anything there: a window that never existed, the root, a window the
// window manager does not manage (override-redirect), or a value of the wrong
// type or format, or none. Each reads as what it is, every command is
// answered, and nothing is moved.
struct ActiveWindowCase {
    const char* label;
    std::function<void(Display*, Window root, Window unmanaged)> write;
    std::string expected_title;
};

void write_active(Display* x, Window root, Atom type, int format, const void* data, int items) {
    XChangeProperty(x, root, XInternAtom(x, "_NET_ACTIVE_WINDOW", False), type, format,
                    PropModeReplace, static_cast<const unsigned char*>(data), items);
    XSync(x, False);
}

TEST_F(X11WindowControlTest, ActiveWindowPropertyOfAnyKindIsAbsorbed) {
    // Left alone by the window manager, but a real window with a name.
    Display* x = desktop_->display();
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    const Window unmanaged =
        XCreateWindow(x, DefaultRootWindow(x), 40, 40, 120, 90, 0, CopyFromParent, InputOutput,
                      nullptr, CWOverrideRedirect, &attributes);
    XStoreName(x, unmanaged, "Unmanaged popup");
    XMapWindow(x, unmanaged);
    XSync(x, False);
    created_.push_back(unmanaged);
    const Window bystander = make_window("Bystander");
    activate(bystander);
    await_window_manager();
    const auto bystander_at = desktop_->visible_rect(bystander);

    const std::string none(no_active_window);
    const std::vector<ActiveWindowCase> cases = {
        {"a window that never existed",
         [](Display* d, Window root, Window) {
             const unsigned long id = 0x1fffff0;
             write_active(d, root, XA_WINDOW, 32, &id, 1);
         },
         none},
        {"the root window",
         [](Display* d, Window root, Window) {
             const unsigned long id = root;
             write_active(d, root, XA_WINDOW, 32, &id, 1);
         },
         none},
        {"an override-redirect window",
         [](Display* d, Window root, Window popup) {
             const unsigned long id = popup;
             write_active(d, root, XA_WINDOW, 32, &id, 1);
         },
         "Unmanaged popup"},
        {"type CARDINAL",
         [](Display* d, Window root, Window popup) {
             const unsigned long id = popup;
             write_active(d, root, XA_CARDINAL, 32, &id, 1);
         },
         none},
        {"format 8",
         [](Display* d, Window root, Window popup) {
             const std::uint32_t id = static_cast<std::uint32_t>(popup);
             write_active(d, root, XA_WINDOW, 8, &id, 4);
         },
         none},
        {"format 16",
         [](Display* d, Window root, Window popup) {
             const std::uint16_t id[2] = {static_cast<std::uint16_t>(popup & 0xffff),
                                          static_cast<std::uint16_t>(popup >> 16)};
             write_active(d, root, XA_WINDOW, 16, id, 2);
         },
         none},
        {"no value",
         [](Display* d, Window root, Window) { write_active(d, root, XA_WINDOW, 32, "", 0); },
         none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        c.write(x, DefaultRootWindow(x), unmanaged);
        EXPECT_EQ(active_window_text(control_->foreground_window_title()), c.expected_title);
        for (std::string_view action : {"left-half", "maximize", "bottom-right"}) {
            bool answered_null = false;
            CommandCall call{"snap_window", Json{{"action", std::string(action)}},
                             Responder([&](bool ok, const Json& value) {
                                 answered_null = ok && value.is_null();
                             })};
            EXPECT_TRUE(handle_command(*control_, call));
            EXPECT_TRUE(answered_null) << action;
        }
        pump_gdk();
    }
    await_window_manager();
    EXPECT_EQ(desktop_->visible_rect(bystander), bystander_at) << "a bystander was moved";
    EXPECT_FALSE(desktop_->maximized(bystander));
    XWindowAttributes popup{};
    ASSERT_NE(XGetWindowAttributes(x, unmanaged, &popup), 0);
    EXPECT_EQ(popup.x, 40);
    EXPECT_EQ(popup.width, 120) << "the override-redirect window was resized";

    // The window manager's own word again: snaps work as before.
    const Window survivor = make_window("Survivor");
    activate(survivor);
    EXPECT_TRUE(snap_and_wait(survivor, SnapAction::right_half, desktop_->work_area()));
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

void set_cardinals(Display* display, Window window, const char* property,
                   const std::vector<long>& values) {
    XChangeProperty(display, window, XInternAtom(display, property, False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(values.data()),
                    static_cast<int>(values.size()));
    XSync(display, False);
}

// Where a client window is on the root, inside any frame.
SnapRect client_rect(Display* display, Window window) {
    Window child = 0;
    int x = 0;
    int y = 0;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    XWindowAttributes a{};
    XGetWindowAttributes(display, window, &a);
    return {x, y, a.width, a.height};
}

// Any client can write these on its own window or on the root: what no real
// window, window manager or dock could have degrades to the plain rule (the
// frame on the region of the monitor less the docks' struts), never to a
// window the size of the property or no window at all. Checked on the
// client window, which the window manager's own frame (measured before the
// hostile value is written) surrounds. Run under openbox, under fluxbox
// (which gives a pager any size it asks for) and under xfwm4 (a compositor,
// so that a client's shadow would count).
TEST_F(X11WindowControlTest, HostileHintsExtentsAndWorkAreasDegradeToThePlainRule) {
    const Window dock = desktop_->create_top_dock(40);
    created_.push_back(dock);
    ASSERT_TRUE(wait_until([&] { return desktop_->work_area().top == 40; }, pump_gdk));
    const WorkArea area = desktop_->work_area();
    Display* x = desktop_->display();
    const Window root = DefaultRootWindow(x);
    constexpr long huge = 0x7FFFFFFFL;
    // The window manager's own work area, reaching 1024 pixels further left
    // than the screen, as a monitor there would make it: x wraps around.
    const std::vector<long> wrapped = {4294966272L, area.top, area.right + 1024,
                                       area.bottom - area.top};

    // Size hints only where the window manager gives a pager the size it
    // asks for (fluxbox): openbox applies a client's hints itself, and ends
    // at a minimum of 2^31-1.
    const char* wm = std::getenv("QM_WM");
    const bool hints_as_asked = wm != nullptr && std::string_view(wm) == "fluxbox";
    const auto hints = [&](Window w, long flags, int value) {
        XSizeHints h{};
        h.flags = flags;
        h.min_width = h.min_height = h.width_inc = h.height_inc = value;
        XSetWMNormalHints(x, w, &h);
        XSync(x, False);
    };
    // A window manager that reads _GTK_FRAME_EXTENTS itself (xfwm4) places
    // the window by the shadow it says, whatever was asked: there only the
    // size asked for is checked.
    const bool reads_shadow = desktop_->supports("_GTK_FRAME_EXTENTS");
    struct Case {
        const char* label;
        bool size_hint;
        std::function<void(Window)> write;
        bool shadow = false;
    };
    const std::vector<Case> cases = {
        {"a minimum size of 2^31-1", true,
         [&](Window w) { hints(w, PMinSize, static_cast<int>(huge)); }},
        {"a size increment of 30000", true, [&](Window w) { hints(w, PResizeInc, 30000); }},
        {"_GTK_FRAME_EXTENTS of 4096 a side", false,
         [&](Window w) {
             set_cardinals(x, w, "_GTK_FRAME_EXTENTS", {4096, 4096, 4096, 4096});
         },
         true},
        {"_NET_FRAME_EXTENTS of 2^31-1", false,
         [&](Window w) {
             set_cardinals(x, w, "_NET_FRAME_EXTENTS", {huge, huge, huge, huge});
         }},
        {"a 1x1 _GTK_WORKAREAS_D0 on the root", false,
         [&](Window) {
             set_cardinals(x, root, "_GTK_WORKAREAS_D0", {0, 0, 1, 1});
         }},
        {"_NET_WORKAREA starting left of the screen", false,
         [&](Window) { set_cardinals(x, root, "_NET_WORKAREA", wrapped); }},
    };
    const auto published =
        read_property32(x, root, XInternAtom(x, "_NET_WORKAREA", False), XA_CARDINAL, 1024);
    for (const Case& c : cases) {
        if (c.size_hint && !hints_as_asked) continue;
        SCOPED_TRACE(c.label);
        const Window window = make_window("Hostile");
        activate(window);
        const auto frame = desktop_->visible_rect(window);
        ASSERT_TRUE(frame);
        const SnapRect inside = client_rect(x, window);
        c.write(window);
        for (SnapAction action : {SnapAction::left_half, SnapAction::bottom_right}) {
            SnapRect wanted = snap_layout(action, area, gap).rect;
            wanted.x += inside.x - frame->x;
            wanted.y += inside.y - frame->y;
            wanted.width -= frame->width - inside.width;
            wanted.height -= frame->height - inside.height;
            control_->snap_foreground_window(action, gap);
            const bool size_only = c.shadow && reads_shadow;
            EXPECT_TRUE(wait_until(
                [&] {
                    const SnapRect now = client_rect(x, window);
                    if (!size_only) return now == wanted;
                    return now.width == wanted.width && now.height == wanted.height;
                },
                pump_gdk))
                << "client at " << describe(client_rect(x, window)) << ", wanted "
                << describe(wanted);
            settle();
        }
        XDeleteProperty(x, root, XInternAtom(x, "_GTK_WORKAREAS_D0", False));
        if (published) {
            std::vector<long> values(published->begin(), published->end());
            set_cardinals(x, root, "_NET_WORKAREA", values);
        }
    }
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
            const auto r = desktop_->visible_rect(window);
            return r && r->x >= secondary.left;
        },
        pump_gdk))
        << "the window manager did not put the window on the secondary monitor";
    settle();

    for (const auto& [action, name, region] : snap_actions) {
        SCOPED_TRACE(std::string(name));
        EXPECT_TRUE(snap_and_wait(window, action, secondary))
            << "frame at " << describe(desktop_->visible_rect(window));
        settle();
    }

    // Mostly on the primary, a little on the secondary: the primary's area.
    const WorkArea primary = intersection(monitors[0], desktop_->work_area());
    const Window straddling =
        desktop_->create_window("Straddling", primary.right - 250, 100, 300, 200);
    created_.push_back(straddling);
    activate(straddling);
    EXPECT_TRUE(snap_and_wait(straddling, SnapAction::right_half, primary))
        << "frame at " << describe(desktop_->visible_rect(straddling));
}

// Runs a program found on the PATH to its end; true when it exited with 0.
bool run_program(std::vector<std::string> words) {
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Runs only on the two-monitor desktop: the secondary monitor is switched off
// and on again 40 times (as a laptop's lid or a KVM switch does) while a
// window on it is snapped 600 times. Every snap meets whatever monitors RandR
// has at that moment and is answered; once both are back, snaps land as
// before.
TEST_F(X11WindowControlTest, MonitorsSwitchedOffAndOnDuringSnaps) {
    const std::vector<WorkArea> monitors = desktop_->monitors();
    ASSERT_EQ(monitors.size(), 2u) << "needs the two-monitor desktop";
    const WorkArea secondary = intersection(monitors[1], desktop_->work_area());
    const Window window =
        desktop_->create_window("Switched about", secondary.left + 100, 100, 300, 200);
    created_.push_back(window);
    activate(window);

    const std::vector<std::string> off = {"xrandr", "--output", "DUMMY1", "--off"};
    const std::vector<std::string> on = {"xrandr", "--output", "DUMMY1",     "--mode", "1024x768",
                                         "--pos",  "1280x0",   "--right-of", "DUMMY0"};
    int answered = 0;
    for (int toggle = 0; toggle < 40; ++toggle) {
        ASSERT_TRUE(run_program(toggle % 2 == 0 ? off : on)) << "xrandr, toggle " << toggle;
        for (int i = 0; i < 15; ++i) {
            const std::string action(
                snap_actions[static_cast<std::size_t>(toggle * 15 + i) % snap_actions.size()].name);
            CommandCall call{"snap_window", Json{{"action", action}},
                             Responder([&](bool ok, const Json& value) {
                                 if (ok && value.is_null()) ++answered;
                             })};
            EXPECT_TRUE(handle_command(*control_, call));
            pump_gdk();
        }
    }
    EXPECT_EQ(answered, 600);
    ASSERT_EQ(desktop_->monitors().size(), 2u) << "the secondary monitor is back";

    // Wherever the window manager left it, the window is snapped within the
    // work area of the monitor it is on.
    activate(window);
    control_->snap_foreground_window(SnapAction::left_half, gap);
    EXPECT_TRUE(wait_until(
        [&] {
            const auto frame = desktop_->visible_rect(window);
            for (const WorkArea& monitor : desktop_->monitors()) {
                const WorkArea area = intersection(monitor, desktop_->work_area());
                if (frame == snap_layout(SnapAction::left_half, area, gap).rect) return true;
            }
            return false;
        },
        pump_gdk))
        << "frame at " << describe(desktop_->visible_rect(window));
}

// ---------------------------------------------------------------------------
// The backend contract (tests/platform/contract) on this desktop. The windows
// are GTK clients of their own process; the desktop's view of them is read
// on XDesktop's connection, and the work area is _NET_WORKAREA on the RandR
// monitor the frame overlaps most, as the tests above take it.

namespace contract = qm::contract;
using contract::BackendContract;

// The monitor `frame` overlaps most, as the window control picks it.
std::optional<WorkArea> monitor_of(XDesktop& desktop, const SnapRect& frame) {
    std::optional<WorkArea> best;
    std::int64_t best_overlap = -1;
    const auto overlap = [](std::int64_t low, std::int64_t high, std::int64_t from,
                            std::int64_t to) {
        return std::max<std::int64_t>(0, std::min(high, to) - std::max(low, from));
    };
    for (const WorkArea& monitor : desktop.monitors()) {
        const std::int64_t width =
            overlap(frame.x, std::int64_t{frame.x} + frame.width, monitor.left, monitor.right);
        const std::int64_t height =
            overlap(frame.y, std::int64_t{frame.y} + frame.height, monitor.top, monitor.bottom);
        if (width * height > best_overlap) {
            best_overlap = width * height;
            best = monitor;
        }
    }
    return best;
}

class X11ContractWindow final : public contract::ContractWindow {
  public:
    X11ContractWindow(XDesktop& desktop, const std::string& title, contract::Shape shape)
        : desktop_(desktop),
          title_(title),
          client_(ClientKind::x11, title,
                  shape == contract::Shape::fixed_size ? ClientShape::fixed : ClientShape::plain) {}

    // Whether the window manager shows the client's window; found once.
    bool shown() {
        return wait_until([&] { return (window_ = desktop_.find_client(title_)).has_value(); },
                          pump_gdk, std::chrono::milliseconds(10000));
    }

    bool activate() override {
        if (!window_) return false;
        desktop_.request_activation(*window_);
        return wait_until([&] { return desktop_.active_window() == window_; },
                          [&] {
                              desktop_.request_activation(*window_);
                              pump_gdk();
                          },
                          std::chrono::milliseconds(5000));
    }

    std::optional<contract::Seen> seen() override {
        if (!window_ || desktop_.active_window() != window_) return std::nullopt;
        const std::optional<SnapRect> frame = desktop_.visible_rect(*window_);
        if (!frame) return std::nullopt;
        const std::optional<WorkArea> monitor = monitor_of(desktop_, *frame);
        if (!monitor) return std::nullopt;
        return contract::Seen{*frame, intersection(*monitor, desktop_.work_area()),
                              desktop_.maximized(*window_)};
    }

    void maximize_natively() override { set_maximized(true); }
    void restore_natively() override { set_maximized(false); }
    void close() override { client_.close(); }

  private:
    void set_maximized(bool on) {
        if (window_) {
            desktop_.request_state(*window_, on, "_NET_WM_STATE_MAXIMIZED_HORZ",
                                   "_NET_WM_STATE_MAXIMIZED_VERT");
        }
    }

    XDesktop& desktop_;
    std::string title_;
    ClientWindow client_;
    std::optional<Window> window_;
};

// The backend's defaults hold here: the window manager has a maximized
// state, a placement takes a window out of it, and a fixed-size window keeps
// its size at the region's corner.
class X11ContractDesktop final : public contract::ContractDesktop {
  public:
    std::unique_ptr<contract::ContractWindow> open(const std::string& title,
                                                   contract::Shape shape) override {
        auto window = std::make_unique<X11ContractWindow>(desktop_, title, shape);
        if (!window->shown()) return nullptr;
        return window;
    }

    void pump() override { pump_gdk(); }

  private:
    XDesktop desktop_;
};

INSTANTIATE_TEST_SUITE_P(Windows, BackendContract,
                         ::testing::Values(contract::ContractBackend{
                             "Gtk", [] { return std::make_unique<X11ContractDesktop>(); }}),
                         contract::contract_backend_name);

}  // namespace
}  // namespace qm::test

int main(int argc, char** argv) {
    if (const std::optional<int> status = qm::test::run_client_window_if_asked(argc, argv)) {
        return *status;
    }
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new qm::test::GdkOnTheDisplay);
    return RUN_ALL_TESTS();
}
