// The Windows window control against the real user32, under Wine on a real
// desktop (Xvfb + openbox, started by scripts/with-desktop). The backend
// contract (tests/platform/contract) runs here through the fixture at the
// end, on windows of other programs (win32_client_window.cpp). Beside it,
// what is particular to user32, on real top-level windows of this process
// (which the panel's own window is too) or of a program that stops
// answering: a lone surrogate in a title, a window destroyed between the
// snap's calls, a hung program, and every monitor of a desktop with one at
// negative coordinates. Where each window ends up is read back with
// GetWindowRect and IsZoomed and compared with what snap_layout gives on the
// work area that user32 reports for its monitor.
#include <windows.h>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "backend_contract.h"
#include "command_call.h"
#include "platform.h"
#include "snap_layout.h"
#include "system_user32.h"
#include "user32_window_control.h"

namespace qm::win32 {
namespace {

namespace contract = qm::contract;

constexpr std::int32_t gap = 6;

LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
    return DefWindowProcW(window, message, w, l);
}

const wchar_t* window_class() {
    static const wchar_t* name = [] {
        WNDCLASSW c{};
        c.lpfnWndProc = window_procedure;
        c.hInstance = GetModuleHandleW(nullptr);
        c.lpszClassName = L"QuiltmarkDesktopTest";
        c.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
        RegisterClassW(&c);
        return L"QuiltmarkDesktopTest";
    }();
    return name;
}

void pump() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

template <typename Done>
bool wait_until(Done done, DWORD timeout_ms = 3000) {
    const DWORD start = GetTickCount();
    for (;;) {
        pump();
        if (done()) return true;
        if (GetTickCount() - start > timeout_ms) return false;
        Sleep(1);
    }
}

struct WindowDeleter {
    void operator()(HWND__* window) const {
        if (IsWindow(window)) DestroyWindow(window);
    }
};
using OwnedWindow = std::unique_ptr<HWND__, WindowDeleter>;

OwnedWindow make_window(const std::u16string& title) {
    HWND window = CreateWindowExW(
        0, window_class(), reinterpret_cast<const wchar_t*>(title.c_str()), WS_OVERLAPPEDWINDOW,
        150, 120, 420, 300, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);
    return OwnedWindow(window);
}

// In front, and left alone by the window manager: under Wine the X window
// manager places a new window asynchronously, and its answer, arriving after
// a snap, would move the window again (seen as a snap landing 1 px off). A
// rectangle that has not changed for still_ms is taken as placed.
constexpr DWORD still_ms = 150;

bool bring_to_foreground(HWND window) {
    const bool in_front = wait_until([&] {
        if (GetForegroundWindow() == window) return true;
        SetForegroundWindow(window);
        return false;
    });
    if (!in_front) return false;
    RECT last{};
    GetWindowRect(window, &last);
    DWORD still_since = GetTickCount();
    return wait_until([&] {
        RECT now{};
        GetWindowRect(window, &now);
        if (!EqualRect(&now, &last)) {
            last = now;
            still_since = GetTickCount();
        }
        return GetTickCount() - still_since >= still_ms;
    });
}

WorkArea work_area_of(HWND window) {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &info);
    return {info.rcWork.left, info.rcWork.top, info.rcWork.right, info.rcWork.bottom};
}

