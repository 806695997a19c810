// The compositor backends on real headless compositors: KWin (run by
// with-kwin) or GNOME Shell with our extension (with-gnome-shell);
// QM_COMPOSITOR says which. The windows snapped are GTK windows of this very
// program started again as a client (gtk_client_window.h), as a native
// Wayland client and through XWayland.
//
// Every check reads the compositor through a way of its own, never through
// the backend under test: on KWin a separate script of this test's reports
// the active window's frame and work area; on GNOME Shell a test-only
// extension (gnome-inspector/) does. Start reading at Inspector.
//
// The backend contract (tests/platform/contract) runs here through the
// fixture at the end. Beside it, what is particular to a compositor: the
// active-window model (no request per poll, counted by a monitor on the
// private bus; rapid title and focus changes), a stopped compositor, windows
// with maximum sizes and fullscreen ones, and what other programs on the bus
// can do: the extension's refusals and bounds, reports spoofed to our KWin
// report object, the extension switched off, and names held by others.
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "backend_contract.h"
#include "commands.h"
#include "gtk_client_window.h"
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

    // KWin focuses a new window itself; this is for focusing one again.
    void focus(const std::string& title) override {
        const std::string name = "qm-test-focus-" + std::to_string(++runs_);
        const std::string path = std::string(g_get_tmp_dir()) + "/" + name + ".js";
        std::ofstream(path)
            << "var all = workspace.windowList ? workspace.windowList() : workspace.clientList();\n"
               "for (var i = 0; i < all.length; ++i) {\n"
               "    if (all[i].caption !== "
            << js_string(title)
            << ") continue;\n"
               "    if (workspace.windowList) workspace.activeWindow = all[i];\n"
               "    else workspace.activeClient = all[i];\n"
               "}\n";
        call("loadScript", g_variant_new("(ss)", path.c_str(), name.c_str()));
        call("start", nullptr);
        call("unloadScript", g_variant_new("(s)", name.c_str()));
        unlink(path.c_str());
    }

  private:
    static std::string js_string(const std::string& text) {
        std::string out = "\"";
        for (const char c : text) {
            if (c == '"' || c == '\\') out += '\\';
            out += c;
        }
        return out + "\"";
    }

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
// The windows: GTK clients (gtk_client_window.h), native Wayland ones or
// XWayland ones.

enum class Kind { native, xwayland };

using qm::test::ClientShape;
using qm::test::ClientWindow;

qm::test::ClientKind client_kind(Kind kind) {
    return kind == Kind::native ? qm::test::ClientKind::wayland : qm::test::ClientKind::x11;
}

// ---------------------------------------------------------------------------
// The private session bus as the tests see it from outside.

bool on_gnome() {
    const char* which = std::getenv("QM_COMPOSITOR");
    return which != nullptr && std::string(which) == "gnome";
}

GDBusConnection* test_bus() {
    static GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    return bus;
}

