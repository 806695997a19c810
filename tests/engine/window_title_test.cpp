// The title cap that every desktop's title read goes through, on UTF-8 as X11
// and the compositors hand titles over: at most the 255 UTF-16 units of the
// Windows read, strictly decoded, a pair cut at the limit ending in U+FFFD.
// (The UTF-16 side is utf16_test.cpp; the page's texts are in commands_test.)
#include "window_title.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qm {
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

// The same decoding over a whole text (a compositor's JSON carrying titles):
// ill-formed bytes replaced as above, the rest kept, nothing cut.
TEST(WellFormedUtf8, ReplacesOnlyIllFormedBytesAndCutsNothing) {
    const std::vector<TitleCase> cases = {
        {"well formed text unchanged", "{\"name\":\"Grüße " + emoji + "\"}",
         "{\"name\":\"Grüße " + emoji + "\"}"},
        {"a U+FFFD already there stays one", "a" + fffd + "b", "a" + fffd + "b"},
        {"bad bytes inside a string", "\"bad \xFF\xFE title\"",
         "\"bad " + fffd + fffd + " title\""},
        {"truncated sequence before a quote", "\"\xE2\x82\"", "\"" + fffd + "\""},
        {"longer than a title", std::string(1000, 'a') + "\xFF", std::string(1000, 'a') + fffd},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(well_formed_utf8(c.input), c.expected);
    }
}

}  // namespace
}  // namespace qm
