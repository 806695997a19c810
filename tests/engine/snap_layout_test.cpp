// Tests of snap_layout: the two worked monitors as tables, the edge cases that
// have bitten layout code before (odd sizes, negative and degenerate work
// areas, odd gaps), exact matching of the action text, and a property test
// that checks every action against a 64-bit model on random and extreme
// 32-bit inputs. Under the asan preset UBSan turns any signed overflow in the
// arithmetic into a failure, which is the point of the extreme inputs.
#include "snap_layout.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace qm {
namespace {

struct Placed {
    std::string_view action;
    SnapRect rect;
};

void expect_places(WorkArea area, std::int32_t gap, const std::vector<Placed>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.action));
        const SnapTarget target = snap_layout(c.action, area, gap);
        EXPECT_EQ(target.kind, SnapKind::Place);
        EXPECT_EQ(target.rect, c.rect);
    }
}

const std::vector<Placed> example_one = {
    {"left-half", {0, 0, 957, 1040}},
    {"right-half", {963, 0, 957, 1040}},
    {"top-half", {0, 0, 1920, 517}},
    {"bottom-half", {0, 523, 1920, 517}},
    {"top-left", {0, 0, 957, 517}},
    {"top-right", {963, 0, 957, 517}},
    {"bottom-left", {0, 523, 957, 517}},
    {"bottom-right", {963, 523, 957, 517}},
    {"left-third", {0, 0, 637, 1040}},
    {"center-third", {643, 0, 634, 1040}},
    {"right-third", {1283, 0, 637, 1040}},
    {"left-two-thirds", {0, 0, 1277, 1040}},
    {"right-two-thirds", {643, 0, 1277, 1040}},
};

TEST(SnapLayout, FullHdMonitorWithBottomTaskbar) {
    expect_places({0, 0, 1920, 1040}, 6, example_one);
}

// W = 1280 is not a multiple of 3 and H = 987 is odd: the right and bottom
// regions end a pixel short, and two-thirds is (2W)/3 = 853, not 2(W/3) = 852.
TEST(SnapLayout, SecondMonitorWithOddHeightAndTopBar) {
    expect_places({1920, 37, 3200, 1024}, 6,
                  {
                      {"left-half", {1920, 37, 637, 987}},
                      {"right-half", {2563, 37, 637, 987}},
                      {"top-half", {1920, 37, 1280, 490}},
                      {"bottom-half", {1920, 533, 1280, 490}},
                      {"top-left", {1920, 37, 637, 490}},
                      {"top-right", {2563, 37, 637, 490}},
                      {"bottom-left", {1920, 533, 637, 490}},
                      {"bottom-right", {2563, 533, 637, 490}},
                      {"left-third", {1920, 37, 423, 987}},
                      {"center-third", {2349, 37, 420, 987}},
                      {"right-third", {2776, 37, 423, 987}},
                      {"left-two-thirds", {1920, 37, 850, 987}},
                      {"right-two-thirds", {2349, 37, 850, 987}},
                  });
}

TEST(SnapLayout, GapZeroTilesExactly) {
    expect_places({0, 0, 1920, 1040}, 0,
                  {
                      {"left-half", {0, 0, 960, 1040}},
                      {"right-half", {960, 0, 960, 1040}},
                      {"center-third", {640, 0, 640, 1040}},
                  });
}

// An odd gap halves to 3 like 6 does; only the middle column, which gives up
// the whole gap rather than two halves, comes out a pixel narrower.
TEST(SnapLayout, OddGapOnlyNarrowsTheMiddleColumn) {
    std::vector<Placed> expected = example_one;
    for (auto& c : expected) {
        if (c.action == "center-third") c.rect = {643, 0, 633, 1040};
    }
    expect_places({0, 0, 1920, 1040}, 7, expected);
}

TEST(SnapLayout, OddWidthLeavesTheLastPixelColumnUncovered) {
    expect_places({0, 0, 1921, 1040}, 6,
                  {
                      {"left-half", {0, 0, 957, 1040}},
                      {"right-half", {963, 0, 957, 1040}},
                  });
}

TEST(SnapLayout, MonitorLeftOfThePrimaryHasNegativeCoordinates) {
    expect_places({-1366, 0, 0, 728}, 6,
                  {
                      {"left-half", {-1366, 0, 680, 728}},
                      {"right-half", {-680, 0, 680, 728}},
                      {"right-third", {-453, 0, 452, 728}},
                  });
}

// What the window control passes when the monitor query fails.
TEST(SnapLayout, AllZeroWorkAreaGivesNegativeSizesUnclamped) {
    expect_places({0, 0, 0, 0}, 6,
                  {
                      {"left-half", {0, 0, -3, 0}},
                      {"top-half", {0, 0, 0, -3}},
                      {"center-third", {3, 0, -6, 0}},
                  });
}

