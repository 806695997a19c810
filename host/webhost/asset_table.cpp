// The key hash and the perfect-hash construction shared by the packer (which
// builds the index at build time) and the store (which only probes it).
#include "asset_table.h"

#include <algorithm>
#include <numeric>
#include <set>

namespace qm {

namespace {

// Displacements tried per bucket before giving up; buckets hold one or two
// keys on average, so a free combination turns up within a few tries.
constexpr std::uint32_t max_displacement = 1u << 20;

std::size_t power_of_two_at_least(std::size_t n) {
    std::size_t count = 1;
    while (count < n) count <<= 1;
    return count;
}

std::size_t bucket_of(std::string_view key, std::size_t bucket_count) {
    return asset_key_hash(key, 0) & (bucket_count - 1);
}

// Tries one displacement for all keys of a bucket: each must land on a free
// slot, and on a different one from the others. Claims the slots on success.
bool place_bucket(std::span<const std::string_view> keys, const std::vector<std::size_t>& members,
                  std::uint32_t displacement, std::vector<std::uint16_t>& slots) {
    std::vector<std::size_t> taken;
    const std::size_t mask = slots.size() - 1;
    for (const std::size_t key : members) {
        const std::size_t slot = asset_key_hash(keys[key], displacement) & mask;
        if (slots[slot] != empty_asset_slot || std::ranges::find(taken, slot) != taken.end()) {
            return false;
        }
        taken.push_back(slot);
    }
    for (std::size_t i = 0; i < members.size(); ++i) {
        slots[taken[i]] = static_cast<std::uint16_t>(members[i]);
    }
    return true;
}

}  // namespace

std::uint32_t asset_key_hash(std::string_view key, std::uint32_t seed) {
    // FNV-1a from a seeded start, then a final mix so that the low bits (the
    // bucket and the slot) depend on every byte. Unsigned arithmetic wraps.
    std::uint32_t hash = 2166136261u ^ (seed * 0x9E3779B9u);
    for (const char c : key) {
        hash ^= static_cast<std::uint8_t>(c);
        hash *= 16777619u;
    }
    hash ^= hash >> 15;
    hash *= 0x2C1B3C6Du;
    hash ^= hash >> 12;
    return hash;
}

std::size_t asset_key_slot(std::string_view key, std::span<const std::uint32_t> displacements,
                           std::size_t slot_count) {
    const std::uint32_t displacement = displacements[bucket_of(key, displacements.size())];
    return asset_key_hash(key, displacement) & (slot_count - 1);
}

std::optional<AssetKeyIndex> build_asset_key_index(std::span<const std::string_view> keys) {
    if (keys.size() >= empty_asset_slot) return std::nullopt;
    if (std::set<std::string_view>(keys.begin(), keys.end()).size() != keys.size()) {
        return std::nullopt;  // no hash separates equal keys
    }
    AssetKeyIndex index;
    // Twice as many slots as keys keeps the search short; one bucket per two keys.
    index.slots.assign(power_of_two_at_least(keys.size() * 2), empty_asset_slot);
    index.displacements.assign(power_of_two_at_least((keys.size() + 1) / 2), 0);

    std::vector<std::vector<std::size_t>> buckets(index.displacements.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        buckets[bucket_of(keys[i], buckets.size())].push_back(i);
    }
    // Crowded buckets first, while most slots are still free.
    std::vector<std::size_t> order(buckets.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::ranges::stable_sort(
        order, [&](std::size_t a, std::size_t b) { return buckets[a].size() > buckets[b].size(); });
    for (const std::size_t bucket : order) {
        if (buckets[bucket].empty()) break;
        std::uint32_t displacement = 1;
        while (!place_bucket(keys, buckets[bucket], displacement, index.slots)) {
            if (++displacement == max_displacement) return std::nullopt;
        }
        index.displacements[bucket] = displacement;
    }
    return index;
}

}  // namespace qm
