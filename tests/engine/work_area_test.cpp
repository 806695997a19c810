// Each monitor's work area from what the window manager and the docks
// publish, whatever values they hold.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "placement_print.h"
#include "work_area.h"

namespace qm::x11 {
namespace {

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

}  // namespace
}  // namespace qm::x11