std::string name_owner(const char* name) {
    GVariant* reply = g_dbus_connection_call_sync(
        test_bus(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "GetNameOwner", g_variant_new("(s)", name), G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE,
        5000, nullptr, nullptr);
    if (reply == nullptr) return "";
    const gchar* owner = nullptr;
    g_variant_get(reply, "(&s)", &owner);
    std::string result = owner;
    g_variant_unref(reply);
    return result;
}

// The process that owns the compositor's bus name (KWin, or GNOME Shell,
// whose extension owns ours), as the bus daemon knows it.
pid_t compositor_pid() {
    const char* name = on_gnome() ? "org.quiltmark.Shell" : "org.kde.KWin";
    GVariant* reply = g_dbus_connection_call_sync(
        test_bus(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "GetConnectionUnixProcessID", g_variant_new("(s)", name), G_VARIANT_TYPE("(u)"),
        G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
    if (reply == nullptr) return 0;
    guint32 pid = 0;
    g_variant_get(reply, "(u)", &pid);
    g_variant_unref(reply);
    return static_cast<pid_t>(pid);
}

// Counts the method calls a connection sends, as a bus monitor sees them
// (the monitor's own connection, made a monitor by the bus daemon).
class CallCounter {
  public:
    explicit CallCounter(const std::string& sender) {
        gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        monitor_ = g_dbus_connection_new_for_address_sync(
            address,
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr);
        g_free(address);
        g_dbus_connection_add_filter(
            monitor_,
            [](GDBusConnection*, GDBusMessage* message, gboolean incoming, gpointer count) {
                if (!incoming ||
                    g_dbus_message_get_message_type(message) != G_DBUS_MESSAGE_TYPE_METHOD_CALL) {
                    return message;
                }
                // A copy of another connection's call: counted, and not
                // for this connection to answer.
                ++*static_cast<std::atomic<int>*>(count);
                g_object_unref(message);
                return static_cast<GDBusMessage*>(nullptr);
            },
            &calls_, nullptr);
        const std::string rule = "type='method_call',sender='" + sender + "'";
        const gchar* rules[] = {rule.c_str(), nullptr};
        GVariant* reply = g_dbus_connection_call_sync(
            monitor_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
            "org.freedesktop.DBus.Monitoring", "BecomeMonitor", g_variant_new("(^asu)", rules, 0u),
            nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
        ok_ = reply != nullptr;
        if (reply != nullptr) g_variant_unref(reply);
    }
    ~CallCounter() { g_object_unref(monitor_); }
    CallCounter(const CallCounter&) = delete;
    CallCounter& operator=(const CallCounter&) = delete;

    bool ok() const { return ok_; }
    int calls() const { return calls_.load(); }

  private:
    GDBusConnection* monitor_ = nullptr;
    std::atomic<int> calls_{0};
    bool ok_ = false;
};

struct Outcome {
    int status = -1;
    std::string output;
};

Outcome run(const std::vector<std::string>& args) {
    std::vector<const gchar*> argv;
    for (const auto& a : args) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    Outcome out;
    gchar* text = nullptr;
    gchar* errors = nullptr;
    gint status = 0;
    if (g_spawn_sync(nullptr, const_cast<gchar**>(argv.data()), nullptr, G_SPAWN_SEARCH_PATH,
                     nullptr, nullptr, &text, &errors, &status, nullptr)) {
        out.status = status;
        out.output = std::string(text != nullptr ? text : "") + (errors != nullptr ? errors : "");
    }
    g_free(text);
    g_free(errors);
    return out;
}

// Our extension switched off or on through GNOME Shell (method
// "DisableExtension" or "EnableExtension"): the one with-gnome-shell enabled,
// in the format the running shell loads.
Outcome switch_extension(const char* method) {
    const char* uuid = std::getenv("QM_EXTENSION_UUID");
    return run({"gdbus", "call", "--session", "--dest", "org.gnome.Shell", "--object-path",
                "/org/gnome/Shell", "--method", std::string("org.gnome.Shell.Extensions.") + method,
                uuid != nullptr ? uuid : "(with-gnome-shell names none)"});
}

// A call to our GNOME extension from another process (gdbus).
Outcome gdbus_to_extension(const std::string& method, const std::vector<std::string>& args = {}) {
    std::vector<std::string> argv = {"gdbus",
                                     "call",
                                     "--session",
                                     "--dest",
                                     "org.quiltmark.Shell",
                                     "--object-path",
                                     "/org/quiltmark/Shell",
                                     "--method",
                                     "org.quiltmark.Shell." + method};
    argv.insert(argv.end(), args.begin(), args.end());
    return run(argv);
}

// ---------------------------------------------------------------------------

// Focuses the window titled `title` (focusing it again where the compositor
// does not by itself) until the compositor says it is active.
bool focus_and_wait(const std::string& title) {
    return wait_until(
        [&] {
            const auto seen = inspector().active();
            if (seen && seen->title == title) return true;
            inspector().focus(title);
            return false;
        },
        std::chrono::seconds(30));
}

// The title the window control reads, within the time of one poll (2 s).
bool reads_within_a_poll(qm::WindowControl& control, const std::string& title) {
    return wait_until(
        [&] { return qm::active_window_text(control.foreground_window_title()) == title; },
        std::chrono::seconds(2));
}

class CompositorWindowControlTest : public ::testing::TestWithParam<Kind> {
  protected:
    void SetUp() override {
        title_ = new_title();
        client_ = std::make_unique<ClientWindow>(client_kind(GetParam()), title_);
        ASSERT_TRUE(focus_and_wait(title_)) << "the compositor did not focus " << title_;
        control_ = qm::make_window_control();
    }

    std::string new_title() {
        return std::string(GetParam() == Kind::native ? "Native" : "XWayland") +
               " window \xE2\x80\x94 " + std::to_string(getpid()) + "-" +
               std::to_string(++windows_);
    }

    void snap(std::string_view action) {
        qm::CommandCall call{"snap_window", qm::Json{{"action", action}}, qm::Responder()};
        qm::handle_command(*control_, call);
    }

    // Waits until the model has the title, so that what follows starts
    // from a trusted model.
    void settle() { ASSERT_TRUE(reads_within_a_poll(*control_, title_)); }

    // Waits until the active window's frame is `expected(seen)`; the message
    // says what was there instead.
    ::testing::AssertionResult frame_becomes(
        const std::function<qm::SnapRect(const Seen&)>& expected) {
        std::optional<Seen> seen;
        qm::SnapRect want;
        const bool placed = wait_until(
            [&] {
                seen = inspector().active();
                if (!seen) return false;
                want = expected(*seen);
                return seen->frame == want;
            },
            std::chrono::seconds(10));
        if (placed) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "expected " << text(want) << ", the compositor has "
                                             << (seen ? text(seen->frame) : "no active window");
    }

    std::string title_;
    std::unique_ptr<ClientWindow> client_;
    std::unique_ptr<qm::WindowControl> control_;
    static inline int windows_ = 0;
};

// The cases of one compositor, skipped on the other before any window opens.
class OnGnomeShell : public CompositorWindowControlTest {
  protected:
    void SetUp() override {
        if (!on_gnome()) GTEST_SKIP() << "GNOME Shell only";
        CompositorWindowControlTest::SetUp();
    }
};

// Read back through X11 as well: XWayland windows only.
class OnGnomeShellThroughX11 : public OnGnomeShell {};

class OnKwin : public CompositorWindowControlTest {
  protected:
    void SetUp() override {
        if (on_gnome()) GTEST_SKIP() << "KWin only";
        CompositorWindowControlTest::SetUp();
    }
};

// While the model is kept by the compositor's notifications, a poll asks
// the compositor nothing: a monitor on the bus counts every call our
// connection (the owner of Quiltmark's name) sends.
TEST_P(CompositorWindowControlTest, PollsMakeNoRequestWhileTheModelIsTrusted) {
    settle();
    const std::string ours = name_owner("org.quiltmark.Quiltmark");
    ASSERT_FALSE(ours.empty());
    CallCounter counter(ours);
    ASSERT_TRUE(counter.ok());
    for (int poll = 0; poll < 50; ++poll) {
        EXPECT_EQ(qm::active_window_text(control_->foreground_window_title()), title_);
    }
    snap("left-half");  // the counter does count: a snap is a request
    wait_until([&] { return counter.calls() > 0; }, std::chrono::seconds(5));
    EXPECT_GT(counter.calls(), 0);
}

// 100 title changes in a second, then focus back and forth: after the last
// change the model has it within one poll, as a direct read of the
// compositor does.
TEST_P(CompositorWindowControlTest, RapidChangesEndOnTheLastState) {
    settle();
    client_->retitle();
    const std::string last = title_ + " #100";
    ASSERT_TRUE(wait_until(
        [&] {
            const auto seen = inspector().active();
            return seen && seen->title == last;
        },
        std::chrono::seconds(10)));
    EXPECT_TRUE(reads_within_a_poll(*control_, last));

    const std::string other_title = new_title();
    ClientWindow other(client_kind(GetParam()), other_title);
    ASSERT_TRUE(focus_and_wait(other_title));
    for (int i = 0; i < 10; ++i) {
        inspector().focus(last);
        inspector().focus(other_title);
    }
    ASSERT_TRUE(focus_and_wait(last));
    EXPECT_TRUE(reads_within_a_poll(*control_, last));
    other.close();
}

// A compositor that stops answering (SIGSTOP) costs a poll nothing while
// the model holds (no wait: well under the 50 ms a poll may cost), and a
// snap its bounded wait; awake again (SIGCONT), the first snap lands.
TEST_P(CompositorWindowControlTest, StoppedCompositorCostsPollsNothingAndSnapsABoundedWait) {
    settle();
    const pid_t compositor = compositor_pid();
    ASSERT_GT(compositor, 0);
    ASSERT_EQ(kill(compositor, SIGSTOP), 0);
    std::vector<std::string> titles;
    auto longest = Clock::duration::zero();
    for (int poll = 0; poll < 10; ++poll) {
        const auto start = Clock::now();
        titles.push_back(qm::active_window_text(control_->foreground_window_title()));
        longest = std::max(longest, Clock::now() - start);
    }
    const auto before_snap = Clock::now();
    snap("left-half");
    const auto snap_took = Clock::now() - before_snap;
    ASSERT_EQ(kill(compositor, SIGCONT), 0);

    for (const auto& title : titles) EXPECT_EQ(title, title_);
    EXPECT_LT(longest, std::chrono::milliseconds(50));
    EXPECT_LT(snap_took, std::chrono::seconds(3));
    snap("right-half");
    EXPECT_TRUE(frame_becomes([](const Seen& seen) {
        return qm::snap_layout(qm::SnapAction::right_half, seen.area, gap).rect;
    }));
    EXPECT_TRUE(reads_within_a_poll(*control_, title_));
}

// Windows of a shape that cannot simply take the region (a fixed-size one is
// the contract's): a fullscreen window leaves fullscreen and fills it; one
// with a maximum size grows there, but not to the region's size.
TEST_P(CompositorWindowControlTest, SpecialWindowsKeepTheRuleForTheirShape) {
    for (const ClientShape shape : {ClientShape::fullscreen, ClientShape::max_size}) {
        const char* name = shape == ClientShape::fullscreen ? "fullscreen" : "max-size";
        SCOPED_TRACE(name);
        const std::string title = new_title() + " " + name;
        ClientWindow window(client_kind(GetParam()), title, shape);
        ASSERT_TRUE(focus_and_wait(title));
        std::optional<Seen> before;
        ASSERT_TRUE(wait_until(
            [&] {
                before = inspector().active();
                return before && before->title == title && before->frame.width > 0;
            },
            std::chrono::seconds(10)));
        snap("left-half");
        if (shape == ClientShape::fullscreen) {
            EXPECT_TRUE(frame_becomes([&](const Seen& seen) {
                return qm::snap_layout(qm::SnapAction::left_half, seen.area, gap).rect;
            }));
        } else {
            // How a maximum on the content turns into one on the frame is
            // the toolkit's (GTK 3 on Wayland counts it in its own way): the
            // frame goes to the region's top-left, grows, and stays short of
            // the region, which is larger than the maximum.
            std::optional<Seen> seen;
            qm::SnapRect region;
            EXPECT_TRUE(wait_until(
                [&] {
                    seen = inspector().active();
                    if (!seen) return false;
                    region = qm::snap_layout(qm::SnapAction::left_half, seen->area, gap).rect;
                    const qm::SnapRect& f = seen->frame;
                    return f.x == region.x && f.y == region.y && f.width > before->frame.width &&
                           f.width < region.width && f.height < region.height &&
                           f.height >= before->frame.height;
                },
                std::chrono::seconds(10)))
                << "region " << text(region) << ", the compositor has "
                << (seen ? text(seen->frame) : "no active window");
        }
        window.close();
    }
}

// ---------------------------------------------------------------------------
// What other programs on the bus can do.

// The extension answers Quiltmark's connection only: a second process gets
// AccessDenied for every method, reads nothing and moves nothing.
TEST_P(OnGnomeShell, ExtensionRefusesEveryOtherCaller) {
    settle();
    const auto before = inspector().active();
    ASSERT_TRUE(before);
    for (const auto& [method, args] : std::vector<std::pair<std::string, std::vector<std::string>>>{
             {"FocusedWindow", {}},
             {"PlaceFocusedWindow", {"0", "0", "100", "100"}},
             {"MaximizeFocusedWindow", {}}}) {
        SCOPED_TRACE(method);
        const Outcome outcome = gdbus_to_extension(method, args);
        EXPECT_NE(outcome.status, 0);
        EXPECT_NE(outcome.output.find("AccessDenied"), std::string::npos) << outcome.output;
        EXPECT_EQ(outcome.output.find(title_), std::string::npos) << outcome.output;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto after = inspector().active();
    ASSERT_TRUE(after);
    EXPECT_EQ(after->frame, before->frame);
}

// Quiltmark's own connection may ask only for rectangles on the monitors,
// at least 1x1. Checked from a connection of the test's own that holds
// Quiltmark's name (the window control, which held it, is gone first).
TEST_P(OnGnomeShell, ExtensionRefusesRectanglesOffTheMonitors) {
    control_.reset();
    GDBusConnection* own = g_dbus_connection_new_for_address_sync(
        g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    ASSERT_NE(own, nullptr);
    GVariant* got = g_dbus_connection_call_sync(
        own, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
        g_variant_new("(su)", "org.quiltmark.Quiltmark", 4u /* do not queue */),
        G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
    ASSERT_NE(got, nullptr);
    g_variant_unref(got);
    const auto place = [&](std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
        GError* error = nullptr;
        GVariant* reply = g_dbus_connection_call_sync(
            own, "org.quiltmark.Shell", "/org/quiltmark/Shell", "org.quiltmark.Shell",
            "PlaceFocusedWindow", g_variant_new("(iiii)", x, y, w, h), nullptr,
            G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
        const bool done = reply != nullptr;
        if (reply != nullptr) g_variant_unref(reply);
        g_clear_error(&error);
        return done;
    };
    const auto before = inspector().active();
    ASSERT_TRUE(before);
    constexpr std::int32_t big = 2147483647;
    struct Case {
        std::int32_t x, y, w, h;
    };
    for (const Case c : std::vector<Case>{{big, big, 100, 100},
                                          {0, 0, big, big},
                                          {0, 0, 100000, 100000},
                                          {-200, 40, 300, 300},
                                          {1000, 40, 300, 300},  // past the right edge
                                          {0, 40, 0, 100},
                                          {0, 40, 100, -5}}) {
        SCOPED_TRACE(text({c.x, c.y, c.w, c.h}));
        EXPECT_FALSE(place(c.x, c.y, c.w, c.h));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto after = inspector().active();
    ASSERT_TRUE(after);
    EXPECT_EQ(after->frame, before->frame);

    // The one allowed at the edge: a 1x1 rectangle in the monitor's corner
    // (the window then takes its smallest size there).
    EXPECT_TRUE(place(1279, 1023, 1, 1));
    EXPECT_TRUE(place(before->area.left, before->area.top, 500, 400));
    g_object_unref(own);
}

// Reports that other programs send to our KWin report object, under our
// connection's unique name, are dropped: only KWin's connection, with the
// token of the script it runs for us, is heard.
TEST_P(OnKwin, SpoofedKwinReportsAreDropped) {
    settle();
    const std::string ours = name_owner("org.quiltmark.Quiltmark");
    ASSERT_FALSE(ours.empty());
    for (const char* report : {"1 Spoofed", "0 ", "deadbeef 1 Spoofed", "0 0 1 1 Spoofed"}) {
        // Our connection answers calls as commands run: the polls below
        // answer this one.
        Outcome outcome;
        std::atomic<bool> done{false};
        std::thread spoofer([&] {
            outcome = run({"dbus-send", "--session", "--print-reply", "--dest=" + ours,
                           "/org/quiltmark/KWinReport", "org.quiltmark.KWinReport.Report",
                           std::string("string:") + report});
            done = true;
        });
        while (!done) {
            EXPECT_EQ(qm::active_window_text(control_->foreground_window_title()), title_)
                << report;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        spoofer.join();
        EXPECT_EQ(outcome.status, 0) << outcome.output;  // answered, and ignored
        EXPECT_EQ(qm::active_window_text(control_->foreground_window_title()), title_) << report;
    }
}

// ---------------------------------------------------------------------------
// The session changing under a running window control.

// Our extension disabled: XWayland windows are read through X11 at once;
// enabled again: native windows within a few polls.
TEST_P(OnGnomeShell, ExtensionDisabledFallsBackAndEnabledComesBack) {
    settle();
    ASSERT_EQ(switch_extension("DisableExtension").status, 0);
    ASSERT_TRUE(wait_until([] { return name_owner("org.quiltmark.Shell").empty(); },
                           std::chrono::seconds(10)));
    const std::string read = qm::active_window_text(control_->foreground_window_title());
    if (GetParam() == Kind::xwayland) {
        EXPECT_EQ(read, title_);
    } else {
        EXPECT_NE(read, title_);
    }
    ASSERT_EQ(switch_extension("EnableExtension").status, 0);
    EXPECT_TRUE(wait_until(
        [&] { return qm::active_window_text(control_->foreground_window_title()) == title_; },
        std::chrono::seconds(5)));
    snap("right-half");
    EXPECT_TRUE(frame_becomes([](const Seen& seen) {
        return qm::snap_layout(qm::SnapAction::right_half, seen.area, gap).rect;
    }));
}

// ---------------------------------------------------------------------------
// Other programs holding the names Quiltmark looks for.

// This test program again (--hold NAME): holds NAME on the session bus and
// never answers anything sent to it, as a program that squats a name would.
class NameHolder {
  public:
    explicit NameHolder(const char* name) {
        const gchar* argv[] = {self_path.c_str(), "--hold", name, nullptr};
        g_spawn_async(nullptr, const_cast<gchar**>(argv), nullptr, G_SPAWN_DO_NOT_REAP_CHILD,
                      nullptr, nullptr, &pid_, nullptr);
        held_ = wait_until([&] { return !name_owner(name).empty(); }, std::chrono::seconds(10));
    }
    ~NameHolder() {
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    NameHolder(const NameHolder&) = delete;
    NameHolder& operator=(const NameHolder&) = delete;
    bool held() const { return held_; }

  private:
    GPid pid_ = 0;
    bool held_ = false;
};

int hold_name(const char* name) {
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (bus == nullptr) return 1;
    // Every call that comes in is dropped before GDBus could answer it,
    // even with an error.
    g_dbus_connection_add_filter(
        bus,
        [](GDBusConnection*, GDBusMessage* message, gboolean incoming, gpointer) -> GDBusMessage* {
            if (incoming &&
                g_dbus_message_get_message_type(message) == G_DBUS_MESSAGE_TYPE_METHOD_CALL) {
                g_object_unref(message);
                return nullptr;
            }
            return message;
        },
        nullptr, nullptr);
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
        g_variant_new("(su)", name, 4U /* do not queue */), G_VARIANT_TYPE("(u)"),
        G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
    if (reply == nullptr) return 1;
    g_variant_unref(reply);
    for (;;) pause();  // never dispatches: nothing sent here is answered
}

// What `body` writes to this process's standard error.
std::string standard_error_of(const std::function<void()>& body) {
    std::fflush(stderr);
    char path[] = "/tmp/qm-stderr-XXXXXX";
    const int file = mkstemp(path);
    const int saved = dup(2);
    dup2(file, 2);
    body();
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    close(file);
    unlink(path);
    return text.str();
}

// Each title read of `control` within the poll's wait (and a little more);
// answers the last one's text.
std::string read_within_poll_wait(qm::WindowControl& control) {
    const auto start = Clock::now();
    const std::string title = qm::active_window_text(control.foreground_window_title());
    EXPECT_LT(Clock::now() - start, qm::poll_wait + std::chrono::milliseconds(300)) << title;
    return title;
}

// A program that holds org.kde.KWin and never answers: on GNOME the
// extension is used all the same; without the extension it costs the first
// read's wait and then counts as absent (X11 answers). A program that holds our
// extension's name while GNOME Shell does not is named once on standard
// error and never used, nor is a second holder of our own name silent.
TEST_P(OnGnomeShellThroughX11, ProgramsHoldingTheNamesAreNamedOrPassedOver) {
    settle();
    const std::string our_name_held = standard_error_of([] {
        // control_ holds org.quiltmark.Quiltmark: this one queues for it.
        const auto second = qm::make_window_control();
        read_within_poll_wait(*second);
    });
    EXPECT_NE(our_name_held.find("org.quiltmark.Quiltmark is held by the connection :"),
              std::string::npos)
        << our_name_held;
    EXPECT_NE(our_name_held.find("process " + std::to_string(getpid())), std::string::npos)
        << our_name_held;

    // From here on each window control made is the only one, and holds our name.
    const std::string ours = name_owner("org.quiltmark.Quiltmark");
    control_.reset();
    ASSERT_TRUE(wait_until([&] { return name_owner("org.quiltmark.Quiltmark") != ours; },
                           std::chrono::seconds(5)));

    auto kwin = std::make_unique<NameHolder>("org.kde.KWin");
    ASSERT_TRUE(kwin->held());
    {
        const auto control = qm::make_window_control();
        for (int poll = 0; poll < 3; ++poll) EXPECT_EQ(read_within_poll_wait(*control), title_);
    }

    ASSERT_EQ(switch_extension("DisableExtension").status, 0);
    ASSERT_TRUE(wait_until([] { return name_owner("org.quiltmark.Shell").empty(); },
                           std::chrono::seconds(10)));
    {
        const auto control = qm::make_window_control();
        // KWin's name, no answer: the first read, which has nothing to fall
        // back on, waits as long as a snap; from then on it counts as absent.
        const auto start = Clock::now();
        qm::active_window_text(control->foreground_window_title());
        EXPECT_LT(Clock::now() - start, qm::snap_wait + std::chrono::milliseconds(300));
        for (int poll = 0; poll < 3; ++poll) EXPECT_EQ(read_within_poll_wait(*control), title_);
    }
    kwin.reset();

    NameHolder shell("org.quiltmark.Shell");
    ASSERT_TRUE(shell.held());
    std::unique_ptr<qm::WindowControl> control;
    const std::string shell_held = standard_error_of([&] {
        control = qm::make_window_control();
        for (int poll = 0; poll < 3; ++poll) EXPECT_EQ(read_within_poll_wait(*control), title_);
    });
    EXPECT_NE(shell_held.find("org.quiltmark.Shell is held by the connection :"), std::string::npos)
        << shell_held;
    EXPECT_NE(shell_held.find("not org.gnome.Shell's own connection"), std::string::npos)
        << shell_held;
    EXPECT_EQ(shell_held.find("org.quiltmark.Shell", shell_held.find("org.quiltmark.Shell") + 1),
              std::string::npos)
        << "said more than once: " << shell_held;
    ASSERT_EQ(switch_extension("EnableExtension").status, 0);
}

std::string kind_name(const ::testing::TestParamInfo<Kind>& param_info) {
    return param_info.param == Kind::native ? "Native" : "XWayland";
}

INSTANTIATE_TEST_SUITE_P(Windows, CompositorWindowControlTest,
                         ::testing::Values(Kind::native, Kind::xwayland), kind_name);
INSTANTIATE_TEST_SUITE_P(Windows, OnGnomeShell, ::testing::Values(Kind::native, Kind::xwayland),
                         kind_name);
INSTANTIATE_TEST_SUITE_P(Windows, OnGnomeShellThroughX11, ::testing::Values(Kind::xwayland),
                         kind_name);
INSTANTIATE_TEST_SUITE_P(Windows, OnKwin, ::testing::Values(Kind::native, Kind::xwayland),
                         kind_name);

// ---------------------------------------------------------------------------
// The backend contract (tests/platform/contract) on this compositor: its
// windows are the GTK clients above, read back through the Inspector, and
// maximized as the compositor told the client (KWin's scripts cannot read
// the state).

namespace contract = qm::contract;
using contract::BackendContract;

class CompositorContractWindow final : public contract::ContractWindow {
  public:
    CompositorContractWindow(Kind kind, const std::string& title, contract::Shape shape)
        : title_(title),
          client_(client_kind(kind), title,
                  shape == contract::Shape::fixed_size ? ClientShape::fixed : ClientShape::plain) {}

    bool activate() override { return focus_and_wait(title_); }

    std::optional<contract::Seen> seen() override {
        const std::optional<Seen> active = inspector().active();
        const std::optional<qm::test::ClientState> drawn = client_.state();
        if (!active || active->title != title_ || !drawn) return std::nullopt;
        return contract::Seen{active->frame, active->area, drawn->maximized};
    }

    void maximize_natively() override { client_.maximize(); }
    void restore_natively() override { client_.unmaximize(); }
    void close() override { client_.close(); }

  private:
    std::string title_;
    ClientWindow client_;
};

class CompositorContractDesktop final : public contract::ContractDesktop {
  public:
    explicit CompositorContractDesktop(Kind kind) : kind_(kind) {}

    std::unique_ptr<contract::ContractWindow> open(const std::string& title,
                                                   contract::Shape shape) override {
        return std::make_unique<CompositorContractWindow>(kind_, title, shape);
    }

    void pump() override {
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
    }

  private:
    Kind kind_;
};

INSTANTIATE_TEST_SUITE_P(
    Windows, BackendContract,
    ::testing::Values(
        contract::ContractBackend{
            "Native", [] { return std::make_unique<CompositorContractDesktop>(Kind::native); }},
        contract::ContractBackend{
            "XWayland",
            [] { return std::make_unique<CompositorContractDesktop>(Kind::xwayland); }}),
    contract::contract_backend_name);

}  // namespace

int main(int argc, char** argv) {
    gchar* self = g_file_read_link("/proc/self/exe", nullptr);
    self_path = self != nullptr ? self : argv[0];
    g_free(self);
    if (argc == 3 && std::string(argv[1]) == "--hold") return hold_name(argv[2]);
    // The client window (quiltmark-bar starts it too).
    if (const std::optional<int> status = qm::test::run_client_window_if_asked(argc, argv)) {
        return *status;
    }
    // The X11 fallback needs GDK on XWayland, as the product has it.
    gdk_set_allowed_backends("x11");
    gtk_init(nullptr, nullptr);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
