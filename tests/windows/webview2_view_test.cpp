// The WebView2 web view against a stand-in runtime (fake_webview2.h): what
// the shell sets up before the page loads, how it serves the packed page
// under the app's origin, how it answers page messages, how it brings the
// page back when a runtime process fails, and that the missing-runtime
// dialog waits for the message loop. The real runtime cannot run under Wine;
// these are the same calls it would receive.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app_config.h"
#include "asset_store.h"
#include "bridge.h"
#include "engine_restarts.h"
#include "fake_webview2.h"
#include "injected_scripts.h"
#include "webview2_view.h"
#include "wide_text.h"

namespace qm::wv2 {
namespace {

// What the page's user would see, in order: the dialog, the failures.
std::vector<std::string> events;

void record_dialog(HWND) {
    events.emplace_back("dialog");
}

// A runtime whose environment creation fails as the loader's does when it
// finds no runtime: through the completion handler.
HRESULT start_without_runtime(const EnvironmentEntry&, const wchar_t*,
                              ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
    handler->Invoke(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), nullptr);
    return S_OK;
}

std::optional<EnvironmentEntry> entry_without_runtime() {
    return EnvironmentEntry{
        EnvironmentEntry::Kind::loader, nullptr, &start_without_runtime, nullptr, {}};
}

class WebView2Page : public ::testing::Test {
  protected:
    void SetUp() override {
        events.clear();
        context = std::make_unique<AppContext>(build_context(packed_assets()));
        open_view();
    }
    void TearDown() override { fake::run_posted_tasks(); }

    // A new web view on a new stand-in runtime.
    void open_view() {
        view.reset();
        fake::run_posted_tasks();  // what the last runtime still had to say
        runtime = fake::FakeRuntime{};
        fake::runtime_in_use = &runtime;
        failures.clear();
        shell::ShellPlan plan;
        plan.handler = [this](CommandCall& call) {
            commands.push_back(call.name);
            if (call.name != "get_active_window") return false;
            call.responder.resolve("Some window");
            return true;
        };
        plan.link_opener = shell::LinkOpener{[this](std::string_view url) {
            opened.emplace_back(url);
            return true;
        }};
        const PageSetup page{context.get(), &context->config.windows.front(),
                             page_endpoints(plan, *context), injected_scripts(*context, true)};
        auto made = webview2_factory_with(&fake::entry, &record_dialog)(
            nullptr, page, [this](shell::ShellError error) {
                events.push_back("fail: " + error.description);
                failures.push_back(error.description);
            });
        ASSERT_TRUE(std::holds_alternative<std::unique_ptr<WebView>>(made));
        view = std::move(std::get<std::unique_ptr<WebView>>(made));
        // The runtime answers from the loop: the environment, the controller,
        // the scripts, each on a later turn.
        fake::run_posted_tasks();
        ASSERT_TRUE(runtime.resource_handler && runtime.message_handler);
    }

    struct Served {
        int status;
        std::string headers;
        std::vector<std::uint8_t> body;
    };
    // The page asks for `uri`; status -1 when the request went to the network.
    Served request(const std::wstring& uri,
                   fake::RequestSource source = fake::RequestSource::main_frame,
                   bool readable_uri = true) {
        const auto response = fake::request_resource(runtime, uri, source, readable_uri);
        if (!response) return {-1, {}, {}};
        return {response->status, to_utf8(response->headers), response->body};
    }

    // The replies the page received for this one message.
    // The runtime reports a failed process of `kind` for the current web view.
    void process_failed(ProcessFailedKind kind) {
        auto* args = new fake::ProcessFailedArgs(kind);
        EXPECT_EQ(runtime.process_failed_handler->Invoke(runtime.web_view, args), S_OK);
        args->Release();
    }

    std::vector<Json> post(const std::wstring& source, const std::string& message) {
        const std::size_t before = runtime.posted.size();
        auto* args = new fake::MessageArgs(source, to_wide(message));
        EXPECT_EQ(runtime.message_handler->Invoke(nullptr, args), S_OK);
        args->Release();
        std::vector<Json> replies;
        for (std::size_t i = before; i < runtime.posted.size(); ++i)
            replies.push_back(Json::parse(to_utf8(runtime.posted[i])));
        return replies;
    }

