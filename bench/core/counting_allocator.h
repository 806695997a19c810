// Counts every call of the global operator new in this process (the
// replacement lives in counting_allocator.cpp), so that a benchmark can show
// how many allocations the code it times makes per iteration.
#pragma once

#include <cstdint>

namespace qm::bench {

// Allocations so far, on any thread.
std::uint64_t allocation_count() noexcept;

}  // namespace qm::bench
