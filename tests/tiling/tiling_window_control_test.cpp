// The i3 IPC backend on the real compositors: sway (run by with-sway,
// headless) and i3 (run by scripts/with-desktop --wm i3 on Xvfb, or on Xorg's
// dummy driver with two outputs); QM_COMPOSITOR says which. The windows are
// GTK windows of this very program started again as clients
// (--window TITLE), a native Wayland one on sway and an X11 one on both.
//
// Every check reads the compositor through its own client program (swaymsg,
// i3-msg), never through the backend under test, and the X11 windows' own
// size through an X connection of the test's own. Start reading at
// TilingTest.
// GoogleTest before Xlib, whose macros (None, Bool) would rename its types.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "commands.h"
#include "platform.h"
#include "snap_layout.h"
#include "window_title.h"

namespace {

using Clock = std::chrono::steady_clock;
using Json = nlohmann::json;
using namespace std::chrono_literals;
constexpr std::int32_t gap = 6;

std::string self_path;

bool on_sway() {
    const char* which = std::getenv("QM_COMPOSITOR");
    return which != nullptr && std::string(which) == "sway";
}

bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s) {
    const auto give_up = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() > give_up) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// ---------------------------------------------------------------------------
// The compositor as its own client program shows it.

// What the program printed, or "" when it could not run.
std::string run_client(std::vector<std::string> args) {
    args.insert(args.begin(), on_sway() ? "swaymsg" : "i3-msg");
    if (on_sway()) args.insert(args.begin() + 1, "-r");
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    gchar* out = nullptr;
    if (!g_spawn_sync(nullptr, argv.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, &out,
                      nullptr, nullptr, nullptr)) {
        return "";
    }
    std::string text = out != nullptr ? out : "";
    g_free(out);
    return text;
}

bool run_command(const std::string& command) {
    const Json reply = Json::parse(run_client({command}), nullptr, false);
    if (!reply.is_array() || reply.empty()) return false;
    for (const Json& result : reply) {
        if (!result.value("success", false)) return false;
    }
    return true;
}

qm::SnapRect rect_of(const Json& node, const char* key = "rect") {
    const Json& r = node.at(key);
    return {r.at("x").get<std::int32_t>(), r.at("y").get<std::int32_t>(),
            r.at("width").get<std::int32_t>(), r.at("height").get<std::int32_t>()};
}

qm::WorkArea area_of(const qm::SnapRect& r) {
    return {r.x, r.y, r.x + r.width, r.y + r.height};
}

// A window as the tree holds it.
struct Seen {
    std::uint64_t id = 0;
    std::string title;
    bool focused = false;
    qm::SnapRect frame;          // window, border and title bar
    qm::SnapRect content;        // where the window itself is, absolute
    std::uint64_t x_window = 0;  // X11 windows only
    qm::WorkArea area;           // its workspace
    qm::WorkArea output;         // its output, bars included
    std::string output_name;
};

// The frame as i3 and sway report it: i3's rect holds the title bar, sway's
// rect starts below it (deco_rect has its height).
qm::SnapRect frame_of(const Json& node) {
    qm::SnapRect frame = rect_of(node);
    if (on_sway()) {
        const std::int32_t bar = rect_of(node, "deco_rect").height;
        frame.y -= bar;
        frame.height += bar;
    }
    return frame;
}

