// See window_title.h. The decoder follows the UTF-8 definition strictly
// (no overlong forms, no surrogates, nothing above U+10FFFF), since titles
// come from other programs and can hold any bytes.
#include "window_title.h"

#include <cstdint>
#include <utility>
#include <variant>

#include "utf16.h"

namespace qm {
namespace {

constexpr char32_t replacement = 0xFFFD;

struct Decoded {
    char32_t code_point;
    std::size_t length;  // bytes consumed, at least 1
};

constexpr bool is_continuation(unsigned char byte) {
    return (byte & 0xC0U) == 0x80U;
}

// The allowed range of the second byte depends on the first (Unicode table
// 3-7): this is what excludes overlong forms, surrogates and values past
// U+10FFFF without decoding them first.
struct Lead {
    unsigned char second_low;
    unsigned char second_high;
    std::size_t length;
    unsigned char payload_mask;
};

constexpr Lead lead_for(unsigned char byte) {
    if (byte >= 0xC2 && byte <= 0xDF) return {0x80, 0xBF, 2, 0x1F};
    if (byte == 0xE0) return {0xA0, 0xBF, 3, 0x0F};
    if (byte == 0xED) return {0x80, 0x9F, 3, 0x0F};
    if (byte >= 0xE1 && byte <= 0xEF) return {0x80, 0xBF, 3, 0x0F};
    if (byte == 0xF0) return {0x90, 0xBF, 4, 0x07};
    if (byte >= 0xF1 && byte <= 0xF3) return {0x80, 0xBF, 4, 0x07};
    if (byte == 0xF4) return {0x80, 0x8F, 4, 0x07};
    return {0, 0, 0, 0};  // not a lead byte
}

Decoded decode_one(std::string_view text, std::size_t at) {
    const auto first = static_cast<unsigned char>(text[at]);
    if (first < 0x80) return {first, 1};
    const Lead lead = lead_for(first);
    if (lead.length == 0) return {replacement, 1};

    char32_t value = first & lead.payload_mask;
    for (std::size_t i = 1; i < lead.length; ++i) {
        if (at + i >= text.size()) return {replacement, i};
        const auto byte = static_cast<unsigned char>(text[at + i]);
        const bool fits =
            i == 1 ? (byte >= lead.second_low && byte <= lead.second_high) : is_continuation(byte);
        if (!fits) return {replacement, i};
        value = (value << 6) | (byte & 0x3FU);
    }
    return {value, lead.length};
}

// Whether the text is well formed UTF-8 of at most max_title_units UTF-16
// units: then capping and decoding it would give the same bytes back.
bool within_cap(std::string_view utf8) {
    std::size_t units = 0;
    for (std::size_t at = 0; at < utf8.size();) {
        if (static_cast<unsigned char>(utf8[at]) < 0x80) {  // most titles are ASCII
            if (++units > max_title_units) return false;
            ++at;
            continue;
        }
        const Decoded d = decode_one(utf8, at);
        // A U+FFFD that was there already is three bytes from its own lead.
        if (d.code_point == replacement && (d.length != 3 || utf8[at] != '\xEF')) return false;
        units += d.code_point < 0x10000 ? 1 : 2;
        if (units > max_title_units) return false;
        at += d.length;
    }
    return true;
}

}  // namespace

std::string cap_window_title(std::u16string_view utf16) {
    return utf16_to_utf8_lossy(utf16);
}

std::string cap_window_title(std::string_view utf8) {
    std::u16string units;
    for (std::size_t at = 0; at < utf8.size() && units.size() < max_title_units;) {
        const Decoded d = decode_one(utf8, at);
        at += d.length;
        if (d.code_point < 0x10000) {
            units.push_back(static_cast<char16_t>(d.code_point));
        } else {
            const char32_t v = d.code_point - 0x10000;
            units.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
        }
    }
    // A pair that straddles the limit loses its second half, as in a
    // 256-unit buffer; the lone first half then reads as U+FFFD.
    if (units.size() > max_title_units) units.resize(max_title_units);
    return utf16_to_utf8_lossy(units);
}

std::string well_formed_utf8(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (std::size_t at = 0; at < bytes.size();) {
        const Decoded d = decode_one(bytes, at);
        // A U+FFFD that was there already is written the same way.
        if (d.code_point == replacement) {
            text += "\xEF\xBF\xBD";
        } else {
            text.append(bytes.substr(at, d.length));
        }
        at += d.length;
    }
    return text;
}

std::string active_window_text(std::optional<WindowTitle> title) {
    if (!title) return std::string(no_active_window);
    auto* utf8 = std::get_if<std::string>(&*title);
    if (utf8 != nullptr && !utf8->empty() && within_cap(*utf8)) return std::move(*utf8);
    std::string text = std::visit([](const auto& raw) { return cap_window_title(raw); }, *title);
    if (text.empty()) return std::string(no_active_window);
    return text;
}

}  // namespace qm
