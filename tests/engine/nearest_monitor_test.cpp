// The choice of a window's monitor: the one it overlaps most, else the
// closest, whatever the coordinates.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "nearest_monitor.h"
#include "placement_print.h"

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

}  // namespace
}  // namespace qm::x11
