// The Windows window control against a recording user32: which functions it
// calls, in which order, with which arguments, and what it makes of their
// answers. The same code runs against the real user32 in
// win32_desktop_test.cpp; this one also runs natively and under the
// sanitizers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "user32_window_control.h"

namespace qm::win32 {
namespace {

// Made-up handle values: the recorder only compares them, so no real window or monitor has to
// stand behind them.
WindowHandle const window_handle = reinterpret_cast<WindowHandle>(std::uintptr_t{0x1234});
MonitorHandle const monitor_handle = reinterpret_cast<MonitorHandle>(std::uintptr_t{0x777});

// Turns a handle into a fixed word for the log. A handle that is neither of the two known ones
// becomes "?", so a call made with the wrong handle shows up as a mismatch in the expected text.
std::string name_of(const void* handle) {
    if (handle == nullptr) return "null";
    if (handle == window_handle) return "hwnd";
    if (handle == monitor_handle) return "hmon";
    return "?";
}

// Plays the desktop: a scripted foreground window, title and monitor, and a
// log line per call in the shape "Function(arguments)".
class RecordingUser32 : public User32 {
  public:
    WindowHandle foreground = window_handle;
    std::u16string title;
    std::optional<int> reported_count;  // what GetWindowTextW answers, if not the real count
    // Edges, not a size: left, top, right, bottom, as left_monitor shows with a left of -1366 and
    // a right of 0.
    Edges work{0, 0, 1920, 1040};
    // Whether the record is written and what the call answers are set separately, so a case can
    // play a failure that leaves the record alone or one that has already filled it.
    bool monitor_info_fills = true;
    int monitor_info_result = 1;
    int set_window_pos_result = 1;
    // The thread that owns the window (0: the window is gone) and this one.
    std::uint32_t window_thread = 42;
    std::uint32_t current_thread = 7;
    // In call order and not cleared between calls, so a test that compares the whole log needs a
    // fresh recorder.
    std::vector<std::string> calls;

    WindowHandle get_foreground_window() override {
        calls.emplace_back("GetForegroundWindow()");
        return foreground;
    }

    int get_window_text(WindowHandle window, char16_t* buffer, int max_count) override {
        // Has to look before the copy below overwrites the buffer. It reads all max_count units,
        // so the caller must hand over that much initialized memory.
        const bool zeroed =
            std::all_of(buffer, buffer + max_count, [](char16_t u) { return u == 0; });
        calls.push_back("GetWindowTextW(" + name_of(window) + "," + std::to_string(max_count) +
                        (zeroed ? ",zeroed)" : ",dirty)"));
        // GetWindowTextW copies at most max_count - 1 units and a zero.
        const auto copied = std::min(title.size(), static_cast<std::size_t>(max_count - 1));
        // Counts UTF-16 units, not characters: with max_count 256, a title of 300 units gives 255,
        // and a surrogate pair at units 255 and 256 loses its second half. max_count must be at
        // least 1, as max_count - 1 becomes an unsigned size.
        std::copy_n(title.begin(), copied, buffer);
        buffer[copied] = 0;
        // A scripted count changes only the answer; the buffer still holds the real title, so the
        // two can disagree on purpose.
        return reported_count.value_or(static_cast<int>(copied));
    }

    int show_window(WindowHandle window, int command) override {
        calls.push_back("ShowWindow(" + name_of(window) + "," + std::to_string(command) + ")");
        return 1;
    }

    int show_window_async(WindowHandle window, int command) override {
        calls.push_back("ShowWindowAsync(" + name_of(window) + "," + std::to_string(command) + ")");
        return 1;
    }

    std::uint32_t get_window_thread(WindowHandle window) override {
        calls.push_back("GetWindowThreadProcessId(" + name_of(window) + ")");
        // The same answer for whatever handle is passed; 0 stands for a window that no longer
        // exists.
        return window_thread;
    }

    std::uint32_t get_current_thread_id() override {
        calls.emplace_back("GetCurrentThreadId()");
        return current_thread;
    }

    MonitorHandle monitor_from_window(WindowHandle window, std::uint32_t flags) override {
        calls.push_back("MonitorFromWindow(" + name_of(window) + "," + std::to_string(flags) + ")");
        return monitor_handle;
    }

