// The compositor backends' shared steps with a scripted compositor, and the
// KWin report and script text, without a compositor: what reaches the
// compositor for each kind of action, titles passed on unchanged, and reports
// that are late, malformed or out of range.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "compositor_window_control.h"
#include "kwin_script.h"

namespace qm::wayland {
namespace {

struct Requests {
    int reads = 0;
    int maximizes = 0;
    std::vector<SnapRect> placements;
};

class ScriptedCompositor final : public Compositor {
  public:
    ScriptedCompositor(Requests& log, std::optional<FocusedWindow> window)
        : log_(log), window_(std::move(window)) {}
    std::optional<FocusedWindow> focused_window() override {
        ++log_.reads;
        return window_;
    }
    void maximize_focused() override { ++log_.maximizes; }
    void place_focused(const SnapRect& frame) override { log_.placements.push_back(frame); }

  private:
    Requests& log_;
    std::optional<FocusedWindow> window_;
};

CompositorWindowControl control_with(Requests& log, std::optional<FocusedWindow> window) {
    return CompositorWindowControl(std::make_unique<ScriptedCompositor>(log, std::move(window)));
}

const WorkArea below_top_bar{0, 32, 1280, 1024};

TEST(CompositorSteps, EachKindOfActionAsksTheCompositorForWhatItNeeds) {
    struct Case {
        SnapAction action;
        int reads;
        int maximizes;
        std::vector<SnapRect> placements;
    };
    const std::vector<Case> cases = {
        {SnapAction::left_half, 1, 0, {snap_layout(SnapAction::left_half, below_top_bar, 6).rect}},
        {SnapAction::maximize, 0, 1, {}},
        {SnapAction::unrecognized, 0, 0, {}},  // not even read
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(snap_action_name(c.action)));
        Requests log;
        auto control = control_with(log, FocusedWindow{"w", below_top_bar});
        control.snap_foreground_window(c.action, 6);
        EXPECT_EQ(log.reads, c.reads);
        EXPECT_EQ(log.maximizes, c.maximizes);
        EXPECT_EQ(log.placements, c.placements);
    }
}

TEST(CompositorSteps, NoWindowOrNoRoomPlacesNothing) {
    Requests none;
    control_with(none, std::nullopt).snap_foreground_window(SnapAction::left_half, 6);
    EXPECT_TRUE(none.placements.empty());

    Requests tiny;  // a work area narrower than the gap leaves no width
    control_with(tiny, FocusedWindow{"w", {0, 0, 4, 100}})
        .snap_foreground_window(SnapAction::left_half, 6);
    EXPECT_EQ(tiny.reads, 1);
    EXPECT_TRUE(tiny.placements.empty());
}

// The compositor's words are passed on as they came; the core makes the
// page's text of them (commands_test).
TEST(CompositorSteps, TitleIsPassedOnAsTheCompositorSaidIt) {
    Requests log;
    EXPECT_EQ(control_with(log, std::nullopt).foreground_window_title(), std::nullopt);
    const std::string raw = std::string(300, 'a') + "bad \xFF";
    EXPECT_EQ(control_with(log, FocusedWindow{raw, {}}).foreground_window_title(),
              WindowTitle(raw));
}

TEST(KwinReport, OnlyThisRunsWellFormedReportIsAWindow) {
    EXPECT_EQ(report_body("abc12 0 0 1 1 t", "abc12"), "0 0 1 1 t");
    EXPECT_EQ(report_body("abc1 0 0 1 1 t", "abc12"), std::nullopt);    // an earlier run's
    EXPECT_EQ(report_body("abc123 0 0 1 1 t", "abc12"), std::nullopt);  // a later run's
    EXPECT_EQ(report_body("abc12 ", "abc12"), "");

    struct Case {
        const char* body;
        std::optional<WorkArea> area;
        const char* title;
    };
    const std::vector<Case> cases = {
        {"0 32 1280 1024 Editor \xE2\x80\x94 notes", WorkArea{0, 32, 1280, 1024},
         "Editor \xE2\x80\x94 notes"},
        {"-1280 0 0 1024 ", WorkArea{-1280, 0, 0, 1024}, ""},
        {"0 0 1280 1024  two  spaces ", WorkArea{0, 0, 1280, 1024}, " two  spaces "},
        {"", std::nullopt, ""},                       // no active window
        {"0 0 1280 1024", std::nullopt, ""},          // cut short
        {"0 0 2147483648 1024 t", std::nullopt, ""},  // past 32 bits
        {"0 0 12x0 1024 t", std::nullopt, ""},        // not a number
        {"99999999999999999999999 0 0 0 t", std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        const auto window = parse_read_report(c.body);
        ASSERT_EQ(window.has_value(), c.area.has_value());
        if (!window) continue;
        EXPECT_EQ(window->area, *c.area);
        EXPECT_EQ(window->title, c.title);
    }
}

TEST(KwinScript, OnlyAUniqueBusNameMayBeWrittenIntoAScript) {
    for (const char* good : {":1.42", ":1.0", ":a-b_c.D9"}) EXPECT_TRUE(is_unique_bus_name(good));
    for (const char* bad :
         {"", ":", "1.42", ":1..2", ":1.", ":1.4\"2", ":1.4'", ":1 2", "org.kde.KWin"}) {
        EXPECT_FALSE(is_unique_bus_name(bad)) << bad;
    }
}

}  // namespace
}  // namespace qm::wayland
