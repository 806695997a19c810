// The X11 backend's own arithmetic, without a display: the title cap that
// matches the Windows read, and the choice of a window's monitor.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nearest_monitor.h"
#include "window_title.h"

namespace qm::x11 {
namespace {

const std::string fffd = "\xEF\xBF\xBD";
const std::string emoji = "\xF0\x9F\x98\x80";  // U+1F600: 4 bytes, 2 UTF-16 units
const std::string euro = "\xE2\x82\xAC";       // U+20AC: 3 bytes, 1 unit

struct TitleCase {
    const char* label;
    std::string input;
    std::string expected;
};

TEST(CapWindowTitle, KeepsAtMost255UnitsAndWellFormedText) {
    const std::vector<TitleCase> cases = {
        {"short text unchanged", "Grüße " + emoji + " x", "Grüße " + emoji + " x"},
        {"empty", "", ""},
        {"255 ASCII units whole", std::string(255, 'a'), std::string(255, 'a')},
        {"256 ASCII units cut to 255", std::string(256, 'a'), std::string(255, 'a')},
        {"multi-byte characters count one unit each",
         [] {
             std::string s;
             for (int i = 0; i < 300; ++i) s += euro;
             return s;
         }(),
         [] {
             std::string s;
             for (int i = 0; i < 255; ++i) s += euro;
             return s;
         }()},
        {"a pair that fits exactly", std::string(253, 'a') + emoji, std::string(253, 'a') + emoji},
        {"a pair straddling unit 255 ends in U+FFFD", std::string(254, 'a') + emoji + "tail",
         std::string(254, 'a') + fffd},
        {"a pair just past the limit is dropped", std::string(255, 'a') + emoji,
         std::string(255, 'a')},
        {"stray continuation byte",
         "a\x80"
         "b",
         "a" + fffd + "b"},
        {"truncated sequence at the end", "ab\xE2\x82", "ab" + fffd},
        {"truncated sequence before ASCII",
         "\xF0\x9F"
         "z",
         fffd + "z"},
        {"overlong form", "\xC0\xAF", fffd + fffd},
        {"encoded surrogate", "\xED\xA0\x80", fffd + fffd + fffd},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},
        {"invalid bytes count toward the cap", std::string(300, '\xFF'),
         [] {
             std::string s;
             for (int i = 0; i < 255; ++i) s += fffd;
             return s;
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(cap_window_title(c.input), c.expected);
    }
}

struct MonitorCase {
    const char* label;
    std::vector<Box> monitors;
    Box window;
    std::optional<std::size_t> expected;
};

TEST(NearestMonitor, LargestOverlapElseClosest) {
    // A 1920-wide primary with a 1366-wide monitor on its left.
    const Box left{-1366, 0, 1366, 768};
    const Box primary{0, 0, 1920, 1080};
    const std::vector<MonitorCase> cases = {
        {"no monitors", {}, {0, 0, 10, 10}, std::nullopt},
        {"inside the second", {primary, left}, {-800, 100, 300, 300}, 1},
        {"mostly on the primary", {left, primary}, {-100, 0, 400, 300}, 1},
        {"mostly on the left one", {left, primary}, {-300, 0, 400, 300}, 0},
        {"equal overlap: the earlier", {left, primary}, {-200, 0, 400, 300}, 0},
        {"off every monitor, below the left one", {left, primary}, {-1000, 900, 100, 100}, 0},
        {"off every monitor, right of the primary", {left, primary}, {2500, 10, 100, 100}, 1},
        {"zero-sized window on the primary", {left, primary}, {50, 50, 0, 0}, 1},
        {"far away, no overflow", {left, primary}, {INT32_MAX - 5, INT32_MIN, 4, 4}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(nearest_monitor(c.monitors, c.window), c.expected);
    }
}

}  // namespace
}  // namespace qm::x11
