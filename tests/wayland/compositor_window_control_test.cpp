// The compositor backends on real headless compositors: KWin (run by
// with-kwin) or GNOME Shell with our extension (with-gnome-shell);
// QM_COMPOSITOR says which. The windows snapped are GTK windows of this very
// program started again as a client (--window TITLE), once as a native
// Wayland client and once through XWayland.
//
// Every check reads the compositor through a way of its own, never through
// the backend under test: on KWin a separate script of this test's reports
// the active window's frame and work area; on GNOME Shell a test-only
// extension (gnome-inspector/) does. Start reading at Inspector.
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "commands.h"
#include "platform.h"
#include "snap_layout.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::int32_t gap = 6;

std::string self_path;

// The active window as the compositor holds it.
struct Seen {
    std::string title;
    qm::SnapRect frame;
    qm::WorkArea area;
};

bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto give_up = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() > give_up) return false;
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

class Inspector {
  public:
    virtual ~Inspector() = default;
    virtual std::optional<Seen> active() = 0;
    // Gives the window the focus, as a click would, where the compositor
    // does not focus new windows by itself.
    virtual void focus(const std::string& title) = 0;
};

// ---------------------------------------------------------------------------
// KWin: a script of the test's own, which reports to an object of the
// test's own on the shared session connection (dispatched by the default
// main context, which the test iterates while it waits).

class KwinInspector final : public Inspector {
  public:
    KwinInspector() : bus_(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
        static const char* xml =
            "<node><interface name='org.quiltmark.TestInspector'>"
            "<method name='Seen'><arg type='s' direction='in'/></method>"
            "</interface></node>";
        node_ = g_dbus_node_info_new_for_xml(xml, nullptr);
        static const GDBusInterfaceVTable vtable = {&KwinInspector::on_seen, nullptr, nullptr, {}};
        g_dbus_connection_register_object(bus_, "/org/quiltmark/TestInspector",
                                          node_->interfaces[0], &vtable, this, nullptr, nullptr);
    }

    std::optional<Seen> active() override {
        const std::string name = "qm-test-inspector-" + std::to_string(++runs_);
        const std::string path = std::string(g_get_tmp_dir()) + "/" + name + ".js";
        std::ofstream(path) << script(name);
        report_.reset();
        call("loadScript", g_variant_new("(ss)", path.c_str(), name.c_str()));
        call("start", nullptr);
        wait_until([&] { return report_.has_value(); }, std::chrono::seconds(5));
        call("unloadScript", g_variant_new("(s)", name.c_str()));
        unlink(path.c_str());
        if (!report_ || report_->rfind(name + " ", 0) != 0) return std::nullopt;
        return parse(report_->substr(name.size() + 1));
    }

    void focus(const std::string&) override {}  // KWin focuses a new window itself

  private:
    std::string script(const std::string& name) const {
        return "var w = workspace.activeWindow !== undefined ? workspace.activeWindow"
               " : workspace.activeClient;\n"
               "var s = '';\n"
               "if (w) { var f = w.frameGeometry;"
               " var a = workspace.clientArea(KWin.MaximizeArea, w);\n"
               "  s = [f.x, f.y, f.width, f.height, a.x, a.y, a.x + a.width, a.y + a.height]"
               ".map(Math.round).join(' ') + ' ' + w.caption; }\n"
               "callDBus('" +
               std::string(g_dbus_connection_get_unique_name(bus_)) +
               "', '/org/quiltmark/TestInspector', 'org.quiltmark.TestInspector', 'Seen', '" +
               name + " ' + s);\n";
    }

    static std::optional<Seen> parse(const std::string& text) {
        Seen seen;
        std::istringstream in(text);
        if (!(in >> seen.frame.x >> seen.frame.y >> seen.frame.width >> seen.frame.height >>
              seen.area.left >> seen.area.top >> seen.area.right >> seen.area.bottom)) {
            return std::nullopt;
        }
        in.get();
        std::getline(in, seen.title);
        return seen;
    }