// Division truncates toward zero: -7/2 is -3 and -14/3 is -4, where flooring
// would give -4 and -5.
TEST(SnapLayout, InvertedWorkAreaDividesTowardZero) {
    expect_places({0, 0, -7, 9}, 6,
                  {
                      {"left-half", {0, 0, -6, 9}},
                      {"right-third", {-1, 0, -5, 9}},
                      {"top-half", {0, 0, -7, 1}},
                  });
}

TEST(SnapLayout, NegativeGapHalvesTowardZero) {
    // h = -5/2 = -2: the halves overlap by 4 pixels instead of leaving a gap.
    expect_places({0, 0, 1920, 1040}, -5,
                  {
                      {"left-half", {0, 0, 962, 1040}},
                      {"right-half", {958, 0, 962, 1040}},
                      {"center-third", {638, 0, 645, 1040}},
                  });
}

TEST(SnapLayout, MaximizeIgnoresWorkAreaAndGap) {
    constexpr auto min = std::numeric_limits<std::int32_t>::min();
    constexpr auto max = std::numeric_limits<std::int32_t>::max();
    for (const WorkArea area :
         {WorkArea{0, 0, 1920, 1040}, WorkArea{}, WorkArea{max, max, min, min}}) {
        for (const std::int32_t gap : {6, 0, min, max}) {
            EXPECT_EQ(snap_layout("maximize", area, gap), (SnapTarget{SnapKind::Maximize, {}}));
        }
    }
}

TEST(SnapLayout, OnlyTheExactBytesMatch) {
    using namespace std::string_view_literals;
    const std::string_view near_misses[] = {
        "Left-half",          // case
        "LEFT-HALF",          //
        "left-half ",         // trailing blank
        " left-half",         // leading blank
        "left-half\0"sv,      // trailing NUL, counted in the length
        "left-hal",           // cut short
        "left-hlaf",          // misspelt, same length
        "left_half",          // underscore
        "",                   // empty
        "maximiz",            //
        "maximize\n",         //
        "Maximize",           //
        "right-two-thirdss",  // one past the longest
        "center-thirds",      // 13 bytes: no action has this length
        "left-two-third",     // 14 bytes
        "right-two-third",    // 15 bytes, same length as left-two-thirds
    };
    for (const std::string_view action : near_misses) {
        SCOPED_TRACE(testing::PrintToString(std::string(action)));
        EXPECT_EQ(snap_layout(action, {0, 0, 1920, 1040}, 6), SnapTarget{});
    }
}

constexpr std::array<std::string_view, 14> all_actions = {
    "maximize",     "left-half",   "right-half",      "top-half",         "bottom-half",
    "top-left",     "top-right",   "bottom-left",     "bottom-right",     "left-third",
    "center-third", "right-third", "left-two-thirds", "right-two-thirds",
};

// Every byte position counts: a change to any one byte of any action, to its
// other letter case, to NUL or to 0xFF, leaves it unrecognized.
TEST(SnapLayout, ChangingAnyOneByteUnrecognizes) {
    for (const std::string_view action : all_actions) {
        for (std::size_t at = 0; at < action.size(); ++at) {
            std::string changed(action);
            for (const char to : {static_cast<char>(changed[at] ^ 0x20), '\0', '\xFF'}) {
                changed[at] = to;
                ASSERT_EQ(snap_layout(changed, {0, 0, 1920, 1040}, 6), SnapTarget{})
                    << testing::PrintToString(changed);
            }
        }
    }
}

TEST(SnapLayout, MatchesAnActionInsideALargerBuffer) {
    // The action is a view: only its own bytes count, not what follows them.
    const std::string buffer = "left-halfXYZ";
    EXPECT_EQ(snap_layout(std::string_view(buffer).substr(0, 9), {0, 0, 1920, 1040}, 6).kind,
              SnapKind::Place);
}

// ---- Property test ---------------------------------------------------------

// The layout written straight from its formulas in 64-bit arithmetic and
// reduced to 32 bits where the formulas hold a 32-bit value (W, H, 2W and
// every result). Reduction modulo 2^32 commutes with + and -, so this is the
// two's-complement result the function must give for every input.
constexpr std::int32_t to32(std::int64_t v) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v)));
}

struct Model {
    std::int64_t L, T, W, H, W2, h, g;
};

Model model_of(WorkArea a, std::int32_t gap) {
    const std::int64_t w = to32(std::int64_t{a.right} - a.left);
    return {a.left, a.top, w, to32(std::int64_t{a.bottom} - a.top), to32(2 * w), gap / 2, gap};
}

