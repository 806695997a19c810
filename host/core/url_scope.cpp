// The link opener's scope check, and the portable URI reader used where the
// platform offers none. The check errs towards refusing: an address that does
// not parse, or whose scheme is not allowed, is never handed to the system.
#include "url_scope.h"

#include <algorithm>

#include "ascii.h"

namespace qm {

namespace {

using ascii::hex_value;
using ascii::is_alpha;
using ascii::is_digit;
using ascii::is_scheme_char;
using ascii::to_lower;

bool equal_ignoring_case(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) { return to_lower(x) == to_lower(y); });
}

// Characters that may stand in a URI as they are: unreserved, general and
// sub-delimiters. '%' (an escape) and '#' (once) are handled by the caller.
bool is_uri_char(char c) {
    static constexpr std::string_view others = "-._~:/?[]@!$&'()*+,;=";
    return is_alpha(c) || is_digit(c) || others.find(c) != std::string_view::npos;
}

// A link's address reaches us serialised, with spaces and controls escaped.
// Raw ones mean a hand-made address; some readers (GLib's) accept them, and a
// handler might cut the address at one and act on a different text.
bool is_space_or_control(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte <= 0x20 || byte == 0x7F;
}

bool matches(const std::vector<UrlPattern>& patterns, std::string_view scheme) {
    return std::ranges::any_of(patterns, [&](const UrlPattern& pattern) {
        return equal_ignoring_case(pattern.scheme, scheme);
    });
}

}  // namespace

std::optional<std::string> parse_uri_scheme(std::string_view url) {
    // scheme = ALPHA *( ALPHA / DIGIT / "+" / "-" / "." ), then ":".
    const auto colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0 || !is_alpha(url.front()))
        return std::nullopt;
    const std::string_view scheme = url.substr(0, colon);
    for (const char c : scheme) {
        if (!is_scheme_char(c, false)) return std::nullopt;
    }
    bool in_fragment = false;
    for (std::size_t i = colon + 1; i < url.size(); ++i) {
        const char c = url[i];
        if (c == '%') {
            if (i + 2 >= url.size() || hex_value(url[i + 1]) < 0 || hex_value(url[i + 2]) < 0)
                return std::nullopt;
            i += 2;
        } else if (c == '#') {
            if (in_fragment) return std::nullopt;
            in_fragment = true;
        } else if (!is_uri_char(c)) {
            return std::nullopt;  // spaces, controls, backslashes, quotes, non-ASCII bytes
        }
    }
    std::string lower(scheme);
    std::ranges::transform(lower, lower.begin(), to_lower);
    return lower;
}

bool url_in_scope(std::string_view url, const UrlScope& scope, const UriSchemeParser& parse) {
    if (std::ranges::any_of(url, is_space_or_control)) return false;
    const std::optional<std::string> scheme = parse(url);
    if (!scheme || scheme->empty()) return false;
    return !matches(scope.deny, *scheme) && matches(scope.allow, *scheme);
}

}  // namespace qm
