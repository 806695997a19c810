// The Windows window shell: see win32_shell.h.
#include "win32_shell.h"

#include <objbase.h>

#include <exception>
#include <utility>
#include <vector>

#include "dpi_awareness.h"
#include "injected_scripts.h"
#include "main_window.h"
#include "url_scope.h"
#include "wide_text.h"
#include "window_registry.h"

namespace qm::wv2 {
namespace {

// Runs the windows of one application context on a Win32 message loop. run_win32_shell()
// initialises COM, registers the window class, has open_windows() create the windows with their
// web views, calls the setup hook and then dispatches messages until a quit message arrives.
// ShellApp owns the windows and keeps the first failure of each kind; ShellWindow::window_proc()
// turns messages into calls on the web view and reports closing and exceptions back to ShellApp,
// which posts the quit message. Tasks from post_to_loop() wait in a per-thread queue, so they must
// be queued on the thread that runs the loop.
constexpr wchar_t default_window_class[] = L"QuiltmarkWindow";

// post_to_loop()'s queue: the event-loop thread's alone.
struct QueuedTask {
    // Null marks a task for the thread's loop itself, not for a window.
    HWND window;
    std::function<void()> task;
};
// One queue serves all windows of the thread. Each entry names its window, so that one window's
// tasks can be run or dropped without touching the others'.
thread_local std::vector<QueuedTask> queued_tasks;

// Balances the COM initialisation of the loop's thread. WebView2 requires a
// single-threaded apartment on the thread that owns its windows.
class ComApartment {
  public:
    ComApartment() : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;
    ~ComApartment() {
        // Only a successful CoInitializeEx() may be balanced. S_FALSE, given when the thread
        // already had this apartment, counts as success and needs its CoUninitialize() too.
        if (SUCCEEDED(result_)) CoUninitialize();
    }
    HRESULT result() const { return result_; }

  private:
    HRESULT result_;
};

class ShellApp;

// One top-level window with its web view and icon. The window's user data holds this object's
// address, so the object must stay where it is: it cannot be copied, and the registry keeps it
// behind a unique_ptr.
class ShellWindow final : public shell::Window {
  public:
    ShellWindow(ShellApp& app, const WindowConfig& config) : app_(app), config_(config) {}
    ShellWindow(const ShellWindow&) = delete;
    ShellWindow& operator=(const ShellWindow&) = delete;
    // The web view goes before its parent window, and the icon after the window that shows it.
    // DestroyWindow() sends WM_DESTROY and WM_NCDESTROY before it returns, so handle() still runs
    // on this object here. If the user has already closed the window, hwnd_ is null and only the
    // icon is left to free.
    ~ShellWindow() override {
        web_view_.reset();
        if (hwnd_) DestroyWindow(hwnd_);
        if (icon_) DestroyIcon(icon_);
    }

    std::optional<shell::ShellError> create(const wchar_t* window_class, HICON icon);
    std::optional<shell::ShellError> attach_web_view(const WebViewFactory& factory,
                                                     const PageSetup& page, FailFn fail);

    std::string_view label() const override { return config_.label; }
    bool has_web_view() const override { return web_view_ != nullptr; }
    std::optional<shell::ShellError> set_title(std::string_view title) override {
        if (!hwnd_ || !SetWindowTextW(hwnd_, to_wide(title).c_str()))
            return shell::ShellError{"SetWindowTextW failed: " + win32_error_text(GetLastError())};
        return std::nullopt;
    }

    static LRESULT CALLBACK window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
    HWND hwnd() const { return hwnd_; }

  private:
    void follow_show_state(WPARAM size_kind);
    LRESULT handle(UINT message, WPARAM wparam, LPARAM lparam);
    // Does nothing until a web view is attached, so a WM_SIZE sent during creation has no effect;
    // attach_web_view() calls this once to catch up with the size the window has by then.
    void fit_web_view() {
        RECT client{};
        if (web_view_ && GetClientRect(hwnd_, &client)) web_view_->set_bounds(client);
    }

