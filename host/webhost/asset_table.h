// The layout of a packed asset table, shared by the build-time packer
// (tools/pack_assets writes one as C++ constant data) and the run-time store
// (asset_store.h reads it).
//
// Lookup is one probe of a perfect hash ("hash and displace"): a first hash
// picks a bucket, the bucket's displacement seeds a second hash that picks the
// key's slot. The packer chooses the displacements so that every key gets a
// slot of its own; a lookup is two hashes, one slot read and one comparison,
// however many keys there are.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace qm {

struct AssetEntry {
    std::string_view key;                  // "/" separators, one leading "/"
    std::span<const std::uint8_t> stream;  // the whole file as one Brotli stream
};

// Extra script hashes of one page, beyond the global ones.
struct PageScriptHashes {
    std::string_view page_key;
    std::span<const std::string_view> hashes;
};

// Marks a slot that no key hashes to.
inline constexpr std::uint16_t empty_asset_slot = 0xFFFF;

struct AssetTable {
    std::span<const AssetEntry> entries;           // in the packer's stored order
    std::span<const std::uint32_t> displacements;  // per bucket; size is a power of two
    std::span<const std::uint16_t> slots;          // size is a power of two; entry index or empty
    std::span<const std::string_view> global_script_hashes;
    std::span<const PageScriptHashes> page_script_hashes;
};

// FNV-1a over the key, started from a seed; well defined for any input since
// all arithmetic is unsigned.
std::uint32_t asset_key_hash(std::string_view key, std::uint32_t seed);

// Displacements and slots under which every key gets a slot of its own, or
// nothing for duplicate keys or more keys than a slot index can name.
struct AssetKeyIndex {
    std::vector<std::uint32_t> displacements;
    std::vector<std::uint16_t> slots;
};
std::optional<AssetKeyIndex> build_asset_key_index(std::span<const std::string_view> keys);

// The slot that key probes; displacements and slots must be non-empty powers of two.
std::size_t asset_key_slot(std::string_view key, std::span<const std::uint32_t> displacements,
                           std::size_t slot_count);

}  // namespace qm
