// libFuzzer target: the command handler's name matching and argument parsing.
//
// One input is a command call: the bytes up to the first newline are the
// command name; the rest is the argument body, taken as JSON when the
// bridge's JSON reader accepts it and as a raw byte body otherwise. The call goes through
// dispatch_call() as the shell would send it, and the outcome is checked
// against what the page must see, so the fuzzer finds wrong answers as well
// as crashes:
//   - every call is settled exactly once;
//   - snap_window with a string `action` snaps once with that action and gap
//     6 and answers null; otherwise it is rejected with one of the rejection
//     texts, which must serialise as valid UTF-8 JSON, and nothing is snapped;
//   - a described floating-point value reads back to the same double and
//     carries no exponent;
//   - get_active_window answers the title; any other name is not found.
// Built and run by tests/fuzz/run-fuzzer (see there for long runs).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bridge.h"
#include "command_call.h"
#include "commands.h"
#include "fake_window_control.h"

namespace {

using qm::Json;
using qm::test::FakeWindowControl;

[[noreturn]] void fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "command_args_fuzz: %s: %s\n", what, detail.c_str());
    std::abort();
}

void check(bool ok, const char* what, const std::string& detail = {}) {
    if (!ok) fail(what, detail);
}

bool starts_with(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}
bool ends_with(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

const std::string prefix = "invalid args `action` for command `snap_window`: ";

// The description inside "floating point `...`" must name the same double,
// in plain decimal notation with a point.
void check_float_description(const Json& value, std::string_view text) {
    const std::string_view lead = "floating point `";
    const std::size_t at = text.find(lead);
    check(at != std::string_view::npos, "float description missing", std::string(text));
    const std::string number(
        text.substr(at + lead.size(), text.find('`', at + lead.size()) - (at + lead.size())));
    check(number.find_first_of("eE") == std::string::npos, "exponent in description", number);
    check(number.find('.') != std::string::npos, "no decimal point in description", number);
    const double back = std::strtod(number.c_str(), nullptr);
    const double original = value.get<double>();
    check(std::memcmp(&back, &original, sizeof back) == 0, "description does not round-trip",
          number);
}

// What the page is told it sent, for every kind but floating point (checked
// by reading it back instead): JSON's own digits for integers.
std::string expected_description(const Json& value) {
    if (value.is_null()) return "null";
    if (value.is_boolean()) return "boolean `" + value.dump() + "`";
    if (value.is_number_integer()) return "integer `" + value.dump() + "`";
    if (value.is_array()) return "sequence";
    if (value.is_object()) return "map";
    fail("unexpected kind", value.dump());
}

void check_snap_window(const qm::CommandArgs& args, bool ok, const Json& answer,
                       const FakeWindowControl& windows) {
    const Json* json = std::get_if<Json>(&args);
    const Json* action = nullptr;
    if (json != nullptr && json->is_object() && json->contains("action"))
        action = &json->at("action");

    if (action != nullptr && action->is_string()) {
        check(ok && answer.is_null(), "string action not answered null");
        const auto parsed = qm::parse_snap_action(action->get<std::string>());
        check(windows.calls == std::vector<std::string>{FakeWindowControl::snap_call(parsed, 6)},
              "string action not passed on once, parsed, with gap 6");
        return;
    }
    check(!ok && answer.is_string(), "bad arguments not rejected with a text");
    check(windows.calls.empty(), "rejected call snapped a window");
    (void)answer.dump();  // throws, and so fails, on text that is not valid UTF-8
    const std::string text = answer.get<std::string>();
    check(starts_with(text, prefix), "rejection without the invalid-args prefix", text);
    if (json == nullptr) {
        check(ends_with(text, "but the IPC call used a bytes payload"), "raw body text", text);
    } else if (action == nullptr) {
        check(ends_with(text, "missing required key action"), "missing-key text", text);
    } else {
        check(
            starts_with(text, prefix + "invalid type: ") && ends_with(text, ", expected a string"),
            "wrong-type text", text);
        if (action->is_number_float()) {
            check_float_description(*action, text);
        } else {
            check(text == prefix + "invalid type: " + expected_description(*action) +
                              ", expected a string",
                  "wrong-type description", text);
        }
    }
}

// The call's arguments: JSON when the bridge's reader accepts the body (so
// never nested deeper than a page call can be), raw otherwise.
qm::CommandArgs parse_args(std::string_view body) {
    auto read = qm::read_bridge_json(body);
    if (auto* json = std::get_if<Json>(&read)) return std::move(*json);
    return qm::RawBody{std::vector<std::uint8_t>(body.begin(), body.end())};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t newline = input.find('\n');
    const std::string name(input.substr(0, newline));
    const std::string_view body =
        newline == std::string_view::npos ? std::string_view{} : input.substr(newline + 1);

    qm::CommandArgs args = parse_args(body);
    const qm::CommandArgs kept = args;
    const std::string title = "Fuzzed \xE2\x80\x94 title";
    FakeWindowControl windows(title);
    int settled = 0;
    bool ok = false;
    Json answer;
    qm::Responder responder([&](bool settled_ok, const Json& value) {
        ++settled;
        ok = settled_ok;
        answer = value;
    });
    qm::dispatch_call(qm::make_command_handler(windows),
                      qm::CommandCall{name, std::move(args), std::move(responder)});
    check(settled == 1, "call not settled exactly once", std::to_string(settled));

    if (name == "snap_window") {
        check(windows.title_reads() == 0, "snap_window read the title");
        check_snap_window(kept, ok, answer, windows);
    } else if (name == "get_active_window") {
        check(ok && answer == Json(title), "title not answered");
        check(windows.calls == std::vector<std::string>{"title"}, "get_active_window side effects");
    } else {
        check(!ok && answer == Json("Command " + name + " not found"), "not-found text", name);
        check(windows.calls.empty(), "declined call touched windows");
    }
    return 0;
}
