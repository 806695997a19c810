// The snap on i3 and sway: the steps are run_snap_steps (snap_steps.h), as on
// every other desktop; I3Desktop answers them with one tree read when the
// window is taken and one command list when it is placed.
//
// Differences from the other backends, fenced here:
//  - The window taken is named in the commands by its container id, so the
//    placement acts on the window that was read even if the focus moves in
//    between (KWin's and GNOME Shell's act on whatever is focused then).
//  - Maximize is a placement on the work area, not the desktop's own state:
//    a tiling desktop has none between tiled and fullscreen.
//  - A frame with no area is not sent (i3 and sway read a size of 0 as
//    "keep this one"), like a refused SetWindowPos.
//  - Unrecognised actions touch nothing, not even the tree.
#include "i3_window_control.h"

#include <utility>

#include "snap_steps.h"
#include "wrap_int32.h"

namespace qm::i3ipc {
namespace {

class I3Desktop final : public Desktop {
  public:
    I3Desktop(I3Channel& channel, Dialect dialect) : channel_(channel), dialect_(dialect) {}

    bool take_foreground_window() override {
        const std::optional<std::string> tree = channel_.request(MessageType::get_tree, "");
        if (tree) con_ = read_focused_container(*tree, dialect_);
        return con_.has_value() && con_->placeable;
    }

    void maximize() override {
        const WorkArea& area = con_->area;
        place({area.left, area.top, wrapping_sub(area.right, area.left),
               wrapping_sub(area.bottom, area.top)});
    }

    std::optional<WorkArea> work_area() override { return con_->area; }

    void place(const SnapRect& frame) override {
        if (frame.width <= 0 || frame.height <= 0) return;
        const CommandList commands = place_commands(*con_, frame);
        const std::optional<std::string> reply =
            channel_.request(MessageType::run_command, commands.text);
        // No reply: the compositor is not answering, and what it did is unknown.
        if (!reply) return;
        const std::size_t successes = count_successes(*reply, commands.count);
        if (successes == 0 || successes == commands.count) return;
        channel_.request(MessageType::run_command, restore_commands(*con_).text);
    }

  private:
    I3Channel& channel_;
    Dialect dialect_;
    std::optional<FocusedContainer> con_;
};

}  // namespace

I3WindowControl::I3WindowControl(std::unique_ptr<I3Channel> channel, Dialect dialect)
    : channel_(std::move(channel)), dialect_(dialect) {}

std::optional<WindowTitle> I3WindowControl::foreground_window_title() {
    const std::optional<std::string> tree = channel_->request(MessageType::get_tree, "");
    if (!tree) return std::nullopt;
    std::optional<FocusedContainer> con = read_focused_container(*tree, dialect_);
    if (!con) return std::nullopt;
    return WindowTitle(std::move(con->title));
}

void I3WindowControl::snap_foreground_window(SnapAction action, std::int32_t gap) {
    if (action == SnapAction::unrecognized) return;
    I3Desktop desktop(*channel_, dialect_);
    run_snap_steps(desktop, action, gap);
}

}  // namespace qm::i3ipc
