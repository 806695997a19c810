// The X11 backend's own arithmetic, without a display: the choice of a
// window's monitor, and each monitor's work area from what the window
// manager and the docks publish.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "nearest_monitor.h"
#include "work_area.h"

namespace qm::x11 {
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
    s.has_client_list = true;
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
        // _NET_WORKAREA, one rectangle for the screen, is not what either
        // monitor's area is made of.
        sources.net_workarea = Rect{0, 30, 2304, 994};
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

    // No per-monitor areas, and no client list to find docks in: the
    // screen's work area, cut to the monitor.
    sources.gtk_workareas.reset();
    sources.has_client_list = false;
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

}  // namespace
}  // namespace qm::x11
