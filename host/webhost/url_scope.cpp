// Origins, request paths and asset keys; the link opener's scope check, and
// the portable URI reader used where the platform offers none. The check errs
// towards refusing: an address that does not parse, or whose scheme is not
// allowed, is never handed to the system.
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

// The two parts of an origin as they stand in the URL, in either case.
struct OriginParts {
    std::string_view scheme;
    std::string_view authority;
};

// One pass: the scheme, then the authority up to the path, query or
// fragment; none for an address with user info.
std::optional<OriginParts> origin_parts(std::string_view url) {
    std::size_t colon = 0;
    while (colon < url.size() && ascii::is_scheme_char(url[colon], colon == 0)) ++colon;
    if (colon == 0 || colon >= url.size() || url[colon] != ':') return std::nullopt;
    if (url.substr(colon + 1, 2) != "//") return std::nullopt;
    const std::size_t start = colon + 3;
    std::size_t end = start;
    for (; end < url.size(); ++end) {
        const char c = url[end];
        if (c == '/' || c == '?' || c == '#') break;
        // User info makes the address another one than the origin's: the
        // shells' request filters match the origin as written
        // ("http://quiltmark.localhost/*"), so "http://x@quiltmark.localhost/"
        // is not served by the app but fetched from the network, and its page
        // must not count as the app's.
        if (c == '@') return std::nullopt;
    }
    if (end == start) return std::nullopt;
    return OriginParts{url.substr(0, colon), url.substr(start, end - start)};
}

// `lower` as it stands, against `text` lowered.
bool equals_lowered(std::string_view text, std::string_view lower) {
    if (text.size() != lower.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (to_lower(text[i]) != lower[i]) return false;
    }
    return true;
}

}  // namespace

std::string url_origin(std::string_view url) {
    const auto parts = origin_parts(url);
    if (!parts) return {};
    std::string origin;
    origin.reserve(parts->scheme.size() + 3 + parts->authority.size());
    for (char c : parts->scheme) origin.push_back(ascii::to_lower(c));
    origin.append("://");
    for (char c : parts->authority) origin.push_back(ascii::to_lower(c));
    return origin;
}

namespace {

bool written_as(const OriginParts& parts, std::string_view origin) {
    const std::size_t scheme = parts.scheme.size();
    return origin.size() == scheme + 3 + parts.authority.size() &&
           equals_lowered(parts.scheme, origin.substr(0, scheme)) &&
           origin.substr(scheme, 3) == "://" &&
           equals_lowered(parts.authority, origin.substr(scheme + 3));
}

}  // namespace

bool url_has_origin(std::string_view url, std::string_view origin) {
    if (origin.empty()) return false;
    // The usual case: the URL starts with the origin, up to its path, query
    // or fragment. An origin as url_origin() writes it has no user info and
    // no upper case, so the URL's origin is then that one, read no further.
    const std::size_t end = origin.size();
    if (url.starts_with(origin) &&
        (url.size() == end || url[end] == '/' || url[end] == '?' || url[end] == '#'))
        return true;
    const auto parts = origin_parts(url);
    return parts && written_as(*parts, origin);
}

std::optional<std::string> asset_key_for_path(std::string_view path) {
    path = path.substr(0, path.find_first_of("?#"));
    std::string decoded;
    decoded.reserve(path.size());
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (path[i] == '\0') return std::nullopt;  // no key holds one, escaped or not
        if (path[i] != '%') {
            decoded.push_back(path[i]);
            continue;
        }
        if (i + 2 >= path.size()) return std::nullopt;
        const int high = ascii::hex_value(path[i + 1]);
        const int low = ascii::hex_value(path[i + 2]);
        if (high < 0 || low < 0 || (high == 0 && low == 0)) return std::nullopt;
        decoded.push_back(static_cast<char>(high * 16 + low));
        i += 2;
    }
    const auto first = decoded.find_first_not_of('/');
    if (first == std::string::npos) return std::string("/index.html");
    // Built by append: GCC 12 reports a false -Wrestrict for "/" + std::string.
    std::string key(1, '/');
    key.append(decoded, first, std::string::npos);
    return key;
}

std::optional<std::string> request_path_in_origin(std::string_view url, std::string_view origin) {
    if (origin.empty() || url_origin(url) != origin) return std::nullopt;
    const std::size_t authority = url.find("://");
    const std::size_t path = url.find_first_of("/?#", authority + 3);
    if (path == std::string_view::npos) return std::string("/");
    const std::string_view rest = url.substr(path);
    std::string result;
    result.reserve(rest.size() + 1);
    if (rest.front() != '/') result.push_back('/');
    result.append(rest);
    return result;
}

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
