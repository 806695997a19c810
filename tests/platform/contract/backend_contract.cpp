// The backend contract's tests, written once for every window control (see
// backend_contract.h). Start at EveryActionLands.
#include "backend_contract.h"

#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "commands.h"
#include "platform.h"

namespace qm::contract {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// How often the page asks for the title: a window the desktop already says
// is active reads as such by the next poll.
constexpr auto page_poll = 2s;

std::string describe(const Rect& r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
           std::to_string(r.height);
}

std::string describe(const Seen& seen) {
    return describe(seen.frame) + (seen.maximized ? " maximized" : "") + " on the work area " +
           std::to_string(seen.area.left) + "," + std::to_string(seen.area.top) + " to " +
           std::to_string(seen.area.right) + "," + std::to_string(seen.area.bottom);
}

// The frame `action` gives on the work area the window is on, not maximized.
Seen placed(SnapAction action, const Seen& now) {
    return {snap_layout(action, now.area, snap_gap).rect, now.area, false};
}

struct Answer {
    bool answered = false;
    bool ok = false;
    Json value;
};

Answer page_call(WindowControl& control, const std::string& name, Json args) {
    Answer answer;
    CommandCall call{name, std::move(args), Responder([&answer](bool ok, const Json& value) {
                         answer = {true, ok, value};
                     })};
    EXPECT_TRUE(handle_command(control, call)) << name << " is not the window control's";
    return answer;
}

}  // namespace

void PrintTo(const Seen& seen, std::ostream* out) {
    *out << describe(seen);
}

std::string contract_backend_name(const ::testing::TestParamInfo<ContractBackend>& info) {
    return info.param.name;
}

void PrintTo(const ContractBackend& backend, std::ostream* out) {
    *out << backend.name;
}

void BackendContract::SetUp() {
    desktop_ = GetParam().make();
    if (!desktop_) GTEST_SKIP() << "no " << GetParam().name << " windows on this desktop";
    rules_ = desktop_->rules();
    control_ = make_window_control();
}

void BackendContract::TearDown() {
    control_.reset();
    desktop_.reset();
}

std::string BackendContract::unique_title(const std::string& what) {
    static int windows = 0;
    return what + " \xE2\x80\x94 " + std::to_string(++windows);
}

std::unique_ptr<ContractWindow> BackendContract::open_active(const std::string& title,
                                                             Shape shape) {
    std::unique_ptr<ContractWindow> window = desktop_->open(title, shape);
    if (!window) {
        ADD_FAILURE() << "the desktop did not show the window " << title;
        return nullptr;
    }
    if (!window->activate()) {
        ADD_FAILURE() << "the desktop did not activate the window " << title;
        return nullptr;
    }
    return window;
}

void BackendContract::snap(std::string_view action, Pace pace) {
    if (pace == Pace::users) desktop_->before_snap();
    const Answer answer = page_call(*control_, "snap_window", Json{{"action", action}});
    EXPECT_TRUE(answer.answered && answer.ok && answer.value.is_null())
        << "snap_window \"" << action << "\" answered "
        << (answer.answered ? answer.value.dump() : "nothing");
}

std::string BackendContract::title() {
    const Answer answer = page_call(*control_, "get_active_window", Json::object());
    EXPECT_TRUE(answer.answered && answer.ok && answer.value.is_string())
        << "get_active_window answered " << (answer.answered ? answer.value.dump() : "nothing");
    return answer.value.is_string() ? answer.value.get<std::string>() : "";
}

bool BackendContract::wait_until(const std::function<bool()>& done,
                                 std::chrono::milliseconds limit) {
    const auto give_up = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() > give_up) return false;
        desktop_->pump();
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

::testing::AssertionResult BackendContract::becomes(ContractWindow& window,
                                                    const std::function<Seen(const Seen&)>& want) {
    std::optional<Seen> seen;
    Seen wanted;
    const bool there = wait_until([&] {
        seen = window.seen();
        if (!seen) return false;
        wanted = want(*seen);
        return *seen == wanted;
    });
    if (there) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "expected " << describe(wanted) << ", the desktop has "
                                         << (seen ? describe(*seen) : "no settled window");
}

std::optional<Seen> BackendContract::steady(ContractWindow& window,
                                            const std::function<bool(const Seen&)>& done) {
    std::optional<Seen> last;
    auto since = Clock::now();
    const bool settled = wait_until([&] {
        const std::optional<Seen> now = window.seen();
        if (!now || !done(*now)) {
            last.reset();
            return false;
        }
        if (now != last) {
            last = now;
            since = Clock::now();
            return false;
        }
        return Clock::now() - since >= desktop_->settle_time();
    });
    return settled ? last : std::nullopt;
}

