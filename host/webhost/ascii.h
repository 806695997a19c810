// ASCII character classes for the address and message readers (bridge.cpp,
// url_scope.cpp): locale-free, unlike <cctype>, and never lowering a byte
// outside A-Z.
#pragma once

namespace qm::ascii {

constexpr bool is_alpha(char c) noexcept {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

constexpr bool is_digit(char c) noexcept {
    return c >= '0' && c <= '9';
}

// 0-15 for a hexadecimal digit of either case, -1 for anything else.
constexpr int hex_value(char c) noexcept {
    if (is_digit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

constexpr char to_lower(char c) noexcept {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// URI scheme characters (RFC 3986): ALPHA *( ALPHA / DIGIT / "+" / "-" / "." ).
constexpr bool is_scheme_char(char c, bool first) noexcept {
    if (first) return is_alpha(c);
    return is_alpha(c) || is_digit(c) || c == '+' || c == '-' || c == '.';
}

}  // namespace qm::ascii
