// The give-up rule for a dying web engine and the watch over a silent one:
// see engine_restarts.h.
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

void EngineHangWatch::alive(std::int64_t now_ms) {
    alive_at_ = now_ms;
    asked_at_.reset();
}

// Durations as in within_window(): unsigned, so no reading overflows, and a
// clock that went backwards reads as no time at all, never as a hang.
EngineHangWatch::Step EngineHangWatch::check(std::int64_t now_ms) {
    const auto since = [now_ms](std::int64_t then) -> std::uint64_t {
        if (now_ms <= then) return 0;
        return static_cast<std::uint64_t>(now_ms) - static_cast<std::uint64_t>(then);
    };
    if (!alive_at_) alive_at_ = now_ms;
    if (since(*alive_at_) < static_cast<std::uint64_t>(silence_ms)) return Step::wait;
    if (!asked_at_) {
        asked_at_ = now_ms;
        return Step::ask;
    }
    if (since(*asked_at_) < static_cast<std::uint64_t>(answer_ms) ||
        since(*alive_at_) < static_cast<std::uint64_t>(engine_hang_reload_ms))
        return Step::wait;
    alive(now_ms);
    return Step::end;
}

}  // namespace qm
