// One placement's requests and the readings that answer them
// (placement_attempt.h).
#include "placement_attempt.h"

#include <utility>

namespace qm::x11 {

PlacementAttempt::PlacementAttempt(const SnapRect& target, const SizeHints& hints,
                                   const WorkArea& area, std::vector<PlacementRequest> ways,
                                   const WindowReading& first)
    : target_(target),
      hints_(hints),
      area_(area),
      ways_(std::move(ways)),
      asked_with_(first.frames),
      published_(first),
      plan_(plan_placement(target, first.frames, hints, first.border, area)),
      before_(first.visible),
      last_(first) {}

std::optional<PlacementAsk> PlacementAttempt::first_request(bool left_state) {
    if (!left_state && has_landed(before_, plan_.expected, hints_)) return std::nullopt;
    ++requests_;
    return ask();
}

AttemptState PlacementAttempt::check(const std::optional<WindowReading>& reading) {
    last_ = reading;
    if (!reading) {
        state_ = AttemptState::gone;
    } else if (reading->frames == asked_with_ &&
               has_landed(reading->visible, plan_.expected, hints_)) {
        state_ = AttemptState::landed;
    } else if (reading->frames == asked_with_ && reading->visible != before_ &&
               has_size(reading->visible, plan_.expected, hints_)) {
        state_ = AttemptState::sized_elsewhere;
    } else if (!reading->same_published(published_)) {
        state_ = AttemptState::frames_changed;
    } else {
        state_ = AttemptState::pending;
    }
    ever_landed_ = ever_landed_ || done();
    return state_;
}

std::optional<PlacementAsk> PlacementAttempt::next_request() {
    if (!last_) return std::nullopt;
    const WindowReading& now = *last_;
    if (now.frames != asked_with_) {
        asked_with_ = now.frames;
        published_ = now;
        plan_ = plan_placement(target_, asked_with_, hints_, now.border, area_);
    } else if (state_ == AttemptState::sized_elsewhere) {
        plan_ = shifted(plan_, plan_.expected.x - now.visible.x, plan_.expected.y - now.visible.y);
    } else if (now.visible == before_) {
        if (way_ + 1 == ways_.size()) return std::nullopt;
        ++way_;
    }
    before_ = now.visible;
    ++requests_;
    return ask();
}

}  // namespace qm::x11
