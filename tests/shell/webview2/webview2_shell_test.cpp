// The whole Windows shell with the WebView2 web view on a stand-in runtime
// (fake_webview2.h), on a real desktop (run under Wine on Xvfb + openbox):
// the window minimized and restored as a user would, with the controller's
// visibility following; a link opened from the page, launched only once the
// runtime's message callback has returned; and the browser process failing,
// after which the page is made again from the window's own message loop.
//
// Each step runs as a task on the shell's loop; the last closes the window,
// which ends the run.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "app_config.h"
#include "asset_store.h"
#include "fake_webview2.h"
#include "webview2_view.h"
#include "webview2_wide_text.h"

namespace qm::shell::webview2 {
namespace {

// Runs the loop's messages until `done` holds or about 5 s have passed.
bool wait_for(const std::function<bool()>& done) {
    for (int tick = 0; tick < 500 && !done(); ++tick) {
        fake::run_posted_tasks();
        if (!done()) Sleep(10);
    }
    return done();
}

void never_shown(HWND) {
    ADD_FAILURE() << "the missing-runtime dialog was shown";
}

struct ShellRun {
    fake::FakeRuntime runtime;
    std::vector<std::string> opened;
    HWND main = nullptr;
};

void minimize_and_restore(ShellRun& run) {
    ShowWindow(run.main, SW_MINIMIZE);
    EXPECT_TRUE(wait_for([&] { return run.runtime.visible == FALSE; }))
        << "the web view is hidden while the window is minimized";
    ShowWindow(run.main, SW_RESTORE);
    EXPECT_TRUE(wait_for([&] { return run.runtime.visible == TRUE; }))
        << "the web view is shown again once the window is restored";
    EXPECT_EQ(run.runtime.visibility, (std::vector<BOOL>{TRUE, FALSE, TRUE}));
}

void open_link_from_page(ShellRun& run) {
    const std::string call =
        R"(9 {"cmd":"shell:open_url","args":{"url":"https://example.com/help"}})";
    auto* args = new fake::MessageArgs(L"http://quiltmark.localhost/index.html", to_wide(call));
    EXPECT_EQ(run.runtime.message_handler->Invoke(run.runtime.web_view, args), S_OK);
    args->Release();
    EXPECT_TRUE(run.opened.empty()) << "launched inside the runtime's callback";
    EXPECT_TRUE(wait_for([&] { return !run.opened.empty(); }));
    EXPECT_EQ(run.opened, std::vector<std::string>{"https://example.com/help"});
    ASSERT_FALSE(run.runtime.posted.empty());
    EXPECT_EQ(Json::parse(to_utf8(run.runtime.posted.back()))["ok"], true);
}

void fail_browser_process(ShellRun& run) {
    const ComPtr<ICoreWebView2> old_view = run.runtime.web_view;  // kept: no address reused
    run.runtime.steps.clear();
    auto* args = new fake::ProcessFailedArgs(ProcessFailedKind::browser_process_exited);
    EXPECT_EQ(run.runtime.process_failed_handler->Invoke(old_view.Get(), args), S_OK);
    args->Release();
    EXPECT_TRUE(run.runtime.steps.empty()) << "the controller was closed inside its own event";
    EXPECT_TRUE(wait_for([&] { return run.runtime.web_view != old_view.Get(); }));
    ASSERT_GE(run.runtime.steps.size(), 2u);
    EXPECT_EQ(run.runtime.steps.front(), "close");
    EXPECT_EQ(run.runtime.steps.back(), "navigate");
    EXPECT_EQ(run.runtime.navigated, L"http://quiltmark.localhost/index.html");
}

TEST(Win32ShellWithStandInRuntime, FollowsMinimizeLaunchesLinksAndRecreatesFromTheLoop) {
    ShellRun run;
    fake::runtime_in_use = &run.runtime;
    ShellPlan plan;
    plan.link_opener = LinkOpener{[&run](std::string_view url) {
        run.opened.emplace_back(url);
        return true;
    }};
    plan.setup = [&run](Application&) {
        run.main = FindWindowW(nullptr, L"quiltmark");  // the configured title
        ASSERT_NE(run.main, nullptr);
        post_to_loop(run.main, [&run] {
            // The runtime makes the web view from the loop, some turns later.
            ASSERT_TRUE(wait_for([&] { return !run.runtime.navigated.empty(); }));
            minimize_and_restore(run);
            open_link_from_page(run);
            fail_browser_process(run);
            PostMessageW(run.main, WM_CLOSE, 0, 0);
        });
    };
    const auto error = run_shell(std::move(plan), build_context(packed_assets()),
                                 web_view_factory_with(RuntimeAccess{&fake::create_environment,
                                                                     &never_shown, &fake::clock}));
    EXPECT_FALSE(error.has_value()) << (error ? error->description : "");
    EXPECT_TRUE(run.runtime.closed);
}

}  // namespace
}  // namespace qm::shell::webview2
