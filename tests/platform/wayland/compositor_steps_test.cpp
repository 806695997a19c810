// The compositor backends' shared steps with a scripted compositor, and the
// KWin report and script text, without a compositor: what reaches the
// compositor for each kind of action, titles passed on unchanged, the title
// read from the model or by asking, and reports that are late, malformed,
// out of range or not KWin's.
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

// What the scripted compositor does: its window, whether it answers, and its
// model (nullopt: not trusted).
struct Script {
    std::optional<FocusedWindow> window;
    bool answers = true;
    std::optional<KnownFocus> model;
};

class ScriptedCompositor final : public Compositor {
  public:
    ScriptedCompositor(Requests& log, Script& script) : log_(log), script_(script) {}
    std::optional<KnownFocus> known_focus() override { return script_.model; }
    FocusRead focused_window(Deadline) override {
        ++log_.reads;
        if (!script_.answers) return {};
        return {true, script_.window};
    }
    void maximize_focused(Deadline) override { ++log_.maximizes; }
    void place_focused(const SnapRect& frame, Deadline) override {
        log_.placements.push_back(frame);
    }

  private:
    Requests& log_;
    Script& script_;
};

CompositorWindowControl control_with(Requests& log, std::optional<FocusedWindow> window) {
    static std::vector<std::unique_ptr<Script>> scripts;  // live as long as the test program
    scripts.push_back(std::make_unique<Script>(Script{std::move(window), true, std::nullopt}));
    return CompositorWindowControl(std::make_unique<ScriptedCompositor>(log, *scripts.back()));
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

// A trusted model answers without a request; without one the compositor is
// asked, and while it does not answer the last answer stands (a stopped
// compositor does not blank the bar, nor does it show a window it never had).
TEST(CompositorSteps, TitleComesFromTheModelOrFromAskingWithTheLastAnswerKept) {
    Requests log;
    Script script{FocusedWindow{"asked", below_top_bar}, true, std::nullopt};
    CompositorWindowControl control(std::make_unique<ScriptedCompositor>(log, script));

    EXPECT_EQ(control.foreground_window_title(), WindowTitle(std::string("asked")));
    EXPECT_EQ(log.reads, 1);

    script.answers = false;
    EXPECT_EQ(control.foreground_window_title(), WindowTitle(std::string("asked")));
    EXPECT_EQ(log.reads, 2);

    script.model = KnownFocus{"known"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(control.foreground_window_title(), WindowTitle(std::string("known")));
    }
    script.model = KnownFocus{std::nullopt};
    EXPECT_EQ(control.foreground_window_title(), std::nullopt);
    EXPECT_EQ(log.reads, 2);  // none while the model was trusted

    script.model.reset();
    script.answers = true;
    script.window.reset();
    EXPECT_EQ(control.foreground_window_title(), std::nullopt);
    script.answers = false;  // "no window" was an answer too, and stands
    EXPECT_EQ(control.foreground_window_title(), std::nullopt);
}

// Whoever holds a compositor's name and has never answered counts as not
// there once a read has gone unanswered: snaps pass it over, title reads
// look again after silent_retry. Any answer, a model report too, ends that.
TEST(CompositorSteps, AnOwnerThatNeverAnsweredIsSilentUntilItAnswers) {
    Requests log;
    Script script{FocusedWindow{"asked", below_top_bar}, false, std::nullopt};
    CompositorWindowControl control(std::make_unique<ScriptedCompositor>(log, script));
    EXPECT_FALSE(control.silent(false));  // nothing asked yet
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(control.foreground_window_title(), std::nullopt);
    EXPECT_TRUE(control.silent(false));
    EXPECT_TRUE(control.silent(true));  // the retry is seconds away

    script.model = KnownFocus{"late report"};
    EXPECT_FALSE(control.silent(false));
    script.model.reset();
    EXPECT_FALSE(control.silent(false));  // once answered, never silent again
    EXPECT_LT(std::chrono::steady_clock::now() - start, silent_retry);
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

TEST(KwinReport, ModelReportsAreAWindowOrNoneAndCountOnlyFromKwin) {
    struct Case {
        const char* body;
        std::optional<KnownFocus> focus;
    };
    const std::vector<Case> cases = {
        {"1 Editor \xE2\x80\x94 notes", KnownFocus{"Editor \xE2\x80\x94 notes"}},
        {"1 ", KnownFocus{""}},  // a window without a caption
        {"0 ", KnownFocus{}},
        {"0 x", std::nullopt},
        {"1", std::nullopt},
        {"", std::nullopt},
        {"2 t", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        const auto focus = parse_model_report(c.body);
        ASSERT_EQ(focus.has_value(), c.focus.has_value());
        if (focus) {
            EXPECT_EQ(focus->title, c.focus->title);
        }
    }
    EXPECT_TRUE(report_is_from(":1.7", ":1.7"));
    EXPECT_FALSE(report_is_from(":1.8", ":1.7"));  // another program on the bus
    EXPECT_FALSE(report_is_from("", ""));          // KWin not (or no longer) there
    EXPECT_FALSE(report_is_from(":1.7", ""));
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
