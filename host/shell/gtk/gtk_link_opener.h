// The link opener on Linux: URLs go to the desktop's default handler through
// GIO (never a shell command line), after the shared scope check (shell.h)
// with GLib's URI parser.
#pragma once

#include <string_view>

namespace qm::shell::gtk {

// Hands `url` to the user's default application for its scheme.
bool open_with_default_handler(std::string_view url);

}  // namespace qm::shell::gtk
