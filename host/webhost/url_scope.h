// What the shells read from an address: its origin (the bridge's sender
// check, the app's own requests), the asset key of a request path, and the
// link opener's scope, whether an address may be handed to the system's
// default handler. Only the scheme decides the scope (mailto, tel, http,
// https in this program's capability), compared without regard to case; an
// address that the parser cannot parse is refused.
//
// The web host has no OS header, so the parsing is passed in: GLib's g_uri_parse
// on Linux (host/shell/gtk/glib_url.h), parse_uri_scheme() below elsewhere.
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

// "scheme://host[:port]" with scheme and host in lower case, or "" when the
// URL has no authority (about:blank, data:, a malformed text) or user info in
// it ("http://x@host/"), which no origin compares equal to. Only used to
// compare a page's address with the app's own origin, which must match it as
// written: no port, dot or escape added.
std::string url_origin(std::string_view url);

// url_origin(url) == origin, without building the origin: the check the
// bridge makes on every message. `origin` is one as url_origin() writes it
// (the app's own); false for an empty one.
bool url_has_origin(std::string_view url, std::string_view origin);

// Request path -> asset key: query and fragment dropped, percent-escapes
// decoded, exactly one leading "/"; the root is "/index.html". Nothing when
// an escape is malformed or the path holds a NUL byte, escaped or not.
std::optional<std::string> asset_key_for_path(std::string_view path);

// The path part of a request to `origin` (as url_origin() writes it), with
// its query and fragment: "/index.html?x" for "http://a.localhost/index.html?x",
// "/" when the URL has none; nothing for a URL of any other origin.
std::optional<std::string> request_path_in_origin(std::string_view url, std::string_view origin);

// A strict RFC 3986 reader of absolute URIs: the scheme, then only characters
// that a URI may hold, with well-formed percent escapes. Nothing otherwise.
std::optional<std::string> parse_uri_scheme(std::string_view url);

}  // namespace qm
