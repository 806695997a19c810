// The give-up rule for a dying web engine: see engine_restarts.h.
#include "engine_restarts.h"

namespace qm {
namespace {

// Whether `later` comes less than the window after `earlier`. A clock that
// went backwards counts as within the window: the rule must stay on the side
// of giving up rather than of restarting in a loop. The difference is taken
// in unsigned arithmetic, which wraps by definition, so no input overflows.
bool within_window(std::int64_t earlier, std::int64_t later) {
    if (later <= earlier) return true;
    const auto elapsed = static_cast<std::uint64_t>(later) - static_cast<std::uint64_t>(earlier);
    return elapsed < static_cast<std::uint64_t>(EngineRestarts::window_ms);
}

}  // namespace

bool EngineRestarts::allow_restart(std::int64_t now_ms) {
    if (gave_up_) return false;
    ends_[next_] = now_ms;
    next_ = (next_ + 1) % max_ends;
    if (count_ < max_ends) ++count_;
    // With the ring full, the slot written next holds the first of the
    // latest max_ends ends.
    if (count_ == max_ends && within_window(ends_[next_], now_ms)) gave_up_ = true;
    return !gave_up_;
}

}  // namespace qm
