// Tests of the command handler and the call contract around it: every
// rejection text the page can see (arguments parsed by the real JSON reader,
// so the integer/floating-point split is the reader's), the success answers,
// declined names, and the responder's exactly-once guarantee.
//
// The handler runs against RecordingWindowControl, which stands in for the
// desktop; the platform tests cover the real window control.
#include "commands.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "command_call.h"
#include "recording_window_control.h"

namespace qm {
namespace {

using testing_support::RecordingWindowControl;
using Snap = RecordingWindowControl::Snap;
using namespace std::string_view_literals;

// How one call was settled; count > 1 would break the page's promise contract.
struct Outcome {
    int count = 0;
    bool ok = false;
    Json value;
};

// The responder's callback keeps a reference to outcome, so outcome must outlive the call: even a
// call dropped unanswered writes to it.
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

// GoogleTest builds a new fixture for each test, so recorder and outcome start empty there, but
// not between the rounds of a loop within one test. The aliases below give each command a suite
// name of its own.
struct Fixture : ::testing::Test {
    RecordingWindowControl windows;
    Outcome outcome;

    // Runs one call through the handler the way the shell does.
    void call(std::string name, CommandArgs args) {
        dispatch_call(make_command_handler(windows),
                      make_call(std::move(name), std::move(args), outcome));
        // The count is compared with 1, not with its earlier value, so a test that calls twice
        // must reset outcome in between. ASSERT_EQ leaves only this helper; the calling test goes
        // on to its own checks.
        ASSERT_EQ(outcome.count, 1) << "every call is answered exactly once";
    }
};

using SnapWindow = Fixture;

// Must stay above `missing`, which is built from it: strings at namespace scope in one source file
// are initialized in the order they are defined.
const std::string prefix = "invalid args `action` for command `snap_window`: ";
const std::string missing = prefix + "command snap_window missing required key action";
// The argument is the description of the value found, so "sequence" ends the text with "invalid
// type: sequence, expected a string".
std::string wrong_type(std::string_view found) {
    return prefix + "invalid type: " + std::string(found) + ", expected a string";
}

TEST_F(SnapWindow, RejectsMissingOrMistypedAction) {
    // The longest expected numbers are built from their digit counts. 1.7976931348623157e308 has
    // 309 digits before the point, 17 of them given, so 292 zeros follow; 5e-324 has its 5 in the
    // 324th decimal place, after 323 zeros.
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
        // Clears the count of the round before; otherwise the second case would reach 2 and fail
        // inside call().
        outcome = {};
        call("snap_window", json_args(c.args));
        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(outcome.value, Json(c.text));
    }
    // The recorder is not cleared between the cases, so this one check after the loop covers them
    // all.
    EXPECT_TRUE(windows.snaps.empty()) << "a rejected call touches no window";
}

TEST_F(SnapWindow, RejectsARawBodyWhateverItHolds) {
    const std::string bytes_payload =
        prefix +
        "command snap_window expected a value for key action but the IPC call used a bytes payload";
    // An empty body, the two bytes of an empty JSON object, and bytes that are not UTF-8 all get
    // the same text: the kind of the body decides, and "{}" is not read as JSON.
    const std::vector<std::uint8_t> bodies[] = {{}, {'{', '}'}, {0xFF, 0x00}};
    for (const auto& body : bodies) {
        outcome = {};
        call("snap_window", RawBody{body});
        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(outcome.value, Json(bytes_payload));
    }
    EXPECT_TRUE(windows.snaps.empty());
}

// Whether the action is one of the fourteen is the window control's matter:
// any string is passed on, byte for byte, with the gap 6, and answered null.
TEST_F(SnapWindow, PassesAnyStringActionOnAndAnswersNull) {
    // The explicit length 3 keeps the NUL and the "b" after it. The blank after "left-half " and
    // the two-byte UTF-8 letter show that nothing is trimmed or re-encoded on the way.
    const std::string actions[] = {"left-half",     "maximize",   "",
                                   "Left-Half",     "left-half ", std::string("a\0b", 3),
                                   "m\xC3\xBCnchen"};
    for (const auto& action : actions) {
        outcome = {};
        // Emptied for each action so that the comparison with a one-element list below also proves
        // that the call snapped exactly once.
        windows.snaps.clear();
        call("snap_window", Json{{"action", action}});
        EXPECT_TRUE(outcome.ok);
        EXPECT_EQ(outcome.value, Json(nullptr));
        EXPECT_EQ(windows.snaps, (std::vector<Snap>{{action, 6}}));
    }
    EXPECT_EQ(windows.title_reads, 0);
}

TEST_F(SnapWindow, IgnoresFurtherKeys) {
    // The page's own "gap" of 40 must have no effect: the recorded snap still carries 6.
    call("snap_window",
         json_args(R"({"gap": 40, "action": "top-left", "extra": [1, {"x": null}]})"));
    EXPECT_TRUE(outcome.ok);
    EXPECT_EQ(windows.snaps, (std::vector<Snap>{{"top-left", 6}}));
}

using GetActiveWindow = Fixture;

TEST_F(GetActiveWindow, AnswersTheTitleWhateverTheArguments) {
    // Holds a three-byte and a four-byte UTF-8 character, so a title that is cut or converted on
    // its way to the page would not compare equal.
    windows.title = "Notes \xE2\x80\x94 \xF0\x9F\x93\x9D draft";
    const CommandArgs args[] = {json_args("{}"), json_args(R"({"action": 5})"), json_args("[1]"),
                                json_args("null"), RawBody{{1, 2, 3}}};
    for (const auto& a : args) {
        outcome = {};
        call("get_active_window", a);
        EXPECT_TRUE(outcome.ok);
        EXPECT_EQ(outcome.value, Json(windows.title));
    }
    // One read for each of the five argument values: the title is fetched anew for every call, not
    // kept from an earlier one.
    EXPECT_EQ(windows.title_reads, 5);
    EXPECT_TRUE(windows.snaps.empty());
}

TEST_F(GetActiveWindow, FallbackTitleIsAnOrdinaryAnswer) {
    // The recorder's title still has its initial value here. The page gets it through resolve, not
    // as a rejection, and so cannot tell it from a window's title by the outcome.
    call("get_active_window", json_args("{}"));
    EXPECT_TRUE(outcome.ok);
    EXPECT_EQ(outcome.value, Json("No active window"));
}

// ---- Declined names --------------------------------------------------------

TEST(CommandNames, OtherNamesAreDeclinedUnansweredAndTheShellRejectsThem) {
    // Near misses in case, blanks, length and separator, so a match by prefix or without regard to
    // case would show up. The length 12 is the 11 letters plus the NUL; without it the string
    // would be the real command name and be handled.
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
        // PrintToString quotes the name, which keeps blanks, the empty name and the NUL visible in
        // a failure message.
        SCOPED_TRACE(testing::PrintToString(name));
        RecordingWindowControl windows;
        Outcome outcome;
        // The arguments are ones that snap_window accepts, so only the name can be the reason for
        // declining.
        CommandCall c = make_call(name, json_args(R"({"action": "left-half"})"), outcome);
        EXPECT_FALSE(handle_command(windows, c));
        EXPECT_EQ(outcome.count, 0) << "a declined call is left to the shell";

        // The same call, still unanswered after the direct attempt, now goes through the
        // dispatcher, which turns the handler's "declined" into the rejection checked below.
        dispatch_call(make_command_handler(windows), std::move(c));
        EXPECT_EQ(outcome.count, 1);
        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(outcome.value, Json("Command " + name + " not found"));
        EXPECT_TRUE(windows.snaps.empty());
        EXPECT_EQ(windows.title_reads, 0);
    }
}

