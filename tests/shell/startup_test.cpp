// Start-up against a fake shell: the order of registration, the context built
// on its own 8 MiB thread, the setup hook's retitling of "main", and the exit
// statuses with their standard-error texts. The real shells are exercised by
// the display tests (shell_e2e.sh, and tests/shell/webview2 for WebView2).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app_config.h"
#include "shell.h"
#include "startup.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <pthread.h>
#endif

namespace qm {
namespace {

using ::testing::HasSubstr;

// The fake shell's windows: label -> (has web view, set_title fails).
struct FakeWindow final : shell::Window {
    std::string name;
    bool web_view = true;
    std::optional<std::string> title_error;
    std::string title = "quiltmark";

    std::string_view label() const override { return name; }
    bool has_web_view() const override { return web_view; }
    std::optional<shell::ShellError> set_title(std::string_view text) override {
        if (title_error) return shell::ShellError{*title_error};
        title = text;
        return std::nullopt;
    }
};

struct FakeApplication final : shell::Application {
    std::map<std::string, FakeWindow, std::less<>> windows;
    shell::Window* window(std::string_view label) override {
        const auto found = windows.find(label);
        return found == windows.end() ? nullptr : &found->second;
    }
};

// What the fake run_shell saw and does.
struct FakeShell {
    FakeApplication app;
    std::optional<shell::ShellError> run_error;
    bool ran = false;
    bool had_link_opener = false;
    bool had_handler = false;
    std::thread::id run_thread;
};
FakeShell* fake = nullptr;

AssetTable empty_table{};

AppContext empty_context() {
    return AppContext{{}, {}, {}, {}, AssetStore(empty_table), {}};
}

std::size_t current_stack_size() {
#ifdef _WIN32
    ULONG_PTR low = 0;
    ULONG_PTR high = 0;
    GetCurrentThreadStackLimits(&low, &high);
    return static_cast<std::size_t>(high - low);
#else
    pthread_attr_t attributes;
    std::size_t size = 0;
    if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
        pthread_attr_getstacksize(&attributes, &size);
        pthread_attr_destroy(&attributes);
    }
    return size;
#endif
}

class StartupTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fake = &shell_;
        shell_.app.windows["main"].name = "main";
    }
    void TearDown() override { fake = nullptr; }

    StartupParts parts() {
        return StartupParts{
            shell::LinkOpener{[](std::string_view) { return true; }},
            [](CommandCall&) { return false; },
            [this] {
                build_thread_ = std::this_thread::get_id();
                build_stack_ = current_stack_size();
                return empty_context();
            },
        };
    }

    // Runs start-up and returns its exit status and what went to stderr.
    std::pair<int, std::string> run(StartupParts p) {
        ::testing::internal::CaptureStderr();
        const int status = run_quiltmark(std::move(p));
        return {status, ::testing::internal::GetCapturedStderr()};
    }

    FakeShell shell_;
    std::thread::id build_thread_;
    std::size_t build_stack_ = 0;
};

TEST_F(StartupTest, NormalRunRetitlesMainAndExitsZero) {
    const auto [status, err] = run(parts());
    EXPECT_EQ(status, 0);
    EXPECT_EQ(err, "");
    EXPECT_TRUE(shell_.ran);
    EXPECT_TRUE(shell_.had_link_opener);
    EXPECT_TRUE(shell_.had_handler);
    EXPECT_EQ(shell_.app.windows["main"].title, "Quiltmark");
    // The context is built on a thread of its own with an 8 MiB stack; the
    // shell runs on the calling (main) thread.
    EXPECT_NE(build_thread_, std::this_thread::get_id());
    EXPECT_GE(build_stack_, context_builder_stack_bytes);
    EXPECT_EQ(shell_.run_thread, std::this_thread::get_id());
}

TEST_F(StartupTest, SetupFailuresAreFatal) {
    struct Case {
        const char* what;
        void (*arrange)(FakeApplication&);
        const char* message;
    };
    const Case cases[] = {
        {"no main", [](FakeApplication& a) { a.windows.clear(); }, "no window labelled \"main\""},
        {"main without web view", [](FakeApplication& a) { a.windows["main"].web_view = false; },
         "no window labelled \"main\""},
        {"title refused", [](FakeApplication& a) { a.windows["main"].title_error = "window gone"; },
         "failed to set the main window's title: window gone"},
    };
    for (const auto& c : cases) {
        shell_.app.windows.clear();
        shell_.app.windows["main"].name = "main";
        shell_.app.windows["other"].name = "other";
        c.arrange(shell_.app);
        const auto [status, err] = run(parts());
        EXPECT_EQ(status, 101) << c.what;
        EXPECT_THAT(err, HasSubstr(c.message)) << c.what;
        // The source location, named from the checkout's root whatever folder
        // the program was built in.
        EXPECT_THAT(err, HasSubstr(" at host/shell/startup.cpp:")) << c.what;
        EXPECT_EQ(err.back(), '\n');
    }
}