    void call(const char* method, GVariant* args) {
        GVariant* reply = g_dbus_connection_call_sync(
            bus_, "org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting", method, args, nullptr,
            G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
        if (reply != nullptr) g_variant_unref(reply);
    }

    static void on_seen(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                        GVariant* args, GDBusMethodInvocation* invocation, gpointer self) {
        const gchar* text = nullptr;
        g_variant_get(args, "(&s)", &text);
        static_cast<KwinInspector*>(self)->report_ = text;
        g_dbus_method_invocation_return_value(invocation, nullptr);
    }

    GDBusConnection* bus_;
    GDBusNodeInfo* node_;
    int runs_ = 0;
    std::optional<std::string> report_;
};

// ---------------------------------------------------------------------------
// GNOME Shell: the test-only extension's read of the focused window.

class GnomeInspector final : public Inspector {
  public:
    GnomeInspector() : bus_(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {}

    std::optional<Seen> active() override {
        GVariant* reply = call("Focused", "(bsiiiiiiii)");
        if (reply == nullptr) return std::nullopt;
        gboolean found = FALSE;
        const gchar* title = nullptr;
        Seen seen;
        g_variant_get(reply, "(b&siiiiiiii)", &found, &title, &seen.frame.x, &seen.frame.y,
                      &seen.frame.width, &seen.frame.height, &seen.area.left, &seen.area.top,
                      &seen.area.right, &seen.area.bottom);
        seen.title = title;
        g_variant_unref(reply);
        if (!found) return std::nullopt;
        return seen;
    }

    // Mutter focuses a new window only after user input, which a headless
    // shell never gets.
    void focus(const std::string& title) override {
        if (GVariant* reply = call("Activate", "(b)", g_variant_new("(s)", title.c_str()))) {
            g_variant_unref(reply);
        }
    }

    void hide_overview() {
        if (GVariant* reply = call("HideOverview", "()")) g_variant_unref(reply);
    }

  private:
    GVariant* call(const char* method, const char* type, GVariant* args = nullptr) {
        return g_dbus_connection_call_sync(
            bus_, "org.quiltmark.TestInspector", "/org/quiltmark/TestInspector",
            "org.quiltmark.TestInspector", method, args, G_VARIANT_TYPE(type),
            G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
    }

    GDBusConnection* bus_;
};

Inspector& inspector() {
    static std::unique_ptr<Inspector> instance = [] {
        const char* which = std::getenv("QM_COMPOSITOR");
        if (which != nullptr && std::string(which) == "gnome") {
            auto gnome = std::make_unique<GnomeInspector>();
            gnome->hide_overview();
            return std::unique_ptr<Inspector>(std::move(gnome));
        }
        return std::unique_ptr<Inspector>(std::make_unique<KwinInspector>());
    }();
    return *instance;
}

std::string text(const qm::SnapRect& r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
           std::to_string(r.height);
}

// ---------------------------------------------------------------------------
// A GTK window in a process of its own, as a native Wayland client or an
// XWayland one.

enum class Kind { native, xwayland };

class ClientWindow {
  public:
    ClientWindow(Kind kind, const std::string& title) {
        gchar** env = g_get_environ();
        env = g_environ_setenv(env, "GDK_BACKEND", kind == Kind::native ? "wayland" : "x11", TRUE);
        env = g_environ_setenv(env, "GTK_CSD", "0", TRUE);
        const gchar* argv[] = {self_path.c_str(), "--window", title.c_str(), nullptr};
        g_spawn_async(nullptr, const_cast<gchar**>(argv), env, G_SPAWN_DO_NOT_REAP_CHILD, nullptr,
                      nullptr, &pid_, nullptr);
        g_strfreev(env);
    }
    ~ClientWindow() { close(); }
    ClientWindow(const ClientWindow&) = delete;
    ClientWindow& operator=(const ClientWindow&) = delete;

    void close() {
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = 0;
    }

  private:
    GPid pid_ = 0;
};

int run_window(const char* title) {
    gtk_init(nullptr, nullptr);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), title);
    gtk_window_set_default_size(GTK_WINDOW(window), 400, 300);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}

// ---------------------------------------------------------------------------

class CompositorWindowControlTest : public ::testing::TestWithParam<Kind> {
  protected:
    void SetUp() override {
        title_ = std::string(GetParam() == Kind::native ? "Native" : "XWayland") +
                 " window \xE2\x80\x94 " + std::to_string(getpid()) + "-" +
                 std::to_string(++windows_);
        client_ = std::make_unique<ClientWindow>(GetParam(), title_);
        ASSERT_TRUE(wait_until(
            [&] {
                const auto seen = inspector().active();
                if (seen && seen->title == title_) return true;
                inspector().focus(title_);
                return false;
            },
            std::chrono::seconds(30)))
            << "the compositor did not focus " << title_;
        control_ = qm::make_window_control();
    }

