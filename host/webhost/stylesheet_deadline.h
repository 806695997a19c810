// The page script that keeps a style sheet from another origin (the page's
// web-font service) from holding back the panel: a style sheet in the head
// blocks the first paint and every script after it until it arrives, and a
// network that accepts the connection and never answers (a firewall that
// drops packets, a captive portal, a dead VPN) would keep the window blank
// for as long as it hangs. Offline (the name does not resolve) the request
// fails at once and nothing is held back; this covers the hanging case.
//
// Both shells inject it at document start, like the bridge (bridge_scripts.h).
#pragma once

#include <string_view>

namespace qm {

// How long after the document's start (which is when this script runs, just
// before the head's requests go out) a style sheet from another origin may
// still be loading. Past it, the page is drawn without that style sheet: the
// font stack's fallback faces stand in for the web font, as offline. On a
// network that hangs the panel is drawn this much later than offline (see
// the bench's "first paint behind a web proxy that never answers"), within
// 2 s of the start on a quiet 2-core machine (cold start to first paint is
// about 1.15 s there); a font service that answers within it still gives the
// page its font.
inline constexpr int stylesheet_deadline_ms = 600;

std::string_view stylesheet_deadline_script();

}  // namespace qm
