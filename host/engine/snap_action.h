// The fourteen snap actions as a value, and the one table of them: each
// action's name as the page writes it and its region of the work area. The
// page names an action with a short text ("left-half"); that text is parsed
// once, where the command reads its argument, and from there on the action
// travels as a SnapAction: the layout, the snap steps and every window
// control compare values, never strings.
//
// Tests and benchmarks iterate snap_actions rather than typing the names
// again. The arithmetic that turns a region into pixels is snap_layout.cpp.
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

// What a snap does with the window: leaves it alone (an unrecognized
// action), hands it to the desktop's own maximize, or places it.
enum class SnapKind : std::uint8_t { Unrecognized, Maximize, Place };

// The part of one axis of the work area that a region takes.
enum class Span : std::uint8_t {
    whole,
    first_half,
    second_half,
    first_third,
    middle_third,
    last_third,
    first_two_thirds,
    last_two_thirds,
};

// A region is a span of the width times a span of the height.
struct SnapRegion {
    SnapKind kind;
    Span across;  // along the width
    Span down;    // along the height
};

struct SnapActionRow {
    SnapAction action;
    std::string_view name;
    SnapRegion region;
};

// In the order of SnapAction, and sorted by the names' byte length, so that
// parsing goes to the one to three names of the text's length at once. No
// name has 13 or 14 bytes.
inline constexpr std::array<SnapActionRow, 14> snap_actions{{
    {SnapAction::maximize, "maximize", {SnapKind::Maximize, Span::whole, Span::whole}},
    {SnapAction::top_half, "top-half", {SnapKind::Place, Span::whole, Span::first_half}},
    {SnapAction::top_left, "top-left", {SnapKind::Place, Span::first_half, Span::first_half}},
    {SnapAction::left_half, "left-half", {SnapKind::Place, Span::first_half, Span::whole}},
    {SnapAction::top_right, "top-right", {SnapKind::Place, Span::second_half, Span::first_half}},
    {SnapAction::right_half, "right-half", {SnapKind::Place, Span::second_half, Span::whole}},
    {SnapAction::left_third, "left-third", {SnapKind::Place, Span::first_third, Span::whole}},
    {SnapAction::bottom_half, "bottom-half", {SnapKind::Place, Span::whole, Span::second_half}},
    {SnapAction::bottom_left,
     "bottom-left",
     {SnapKind::Place, Span::first_half, Span::second_half}},
    {SnapAction::right_third, "right-third", {SnapKind::Place, Span::last_third, Span::whole}},
    {SnapAction::bottom_right,
     "bottom-right",
     {SnapKind::Place, Span::second_half, Span::second_half}},
    {SnapAction::center_third, "center-third", {SnapKind::Place, Span::middle_third, Span::whole}},
    {SnapAction::left_two_thirds,
     "left-two-thirds",
     {SnapKind::Place, Span::first_two_thirds, Span::whole}},
    {SnapAction::right_two_thirds,
     "right-two-thirds",
     {SnapKind::Place, Span::last_two_thirds, Span::whole}},
}};

// The row of `action`; nullptr for unrecognized.
constexpr const SnapActionRow* snap_action_row(SnapAction action) noexcept {
    const auto index = static_cast<std::size_t>(action);
    if (index == 0 || index > snap_actions.size()) return nullptr;
    return &snap_actions[index - 1];
}

// The action whose name is exactly `text` (same length, same bytes), else
// unrecognized. Allocates nothing.
SnapAction parse_snap_action(std::string_view text) noexcept;

// The action's name as the page writes it; "" for unrecognized.
std::string_view snap_action_name(SnapAction action) noexcept;

}  // namespace qm