::testing::AssertionResult BackendContract::title_becomes(const std::string& text,
                                                          std::chrono::milliseconds limit) {
    std::string read;
    if (wait_until([&] { return (read = title()) == text; }, limit)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "expected the title \"" << text << "\", read \"" << read << "\"";
}

namespace {
bool any(const Seen&) {
    return true;
}

// What the desktop shows of the window now, for a failure's message.
std::string now_seen(ContractWindow& window) {
    const std::optional<Seen> seen = window.seen();
    return seen ? describe(*seen) : "no settled window";
}
}  // namespace

// The core's table, every placement and then Maximize, which must leave the
// window as the desktop's own maximize of it does: its frame (the desktop's
// to choose: a maximized frame may reach past the work area, or be sized in
// cells) and its state. That maximize comes first, as a reference, and is
// undone again (with ours first, GNOME Shell 48 was seen to leave an
// XWayland window at the maximized frame but not in the maximized state).
TEST_P(BackendContract, EveryActionLands) {
    const auto window = open_active(unique_title("Every action"));
    ASSERT_TRUE(window);
    const std::optional<Seen> start = steady(*window, any);
    ASSERT_TRUE(start) << "the window never settled: the desktop has " << now_seen(*window);

    window->maximize_natively();
    const std::optional<Seen> maximized =
        steady(*window, [&](const Seen& s) { return !rules_.has_maximized_state || s.maximized; });
    ASSERT_TRUE(maximized) << "the desktop did not maximize the window itself: it has "
                           << now_seen(*window);
    window->restore_natively();
    ASSERT_TRUE(becomes(*window, [&](const Seen&) { return *start; }))
        << "the desktop did not restore the window";

    for (const auto& [action, name, region] : snap_actions) {
        if (action == SnapAction::maximize) continue;
        SCOPED_TRACE(std::string(name));
        snap(name);
        EXPECT_TRUE(
            becomes(*window, [action = action](const Seen& s) { return placed(action, s); }));
    }
    SCOPED_TRACE("maximize");
    snap("maximize");
    EXPECT_TRUE(becomes(*window, [&](const Seen&) { return *maximized; }));
}

// Maximize and at once a placement, over and over: the placement follows the
// backend's rule although the desktop may apply the maximize (and the client
// draw it) after the request to leave it.
TEST_P(BackendContract, APlacementRightAfterMaximizeFollowsTheRule) {
    const auto window = open_active(unique_title("Maximized, then placed"));
    ASSERT_TRUE(window);
    // The race is the desktop's maximized state arriving late: where there
    // is none (Maximize is a placement) or the window stays maximized, once.
    const int rounds = rules_.has_maximized_state && !rules_.placement_keeps_maximized ? 5 : 1;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        snap("maximize");
        snap("left-third");
        if (rules_.placement_keeps_maximized) {
            EXPECT_TRUE(steady(*window, [](const Seen& s) { return s.maximized; }))
                << "the window did not stay maximized";
        } else {
            EXPECT_TRUE(
                becomes(*window, [](const Seen& s) { return placed(SnapAction::left_third, s); }));
        }
    }
}

// Texts that are not actions, close to ones that are: each is answered, and
// the window is left as it was.
TEST_P(BackendContract, UnknownActionsTouchNothing) {
    const auto window = open_active(unique_title("Stays put"));
    ASSERT_TRUE(window);
    const std::optional<Seen> before = steady(*window, any);
    ASSERT_TRUE(before) << "the window never settled: the desktop has " << now_seen(*window);
    using namespace std::string_view_literals;
    for (const std::string_view text : {""sv, "Left-half"sv, "left-half "sv, "left_half"sv,
                                        "maximise"sv, "MAXIMIZE"sv, "left-half\0"sv}) {
        snap(text, Pace::at_once);
    }
    EXPECT_EQ(steady(*window, any), before);
}

// The window goes while the page's snaps are on their way: each is answered
// although the desktop may still show the window or already not, and the
// next window snaps as ever.
TEST_P(BackendContract, AVanishedWindowIsAbsorbed) {
    {
        const auto doomed = open_active(unique_title("Vanishing"));
        ASSERT_TRUE(doomed);
        doomed->close();
        for (const auto& entry : snap_actions) snap(entry.name, Pace::at_once);
        snap("unknown", Pace::at_once);
    }
    const auto next = open_active(unique_title("After the vanished one"));
    ASSERT_TRUE(next);
    snap("right-half");
    EXPECT_TRUE(becomes(*next, [](const Seen& s) { return placed(SnapAction::right_half, s); }));
}

// A window that cannot take the region's size: it ends as the backend's rule
// says, one placement after another, and every command is answered.
TEST_P(BackendContract, ARefusedPlacementEndsAsTheRuleSays) {
    const auto window = open_active(unique_title("Fixed size"), Shape::fixed_size);
    ASSERT_TRUE(window);
    const std::optional<Seen> before = steady(*window, any);
    ASSERT_TRUE(before) << "the window never settled: the desktop has " << now_seen(*window);
    for (const SnapAction action : {SnapAction::left_half, SnapAction::bottom_right}) {
        SCOPED_TRACE(std::string(snap_action_name(action)));
        snap(snap_action_name(action));
        EXPECT_TRUE(becomes(*window, [&](const Seen& s) {
            Seen want = placed(action, s);
            if (rules_.fixed_size == FixedSizeFrame::keeps_its_size) {
                want.frame.width = before->frame.width;
                want.frame.height = before->frame.height;
            }
            return want;
        }));
    }
}

// The page's text for the active window's title: as the window has it, or
// cut to the 255 UTF-16 units Windows reads; the focus's window's, both
// ways; "No active window" once every window is gone.
TEST_P(BackendContract, TheTitleReadsAsThePageShowsIt) {
    const std::string emoji = unique_title("Snap \xF0\x9F\x98\x80 me");
    // ASCII but for the dash, which is three bytes and one UTF-16 unit: the
    // page shows the first 255 units, 257 bytes.
    const std::string long_title = unique_title("Long title") + " " + std::string(300, 'w');
    const auto first = open_active(emoji);
    ASSERT_TRUE(first);
    EXPECT_TRUE(title_becomes(emoji, page_poll)) << "beyond the BMP";
    const auto second = open_active(long_title);
    ASSERT_TRUE(second);
    EXPECT_TRUE(title_becomes(long_title.substr(0, 257), page_poll)) << "past the cap";
    ASSERT_TRUE(first->activate());
    EXPECT_TRUE(title_becomes(emoji, page_poll)) << "the focus back on the first window";

    first->close();
    second->close();
    EXPECT_TRUE(title_becomes(std::string(no_active_window), 10s));
}

}  // namespace qm::contract