std::vector<Seen> windows() {
    std::string text = run_client({"-t", "get_tree"});
    // sway passes titles through byte for byte: the test's own reader
    // decodes them as the page would show them.
    const Json tree = Json::parse(qm::well_formed_utf8(text), nullptr, false);
    std::vector<Seen> found;
    if (tree.is_discarded()) return found;
    struct Visit {
        const Json* node;
        const Json* output;
        const Json* workspace;
    };
    std::vector<Visit> pending{{&tree, nullptr, nullptr}};
    while (!pending.empty()) {
        Visit v = pending.back();
        pending.pop_back();
        const std::string type = v.node->value("type", "");
        if (type == "output") v.output = v.node;
        if (type == "workspace") v.workspace = v.node;
        const bool x11 = v.node->contains("window") && v.node->at("window").is_number();
        if ((type == "con" || type == "floating_con") && v.workspace != nullptr &&
            (x11 || v.node->contains("shell"))) {
            Seen seen;
            seen.id = v.node->at("id").get<std::uint64_t>();
            seen.title =
                v.node->at("name").is_string() ? v.node->at("name").get<std::string>() : "";
            seen.focused = v.node->value("focused", false);
            seen.frame = frame_of(*v.node);
            const qm::SnapRect outer = rect_of(*v.node);
            const qm::SnapRect inner = rect_of(*v.node, "window_rect");
            seen.content = {outer.x + inner.x, outer.y + inner.y, inner.width, inner.height};
            if (x11) seen.x_window = v.node->at("window").get<std::uint64_t>();
            seen.area = area_of(rect_of(*v.workspace));
            seen.output = area_of(rect_of(*v.output));
            seen.output_name = v.output->value("name", "");
            found.push_back(seen);
        }
        for (const char* key : {"nodes", "floating_nodes"}) {
            if (!v.node->contains(key)) continue;
            for (const Json& child : v.node->at(key))
                pending.push_back({&child, v.output, v.workspace});
        }
    }
    return found;
}

std::optional<Seen> window_titled(const std::string& title) {
    for (const Seen& seen : windows()) {
        if (seen.title == title) return seen;
    }
    return std::nullopt;
}

std::vector<std::string> output_names() {
    std::vector<std::string> names;
    const Json outputs = Json::parse(run_client({"-t", "get_outputs"}), nullptr, false);
    if (!outputs.is_array()) return names;
    for (const Json& output : outputs) {
        if (output.value("active", false)) names.push_back(output.value("name", ""));
    }
    return names;
}

std::string text(const qm::SnapRect& r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
           std::to_string(r.height);
}

// The compositor's process, as the kernel knows the peer of its IPC socket.
pid_t compositor_pid() {
    std::string path;
    if (on_sway()) {
        path = std::getenv("SWAYSOCK");
    } else {
        gchar* out = nullptr;
        const gchar* argv[] = {"i3", "--get-socketpath", nullptr};
        g_spawn_sync(nullptr, const_cast<gchar**>(argv), nullptr, G_SPAWN_SEARCH_PATH, nullptr,
                     nullptr, &out, nullptr, nullptr, nullptr);
        path = out != nullptr ? g_strstrip(out) : "";
        g_free(out);
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ucred peer{};
    socklen_t size = sizeof peer;
    const bool known =
        connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
        getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0;
    close(fd);
    return known ? peer.pid : 0;
}

// ---------------------------------------------------------------------------
// A GTK window in a process of its own, as a native Wayland client or an X11
// one (through XWayland on sway). `raw_title`, when given, replaces the
// title on the X server with those bytes, as a program may set any. The
// client reports the size it was given (its configure events) in a file, so
// that the test knows the window itself followed the compositor.

enum class Kind { native, x11 };

class ClientWindow {
  public:
    ClientWindow(Kind kind, const std::string& title, const std::string& raw_title = "") {
        gchar* size_file = nullptr;
        const int fd = g_file_open_tmp("qm-tiling-size-XXXXXX", &size_file, nullptr);
        if (fd >= 0) ::close(fd);
        size_file_ = size_file != nullptr ? size_file : "";
        g_free(size_file);
        gchar** env = g_get_environ();
        env = g_environ_setenv(env, "QM_TEST_SIZE_FILE", size_file_.c_str(), TRUE);
        env = g_environ_setenv(env, "GDK_BACKEND", kind == Kind::native ? "wayland" : "x11", TRUE);
        env = g_environ_setenv(env, "GTK_CSD", "0", TRUE);
        std::vector<const gchar*> argv = {self_path.c_str(), "--window", title.c_str()};
        if (!raw_title.empty()) argv.push_back(raw_title.c_str());
        argv.push_back(nullptr);
        g_spawn_async(nullptr, const_cast<gchar**>(argv.data()), env, G_SPAWN_DO_NOT_REAP_CHILD,
                      nullptr, nullptr, &pid_, nullptr);
        g_strfreev(env);
    }
    ~ClientWindow() {
        close();
        if (!size_file_.empty()) unlink(size_file_.c_str());
    }
    ClientWindow(const ClientWindow&) = delete;
    ClientWindow& operator=(const ClientWindow&) = delete;

    void close() {
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = 0;
    }

    // The size the window last drew itself at.
    std::optional<std::pair<int, int>> size() const {
        gchar* contents = nullptr;
        if (!g_file_get_contents(size_file_.c_str(), &contents, nullptr, nullptr)) return {};
        int width = 0;
        int height = 0;
        const bool read = std::sscanf(contents, "%d %d", &width, &height) == 2;
        g_free(contents);
        if (!read) return std::nullopt;
        return std::make_pair(width, height);
    }

  private:
    GPid pid_ = 0;
    std::string size_file_;
};

int run_window(const char* title, const char* raw_title) {
    gtk_init(nullptr, nullptr);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), title);
    gtk_window_set_default_size(GTK_WINDOW(window), 400, 300);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    gtk_widget_show_all(window);
    // Reported once a frame of that size is drawn: only then has the
    // compositor the window's buffer at its new size (sway takes the size
    // of a floating window's last buffer for its own).
    g_signal_connect(gtk_widget_get_frame_clock(window), "after-paint",
                     G_CALLBACK(+[](GdkFrameClock*, GtkWidget* painted) {
                         const char* file = std::getenv("QM_TEST_SIZE_FILE");
                         const std::string size =
                             std::to_string(gtk_widget_get_allocated_width(painted)) + " " +
                             std::to_string(gtk_widget_get_allocated_height(painted));
                         if (file != nullptr) g_file_set_contents(file, size.c_str(), -1, nullptr);
                     }),
                     window);
    if (raw_title != nullptr && GDK_IS_X11_WINDOW(gtk_widget_get_window(window))) {
        Display* display = gdk_x11_get_default_xdisplay();
        XChangeProperty(display, gdk_x11_window_get_xid(gtk_widget_get_window(window)),
                        XInternAtom(display, "_NET_WM_NAME", False),
                        XInternAtom(display, "UTF8_STRING", False), 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(raw_title),
                        static_cast<int>(std::strlen(raw_title)));
        XFlush(display);
    }
    gtk_main();
    return 0;
}

