// The native half of the page bridge, shared by every shell: the message
// format page -> native and native -> page, the routing of one message to
// the link opener or the command handler, and the app origin check (with
// url_origin() of url_scope.h).
//
// Start at route_bridge_message(). The page half is bridge_scripts.cpp.
//
// Messages (page -> native is an id, one space and JSON text; native -> page
// is JSON text; never script text):
//   page -> native  N {"cmd": "name", "args": {...}}     JSON arguments
//                   N {"cmd": "name", "body": "base64"}  raw byte body
//   native -> page  {"id": N, "ok": true,  "value": <result>}
//                   {"id": N, "ok": false, "value": <error>}
//
// N, the call's id, leads the message in one fixed form: 1 to 2^53 - 1 in
// decimal without leading zeros, then exactly one space. It is read from
// those first bytes before anything else, so a message whose JSON is broken,
// too large or too deep, or that comes from a foreign page, is still answered
// under its id. Only a message that does not start that way is not answered:
// the page script always writes the prefix, so none of its calls is lost.
//
// The JSON text is read within fixed bounds: at most max_message_size bytes
// (the whole message, checked before it is read) and max_message_depth levels
// of arrays and objects (the message's own object is the first). Its
// arguments are moved out of the parsed document, never copied, so nothing on
// the way from the page to a command and back walks the page's value by
// recursion deeper than that.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "command_call.h"

namespace qm {

// Name of the script message handler / message channel the bridge posts to.
inline constexpr std::string_view bridge_channel = "quiltmark";

// The link opener's own command. The ':' keeps it apart from every command
// name the program's handler could ever declare.
inline constexpr std::string_view open_url_command = "shell:open_url";

// Generous for messages of a few hundred bytes, small enough that a page
// cannot make the reader hold much.
inline constexpr std::size_t max_message_size = std::size_t{1} << 20;
// What common JSON readers allow.
inline constexpr int max_message_depth = 128;
// The largest id the page's numbers hold exactly (Number.MAX_SAFE_INTEGER).
inline constexpr std::uint64_t max_call_id = (std::uint64_t{1} << 53) - 1;

struct BridgeMessage {
    std::uint64_t id = 0;
    std::string cmd;
    CommandArgs args;
};

// A message that could not be read; `id` is set when the message carried a
// readable id (so the page's call can still be rejected) and 0 otherwise.
struct BridgeMessageError {
    std::uint64_t id = 0;
    std::string text;
};

std::variant<BridgeMessage, BridgeMessageError> parse_bridge_message(std::string_view text);

// The bridge's JSON reader, within max_message_depth: the document, or the
// reason it was refused ("the bridge message is not valid JSON: ...").
std::variant<Json, std::string> read_bridge_json(std::string_view text);

// The reply text for one settled call.
std::string bridge_reply(std::uint64_t id, bool ok, const Json& value);

// Standard Base64 with padding; nothing on any other input.
std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text);

// What a shell plugs into the router.
struct BridgeEndpoints {
    // The app's own origin, as url_origin() (url_scope.h) writes it.
    std::string app_origin;
    // The program's command handler (may be empty: every call is then not found).
    CommandHandlerFn handler;
    // The link opener, or empty when none is registered. Called only for URLs
    // that passed `url_allowed`; returns whether the system accepted the URL.
    std::function<bool(std::string_view url)> open_url;
    std::function<bool(std::string_view url)> url_allowed;
};

// Handles one message from a page at `sender_url`: calls from any page not of
// the app's origin are rejected from the id alone, before the JSON is read or
// anything runs (the same rule in every shell); the link opener's
// command goes to open_url after the scope check; everything else to the
// handler, and a name nobody handles is rejected "Command NAME not found".
// `reply` is called exactly once with the reply text, before this returns,
// except for a message without a readable id, which cannot be answered.
void route_bridge_message(const BridgeEndpoints& endpoints, std::string_view sender_url,
                          std::string_view text, const std::function<void(std::string)>& reply);

// The rejection text for a call from a page outside the app's origin.
inline constexpr std::string_view foreign_origin_text =
    "Quiltmark commands can only be called from the app's own pages";

}  // namespace qm
