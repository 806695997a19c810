// The native half of the page bridge: see bridge.h for the message format.
// Everything here is portable; the shells only move text in and out.
#include "bridge.h"

#include <array>
#include <utility>

#include "ascii.h"
#include "commands.h"
#include "json_reader.h"
#include "url_scope.h"

namespace qm {
namespace {

// Replies must always be valid JSON text, even if a value carried bytes that
// are not UTF-8 (a title read lossily is, but nothing else promises it).
std::string dump_json(const Json& value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// The fixed prefix of every message: the id, then one space. At most 17
// bytes are looked at, and 17 decimal digits cannot overflow 64 bits.
struct CallIdPrefix {
    std::uint64_t id = 0;
    std::size_t json_start = 0;
};

std::optional<CallIdPrefix> read_call_id(std::string_view text) {
    constexpr std::size_t max_digits = 16;  // as many as max_call_id has
    std::uint64_t id = 0;
    std::size_t digits = 0;
    while (digits < text.size() && digits <= max_digits && ascii::is_digit(text[digits])) {
        id = id * 10 + static_cast<std::uint64_t>(text[digits] - '0');
        ++digits;
    }
    if (digits == 0 || digits > max_digits || text[0] == '0' || id > max_call_id) return {};
    if (digits >= text.size() || text[digits] != ' ') return {};
    return CallIdPrefix{id, digits + 1};
}

// The reader's own words without its exception tag, and without the text it
// had last read: that is the page's input, of any length and encoding, and
// the line and column already say where.
std::string reader_reason(std::string_view what) {
    if (what.starts_with('[')) {
        const auto tag_end = what.find("] ");
        if (tag_end != std::string_view::npos) what.remove_prefix(tag_end + 2);
    }
    what = what.substr(0, what.find("; last read:"));
    constexpr std::size_t longest = 200;  // a number's digits may follow
    if (what.size() <= longest) return std::string(what);
    return std::string(what.substr(0, longest)) + "...";
}

std::string too_large_text(std::size_t size) {
    return "the bridge message is " + std::to_string(size) + " bytes, more than the " +
           std::to_string(max_message_size) + " allowed";
}

int base64_value(char c) noexcept {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

void answer(const std::function<void(std::string)>& reply, std::uint64_t id, bool ok,
            const Json& value) {
    reply(bridge_reply(id, ok, value));
}

}  // namespace

std::variant<Json, std::string> read_bridge_json(std::string_view text) {
    using Result = std::variant<Json, std::string>;
    // The limit keeps every later walk of the document (a reply echoing it,
    // a description) shallow too.
    auto read = read_json(text, max_message_depth);
    if (auto* document = std::get_if<Json>(&read)) {
        return Result(std::in_place_index<0>, std::move(*document));
    }
    const JsonRefusal& refusal = std::get<JsonRefusal>(read);
    if (refusal.too_deep) {
        return Result(std::in_place_index<1>, "the bridge message nests deeper than " +
                                                  std::to_string(max_message_depth) + " levels");
    }
    return Result(std::in_place_index<1>,
                  "the bridge message is not valid JSON: " + reader_reason(refusal.reason));
}

std::variant<BridgeMessage, BridgeMessageError> parse_bridge_message(std::string_view text) {
    const auto prefix = read_call_id(text);
    if (!prefix) return BridgeMessageError{0, "malformed bridge message: no call id"};
    const std::uint64_t id = prefix->id;
    if (text.size() > max_message_size) return BridgeMessageError{id, too_large_text(text.size())};
    auto read = read_bridge_json(text.substr(prefix->json_start));
    if (auto* error = std::get_if<std::string>(&read)) return BridgeMessageError{id, *error};
    Json& message = std::get<Json>(read);
    const auto cmd = message.find("cmd");
    if (cmd == message.end() || !cmd->is_string()) {
        return BridgeMessageError{id, "malformed bridge message: no command name"};
    }
    BridgeMessage parsed{id, std::move(cmd->get_ref<std::string&>()), Json::object()};
    if (const auto body = message.find("body"); body != message.end()) {
        auto bytes =
            body->is_string() ? decode_base64(body->get_ref<const std::string&>()) : std::nullopt;
        if (!bytes) return BridgeMessageError{id, "malformed bridge message: body is not base64"};
        parsed.args = RawBody{std::move(*bytes)};
    } else if (const auto args = message.find("args"); args != message.end()) {
        // Moved: a copy would recurse once per level of the page's value.
        parsed.args.emplace<Json>(std::move(*args));
    }
    return parsed;
}

// Written by hand around the value so that the value is never copied into a
// reply document first.
std::string bridge_reply(std::uint64_t id, bool ok, const Json& value) {
    std::string text = "{\"id\":" + std::to_string(id);
    text += ok ? ",\"ok\":true,\"value\":" : ",\"ok\":false,\"value\":";
    text += dump_json(value);
    text += '}';
    return text;
}

std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        std::array<int, 4> v{};
        int padding = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            const char c = text[i + k];
            if (c == '=' && last && k >= 2) {
                ++padding;
                v[k] = 0;
                continue;
            }
            if (padding > 0) return std::nullopt;  // data after '='
            v[k] = base64_value(c);
            if (v[k] < 0) return std::nullopt;
        }
        const auto group =
            (static_cast<std::uint32_t>(v[0]) << 18) | (static_cast<std::uint32_t>(v[1]) << 12) |
            (static_cast<std::uint32_t>(v[2]) << 6) | static_cast<std::uint32_t>(v[3]);
        bytes.push_back(static_cast<std::uint8_t>(group >> 16));
        if (padding < 2) bytes.push_back(static_cast<std::uint8_t>((group >> 8) & 0xFF));
        if (padding < 1) bytes.push_back(static_cast<std::uint8_t>(group & 0xFF));
    }
    return bytes;
}

void route_bridge_message(const BridgeEndpoints& endpoints, std::string_view sender_url,
                          std::string_view text, const std::function<void(std::string)>& reply) {
    // Only the id is read before the origin is checked: a foreign page
    // learns nothing from us but the refusal, and none of its JSON is read.
    const auto prefix = read_call_id(text);
    if (!prefix) return;
    const bool trusted =
        !endpoints.app_origin.empty() && url_origin(sender_url) == endpoints.app_origin;
    if (!trusted) {
        answer(reply, prefix->id, false, std::string(foreign_origin_text));
        return;
    }
    auto parsed = parse_bridge_message(text);
    if (auto* error = std::get_if<BridgeMessageError>(&parsed)) {
        answer(reply, prefix->id, false, error->text);
        return;
    }
    auto& message = std::get<BridgeMessage>(parsed);
    const std::uint64_t id = message.id;
    CommandCall call{
        std::move(message.cmd), std::move(message.args),
        Responder([reply, id](bool ok, const Json& value) { answer(reply, id, ok, value); })};
    if (endpoints.open_url &&
        handle_link_opener_command(endpoints.url_allowed, endpoints.open_url, call)) {
        return;
    }
    if (!endpoints.handler) {
        call.responder.reject(not_found_text(call.name));
        return;
    }
    dispatch_call(endpoints.handler, std::move(call));
}

}  // namespace qm
