// The packed page files: each one a whole Brotli stream under its path key
// ("/index.html"), looked up by exact key and decoded afresh on every get().
//
// The table itself is constant data written at build time by tools/pack_assets
// (see asset_table.h for its layout and the key hash both sides share);
// packed_assets() wraps the program's own table. Start reading at get() in
// asset_store.cpp.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "asset_table.h"

namespace qm {

class AssetStore {
  public:
    // The store borrows the table; tables are constant data of the program (or
    // a test's fixture that outlives the store).
    explicit AssetStore(const AssetTable& table) : table_(&table) {}

    // The whole decoded file under exactly this key (case-sensitive, no
    // normalisation), as a new buffer the caller owns. Nothing when no entry
    // has the key or when its stream does not decode in full.
    std::optional<std::vector<std::uint8_t>> get(std::string_view key) const;

    // The Brotli stream as packed, without decoding; for shells that can hand
    // compressed bodies on, and for checking the packer.
    std::optional<std::span<const std::uint8_t>> stream(std::string_view key) const;

    // Script hashes ('sha256-…' sources) for a content-security policy of the
    // page under page_key: the global ones followed by that page's own.
    std::vector<std::string_view> script_hashes(std::string_view page_key) const;

    // Every key, in the table's stored order.
    std::vector<std::string_view> keys() const;

  private:
    const AssetEntry* find(std::string_view key) const;

    const AssetTable* table_;
};

// The store over this program's page files, packed at build time.
AssetStore packed_assets();

// The content type a file is served with, chosen by the key's extension.
std::string_view content_type_for(std::string_view key);

}  // namespace qm
