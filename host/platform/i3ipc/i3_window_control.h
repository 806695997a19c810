// Window control on i3 (X11) and sway (Wayland) through their shared IPC
// protocol, the only way a program reads and places windows on sway and the
// only way to place a tiled window on i3, which takes the EWMH requests of
// the X11 backend for floating windows only.
//
// Each request is one GET_TREE, and a snap adds one RUN_COMMAND:
//  - the title is the focused window's name in the tree;
//  - the work area is its workspace's rect (the output less its bars);
//  - a snap makes the window floating and sets its size and position, the
//    whole frame filling the region; maximize fills the work area the same
//    way (a tiling desktop's own fullscreen would cover the bars). A command
//    the compositor refuses part of is undone (restore_commands), so that a
//    failed snap leaves the window as it was.
//
// The channel (I3Channel) is the socket in i3_socket.h; tests give a
// scripted one. Start at I3WindowControl::snap_foreground_window in the .cpp.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "i3_protocol.h"
#include "i3_tree.h"
#include "window_control.h"

namespace qm::i3ipc {

// One request and its reply. nullopt when the compositor did not answer
// within reply_timeout_ms, went away, or answered with something that is not
// the reply (the channel then starts afresh at the next request).
class I3Channel {
  public:
    virtual ~I3Channel() = default;
    virtual std::optional<std::string> request(MessageType type, std::string_view payload) = 0;
};

class I3WindowControl final : public WindowControl {
  public:
    I3WindowControl(std::unique_ptr<I3Channel> channel, Dialect dialect);

    std::optional<WindowTitle> foreground_window_title() override;
    void snap_foreground_window(SnapAction action, std::int32_t gap) override;

  private:
    std::unique_ptr<I3Channel> channel_;
    Dialect dialect_;
};

}  // namespace qm::i3ipc
