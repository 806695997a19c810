// The fourteen snap actions as a value. The page names an action with a short
// text ("left-half"); that text is parsed once, where the command reads its
// argument, and from there on the action travels as a SnapAction: the layout,
// the snap steps and every window control compare values, never strings.
//
// snap_actions is the one table of names; tests and benchmarks iterate it
// rather than typing the names again. The geometry of each action is in
// snap_layout.cpp.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qm {

// In the order of snap_actions below, after `unrecognized`, which stands for
// every text that is not one of the fourteen (case variants, padded or empty
// texts included): a snap with it places nothing.
enum class SnapAction : std::uint8_t {
    unrecognized,
    maximize,
    top_half,
    top_left,
    left_half,
    top_right,
    right_half,
    left_third,
    bottom_half,
    bottom_left,
    right_third,
    bottom_right,
    center_third,
    left_two_thirds,
    right_two_thirds,
};

struct SnapActionName {
    SnapAction action;
    std::string_view name;
};

// Sorted by byte length, so that parsing goes to the one to three names of
// the text's length at once. No name has 13 or 14 bytes.
inline constexpr std::array<SnapActionName, 14> snap_actions{{
    {SnapAction::maximize, "maximize"},
    {SnapAction::top_half, "top-half"},
    {SnapAction::top_left, "top-left"},
    {SnapAction::left_half, "left-half"},
    {SnapAction::top_right, "top-right"},
    {SnapAction::right_half, "right-half"},
    {SnapAction::left_third, "left-third"},
    {SnapAction::bottom_half, "bottom-half"},
    {SnapAction::bottom_left, "bottom-left"},
    {SnapAction::right_third, "right-third"},
    {SnapAction::bottom_right, "bottom-right"},
    {SnapAction::center_third, "center-third"},
    {SnapAction::left_two_thirds, "left-two-thirds"},
    {SnapAction::right_two_thirds, "right-two-thirds"},
}};

// The action whose name is exactly `text` (same length, same bytes), else
// unrecognized. Allocates nothing.
SnapAction parse_snap_action(std::string_view text) noexcept;

// The action's name as the page writes it; "" for unrecognized.
std::string_view snap_action_name(SnapAction action) noexcept;

}  // namespace qm
