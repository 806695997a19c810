// The command handler: see commands.h.
#include "commands.h"

#include <array>
#include <charconv>
#include <system_error>

namespace qm {
namespace {

// The page's cmd must match these spellings byte for byte; snap_window is also quoted in the
// rejection texts.
constexpr std::string_view get_active_window = "get_active_window";
constexpr std::string_view snap_window = "snap_window";

// Length first, then bytes: a name of any other length is not looked at.
bool same_name(std::string_view a, std::string_view b) noexcept {
    return a.size() == b.size() && a == b;
}

// The key comes first in the text although the command is the first parameter: invalid args
// `action` for command `snap_window`: ...
std::string invalid_args(std::string_view command, std::string_view key, std::string_view why) {
    std::string text = "invalid args `";
    text.append(key).append("` for command `").append(command).append("`: ").append(why);
    return text;
}

// Shortest decimal that reads back to the same double, never with an
// exponent, and with ".0" when it has no decimal point: 1e2 -> "100.0".
std::string describe_float(double value) {
    std::array<char, 400> buffer{};  // fixed notation of DBL_MAX or of the smallest subnormal fits
    const auto [end, error] =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed);
    std::string text = error == std::errc{} ? std::string(buffer.data(), end) : std::string("NaN");
    // Only digits and a minus sign means a whole number, so 100 becomes "100.0"; "1.5" has its
    // point already, and "inf" has letters, so both stay as they are.
    if (text.find_first_not_of("-0123456789") == std::string::npos) text += ".0";
    return text;
}

// The arguments are not looked at, so extra keys or a raw body do not cause a rejection.
void run_get_active_window(WindowControl& windows, CommandCall& call) {
    call.responder.resolve(windows.foreground_window_title());
}

// The argument is checked before any window is touched, so a malformed call is rejected without a
// snap. Which action names exist is not checked here: any string is passed on.
void run_snap_window(WindowControl& windows, CommandCall& call) {
    auto action = string_arg(call.args, snap_window, "action");
    if (auto* error = std::get_if<ArgError>(&action)) {
        call.responder.reject(error->text);
        return;
    }
    windows.snap_foreground_window(std::get<std::string>(action), snap_gap);
    call.responder.resolve(nullptr);
}

}  // namespace

std::string describe_json_value(const Json& value) {
    switch (value.type()) {
        case Json::value_t::null: return "null";
        case Json::value_t::boolean: return value.get<bool>() ? "boolean `true`" : "boolean `false`";
        case Json::value_t::number_integer:
            return "integer `" + std::to_string(value.get<std::int64_t>()) + "`";
        // Kept apart from the signed case so that values above the int64_t maximum print
        // correctly.
        case Json::value_t::number_unsigned:
            return "integer `" + std::to_string(value.get<std::uint64_t>()) + "`";
        case Json::value_t::number_float:
            return "floating point `" + describe_float(value.get<double>()) + "`";
        // dump() adds the double quotes and escapes, so this kind needs no backticks.
        case Json::value_t::string: return "string " + value.dump();
        case Json::value_t::array: return "sequence";
        case Json::value_t::object: return "map";
        case Json::value_t::binary: return "byte array";
        case Json::value_t::discarded: break;
    }
    return "unknown value";
}

std::variant<std::string, ArgError> string_arg(const CommandArgs& args, std::string_view command,
                                               std::string_view key) {
    // Must come first: std::get<Json> below throws when the variant holds a RawBody.
    if (std::holds_alternative<RawBody>(args)) {
        return ArgError{invalid_args(command, key,
                                     "command " + std::string(command) +
                                         " expected a value for key " + std::string(key) +
                                         " but the IPC call used a bytes payload")};
    }
    const Json& json = std::get<Json>(args);
    const auto found = json.is_object() ? json.find(key) : json.end();
    // Arguments that are not an object, such as an array, are reported as a missing key too.
    if (!json.is_object() || found == json.end()) {
        return ArgError{invalid_args(
            command, key,
            "command " + std::string(command) + " missing required key " + std::string(key))};
    }
    // A key that is present but null ends here, not above: {"action":null} gives "invalid type:
    // null, expected a string".
    if (!found->is_string()) {
        return ArgError{invalid_args(
            command, key, "invalid type: " + describe_json_value(*found) + ", expected a string")};
    }
    return found->get<std::string>();
}

// The result says whether the name was known, not whether the command succeeded: a rejected
// snap_window also returns true, which keeps dispatch_call from answering a second time.
bool handle_command(WindowControl& windows, CommandCall& call) {
    if (same_name(call.name, get_active_window)) {
        run_get_active_window(windows, call);
        return true;
    }
    if (same_name(call.name, snap_window)) {
        run_snap_window(windows, call);
        return true;
    }
    return false;
}

// The callable holds a reference, so the window control must outlive each copy of it.
CommandHandlerFn make_command_handler(WindowControl& windows) {
    return [&windows](CommandCall& call) { return handle_command(windows, call); };
}

std::string not_found_text(std::string_view name) {
    std::string text = "Command ";
    text.append(name).append(" not found");
    return text;
}

// A handler that returns false must leave the call unanswered and its name intact, since both are
// used for the rejection here.
void dispatch_call(const CommandHandlerFn& handler, CommandCall call) {
    if (!handler(call)) call.responder.reject(not_found_text(call.name));
}

}  // namespace qm