// ---------------------------------------------------------------------------

std::string new_title(const char* what) {
    static int windows = 0;
    return std::string(what) + " \xE2\x80\x94 " + std::to_string(getpid()) + "-" +
           std::to_string(++windows);
}

// Waits for the window titled `title` to be in the tree and gives it the
// focus; nullopt when it never appears.
std::optional<Seen> focus(const std::string& title) {
    std::optional<Seen> seen;
    wait_until([&] {
        seen = window_titled(title);
        if (seen && !seen->focused) run_command("[con_id=" + std::to_string(seen->id) + "] focus");
        return seen && seen->focused;
    });
    return seen && seen->focused ? seen : std::nullopt;
}

void snap(qm::WindowControl& control, std::string_view action) {
    qm::CommandCall call{"snap_window", qm::Json{{"action", action}}, qm::Responder()};
    qm::handle_command(control, call);
}

struct Placement {
    Kind kind;
    int output;  // 0: the first, 1: the second
};

class TilingTest : public ::testing::TestWithParam<Placement> {
  protected:
    void SetUp() override {
        if (GetParam().kind == Kind::native && !on_sway()) GTEST_SKIP() << "i3 runs on X11 only";
        const std::vector<std::string> outputs = output_names();
        if (GetParam().output >= static_cast<int>(outputs.size())) {
            GTEST_SKIP() << "this desktop has " << outputs.size() << " output(s)";
        }
        title_ = new_title(GetParam().kind == Kind::native ? "Native window" : "X11 window");
        client_ = std::make_unique<ClientWindow>(GetParam().kind, title_);
        std::optional<Seen> seen = focus(title_);
        ASSERT_TRUE(seen) << "the compositor did not show " << title_;
        const std::string& output = outputs[static_cast<std::size_t>(GetParam().output)];
        if (seen->output_name != output) {
            ASSERT_TRUE(run_command("[con_id=" + std::to_string(seen->id) +
                                    "] move container to output " + output));
            seen = focus(title_);
            ASSERT_TRUE(seen && seen->output_name == output) << "the window is not on " << output;
        }
        ASSERT_TRUE(settled());
        control_ = qm::make_window_control();
    }

    // Whether the window has drawn itself at the size the compositor gave it,
    // as a user's window has long done by the time of the next click.
    bool settled() {
        return wait_until([&] {
            const std::optional<Seen> seen = window_titled(title_);
            const auto size = client_->size();
            return seen && size &&
                   *size == std::make_pair(seen->content.width, seen->content.height);
        });
    }

