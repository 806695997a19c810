// Tests of the lossy UTF-16 to UTF-8 conversion that window titles go
// through: well-formed text of every UTF-8 length, the three ways a surrogate
// can be unpaired, and a title cut at the 255-unit limit of the title read.
#include "utf16.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace qm {
namespace {

using namespace std::string_view_literals;

constexpr std::string_view fffd = "\xEF\xBF\xBD";

struct Case {
    const char* what;
    std::u16string_view in;
    std::string_view out;
};

TEST(Utf16ToUtf8Lossy, ConvertsEachCase) {
    const Case cases[] = {
        {"empty", u"", ""},
        {"ASCII", u"Quiltmark", "Quiltmark"},
        {"NUL is an ordinary unit", u"a\0b"sv, "a\0b"sv},
        {"two-byte boundaries", u"\u007F\u0080\u07FF", "\x7F\xC2\x80\xDF\xBF"},
        {"three-byte boundaries", u"\u0800\uD7FF\uE000\uFFFF",
         "\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBF"},
        {"pair: first supplementary", u"\xD800\xDC00", "\xF0\x90\x80\x80"},
        {"pair: last code point", u"\xDBFF\xDFFF", "\xF4\x8F\xBF\xBF"},
        {"pair: emoji in text", u"a\xD83D\xDE00z", "a\xF0\x9F\x98\x80z"},
        {"lone high at the end", u"ab\xD83D", "ab\xEF\xBF\xBD"},
        {"lone high alone", u"\xD800", fffd},
        {"lone low", u"a\xDC00z", "a\xEF\xBF\xBDz"},
        {"low before high is two lone halves", u"\xDE00\xD83D", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        // The unit after a lone high is decoded on its own: here it is plain
        // text, a second high that then pairs, and a high that stays lone.
        {"high then text", u"\xD83Dx", "\xEF\xBF\xBDx"},
        {"high then pair", u"\xD83D\xD83D\xDE00", "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
        {"two lone highs", u"\xD800\xD800", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"U+FFFD itself is kept", u"\uFFFD", fffd},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utf16_to_utf8_lossy(c.in), c.out) << c.what;
    }
}

// The title read converts at most 255 units; when the cut falls inside a
// pair, the dangling high half is what becomes U+FFFD.
TEST(Utf16ToUtf8Lossy, TitleCutInsideAPairEndsInReplacement) {
    std::u16string title(254, u'x');
    title += u"\xD83D\xDE00";
    const std::u16string_view read = std::u16string_view(title).substr(0, 255);
    EXPECT_EQ(utf16_to_utf8_lossy(read), std::string(254, 'x') + std::string(fffd));
    EXPECT_EQ(utf16_to_utf8_lossy(title), std::string(254, 'x') + "\xF0\x9F\x98\x80");
}

TEST(Utf16ToUtf8Lossy, LongestTitleOfThreeByteUnits) {
    const std::u16string title(255, u'\u20AC');  // euro sign, 3 bytes each
    std::string expected;
    for (int i = 0; i < 255; ++i) expected += "\xE2\x82\xAC";
    EXPECT_EQ(utf16_to_utf8_lossy(title), expected);
}

}  // namespace
}  // namespace qm