    fake::FakeRuntime runtime;
    std::unique_ptr<AppContext> context;
    std::unique_ptr<WebView> view;
    std::vector<std::string> commands;
    std::vector<std::string> opened;
    std::vector<std::string> failures;
};

TEST_F(WebView2Page, InjectsBothScriptsBeforeLoadingTheAppsPage) {
    EXPECT_TRUE(failures.empty());
    ASSERT_EQ(runtime.scripts.size(), 2u);
    EXPECT_EQ(to_utf8(runtime.scripts[0]), context->scripts.bridge);
    EXPECT_EQ(to_utf8(runtime.scripts[1]), context->scripts.link_opener);
    const std::vector<std::string> order = {"controller", "script",   "script",         "resources",
                                            "filter",     "messages", "process-failed", "navigate"};
    EXPECT_EQ(runtime.steps, order);
    EXPECT_EQ(runtime.navigated, L"http://quiltmark.localhost/index.html");
    EXPECT_EQ(runtime.filter, L"http://quiltmark.localhost/*");
    EXPECT_EQ(runtime.zoom_control, FALSE);
    EXPECT_EQ(runtime.web_messages, TRUE);
    EXPECT_EQ(runtime.visible, TRUE);
    const std::wstring profile = L"\\com.quiltmark.app\\EBWebView";
    ASSERT_GT(runtime.user_data_folder.size(), profile.size());
    EXPECT_EQ(runtime.user_data_folder.substr(runtime.user_data_folder.size() - profile.size()),
              profile);
}

TEST_F(WebView2Page, ServesThePackedFilesWithTheirContentTypes) {
    const struct {
        const wchar_t* uri;
        const char* key;
        const char* type;
    } cases[] = {
        {L"http://quiltmark.localhost/index.html", "/index.html", "text/html"},
        {L"http://quiltmark.localhost/", "/index.html", "text/html"},
        {L"http://quiltmark.localhost/styles.css?v=1", "/styles.css", "text/css"},
        {L"http://quiltmark.localhost/main.js", "/main.js", "text/javascript"},
        {L"http://quiltmark.localhost/assets/vantle.svg", "/assets/vantle.svg", "image/svg+xml"},
    };
    for (const auto& c : cases) {
        const Served served = request(c.uri);
        EXPECT_EQ(served.status, 200) << c.key;
        EXPECT_EQ(served.headers, std::string("Content-Type: ") + c.type) << c.key;
        EXPECT_EQ(std::optional(served.body), context->assets.get(c.key)) << c.key;
    }
}

TEST_F(WebView2Page, AnswersNotFoundForAnythingElse) {
    for (const wchar_t* uri :
         {L"http://quiltmark.localhost/Index.html", L"http://quiltmark.localhost/index.html/",
          L"http://quiltmark.localhost/%00", L"http://other.localhost/main.js"}) {
        const Served served = request(uri);
        EXPECT_EQ(served.status, 404) << to_utf8(uri);
        EXPECT_TRUE(served.body.empty());
    }
}

TEST_F(WebView2Page, RoutesMessagesFromTheAppsOwnPagesOnly) {
    const std::string call = R"(7 {"cmd":"get_active_window","args":{}})";
    const auto replies = post(L"http://quiltmark.localhost/index.html", call);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0], Json::parse(R"({"id":7,"ok":true,"value":"Some window"})"));

    // Another origin, or the same name over https: refused, nothing runs.
    for (const wchar_t* source :
         {L"https://quiltmark.localhost/index.html", L"http://evil.example/", L"about:blank"}) {
        const auto refused = post(source, call);
        ASSERT_EQ(refused.size(), 1u) << to_utf8(source);
        EXPECT_EQ(refused[0],
                  (Json{{"id", 7}, {"ok", false}, {"value", std::string(foreign_origin_text)}}));
    }
    EXPECT_EQ(commands, std::vector<std::string>{"get_active_window"});
}

// What the page script writes for invoke("snap_window", {action: X}).
std::string snap_with_action(int id, const std::string& action_json) {
    return std::to_string(id) + R"( {"cmd":"snap_window","args":{"action":)" + action_json + "}}";
}

