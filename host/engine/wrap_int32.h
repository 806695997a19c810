// Two's-complement sums of int32 without undefined behaviour: the sum is
// formed in uint32 (which wraps by definition) and converted back, which
// C++20 defines as modulo 2^32. Used by the layout and the X11 backend.
#pragma once

#include <cstdint>

namespace qm {

constexpr std::int32_t wrapping_add(std::int32_t a, std::int32_t b) noexcept {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

constexpr std::int32_t wrapping_sub(std::int32_t a, std::int32_t b) noexcept {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

}  // namespace qm
