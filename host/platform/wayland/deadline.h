// The time a compositor request may take, as a point on the monotonic clock:
// each command sets one and every wait it makes ends there at the latest.
#pragma once

#include <chrono>

namespace qm::wayland {

using Clock = std::chrono::steady_clock;
using Deadline = Clock::time_point;

}  // namespace qm::wayland