    ShellApp& app_;
    // Refers into the AppContext that run_win32_shell() holds until its windows are gone.
    const WindowConfig& config_;
    // Set at WM_NCCREATE, before the creating call has returned, and null again from WM_NCDESTROY
    // on.
    HWND hwnd_ = nullptr;
    HICON icon_ = nullptr;
    std::unique_ptr<WebView> web_view_;
};

// Owns the windows and the outcome of the run. Exceptions and ShellErrors are kept apart because
// run_win32_shell() rethrows the former and returns the latter.
class ShellApp final : public shell::Application {
  public:
    ShellApp() = default;
    ShellApp(const ShellApp&) = delete;
    ShellApp& operator=(const ShellApp&) = delete;
    // Destroying a window calls back into window_closed(): do it while every
    // member is still alive.
    ~ShellApp() override { close_all(); }

    shell::Window* window(std::string_view label) override { return windows_.find(label); }

    // The window is registered before it has a handle, so one that fails halfway through opening
    // is still cleaned up by close_all(). The returned reference stays valid when more windows are
    // added, since the registry stores pointers.
    ShellWindow& add(const WindowConfig& config) {
        return windows_.add(std::make_unique<ShellWindow>(*this, config));
    }

    void window_opened() { windows_.opened(); }
    // When the last window has closed, the loop ends.
    void window_closed() {
        // With two windows open, the first to close brings the count to 1 and the loop goes on;
        // the second brings it to 0 and posts the quit message.
        if (windows_.closed()) PostQuitMessage(0);
    }

    // The first failure wins; the loop ends at its next turn.
    void fail(std::exception_ptr error) {
        if (!failure_) failure_ = std::move(error);
        // The exit code is not read by run_message_loop(); the failure itself travels in the
        // member.
        PostQuitMessage(1);
    }
    void fail(shell::ShellError error) {
        if (!shell_error_) shell_error_ = std::move(error);
        PostQuitMessage(1);
    }
    void rethrow_failure() const {
        if (failure_) std::rethrow_exception(failure_);
    }
    const std::optional<shell::ShellError>& shell_error() const { return shell_error_; }

    // Windows go before the apartment and the class: the web views release
    // their COM objects while COM is still initialised.
    void close_all() { windows_.clear(); }

  private:
    shell::WindowRegistry<ShellWindow> windows_;
    std::exception_ptr failure_;
    std::optional<shell::ShellError> shell_error_;
};

std::optional<shell::ShellError> ShellWindow::create(const wchar_t* window_class, HICON icon) {
    hwnd_ = create_top_level_window(config_, window_class, GetModuleHandleW(nullptr), this);
    if (!hwnd_) {
        return shell::ShellError{"failed to create the window \"" + config_.label +
                                 "\": " + win32_error_text(GetLastError())};
    }
    // Counted once the window exists; WM_NCDESTROY takes it off the count again.
    app_.window_opened();
    icon_ = icon;
    if (icon_) {
        // WM_SETICON does not pass on ownership: the one handle serves both sizes and is freed in
        // the destructor.
        SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon_));
        SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_));
    }
    show_top_level_window(hwnd_, config_);
    return std::nullopt;
}

std::optional<shell::ShellError> ShellWindow::attach_web_view(const WebViewFactory& factory,
                                                              const PageSetup& page, FailFn fail) {
    // A failure known at once comes back in the variant. The fail callback is for one that shows
    // up after the factory has returned.
    auto made = factory(hwnd_, page, std::move(fail));
    if (auto* error = std::get_if<shell::ShellError>(&made)) return std::move(*error);
    web_view_ = std::move(std::get<std::unique_ptr<WebView>>(made));
    fit_web_view();
    return std::nullopt;
}

LRESULT CALLBACK ShellWindow::window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    // The creation parameter is the ShellWindow that create() passed. hwnd_ is set here because
    // the messages that follow during creation already reach handle(), which hands hwnd_ to the
    // system.
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
        auto* self = static_cast<ShellWindow*>(create->lpCreateParams);
        self->hwnd_ = hwnd;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<ShellWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    // Some messages, such as WM_GETMINMAXINFO, come before WM_NCCREATE has stored the pointer, and
    // WM_NCDESTROY clears it again.
    if (!self) return DefWindowProcW(hwnd, message, wparam, lparam);
    // No exception may unwind through the system's frames that called us.
    try {
        return self->handle(message, wparam, lparam);
    } catch (...) {
        // Kept until the loop has ended; run_win32_shell() then rethrows it outside the system's
        // frames.
        self->app_.fail(std::current_exception());
        return 0;
    }
}

