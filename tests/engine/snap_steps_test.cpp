// The snap steps against a recording desktop: which calls each kind of action
// makes, in which order, and where a missing window or work area stops them.
// The backends' own tests show the same orders in OS calls.
#include "snap_steps.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace qm {
namespace {

using Calls = std::vector<std::string>;

// Stands in for a backend: each override appends its name to calls before answering from the two
// settings, so a step that fails still shows up in the record.
class RecordingDesktop final : public Desktop {
  public:
    bool has_window = true;
    // nullopt plays a window that vanished after it was taken; a WorkArea of zeros is different,
    // an area that exists but is empty.
    std::optional<WorkArea> area = WorkArea{0, 0, 1920, 1040};
    Calls calls;

    bool take_foreground_window() override {
        calls.emplace_back("take");
        return has_window;
    }
    void maximize() override { calls.emplace_back("maximize"); }
    std::optional<WorkArea> work_area() override {
        calls.emplace_back("work_area");
        return area;
    }
    void place(const SnapRect& r) override {
        // Written as x, y, width, height, so a wrong rectangle fails the same string comparison as
        // a wrong call.
        calls.push_back("place " + std::to_string(r.x) + "," + std::to_string(r.y) + "," +
                        std::to_string(r.width) + "," + std::to_string(r.height));
    }
};

struct Case {
    const char* label;
    const char* action;
    bool has_window;
    std::optional<WorkArea> area;
    Calls expected;
    // Last and defaulted, so rows that leave it out run with SnapPolicy's own defaults, under
    // which an unrecognised action still takes the window and reads the work area.
    SnapPolicy policy{};
};

// A compositor's steps and a tiling desktop's, as their backends ask for them.
constexpr SnapPolicy compositor{.unrecognized_reads_desktop = false, .sends_empty_frames = false};
// With maximize_places_work_area, maximize goes through work_area() and place() and the desktop's
// own maximize() is not called.
constexpr SnapPolicy tiling{.unrecognized_reads_desktop = false,
                            .sends_empty_frames = false,
                            .maximize_places_work_area = true};

TEST(SnapSteps, EachActionMakesExactlyTheseCalls) {
    const WorkArea screen{0, 0, 1920, 1040};
    // Rectangles follow from a gap of 6, half of it 3. Right third of -1366..0: x is -1366 + 3 +
    // 2732 / 3 = -453, width 1366 / 3 - 3 = 452. The one-pixel frame comes from a width of 8: 8 /
    // 2 - 3 = 1. Tiling maximize takes no gap off: 0 + 1366 wide and 768 - 20 = 748 high.
    const std::vector<Case> cases = {
        {"maximize: the desktop's own, no work area",
         "maximize",
         true,
         screen,
         {"take", "maximize"}},
        {"place on the work area",
         "right-half",
         true,
         screen,
         {"take", "work_area", "place 963,0,957,1040"}},
        {"a work area left of the origin",
         "right-third",
         true,
         WorkArea{-1366, 0, 0, 728},
         {"take", "work_area", "place -453,0,452,728"}},
        {"an empty work area is placed on unclamped",
         "left-half",
         true,
         WorkArea{},
         {"take", "work_area", "place 0,0,-3,0"}},
        {"no window", "left-half", false, screen, {"take"}},
        {"no window, maximize", "maximize", false, screen, {"take"}},
        {"window gone before its work area: nothing to place",
         "left-half",
         true,
         std::nullopt,
         {"take", "work_area"}},
        {"unrecognised: work area read, nothing placed",
         "Maximize",
         true,
         screen,
         {"take", "work_area"}},
        {"empty action", "", true, screen, {"take", "work_area"}},
        {"compositor: unrecognised asks nothing", "Maximize", true, screen, {}, compositor},
        {"compositor: an empty frame is not sent",
         "left-half",
         true,
         WorkArea{},
         {"take", "work_area"},
         compositor},
        {"compositor: a frame of one pixel is sent",
         "left-half",
         true,
         WorkArea{0, 0, 8, 1},
         {"take", "work_area", "place 0,0,1,1"},
         compositor},
        {"compositor: maximize is still the desktop's own",
         "maximize",
         true,
         screen,
         {"take", "maximize"},
         compositor},
        {"tiling: maximize places the whole work area",
         "maximize",
         true,
         WorkArea{-1366, 20, 0, 768},
         {"take", "work_area", "place -1366,20,1366,748"},
         tiling},
        {"tiling: maximize with no work area places nothing",
         "maximize",
         true,
         std::nullopt,
         {"take", "work_area"},
         tiling},
        {"tiling: maximize on an empty work area is not sent",
         "maximize",
         true,
         WorkArea{},
         {"take", "work_area"},
         tiling},
        {"tiling: no window", "maximize", false, screen, {"take"}, tiling},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A new desktop for each row, since calls only grows and would carry over into the next
        // comparison.
        RecordingDesktop desktop;
        desktop.has_window = c.has_window;
        desktop.area = c.area;
        run_snap_steps(desktop, parse_snap_action(c.action), 6, c.policy);
        // Comparing whole lists catches an extra, missing or reordered call alike.
        EXPECT_EQ(desktop.calls, c.expected);
    }
}

}  // namespace
}  // namespace qm
