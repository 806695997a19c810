// The i3 IPC backend on the real compositors: sway (run by with-sway,
// headless) and i3 (run by scripts/with-desktop --wm i3 on Xvfb, or on Xorg's
// dummy driver with two outputs); QM_COMPOSITOR says which. The windows are
// GTK clients (gtk_client_window.h), a native Wayland one on sway and an X11
// one on both, each on the desktop's last output: the second where there
// are two.
//
// Every check reads the compositor through its own client program (swaymsg,
// i3-msg), never through the backend under test, and the windows' own size
// as the clients report what they drew. The backend contract
// (tests/platform/contract) runs here through the fixture at
// TilingContractWindow; beside it, what is particular to a tiling desktop:
// floating and fullscreen windows, a hung and a killed compositor, a title
// of bad bytes. Start reading at TilingWindow.
#include <glib.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "backend_contract.h"
#include "commands.h"
#include "gtk_client_window.h"
#include "platform.h"
#include "snap_layout.h"
#include "window_title.h"

namespace {

using Clock = std::chrono::steady_clock;
using Json = nlohmann::json;
using namespace std::chrono_literals;
constexpr std::int32_t gap = 6;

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
struct TreeWindow {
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

std::vector<TreeWindow> windows() {
    std::string text = run_client({"-t", "get_tree"});
    // sway passes titles through byte for byte: the test's own reader
    // decodes them as the page would show them.
    const Json tree = Json::parse(qm::well_formed_utf8(text), nullptr, false);
    std::vector<TreeWindow> found;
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
            TreeWindow seen;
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

std::optional<TreeWindow> window_titled(const std::string& title) {
    for (const TreeWindow& seen : windows()) {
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
// The windows.

enum class Kind { native, x11 };

using qm::test::ClientShape;
using qm::test::ClientWindow;

qm::test::ClientKind client_kind(Kind kind) {
    return kind == Kind::native ? qm::test::ClientKind::wayland : qm::test::ClientKind::x11;
}

std::string new_title(const char* what) {
    static int windows = 0;
    return std::string(what) + " \xE2\x80\x94 " + std::to_string(getpid()) + "-" +
           std::to_string(++windows);
}

// Waits for the window titled `title` to be in the tree and gives it the
// focus; nullopt when it never appears.
std::optional<TreeWindow> focus(const std::string& title) {
    std::optional<TreeWindow> seen;
    wait_until([&] {
        seen = window_titled(title);
        if (seen && !seen->focused) run_command("[con_id=" + std::to_string(seen->id) + "] focus");
        return seen && seen->focused;
    });
    return seen && seen->focused ? seen : std::nullopt;
}

// A client window that the tests snap, on the desktop's last output.
class TilingWindow {
  public:
    TilingWindow(Kind kind, const std::string& title, ClientShape shape = ClientShape::plain)
        : title_(title), shape_(shape), client_(client_kind(kind), title, shape) {}

    // Focused on the last output, once it has drawn itself there; false when
    // the compositor never shows it so.
    bool focus_on_last_output() {
        const std::vector<std::string> outputs = output_names();
        std::optional<TreeWindow> seen = focus(title_);
        if (!seen || outputs.empty()) return false;
        if (seen->output_name != outputs.back()) {
            run_command("[con_id=" + std::to_string(seen->id) + "] move container to output " +
                        outputs.back());
            seen = focus(title_);
            if (!seen || seen->output_name != outputs.back()) return false;
        }
        // A bar the harness started (QM_BAR) must be left out of the work
        // area, or nothing here proves that it is. A bar on a busy machine
        // may reserve its space on the output a moment after the window is
        // there.
        if (std::getenv("QM_BAR") != nullptr && !wait_until([&] {
                const std::optional<TreeWindow> now = window_titled(title_);
                return now && now->area.top > now->output.top;
            })) {
            ADD_FAILURE() << "no bar reserves space on " << seen->output_name;
        }
        return wait_until([&] { return settled().has_value(); });
    }

    // The window as the tree has it, once the client has drawn itself at the
    // size the compositor gave it (a fixed-size one cannot: once it has
    // drawn), as a user's window has long done by the time of the next
    // click.
    std::optional<TreeWindow> settled() const {
        const std::optional<TreeWindow> seen = window_titled(title_);
        const std::optional<qm::test::ClientState> drawn = client_.state();
        if (!seen || !drawn) return std::nullopt;
        if (shape_ != ClientShape::fixed &&
            (drawn->width != seen->content.width || drawn->height != seen->content.height)) {
            return std::nullopt;
        }
        return seen;
    }

    std::string drawn() const {
        const auto state = client_.state();
        return state ? std::to_string(state->width) + "x" + std::to_string(state->height)
                     : "nothing";
    }

    const std::string& title() const { return title_; }
    ClientWindow& client() { return client_; }

  private:
    std::string title_;
    ClientShape shape_;
    ClientWindow client_;
};

// sway 1.7 can drop the size of a floating window's resize that comes
// within a frame or two of the window's last one (1 in 150 with swaymsg
// alone, none with 300 ms between them): snaps come here at a user's pace,
// not back to back. The pace counts from the last request that may resize
// a window: time spent waiting for it to land is part of it.
constexpr auto users_pace = 300ms;

void at_a_users_pace() {
    static Clock::time_point last_request;
    std::this_thread::sleep_until(last_request + users_pace);
    last_request = Clock::now();
}

void snap(qm::WindowControl& control, std::string_view action) {
    qm::CommandCall call{"snap_window", qm::Json{{"action", action}}, qm::Responder()};
    qm::handle_command(control, call);
}

class TilingTest : public ::testing::TestWithParam<Kind> {
  protected:
    void SetUp() override {
        if (GetParam() == Kind::native && !on_sway()) GTEST_SKIP() << "i3 runs on X11 only";
        window_ = std::make_unique<TilingWindow>(
            GetParam(), new_title(GetParam() == Kind::native ? "Native window" : "X11 window"));
        ASSERT_TRUE(window_->focus_on_last_output())
            << "the compositor did not show " << window_->title() << " on its last output";
        control_ = qm::make_window_control();
    }

    // Snaps and waits until the window's frame is `expected` and the client
    // has followed; false (with what was seen last) when it never gets there.
    ::testing::AssertionResult snaps_to(
        std::string_view action, const std::function<qm::SnapRect(const TreeWindow&)>& expected) {
        at_a_users_pace();
        snap(*control_, action);
        std::optional<TreeWindow> seen;
        qm::SnapRect want;
        const bool landed = wait_until([&] {
            seen = window_->settled();
            if (!seen) return false;
            want = expected(*seen);
            return seen->frame == want;
        });
        if (landed) return ::testing::AssertionSuccess();
        seen = window_titled(window_->title());
        return ::testing::AssertionFailure()
               << action << ": expected " << text(want) << ", the compositor has "
               << (seen ? text(seen->frame) + " (the window itself " + text(seen->content) + ")"
                        : "no such window")
               << "; the client drew " << window_->drawn();
    }

    std::unique_ptr<TilingWindow> window_;
    std::unique_ptr<qm::WindowControl> control_;
};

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
        const std::optional<TreeWindow> seen = window_titled(window_->title());
        ASSERT_TRUE(seen);
        ASSERT_TRUE(run_command("[con_id=" + std::to_string(seen->id) + "] floating disable, " +
                                s.command));
        ASSERT_TRUE(wait_until([&] { return window_->settled().has_value(); }));
        EXPECT_TRUE(snaps_to("right-half", [](const TreeWindow& now) {
            return qm::snap_layout(qm::SnapAction::right_half, now.area, gap).rect;
        }));
    }
}

// A compositor that stops answering (SIGSTOP) costs a title read the
// poll's wait and a snap the snap's wait at most: while the tree is late the
// last title stands, once the request's second has passed there is no
// window; awake again, it answers as before.
TEST_P(TilingTest, HungCompositorCostsEachCommandABoundedWait) {
    const std::string& title = window_->title();
    ASSERT_EQ(qm::active_window_text(control_->foreground_window_title()), title);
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

    EXPECT_EQ(late, title);
    EXPECT_LT(after_title - start, qm::poll_wait + slack);
    EXPECT_LT(after_snap - after_title, qm::snap_wait + slack);
    EXPECT_EQ(gone, qm::no_active_window);
    EXPECT_LT(after_second_title - after_snap, qm::poll_wait + slack);
    EXPECT_TRUE(wait_until(
        [&] { return qm::active_window_text(control_->foreground_window_title()) == title; }));
}

std::string kind_name(Kind kind) {
    return kind == Kind::native ? "Native" : "X11";
}

INSTANTIATE_TEST_SUITE_P(Windows, TilingTest, ::testing::Values(Kind::native, Kind::x11),
                         [](const auto& param_info) { return kind_name(param_info.param); });

// One window's title of bytes that are not UTF-8 (sway hands them on as
// they are) blinds the backend to no window: the others still read, and
// that one reads as the page shows such bytes.
TEST(Tiling, ATitleOfBadBytesHidesNoWindow) {
    const std::string good = new_title("Good window");
    const std::string placeholder = new_title("Bad window");
    const std::string bad = "bad \xFF\xFE title " + placeholder;
    ClientWindow bad_client(qm::test::ClientKind::x11, placeholder, ClientShape::plain, bad);
    ASSERT_TRUE(wait_until([&] { return window_titled(qm::active_window_text(bad)).has_value(); }))
        << "the raw title never reached the compositor";
    ClientWindow good_client(qm::test::ClientKind::x11, good);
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
    ClientWindow client(qm::test::ClientKind::x11, title);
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

// ---------------------------------------------------------------------------
// The backend contract (tests/platform/contract) on this compositor. i3 and
// sway have no maximized state: the backend's Maximize is a placement over
// the work area, which is the desktop's own way to fill it (a floating
// window of the workspace's size), made here with the compositor's client.
// sway gives a fixed-size window's container the region and leaves the
// window its size inside it.

namespace contract = qm::contract;
using contract::BackendContract;

class TilingContractWindow final : public contract::ContractWindow {
  public:
    TilingContractWindow(Kind kind, const std::string& title, contract::Shape shape)
        : window_(kind, title,
                  shape == contract::Shape::fixed_size ? ClientShape::fixed : ClientShape::plain) {}

    bool activate() override { return window_.focus_on_last_output(); }

    std::optional<contract::Seen> seen() override {
        const std::optional<TreeWindow> seen = window_.settled();
        if (!seen || !seen->focused) return std::nullopt;
        return contract::Seen{seen->frame, seen->area, false};
    }

    void maximize_natively() override {
        const std::optional<TreeWindow> seen = window_titled(window_.title());
        if (!seen) return;
        const qm::WorkArea& a = seen->area;
        at_a_users_pace();
        run_command(for_container(*seen) + "floating enable, resize set " +
                    std::to_string(a.right - a.left) + " px " + std::to_string(a.bottom - a.top) +
                    " px, move absolute position " + std::to_string(a.left) + " px " +
                    std::to_string(a.top) + " px");
    }

    void restore_natively() override {
        if (const std::optional<TreeWindow> seen = window_titled(window_.title())) {
            at_a_users_pace();
            run_command(for_container(*seen) + "floating disable");
        }
    }

    void close() override { window_.client().close(); }

  private:
    static std::string for_container(const TreeWindow& seen) {
        return "[con_id=" + std::to_string(seen.id) + "] ";
    }

    TilingWindow window_;
};

class TilingContractDesktop final : public contract::ContractDesktop {
  public:
    explicit TilingContractDesktop(Kind kind) : kind_(kind) {}

    std::unique_ptr<contract::ContractWindow> open(const std::string& title,
                                                   contract::Shape shape) override {
        return std::make_unique<TilingContractWindow>(kind_, title, shape);
    }

    void before_snap() override { at_a_users_pace(); }

    contract::BackendRules rules() const override {
        contract::BackendRules rules;
        rules.has_maximized_state = false;
        if (on_sway()) rules.fixed_size = contract::FixedSizeFrame::takes_the_region;
        return rules;
    }

  private:
    Kind kind_;
};

INSTANTIATE_TEST_SUITE_P(
    Windows, BackendContract,
    ::testing::Values(contract::ContractBackend{"Native",
                                                []() -> std::unique_ptr<contract::ContractDesktop> {
                                                    if (!on_sway()) return nullptr;  // X11 only
                                                    return std::make_unique<TilingContractDesktop>(
                                                        Kind::native);
                                                }},
                      contract::ContractBackend{
                          "X11",
                          [] { return std::make_unique<TilingContractDesktop>(Kind::x11); }}),
    contract::contract_backend_name);

}  // namespace

int main(int argc, char** argv) {
    if (const std::optional<int> status = qm::test::run_client_window_if_asked(argc, argv)) {
        return *status;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
