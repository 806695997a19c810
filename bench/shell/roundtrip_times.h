// The round-trip figures that invoke_roundtrip and the floor both print: the
// gaps between successive message arrivals of a sequential call loop, each
// gap being one whole page -> native -> page trip. Header only, so that the
// floor stays free of Quiltmark's own code.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <numeric>
#include <optional>
#include <vector>

struct RoundtripTimes {
    std::size_t calls = 0;
    double median_ms = 0, p90_ms = 0, mean_ms = 0, min_ms = 0, max_ms = 0;
};

// Nothing when fewer than two messages arrived.
inline std::optional<RoundtripTimes> roundtrip_times(
    const std::vector<std::chrono::steady_clock::time_point>& arrivals) {
    std::vector<double> times;
    for (std::size_t i = 1; i < arrivals.size(); ++i) {
        times.push_back(
            std::chrono::duration<double, std::milli>(arrivals[i] - arrivals[i - 1]).count());
    }
    if (times.empty()) return std::nullopt;
    std::sort(times.begin(), times.end());
    const auto at = [&](double q) {
        return times[static_cast<std::size_t>(q * static_cast<double>(times.size() - 1))];
    };
    const double mean =
        std::accumulate(times.begin(), times.end(), 0.0) / static_cast<double>(times.size());
    return RoundtripTimes{times.size(), at(0.5), at(0.9), mean, times.front(), times.back()};
}
