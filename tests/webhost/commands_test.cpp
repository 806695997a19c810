// Tests of the command handler and the call contract around it: every
// rejection text the page can see (arguments parsed by the real JSON reader,
// so the integer/floating-point split is the reader's), the success answers,
// declined names, and the responder's exactly-once guarantee.
//
// The handler runs against FakeWindowControl, which stands in for the
// desktop; the platform tests cover the real window control.
#include "commands.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bridge.h"
#include "command_call.h"
#include "fake_window_control.h"

namespace qm {
namespace {

using test::FakeWindowControl;
using namespace std::string_view_literals;

// How one call was settled; count > 1 would break the page's promise contract.
struct Outcome {
    int count = 0;
    bool ok = false;
    Json value;
};

CommandCall make_call(std::string name, CommandArgs args, Outcome& outcome) {
    return {std::move(name), std::move(args), Responder([&outcome](bool ok, const Json& value) {
                ++outcome.count;
                outcome.ok = ok;
                outcome.value = value;
            })};
}

CommandArgs json_args(std::string_view text) {
    return Json::parse(text);
}

struct Fixture : ::testing::Test {
    FakeWindowControl windows;
    Outcome outcome;

    // Runs one call through the handler the way the shell does.
    void call(std::string name, CommandArgs args) {
        dispatch_call(make_command_handler(windows),
                      make_call(std::move(name), std::move(args), outcome));
        ASSERT_EQ(outcome.count, 1) << "every call is answered exactly once";
    }
};

using SnapWindow = Fixture;

const std::string prefix = "invalid args `action` for command `snap_window`: ";
const std::string missing = prefix + "command snap_window missing required key action";
std::string wrong_type(std::string_view found) {
    return prefix + "invalid type: " + std::string(found) + ", expected a string";
}

TEST_F(SnapWindow, RejectsMissingOrMistypedAction) {
    const struct {
        std::string_view args;
        std::string text;
    } cases[] = {
        {R"({})", missing},
        {R"({"Action": "left-half", "action ": "left-half"})", missing},
        {R"(["left-half"])", missing},  // arguments that are not an object
        {R"("left-half")", missing},
        {R"(null)", missing},
        {R"(7)", missing},
        {R"({"action": null})", wrong_type("null")},
        {R"({"action": true})", wrong_type("boolean `true`")},
        {R"({"action": false})", wrong_type("boolean `false`")},
        {R"({"action": -5})", wrong_type("integer `-5`")},
        {R"({"action": 0})", wrong_type("integer `0`")},
        {R"({"action": -9223372036854775808})", wrong_type("integer `-9223372036854775808`")},
        {R"({"action": 18446744073709551615})", wrong_type("integer `18446744073709551615`")},
        // One past 64 bits, or a fraction or exponent: floating point, shortest
        // round-trip digits, never an exponent, ".0" when there is no point.
        {R"({"action": 18446744073709551616})",
         wrong_type("floating point `18446744073709552000.0`")},
        {R"({"action": -9223372036854775809})",
         wrong_type("floating point `-9223372036854776000.0`")},
        {R"({"action": 1.5})", wrong_type("floating point `1.5`")},
        {R"({"action": 2.50})", wrong_type("floating point `2.5`")},
        {R"({"action": 1e2})", wrong_type("floating point `100.0`")},
        {R"({"action": 3.0})", wrong_type("floating point `3.0`")},
        {R"({"action": -0.0})", wrong_type("floating point `-0.0`")},
        {R"({"action": 0.1})", wrong_type("floating point `0.1`")},
        {R"({"action": 1E-7})", wrong_type("floating point `0.0000001`")},
        {R"({"action": 1e21})", wrong_type("floating point `1000000000000000000000.0`")},
        // Shortest digits, not the double's exact value 99999999999999991611392.
        {R"({"action": 1e23})", wrong_type("floating point `100000000000000000000000.0`")},
        {R"({"action": 1.7976931348623157e308})",
         wrong_type("floating point `17976931348623157" + std::string(292, '0') + ".0`")},
        {R"({"action": 5e-324})", wrong_type("floating point `0." + std::string(323, '0') + "5`")},
        {R"({"action": []})", wrong_type("sequence")},
        {R"({"action": ["left-half"]})", wrong_type("sequence")},
        {R"({"action": {}})", wrong_type("map")},
        {R"({"action": {"action": "left-half"}})", wrong_type("map")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.args));
        outcome = {};
        call("snap_window", json_args(c.args));
        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(outcome.value, Json(c.text));
    }
    EXPECT_TRUE(windows.calls.empty()) << "a rejected call touches no window";
}

TEST_F(SnapWindow, RejectsARawBodyWhateverItHolds) {
    const std::string bytes_payload =
        prefix +
        "command snap_window expected a value for key action but the IPC call used a bytes payload";
    const std::vector<std::uint8_t> bodies[] = {{}, {'{', '}'}, {0xFF, 0x00}};
    for (const auto& body : bodies) {
        outcome = {};
        call("snap_window", RawBody{body});
        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(outcome.value, Json(bytes_payload));
    }
    EXPECT_TRUE(windows.calls.empty());
}

// The action is parsed here, once: each of the fourteen names reaches the
// window control as its action, any other string as unrecognised (which the
// window control then places nowhere), always with the gap 6 and answered
// null.
TEST_F(SnapWindow, ParsesAnyStringActionOnceAndAnswersNull) {
    std::vector<std::pair<std::string, SnapAction>> cases;
    for (const auto& [action, name, region] : snap_actions) cases.emplace_back(name, action);
    for (const std::string& text :
         {std::string(), std::string("Left-Half"), std::string("left-half "),
          std::string("left-half\0", 10), std::string("m\xC3\xBCnchen"), std::string("maximise")}) {
        cases.emplace_back(text, SnapAction::unrecognized);
    }
    for (const auto& [text, action] : cases) {
        SCOPED_TRACE(::testing::PrintToString(text));
        outcome = {};
        windows.calls.clear();
        call("snap_window", Json{{"action", text}});
        EXPECT_TRUE(outcome.ok);
        EXPECT_EQ(outcome.value, Json(nullptr));
        EXPECT_EQ(windows.calls, std::vector<std::string>{FakeWindowControl::snap_call(action, 6)});
    }
}

TEST_F(SnapWindow, IgnoresFurtherKeys) {
    call("snap_window",
         json_args(R"({"gap": 40, "action": "top-left", "extra": [1, {"x": null}]})"));
    EXPECT_TRUE(outcome.ok);
    EXPECT_EQ(windows.calls, std::vector<std::string>{"snap top-left 6"});
}

using GetActiveWindow = Fixture;

TEST_F(GetActiveWindow, AnswersTheTitleWhateverTheArguments) {
    const std::string title = "Notes \xE2\x80\x94 \xF0\x9F\x93\x9D draft";
    windows.title = title;
    const CommandArgs args[] = {json_args("{}"), json_args(R"({"action": 5})"), json_args("[1]"),
                                json_args("null"), RawBody{{1, 2, 3}}};
    for (const auto& a : args) {
        outcome = {};
        call("get_active_window", a);
        EXPECT_TRUE(outcome.ok);
        EXPECT_EQ(outcome.value, Json(title));
    }
    EXPECT_EQ(windows.calls, std::vector<std::string>(5, "title")) << "five reads, no snap";
}

// Whatever the desktop said, the page gets the same text on every system: at
// most 255 UTF-16 units (a pair cut at the limit ends in U+FFFD), ill-formed
// bytes or lone surrogates as U+FFFD, and "No active window" for no window or
// an empty title.
TEST_F(GetActiveWindow, TheDesktopsWordsBecomeThePagesText) {
    const std::string emoji = "\xF0\x9F\x98\x80";  // U+1F600: two UTF-16 units
    const std::string fffd = "\xEF\xBF\xBD";
    const struct {
        const char* label;
        std::optional<WindowTitle> title;
        std::string text;
    } cases[] = {
        {"no window", std::nullopt, "No active window"},
        {"empty UTF-8", WindowTitle(std::string()), "No active window"},
        {"empty UTF-16", WindowTitle(std::u16string()), "No active window"},
        {"blanks stay", WindowTitle(std::string("   ")), "   "},
        {"300 bytes", WindowTitle(std::string(300, 'q')), std::string(255, 'q')},
        {"pair cut at unit 255", WindowTitle(std::string(254, 'a') + emoji),
         std::string(254, 'a') + fffd},
        {"ill-formed bytes", WindowTitle(std::string("bad \xFF\xC0\xAF end")),
         "bad " + fffd + fffd + fffd + " end"},
        {"lone surrogate",
         WindowTitle(std::u16string(u"a\xD800"
                                    u"b")),
         "a" + fffd + "b"},
        {"a NUL is text", WindowTitle(std::string("a\0b", 3)), std::string("a\0b", 3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        windows.title = c.title;
        outcome = {};
        call("get_active_window", json_args("{}"));
        EXPECT_TRUE(outcome.ok);
        EXPECT_EQ(outcome.value, Json(c.text));
    }
}

// ---- Declined names --------------------------------------------------------

TEST(CommandNames, OtherNamesAreDeclinedUnansweredAndTheShellRejectsThem) {
    const std::string names[] = {
        "Snap_window",
        "SNAP_WINDOW",
        "snap_window ",
        " snap_window",
        "snap_windo",
        "snap_windows",
        "snap-window",
        std::string("snap_window\0", 12),
        "Get_Active_Window",
        "get_active_window ",
        "get_active_windo",
        "",
        "plugin:opener|open_url",
    };
    for (const auto& name : names) {
        SCOPED_TRACE(testing::PrintToString(name));
        FakeWindowControl windows;
        Outcome outcome;
        CommandCall c = make_call(name, json_args(R"({"action": "left-half"})"), outcome);
        EXPECT_FALSE(handle_command(windows, c));
        EXPECT_EQ(outcome.count, 0) << "a declined call is left to the shell";

        dispatch_call(make_command_handler(windows), std::move(c));
        EXPECT_EQ(outcome.count, 1);
        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(outcome.value, Json("Command " + name + " not found"));
        EXPECT_TRUE(windows.calls.empty());
        EXPECT_EQ(windows.title_reads(), 0);
    }
}

// ---- The link opener's command ---------------------------------------------

// open_url reads its argument as the program's commands do, checks the scope
// natively and reports the system's refusal; the program's own handler
// never answers it, and the link opener answers nothing else.
TEST(OpenUrl, ReadsItsArgumentChecksTheScopeAndAnswersOnce) {
    std::vector<std::string> opened;
    const UrlCheck allowed = [](std::string_view url) { return url.rfind("https:", 0) == 0; };
    const UrlCheck open = [&](std::string_view url) {
        opened.emplace_back(url);
        return url != "https://refused.example/";
    };
    const std::string invalid = "invalid args `url` for command `open_url`: ";
    const struct {
        CommandArgs args;
        bool ok;
        std::string text;
    } cases[] = {
        {json_args(R"({"url": "https://a.example/"})"), true, ""},
        {json_args(R"({"url": "file:///etc/passwd"})"), false,
         "Not allowed to open url file:///etc/passwd"},
        {json_args(R"({"url": "https://refused.example/"})"), false,
         "Failed to open url https://refused.example/"},
        {json_args(R"({})"), false, invalid + "command open_url missing required key url"},
        {json_args(R"({"url": 42})"), false,
         invalid + "invalid type: integer `42`, expected a string"},
        {RawBody{{1}}, false,
         invalid + "command open_url expected a value for key url but the IPC call used a bytes "
                   "payload"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Outcome outcome;
        CommandCall call = make_call(std::string(open_url_command), c.args, outcome);
        ASSERT_TRUE(handle_link_opener_command(allowed, open, call));
        ASSERT_EQ(outcome.count, 1);
        EXPECT_EQ(outcome.ok, c.ok);
        if (!c.ok) {
            EXPECT_EQ(outcome.value, Json(c.text));
        }
    }
    EXPECT_EQ(opened, (std::vector<std::string>{"https://a.example/", "https://refused.example/"}));

    Outcome outcome;
    FakeWindowControl windows;
    CommandCall theirs = make_call(std::string(open_url_command), json_args("{}"), outcome);
    EXPECT_FALSE(handle_command(windows, theirs));
    CommandCall ours = make_call("snap_window", json_args(R"({"action": "left-half"})"), outcome);
    EXPECT_FALSE(handle_link_opener_command(allowed, open, ours));
    EXPECT_EQ(outcome.count, 0);
    EXPECT_TRUE(windows.calls.empty());
}

// ---- The responder: exactly once ---------------------------------------------

TEST(Responder, SettlesOnlyTheFirstTime) {
    Outcome outcome;
    CommandCall c = make_call("x", Json::object(), outcome);
    c.responder.resolve(1);
    c.responder.reject("late");
    c.responder.resolve(2);
    EXPECT_TRUE(c.responder.settled());
    EXPECT_EQ(outcome.count, 1);
    EXPECT_TRUE(outcome.ok);
    EXPECT_EQ(outcome.value, Json(1));
}

TEST(Responder, DroppedUnansweredRejectsOnce) {
    Outcome outcome;
    { CommandCall c = make_call("x", Json::object(), outcome); }
    EXPECT_EQ(outcome.count, 1);
    EXPECT_FALSE(outcome.ok);
}

TEST(Responder, MovingHandsOverTheDutyToAnswer) {
    Outcome first, second;
    Responder a([&first](bool, const Json&) { ++first.count; });
    Responder b = std::move(a);
    EXPECT_EQ(first.count, 0);
    a.resolve(nullptr);  // NOLINT(bugprone-use-after-move): a moved-from responder is inert
    EXPECT_EQ(first.count, 0);

    // Assigning over an unanswered responder rejects the call it held.
    b = Responder([&second](bool, const Json&) { ++second.count; });
    EXPECT_EQ(first.count, 1);
    b.resolve(nullptr);
    EXPECT_EQ(second.count, 1);
}

TEST(Dispatch, AHandlerThatForgetsToAnswerStillGetsTheCallRejected) {
    Outcome outcome;
    dispatch_call([](CommandCall&) { return true; }, make_call("x", Json::object(), outcome));
    EXPECT_EQ(outcome.count, 1);
    EXPECT_FALSE(outcome.ok);
}

TEST(Dispatch, AHandlerThatAnswersTwiceIsHeardOnce) {
    Outcome outcome;
    dispatch_call(
        [](CommandCall& c) {
            c.responder.resolve("first");
            c.responder.reject("second");
            return false;  // even a confused "declined" cannot answer again
        },
        make_call("x", Json::object(), outcome));
    EXPECT_EQ(outcome.count, 1);
    EXPECT_TRUE(outcome.ok);
    EXPECT_EQ(outcome.value, Json("first"));
}

}  // namespace
}  // namespace qm