// A case that returns 0 has dealt with the message completely; one that breaks adds its own step
// and leaves the rest to DefWindowProcW().
LRESULT ShellWindow::handle(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_SIZE:
            follow_show_state(wparam);
            fit_web_view();
            return 0;
        case loop_task_message:
            run_loop_tasks(hwnd_);
            return 0;
        case WM_MOVE:
            if (web_view_) web_view_->parent_moved();
            break;
        case WM_SETFOCUS:
            if (web_view_) web_view_->focus();
            return 0;
        case WM_GETMINMAXINFO:
            apply_size_limits(hwnd_, config_, *reinterpret_cast<MINMAXINFO*>(lparam));
            return 0;
        case WM_DPICHANGED: {
            // The system's suggestion keeps the logical size on the new monitor.
            const auto* suggested = reinterpret_cast<const RECT*>(lparam);
            // The rectangle gives edges while SetWindowPos() takes a size: left 100 and right 1300
            // make a width of 1200. The resize brings a WM_SIZE, which fits the web view.
            SetWindowPos(hwnd_, nullptr, suggested->left, suggested->top,
                         suggested->right - suggested->left, suggested->bottom - suggested->top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
            return 0;
        }
        case WM_CLOSE:
            // Returning here keeps the window open. Otherwise DefWindowProcW() destroys it, which
            // leads on to the two cases below.
            if (!config_.closable) return 0;
            break;
        case WM_DESTROY:
            // Released while the parent's handle is still valid.
            web_view_.reset();
            break;
        case WM_NCDESTROY: {
            // The handle's last message. Tasks are dropped while hwnd_ still names the window;
            // clearing hwnd_ then keeps the destructor from destroying it twice. The object itself
            // stays in the registry until close_all().
            drop_loop_tasks(hwnd_);
            SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
            hwnd_ = nullptr;
            app_.window_closed();
            return 0;
        }
        default:
            break;
    }
    return DefWindowProcW(hwnd_, message, wparam, lparam);
}

// Minimized, the window shows nothing of its web view: hidden, the web view
// stops painting and slows its timers, which is what the panel costs while
// it sits in the taskbar.
void ShellWindow::follow_show_state(WPARAM size_kind) {
    if (!web_view_) return;
    if (size_kind == SIZE_MINIMIZED) web_view_->set_visible(false);
    // The remaining kinds, SIZE_MAXSHOW and SIZE_MAXHIDE, are about other windows and change
    // nothing.
    if (size_kind == SIZE_RESTORED || size_kind == SIZE_MAXIMIZED) web_view_->set_visible(true);
}

