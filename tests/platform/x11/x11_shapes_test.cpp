// The X11 backend's own arithmetic, without a display: the choice of a
// window's monitor, each monitor's work area from what the window manager
// and the docks publish, and where a placement puts a window's frame and
// what it asks for, whatever the window says about itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <ostream>
#include <vector>

#include "nearest_monitor.h"
#include "placement.h"
#include "placement_attempt.h"
#include "work_area.h"

namespace qm {
// Failures show the rectangles, not their bytes.
void PrintTo(const Rect& r, std::ostream* out) {
    *out << r.x << "," << r.y << " " << r.width << "x" << r.height;
}
}  // namespace qm

namespace qm::x11 {
void PrintTo(const FrameExtents& e, std::ostream* out) {
    *out << "{" << e.left << ", " << e.right << ", " << e.top << ", " << e.bottom << "}";
}
void PrintTo(const Frames& f, std::ostream* out) {
    *out << "decorations ";
    PrintTo(f.decorations, out);
    *out << " shadow ";
    PrintTo(f.shadow, out);
}
void PrintTo(const MoveResize& m, std::ostream* out) {
    *out << m.x << "," << m.y << " " << m.client_width << "x" << m.client_height;
}
void PrintTo(const Placement& p, std::ostream* out) {
    *out << "expected ";
    PrintTo(p.expected, out);
    *out << ", _NET_MOVERESIZE_WINDOW ";
    PrintTo(p.ewmh, out);
    *out << ", ConfigureRequest ";
    PrintTo(p.configure, out);
}
void PrintTo(const SizeHints& h, std::ostream* out) {
    *out << "min " << h.min_width << "x" << h.min_height << " max " << h.max_width << "x"
         << h.max_height << " inc " << h.width_inc << "x" << h.height_inc << " base "
         << h.base_width << "x" << h.base_height << " gravity " << h.gravity;
}

void PrintTo(const PlacementAsk& a, std::ostream* out) {
    *out << (a.way == PlacementRequest::net_moveresize_window ? "_NET_MOVERESIZE_WINDOW "
                                                              : "ConfigureRequest ");
    PrintTo(a.plan, out);
}
void PrintTo(AttemptState s, std::ostream* out) {
    constexpr std::array names{"gone", "landed", "sized elsewhere", "frames changed", "pending"};
    *out << names.at(static_cast<std::size_t>(s));
}

namespace {

struct MonitorCase {
    const char* label;
    std::vector<Rect> monitors;
    Rect window;
    std::optional<std::size_t> expected;
};

TEST(NearestMonitor, LargestOverlapElseClosest) {
    // A 1920-wide primary with a 1366-wide monitor on its left.
    const Rect left{-1366, 0, 1366, 768};
    const Rect primary{0, 0, 1920, 1080};
    const std::vector<MonitorCase> cases = {
        {"no monitors", {}, {0, 0, 10, 10}, std::nullopt},
        {"inside the second", {primary, left}, {-800, 100, 300, 300}, 1},
        {"mostly on the primary", {left, primary}, {-100, 0, 400, 300}, 1},
        {"mostly on the left one", {left, primary}, {-300, 0, 400, 300}, 0},
        {"equal overlap: the earlier", {left, primary}, {-200, 0, 400, 300}, 0},
        {"off every monitor, below the left one", {left, primary}, {-1000, 900, 100, 100}, 0},
        {"off every monitor, right of the primary", {left, primary}, {2500, 10, 100, 100}, 1},
        {"zero-sized window on the primary", {left, primary}, {50, 50, 0, 0}, 1},
        {"far away, no overflow", {left, primary}, {INT32_MAX - 5, INT32_MIN, 4, 4}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(nearest_monitor(c.monitors, c.window), c.expected);
    }
}

// The two-monitor desktop of the window-manager tests: 1280x1024 at 0,0 and
// 1024x768 at 1280,0, the screen 2304x1024, a 30-pixel dock at the top of
// each monitor.
const Rect primary{0, 0, 1280, 1024};
const Rect second{1280, 0, 1024, 768};
const Strut top_of_primary{0, 0, 30, 0, 0, 0, 0, 0, 0, 1279, 0, 0};
const Strut top_of_second{0, 0, 30, 0, 0, 0, 0, 0, 1280, 2303, 0, 0};

WorkAreaSources two_monitors() {
    WorkAreaSources s;
    s.screen_width = 2304;
    s.screen_height = 1024;
    s.docks_known = true;
    return s;
}

TEST(MonitorWorkArea, EachMonitorLosesOnlyTheStrutsOnIt) {
    struct Case {
        const char* label;
        std::vector<Strut> struts;
        WorkArea primary;
        WorkArea second;
    };
    // A dock at the bottom of the shorter monitor, whose bottom edge is 256
    // pixels above the screen's: its strut is measured from the screen's.
    const Strut bottom_of_second{0, 0, 0, 286, 0, 0, 0, 0, 0, 0, 1280, 2303};
    const Strut left_of_primary{40, 0, 0, 0, 0, 1023, 0, 0, 0, 0, 0, 0};
    const Strut right_of_second{0, 50, 0, 0, 0, 0, 0, 767, 0, 0, 0, 0};
    const std::vector<Case> cases = {
        {"a dock on each",
         {top_of_primary, top_of_second},
         {0, 30, 1280, 1024},
         {1280, 30, 2304, 768}},
        {"a dock on the primary only", {top_of_primary}, {0, 30, 1280, 1024}, {1280, 0, 2304, 768}},
        {"a dock at the bottom of the shorter one",
         {bottom_of_second},
         {0, 0, 1280, 1024},
         {1280, 0, 2304, 738}},
        {"left and right edges",
         {left_of_primary, right_of_second},
         {40, 0, 1280, 1024},
         {1280, 0, 2254, 768}},
        {"_NET_WM_STRUT spans the whole edge",
         {*strut_from_full(std::vector<long>{0, 0, 30, 0}, 2304, 1024)},
         {0, 30, 1280, 1024},
         {1280, 30, 2304, 768}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        WorkAreaSources sources = two_monitors();
        sources.struts = c.struts;
        // _NET_WORKAREA as window managers publish it, the screen less the
        // thickest strut along each edge: not what either monitor's area is
        // made of.
        std::array<std::int64_t, 4> thickest{};
        for (const Strut& s : c.struts) {
            for (std::size_t i = 0; i < 4; ++i) thickest[i] = std::max(thickest[i], s[i]);
        }
        sources.net_workarea =
            Rect{static_cast<std::int32_t>(thickest[0]), static_cast<std::int32_t>(thickest[2]),
                 static_cast<std::int32_t>(2304 - thickest[0] - thickest[1]),
                 static_cast<std::int32_t>(1024 - thickest[2] - thickest[3])};
        EXPECT_EQ(monitor_work_area(primary, sources), c.primary);
        EXPECT_EQ(monitor_work_area(second, sources), c.second);
    }
}

TEST(MonitorWorkArea, PublishedPerMonitorAreasComeFirstThenStrutsThenTheScreensArea) {
    WorkAreaSources sources = two_monitors();
    sources.struts = {top_of_primary, top_of_second};
    sources.gtk_workareas = std::vector<Rect>{{0, 27, 1280, 997}, {1280, 27, 1024, 741}};
    EXPECT_EQ(monitor_work_area(primary, sources), (WorkArea{0, 27, 1280, 1024}));
    EXPECT_EQ(monitor_work_area(second, sources), (WorkArea{1280, 27, 2304, 768}));

    // A panel the window manager draws itself along the bottom (fluxbox's
    // toolbar, 20 pixels): no strut tells of it, _NET_WORKAREA does. Only
    // the monitor on the screen's bottom edge loses it.
    sources.gtk_workareas.reset();
    sources.net_workarea = Rect{0, 30, 2304, 974};
    EXPECT_EQ(monitor_work_area(primary, sources), (WorkArea{0, 30, 1280, 1004}));
    EXPECT_EQ(monitor_work_area(second, sources), (WorkArea{1280, 30, 2304, 768}));
    // ... but a _NET_WORKAREA that only sums the docks' struts takes nothing
    // more (a dock at the bottom of the shorter monitor reaches 286 pixels
    // up from the screen's bottom edge, and is the second monitor's alone).
    const Strut bottom_of_second{0, 0, 0, 286, 0, 0, 0, 0, 0, 0, 1280, 2303};
    sources.struts = {top_of_primary, bottom_of_second};
    sources.net_workarea = Rect{0, 30, 2304, 708};
    EXPECT_EQ(monitor_work_area(primary, sources), (WorkArea{0, 30, 1280, 1024}));
    EXPECT_EQ(monitor_work_area(second, sources), (WorkArea{1280, 0, 2304, 738}));

    // Published for the primary monitor alone (fvwm3, its button bar on the
    // right of the primary): the primary's, and nothing of the second's.
    sources.struts = {top_of_primary, top_of_second};
    sources.net_workarea = Rect{0, 0, 1160, 1024};
    EXPECT_EQ(monitor_work_area(primary, sources), (WorkArea{0, 30, 1160, 1024}));
    EXPECT_EQ(monitor_work_area(second, sources), (WorkArea{1280, 30, 2304, 768}));
    // The same less the docks, as fvwm3 publishes it once they are there.
    sources.net_workarea = Rect{0, 30, 1160, 994};
    EXPECT_EQ(monitor_work_area(primary, sources), (WorkArea{0, 30, 1160, 1024}));
    // The second monitor's, in its own coordinates (fvwm3 once it has worked
    // there): it spans the primary along neither axis, and is passed over.
    sources.net_workarea = Rect{0, 30, 1024, 738};
    EXPECT_EQ(monitor_work_area(primary, sources), (WorkArea{0, 30, 1280, 1024}));
    EXPECT_EQ(monitor_work_area(second, sources), (WorkArea{1280, 30, 2304, 768}));

    // No per-monitor areas, and no client list to find docks in: the
    // screen's work area, cut to the monitor.
    sources.docks_known = false;
    sources.net_workarea = Rect{0, 25, 2304, 999};
    EXPECT_EQ(monitor_work_area(second, sources), (WorkArea{1280, 25, 2304, 768}));
    // Nothing published at all: the whole monitor.
    sources.net_workarea.reset();
    EXPECT_EQ(monitor_work_area(second, sources), (WorkArea{1280, 0, 2304, 768}));
}

// What other programs publish can be anything: no value may overflow,
// leave the monitor or leave it without an area.
TEST(MonitorWorkArea, HostileValuesStayOnTheMonitor) {
    const long huge = 0x7FFFFFFFL;
    struct Case {
        const char* label;
        Strut strut;
        WorkArea expected;
    };
    const std::vector<Case> cases = {
        {"a strut wider than the screen",
         {huge, 0, 0, 0, 0, huge, 0, 0, 0, 0, 0, 0},
         {0, 0, 1280, 1024}},
        {"negative thicknesses",
         {-5, -5, -5, -5, 0, huge, 0, huge, 0, huge, 0, huge},
         {0, 0, 1280, 1024}},
        {"an end before its start", {0, 0, 30, 0, 0, 0, 0, 0, 900, 100, 0, 0}, {0, 0, 1280, 1024}},
        {"every edge reserved: nothing left",
         {700, 700, 600, 600, 0, 1023, 0, 1023, 0, 2303, 0, 2303},
         {0, 0, 1280, 1024}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        WorkAreaSources sources = two_monitors();
        sources.struts = {c.strut};
        EXPECT_EQ(monitor_work_area(primary, sources), c.expected);
    }
    WorkAreaSources published = two_monitors();
    published.gtk_workareas = std::vector<Rect>{{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}};
    EXPECT_EQ(monitor_work_area(primary, published), (WorkArea{0, 0, 1280, 1024}));
    EXPECT_EQ(strut_from_partial(std::vector<long>(11, 1)), std::nullopt);
    EXPECT_EQ(strut_from_full(std::vector<long>{1, 2, 3}, 10, 10), std::nullopt);
}

// Work areas published as CARDINALs: a monitor left of the screen's origin
// has a negative x, which reads as a large CARDINAL (icewm writes them so).
TEST(MonitorWorkArea, PublishedPositionsWrapAroundToNegative) {
    EXPECT_EQ(cardinal_rect({4294966272U, 0, 1024, 742}), (Rect{-1024, 0, 1024, 742}));
    EXPECT_EQ(cardinal_rect({0, 4294967266U, 0xFFFFFFFFU, 7}), (Rect{0, -30, 65535, 7}));

    // A _NET_WORKAREA that starts left of the monitor takes nothing from it
    // on that side; its bottom panel still counts.
    WorkAreaSources sources = two_monitors();
    sources.struts = {top_of_primary};
    sources.net_workarea = cardinal_rect({4294966272U, 30, 3328, 968});
    EXPECT_EQ(monitor_work_area(primary, sources), (WorkArea{0, 30, 1280, 998}));
}

// Any client can write these on the root window: what would leave less
// than half the monitor is passed over for the next source.
TEST(MonitorWorkArea, AreasLeavingLessThanHalfTheMonitorArePassedOver) {
    struct Case {
        const char* label;
        std::optional<std::vector<Rect>> gtk_workareas;
        std::vector<Strut> struts;
        std::optional<Rect> net_workarea;
        bool docks_known;
        WorkArea expected;
    };
    const Strut half_of_the_top{0, 0, 520, 0, 0, 0, 0, 0, 0, 1279, 0, 0};
    const Strut bottom_quarter{0, 0, 0, 256, 0, 0, 0, 0, 0, 0, 0, 1279};
    const Strut left_third{400, 0, 0, 0, 0, 1023, 0, 0, 0, 0, 0, 0};
    const Strut right_third{0, 1424, 0, 0, 0, 0, 0, 1023, 0, 0, 0, 0};
    const std::vector<Case> cases = {
        {"a 1x1 _GTK_WORKAREAS: the docks' struts instead",
         std::vector<Rect>{{0, 0, 1, 1}},
         {top_of_primary},
         std::nullopt,
         true,
         {0, 30, 1280, 1024}},
        {"a _GTK_WORKAREAS half as high as the monitor is still one",
         std::vector<Rect>{{0, 512, 1280, 512}},
         {},
         std::nullopt,
         true,
         {0, 512, 1280, 1024}},
        {"a strut over more than half: left out, the dock's kept",
         std::nullopt,
         {half_of_the_top, top_of_primary, bottom_quarter},
         std::nullopt,
         true,
         {0, 30, 1280, 768}},
        {"struts that together leave less than half: the whole monitor",
         std::nullopt,
         {left_third, right_third},
         std::nullopt,
         true,
         {0, 0, 1280, 1024}},
        {"a 1x1 _NET_WORKAREA beside the client list: only the struts",
         std::nullopt,
         {top_of_primary},
         Rect{0, 0, 1, 1},
         true,
         {0, 30, 1280, 1024}},
        {"a 1x1 _NET_WORKAREA alone: the whole monitor",
         std::nullopt,
         {},
         Rect{0, 0, 1, 1},
         false,
         {0, 0, 1280, 1024}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        WorkAreaSources sources = two_monitors();
        sources.gtk_workareas = c.gtk_workareas;
        sources.struts = c.struts;
        sources.net_workarea = c.net_workarea;
        sources.docks_known = c.docks_known;
        EXPECT_EQ(monitor_work_area(primary, sources), c.expected);
    }
}

// What a window says about its frames, judged on a 1280x1024 monitor for a
// 600x400 client window.
TEST(Frames, PublishedExtentsElseTheFrameWindowAndAShadowOnlyWhereComposited) {
    const Rect client{100, 100, 600, 400};
    const FrameExtents title_bar{1, 1, 22, 1};
    const Cardinals4 gtk3_shadow{26, 26, 23, 29};
    struct Case {
        const char* label;
        FrameReadings readings;
        Frames expected;
    };
    const std::vector<Case> cases = {
        {"published decorations, no compositor: a shadow is painted, so frame",
         {Cardinals4{4, 4, 27, 4}, {}, gtk3_shadow, false},
         {{4, 4, 27, 4}, {}}},
        {"published decorations and a composited shadow",
         {Cardinals4{0, 0, 0, 0}, {}, gtk3_shadow, true},
         {{}, {26, 26, 23, 29}}},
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
         {std::nullopt, {100, 580, 100, 524}, std::nullopt, false},
         {}},
        {"a shadow of 4096 a side: none",
         {Cardinals4{0, 0, 0, 0}, {}, Cardinals4{4096, 4096, 4096, 4096}, true},
         {}},
        {"a shadow within bounds that leaves no window inside: none",
         {Cardinals4{0, 0, 0, 0}, {}, Cardinals4{300, 300, 10, 10}, true},
         {}},
        {"a shadow a quarter of the monitor high is still one",
         {Cardinals4{0, 0, 0, 0}, {}, Cardinals4{10, 10, 256, 0}, true},
         {{}, {10, 10, 256, 0}}},
    };
    const Rect monitor{0, 0, 1280, 1024};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(judge_frames(c.readings, client, monitor), c.expected);
    }
}

TEST(SizeHintsJudged, OnesNoWindowCouldHaveAreDropped) {
    const Rect monitor{0, 0, 1280, 1024};
    const FrameExtents frame{4, 4, 27, 4};  // leaves 1272 x 993 of room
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
    const auto with = [](SizeHints h, auto change) {
        change(h);
        return h;
    };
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

// The two-monitor desktop's second monitor, less a 30-pixel dock.
const WorkArea second_area{1280, 30, 2304, 768};

TEST(Placement, TheVisibleFrameOnTheRegionAndBothRequestsForIt) {
    const Rect left_half{1280, 30, 509, 738};
    const Frames decorated{{4, 4, 27, 4}, {}};
    const Frames gtk3{{}, {26, 26, 23, 29}};
    SizeHints xterm;
    xterm.width_inc = 6;
    xterm.height_inc = 13;
    xterm.base_width = 4;
    xterm.base_height = 4;
    SizeHints fixed;
    fixed.min_width = fixed.max_width = 600;
    fixed.min_height = fixed.max_height = 200;
    SizeHints static_gravity;
    static_gravity.gravity = 10;
    SizeHints south_east;
    south_east.gravity = 9;
    struct Case {
        const char* label;
        Rect target;
        Frames frames;
        SizeHints hints;
        std::int32_t border;
        Placement expected;
    };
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
         {{1, 1, 1, 1}, {}},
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
    const Placement moved = shifted(p, -4, -27);
    EXPECT_EQ(moved.expected, p.expected);
    EXPECT_EQ(moved.ewmh, (MoveResize{1276, 3, 501, 707}));
    EXPECT_EQ(moved.configure, (Rect{1276, 3, 501, 707}));
}

TEST(Placement, LandedAtTheCornerWithinOneIncrement) {
    SizeHints cells;
    cells.width_inc = 6;
    cells.height_inc = 13;
    const Rect expected{0, 30, 506, 732};
    EXPECT_TRUE(has_landed(expected, expected, {}));
    EXPECT_TRUE(has_landed({0, 30, 501, 720}, expected, cells));
    EXPECT_FALSE(has_landed({0, 30, 500, 732}, expected, cells));  // a whole cell short
    EXPECT_FALSE(has_landed({0, 30, 507, 732}, expected, cells));  // larger than the region
    EXPECT_FALSE(has_landed({1, 30, 506, 732}, expected, cells));
    EXPECT_TRUE(has_size({9, 9, 506, 732}, expected, cells));
}

// A placement from its first request to its last: what each reading of the
// window means, and what is asked after it.
namespace attempt {
const Rect left_half{1280, 30, 509, 738};
const Frames decorated{{4, 4, 27, 4}, {}};
const Frames thin{{1, 1, 1, 1}, {}};
constexpr auto net = PlacementRequest::net_moveresize_window;
constexpr auto configure = PlacementRequest::configure_request;
const Placement plan = plan_placement(left_half, decorated, {}, 0, second_area);
const Placement thin_plan = plan_placement(left_half, thin, {}, 0, second_area);
const Rect elsewhere{200, 100, 300, 300};

// The window's visible frame at `visible`, with `frames`, published as
// _NET_FRAME_EXTENTS (or not: a window manager that publishes none).
WindowReading seen(const Rect& visible, const Frames& frames = decorated, bool published = true) {
    WindowReading r;
    r.frames = frames;
    r.visible = visible;
    if (published) {
        const FrameExtents& d = frames.decorations;
        r.readings.net_frame_extents =
            Cardinals4{static_cast<std::uint32_t>(d.left), static_cast<std::uint32_t>(d.right),
                       static_cast<std::uint32_t>(d.top), static_cast<std::uint32_t>(d.bottom)};
    }
    return r;
}

// One reading, what it says, and (when `asks` is set) what is asked next.
struct Step {
    std::optional<WindowReading> reading;
    AttemptState state;
    bool asks = false;
    std::optional<PlacementAsk> next{};
};
}  // namespace attempt

TEST(PlacementAttempt, EachReadingDecidesWhatIsAskedNext) {
    using namespace attempt;
    struct Case {
        const char* label;
        std::vector<PlacementRequest> ways;
        WindowReading first;
        std::vector<Step> steps;
        bool ever_landed;
        int requests;
    };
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
        EXPECT_EQ(a.first_request(false),
                  (PlacementAsk{c.ways.front(),
                                plan_placement(left_half, c.first.frames, {}, 0, second_area)}));
        for (const Step& step : c.steps) {
            EXPECT_EQ(a.check(step.reading), step.state);
            EXPECT_EQ(a.done(),
                      step.state == AttemptState::landed || step.state == AttemptState::gone);
            if (step.asks) {
                EXPECT_EQ(a.next_request(), step.next);
            }
        }
        EXPECT_EQ(a.ever_landed(), c.ever_landed);
        EXPECT_EQ(a.requests(), c.requests);
    }
}

TEST(PlacementAttempt, AlreadyThereIsAskedOnlyOutOfAState) {
    using namespace attempt;
    PlacementAttempt there(left_half, {}, second_area, {net}, seen(left_half));
    EXPECT_EQ(there.first_request(false), std::nullopt);
    EXPECT_EQ(there.requests(), 0);
    PlacementAttempt restored(left_half, {}, second_area, {net}, seen(left_half));
    EXPECT_EQ(restored.first_request(true), (PlacementAsk{net, plan}));
    EXPECT_EQ(restored.requests(), 1);
}

}  // namespace
}  // namespace qm::x11
