// The give-up rule for a dying web engine on literal clock readings: the
// third end within 30 s ends the restarts for good, ends spread wider are
// restarted without limit, and a clock that jumps (backwards, or across the
// whole int64 range) neither overflows nor lets the engine loop. Then the
// watch over a silent web process, on the same kind of readings: a page that
// polls is never asked, a silent one is asked once, and only one that stays
// silent with the question unanswered is ended.
#include "engine_restarts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

namespace qm {
namespace {

struct Case {
    const char* what;
    std::vector<std::int64_t> ends_ms;
    std::vector<bool> allowed;
};

TEST(EngineRestarts, AnswersEachEndAsTheRuleSays) {
    constexpr auto min = std::numeric_limits<std::int64_t>::min();
    constexpr auto max = std::numeric_limits<std::int64_t>::max();
    const Case cases[] = {
        {"one end", {1'000}, {true}},
        {"two quick ends", {1'000, 1'001}, {true, true}},
        {"three within 30 s", {0, 10'000, 29'999}, {true, true, false}},
        {"three at the same instant", {5, 5, 5}, {true, true, false}},
        {"the third exactly 30 s after the first", {0, 10'000, 30'000}, {true, true, true}},
        {"every 15 s: no three within 30 s",
         {0, 15'000, 30'000, 45'000, 60'000},
         {true, true, true, true, true}},
        {"a slow start, then a burst", {0, 40'000, 50'000, 60'000}, {true, true, true, false}},
        {"the window slides: the first two are old by the fourth",
         {0, 1'000, 31'000, 40'000, 45'000},
         {true, true, true, true, false}},
        {"gave up stays given up", {0, 1, 2, 100'000, 200'000}, {true, true, false, false, false}},
        {"a clock that went backwards counts as within",
         {50'000, 40'000, 10'000},
         {true, true, false}},
        {"extreme readings do not overflow", {min, 0, max}, {true, true, true}},
        {"extreme readings, backwards", {max, 0, min}, {true, true, false}},
    };
    for (const Case& c : cases) {
        EngineRestarts restarts;
        std::vector<bool> allowed;
        for (const std::int64_t at : c.ends_ms) allowed.push_back(restarts.allow_restart(at));
        EXPECT_EQ(allowed, c.allowed) << c.what;
    }
}

// One reading of the watch: a sign of life, or a check and what it answers.
struct Event {
    std::int64_t at_ms;
    bool alive;  // alive(at) when true; check(at) otherwise
    EngineHangWatch::Step step = EngineHangWatch::Step::wait;
};

struct WatchCase {
    const char* what;
    std::vector<Event> events;
};

TEST(EngineHangWatch, AsksASilentProcessAndEndsOnlyOneThatStaysSilent) {
    using enum EngineHangWatch::Step;
    constexpr auto max = std::numeric_limits<std::int64_t>::max();
    const auto check = [](std::int64_t at, EngineHangWatch::Step step = wait) {
        return Event{at, false, step};
    };
    const auto alive = [](std::int64_t at) { return Event{at, true}; };
    const WatchCase cases[] = {
        {"a page polling every 2 s is never asked",
         {alive(0), check(1'000), check(2'000), alive(2'000), check(3'000), check(4'000),
          alive(4'000), check(5'000), check(6'000)}},
        {"3 s of silence: asked once, answered",
         {alive(0), check(2'999), check(3'000, ask), check(4'000), alive(4'100), check(5'000),
          check(7'100, ask)}},
        {"silent from the first check: asked 3 s after it",
         {check(10'000), check(12'999), check(13'000, ask)}},
        {"hung: ended 10 s after the last sign of life, then watched anew",
         {alive(0), check(3'000, ask), check(6'000), check(9'999), check(10'000, end),
          check(12'999), check(13'000, ask)}},
        {"a poll during the wait saves the process",
         {alive(0), check(3'000, ask), alive(9'000), check(10'000), check(12'000, ask)}},
        {"the shell's own loop stood still for 20 s: asked first, ended only 3 s later",
         {alive(0), check(20'000, ask), check(22'999), check(23'000, end)}},
        {"the same, answered in time",
         {alive(0), check(20'000, ask), alive(20'050), check(23'000), check(23'050, ask)}},
        {"a clock that went backwards is no hang",
         {alive(50'000), check(10'000), check(40'000), check(53'000, ask)}},
        {"extreme readings do not overflow", {alive(0), check(max, ask), check(max, wait)}},
    };
    for (const WatchCase& c : cases) {
        EngineHangWatch watch;
        for (const Event& e : c.events) {
            if (e.alive) {
                watch.alive(e.at_ms);
                continue;
            }
            EXPECT_EQ(watch.check(e.at_ms), e.step) << c.what << ", check at " << e.at_ms;
        }
    }
}

}  // namespace
}  // namespace qm
