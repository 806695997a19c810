/*
 * Checks a single snap region, the left half, against literal numbers.
 */
#include "snap_layout.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

TEST(SnapLayout, LeftHalfOfExampleOne) {
    // The width is (1920 - 6) / 2 = 957; the outer edges get no gap.
    EXPECT_EQ(snap_layout("left-half", {0, 0, 1920, 1040}, 6),
              (SnapTarget{SnapKind::Place, {0, 0, 957, 1040}}));
}

}  // namespace
}  // namespace qm