TEST_F(WebView2Page, AnswersMessagesItCannotReadUnderTheirId) {
    const std::wstring page = L"http://quiltmark.localhost/index.html";
    const auto lone = post(page, snap_with_action(11, R"("\ud800")"));
    ASSERT_EQ(lone.size(), 1u);
    EXPECT_EQ(lone[0]["id"], 11);
    EXPECT_EQ(lone[0]["ok"], false);
    EXPECT_TRUE(
        lone[0]["value"].get<std::string>().starts_with("the bridge message is not valid JSON: "))
        << lone[0];

    const std::string deep = std::string(100'000, '[') + std::string(100'000, ']');
    const auto nested = post(page, snap_with_action(12, deep));
    ASSERT_EQ(nested.size(), 1u);
    EXPECT_EQ(nested[0], (Json{{"id", 12},
                               {"ok", false},
                               {"value", "the bridge message nests deeper than 128 levels"}}));

    EXPECT_TRUE(commands.empty());
    // And the page keeps being answered.
    EXPECT_EQ(post(page, R"(13 {"cmd":"get_active_window"})"),
              std::vector<Json>{Json::parse(R"({"id":13,"ok":true,"value":"Some window"})")});
}

TEST_F(WebView2Page, OpensLinksOnlyInsideTheScope) {
    const std::wstring page = L"http://quiltmark.localhost/index.html";
    const auto open = [&](int id, const std::string& url) {
        const auto replies =
            post(page, std::to_string(id) + " " +
                           Json{{"cmd", open_url_command}, {"args", {{"url", url}}}}.dump());
        return replies.size() == 1 ? replies[0] : Json();
    };
    EXPECT_EQ(open(1, "https://example.com/a?b=c")["ok"], true);
    EXPECT_EQ(open(2, "mailto:someone@example.com")["ok"], true);
    EXPECT_EQ(open(3, "file:///C:/Windows/System32/calc.exe")["ok"], false);
    EXPECT_EQ(open(4, "javascript:alert(1)")["ok"], false);
    EXPECT_EQ(opened, (std::vector<std::string>{"https://example.com/a?b=c",
                                                "mailto:someone@example.com"}));
}

TEST_F(WebView2Page, FollowsTheWindowAndClosesWithIt) {
    view->set_bounds(RECT{0, 0, 1200, 900});
    EXPECT_EQ(runtime.bounds.right, 1200);
    EXPECT_EQ(runtime.bounds.bottom, 900);
    view.reset();
    EXPECT_TRUE(runtime.closed);
    // Events after the close reach nothing.
    EXPECT_TRUE(
        post(L"http://quiltmark.localhost/index.html", R"(1 {"cmd":"get_active_window","args":{}})")
            .empty());
}

// The page made again from a new environment: what set-up does at start.
const std::vector<std::string> page_set_up = {"controller",     "script",  "script",
                                              "resources",      "filter",  "messages",
                                              "process-failed", "navigate"};

TEST_F(WebView2Page, BringsThePageBackAsTheFailedProcessNeeds) {
    std::vector<std::string> recreated = {"close"};
    recreated.insert(recreated.end(), page_set_up.begin(), page_set_up.end());
    const struct {
        ProcessFailedKind kind;
        std::vector<std::string> in_callback;  // calls made while the event is delivered
        std::vector<std::string> from_loop;    // and after it, from the message loop
    } cases[] = {
        {ProcessFailedKind::browser_process_exited, {}, recreated},
        {ProcessFailedKind::render_process_exited, {"reload"}, {}},
        {ProcessFailedKind::render_process_unresponsive, {"reload"}, {}},
        {ProcessFailedKind::frame_render_process_exited, {}, {}},
        {ProcessFailedKind::utility_process_exited, {}, {}},
        {ProcessFailedKind::sandbox_helper_process_exited, {}, {}},
        {ProcessFailedKind::gpu_process_exited, {}, {}},
        {ProcessFailedKind::ppapi_plugin_process_exited, {}, {}},
        {ProcessFailedKind::ppapi_broker_process_exited, {}, {}},
        {ProcessFailedKind::unknown_process_exited, {}, {}},
        {static_cast<ProcessFailedKind>(77), {}, {}},
    };
    for (const auto& c : cases) {
        const int kind = static_cast<int>(c.kind);
        open_view();
        view->set_bounds(RECT{0, 0, 640, 480});
        const std::wstring folder = runtime.user_data_folder;
        runtime.steps.clear();
        process_failed(c.kind);
        EXPECT_EQ(runtime.steps, c.in_callback) << "kind " << kind;
        runtime.steps.clear();
        fake::run_posted_tasks();
        EXPECT_EQ(runtime.steps, c.from_loop) << "kind " << kind;
        EXPECT_TRUE(failures.empty()) << "kind " << kind;
        // The new web view has the old one's profile, place and visibility.
        EXPECT_EQ(runtime.user_data_folder, folder) << "kind " << kind;
        EXPECT_EQ(runtime.bounds.right, 640) << "kind " << kind;
        EXPECT_EQ(runtime.visible, TRUE) << "kind " << kind;
    }
}

TEST_F(WebView2Page, AfterARecreationTheNewPageWorksAndTheOldOneIsDeaf) {
    ICoreWebView2* old_view = runtime.web_view;
    process_failed(ProcessFailedKind::browser_process_exited);
    fake::run_posted_tasks();
    ASSERT_NE(runtime.web_view, old_view);
    const auto replies = post(L"http://quiltmark.localhost/index.html",
                              R"(3 {"cmd":"get_active_window","args":{}})");
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0]["value"], "Some window");
    // A late report about the replaced web view changes nothing.
    runtime.steps.clear();
    auto* args = new fake::ProcessFailedArgs(ProcessFailedKind::render_process_exited);
    EXPECT_EQ(runtime.process_failed_handler->Invoke(old_view, args), S_OK);
    args->Release();
    EXPECT_TRUE(runtime.steps.empty());
}

