// The command side of the vanishing-window tests, the same on X11 and under
// Wine: the page's two commands run through the real command handler against
// whatever window is active, for a fixed time, and each answer is tallied.
// Each test program adds its own window churn and its checks of it.
#pragma once

#include <array>
#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>

#include "commands.h"

namespace qm::vanish {

// The churning windows' titles start with this.
inline constexpr std::string_view vanishing_prefix = "vanishing ";

struct Tally {
    long calls = 0;
    long settled_once = 0;
    long wrong = 0;
    long vanishing_titles = 0;
};

// One page call through the command handler; the responder counts how often
// it settles and checks the kind of answer.
inline void run_call(WindowControl& windows, CommandCall call, bool is_snap, Tally& tally) {
    int settles = 0;
    bool as_expected = false;
    std::string title;
    call.responder = Responder([&](bool ok, const Json& value) {
        ++settles;
        as_expected = ok && (is_snap ? value.is_null() : value.is_string());
        if (value.is_string()) title = value.get<std::string>();
    });
    ++tally.calls;
    const bool handled = handle_command(windows, call);
    call.responder = Responder();  // an unanswered call would settle here
    if (handled && settles == 1) ++tally.settled_once;
    if (!as_expected) ++tally.wrong;
    if (title.rfind(vanishing_prefix, 0) == 0) ++tally.vanishing_titles;
}

// A title read and a snap, in turn, for `seconds`.
inline Tally run_commands(WindowControl& windows, double seconds) {
    static constexpr std::array<const char*, 6> actions = {
        "left-half", "maximize", "top-right", "center-third", "bottom-half", "not-an-action"};
    Tally tally;
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (std::size_t i = 0; std::chrono::steady_clock::now() < until; ++i) {
        run_call(windows, {"get_active_window", Json::object(), {}}, false, tally);
        run_call(windows, {"snap_window", Json{{"action", actions[i % actions.size()]}}, {}}, true,
                 tally);
    }
    return tally;
}

// Prints PASS or FAIL and the check; keeps `ok` false after any failure.
inline void expect(bool& ok, bool good, const char* what) {
    std::printf("%s %s\n", good ? "PASS" : "FAIL", what);
    ok = ok && good;
}

// The checks every platform makes of the command side.
inline void expect_answers(bool& ok, const Tally& tally) {
    expect(ok, tally.calls > 100, "the commands ran for the whole time");
    expect(ok, tally.settled_once == tally.calls, "every call settled exactly once");
    expect(ok, tally.wrong == 0, "every answer of the expected kind");
    // Without this the test could pass without ever meeting the race.
    expect(ok, tally.vanishing_titles > 0, "title reads met the vanishing windows");
}

}  // namespace qm::vanish