// ---- The responder: exactly once ---------------------------------------------

TEST(Responder, SettlesOnlyTheFirstTime) {
    Outcome outcome;
    CommandCall c = make_call("x", Json::object(), outcome);
    // The integer 1 is what must remain at the end: the later reject and resolve neither reach the
    // callback nor replace the value.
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
    // The inner block has destroyed the call by now, and its responder rejected as it went.
    // outcome is declared outside that block because the callback still writes to it.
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
    // The count comes from the assignment alone, as neither a nor b was ever resolved for the
    // first call. From here on b answers for the second.
    EXPECT_EQ(first.count, 1);
    b.resolve(nullptr);
    EXPECT_EQ(second.count, 1);
}

TEST(Dispatch, AHandlerThatForgetsToAnswerStillGetsTheCallRejected) {
    Outcome outcome;
    // Returning true claims the call as handled, so the "not found" answer for declined names does
    // not apply; the rejection has to come from the responder left unsettled.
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
            // A false return normally leads to a "not found" rejection, but the responder was
            // settled by "first", so the count stays 1 and the value stands.
            return false;  // even a confused "declined" cannot answer again
        },
        make_call("x", Json::object(), outcome));
    EXPECT_EQ(outcome.count, 1);
    EXPECT_TRUE(outcome.ok);
    EXPECT_EQ(outcome.value, Json("first"));
}

}  // namespace
}  // namespace qm
