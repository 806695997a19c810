// Lossy UTF-16 to UTF-8: see utf16.h for the rules.
#include "utf16.h"

#include <cstddef>
#include <cstdint>

namespace qm {
namespace {

constexpr char32_t replacement = 0xFFFD;

bool is_high(char16_t u) {
    return u >= 0xD800 && u <= 0xDBFF;
}
bool is_low(char16_t u) {
    return u >= 0xDC00 && u <= 0xDFFF;
}

// Does no checking of its own: c must be at most 0x10FFFF and no surrogate, which the caller
// ensures by pairing or replacing surrogates first.
void append_utf8(std::string& out, char32_t c) {
    auto byte = [&out](char32_t v) {
        out.push_back(static_cast<char>(static_cast<unsigned char>(v)));
    };
    if (c < 0x80) {
        byte(c);
    } else if (c < 0x800) {
        // U+00E9 gives 0xC3 0xA9: the top bits (3) go in the lead byte, the low six (0x29) in the
        // continuation.
        byte(0xC0 | (c >> 6));
        byte(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        byte(0xE0 | (c >> 12));
        byte(0x80 | ((c >> 6) & 0x3F));
        byte(0x80 | (c & 0x3F));
    } else {
        byte(0xF0 | (c >> 18));
        byte(0x80 | ((c >> 12) & 0x3F));
        byte(0x80 | ((c >> 6) & 0x3F));
        byte(0x80 | (c & 0x3F));
    }
}

}  // namespace

std::string utf16_to_utf8_lossy(std::u16string_view units) {
    std::string out;
    out.reserve(units.size() * 3);  // no unit takes more than 3 bytes on its own
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char16_t u = units[i];
        // The bounds test must precede the read of the next unit; a high surrogate at the end
        // falls through to the replacement.
        if (is_high(u) && i + 1 < units.size() && is_low(units[i + 1])) {
            // For example, D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            const char32_t c =
                0x10000 + ((char32_t{u} - 0xD800) << 10) + (char32_t{units[i + 1]} - 0xDC00);
            append_utf8(out, c);
            // Skips the low half, which would otherwise be taken for a lone surrogate.
            ++i;
        } else if (is_high(u) || is_low(u)) {
            // Consumes one unit only, so an ordinary character after a lone high surrogate is
            // kept.
            append_utf8(out, replacement);
        } else {
            append_utf8(out, u);
        }
    }
    return out;
}

}  // namespace qm
