// The link opener on Linux: URLs go to the desktop's default handler through
// GIO (never a shell command line), after the scope check with GLib's URI
// parser.
#pragma once

#include <string_view>

#include "app_config.h"

namespace qm::shell {

// True when `url` parses as an absolute URI and its scheme is in `scope`.
bool link_url_in_scope(std::string_view url, const UrlScope& scope);

// Hands `url` to the user's default application for its scheme.
bool open_with_default_handler(std::string_view url);

}  // namespace qm::shell