    void snap(std::string_view action) {
        qm::CommandCall call{"snap_window", qm::Json{{"action", action}}, qm::Responder()};
        qm::handle_command(*control_, call);
    }

    std::string title_;
    std::unique_ptr<ClientWindow> client_;
    std::unique_ptr<qm::WindowControl> control_;
    static inline int windows_ = 0;
};

TEST_P(CompositorWindowControlTest, TitleComesBack) {
    EXPECT_EQ(qm::active_window_text(control_->foreground_window_title()), title_);
}

TEST_P(CompositorWindowControlTest, EveryActionPutsTheFrameWhereSnapLayoutSays) {
    // The core's table: maximize first, so the placement after it has to take
    // a maximized window out of that state.
    for (const auto& [action, name] : qm::snap_actions) {
        SCOPED_TRACE(std::string(name));
        snap(name);
        std::optional<Seen> seen;
        qm::SnapRect expected;
        const bool placed = wait_until(
            [&] {
                seen = inspector().active();
                if (!seen) return false;
                const qm::SnapTarget target = qm::snap_layout(action, seen->area, gap);
                expected = target.kind == qm::SnapKind::Maximize
                               ? qm::SnapRect{seen->area.left, seen->area.top,
                                              seen->area.right - seen->area.left,
                                              seen->area.bottom - seen->area.top}
                               : target.rect;
                return seen->frame == expected;
            },
            std::chrono::seconds(10));
        EXPECT_TRUE(placed) << "expected " << text(expected) << ", the compositor has "
                            << (seen ? text(seen->frame) : "no active window");
    }
}

// The window goes while the commands are on their way: every command still
// returns, and the title read falls back once the compositor has noticed.
TEST_P(CompositorWindowControlTest, WindowClosedMidSnapStillAnswers) {
    client_->close();
    for (const auto& entry : qm::snap_actions) snap(entry.name);
    EXPECT_TRUE(wait_until(
        [&] { return qm::active_window_text(control_->foreground_window_title()) != title_; },
        std::chrono::seconds(10)));
}

// The process that owns the compositor's bus name (KWin, or GNOME Shell,
// whose extension owns ours), as the bus daemon knows it.
pid_t compositor_pid() {
    const char* which = std::getenv("QM_COMPOSITOR");
    const char* name =
        which != nullptr && std::string(which) == "gnome" ? "org.quiltmark.Shell" : "org.kde.KWin";
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "GetConnectionUnixProcessID", g_variant_new("(s)", name), G_VARIANT_TYPE("(u)"),
        G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
    g_object_unref(bus);
    if (reply == nullptr) return 0;
    guint32 pid = 0;
    g_variant_get(reply, "(u)", &pid);
    g_variant_unref(reply);
    return static_cast<pid_t>(pid);
}

// A compositor that stops answering (stopped here with SIGSTOP) costs each
// command a bounded wait, and the title read falls back; awake again, it
// answers as before.
TEST_P(CompositorWindowControlTest, HungCompositorCostsEachCommandABoundedWait) {
    const pid_t compositor = compositor_pid();
    ASSERT_GT(compositor, 0);
    ASSERT_EQ(kill(compositor, SIGSTOP), 0);
    std::string title;
    const auto start = Clock::now();
    title = qm::active_window_text(control_->foreground_window_title());
    const auto after_title = Clock::now();
    snap("left-half");
    const auto after_snap = Clock::now();
    ASSERT_EQ(kill(compositor, SIGCONT), 0);

    EXPECT_EQ(title, qm::no_active_window);
    EXPECT_LT(after_title - start, std::chrono::seconds(5));
    EXPECT_LT(after_snap - after_title, std::chrono::seconds(5));
    EXPECT_TRUE(wait_until(
        [&] { return qm::active_window_text(control_->foreground_window_title()) == title_; },
        std::chrono::seconds(10)));
}

INSTANTIATE_TEST_SUITE_P(Windows, CompositorWindowControlTest,
                         ::testing::Values(Kind::native, Kind::xwayland),
                         [](const auto& param_info) {
                             return param_info.param == Kind::native ? "Native" : "XWayland";
                         });

}  // namespace

int main(int argc, char** argv) {
    gchar* self = g_file_read_link("/proc/self/exe", nullptr);
    self_path = self != nullptr ? self : argv[0];
    g_free(self);
    if (argc == 3 && std::string(argv[1]) == "--window") return run_window(argv[2]);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
