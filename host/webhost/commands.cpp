// The command handler: see commands.h.
#include "commands.h"

#include <array>
#include <charconv>
#include <cstddef>
#include <string>
#include <string_view>

#include "bridge.h"
#include "snap_action.h"

namespace qm {
namespace {

std::string invalid_args(std::string_view command, std::string_view key, std::string_view why) {
    std::string text = "invalid args `";
    text.append(key).append("` for command `").append(command).append("`: ").append(why);
    return text;
}

// Shortest decimal that reads back to the same double, never with an
// exponent, and with ".0" when it has no decimal point: 1e2 -> "100.0",
// 1e23 -> "100000000000000000000000.0".
//
// std::to_chars in fixed notation is not enough: for large values it prints
// the double's exact integer value (1e23 comes out as 99999999999999991611392)
// instead of the shortest digits. So the shortest digits are taken from the
// scientific form and the decimal point is placed by hand.
std::string describe_float(double value) {
    std::array<char, 32> sci{};  // "-d.ddddddddddddddddde-308" at most
    const auto written =
        std::to_chars(sci.data(), sci.data() + sci.size(), value, std::chars_format::scientific);
    const std::string_view text(sci.data(), static_cast<std::size_t>(written.ptr - sci.data()));
    const std::size_t e = text.find('e');
    if (e == std::string_view::npos) return std::string(text);  // "inf", "nan": not from JSON

    std::string out;
    std::string_view mantissa = text.substr(0, e);
    if (mantissa.front() == '-') {
        out += '-';
        mantissa.remove_prefix(1);
    }
    std::string digits;
    for (const char c : mantissa) {
        if (c != '.') digits += c;
    }
    int exponent = 0;
    std::from_chars(text.data() + e + 1 + (text[e + 1] == '+' ? 1 : 0), text.data() + text.size(),
                    exponent);

    // Digits before the decimal point; zero or less means "0." and zeros first.
    const int point = exponent + 1;
    const auto count = static_cast<int>(digits.size());
    if (point <= 0) {
        out.append("0.").append(static_cast<std::size_t>(-point), '0').append(digits);
    } else if (point >= count) {
        out.append(digits).append(static_cast<std::size_t>(point - count), '0').append(".0");
    } else {
        const auto split = static_cast<std::size_t>(point);
        out.append(digits, 0, split).append(".").append(digits, split);
    }
    return out;
}

// What a command may use: the window control for the program's commands, the
// link opener's two functions for its own.
struct Services {
    WindowControl* windows = nullptr;
    const UrlCheck* url_allowed = nullptr;
    const UrlCheck* open_url = nullptr;
};

void run_get_active_window(const Services& s, CommandCall& call) {
    call.responder.resolve(active_window_text(s.windows->foreground_window_title()));
}

void run_snap_window(const Services& s, CommandCall& call) {
    auto action = string_arg(call.args, "snap_window", "action");
    if (auto* error = std::get_if<ArgError>(&action)) {
        call.responder.reject(error->text);
        return;
    }
    s.windows->snap_foreground_window(parse_snap_action(std::get<std::string>(action)), snap_gap);
    call.responder.resolve(nullptr);
}

void run_open_url(const Services& s, CommandCall& call) {
    auto url = string_arg(call.args, "open_url", "url");
    if (auto* error = std::get_if<ArgError>(&url)) {
        call.responder.reject(error->text);
        return;
    }
    const std::string& text = std::get<std::string>(url);
    if (!*s.url_allowed || !(*s.url_allowed)(text)) {
        call.responder.reject("Not allowed to open url " + text);
        return;
    }
    if (!(*s.open_url)(text)) {
        call.responder.reject("Failed to open url " + text);
        return;
    }
    call.responder.resolve(nullptr);
}

// Whose command it is: the program's handler answers its own; the link
// opener's comes from the shell's plug-in.
enum class Owner : std::uint8_t { program, link_opener };

struct Command {
    std::string_view name;
    Owner owner;
    void (*run)(const Services&, CommandCall&);
};

// Every command the page can call. Names are matched exactly (a string_view
// compares the lengths before any byte).
constexpr std::array<Command, 3> commands{{
    {"get_active_window", Owner::program, run_get_active_window},
    {"snap_window", Owner::program, run_snap_window},
    {open_url_command, Owner::link_opener, run_open_url},
}};

bool run_command(Owner owner, const Services& services, CommandCall& call) {
    for (const Command& command : commands) {
        if (command.owner == owner && command.name == call.name) {
            command.run(services, call);
            return true;
        }
    }
    return false;
}

}  // namespace

std::string describe_json_value(const Json& value) {
    switch (value.type()) {
        case Json::value_t::null:
            return "null";
        case Json::value_t::boolean:
            return value.get<bool>() ? "boolean `true`" : "boolean `false`";
        case Json::value_t::number_integer:
            return "integer `" + std::to_string(value.get<std::int64_t>()) + "`";
        case Json::value_t::number_unsigned:
            return "integer `" + std::to_string(value.get<std::uint64_t>()) + "`";
        case Json::value_t::number_float:
            return "floating point `" + describe_float(value.get<double>()) + "`";
        case Json::value_t::string:
            return "string " + value.dump();
        case Json::value_t::array:
            return "sequence";
        case Json::value_t::object:
            return "map";
        case Json::value_t::binary:
            return "byte array";
        case Json::value_t::discarded:
            break;
    }
    return "unknown value";
}

std::variant<std::string, ArgError> string_arg(const CommandArgs& args, std::string_view command,
                                               std::string_view key) {
    if (std::holds_alternative<RawBody>(args)) {
        return ArgError{invalid_args(command, key,
                                     "command " + std::string(command) +
                                         " expected a value for key " + std::string(key) +
                                         " but the IPC call used a bytes payload")};
    }
    const Json& json = std::get<Json>(args);
    const auto found = json.is_object() ? json.find(key) : json.end();
    if (!json.is_object() || found == json.end()) {
        return ArgError{invalid_args(
            command, key,
            "command " + std::string(command) + " missing required key " + std::string(key))};
    }
    if (!found->is_string()) {
        return ArgError{invalid_args(
            command, key, "invalid type: " + describe_json_value(*found) + ", expected a string")};
    }
    return found->get<std::string>();
}

bool handle_command(WindowControl& windows, CommandCall& call) {
    return run_command(Owner::program, {.windows = &windows}, call);
}

bool handle_link_opener_command(const UrlCheck& allowed, const UrlCheck& open, CommandCall& call) {
    return run_command(Owner::link_opener, {.url_allowed = &allowed, .open_url = &open}, call);
}

CommandHandlerFn make_command_handler(WindowControl& windows) {
    return [&windows](CommandCall& call) { return handle_command(windows, call); };
}

std::string not_found_text(std::string_view name) {
    std::string text = "Command ";
    text.append(name).append(" not found");
    return text;
}

void dispatch_call(const CommandHandlerFn& handler, CommandCall&& call) {
    if (!handler(call)) call.responder.reject(not_found_text(call.name));
}

}  // namespace qm