TEST_F(StartupTest, FailedRunIsFatalWithItsDescription) {
    shell_.run_error = shell::ShellError{"failed to initialise GTK: cannot open the display"};
    const auto [status, err] = run(parts());
    EXPECT_EQ(status, 101);
    EXPECT_THAT(err, HasSubstr("error while running Quiltmark: failed to initialise GTK: "
                               "cannot open the display at "));
}

TEST_F(StartupTest, FailedContextBuildIsFatalAndTheShellNeverRuns) {
    auto p = parts();
    p.build_context = []() -> AppContext { throw std::runtime_error("bad version text"); };
    const auto [status, err] = run(std::move(p));
    EXPECT_EQ(status, 101);
    EXPECT_THAT(err, HasSubstr("failed to build the application context: bad version text"));
    EXPECT_FALSE(shell_.ran);
}

// Standard error reaches nobody from a Windows GUI program: every fatal
// error's message is also shown to the user (the product shows a dialog),
// once, after the line on standard error, except where the shell has shown
// a dialog of its own about it already (the missing WebView2 runtime).
TEST_F(StartupTest, EveryFatalErrorIsShownUnlessTheShellToldTheUser) {
    const struct {
        const char* what;
        std::function<void(FakeShell&, StartupParts&)> arrange;
        std::optional<std::string> shown;  // nothing: no dialog
    } cases[] = {
        {"a failed run",
         [](FakeShell& s, StartupParts&) {
             s.run_error = shell::ShellError{"failed to start WebView2: 0x80004005"};
         },
         "error while running Quiltmark: failed to start WebView2: 0x80004005"},
        {"a failed setup", [](FakeShell& s, StartupParts&) { s.app.windows.clear(); },
         "failed to get the main window: no window labelled \"main\" with a web view"},
        {"a failed context build",
         [](FakeShell&, StartupParts& p) {
             p.build_context = []() -> AppContext { throw std::runtime_error("bad version"); };
         },
         "failed to build the application context: bad version"},
        {"the shell told the user",
         [](FakeShell& s, StartupParts&) {
             s.run_error = shell::ShellError{"could not find the WebView2 Runtime", true};
         },
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        shell_ = FakeShell{};
        shell_.app.windows["main"].name = "main";
        std::vector<std::string> shown;
        bool stderr_first = false;
        StartupParts p = parts();
        p.show_fatal = [&](const std::string& message) {
            shown.push_back(message);
            stderr_first = !::testing::internal::GetCapturedStderr().empty();
            ::testing::internal::CaptureStderr();
        };
        c.arrange(shell_, p);
        const auto [status, err] = run(std::move(p));
        EXPECT_EQ(status, 101);
        if (!c.shown) {
            EXPECT_TRUE(shown.empty());
            EXPECT_THAT(err, HasSubstr("could not find the WebView2 Runtime at "));
            continue;
        }
        EXPECT_EQ(shown, std::vector<std::string>{*c.shown});
        EXPECT_TRUE(stderr_first) << "the line goes to standard error first";
    }
}

TEST(ThreadWithStack, RunsTheWorkOnceAndWaits) {
    int runs = 0;
    std::size_t stack = 0;
    ASSERT_TRUE(run_on_thread_with_stack(16u * 1024u * 1024u, [&] {
        ++runs;
        stack = current_stack_size();
    }));
    EXPECT_EQ(runs, 1);
    EXPECT_GE(stack, 16u * 1024u * 1024u);
}

}  // namespace

// The fake platform shell these tests link instead of GTK or WebView2.
namespace shell {
std::optional<ShellError> run_shell(ShellPlan plan, AppContext) {
    fake->ran = true;
    fake->run_thread = std::this_thread::get_id();
    fake->had_link_opener = plan.link_opener.has_value() && plan.link_opener->open;
    fake->had_handler = static_cast<bool>(plan.handler);
    if (fake->run_error) return fake->run_error;
    if (plan.setup) plan.setup(fake->app);
    return std::nullopt;
}
}  // namespace shell
}  // namespace qm