bool register_window_class(const wchar_t* name) {
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof(window_class);
    window_class.style = CS_HREDRAW | CS_VREDRAW;
    window_class.lpfnWndProc = &ShellWindow::window_proc;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // A system colour is given as its index plus one, so that index 0 is not taken for a null
    // brush.
    window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    window_class.lpszClassName = name;
    // The class is not unregistered after a run, so a second run in the same process finds it
    // there and goes on with it.
    return RegisterClassExW(&window_class) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

// The link opener's launch, moved out of the web view's message callback:
// ShellExecuteW may show a prompt of its own and pumps messages, neither of
// which may happen while the runtime waits for the callback to return. The
// page's call is answered as accepted once the launch is queued (the page
// ignores the answer); a URL the system then refuses is simply not opened.
std::function<bool(std::string_view)> launch_from_loop(HWND window,
                                                       std::function<bool(std::string_view)> open) {
    return [window, open = std::move(open)](std::string_view url) {
        // The view need not outlive this call, so the task takes its own copy of the text.
        return post_to_loop(window, [open, url = std::string(url)] { open(url); });
    };
}

// Stops at the first failure. Windows opened before it stay in `app` and are closed with it.
std::optional<shell::ShellError> open_windows(ShellApp& app, const shell::ShellPlan& plan,
                                              const AppContext& context,
                                              const WebViewFactory& make_web_view,
                                              const wchar_t* window_class) {
    for (const WindowConfig& config : context.config.windows) {
        if (!config.create) continue;
        ShellWindow& window = app.add(config);
        // An icon is made for each window because each window destroys its own.
        if (auto error = window.create(window_class, icon_from_rgba(context.default_icon)))
            return error;
        PageSetup page{&context, &config, page_endpoints(plan, context),
                       injected_scripts(context, plan.link_opener.has_value())};
        // An empty endpoint must stay empty: wrapped, it would look callable.
        if (page.endpoints.open_url)
            page.endpoints.open_url = launch_from_loop(window.hwnd(), page.endpoints.open_url);
        FailFn fail = [&app](shell::ShellError error) { app.fail(std::move(error)); };
        if (auto error = window.attach_web_view(make_web_view, page, std::move(fail))) return error;
    }
    return std::nullopt;
}

void run_message_loop() {
    MSG message{};
    // GetMessageW() gives 0 for the quit message and -1 for an error; both end the loop.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        // A thread message has no window, so DispatchMessageW() would deliver it to nobody.
        if (run_if_loop_task(message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

}  // namespace

bool post_to_loop(HWND window, std::function<void()> task) {
    queued_tasks.push_back({window, std::move(task)});
    const BOOL posted = window ? PostMessageW(window, loop_task_message, 0, 0)
                               : PostThreadMessageW(GetCurrentThreadId(), loop_task_message, 0, 0);
    // The last entry is still this task: nothing else runs on the thread between the push and the
    // post.
    if (!posted) queued_tasks.pop_back();
    return posted != FALSE;
}

// With A and C queued for one window and B for another, a call for the first runs A, then C, and
// keeps B. The message posted for C then finds nothing left, which does no harm.
void run_loop_tasks(HWND window) {
    // Taken out first: a task may queue more, which their own message runs.
    std::vector<std::function<void()>> due;
    std::vector<QueuedTask> kept;
    for (QueuedTask& queued : queued_tasks) {
        if (queued.window == window) {
            due.push_back(std::move(queued.task));
        } else {
            kept.push_back(std::move(queued));
        }
    }
    queued_tasks = std::move(kept);
    for (auto& task : due) {
        // Calling an empty std::function would throw.
        if (task) task();
    }
}

void drop_loop_tasks(HWND window) {
    std::erase_if(queued_tasks,
                  [window](const QueuedTask& queued) { return queued.window == window; });
}

bool run_if_loop_task(const MSG& message) {
    // Messages addressed to a window go through window_proc() instead.
    if (message.hwnd != nullptr || message.message != loop_task_message) return false;
    run_loop_tasks(nullptr);
    return true;
}

BridgeEndpoints page_endpoints(const shell::ShellPlan& plan, const AppContext& context) {
    return shell::Builder::endpoints_for(plan, std::string(app_origin), context, parse_uri_scheme);
}

std::string win32_error_text(DWORD code) {
    // A call that fails without setting an error leaves 0, whose system text
    // ("The operation completed successfully", "Success" under Wine) would
    // read as the opposite of what happened.
    if (code == ERROR_SUCCESS) return "the system gave no reason (error code 0)";
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string message = length ? to_utf8(std::wstring_view(text, length)) : std::string();
    LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                                message.back() == ' ' || message.back() == '.'))
        message.pop_back();
    if (message.empty()) message = "error " + std::to_string(code);
    return message;
}

std::optional<shell::ShellError> run_win32_shell(shell::ShellPlan plan, AppContext context,
                                                 const WebViewFactory& make_web_view) {
    // Declared before `app`, so that COM is uninitialised after the windows are gone on every way
    // out, an exception included.
    const ComApartment apartment;
    if (FAILED(apartment.result()))
        return shell::ShellError{"failed to initialise COM on the event-loop thread"};
    // The event loop is being created: DPI awareness before any window.
    make_process_dpi_aware();

    // The first definition names the class for all windows, even if that definition is not itself
    // created.
    const WindowConfig* first =
        context.config.windows.empty() ? nullptr : &context.config.windows.front();
    const std::wstring class_name = first && first->window_classname
                                        ? to_wide(*first->window_classname)
                                        : std::wstring(default_window_class);
    if (!register_window_class(class_name.c_str()))
        return shell::ShellError{"failed to register the window class: " +
                                 win32_error_text(GetLastError())};

    ShellApp app;
    std::optional<shell::ShellError> result =
        open_windows(app, plan, context, make_web_view, class_name.c_str());
    // A web view may have reported a failure through its callback while the windows were being
    // opened; the loop is then not entered.
    if (!result && !app.shell_error()) {
        // Throws on a setup failure; `app` then closes its windows on the way out.
        if (plan.setup) plan.setup(app);
        run_message_loop();
        // Comes before the look at shell_error(), so an exception wins when both kinds were
        // recorded.
        app.rethrow_failure();
    }
    if (!result) result = app.shell_error();
    app.close_all();
    return result;
}

}  // namespace qm::wv2
