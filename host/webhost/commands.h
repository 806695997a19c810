// The page's commands and the rejection texts that the page sees when a call
// is malformed: the program's own two, get_active_window and snap_window, and
// the link opener's open_url, which the shell plugs in beside them.
//
// Start with the command table in commands.cpp: each command is a name and a
// function that reads its argument (string_arg) and answers the call. The
// program's handler (handle_command) answers only the program's commands; the
// bridge hands the link opener's to handle_link_opener_command.
#pragma once

#include <cstdint>
#include <functional>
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

// The link opener as the shell plugs it in: whether a URL is in its scope, and
// the system's own opener, called only for URLs in scope; each answers
// whether it agreed.
using UrlCheck = std::function<bool(std::string_view url)>;

// Answers the call and returns true for open_url_command (the URL checked
// against `allowed` here again, natively, whatever the page script decided);
// returns false, leaving it unanswered, for any other name.
bool handle_link_opener_command(const UrlCheck& allowed, const UrlCheck& open, CommandCall& call);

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
