// The page's two commands, get_active_window and snap_window, and the
// rejection texts that the page sees when a call is malformed.
//
// Start with handle_command(): it matches the name exactly (a string_view
// compares the lengths before any byte), takes the one argument snap_window
// needs and runs the window control.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "command_call.h"
#include "window_control.h"

namespace qm {

// The gap the page's snaps always use; the page's gap field is display only.
inline constexpr std::int32_t snap_gap = 6;

// Answers the call and returns true for the two commands; returns false (and
// leaves the call unanswered) for any other name.
bool handle_command(WindowControl& windows, CommandCall& call);

// The stateless callable that start-up registers with the shell.
CommandHandlerFn make_command_handler(WindowControl& windows);

// The argument lookup behind snap_window: the string under `key` in the
// call's JSON object, or the rejection text that says why there is none.
struct ArgError {
    std::string text;
};
std::variant<std::string, ArgError> string_arg(const CommandArgs& args, std::string_view command,
                                               std::string_view key);

// The JSON reader's wording of a value's kind: "null", "boolean `true`",
// "integer `-5`", "floating point `1.5`", "sequence", "map", "string".
std::string describe_json_value(const Json& value);

}  // namespace qm
