// libFuzzer target: the native half of the page bridge, which reads every
// message a page sends. The first input byte picks the sender (the app's own
// page, or one of other origins); the rest is the message text, routed as a
// shell would. Also the request path -> asset key mapping, the Base64 reader
// and the origin reader, all on the same bytes. Checked, besides crashes:
//   - a message that starts with a readable id ("N ", N from 1 to 2^53 - 1
//     without leading zeros) is answered exactly once, any other message
//     never, and the answer is valid JSON text naming that id, ok and value;
//   - a page of another origin is answered with the refusal and nothing else;
//   - a page of another origin reaches neither the handler nor the link
//     opener, whatever it sends;
//   - the link opener only ever opens what the scope allows;
//   - an asset key starts with one "/" and holds no NUL byte;
//   - Base64 output is 3/4 of the input length, less the padding;
//   - a message read in the page script's own form, without a document,
//     comes out as the document reader has it (name and arguments).
// Built and run by tests/fuzz/run-fuzzer (see there for long runs).
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "bridge.h"
#include "commands.h"
#include "fake_window_control.h"
#include "url_scope.h"

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "bridge_message_fuzz: %s\n", what);
    std::abort();
}

// The id the page script would have written ahead of this text, or 0.
std::uint64_t readable_id(std::string_view text) {
    const std::size_t space = text.find(' ');
    if (space == std::string_view::npos || space == 0 || space > 16 || text[0] == '0') return 0;
    std::uint64_t id = 0;
    const auto read = std::from_chars(text.data(), text.data() + space, id);
    if (read.ec != std::errc() || read.ptr != text.data() + space) return 0;
    return id <= qm::max_call_id ? id : 0;
}

constexpr std::string_view senders[] = {"quiltmark://localhost/index.html",
                                        "http://127.0.0.1:8080/", "quiltmark://evil/",
                                        "about:blank", ""};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view sender = senders[data[0] % std::size(senders)];
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    const bool trusted = data[0] % std::size(senders) == 0;

    qm::test::FakeWindowControl windows{"title"};
    windows.record = false;
    int handled = 0;
    int opened = 0;
    qm::BridgeEndpoints endpoints;
    endpoints.app_origin = "quiltmark://localhost";
    endpoints.handler = [&](qm::CommandCall& call) {
        ++handled;
        return qm::handle_command(windows, call);
    };
    endpoints.url_allowed = [](std::string_view url) { return url.starts_with("https:"); };
    endpoints.open_url = [&](std::string_view url) {
        if (!url.starts_with("https:")) fail("opened a URL outside the scope");
        ++opened;
        return true;
    };
    const std::uint64_t id = readable_id(text);
    int replies = 0;
    qm::route_bridge_message(endpoints, sender, text, [&](std::string reply) {
        ++replies;
        const qm::Json parsed = qm::Json::parse(reply, nullptr, false);
        if (parsed.is_discarded() || !parsed.is_object() || !parsed.contains("id") ||
            !parsed.contains("ok") || !parsed.contains("value")) {
            fail("reply is not {id, ok, value} JSON");
        }
        if (parsed["id"] != id) fail("reply under another id");
        if (!trusted && (parsed["ok"] != false || parsed["value"] != qm::foreign_origin_text)) {
            fail("a foreign page got more than the refusal");
        }
    });
    if (replies != (id != 0 ? 1 : 0)) fail("a message with an id not answered exactly once");
    if (!trusted && (handled != 0 || opened != 0)) fail("a foreign page ran a command");

    if (const auto key = qm::asset_key_for_path(text)) {
        if (key->empty() || (*key)[0] != '/' || (key->size() > 1 && (*key)[1] == '/')) {
            fail("asset key without exactly one leading /");
        }
        if (key->find('\0') != std::string::npos) fail("asset key with a NUL byte");
    }
    if (const auto bytes = qm::decode_base64(text)) {
        const std::size_t padding = text.ends_with("==") ? 2 : text.ends_with("=") ? 1 : 0;
        if (bytes->size() != text.size() / 4 * 3 - padding) fail("Base64 length");
    }
    const auto parsed = qm::parse_bridge_message(text);
    if (const auto* message = std::get_if<qm::BridgeMessage>(&parsed);
        message != nullptr && id != 0 && std::holds_alternative<qm::Json>(message->args)) {
        const std::string_view json = text.substr(text.find(' ') + 1);
        auto document = qm::read_bridge_json(json);
        const auto* whole = std::get_if<qm::Json>(&document);
        if (whole == nullptr || !whole->is_object() || !whole->contains("cmd") ||
            (*whole)["cmd"] != message->cmd)
            fail("a message read otherwise than the document reader reads it");
        if (!whole->contains("body") &&
            whole->value("args", qm::Json::object()) != std::get<qm::Json>(message->args))
            fail("arguments read otherwise than the document reader reads them");
    }
    const std::string origin = qm::url_origin(text);
    if (!origin.empty() && origin.find("://") == std::string::npos) fail("origin without ://");
    return 0;
}
