// The page's own origin on Linux: the quiltmark:// scheme, registered with a
// web context and answered from the packed assets, so the page loads without
// a file path or a socket.
//
// Start at serve_app_scheme(); respond_with_asset() in the .cpp builds one
// answer.
#pragma once

#include <webkit2/webkit2.h>

#include <string_view>

namespace qm {
class AssetStore;
}

namespace qm::shell::gtk {

constexpr const char* app_scheme = "quiltmark";
constexpr std::string_view app_origin = "quiltmark://localhost";

// Answers every quiltmark: request made in `context` from `assets`, which
// must outlive the context. Only quiltmark://localhost/ is served; any other
// host, and any path without an asset, gets a 404.
void serve_app_scheme(WebKitWebContext* context, const AssetStore& assets);

}  // namespace qm::shell::gtk
