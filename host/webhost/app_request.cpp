// See app_request.h.
#include "app_request.h"

#include <string>
#include <utility>

#include "url_scope.h"

namespace qm {

std::optional<AppAsset> resolve_app_request(const AssetStore& assets, std::string_view app_origin,
                                            std::string_view url) {
    const std::optional<std::string> path = request_path_in_origin(url, app_origin);
    if (!path) return std::nullopt;
    const std::optional<std::string> key = asset_key_for_path(*path);
    if (!key) return std::nullopt;
    std::optional<std::vector<std::uint8_t>> bytes = assets.get(*key);
    if (!bytes) return std::nullopt;
    return AppAsset{std::move(*bytes), content_type_for(*key)};
}

}  // namespace qm
