// The link opener's scope: whether an address may be handed to the system's
// default handler. Only the scheme decides (mailto, tel, http, https in this
// program's capability), compared without regard to case; an address that the
// parser cannot parse is refused.
//
// The core has no OS header, so the parsing is passed in: GLib's g_uri_parse
// on Linux (host/platform/url/glib_url.h), parse_uri_scheme() below elsewhere.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app_config.h"

namespace qm {

// Returns the scheme of an absolute URI, or nothing when url is not one.
using UriSchemeParser = std::function<std::optional<std::string>(std::string_view url)>;

// True when url parses and its scheme matches an allow pattern of scope and no
// deny pattern.
bool url_in_scope(std::string_view url, const UrlScope& scope, const UriSchemeParser& parse);

// A strict RFC 3986 reader of absolute URIs: the scheme, then only characters
// that a URI may hold, with well-formed percent escapes. Nothing otherwise.
std::optional<std::string> parse_uri_scheme(std::string_view url);

}  // namespace qm