    int get_monitor_info(MonitorHandle monitor, MonitorInfo* info) override {
        // Checks all fields but cb_size, which the caller has to fill in, and does so before work
        // is written below.
        const bool fresh = info->monitor == Edges{} && info->work == Edges{} && info->flags == 0;
        calls.push_back("GetMonitorInfoW(" + name_of(monitor) + ",cbSize=" +
                        std::to_string(info->cb_size) + (fresh ? ",zeroed)" : ",dirty)"));
        // Only the work area is filled in; monitor and flags stay as the caller left them.
        if (monitor_info_fills) info->work = work;
        return monitor_info_result;
    }

    int set_window_pos(WindowHandle window, WindowHandle insert_after, int x, int y, int width,
                       int height, std::uint32_t flags) override {
        char text[160];
        // The temporary strings from name_of live until the end of this statement, so their
        // c_str() pointers hold for the whole call.
        std::snprintf(text, sizeof text, "SetWindowPos(%s,%s,%d,%d,%d,%d,0x%x)",
                      name_of(window).c_str(), name_of(insert_after).c_str(), x, y, width, height,
                      flags);
        calls.emplace_back(text);
        return set_window_pos_result;
    }

    std::uint32_t get_last_error() override {
        // Logged like the rest, so the expected lists also settle when the error is read: after a
        // failed placement, and not after a successful one.
        calls.emplace_back("GetLastError()");
        return 1400;  // ERROR_INVALID_WINDOW_HANDLE
    }
};

struct Fixture {
    // Not owned: it points at the recorder that control holds, and is valid only as long as
    // control is.
    RecordingUser32* user32;
    User32WindowControl control;

