// The WebView2 web view against a stand-in runtime (fake_webview2.h): what
// the shell sets up before the page loads, how it serves the packed page
// under the app's origin, how it answers page messages, how it brings the
// page back when a runtime process fails, and that the missing-runtime
// dialog waits for the message loop. The real runtime cannot run under Wine;
// these are the same calls it would receive.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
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
#include "webview2_wide_text.h"

namespace qm::shell::webview2 {
namespace {

// What the page's user would see, in order: the dialog, the failures.
std::vector<std::string> events;

void record_dialog(HWND) {
    events.emplace_back("dialog");
}

// A runtime whose environment creation fails as the loader's does when the
// runtime it found fails to start: through the completion handler.
HRESULT create_without_runtime(const wchar_t*, EnvironmentCompletedHandler* handler) {
    handler->Invoke(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), nullptr);
    return S_OK;
}

const RuntimeAccess stand_in{&fake::create_environment, &record_dialog, &fake::clock};

class WebView2Page : public ::testing::Test {
  protected:
    void SetUp() override {
        events.clear();
        context = std::make_unique<AppContext>(build_context(packed_assets()));
        open_view();
    }
    void TearDown() override { fake::run_posted_tasks(); }

    // A new web view on a new stand-in runtime, which `prepare` may set up
    // first; with `expect_page`, the page must then have been set up.
    void open_view(const std::function<void(fake::FakeRuntime&)>& prepare = {},
                   bool expect_page = true) {
        view.reset();
        fake::run_posted_tasks();  // what the last runtime still had to say
        runtime = fake::FakeRuntime{};
        fake::runtime_in_use = &runtime;
        if (prepare) prepare(runtime);
        failures.clear();
        events.clear();
        ShellPlan plan;
        plan.handler = [this](CommandCall& call) {
            commands.push_back(call.name);
            if (call.name != "get_active_window") return false;
            call.responder.resolve("Some window");
            return true;
        };
        plan.link_opener = LinkOpener{[this](std::string_view url) {
            opened.emplace_back(url);
            return true;
        }};
        const PageSetup page{context.get(), &context->config.windows.front(),
                             page_endpoints(plan, *context), injected_scripts(*context, true)};
        auto made = web_view_factory_with(stand_in)(nullptr, page, [this](ShellError error) {
            events.push_back("fail: " + error.description);
            failures.push_back(error.description);
        });
        ASSERT_TRUE(std::holds_alternative<std::unique_ptr<WebView>>(made));
        view = std::move(std::get<std::unique_ptr<WebView>>(made));
        // The runtime answers from the loop: the environment, the controller,
        // the scripts, each on a later turn.
        fake::run_posted_tasks();
        if (expect_page) {
            ASSERT_TRUE(runtime.resource_handler && runtime.message_handler);
        }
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

// What set-up does with a new controller, in order: the handlers first, the
// scripts, and the page only once every script is ready.
const std::vector<std::string> page_set_up = {"controller",
                                              "resources",
                                              "filter",
                                              "messages",
                                              "process-failed",
                                              "navigation-starting",
                                              "navigation-completed",
                                              "new-window",
                                              "permissions",
                                              "downloads",
                                              "script",
                                              "script",
                                              "script",
                                              "navigate"};

TEST_F(WebView2Page, InjectsThePageScriptsBeforeLoadingTheAppsPage) {
    EXPECT_TRUE(failures.empty());
    ASSERT_EQ(runtime.scripts.size(), 3u);
    EXPECT_EQ(to_utf8(runtime.scripts[0]), context->scripts.bridge);
    EXPECT_EQ(to_utf8(runtime.scripts[1]), context->scripts.link_opener);
    EXPECT_EQ(to_utf8(runtime.scripts[2]), context->scripts.stylesheet_deadline);
    EXPECT_EQ(runtime.steps, page_set_up);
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

// The runtime adds a script asynchronously and applies it only to
// navigations that start after the addition completed: the first page must
// wait for both, or main.js finds no bridge. A failed addition fails start-up.
TEST_F(WebView2Page, LoadsThePageOnlyOnceEveryScriptIsReady) {
    ASSERT_EQ(runtime.navigations.size(), 1u);
    EXPECT_EQ(runtime.navigations[0].scripts_ready, 3u);
    // The same for the web view made again after the browser process ended.
    fake::fail_process(runtime, ProcessFailedKind::browser_process_exited);
    fake::run_posted_tasks();
    ASSERT_EQ(runtime.navigations.size(), 2u);
    EXPECT_EQ(runtime.navigations[1].scripts_ready, 3u);

    open_view([](fake::FakeRuntime& r) { r.script_result = E_OUTOFMEMORY; }, false);
    EXPECT_TRUE(runtime.navigations.empty());
    EXPECT_EQ(failures,
              std::vector<std::string>{"failed to add the page scripts to WebView2: 0x8007000E"});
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
          L"http://quiltmark.localhost/%00", L"http://other.localhost/main.js",
          L"http://x@quiltmark.localhost/index.html"}) {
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

    // Another origin, the same name over https, or any address that is not
    // the origin as written (user info, a port): refused, nothing runs. Such
    // a page does not come from the app: the request filter passes it by.
    for (const wchar_t* source :
         {L"https://quiltmark.localhost/index.html", L"http://evil.example/", L"about:blank",
          L"http://x@quiltmark.localhost/index.html", L"http://quiltmark.localhost:80/"}) {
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
        {ProcessFailedKind::render_process_unresponsive, {}, {}},  // waited for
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
    // The runtime keeps the sender of an event alive while it is delivered.
    const ComPtr<ICoreWebView2> old_view = runtime.web_view;
    process_failed(ProcessFailedKind::browser_process_exited);
    fake::run_posted_tasks();
    ASSERT_NE(runtime.web_view, old_view.Get());
    const auto replies = post(L"http://quiltmark.localhost/index.html",
                              R"(3 {"cmd":"get_active_window","args":{}})");
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0]["value"], "Some window");
    // A late report about the replaced web view changes nothing.
    runtime.steps.clear();
    auto* args = new fake::ProcessFailedArgs(ProcessFailedKind::render_process_exited);
    EXPECT_EQ(runtime.process_failed_handler->Invoke(old_view.Get(), args), S_OK);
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
    process_failed(ProcessFailedKind::render_process_exited);
    fake::run_posted_tasks();
    EXPECT_TRUE(runtime.steps.empty()) << "no reload after giving up";
    ASSERT_FALSE(failures.empty());
    EXPECT_EQ(failures.front(), engine_gave_up_text);
}

std::size_t reloads(const fake::FakeRuntime& runtime) {
    return static_cast<std::size_t>(
        std::count(runtime.steps.begin(), runtime.steps.end(), "reload"));
}

// The rule runs on the runtime's clock (the stand-in's here): ends 20 s
// apart on it are never three within 30 s, however fast the test runs.
TEST_F(WebView2Page, EndsFurtherApartThanTheWindowAreRestartedEveryTime) {
    runtime.steps.clear();
    for (int end = 0; end < 5; ++end) {
        process_failed(ProcessFailedKind::render_process_exited);
        fake::advance(runtime, 20'000);
    }
    EXPECT_EQ(reloads(runtime), 5u);
    EXPECT_TRUE(failures.empty());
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

// A hung renderer is reported every few seconds until it answers. Hangs of a
// busy machine are sat out; only one that lasts 10 s is met with a reload,
// and none of them counts towards giving up.
TEST_F(WebView2Page, AHungRendererIsWaitedForAndReloadedOnlyAfterTenSeconds) {
    runtime.steps.clear();
    for (int hang = 0; hang < 3; ++hang) {  // three 9 s hangs within 30 s
        fake::hang_renderer(runtime);
        fake::advance(runtime, 9'000);
        fake::renderer_responds(runtime);
        fake::advance(runtime, 1'000);
    }
    EXPECT_EQ(reloads(runtime), 0u);
    EXPECT_TRUE(failures.empty());

    // One that does not end: reports at 5, 10, 15 s; the reload at 15 s, 10 s
    // after the first report, ends it.
    fake::hang_renderer(runtime);
    fake::advance(runtime, 30'000);
    EXPECT_EQ(reloads(runtime), 1u);
    EXPECT_TRUE(failures.empty());
    // Real ends still count: two more renderer exits are not yet three.
    fake::fail_process(runtime, ProcessFailedKind::render_process_exited);
    fake::fail_process(runtime, ProcessFailedKind::render_process_exited);
    EXPECT_TRUE(failures.empty());
}

// COM gives an object's identity only through IUnknown: the runtime may name
// the web view through another of its interface pointers.
TEST_F(WebView2Page, KnowsItsWebViewThroughAnyOfItsInterfacePointers) {
    ASSERT_NE(static_cast<void*>(runtime.web_view), static_cast<void*>(runtime.web_view_other));
    runtime.steps.clear();
    fake::fail_process(runtime, ProcessFailedKind::render_process_exited, true);
    EXPECT_EQ(runtime.steps, std::vector<std::string>{"reload"});
}

// The shipped program offers no developer tools, opens no popup, downloads
// nothing and grants nothing; a link the user opens in a new window goes to
// the system's handler by the link opener's rule.
TEST_F(WebView2Page, TheReleaseBuildIsClosed) {
#ifdef NDEBUG
    EXPECT_EQ(runtime.devtools, FALSE);
    EXPECT_EQ(runtime.context_menus, FALSE);
    EXPECT_EQ(runtime.status_bar, FALSE);
    EXPECT_EQ(runtime.accelerator_keys, FALSE);  // F5, Ctrl+P, Ctrl+F, F12, Back, ...
#else
    EXPECT_EQ(runtime.devtools, TRUE);
    EXPECT_EQ(runtime.status_bar, TRUE);
    EXPECT_EQ(runtime.accelerator_keys, TRUE);
#endif
    fake::request_new_window(runtime, L"https://example.com/about");
    fake::request_new_window(runtime, L"javascript:alert(1)");
    fake::request_new_window(runtime, L"file:///C:/Windows/win.ini");
    fake::request_new_window(runtime, L"https://example.com/script", false);  // window.open
    runtime.source = L"https://elsewhere.example/";  // a page the user followed a link to
    fake::request_new_window(runtime, L"https://example.com/from-elsewhere");
    fake::run_posted_tasks();
    EXPECT_TRUE(runtime.popups.empty());
    EXPECT_EQ(opened, std::vector<std::string>{"https://example.com/about"});

    fake::request_permission(runtime, L"http://quiltmark.localhost/index.html", 2);  // camera
    EXPECT_TRUE(runtime.permission_prompts.empty());
    fake::start_download(runtime, L"http://quiltmark.localhost/index.html");
    EXPECT_TRUE(runtime.downloads.empty());
}

// A runtime without ICoreWebView2Settings3 keeps its keys; the page loads.
TEST_F(WebView2Page, ARuntimeWithoutTheLaterSettingsStillStarts) {
    open_view([](fake::FakeRuntime& r) { r.offers_settings_3 = false; });
    EXPECT_TRUE(failures.empty());
    EXPECT_EQ(runtime.accelerator_keys, TRUE);
    EXPECT_EQ(runtime.navigated, L"http://quiltmark.localhost/index.html");
}

// The panel is nothing without its page: a load of it that fails is tried
// once more, and a second failure in a row ends the run. A load that a newer
// one replaced is no failure, and a page of another site is not the app's.
TEST_F(WebView2Page, AFailedLoadOfTheAppsPageIsTriedOnceMoreThenFatal) {
    using Result = fake::FakeRuntime::LoadResult;
    const Result ok{TRUE, WebErrorStatus{}};
    const Result aborted{FALSE, static_cast<WebErrorStatus>(9)};  // CONNECTION_ABORTED
    const Result canceled{FALSE, WebErrorStatus::operation_canceled};
    const std::string fatal = "failed to load the app's page in WebView2: web error status 9";
    const struct {
        const char* what;
        std::deque<Result> loads;
        std::size_t navigations;
        std::vector<std::string> failures;
    } cases[] = {
        {"it loads", {ok}, 1, {}},
        {"it fails once", {aborted, ok}, 2, {}},
        {"it fails twice", {aborted, aborted}, 2, {fatal}},
        {"a replaced load is no failure", {canceled}, 1, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        open_view([&](fake::FakeRuntime& r) { r.load_results = c.loads; }, false);
        fake::run_posted_tasks();
        EXPECT_EQ(runtime.navigations.size(), c.navigations);
        EXPECT_EQ(failures, c.failures);
        for (const auto& navigation : runtime.navigations)
            EXPECT_EQ(navigation.uri, L"http://quiltmark.localhost/index.html");
    }

    // Failures apart from each other: each one is tried again.
    open_view([&](fake::FakeRuntime& r) { r.load_results = {aborted, ok}; });
    fake::run_posted_tasks();
    runtime.load_results = {aborted, ok};
    fake::fail_process(runtime, ProcessFailedKind::render_process_exited);  // reloads
    fake::run_posted_tasks();
    EXPECT_TRUE(failures.empty());
    EXPECT_EQ(runtime.navigations.size(), 4u);

    // A page the user followed a link to, that fails to load, is left to show
    // its error.
    runtime.load_results = {aborted, aborted};
    ICoreWebView2* web_view = runtime.web_view;
    web_view->Navigate(L"https://example.com/offline");
    fake::run_posted_tasks();
    web_view->Reload();
    fake::run_posted_tasks();
    EXPECT_TRUE(failures.empty());
    EXPECT_EQ(runtime.navigations.size(), 6u);
}

// "The app should retry CreateCoreWebView2Controller upon failure, unless
// the error code is HRESULT_FROM_WIN32(ERROR_INVALID_STATE)", from a new
// environment; a bounded number of times.
TEST_F(WebView2Page, RetriesControllerCreationFromANewEnvironment) {
    const HRESULT invalid_state = HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
    const struct {
        std::deque<HRESULT> answers;
        std::size_t environments;
        const char* failure;  // nullptr: the page loads
    } cases[] = {
        {{E_FAIL}, 2, nullptr},
        {{E_ABORT, E_FAIL}, 3, nullptr},
        {{invalid_state}, 1, "failed to create the WebView2 controller: 0x8007139F"},
        {{E_FAIL, invalid_state}, 2, "failed to create the WebView2 controller: 0x8007139F"},
        {{E_FAIL, E_FAIL, E_FAIL, E_FAIL},
         4,
         "failed to create the WebView2 controller: 0x80004005"},
    };
    for (const auto& c : cases) {
        open_view([&](fake::FakeRuntime& r) { r.controller_results = c.answers; }, false);
        SCOPED_TRACE(c.answers.size());
        EXPECT_EQ(runtime.environment_versions.size(), c.environments);
        if (c.failure) {
            EXPECT_EQ(failures, std::vector<std::string>{c.failure});
            EXPECT_TRUE(runtime.navigations.empty());
        } else {
            EXPECT_TRUE(failures.empty());
            EXPECT_EQ(runtime.navigated, L"http://quiltmark.localhost/index.html");
        }
    }
}

// A request of the app's origin that the shell leaves unanswered goes to the
// network, where *.localhost is this machine: every one is answered, from
// the page, its frames and its workers, even when it cannot be read.
TEST_F(WebView2Page, AnswersEveryRequestOfTheAppsOriginItself) {
    EXPECT_TRUE(runtime.filter_with_source_kinds);
    const struct {
        const wchar_t* uri;
        fake::RequestSource source;
        bool readable;
        int status;
    } cases[] = {
        {L"http://quiltmark.localhost/main.js", fake::RequestSource::main_frame, true, 200},
        {L"http://quiltmark.localhost/nothing", fake::RequestSource::main_frame, true, 404},
        {L"http://quiltmark.localhost/main.js", fake::RequestSource::main_frame, false, 404},
        {L"http://quiltmark.localhost/main.js", fake::RequestSource::cross_origin_frame, true, 200},
        {L"http://quiltmark.localhost/styles.css", fake::RequestSource::worker, true, 200},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(request(c.uri, c.source, c.readable).status, c.status) << to_utf8(c.uri);
    }
    EXPECT_TRUE(runtime.network.empty()) << to_utf8(runtime.network.front());

    // A runtime without the filter with source kinds still gets one.
    open_view([](fake::FakeRuntime& r) { r.offers_source_kinds_filter = false; });
    EXPECT_FALSE(runtime.filter_with_source_kinds);
    EXPECT_EQ(runtime.filter, L"http://quiltmark.localhost/*");
    EXPECT_EQ(request(L"http://quiltmark.localhost/").status, 200);
}

// After a runtime update the version found at start is gone; a new web view
// comes from the runtime installed now, or, when there is none any more, the
// missing-runtime dialog and a failed run.
TEST_F(WebView2Page, RecoveryUsesTheRuntimeInstalledNow) {
    runtime.installed_version = L"132.0.2957.106";
    fake::fail_process(runtime, ProcessFailedKind::browser_process_exited);
    fake::run_posted_tasks();
    EXPECT_TRUE(failures.empty());
    EXPECT_EQ(runtime.environment_versions.back(), L"132.0.2957.106");
    EXPECT_EQ(runtime.navigations.size(), 2u);

    runtime.installed_version.clear();  // uninstalled
    fake::fail_process(runtime, ProcessFailedKind::browser_process_exited);
    fake::run_posted_tasks();
    EXPECT_EQ(events, (std::vector<std::string>{
                          "dialog", "fail: failed to start WebView2 again: 0x80070002"}));
}

TEST(WebView2MissingRuntime, TheDialogComesFromTheLoopAfterTheCompletionHandler) {
    events.clear();
    const auto context = build_context(packed_assets());
    const PageSetup page{&context, &context.config.windows.front(),
                         page_endpoints(ShellPlan{}, context), injected_scripts(context, false)};
    auto made = web_view_factory_with(
        RuntimeAccess{&create_without_runtime, &record_dialog, &fake::clock})(
        nullptr, page, [](ShellError error) { events.push_back("fail: " + error.description); });
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<WebView>>(made));
    // The handler has been called and has returned: nothing shown yet.
    EXPECT_TRUE(events.empty());
    fake::run_posted_tasks();
    EXPECT_EQ(events,
              (std::vector<std::string>{
                  "dialog", "fail: failed to create the WebView2 environment: 0x80070002"}));
}

}  // namespace
}  // namespace qm::shell::webview2
