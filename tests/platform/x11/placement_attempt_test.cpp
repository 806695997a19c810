// One X11 placement from its first request to its last, without a display:
// what each reading of the window means, and what is asked after it.
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <ostream>
#include <vector>

#include "placement_attempt.h"
#include "placement_print.h"

namespace qm::x11 {
// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stand in qm::x11 itself:
// from the unnamed namespace below, that lookup would not find it.
void PrintTo(const PlacementAsk& a, std::ostream* out) {
    *out << (a.way == PlacementRequest::net_moveresize_window ? "_NET_MOVERESIZE_WINDOW "
                                                              : "ConfigureRequest ");
    PrintTo(a.plan, out);
}
void PrintTo(AttemptState s, std::ostream* out) {
    // Indexed by the enumerator's value, so the order here must follow AttemptState's declaration.
    // A value past the end makes at() throw instead of reading beyond the array.
    constexpr std::array names{"gone", "landed", "sized elsewhere", "frames changed", "pending"};
    *out << names.at(static_cast<std::size_t>(s));
}

namespace {

// The second monitor of the window-manager tests' two-monitor desktop
// (1024x768 at 1280,0), less a 30-pixel dock.
const WorkArea second_area{1280, 30, 2304, 768};

// A placement from its first request to its last: what each reading of the
// window means, and what is asked after it.
namespace attempt {
// x, y, width, height: the area's top left corner, its full height (768 - 30 = 738) and 509 of its
// 1024 pixels of width.
const Rect left_half{1280, 30, 509, 738};
const Frames decorated{{.left = 4, .top = 27, .right = 4, .bottom = 4}, {}};
const Frames thin{{.left = 1, .top = 1, .right = 1, .bottom = 1}, {}};
constexpr auto net = PlacementRequest::net_moveresize_window;
constexpr auto configure = PlacementRequest::configure_request;
// Namespace-scope objects of one file are initialized in the order they are defined, so both plans
// must stay below the rectangle, frames and area they are built from.
const Placement plan = plan_placement(left_half, decorated, {}, 0, second_area);
const Placement thin_plan = plan_placement(left_half, thin, {}, 0, second_area);
// Differs from left_half in size as well as position, so a window seen here is neither landed nor
// sized as asked.
const Rect elsewhere{200, 100, 300, 300};

// The window's visible frame at `visible`, with `frames`, published as
// _NET_FRAME_EXTENTS (or not: a window manager that publishes none).
WindowReading seen(const Rect& visible, const Frames& frames = decorated, bool published = true) {
    // With `published` false the frames are still set but net_frame_extents keeps its default,
    // which is what separates a pending answer from frames_changed in the table below.
    WindowReading r;
    r.frames = frames;
    r.visible = visible;
    if (published) {
        const Edges& d = frames.decorations;
        // The property's order is left, right, top, bottom, not that of Edges: `decorated` becomes
        // 4, 4, 27, 4.
        r.readings.net_frame_extents =
            Cardinals4{static_cast<std::uint32_t>(d.left), static_cast<std::uint32_t>(d.right),
                       static_cast<std::uint32_t>(d.top), static_cast<std::uint32_t>(d.bottom)};
    }
    return r;
}

// One reading, what it says, and (when `asks` is set) what is asked next.
struct Step {
    // Empty when the window no longer exists.
    std::optional<WindowReading> reading;
    AttemptState state;
    // Kept apart from `next` because an empty `next` is itself an expected answer: nothing more to
    // ask.
    bool asks = false;
    std::optional<PlacementAsk> next{};
};
}  // namespace attempt

TEST(PlacementAttempt, EachReadingDecidesWhatIsAskedNext) {
    using namespace attempt;
    struct Case {
        const char* label;
        // In the order they are tried; must not be empty, since the first request is expected to
        // use the front one.
        std::vector<PlacementRequest> ways;
        WindowReading first;
        std::vector<Step> steps;
        bool ever_landed;
        // The first request plus each later one that was really made; a next_request() that gives
        // nothing does not count.
        int requests;
    };
    // What a reading means depends on the one before the request. A window that was 300x300 and is
    // now 509x738 at 1284,57 has answered, 4 and 27 pixels off, so the next request is shifted by
    // -4, -27. One that was already 509x738 at 10,10 and is still there has shown nothing and
    // stays pending.
    const std::vector<Case> cases = {
        {"lands at the first answer",
         {net, configure},
         seen(elsewhere),
         {{seen(left_half), AttemptState::landed}},
         true,
         1},
        {"not moved: the next way, which lands",
         {net, configure},
         seen(elsewhere),
         {{seen(elsewhere), AttemptState::pending, true, PlacementAsk{configure, plan}},
          {seen(left_half), AttemptState::landed}},
         true,
         2},
        {"not moved by the only way: none left, never landed",
         {configure},
         seen(elsewhere),
         {{seen(elsewhere), AttemptState::pending, true, std::nullopt}},
         false,
         1},
        {"moved but not there: the same request again, then the next way",
         {net, configure},
         seen(elsewhere),
         {{seen({600, 400, 300, 300}), AttemptState::pending, true, PlacementAsk{net, plan}},
          {seen({600, 400, 300, 300}), AttemptState::pending, true, PlacementAsk{configure, plan}}},
         false,
         3},
        {"sized as asked elsewhere: shifted by as far as it was put off",
         {net},
         seen(elsewhere),
         {{seen({1284, 57, 509, 738}), AttemptState::sized_elsewhere, true,
           PlacementAsk{net, shifted(plan, -4, -27)}},
          {seen(left_half), AttemptState::landed}},
         true,
         2},
        {"sized as asked where it was: not an answer",
         {net},
         seen({10, 10, 509, 738}),
         {{seen({10, 10, 509, 738}), AttemptState::pending}},
         false,
         1},
        {"published frames changed: planned again with them, same way",
         {net, configure},
         seen(elsewhere),
         {{seen({600, 400, 300, 300}, thin), AttemptState::frames_changed, true,
           PlacementAsk{net, thin_plan}},
          {seen(left_half, thin), AttemptState::landed}},
         true,
         2},
        {"on the region with frames other than those asked with: not landed",
         {net},
         seen(elsewhere),
         {{seen(left_half, thin), AttemptState::frames_changed, true,
           PlacementAsk{net, thin_plan}}},
         false,
         2},
        {"only the frame window changed: no answer yet, but asked with it next",
         {net, configure},
         seen(elsewhere, decorated, false),
         {{seen(left_half, thin, false), AttemptState::pending, true,
           PlacementAsk{net, thin_plan}}},
         false,
         2},
        {"gone: done, nothing more to ask",
         {net, configure},
         seen(elsewhere),
         {{std::nullopt, AttemptState::gone, true, std::nullopt}},
         true,
         1},
        {"landed once, then moved off: still counts as having landed",
         {net},
         seen(elsewhere),
         {{seen(left_half), AttemptState::landed},
          {seen(elsewhere), AttemptState::pending, true, std::nullopt}},
         true,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        PlacementAttempt a(left_half, {}, second_area, c.ways, c.first);
        // No case starts on left_half, so a first request is due in each. The extra parentheses
        // keep the macro from splitting its argument at the commas inside the braces.
        EXPECT_EQ(a.first_request(false),
                  (PlacementAsk{c.ways.front(),
                                plan_placement(left_half, c.first.frames, {}, 0, second_area)}));
        for (const Step& step : c.steps) {
            // check() comes first: done() and next_request() are judged by the reading it was just
            // given.
            EXPECT_EQ(a.check(step.reading), step.state);
            // Follows the latest reading and can turn false again, as in the last case. Running
            // out of ways does not make it true: the state is still pending then.
            EXPECT_EQ(a.done(),
                      step.state == AttemptState::landed || step.state == AttemptState::gone);
            if (step.asks) {
                // Called just for steps that expect it, since each request it hands out adds to
                // the count checked below.
                EXPECT_EQ(a.next_request(), step.next);
            }
        }
        // A window that is gone counts as landed here, so true does not prove that it was seen on
        // the region.
        EXPECT_EQ(a.ever_landed(), c.ever_landed);
        EXPECT_EQ(a.requests(), c.requests);
    }
}

TEST(PlacementAttempt, AlreadyThereIsAskedOnlyOutOfAState) {
    using namespace attempt;
    PlacementAttempt there(left_half, {}, second_area, {net}, seen(left_half));
    // The window is on the region with its current frames, so there is nothing to ask and the
    // count stays at 0.
    EXPECT_EQ(there.first_request(false), std::nullopt);
    EXPECT_EQ(there.requests(), 0);
    PlacementAttempt restored(left_half, {}, second_area, {net}, seen(left_half));
    // The same reading, but true makes the request go out although the rectangle already matches,
    // with the full plan for left_half.
    EXPECT_EQ(restored.first_request(true), (PlacementAsk{net, plan}));
    EXPECT_EQ(restored.requests(), 1);
}

}  // namespace
}  // namespace qm::x11
