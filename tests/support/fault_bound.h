// The time within which a read of the widest input must end, for tests whose
// bound is that of a fault (a reader gone quadratic takes minutes), not a
// speed target (those are the benchmarks'). Measured as the process's CPU
// time: on a machine busy with other tests the wall clock says more about them
// than about the read. The sanitizers' build reads about ten times slower
// (seconds for the widest inputs), and gets a bound to match.
#pragma once

#include <ctime>

namespace qm::test {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr double fault_bound_seconds = 60;
#else
inline constexpr double fault_bound_seconds = 10;
#endif

// CPU seconds since `start` (std::clock(); on Windows the C runtime's clock
// counts wall time, which no sanitizer slows there).
inline double cpu_seconds_since(std::clock_t start) {
    return static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
}

}  // namespace qm::test
