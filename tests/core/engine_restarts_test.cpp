// The give-up rule for a dying web engine on literal clock readings: the
// third end within 30 s ends the restarts for good, ends spread wider are
// restarted without limit, and a clock that jumps (backwards, or across the
// whole int64 range) neither overflows nor lets the engine loop.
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

}  // namespace
}  // namespace qm
