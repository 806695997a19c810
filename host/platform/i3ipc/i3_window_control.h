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
// The compositor is asked on a thread of the backend's own, never on the
// main loop: a compositor that hangs, or a tree of megabytes, costs the main
// loop poll_wait per title read at most (the last title stands while the
// tree is late) and snap_wait per snap (window_control.h). A snap that has
// not been placed by then is not placed at all.
//
// The channel (I3Channel) is the socket in i3_socket.h; tests give a
// scripted one. Start at I3WindowControl::snap_foreground_window in the .cpp.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "i3_protocol.h"
#include "i3_tree.h"
#include "window_control.h"

namespace qm::i3ipc {

using Clock = std::chrono::steady_clock;
using Deadline = Clock::time_point;

// One request and its reply. nullopt when the compositor did not answer by
// `deadline` (reply_timeout_ms from now at most), went away, or answered with
// something that is not the reply (the channel then starts afresh at the
// next request). Called on the backend's thread only.
class I3Channel {
  public:
    virtual ~I3Channel() = default;
    virtual std::optional<std::string> request(MessageType type, std::string_view payload,
                                               Deadline deadline) = 0;
};

class I3WindowControl final : public WindowControl {
  public:
    I3WindowControl(std::unique_ptr<I3Channel> channel, Dialect dialect);
    ~I3WindowControl() override;
    I3WindowControl(const I3WindowControl&) = delete;
    I3WindowControl& operator=(const I3WindowControl&) = delete;

    std::optional<WindowTitle> foreground_window_title() override;
    void snap_foreground_window(SnapAction action, std::int32_t gap) override;

  private:
    class Worker;
    struct TreeRead;
    std::unique_ptr<Worker> worker_;
    std::shared_ptr<TreeRead> read_;  // the title read in flight, if any
    std::optional<std::string> last_title_;
};

}  // namespace qm::i3ipc