    Fixture() : Fixture(std::make_unique<RecordingUser32>()) {}
    // Relies on user32 being declared before control: members are initialized in declaration
    // order, so the pointer is taken before api is moved from. With the two swapped, user32 would
    // be null.
    explicit Fixture(std::unique_ptr<RecordingUser32> api)
        : user32(api.get()), control(std::move(api)) {}
};

using Calls = std::vector<std::string>;

const std::string get_foreground = "GetForegroundWindow()";
// 2 is MONITOR_DEFAULTTONEAREST, which gives the nearest monitor even for a window that lies on
// none.
const std::string query_monitor = "MonitorFromWindow(hwnd,2)";
// 40 is the size of MONITORINFO: 4 bytes for cbSize, 16 for each of the two rectangles and 4 for
// the flags.
const std::string read_monitor = "GetMonitorInfoW(hmon,cbSize=40,zeroed)";
const std::string window_thread = "GetWindowThreadProcessId(hwnd)";
const std::string this_thread = "GetCurrentThreadId()";

struct SnapCase {
    const char* label;
    // Kept as text and run through parse_snap_action, so that unknown, empty and wrongly
    // capitalized names can be cases too.
    std::string action;
    std::int32_t gap;
    // Set up the recording desktop for the case.
    void (*arrange)(RecordingUser32&);
    // The complete log: an extra, missing or reordered call fails the case.
    Calls expected;
};

void as_is(RecordingUser32&) {}
void no_foreground(RecordingUser32& u) {
    u.foreground = nullptr;
}
void placement_fails(RecordingUser32& u) {
    u.set_window_pos_result = 0;
}
void monitor_query_fails(RecordingUser32& u) {
    // The record stays zeroed, so the left half is worked out on an area of no width and comes to
    // -3 with a gap of 6. The case pins that this width is passed on as it is.
    u.monitor_info_fills = false;
    u.monitor_info_result = 0;
}
void monitor_query_fails_after_writing(RecordingUser32& u) {
    // Answers failure but has filled in the work area, so the snap lands as on a good query: 957
    // wide on 1920.
    u.monitor_info_result = 0;
}
void left_monitor(RecordingUser32& u) {
    // A monitor 1366 wide that ends at x = 0. Its right third is expected at -453 with width 452,
    // so its right edge is at -1.
    u.work = {-1366, 0, 0, 728};
}
void own_window(RecordingUser32& u) {
    // Equal thread ids select the direct calls: ShowWindow in place of ShowWindowAsync, and
    // SetWindowPos without the 0x4000 bit (SWP_ASYNCWINDOWPOS).
    u.window_thread = u.current_thread;
}
void window_gone(RecordingUser32& u) {
    // Thread 0 differs from this thread's 7, so the snap takes the posted path, and the placement
    // then fails.
    u.window_thread = 0;
    u.set_window_pos_result = 0;
}

TEST(User32WindowControl, SnapMakesExactlyTheseCalls) {
    // With a gap of 6 on a width of 1920, the left half covers 0 to 957 and the right half 963 to
    // 1920, which leaves 6 between them. The two right-half cases differ only in the thread that
    // owns the window, and their flags only in 0x4000.
    const std::vector<SnapCase> cases = {
        {"no foreground window: nothing after the first call",
         "left-half",
         6,
         no_foreground,
         {get_foreground}},
        {"no foreground window, maximize", "maximize", 6, no_foreground, {get_foreground}},
        {"maximize another thread's window: posted, ShowWindowAsync(3)",
         "maximize",
         6,
         as_is,
         {get_foreground, window_thread, this_thread, "ShowWindowAsync(hwnd,3)"}},
        {"maximize the panel's own window: ShowWindow(3)",
         "maximize",
         6,
         own_window,
         {get_foreground, window_thread, this_thread, "ShowWindow(hwnd,3)"}},
        {"unknown action: monitor queried, nothing placed",
         "Left-half",
         6,
         as_is,
         {get_foreground, query_monitor, read_monitor}},
        {"empty action", "", 6, as_is, {get_foreground, query_monitor, read_monitor}},
        {"right-half on 0,0,1920,1040, another thread's window: posted",
         "right-half",
         6,
         as_is,
         {get_foreground, query_monitor, read_monitor, window_thread, this_thread,
          "SetWindowPos(hwnd,null,963,0,957,1040,0x4040)"}},
        {"right-half on the panel's own window: at once",
         "right-half",
         6,
         own_window,
         {get_foreground, query_monitor, read_monitor, window_thread, this_thread,
          "SetWindowPos(hwnd,null,963,0,957,1040,0x40)"}},
        {"the gap is the caller's",
         "center-third",
         0,
         as_is,
         {get_foreground, query_monitor, read_monitor, window_thread, this_thread,
          "SetWindowPos(hwnd,null,640,0,640,1040,0x4040)"}},
        {"a monitor left of the primary",
         "right-third",
         6,
         left_monitor,
         {get_foreground, query_monitor, read_monitor, window_thread, this_thread,
          "SetWindowPos(hwnd,null,-453,0,452,728,0x4040)"}},
        {"failed monitor query: the zero work area is used",
         "left-half",
         6,
         monitor_query_fails,
         {get_foreground, query_monitor, read_monitor, window_thread, this_thread,
          "SetWindowPos(hwnd,null,0,0,-3,0,0x4040)"}},
        {"failed monitor query: the record is read anyway",
         "left-half",
         6,
         monitor_query_fails_after_writing,
         {get_foreground, query_monitor, read_monitor, window_thread, this_thread,
          "SetWindowPos(hwnd,null,0,0,957,1040,0x4040)"}},
        {"failed placement: the error is read and dropped",
         "bottom-right",
         6,
         placement_fails,
         {get_foreground, query_monitor, read_monitor, window_thread, this_thread,
          "SetWindowPos(hwnd,null,963,523,957,517,0x4040)", "GetLastError()"}},
        {"the window gone before the placement: no thread, posted, failed",
         "top-half",
         6,
         window_gone,
         {get_foreground, query_monitor, read_monitor, window_thread, this_thread,
          "SetWindowPos(hwnd,null,0,0,1920,517,0x4040)", "GetLastError()"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // New for each case, so the log starts empty and no arrangement carries over.
        Fixture f;
        c.arrange(*f.user32);
        f.control.snap_foreground_window(parse_snap_action(c.action), c.gap);
        EXPECT_EQ(f.user32->calls, c.expected);
    }
}

struct TitleCase {
    const char* label;
    std::u16string title;
    std::string expected;
};

TEST(User32WindowControl, TitleReadConvertsWhatTheBufferHolds) {
    // The two lengths sit on either side of the limit: a buffer of 256 units has room for 255 and
    // the terminator.
    const std::u16string units_300(300, u'x');
    const std::u16string units_255(255, u'y');
    // EF BF BD is U+FFFD in UTF-8. In the first lone-surrogate case the "b" is a literal of its
    // own because a hex escape takes in every hex digit that follows, and b is one.
    const std::vector<TitleCase> cases = {
        {"non-BMP character", u"Snap \U0001F600 me", "Snap \xF0\x9F\x98\x80 me"},
        {"lone high surrogate inside", std::u16string(u"a") + char16_t{0xD800} + u"b",
         "a\xEF\xBF\xBD"
         "b"},
        {"lone low surrogate at the end", std::u16string(u"ab") + char16_t{0xDC00},
         "ab\xEF\xBF\xBD"},
        {"255 units come back whole", units_255, std::string(255, 'y')},
        {"300 units come back as the first 255", units_300, std::string(255, 'x')},
        {"a pair cut at unit 255 ends in U+FFFD", std::u16string(254, u'z') + u"\U0001F600",
         std::string(254, 'z') + "\xEF\xBF\xBD"},
        {"blanks stay blanks", u"   ", "   "},
        {"empty title", u"", std::string(no_active_window)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Fixture f;
        f.user32->title = c.title;
        EXPECT_EQ(active_window_text(f.control.foreground_window_title()), c.expected);
        // The parentheses around Calls{...} keep the macro from splitting its argument at the
        // comma between the braces. The log also shows that one read is enough and that the buffer
        // arrives zeroed.
        EXPECT_EQ(f.user32->calls, (Calls{get_foreground, "GetWindowTextW(hwnd,256,zeroed)"}));
    }
}

TEST(User32WindowControl, TitleReadWithoutForegroundWindowStopsAtOnce) {
    Fixture f;
    f.user32->foreground = nullptr;
    EXPECT_EQ(active_window_text(f.control.foreground_window_title()), no_active_window);
    // No title is asked for once the foreground window is null.
    EXPECT_EQ(f.user32->calls, Calls{get_foreground});
}

// Exactly `count` units are converted, not up to the terminator: a count
// below the text's length cuts it, and a count of 0 means no title even when
// the buffer holds text.
TEST(User32WindowControl, TitleReadTakesTheCountAsGiven) {
    Fixture f;
    f.user32->title = u"abcdef";
    f.user32->reported_count = 3;
    EXPECT_EQ(active_window_text(f.control.foreground_window_title()), "abc");
    // The buffer is filled with "abcdef" again on this read, so only the count can be what makes
    // the title absent.
    f.user32->reported_count = 0;
    EXPECT_EQ(active_window_text(f.control.foreground_window_title()), no_active_window);
    // The 6 letters are followed by 250 zeros, which come through as characters of the result: 6 +
    // 250 = 256.
    f.user32->reported_count = 256;  // the whole buffer, zeros included: still inside it
    EXPECT_EQ(active_window_text(f.control.foreground_window_title()),
              std::string("abcdef") + std::string(250, '\0'));
}

#if GTEST_HAS_DEATH_TEST && !defined(_WIN32)
// A count beyond the buffer would read outside it: the program stops with
// the status of a fatal error instead. (Not under Wine, where death tests
// would have to start a second Windows process.)
TEST(User32WindowControlDeathTest, CountBeyondTheBufferIsFatal) {
    // 257 is the first count past the 256 units, 100000 is far past them, and -1 is below the
    // range.
    for (int count : {257, 100000, -1}) {
        SCOPED_TRACE(count);
        Fixture f;
        f.user32->title = u"abc";
        f.user32->reported_count = count;
        // The statement runs in a child process, so the exit with status 101 does not end the test
        // program and the loop goes on to the next count. The pattern is matched against what the
        // child writes to stderr.
        EXPECT_EXIT(
            active_window_text(f.control.foreground_window_title()), ::testing::ExitedWithCode(101),
            "internal error: .* at host/platform/win32/user32_window_control\\.cpp:[0-9]+\n");
    }
}
#endif

}  // namespace
}  // namespace qm::win32
