// The native half of the page bridge: see bridge.h for the message format.
// Everything here is portable; the shells only move text in and out.
#include "bridge.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <utility>

#include "ascii.h"
#include "commands.h"
#include "json_reader.h"
#include "url_scope.h"

namespace qm {
namespace {

// A character that a JSON string holds as it is, and that needs no check
// of its encoding: printable ASCII but the quote and the backslash.
constexpr bool is_plain(char c) noexcept {
    return c >= 0x20 && c <= 0x7E && c != '"' && c != '\\';
}

bool written_as_is(std::string_view text) {
    return std::ranges::all_of(text, is_plain);
}

// Replies must always be valid JSON text, even if a value carried bytes that
// are not UTF-8 (a title read lossily is, but nothing else promises it).
// Written straight into `text`, as Json::dump() would return it.
void dump_json_into(std::string& text, const Json& value) {
    if (value.is_string()) {
        const std::string& plain = value.get_ref<const std::string&>();
        if (written_as_is(plain)) {
            text.append(1, '"').append(plain).append(1, '"');
            return;
        }
    }
    nlohmann::detail::serializer<Json> writer(nlohmann::detail::output_adapter<char>(text), ' ',
                                              Json::error_handler_t::replace);
    writer.dump(value, false, false, 0);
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

// The page script's own form of a call, read without building a document:
// exactly what JSON.stringify writes for {cmd, args} with no arguments or
// arguments that are all plain strings,
//   {"cmd":"NAME","args":{}}   {"cmd":"NAME","args":{"K":"V","K2":"V2"}}
// each string printable ASCII without escapes. It stands for nearly every
// message (the title poll, every snap). Anything else is left to the document
// reader, which this agrees with wherever it answers (a key given twice
// included: the last one counts in both).
class PageForm {
  public:
    explicit PageForm(std::string_view text) : text_(text) {}

    std::optional<BridgeMessage> read(std::uint64_t id) {
        std::string_view cmd;
        if (!literal(R"({"cmd":)") || !string(cmd) || !literal(R"(,"args":{)")) return {};
        BridgeMessage message{id, std::string(cmd), Json(Json::value_t::object)};
        if (literal("}}")) return at_end() ? std::optional(std::move(message)) : std::nullopt;
        Json& args = std::get<Json>(message.args);
        for (;;) {
            std::string_view key;
            std::string_view value;
            if (!string(key) || !literal(":") || !string(value)) return {};
            args[std::string(key)] = std::string(value);
            if (literal("}}")) return at_end() ? std::optional(std::move(message)) : std::nullopt;
            if (!literal(",")) return {};
        }
    }

  private:
    bool literal(std::string_view expected) {
        if (!text_.substr(at_).starts_with(expected)) return false;
        at_ += expected.size();
        return true;
    }
    bool string(std::string_view& out) {
        if (at_ >= text_.size() || text_[at_] != '"') return false;
        const std::size_t start = ++at_;
        while (at_ < text_.size() && is_plain(text_[at_])) ++at_;
        if (at_ >= text_.size() || text_[at_] != '"') return false;
        out = text_.substr(start, at_ - start);
        ++at_;
        return true;
    }
    bool at_end() const { return at_ == text_.size(); }

    std::string_view text_;
    std::size_t at_ = 0;
};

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

namespace {

// The message after its id has been read.
std::variant<BridgeMessage, BridgeMessageError> parse_after_id(std::string_view text,
                                                               const CallIdPrefix& prefix) {
    const std::uint64_t id = prefix.id;
    if (text.size() > max_message_size) return BridgeMessageError{id, too_large_text(text.size())};
    if (auto message = PageForm(text.substr(prefix.json_start)).read(id))
        return *std::move(message);
    auto read = read_bridge_json(text.substr(prefix.json_start));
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

}  // namespace

std::variant<BridgeMessage, BridgeMessageError> parse_bridge_message(std::string_view text) {
    const auto prefix = read_call_id(text);
    if (!prefix) return BridgeMessageError{0, "malformed bridge message: no call id"};
    return parse_after_id(text, *prefix);
}

// Written by hand around the value so that the value is never copied into a
// reply document first; one allocation for a reply of a plain string.
std::string bridge_reply(std::uint64_t id, bool ok, const Json& value) {
    constexpr std::size_t frame = 48;  // {"id":N,"ok":false,"value":} with 16 digits
    std::string text;
    text.reserve(frame + (value.is_string() ? value.get_ref<const std::string&>().size() : 0));
    std::array<char, 32> head{'{', '"', 'i', 'd', '"', ':'};
    char* end = std::to_chars(head.data() + 6, head.data() + head.size(), id).ptr;
    text.append(head.data(), end);
    text.append(ok ? ",\"ok\":true,\"value\":" : ",\"ok\":false,\"value\":");
    dump_json_into(text, value);
    text.push_back('}');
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
    const bool trusted = url_has_origin(sender_url, endpoints.app_origin);
    if (!trusted) {
        answer(reply, prefix->id, false, std::string(foreign_origin_text));
        return;
    }
    auto parsed = parse_after_id(text, *prefix);
    if (auto* error = std::get_if<BridgeMessageError>(&parsed)) {
        answer(reply, prefix->id, false, error->text);
        return;
    }
    auto& message = std::get<BridgeMessage>(parsed);
    const std::uint64_t id = message.id;
    // The reply by reference: the call is answered before this returns.
    CommandCall call{
        std::move(message.cmd), std::move(message.args),
        Responder([&reply, id](bool ok, const Json& value) { answer(reply, id, ok, value); })};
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
