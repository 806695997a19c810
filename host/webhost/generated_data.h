// Declarations of the constant data that the build generates with the tools in
// tools/: the packed page files (pack_assets) and the default window icon
// (ico_to_rgba). The definitions live in the build folder, not in the tree.
#pragma once

#include <cstdint>
#include <span>

#include "asset_table.h"

namespace qm {

// The page files of src/, packed by tools/pack_assets.
const AssetTable& packed_asset_table();

// The 16 x 16 image of host/icons/icon.ico as straight RGBA, rows top to bottom.
std::span<const std::uint8_t, 1024> default_window_icon_rgba();

}  // namespace qm