SnapRect model_rect(std::string_view action, const Model& m) {
    const auto r = [](std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h) {
        return SnapRect{to32(x), to32(y), to32(w), to32(h)};
    };
    const std::int64_t W2h = m.W / 2 - m.h, H2h = m.H / 2 - m.h;
    const std::int64_t right_x = m.L + m.h + m.W / 2, bottom_y = m.T + m.h + m.H / 2;
    if (action == "left-half") return r(m.L, m.T, W2h, m.H);
    if (action == "right-half") return r(right_x, m.T, W2h, m.H);
    if (action == "top-half") return r(m.L, m.T, m.W, H2h);
    if (action == "bottom-half") return r(m.L, bottom_y, m.W, H2h);
    if (action == "top-left") return r(m.L, m.T, W2h, H2h);
    if (action == "top-right") return r(right_x, m.T, W2h, H2h);
    if (action == "bottom-left") return r(m.L, bottom_y, W2h, H2h);
    if (action == "bottom-right") return r(right_x, bottom_y, W2h, H2h);
    if (action == "left-third") return r(m.L, m.T, m.W / 3 - m.h, m.H);
    if (action == "center-third") return r(m.L + m.h + m.W / 3, m.T, m.W / 3 - m.g, m.H);
    if (action == "right-third") return r(m.L + m.h + m.W2 / 3, m.T, m.W / 3 - m.h, m.H);
    if (action == "left-two-thirds") return r(m.L, m.T, m.W2 / 3 - m.h, m.H);
    if (action == "right-two-thirds") return r(m.L + m.h + m.W / 3, m.T, m.W2 / 3 - m.h, m.H);
    ADD_FAILURE() << "no model for " << action;
    return {};
}

constexpr std::array<std::string_view, 13> placed_actions = {
    "left-half",   "right-half",      "top-half",         "bottom-half", "top-left",
    "top-right",   "bottom-left",     "bottom-right",     "left-third",  "center-third",
    "right-third", "left-two-thirds", "right-two-thirds",
};

void expect_matches_model(WorkArea area, std::int32_t gap) {
    const Model m = model_of(area, gap);
    for (const std::string_view action : placed_actions) {
        const SnapTarget got = snap_layout(action, area, gap);
        if (got.kind != SnapKind::Place || got.rect != model_rect(action, m)) {
            ADD_FAILURE() << action << " on " << area.left << ", " << area.top << ", " << area.right
                          << ", " << area.bottom << " gap " << gap << ": got " << got.rect.x << ", "
                          << got.rect.y << ", " << got.rect.width << ", " << got.rect.height;
            return;
        }
    }
}

TEST(SnapLayoutProperty, ExtremeInputsWrapLikeTwosComplement) {
    constexpr auto min = std::numeric_limits<std::int32_t>::min();
    constexpr auto max = std::numeric_limits<std::int32_t>::max();
    const std::int32_t extremes[] = {min, min + 1, min / 2, -3,      -1,      0,
                                     1,   2,       3,       max / 2, max - 1, max};
    // Every combination of extremes for the four edges and the gap: 12^5.
    for (const auto l : extremes)
        for (const auto t : extremes)
            for (const auto r : extremes)
                for (const auto b : extremes)
                    for (const auto g : extremes) expect_matches_model({l, t, r, b}, g);
}

TEST(SnapLayoutProperty, RandomInputsMatchTheModel) {
    std::mt19937 rng(20261215);  // fixed: a failure must reproduce
    std::uniform_int_distribution<std::int32_t> any(std::numeric_limits<std::int32_t>::min(),
                                                    std::numeric_limits<std::int32_t>::max());
    std::uniform_int_distribution<std::int32_t> screen(-20000, 20000);
    for (int i = 0; i < 100000; ++i) {
        expect_matches_model({any(rng), any(rng), any(rng), any(rng)}, any(rng));
        // Realistic coordinates too, where any slip shows as a plain wrong pixel.
        expect_matches_model({screen(rng), screen(rng), screen(rng), screen(rng)},
                             screen(rng) % 64);
    }
}

// Moving the work area moves every rectangle by the same amount and changes
// no size: coordinates are only ever offsets, never divided.
TEST(SnapLayoutProperty, TranslationMovesButDoesNotResize) {
    std::mt19937 rng(7);
    std::uniform_int_distribution<std::int32_t> coord(-5000, 5000), size(-50, 4000), gap(-20, 20);
    for (int i = 0; i < 20000; ++i) {
        const std::int32_t l = coord(rng), t = coord(rng), w = size(rng), h = size(rng),
                           g = gap(rng);
        const std::int32_t dx = coord(rng), dy = coord(rng);
        for (const std::string_view action : placed_actions) {
            const SnapRect at = snap_layout(action, {l, t, l + w, t + h}, g).rect;
            const SnapRect moved =
                snap_layout(action, {l + dx, t + dy, l + w + dx, t + h + dy}, g).rect;
            ASSERT_EQ(moved, (SnapRect{at.x + dx, at.y + dy, at.width, at.height})) << action;
        }
    }
}

}  // namespace
}  // namespace qm