SnapRect window_rect(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

std::string describe(const SnapRect& r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
           std::to_string(r.height);
}

// A title that is not well-formed UTF-16 (a lone surrogate, which only
// UTF-16 titles can hold) reads with the replacement character in its place.
TEST(User32Desktop, ALoneSurrogateInATitleReadsAsTheReplacement) {
    std::unique_ptr<WindowControl> control = make_window_control();
    OwnedWindow owned = make_window(std::u16string(u"lone ") + char16_t{0xD83D} + u" half");
    ASSERT_TRUE(bring_to_foreground(owned.get()));
    EXPECT_EQ(active_window_text(control->foreground_window_title()), "lone \xEF\xBF\xBD half");
}

// The real user32, with the window destroyed right after it was taken as the
// foreground window: every later call meets a handle that is gone.
class DestroyingUser32 : public SystemUser32 {
  public:
    std::vector<std::uint32_t> errors;

    WindowHandle get_foreground_window() override {
        WindowHandle window = SystemUser32::get_foreground_window();
        if (window != nullptr) DestroyWindow(static_cast<HWND>(window));
        return window;
    }
    std::uint32_t get_last_error() override {
        errors.push_back(SystemUser32::get_last_error());
        return errors.back();
    }
};

TEST(User32Desktop, WindowDestroyedMidSnapIsAbsorbed) {
    for (std::string_view action : {"left-half", "maximize", "center-third", "bogus"}) {
        SCOPED_TRACE(std::string(action));
        OwnedWindow owned = make_window(u"Doomed");
        ASSERT_TRUE(bring_to_foreground(owned.get()));
        auto api = std::make_unique<DestroyingUser32>();
        DestroyingUser32* seen = api.get();
        User32WindowControl control(std::move(api));
        control.snap_foreground_window(parse_snap_action(action), gap);
        EXPECT_FALSE(IsWindow(owned.get()));
        if (action == "left-half" || action == "center-third") {
            // SetWindowPos failed, and its error was read and dropped.
            EXPECT_EQ(seen->errors, std::vector<std::uint32_t>{ERROR_INVALID_WINDOW_HANDLE});
        } else {
            EXPECT_TRUE(seen->errors.empty());
        }
    }
    OwnedWindow owned = make_window(u"Doomed title");
    ASSERT_TRUE(bring_to_foreground(owned.get()));
    User32WindowControl control(std::make_unique<DestroyingUser32>());
    EXPECT_EQ(active_window_text(control.foreground_window_title()), no_active_window);
}

// A program that stops answering when asked (hung_window.cpp), with its
// window in front.
class HungProgram {
  public:
    explicit HungProgram(const std::wstring& title) : title_(title) {
        const std::wstring tag = std::to_wstring(GetCurrentProcessId());
        const std::wstring names[3] = {L"qm-hang-" + tag, L"qm-hanging-" + tag,
                                       L"qm-resume-" + tag};
        hang_ = CreateEventW(nullptr, FALSE, FALSE, names[0].c_str());
        hanging_ = CreateEventW(nullptr, FALSE, FALSE, names[1].c_str());
        resume_ = CreateEventW(nullptr, FALSE, FALSE, names[2].c_str());
        wchar_t self[MAX_PATH] = {};
        GetModuleFileNameW(nullptr, self, MAX_PATH);
        std::wstring exe = self;
        exe = exe.substr(0, exe.rfind(L'\\') + 1) + L"hung_window.exe";
        std::wstring command =
            L"\"" + exe + L"\" \"" + title + L"\" " + names[0] + L" " + names[1] + L" " + names[2];
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        if (CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                           nullptr, &startup, &process_)) {
            CloseHandle(process_.hThread);
        }
    }
    HungProgram(const HungProgram&) = delete;
    HungProgram& operator=(const HungProgram&) = delete;
    ~HungProgram() {
        resume();
        if (HWND w = window()) PostMessageW(w, WM_CLOSE, 0, 0);
        if (process_.hProcess) {
            if (WaitForSingleObject(process_.hProcess, 5000) != WAIT_OBJECT_0)
                TerminateProcess(process_.hProcess, 1);
            CloseHandle(process_.hProcess);
        }
        for (HANDLE event : {hang_, hanging_, resume_}) CloseHandle(event);
    }

    HWND window() const { return FindWindowW(L"QuiltmarkHungWindow", title_.c_str()); }
    // Its thread stops handling messages; true once it has.
    bool hang() {
        SetEvent(hang_);
        return WaitForSingleObject(hanging_, 10000) == WAIT_OBJECT_0;
    }
    void resume() { SetEvent(resume_); }
    HANDLE resume_event() const { return resume_; }

  private:
    std::wstring title_;
    HANDLE hang_ = nullptr;
    HANDLE hanging_ = nullptr;
    HANDLE resume_ = nullptr;
    PROCESS_INFORMATION process_{};
};

