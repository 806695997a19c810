// Where a placement puts a window's frame and what it asks for, whatever
// the window says about its frames and size hints.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "frame_placement.h"
#include "placement_print.h"

namespace qm::x11 {
namespace {

// What a window says about its frames, judged on a 1280x1024 monitor for a
// 600x400 client window.
TEST(Frames, PublishedExtentsElseTheFrameWindowAndAShadowOnlyWhereComposited) {
    // This client leaves 100 pixels free on its left and above it, 580 on its right (1280 - 100 -
    // 600) and 524 below (1024 - 100 - 400). Those are the edges of the virtual root case, so
    // changing this rectangle means recomputing that row.
    const Rect client{100, 100, 600, 400};
    const Edges title_bar{.left = 1, .top = 22, .right = 1, .bottom = 1};
    // Cardinals4 runs left, right, top, bottom, while Edges runs left, top, right, bottom: 26, 26,
    // 23, 29 here is expected back as left 26, top 23, right 26, bottom 29.
    const Cardinals4 gtk3_shadow{26, 26, 23, 29};
    struct Case {
        const char* label;
        // Filled in order: published decorations, the frame window's edges, the published shadow,
        // and whether the screen is composited. The optional ones are nullopt where the window
        // publishes nothing.
        FrameReadings readings;
        Frames expected;
    };
    // One impossible number spoils a whole published set: 0xFFFFFFFF beside three zeros still
    // gives way to the title bar. Two shadow rows sit right on a limit: 300 + 300 uses up the
    // 600-pixel client width and is dropped, while 256, exactly 1024 / 4, is kept.
    const std::vector<Case> cases = {
        {"published decorations, no compositor: a shadow is painted, so frame",
         {Cardinals4{4, 4, 27, 4}, {}, gtk3_shadow, false},
         {{.left = 4, .top = 27, .right = 4, .bottom = 4}, {}}},
        {"published decorations and a composited shadow",
         {Cardinals4{0, 0, 0, 0}, {}, gtk3_shadow, true},
         {{}, {.left = 26, .top = 23, .right = 26, .bottom = 29}}},
        {"none published: the frame window's (pekwm, cwm's border)",
         {std::nullopt, title_bar, std::nullopt, false},
         {title_bar, {}}},
        {"published 2^31-1: the frame window's instead",
         {Cardinals4{0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF}, title_bar, std::nullopt,
          true},
         {title_bar, {}}},
        {"published 0xFFFFFFFF (-1): the frame window's instead",
         {Cardinals4{0xFFFFFFFF, 0, 0, 0}, title_bar, std::nullopt, true},
         {title_bar, {}}},
        {"a frame window the size of the screen (a virtual root): none",
         {std::nullopt,
          {.left = 100, .top = 100, .right = 580, .bottom = 524},
          std::nullopt,
          false},
         {}},
        {"a shadow of 4096 a side: none",
         {Cardinals4{0, 0, 0, 0}, {}, Cardinals4{4096, 4096, 4096, 4096}, true},
         {}},
        {"a shadow within bounds that leaves no window inside: none",
         {Cardinals4{0, 0, 0, 0}, {}, Cardinals4{300, 300, 10, 10}, true},
         {}},
        {"a shadow a quarter of the monitor high is still one",
         {Cardinals4{0, 0, 0, 0}, {}, Cardinals4{10, 10, 256, 0}, true},
         {{}, {.left = 10, .top = 256, .right = 10, .bottom = 0}}},
    };
    const Rect monitor{0, 0, 1280, 1024};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // An EXPECT lets the loop go on, so one failing row does not hide the later ones.
        EXPECT_EQ(judge_frames(c.readings, client, monitor), c.expected);
    }
}

TEST(SizeHintsJudged, OnesNoWindowCouldHaveAreDropped) {
    const Rect monitor{0, 0, 1280, 1024};
    const Edges frame{.left = 4, .top = 27, .right = 4, .bottom = 4};  // leaves 1272 x 993 of room
    // The minimum is the base plus one cell: 4 + 6 = 10 wide and 4 + 13 = 17 high.
    SizeHints xterm;
    xterm.min_width = 10;
    xterm.min_height = 17;
    xterm.width_inc = 6;
    xterm.height_inc = 13;
    xterm.base_width = 4;
    xterm.base_height = 4;
    struct Case {
        const char* label;
        SizeHints raw;
        SizeHints expected;
    };
    // The hints come in by value, so each row changes its own copy and xterm stays intact for the
    // rows after it.
    const auto with = [](SizeHints h, auto change) {
        change(h);
        return h;
    };
    // Sizes are judged against the room inside the frame, not the bare monitor, so a minimum width
    // of 1272 passes. A quarter of that room is 318, which makes an increment of 319 one too many;
    // it falls back to 1 while the height increment, base and minimum stay.
    const std::vector<Case> cases = {
        {"xterm's, kept", xterm, xterm},
        {"a minimum of 32767 (2^31-1 kept to X's sizes)",
         with(xterm, [](SizeHints& h) { h.min_width = h.min_height = 32767; }),
         with(xterm, [](SizeHints& h) { h.min_width = h.min_height = 0; })},
        {"a minimum that fills the room exactly is one",
         with({}, [](SizeHints& h) { h.min_width = 1272; }),
         with({}, [](SizeHints& h) { h.min_width = 1272; })},
        {"a maximum below the minimum",
         with({},
              [](SizeHints& h) {
                  // When the two contradict each other the minimum wins: 300 is kept and the
                  // maximum of 200 goes back to its default.
                  h.min_width = 300;
                  h.max_width = 200;
              }),
         with({}, [](SizeHints& h) { h.min_width = 300; })},
        {"an increment beyond a quarter of the room",
         with(xterm, [](SizeHints& h) { h.width_inc = 319; }),
         with(xterm, [](SizeHints& h) { h.width_inc = 1; })},
        {"a base larger than the room", with({}, [](SizeHints& h) { h.base_height = 5000; }), {}},
        {"gravity out of range", with({}, [](SizeHints& h) { h.gravity = 77; }), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(judge_hints(c.raw, frame, monitor), c.expected);
    }
}

// The second monitor of the window-manager tests' two-monitor desktop
// (1024x768 at 1280,0), less a 30-pixel dock.
const WorkArea second_area{1280, 30, 2304, 768};

TEST(Placement, TheVisibleFrameOnTheRegionAndBothRequestsForIt) {
    // The left half of second_area with a gap of 6: the area is 2304 - 1280 = 1024 wide and 768 -
    // 30 = 738 high, and 1024 / 2 - 3 = 509.
    const Rect left_half{1280, 30, 509, 738};
    const Frames decorated{{.left = 4, .top = 27, .right = 4, .bottom = 4}, {}};
    const Frames gtk3{{}, {.left = 26, .top = 23, .right = 26, .bottom = 29}};
    SizeHints xterm;
    xterm.width_inc = 6;
    xterm.height_inc = 13;
    xterm.base_width = 4;
    xterm.base_height = 4;
    SizeHints fixed;
    // Equal minimum and maximum leave the window one possible size, so a smaller region cannot
    // shrink it.
    fixed.min_width = fixed.max_width = 600;
    fixed.min_height = fixed.max_height = 200;
    SizeHints static_gravity;
    // 10 is X's StaticGravity and 9 its SouthEastGravity; hints left at their default take the
    // north-west rows' path.
    static_gravity.gravity = 10;
    SizeHints south_east;
    south_east.gravity = 9;
    struct Case {
        const char* label;
        Rect target;
        Frames frames;
        SizeHints hints;
        std::int32_t border;
        // In order: where the visible frame should end up, the EWMH request, and the
        // ConfigureRequest. Both requests carry the client's size, and gravity changes just the
        // corner of the last one.
        Placement expected;
    };
    // Decorations come off the region: 509 - 8 = 501 and 738 - 31 = 707. A shadow is added
    // instead: 509 + 52 = 561, starting at 1280 - 26 = 1254. For xterm, (501 - 4) / 6 gives 82
    // whole cells, so 82 * 6 + 4 = 496. South-east gravity puts the corner at 1280 + 509 - 501 =
    // 1288. The fixed window's frame is 608 wide, so it moves left to 2304 - 608 = 1696.
    const std::vector<Case> cases = {
        {"decorated, north-west: the frame's corner both ways",
         left_half,
         decorated,
         {},
         0,
         {left_half, {1280, 30, 501, 707}, {1280, 30, 501, 707}}},
        {"a shadow inside the client window: its corner up and left",
         left_half,
         gtk3,
         {},
         0,
         {left_half, {1254, 7, 561, 790}, {1254, 7, 561, 790}}},
        {"whole cells: rounded down here, at the region's corner",
         left_half,
         decorated,
         xterm,
         0,
         {{1280, 30, 504, 737}, {1280, 30, 496, 706}, {1280, 30, 496, 706}}},
        {"static gravity: the client's own corner in the ConfigureRequest",
         left_half,
         decorated,
         static_gravity,
         0,
         {left_half, {1280, 30, 501, 707}, {1284, 57, 501, 707}}},
        {"south-east gravity: the frame's far corner",
         left_half,
         decorated,
         south_east,
         0,
         {left_half, {1280, 30, 501, 707}, {1288, 61, 501, 707}}},
        {"an X border on the client itself (cwm): the border's corner",
         left_half,
         {{.left = 1, .top = 1, .right = 1, .bottom = 1}, {}},
         {},
         1,
         {left_half, {1280, 30, 507, 736}, {1280, 30, 507, 736}}},
        {"too wide to shrink: kept, moved back into the work area",
         {1795, 30, 509, 369},
         decorated,
         fixed,
         0,
         {{1696, 30, 608, 231}, {1696, 30, 600, 200}, {1696, 30, 600, 200}}},
        {"a region smaller than the frame: a client of 1 pixel, no less",
         {1280, 30, 4, 20},
         decorated,
         {},
         0,
         {{1280, 30, 9, 32}, {1280, 30, 1, 1}, {1280, 30, 1, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(plan_placement(c.target, c.frames, c.hints, c.border, second_area), c.expected);
    }

    // Corrected by how far off a window manager put the frame.
    const Placement p = plan_placement(left_half, decorated, {}, 0, second_area);
    // Both requests move by the same offset, 1280 - 4 = 1276 and 30 - 27 = 3, while the expected
    // frame stays put because the goal has not changed.
    const Placement moved = shifted(p, -4, -27);
    EXPECT_EQ(moved.expected, p.expected);
    // The extra parentheses keep the preprocessor from splitting the braced list at its commas
    // into more macro arguments.
    EXPECT_EQ(moved.ewmh, (MoveResize{1276, 3, 501, 707}));
    EXPECT_EQ(moved.configure, (Rect{1276, 3, 501, 707}));
}

TEST(Placement, LandedAtTheCornerWithinOneIncrement) {
    SizeHints cells;
    cells.width_inc = 6;
    cells.height_inc = 13;
    const Rect expected{0, 30, 506, 732};
    // Without increments in the hints, an exact match lands.
    EXPECT_TRUE(has_landed(expected, expected, {}));
    // Short by 5 of 6 pixels in width and 12 of 13 in height, the most that rounding down to whole
    // cells can lose.
    EXPECT_TRUE(has_landed({0, 30, 501, 720}, expected, cells));
    EXPECT_FALSE(has_landed({0, 30, 500, 732}, expected, cells));  // a whole cell short
    EXPECT_FALSE(has_landed({0, 30, 507, 732}, expected, cells));  // larger than the region
    // The tolerance covers size alone; a corner one pixel off has not landed.
    EXPECT_FALSE(has_landed({1, 30, 506, 732}, expected, cells));
    // has_size ignores the corner, so a frame that is elsewhere but correctly sized passes.
    EXPECT_TRUE(has_size({9, 9, 506, 732}, expected, cells));
}

}  // namespace
}  // namespace qm::x11
