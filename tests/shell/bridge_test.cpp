// The native half of the page bridge without a web view: message parsing,
// the origin check, routing to the link opener and the handler, and request
// path -> asset key. The same routing runs in both shells, so these cases
// hold for Linux and Windows alike.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <pthread.h>
#endif

#include "bridge.h"
#include "bridge_scripts.h"
#include "fault_bound.h"

namespace qm {
namespace {

using ::testing::ElementsAre;

// An origin is scheme and host only, with no trailing slash or path; app_page is one page beneath
// it.
constexpr std::string_view origin = "quiltmark://localhost";
constexpr std::string_view app_page = "quiltmark://localhost/index.html";

// Records what reached the handler and the link opener, and every reply.
struct Fixture {
    // Holds the name of every call the handler was offered, including those it then declined, so
    // an empty list proves that routing stopped earlier.
    std::vector<std::string> handled;
    std::vector<std::string> opened;
    std::vector<std::string> replies;
    // Tests change this between sends, for example by clearing the handler, and the next send sees
    // the change because the endpoints are passed afresh each time.
    BridgeEndpoints endpoints;

    // The handler and open_url callbacks capture this, so a Fixture must stay where it was built:
    // a copy or a move would keep recording into the old object.
    Fixture() {
        endpoints.app_origin = origin;
        endpoints.handler = [this](CommandCall& call) {
            handled.push_back(call.name);
            // Returning false without touching the responder declines the call, which leaves the
            // router to send the "not found" reply.
            if (call.name != "echo") return false;
            // The arguments arrive as one of two alternatives. A raw body is echoed as an array of
            // numbers, so a test can compare the decoded bytes as plain JSON; anything else must
            // be Json, or std::get throws.
            if (const auto* body = std::get_if<RawBody>(&call.args)) {
                call.responder.resolve(Json(body->bytes));
            } else {
                call.responder.resolve(std::get<Json>(call.args));
            }
            return true;
        };
        endpoints.open_url = [this](std::string_view url) {
            // The url is only a view, so emplace_back builds an owning string that outlives the
            // call.
            opened.emplace_back(url);
            return true;
        };
        // A small scope for the tests: a case-sensitive prefix match on two schemes. The opener
        // above accepts whatever it is given, so a refusal has to come from this check.
        endpoints.url_allowed = [](std::string_view url) {
            return url.starts_with("https:") || url.starts_with("mailto:");
        };
    }