    // Snaps and waits until the window's frame is `expected` and the client
    // has followed; false (with what was seen last) when it never gets there.
    ::testing::AssertionResult snaps_to(std::string_view action,
                                        const std::function<qm::SnapRect(const Seen&)>& expected) {
        // sway 1.7 can drop the size of a floating window's resize that comes
        // within a frame or two of the window's last one (1 in 150 with
        // swaymsg alone, none with 300 ms between them): snaps come here at a
        // user's pace, not back to back.
        std::this_thread::sleep_for(300ms);
        snap(*control_, action);
        std::optional<Seen> seen;
        qm::SnapRect want;
        const bool landed = wait_until([&] {
            seen = window_titled(title_);
            if (!seen) return false;
            want = expected(*seen);
            const auto size = client_->size();
            return seen->frame == want && size &&
                   *size == std::make_pair(seen->content.width, seen->content.height);
        });
        if (landed) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << action << ": expected " << text(want) << ", the compositor has "
               << (seen ? text(seen->frame) + " (the window itself " + text(seen->content) + ")"
                        : "no such window")
               << "; the client drew "
               << (client_->size() ? std::to_string(client_->size()->first) + "x" +
                                         std::to_string(client_->size()->second)
                                   : "nothing");
    }

    std::string title_;
    std::unique_ptr<ClientWindow> client_;
    std::unique_ptr<qm::WindowControl> control_;
};

// The snap's region on the work area the window is on: its workspace, which
// leaves out the bars (when the harness started one, QM_BAR).
qm::SnapRect region(qm::SnapAction action, const Seen& seen) {
    const qm::SnapTarget target = qm::snap_layout(action, seen.area, gap);
    if (target.kind == qm::SnapKind::Place) return target.rect;
    return {seen.area.left, seen.area.top, seen.area.right - seen.area.left,
            seen.area.bottom - seen.area.top};
}

TEST_P(TilingTest, EveryActionPutsTheFrameWhereSnapLayoutSays) {
    const std::optional<Seen> seen = window_titled(title_);
    ASSERT_TRUE(seen);
    if (std::getenv("QM_BAR") != nullptr) {
        ASSERT_GT(seen->area.top, seen->output.top) << "no bar reserves space on this output";
    }
    // The core's table, maximize first: the window starts tiled.
    for (const auto& [action, name, action_region] : qm::snap_actions) {
        EXPECT_TRUE(snaps_to(name, [action = action](const Seen& s) { return region(action, s); }));
    }
}

// Whatever state the window is in, a snap takes it out of it.
TEST_P(TilingTest, AFloatingOrFullscreenWindowLandsToo) {
    const struct {
        const char* state;
        const char* command;
    } states[] = {
        {"floating elsewhere", "floating enable, resize set 300 px 200 px, move position center"},
        {"fullscreen", "fullscreen enable"},
        {"floating and fullscreen", "floating enable, fullscreen enable"},
    };
    for (const auto& s : states) {
        SCOPED_TRACE(s.state);
        const std::optional<Seen> seen = window_titled(title_);
        ASSERT_TRUE(seen);
        ASSERT_TRUE(run_command("[con_id=" + std::to_string(seen->id) + "] floating disable, " +
                                s.command));
        ASSERT_TRUE(settled());
        EXPECT_TRUE(snaps_to(
            "right-half", [](const Seen& now) { return region(qm::SnapAction::right_half, now); }));
    }
}

TEST_P(TilingTest, TitleFollowsTheFocus) {
    EXPECT_EQ(qm::active_window_text(control_->foreground_window_title()), title_);
    const std::string other = new_title("Other window");
    ClientWindow second(GetParam().kind, other);
    ASSERT_TRUE(focus(other));
    EXPECT_EQ(qm::active_window_text(control_->foreground_window_title()), other);
    second.close();
    ASSERT_TRUE(focus(title_));
    EXPECT_EQ(qm::active_window_text(control_->foreground_window_title()), title_);
}

