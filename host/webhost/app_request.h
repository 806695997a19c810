// What the page gets when it asks its own origin for a file, the same in
// every shell: the request's address, its path, the asset key, the packed
// bytes and their content type. The shells only wrap the answer in their
// engine's response (gtk/gtk_asset_server.cpp, webview2/webview2_view.cpp)
// and answer "not found" in their own way.
//
// Start at resolve_app_request().
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "asset_store.h"

namespace qm {

struct AppAsset {
    std::vector<std::uint8_t> bytes;
    std::string_view content_type;  // static text (content_type_for)
};

// The packed file that `url` names when it is an address of `app_origin` (as
// url_origin() writes it); nothing (not found) for any other origin, a path
// that is no asset key (a malformed escape, a NUL) or a key the store lacks.
std::optional<AppAsset> resolve_app_request(const AssetStore& assets, std::string_view app_origin,
                                            std::string_view url);

}  // namespace qm
