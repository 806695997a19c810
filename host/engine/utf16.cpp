// Lossy UTF-16 to UTF-8: see utf16.h for the rules.
//
// The output is sized once for the worst case (3 bytes per unit: a lone unit
// never takes more, and a pair takes 4 bytes for 2 units), written through a
// pointer and cut to length, so a title costs one allocation and no
// per-byte capacity checks.
#include "utf16.h"

#include <cstddef>

namespace qm {
namespace {

constexpr char32_t replacement = 0xFFFD;
constexpr std::size_t max_bytes_per_unit = 3;

bool is_high(char16_t u) {
    return u >= 0xD800 && u <= 0xDBFF;
}
bool is_low(char16_t u) {
    return u >= 0xDC00 && u <= 0xDFFF;
}

char byte(char32_t v) {
    return static_cast<char>(static_cast<unsigned char>(v));
}

// Writes the UTF-8 form of c (a scalar value, never a surrogate) at out and
// returns the end of what it wrote.
char* put_utf8(char* out, char32_t c) {
    if (c < 0x80) {
        *out++ = byte(c);
    } else if (c < 0x800) {
        *out++ = byte(0xC0 | (c >> 6));
        *out++ = byte(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *out++ = byte(0xE0 | (c >> 12));
        *out++ = byte(0x80 | ((c >> 6) & 0x3F));
        *out++ = byte(0x80 | (c & 0x3F));
    } else {
        *out++ = byte(0xF0 | (c >> 18));
        *out++ = byte(0x80 | ((c >> 12) & 0x3F));
        *out++ = byte(0x80 | ((c >> 6) & 0x3F));
        *out++ = byte(0x80 | (c & 0x3F));
    }
    return out;
}

}  // namespace

std::string utf16_to_utf8_lossy(std::u16string_view units) {
    std::string out(units.size() * max_bytes_per_unit, '\0');
    char* const begin = out.data();
    char* end = begin;
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char16_t u = units[i];
        if (is_high(u) && i + 1 < units.size() && is_low(units[i + 1])) {
            end = put_utf8(
                end, 0x10000 + ((char32_t{u} - 0xD800) << 10) + (char32_t{units[i + 1]} - 0xDC00));
            ++i;
        } else if (is_high(u) || is_low(u)) {
            end = put_utf8(end, replacement);
        } else {
            end = put_utf8(end, u);
        }
    }
    out.resize(static_cast<std::size_t>(end - begin));
    return out;
}

}  // namespace qm
