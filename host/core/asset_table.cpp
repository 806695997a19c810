// The key hash and the perfect-hash search shared by the packer (which runs the
// search at build time) and the store (which only hashes).
#include "asset_table.h"

#include <algorithm>
#include <limits>

namespace qm {

namespace {

// Enough tries that a small key set always finds a seed; a failure here means
// duplicate keys, which no seed can separate.
constexpr std::uint32_t max_seed_tries = 1u << 20;

std::size_t slot_count_for(std::size_t key_count) {
    // Twice the keys, rounded up to a power of two: sparse enough that a
    // collision-free seed turns up within a few tries.
    std::size_t count = 1;
    while (count < key_count * 2) count <<= 1;
    return count;
}

bool try_seed(std::span<const std::string_view> keys, std::uint32_t seed,
              std::vector<std::uint16_t>& slots) {
    std::fill(slots.begin(), slots.end(), empty_asset_slot);
    const auto mask = static_cast<std::uint32_t>(slots.size() - 1);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        auto& slot = slots[asset_key_hash(keys[i], seed) & mask];
        if (slot != empty_asset_slot) return false;
        slot = static_cast<std::uint16_t>(i);
    }
    return true;
}

}  // namespace

std::uint32_t asset_key_hash(std::string_view key, std::uint32_t seed) {
    std::uint32_t hash = 2166136261u ^ seed;
    for (const char c : key) {
        hash ^= static_cast<std::uint8_t>(c);
        hash *= 16777619u;
    }
    // A final mix so that the low bits (the slot) depend on every byte.
    hash ^= hash >> 15;
    hash *= 0x2c1b3c6du;
    hash ^= hash >> 12;
    return hash;
}

std::optional<AssetKeyIndex> build_asset_key_index(std::span<const std::string_view> keys) {
    if (keys.size() >= empty_asset_slot) return std::nullopt;
    AssetKeyIndex index;
    index.slots.resize(slot_count_for(keys.size()));
    for (std::uint32_t seed = 0; seed < max_seed_tries; ++seed) {
        if (try_seed(keys, seed, index.slots)) {
            index.seed = seed;
            return index;
        }
    }
    return std::nullopt;
}

}  // namespace qm
