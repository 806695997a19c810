// The URI reader of the link opener's scope check on Linux: GLib's strict
// g_uri_parse. Pass glib_uri_scheme to qm::url_in_scope (url_scope.h).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qm {

// The scheme of an absolute URI as GLib parses it (lower case), or nothing when
// GLib refuses the text.
std::optional<std::string> glib_uri_scheme(std::string_view url);

}  // namespace qm