// Lets the hung program answer again after `ms`, unless stopped first, so
// that a call that waits for it ends and fails the test instead of hanging it.
class Watchdog {
  public:
    Watchdog(HANDLE resume, DWORD ms)
        : done_(CreateEventW(nullptr, TRUE, FALSE, nullptr)), thread_([this, resume, ms] {
              if (WaitForSingleObject(done_, ms) == WAIT_TIMEOUT) {
                  fired_ = true;
                  SetEvent(resume);
              }
          }) {}
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;
    ~Watchdog() { stop(); }
    // True when the program had to be let go.
    bool stop() {
        SetEvent(done_);
        if (thread_.joinable()) thread_.join();
        CloseHandle(std::exchange(done_, nullptr));
        return fired_;
    }

  private:
    HANDLE done_;
    std::atomic<bool> fired_{false};
    std::thread thread_;
};

// One page call through the program's command handler; its answer.
Json page_call(const CommandHandlerFn& handler, const std::string& name, const Json& args) {
    Json answer = "unanswered";
    CommandCall call{name, args, Responder([&answer](bool ok, const Json& value) {
                         answer = ok ? value : Json{{"rejected", value}};
                     })};
    handler(call);
    return answer;
}

// Another program's window whose thread has stopped answering: a snap is
// posted to it, so the panel answers at once, the snap and the page's next
// call alike, and the window takes its place once the program answers again.
// (A snap that waited for it would hold the panel for as long as the program
// hangs: the watchdog lets the program go after 5 s.)
TEST(User32Desktop, AHungProgramsWindowDoesNotHoldThePanel) {
    HungProgram program(L"Not answering");
    ASSERT_TRUE(wait_until([&] { return program.window() != nullptr; }, 10000));
    HWND window = program.window();
    ASSERT_TRUE(bring_to_foreground(window));
    const WorkArea area = work_area_of(window);
    const CommandHandlerFn handler = make_window_command_handler();
    const SnapRect left_half = snap_layout(SnapAction::left_half, area, gap).rect;
    const struct {
        const char* action;
        std::function<bool()> done;
    } steps[] = {
        {"left-half", [&] { return window_rect(window) == left_half; }},
        {"maximize", [&] { return IsZoomed(window) != 0; }},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.action);
        ASSERT_TRUE(program.hang());
        Watchdog watchdog(program.resume_event(), 5000);
        EXPECT_EQ(page_call(handler, "snap_window", {{"action", step.action}}), Json(nullptr));
        EXPECT_EQ(page_call(handler, "get_active_window", Json::object()), "Not answering");
        EXPECT_FALSE(watchdog.stop()) << "the panel waited for the program that hangs";
        program.resume();
        EXPECT_TRUE(wait_until(step.done, 5000)) << "window at " << describe(window_rect(window));
    }
}

