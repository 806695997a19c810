// The native half of the page bridge without a web view: message parsing,
// the origin check, routing to the link opener and the handler, and request
// path -> asset key. The same routing runs in both shells, so these cases
// hold for Linux and Windows alike.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bridge.h"
#include "bridge_scripts.h"

namespace qm {
namespace {

using ::testing::ElementsAre;

constexpr std::string_view origin = "quiltmark://localhost";
constexpr std::string_view app_page = "quiltmark://localhost/index.html";

// Records what reached the handler and the link opener, and every reply.
struct Fixture {
    std::vector<std::string> handled;
    std::vector<std::string> opened;
    std::vector<std::string> replies;
    BridgeEndpoints endpoints;

    Fixture() {
        endpoints.app_origin = origin;
        endpoints.handler = [this](CommandCall& call) {
            handled.push_back(call.name);
            if (call.name != "echo") return false;
            if (const auto* body = std::get_if<RawBody>(&call.args)) {
                call.responder.resolve(Json(body->bytes));
            } else {
                call.responder.resolve(std::get<Json>(call.args));
            }
            return true;
        };
        endpoints.open_url = [this](std::string_view url) {
            opened.emplace_back(url);
            return true;
        };
        endpoints.url_allowed = [](std::string_view url) {
            return url.starts_with("https:") || url.starts_with("mailto:");
        };
    }