    // Routes one message and returns its reply as parsed JSON. The replies are counted as soon as
    // routing returns, so an answer must arrive before then.
    Json send(std::string_view sender, std::string_view text) {
        replies.clear();
        route_bridge_message(endpoints, sender, text,
                             [this](std::string reply) { replies.push_back(std::move(reply)); });
        // Any count other than one becomes a plain string such as "<0 replies>", which equals no
        // reply object; tests that expect silence compare against that text.
        if (replies.size() != 1) return Json("<" + std::to_string(replies.size()) + " replies>");
        return Json::parse(replies.front());
    }
};

// Builds the expected reply. A value written as {{"a", 3}} becomes the object {"a":3}, because
// Json reads a list of string-led pairs as an object.
Json reply(std::uint64_t id, bool ok, const Json& value) {
    return Json{{"id", id}, {"ok", ok}, {"value", value}};
}

TEST(BridgeRouting, JsonArgumentsAndRawBodyReachTheHandler) {
    Fixture f;
    EXPECT_EQ(f.send(app_page, R"(1 {"cmd":"echo","args":{"action":"left-half"}})"),
              reply(1, true, {{"action", "left-half"}}));
    // "AAEC/w==" is the bytes 0, 1, 2, 255.
    EXPECT_EQ(f.send(app_page, R"(2 {"cmd":"echo","body":"AAEC/w=="})"),
              reply(2, true, Json::array({0, 1, 2, 255})));
    // No args at all is an empty object, as the page's invoke(cmd) sends.
    EXPECT_EQ(f.send(app_page, R"(3 {"cmd":"echo"})"), reply(3, true, Json::object()));
}

TEST(BridgeRouting, UnhandledNameIsRejectedWithNotFound) {
    Fixture f;
    // The capitals and the trailing space come back verbatim, hence the two spaces in the expected
    // text: names are neither trimmed nor case-folded before lookup.
    EXPECT_EQ(f.send(app_page, R"(7 {"cmd":"Snap_Window ","args":{}})"),
              reply(7, false, "Command Snap_Window  not found"));
    f.endpoints.handler = nullptr;
    // With no handler set, the page gets the same wording as for a name the handler declined, and
    // the empty function is not called.
    EXPECT_EQ(f.send(app_page, R"(8 {"cmd":"echo","args":{}})"),
              reply(8, false, "Command echo not found"));
}

TEST(BridgeRouting, ForeignOriginsRunNothing) {
    const std::vector<std::string_view> senders = {"http://127.0.0.1:8080/index.html",
                                                   "https://localhost/index.html",
                                                   "quiltmark://evil.example/index.html",
                                                   "quiltmark://localhost.evil/x",
                                                   "about:blank",
                                                   "",
                                                   "data:text/html,<p>",
                                                   "quiltmark:localhost/index.html",
                                                   "quiltmark://x@localhost/index.html",
                                                   "quiltmark://localhost:1/index.html"};
    for (const auto sender : senders) {
        Fixture f;
        for (const auto* text :
             {R"(4 {"cmd":"echo","args":{}})",
              R"(4 {"cmd":"shell:open_url","args":{"url":"https://a.example/"}})",
              R"(4 {"cmd":"echo","body":"bad!"})",
              // The refusal comes from the id alone; the rest is never read.
              R"(4 {"cmd":"echo","args":"\ud800"})", "4 {"}) {
            EXPECT_EQ(f.send(sender, text), reply(4, false, std::string(foreign_origin_text)))
                << sender << " " << text;
        }
        EXPECT_TRUE(f.handled.empty()) << sender;
        EXPECT_TRUE(f.opened.empty()) << sender;
        EXPECT_EQ(f.send(sender, R"({"id":4,"cmd":"echo"})"), "<0 replies>") << sender;
    }
    // The origin compares scheme and host without regard to case, as URLs do.
    Fixture f;
    EXPECT_EQ(f.send("QuiltMark://LocalHost/index.html?x#y", R"(5 {"cmd":"echo"})"),
              reply(5, true, Json::object()));
}

TEST(BridgeRouting, LinkOpenerChecksScopeNatively) {
    Fixture f;
    // Takes the url as JSON text, quotes included, so that a value that is not a string, such as
    // 42, can be sent as well.
    const auto open = [&](std::string_view url_json) {
        return f.send(app_page,
                      R"(9 {"cmd":"shell:open_url","args":{"url":)" + std::string(url_json) + "}}");
    };
    EXPECT_EQ(open(R"("https://example.com/a b")"), reply(9, true, nullptr));
    EXPECT_EQ(open(R"("file:///etc/passwd")"),
              reply(9, false, "Not allowed to open url file:///etc/passwd"));
    // The raw string needs its x delimiter because the text itself contains a parenthesis followed
    // by a quote, which would end a plain raw string early.
    EXPECT_EQ(open(R"x("javascript:alert(1)")x"),
              reply(9, false, "Not allowed to open url javascript:alert(1)"));
    EXPECT_EQ(open("42")["ok"], false);
    // Only the permitted link reached the opener, with its space unchanged; the two refused links
    // and the number did not.
    EXPECT_THAT(f.opened, ElementsAre("https://example.com/a b"));
    EXPECT_TRUE(f.handled.empty());

    // Without a registered link opener the name is an ordinary unknown command.
    f.endpoints.open_url = nullptr;
    // This address passes the scope check, so the failure can only come from the absent opener.
    EXPECT_EQ(open(R"("https://example.com/")"),
              reply(9, false, "Command shell:open_url not found"));
}

// Runs `body` on a thread with a stack of `bytes`: smaller than the stack
// either shell runs commands on (the main thread's: 8 MiB on Linux, 2 MiB
// as MinGW links the Windows program), so a walk of the page's value that
// recursed per level would show here first.
void run_on_stack(std::size_t bytes, const std::function<void()>& body) {
#ifdef _WIN32
    // A thread entry point takes a single untyped pointer, so the lambda captures nothing and
    // receives the address of body through it.
    const auto start = [](void* raw) -> DWORD {
        (*static_cast<const std::function<void()>*>(raw))();
        return 0;
    };
    // The flag makes bytes the reserved size, which is the limit the stack can grow to. Without it
    // the value would set only the initially committed part, and the larger default reservation
    // could hide a deep recursion.
    HANDLE thread = CreateThread(nullptr, bytes, start, const_cast<std::function<void()>*>(&body),
                                 STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    ASSERT_NE(thread, nullptr);
    // body and all it refers to live in the caller's frame, so this function must not return
    // before the thread has ended.
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
#else
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    // pthread_attr_setstacksize fails for a size below the system minimum; the assertion stops
    // here instead of running the body on a stack of another size.
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, bytes), 0);
    pthread_t thread;
    const auto start = [](void* raw) -> void* {
        (*static_cast<const std::function<void()>*>(raw))();
        return nullptr;
    };
    ASSERT_EQ(
        pthread_create(&thread, &attributes, start, const_cast<std::function<void()>*>(&body)), 0);
    // Joining keeps the caller's locals alive while the thread uses them, and makes its results
    // visible to the caller afterwards.
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
#endif
}

// 1 MiB, half of the smaller of the two real stacks.
constexpr std::size_t small_stack = std::size_t{1} << 20;

// nested(3) is "[[[]]]". A depth of 0 gives an empty string, which is not JSON.
std::string nested(std::size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

// The message the page script writes for invoke("echo", {action: X}), X
// given as JSON text: X's outermost level is the message's third.
std::string echo_action(std::string_view action_json) {
    return R"(1 {"cmd":"echo","args":{"action":)" + std::string(action_json) + "}}";
}

// Every message that starts with a readable id is answered exactly once,
// whatever follows; the page learns what was wrong in plain words.
TEST(BridgeLimits, EveryMessageWithAnIdIsAnsweredOnce) {
    using ::testing::HasSubstr;
    using ::testing::Matcher;
    using ::testing::StartsWith;
    const std::string not_json = "the bridge message is not valid JSON: ";
    const std::string too_deep = "the bridge message nests deeper than 128 levels";
    // The size reported is that of the whole message, with the id and the space after it counted.
    const auto too_large = [](std::size_t size) {
        return "the bridge message is " + std::to_string(size) +
               " bytes, more than the 1048576 allowed";
    };
    // Exactly max_message_size bytes, and one byte more.
    const std::string padding_head = R"(1 {"cmd":"echo","args":{"s":")";
    // The head is 29 bytes and the closing quote and braces are 3, so 1048544 x's bring the
    // message to exactly 1048576. Subtracting 2 instead of 3 below adds one more x and passes the
    // limit by one.
    const std::string at_size =
        padding_head + std::string(max_message_size - padding_head.size() - 3, 'x') + "\"}}";
    const std::string past_size =
        padding_head + std::string(max_message_size - padding_head.size() - 2, 'x') + "\"}}";
    const std::string huge_string =
        echo_action("\"" + std::string(std::size_t{64} << 20, 'a') + "\"");
    // About 20 million bytes of brackets, so this one is expected to fail on size and not on
    // depth: the length has to be checked before the nesting.
    const std::string ten_million = echo_action(nested(10'000'000));

    // text is a reference, so each message below is a named local that outlives the table; a
    // temporary placed in the list would be left dangling.
    struct Rejected {
        const char* what;
        const std::string& text;
        Matcher<std::string> value;
    };
    // The message object and args are two levels, so 126 brackets reach exactly 128 and 127 make
    // 129.
    const std::string at_depth = echo_action(nested(126));
    const std::string past_depth = echo_action(nested(127));
    // Some 200 000 bytes, well under the size limit, so the depth check itself has to stop it.
    const std::string deep = echo_action(nested(100'000));
    // The raw string keeps the backslash, so the JSON parser sees the escape and not an encoded
    // character.
    const std::string surrogate = echo_action(R"("\ud800")");
    const std::string low_surrogate = echo_action(R"("a\udc00b")");
    const std::string reversed_pair = echo_action(R"("\udc00\ud800")");
    // The largest double is about 1.8e308, so this is well-formed JSON whose number cannot be
    // represented.
    const std::string overflow = echo_action("1e400");
    const std::string negative_overflow = echo_action("-1e400");
    const std::string invalid_utf8 = echo_action("\"a\xff\"");
    // These three bytes would decode to U+D800, which UTF-8 forbids even though the byte pattern
    // looks regular.
    const std::string encoded_surrogate = echo_action("\"\xed\xa0\x80\"");
    // 0xE2 opens a three-byte sequence, but the closing quote stands where the third byte should
    // be.
    const std::string truncated_utf8 = echo_action("\"\xe2\x80\"");
    const std::string trailing = R"(1 {"cmd":"echo"} 2)";
    const std::string second_document = R"(1 {"cmd":"echo"}{})";
    // The NUL is appended as a char because a string built from a literal would stop at it.
    // Positions in the error count from 1 at the first byte after the id and its space: the object
    // is 14 bytes long, so the NUL is byte 15.
    const std::string trailing_nul = std::string(R"(1 {"cmd":"echo"})") + '\0' + "{";
    const std::string nul_in_string = std::string(R"(1 {"cmd":"echo","args":")") + '\0' + "\"}";
    const std::string unclosed = R"(1 {"cmd":"echo","args":[)";
    // The id and its space are complete, so even an empty remainder earns an answer.
    const std::string empty = "1 ";
    const std::string not_object = "1 [1]";
    const std::string no_cmd = R"(1 {"args":{}})";
    const std::string cmd_not_string = R"(1 {"cmd":5})";
    const std::string short_body = R"(1 {"cmd":"echo","body":"AAE"})";
    const std::string body_not_string = R"(1 {"cmd":"echo","body":7})";
    const std::vector<Rejected> rejected = {
        {"one level past the limit", past_depth, too_deep},
        {"100 000 levels", deep, too_deep},
        {"10 000 000 levels", ten_million, too_large(ten_million.size())},
        {"one byte past the size limit", past_size, too_large(max_message_size + 1)},
        {"a 64 MiB string", huge_string, too_large(huge_string.size())},
        {"lone high surrogate", surrogate,
         AllOf(StartsWith(not_json + "parse error at line 1, column "),
               HasSubstr("surrogate U+D800..U+DBFF must be followed by U+DC00..U+DFFF"))},
        {"lone low surrogate", low_surrogate,
         AllOf(StartsWith(not_json), HasSubstr("surrogate U+DC00..U+DFFF must follow"))},
        {"pair in the wrong order", reversed_pair, StartsWith(not_json)},
        {"1e400", overflow, not_json + "number overflow parsing '1e400'"},
        {"-1e400", negative_overflow, not_json + "number overflow parsing '-1e400'"},
        {"invalid UTF-8", invalid_utf8, AllOf(StartsWith(not_json), HasSubstr("UTF-8"))},
        {"surrogate encoded in UTF-8", encoded_surrogate,
         AllOf(StartsWith(not_json), HasSubstr("UTF-8"))},
        {"truncated UTF-8", truncated_utf8, AllOf(StartsWith(not_json), HasSubstr("UTF-8"))},
        {"trailing bytes", trailing, AllOf(StartsWith(not_json), HasSubstr("end of input"))},
        {"a second document", second_document, StartsWith(not_json)},
        {"a NUL after the JSON", trailing_nul, not_json + "a NUL byte at byte 15"},
        {"a NUL in a string", nul_in_string, not_json + "a NUL byte at byte 23"},
        {"unclosed", unclosed, StartsWith(not_json)},
        {"nothing after the id", empty, StartsWith(not_json)},
        {"not an object", not_object, "malformed bridge message: no command name"},
        {"no command", no_cmd, "malformed bridge message: no command name"},
        {"command not a string", cmd_not_string, "malformed bridge message: no command name"},
        {"body of bad length", short_body, "malformed bridge message: body is not base64"},
        {"body not a string", body_not_string, "malformed bridge message: body is not base64"},
    };

    struct Answered {
        const char* what;
        const std::string& text;
        Json reply;
    };
    // The later cmd replaces "nope", and the later args replaces the first one whole; within it
    // the second "a" wins, leaving {"a":3}.
    const std::string duplicate_keys =
        R"(1 {"cmd":"nope","args":{"a":1},"cmd":"echo","args":{"a":2,"a":3}})";
    // This is 2^53 - 1, the largest integer up to which JavaScript numbers are exact.
    const std::string largest_id = R"(9007199254740991 {"cmd":"echo"})";
    // The first space ends the id; the second belongs to the JSON, where whitespace is allowed.
    const std::string spaces = R"(1  { "cmd" : "echo" } )";
    const std::vector<Answered> answered = {
        {"at the depth limit", at_depth, reply(1, true, {{"action", Json::parse(nested(126))}})},
        {"at the size limit", at_size,
         reply(1, true, {{"s", std::string(max_message_size - padding_head.size() - 3, 'x')}})},
        {"duplicate keys: the last one counts", duplicate_keys, reply(1, true, {{"a", 3}})},
        {"the largest id", largest_id, reply(9007199254740991, true, Json::object())},
        {"spaces around the JSON", spaces, reply(1, true, Json::object())},
    };

    // No id can be read: nothing can be answered, and nothing runs.
    const std::vector<std::string> unanswerable = {
        "",
        "1",
        R"(1{"cmd":"echo"})",
        R"(1	{"cmd":"echo"})",
        R"( 1 {"cmd":"echo"})",
        R"(0 {"cmd":"echo"})",
        R"(01 {"cmd":"echo"})",
        R"(-1 {"cmd":"echo"})",
        R"(+1 {"cmd":"echo"})",
        R"(1.0 {"cmd":"echo"})",
        R"(1e3 {"cmd":"echo"})",
        R"(0x1 {"cmd":"echo"})",
        R"(9007199254740992 {"cmd":"echo"})",
        R"(18446744073709551617 {"cmd":"echo"})",
        R"(99999999999999999999999999999999 {"cmd":"echo"})",
        R"({"id":1,"cmd":"echo"})",
        "\xef\xbc\x91 {}",  // a fullwidth digit one
        std::string(max_message_size * 2, '1'),
    };

    run_on_stack(small_stack, [&] {
        // One fixture serves all three loops, so handled adds up across them for the final count.
        Fixture f;
        for (const auto& c : rejected) {
            const Json got = f.send(app_page, c.text);
            EXPECT_EQ(got["id"], 1) << c.what << ": " << got.dump().substr(0, 200);
            EXPECT_EQ(got["ok"], false) << c.what;
            // A value that is not a string is compared as empty text, which fails the matcher
            // instead of throwing out of the thread.
            EXPECT_THAT(got["value"].is_string() ? got["value"].get<std::string>() : "", c.value)
                << c.what;
        }
        for (const auto& c : answered) EXPECT_EQ(f.send(app_page, c.text), c.reply) << c.what;
        // The numeric edge cases matter most: 9007199254740992 is one past the largest id, and
        // 18446744073709551617 is 2^64 + 1, which would wrap round to a valid 1 in unchecked
        // 64-bit arithmetic.
        for (const auto& text : unanswerable) {
            f.replies.clear();
            route_bridge_message(f.endpoints, app_page, text,
                                 [&](std::string r) { f.replies.push_back(std::move(r)); });
            EXPECT_TRUE(f.replies.empty()) << text.substr(0, 40);
        }
        // Each answered message reached the handler once, so none of the rejected or unanswerable
        // ones did.
        EXPECT_EQ(f.handled.size(), answered.size());
    });
}

// The widest message the bridge reads: as many empty objects as fit in
// max_message_size. Reading is linear in the text, so it takes tens of
// milliseconds (seconds under the sanitizers); a reader that rescans a
// container after each of its members took half a minute. The bound is
// that of a fault, far from the figure, which bench/core measures.
TEST(BridgeLimits, TheWidestMessageIsReadInLinearTime) {
    const std::string head = R"(1 {"cmd":"echo","args":{"list":[{})";
    const std::size_t objects = (max_message_size - head.size() - 3) / 3 + 1;
    std::string text = head;
    for (std::size_t i = 1; i < objects; ++i) text += ",{}";
    text += "]}}";
    ASSERT_LE(text.size(), max_message_size);
    Fixture f;
    const std::clock_t start = std::clock();
    const Json got = f.send(app_page, text);
    EXPECT_LT(qm::test::cpu_seconds_since(start), qm::test::fault_bound_seconds);
    ASSERT_EQ(got["ok"], true) << got.dump().substr(0, 200);
    EXPECT_EQ(got["value"]["list"].size(), objects);
}

TEST(BridgeRouting, EveryCallIsAnsweredOnceEvenIfTheHandlerForgets) {
    Fixture f;
    f.endpoints.handler = [](CommandCall&) { return true; };  // claims it, never answers
    // send yields a reply object only for exactly one reply, so this also proves that a failure
    // was sent on the handler's behalf. Its wording is left open.
    EXPECT_EQ(f.send(app_page, R"(6 {"cmd":"x"})")["ok"], false);
}

// The page script's own form is read without building a document; every
// message, in that form or a step away from it, must come out as the
// document reader has it: the same name and the same arguments (or the same
// refusal).
TEST(BridgeMessages, ThePageScriptsFormReadsAsTheDocumentReaderHasIt) {
    const std::string_view messages[] = {
        R"({"cmd":"get_active_window","args":{}})",
        R"({"cmd":"snap_window","args":{"action":"left-half"}})",
        R"({"cmd":"x","args":{"a":"1","b":"2","c":"3","d":"4"}})",
        R"({"cmd":"x","args":{"a":"1","b":"2","c":"3","d":"4","e":"5"}})",  // more than read
        R"({"cmd":"x","args":{"a":"1","a":"2"}})",                          // a key twice
        R"({"cmd":"x","args":{"a":"1",}})",
        R"({"cmd":"x","args":{"a":1}})",
        R"({"cmd":"x","args":{"a":"\u0041"}})",
        R"({"cmd":"x","args":{"a":"cafÃ©"}})",
        R"({"cmd":"x","args":{"a":"ÿ"}})",
        R"({"cmd":"x","args":{}} )",
        R"({"cmd":"x","args":{}}})",
        R"({"cmd":"x","args":{}}x)",
        R"({"cmd":"","args":{}})",
        R"({"cmd":"a b/c\"d","args":{}})",
        R"({"cmd": "x","args":{}})",
        R"({"args":{},"cmd":"x"})",
        R"({"cmd":"x","args":{"":""}})",
        R"({"cmd":"x","args":{"a":"1"})",
        R"({"cmd":"x","args":{)",
        R"({"cmd":"x")",
    };
    const auto described = [](const std::variant<BridgeMessage, BridgeMessageError>& result) {
        if (const auto* error = std::get_if<BridgeMessageError>(&result))
            return "refused: " + error->text;
        const auto& message = std::get<BridgeMessage>(result);
        return message.cmd + " " + std::get<Json>(message.args).dump();
    };
    for (const std::string_view json : messages) {
        const std::string text = "7 " + std::string(json);
        std::string expected;
        auto document = read_bridge_json(json);
        if (const auto* error = std::get_if<std::string>(&document)) {
            expected = "refused: " + *error;
        } else {
            const Json& message = std::get<Json>(document);
            const Json args = message.value("args", Json::object());
            expected = message.value("cmd", "?") + " " + args.dump();
        }
        EXPECT_EQ(described(parse_bridge_message(text)), expected) << json;
    }
}

TEST(BridgeReply, IsAlwaysValidJsonText) {
    // A value holding bytes that are not UTF-8 still makes a readable reply.
    const std::string text = bridge_reply(3, true,
                                          Json(std::string("a\xff"
                                                           "b")));
    // Parsing is itself a check, since Json::parse throws on text that is not valid UTF-8.
    const Json parsed = Json::parse(text);
    // The stray byte turns into U+FFFD, three bytes in UTF-8. The literal is split because a "b"
    // directly after \xBD would be read as another hex digit.
    EXPECT_EQ(parsed["value"],
              "a\xEF\xBF\xBD"
              "b");
}

TEST(Base64, DecodesStandardPaddedTextOnly) {
    struct Case {
        std::string_view text;
        // No value means the text was refused, which differs from an empty vector: the empty text
        // decodes successfully to no bytes.
        std::optional<std::vector<std::uint8_t>> bytes;
    };
    // In "AAE=" the letters stand for 0, 0 and 4, giving the bits 000000 000000 000100; the first
    // sixteen are the bytes 0 and 1, and the two left over are dropped.
    const std::vector<Case> cases = {
        {"", std::vector<std::uint8_t>{}},
        {"AA==", std::vector<std::uint8_t>{0}},
        {"AAE=", std::vector<std::uint8_t>{0, 1}},
        {"+/+/", std::vector<std::uint8_t>{0xFB, 0xFF, 0xBF}},
        {"AAEC/w==", std::vector<std::uint8_t>{0, 1, 2, 255}},
        {"AA=", std::nullopt},       // length not a multiple of 4
        {"A===", std::nullopt},      // too much padding
        {"AA=A", std::nullopt},      // data after padding
        {"AA==AAAA", std::nullopt},  // padding before the end
        {"-_==", std::nullopt},      // the URL alphabet is not this one
        {"AA A", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(decode_base64(c.text), c.bytes) << c.text;
}

TEST(BridgeScripts, NameTheProtocolsNativeHalf) {
    // The scripts are text compiled in; these names must match bridge.h, or
    // no page call would ever arrive.
    EXPECT_NE(bridge_script().find("messageHandlers." + std::string(bridge_channel)),
              std::string_view::npos);
    EXPECT_NE(bridge_script().find("__QUILTMARK__"), std::string_view::npos);
    // The quotes are part of the search, so a longer name that merely contains the command does
    // not match.
    EXPECT_NE(link_opener_script().find("'" + std::string(open_url_command) + "'"),
              std::string_view::npos);
}

}  // namespace
}  // namespace qm
