// packed_assets(): the asset store over this program's own page files, whose
// table the build generates (tools/pack_assets). Kept apart from the store so
// that tests can use the store over tables of their own.
#include "asset_store.h"
#include "generated_data.h"

namespace qm {

AssetStore packed_assets() {
    return AssetStore(packed_asset_table());
}

}  // namespace qm