// A compositor that stops answering (SIGSTOP) costs a title read the
// poll's wait and a snap the snap's wait at most: while the tree is late the
// last title stands, once the request's second has passed there is no
// window; awake again, it answers as before.
TEST_P(TilingTest, HungCompositorCostsEachCommandABoundedWait) {
    ASSERT_EQ(qm::active_window_text(control_->foreground_window_title()), title_);
    const pid_t compositor = compositor_pid();
    ASSERT_GT(compositor, 0);
    ASSERT_EQ(kill(compositor, SIGSTOP), 0);
    const auto slack = 300ms;
    const auto start = Clock::now();
    const std::string late = qm::active_window_text(control_->foreground_window_title());
    const auto after_title = Clock::now();
    snap(*control_, "left-half");
    const auto after_snap = Clock::now();
    const std::string gone = qm::active_window_text(control_->foreground_window_title());
    const auto after_second_title = Clock::now();
    ASSERT_EQ(kill(compositor, SIGCONT), 0);

    EXPECT_EQ(late, title_);
    EXPECT_LT(after_title - start, qm::poll_wait + slack);
    EXPECT_LT(after_snap - after_title, qm::snap_wait + slack);
    EXPECT_EQ(gone, qm::no_active_window);
    EXPECT_LT(after_second_title - after_snap, qm::poll_wait + slack);
    EXPECT_TRUE(wait_until(
        [&] { return qm::active_window_text(control_->foreground_window_title()) == title_; }));
}

INSTANTIATE_TEST_SUITE_P(Windows, TilingTest,
                         ::testing::Values(Placement{Kind::native, 0}, Placement{Kind::x11, 0},
                                           Placement{Kind::native, 1}, Placement{Kind::x11, 1}),
                         [](const auto& param_info) {
                             const Placement& p = param_info.param;
                             return std::string(p.kind == Kind::native ? "Native" : "X11") +
                                    (p.output == 0 ? "OnFirstOutput" : "OnSecondOutput");
                         });

// One window's title of bytes that are not UTF-8 (sway hands them on as
// they are) blinds the backend to no window: the others still read, and
// that one reads as the page shows such bytes.
TEST(Tiling, ATitleOfBadBytesHidesNoWindow) {
    const std::string good = new_title("Good window");
    const std::string placeholder = new_title("Bad window");
    const std::string bad = "bad \xFF\xFE title " + placeholder;
    ClientWindow bad_client(Kind::x11, placeholder, bad);
    ASSERT_TRUE(wait_until([&] { return window_titled(qm::active_window_text(bad)).has_value(); }))
        << "the raw title never reached the compositor";
    ClientWindow good_client(Kind::x11, good);
    ASSERT_TRUE(focus(good));
    const auto control = qm::make_window_control();
    EXPECT_EQ(qm::active_window_text(control->foreground_window_title()), good);
    ASSERT_TRUE(focus(qm::active_window_text(bad)));
    EXPECT_EQ(qm::active_window_text(control->foreground_window_title()),
              qm::active_window_text(bad));
}

// Run on its own (the harness's compositor does not come back): once the
// compositor is gone, every command still returns at once and the title
// falls back.
TEST(Tiling, KilledCompositorCostsEachCommandABoundedWait) {
    const std::string title = new_title("Window");
    ClientWindow client(Kind::x11, title);
    ASSERT_TRUE(focus(title));
    const auto control = qm::make_window_control();
    ASSERT_EQ(qm::active_window_text(control->foreground_window_title()), title);
    const pid_t compositor = compositor_pid();
    ASSERT_GT(compositor, 0);
    ASSERT_EQ(kill(compositor, SIGKILL), 0);
    ASSERT_TRUE(wait_until([&] { return kill(compositor, 0) != 0; }));

    for (const auto& entry : qm::snap_actions) {
        SCOPED_TRACE(std::string(entry.name));
        const auto start = Clock::now();
        snap(*control, entry.name);
        EXPECT_EQ(qm::active_window_text(control->foreground_window_title()), qm::no_active_window);
        EXPECT_LT(Clock::now() - start, 5s);
    }
}

}  // namespace

int main(int argc, char** argv) {
    gchar* self = g_file_read_link("/proc/self/exe", nullptr);
    self_path = self != nullptr ? self : argv[0];
    g_free(self);
    if ((argc == 3 || argc == 4) && std::string(argv[1]) == "--window") {
        return run_window(argv[2], argc == 4 ? argv[3] : nullptr);
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