    Json send(std::string_view sender, std::string_view text) {
        replies.clear();
        route_bridge_message(endpoints, sender, text,
                             [this](std::string reply) { replies.push_back(std::move(reply)); });
        if (replies.size() != 1) return Json("<" + std::to_string(replies.size()) + " replies>");
        return Json::parse(replies.front());
    }
};

Json reply(std::uint64_t id, bool ok, const Json& value) {
    return Json{{"id", id}, {"ok", ok}, {"value", value}};
}

TEST(BridgeRouting, JsonArgumentsAndRawBodyReachTheHandler) {
    Fixture f;
    EXPECT_EQ(f.send(app_page, R"({"id":1,"cmd":"echo","args":{"action":"left-half"}})"),
              reply(1, true, {{"action", "left-half"}}));
    // "AAEC/w==" is the bytes 0, 1, 2, 255.
    EXPECT_EQ(f.send(app_page, R"({"id":2,"cmd":"echo","body":"AAEC/w=="})"),
              reply(2, true, Json::array({0, 1, 2, 255})));
    // No args at all is an empty object, as the page's invoke(cmd) sends.
    EXPECT_EQ(f.send(app_page, R"({"id":3,"cmd":"echo"})"), reply(3, true, Json::object()));
}

TEST(BridgeRouting, UnhandledNameIsRejectedWithNotFound) {
    Fixture f;
    EXPECT_EQ(f.send(app_page, R"({"id":7,"cmd":"Snap_Window ","args":{}})"),
              reply(7, false, "Command Snap_Window  not found"));
    f.endpoints.handler = nullptr;
    EXPECT_EQ(f.send(app_page, R"({"id":8,"cmd":"echo","args":{}})"),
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
                                                   "quiltmark:localhost/index.html"};
    for (const auto sender : senders) {
        Fixture f;
        for (const auto* text :
             {R"({"id":4,"cmd":"echo","args":{}})",
              R"({"id":4,"cmd":"shell:open_url","args":{"url":"https://a.example/"}})",
              R"({"id":4,"cmd":"echo","body":"bad!"})"}) {
            EXPECT_EQ(f.send(sender, text), reply(4, false, std::string(foreign_origin_text)))
                << sender << " " << text;
        }
        EXPECT_TRUE(f.handled.empty()) << sender;
        EXPECT_TRUE(f.opened.empty()) << sender;
    }
    // The origin compares scheme and host without regard to case, as URLs do.
    Fixture f;
    EXPECT_EQ(f.send("QuiltMark://LocalHost/index.html?x#y", R"({"id":5,"cmd":"echo"})"),
              reply(5, true, Json::object()));
}

TEST(BridgeRouting, LinkOpenerChecksScopeNatively) {
    Fixture f;
    const auto open = [&](std::string_view url_json) {
        return f.send(app_page, R"({"id":9,"cmd":"shell:open_url","args":{"url":)" +
                                    std::string(url_json) + "}}");
    };
    EXPECT_EQ(open(R"("https://example.com/a b")"), reply(9, true, nullptr));
    EXPECT_EQ(open(R"("file:///etc/passwd")"),
              reply(9, false, "Not allowed to open url file:///etc/passwd"));
    EXPECT_EQ(open(R"x("javascript:alert(1)")x"),
              reply(9, false, "Not allowed to open url javascript:alert(1)"));
    EXPECT_EQ(open("42")["ok"], false);
    EXPECT_THAT(f.opened, ElementsAre("https://example.com/a b"));
    EXPECT_TRUE(f.handled.empty());

    // Without a registered link opener the name is an ordinary unknown command.
    f.endpoints.open_url = nullptr;
    EXPECT_EQ(open(R"("https://example.com/")"),
              reply(9, false, "Command shell:open_url not found"));
}

TEST(BridgeRouting, MalformedMessages) {
    Fixture f;
    // With an id the call can still be answered; without one it cannot.
    EXPECT_EQ(f.send(app_page, R"({"id":3,"args":{}})")["ok"], false);
    EXPECT_EQ(f.send(app_page, R"({"id":3,"cmd":5})")["ok"], false);
    EXPECT_EQ(f.send(app_page, R"({"id":3,"cmd":"echo","body":"AAE"})")["ok"], false);
    EXPECT_EQ(f.send(app_page, R"({"id":3,"cmd":"echo","body":7})")["ok"], false);
    for (const auto* text :
         {"", "null", "[1]", "{", R"({"cmd":"echo"})", R"({"id":-1,"cmd":"echo"})",
          R"({"id":0,"cmd":"echo"})", R"({"id":"1","cmd":"echo"})"}) {
        f.replies.clear();
        route_bridge_message(f.endpoints, app_page, text,
                             [&](std::string r) { f.replies.push_back(std::move(r)); });
        EXPECT_TRUE(f.replies.empty()) << text;
    }
    EXPECT_TRUE(f.handled.empty());
}

TEST(BridgeRouting, EveryCallIsAnsweredOnceEvenIfTheHandlerForgets) {
    Fixture f;
    f.endpoints.handler = [](CommandCall&) { return true; };  // claims it, never answers
    EXPECT_EQ(f.send(app_page, R"({"id":6,"cmd":"x"})")["ok"], false);
}

TEST(BridgeReply, IsAlwaysValidJsonText) {
    // A value holding bytes that are not UTF-8 still makes a readable reply.
    const std::string text = bridge_reply(3, true,
                                          Json(std::string("a\xff"
                                                           "b")));
    const Json parsed = Json::parse(text);
    EXPECT_EQ(parsed["value"],
              "a\xEF\xBF\xBD"
              "b");
}

TEST(Base64, DecodesStandardPaddedTextOnly) {
    struct Case {
        std::string_view text;
        std::optional<std::vector<std::uint8_t>> bytes;
    };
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

TEST(UrlOrigin, SchemeAndAuthorityOnly) {
    const std::vector<std::pair<std::string_view, std::string_view>> cases = {
        {"quiltmark://localhost/index.html", "quiltmark://localhost"},
        {"quiltmark://localhost", "quiltmark://localhost"},
        {"HTTP://User:pw@Example.COM:8080/a?b#c", "http://example.com:8080"},
        {"http://a@b@127.0.0.1/", "http://127.0.0.1"},
        {"https://host?q", "https://host"},
        {"about:blank", ""},
        {"file:///etc/passwd", ""},
        {"1http://x/", ""},
        {"", ""},
        {"://x/", ""},
    };
    for (const auto& [url, expected] : cases) EXPECT_EQ(url_origin(url), expected) << url;
}

TEST(AssetKey, FromRequestPath) {
    const std::vector<std::pair<std::string_view, std::optional<std::string>>> cases = {
        {"/", "/index.html"},
        {"", "/index.html"},
        {"/index.html", "/index.html"},
        {"index.html", "/index.html"},
        {"//styles.css", "/styles.css"},
        {"/main.js?v=2#top", "/main.js"},
        {"/a%20b.svg", "/a b.svg"},
        {"/assets%2Fvantle.svg", "/assets/vantle.svg"},
        {"/%3F.html", "/?.html"},        // an escaped '?' is part of the name
        {"/Index.html", "/Index.html"},  // no case folding: the store's lookup is exact
        {"/x%2", std::nullopt},
        {"/x%zz", std::nullopt},
        {"/x%00y", std::nullopt},
        {std::string_view("/x\0y", 4), std::nullopt},
    };
    for (const auto& [path, key] : cases) EXPECT_EQ(asset_key_for_path(path), key) << path;
}

TEST(BridgeScripts, NameTheProtocolsNativeHalf) {
    // The scripts are text compiled in; these names must match bridge.h, or
    // no page call would ever arrive.
    EXPECT_NE(bridge_script().find("messageHandlers." + std::string(bridge_channel)),
              std::string_view::npos);
    EXPECT_NE(bridge_script().find("__QUILTMARK__"), std::string_view::npos);
    EXPECT_NE(link_opener_script().find("'" + std::string(open_url_command) + "'"),
              std::string_view::npos);
}

}  // namespace
}  // namespace qm
