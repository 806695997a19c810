// The Windows window control against the real user32, under Wine on a real
// desktop (Xvfb + openbox, started by scripts/with-desktop). Real top-level windows
// of this process are brought to the foreground and snapped; where each one
// ends up is read back with GetWindowRect and IsZoomed and compared with what
// snap_layout gives on the work area that user32 reports for its monitor.
#include <windows.h>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "command_call.h"
#include "platform.h"
#include "snap_layout.h"
#include "system_user32.h"
#include "user32_window_control.h"

namespace qm::win32 {
namespace {

constexpr std::int32_t gap = 6;

// Every action of the core's table, maximize last: the product places a
// maximized window without restoring it first, and that case has a test of
// its own below.
std::vector<SnapActionRow> actions_maximize_last() {
    std::vector<SnapActionRow> out(snap_actions.begin() + 1, snap_actions.end());
    out.push_back(snap_actions.front());
    return out;
}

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
// rectangle that has not changed for 150 ms is taken as placed.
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
        return GetTickCount() - still_since >= 150;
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

struct TitleCase {
    const char* label;
    std::u16string title;
    std::string expected;
};

std::vector<TitleCase> title_cases() {
    return {
        {"non-BMP character", u"Snap \U0001F600 me", "Snap \xF0\x9F\x98\x80 me"},
        {"lone surrogate", std::u16string(u"lone ") + char16_t{0xD83D} + u" half",
         "lone \xEF\xBF\xBD half"},
        {"300 units", std::u16string(300, u'w'), std::string(255, 'w')},
    };
}

TEST(User32Desktop, TitlesAndEveryActionOnRealWindows) {
    std::unique_ptr<WindowControl> control = make_window_control();
    for (const auto& c : title_cases()) {
        SCOPED_TRACE(c.label);
        OwnedWindow owned = make_window(c.title);
        HWND window = owned.get();
        ASSERT_TRUE(bring_to_foreground(window)) << "could not bring the window to the front";
        EXPECT_EQ(active_window_text(control->foreground_window_title()), c.expected);

        const WorkArea area = work_area_of(window);
        for (const auto& [action, name, region] : actions_maximize_last()) {
            SCOPED_TRACE(std::string(name));
            control->snap_foreground_window(action, gap);
            if (action == SnapAction::maximize) {
                EXPECT_TRUE(wait_until([&] { return IsZoomed(window) != 0; }));
                continue;
            }
            const SnapRect target = snap_layout(action, area, gap).rect;
            EXPECT_TRUE(wait_until([&] { return window_rect(window) == target; }))
                << "target " << describe(target) << ", window at " << describe(window_rect(window));
            EXPECT_EQ(GetForegroundWindow(), window);
        }
    }
}

// No restore step: a maximized window is placed as it is, with one
// SetWindowPos, and stays flagged as maximized (a restore would clear that).
// Where it ends up is the system's matter: Windows moves it to the rectangle;
// Wine on an X window manager leaves it maximized where it is, since X window
// managers do not move maximized windows. So only the flag is checked here;
// the call itself is checked by the recorded test.
TEST(User32Desktop, MaximizedWindowIsPlacedWithoutRestore) {
    std::unique_ptr<WindowControl> control = make_window_control();
    OwnedWindow owned = make_window(u"Maximized first");
    HWND window = owned.get();
    ASSERT_TRUE(bring_to_foreground(window));
    control->snap_foreground_window(SnapAction::maximize, gap);
    ASSERT_TRUE(wait_until([&] { return IsZoomed(window) != 0; }));

    control->snap_foreground_window(SnapAction::right_half, gap);
    wait_until([] { return false; }, 100);
    EXPECT_TRUE(IsZoomed(window));
    EXPECT_EQ(GetForegroundWindow(), window);
}

TEST(User32Desktop, UnknownActionMovesNothing) {
    std::unique_ptr<WindowControl> control = make_window_control();
    OwnedWindow owned = make_window(u"Stays put");
    ASSERT_TRUE(bring_to_foreground(owned.get()));
    const SnapRect before = window_rect(owned.get());
    for (std::string_view text : {"", "Left-half", "left-half ", "maximise"}) {
        control->snap_foreground_window(parse_snap_action(text), gap);
    }
    wait_until([] { return false; }, 200);
    EXPECT_EQ(window_rect(owned.get()), before);
    EXPECT_FALSE(IsZoomed(owned.get()));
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

}  // namespace
}  // namespace qm::win32