std::vector<MONITORINFO> all_monitors() {
    std::vector<MONITORINFO> found;
    EnumDisplayMonitors(
        nullptr, nullptr,
        [](HMONITOR monitor, HDC, LPRECT, LPARAM list) -> BOOL {
            MONITORINFO info{};
            info.cbSize = sizeof info;
            GetMonitorInfoW(monitor, &info);
            reinterpret_cast<std::vector<MONITORINFO>*>(list)->push_back(info);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// Runs only on the two-monitor desktop whose primary monitor is the right
// one (with-desktop --two-monitors-right-primary): the left monitor then lies
// at negative coordinates. A window on each monitor is snapped within that
// monitor's work area.
TEST(User32Desktop, EveryMonitor) {
    const std::vector<MONITORINFO> monitors = all_monitors();
    ASSERT_EQ(monitors.size(), 2u) << "needs the two-monitor desktop";
    std::unique_ptr<WindowControl> control = make_window_control();
    bool saw_negative = false;
    for (const MONITORINFO& monitor : monitors) {
        const RECT& work = monitor.rcWork;
        SCOPED_TRACE("work area " + std::to_string(work.left) + "," + std::to_string(work.top) +
                     " to " + std::to_string(work.right) + "," + std::to_string(work.bottom));
        saw_negative = saw_negative || work.left < 0;
        OwnedWindow owned = make_window(u"On every monitor");
        HWND window = owned.get();
        SetWindowPos(window, nullptr, work.left + 100, work.top + 100, 400, 300,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        ASSERT_TRUE(bring_to_foreground(window));
        const WorkArea area = work_area_of(window);
        ASSERT_EQ(area, (WorkArea{work.left, work.top, work.right, work.bottom}));

        for (const auto& [action, name, region] : snap_actions) {
            SCOPED_TRACE(std::string(name));
            if (action == SnapAction::maximize) continue;  // its own test; nothing monitor-specific
            control->snap_foreground_window(action, gap);
            const SnapRect target = snap_layout(action, area, gap).rect;
            EXPECT_TRUE(wait_until([&] { return window_rect(window) == target; }))
                << "target " << describe(target) << ", window at " << describe(window_rect(window));
        }
    }
    EXPECT_TRUE(saw_negative) << "no monitor at negative coordinates";
}

// ---------------------------------------------------------------------------
// The backend contract (tests/platform/contract) on user32: its windows are
// those of win32_client_window.exe, one program each, read back here with
// GetWindowRect, IsZoomed and the monitor's work area as user32 reports them,
// and maximized as the window's own title-bar button does (SC_MAXIMIZE).
// A maximized window is placed without being restored: it stays maximized.

std::wstring wide(const std::string& utf8) {
    const int units =
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(units), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), units);
    return out;
}

std::wstring beside_this_program(const wchar_t* name) {
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    const std::wstring path = self;
    return path.substr(0, path.rfind(L'\\') + 1) + name;
}

class User32ContractWindow final : public contract::ContractWindow {
  public:
    User32ContractWindow(const std::string& title, contract::Shape shape) : title_(wide(title)) {
        const std::wstring exe = beside_this_program(L"win32_client_window.exe");
        std::wstring command = L"\"" + exe + L"\" \"" + title_ + L"\"";
        if (shape == contract::Shape::fixed_size) command += L" fixed";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        if (CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                           nullptr, &startup, &process_)) {
            CloseHandle(process_.hThread);
        }
        wait_until([&] { return (window_ = find()) != nullptr; }, 10000);
    }
    User32ContractWindow(const User32ContractWindow&) = delete;
    User32ContractWindow& operator=(const User32ContractWindow&) = delete;
    ~User32ContractWindow() override { close(); }

    bool shown() const { return window_ != nullptr; }

    bool activate() override { return bring_to_foreground(window_); }

    std::optional<contract::Seen> seen() override {
        if (!IsWindow(window_) || GetForegroundWindow() != window_) return std::nullopt;
        return contract::Seen{window_rect(window_), work_area_of(window_), IsZoomed(window_) != 0};
    }

    void maximize_natively() override { PostMessageW(window_, WM_SYSCOMMAND, SC_MAXIMIZE, 0); }
    void restore_natively() override { PostMessageW(window_, WM_SYSCOMMAND, SC_RESTORE, 0); }

    void close() override {
        if (process_.hProcess == nullptr) return;
        TerminateProcess(process_.hProcess, 1);
        WaitForSingleObject(process_.hProcess, 5000);
        CloseHandle(std::exchange(process_.hProcess, nullptr));
    }

  private:
    HWND find() const { return FindWindowW(L"QuiltmarkClientWindow", title_.c_str()); }

    std::wstring title_;
    PROCESS_INFORMATION process_{};
    HWND window_ = nullptr;
};

class User32ContractDesktop final : public contract::ContractDesktop {
  public:
    std::unique_ptr<contract::ContractWindow> open(const std::string& title,
                                                   contract::Shape shape) override {
        auto window = std::make_unique<User32ContractWindow>(title, shape);
        if (!window->shown()) return nullptr;
        return window;
    }
    void pump() override { win32::pump(); }
    // As bring_to_foreground takes a window as placed.
    std::chrono::milliseconds settle_time() const override {
        return std::chrono::milliseconds(still_ms);
    }
    contract::BackendRules rules() const override {
        contract::BackendRules rules;
        rules.placement_keeps_maximized = true;
        return rules;
    }
};

using contract::BackendContract;

INSTANTIATE_TEST_SUITE_P(Windows, BackendContract,
                         ::testing::Values(contract::ContractBackend{
                             "Native", [] { return std::make_unique<User32ContractDesktop>(); }}),
                         contract::contract_backend_name);

}  // namespace
}  // namespace qm::win32