TEST_F(WebView2Page, GivesUpOnTheThirdEndWithinTheWindow) {
    process_failed(ProcessFailedKind::render_process_exited);
    process_failed(ProcessFailedKind::browser_process_exited);
    fake::run_posted_tasks();
    EXPECT_TRUE(failures.empty());
    // The helpers' ends do not count towards giving up.
    process_failed(ProcessFailedKind::gpu_process_exited);
    EXPECT_TRUE(failures.empty());
    runtime.steps.clear();
    process_failed(ProcessFailedKind::render_process_unresponsive);
    fake::run_posted_tasks();
    EXPECT_TRUE(runtime.steps.empty()) << "no reload after giving up";
    ASSERT_FALSE(failures.empty());
    EXPECT_EQ(failures.front(), engine_gave_up_text);
}

TEST_F(WebView2Page, HidesTheWebViewOnlyWhenToldAndRemembersItForANewController) {
    view->set_visible(false);
    view->set_visible(false);  // no change, no call
    EXPECT_EQ(runtime.visibility, (std::vector<BOOL>{TRUE, FALSE}));
    // Made again while hidden: the new controller starts hidden too.
    process_failed(ProcessFailedKind::browser_process_exited);
    fake::run_posted_tasks();
    view->set_visible(true);
    EXPECT_EQ(runtime.visibility, (std::vector<BOOL>{TRUE, FALSE, FALSE, TRUE}));
}

TEST(WebView2MissingRuntime, TheDialogComesFromTheLoopAfterTheCompletionHandler) {
    events.clear();
    const auto context = build_context(packed_assets());
    const PageSetup page{&context, &context.config.windows.front(),
                         page_endpoints(shell::ShellPlan{}, context),
                         injected_scripts(context, false)};
    auto made = webview2_factory_with(&entry_without_runtime, &record_dialog)(
        nullptr, page,
        [](shell::ShellError error) { events.push_back("fail: " + error.description); });
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<WebView>>(made));
    // The handler has been called and has returned: nothing shown yet.
    EXPECT_TRUE(events.empty());
    fake::run_posted_tasks();
    EXPECT_EQ(events,
              (std::vector<std::string>{
                  "dialog", "fail: failed to create the WebView2 environment: 0x80070002"}));
}

}  // namespace
}  // namespace qm::wv2
