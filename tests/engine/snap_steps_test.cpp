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

class RecordingDesktop final : public Desktop {
  public:
    bool has_window = true;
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
};

TEST(SnapSteps, EachActionMakesExactlyTheseCalls) {
    const WorkArea screen{0, 0, 1920, 1040};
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        RecordingDesktop desktop;
        desktop.has_window = c.has_window;
        desktop.area = c.area;
        run_snap_steps(desktop, parse_snap_action(c.action), 6);
        EXPECT_EQ(desktop.calls, c.expected);
    }
}

}  // namespace
}  // namespace qm
