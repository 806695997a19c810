// Whether this session is i3's or sway's: the first IPC socket that answers,
// of those the session names: SWAYSOCK (sway sets it for what it starts),
// I3SOCK (i3 and sway both), then the X root window's I3_SOCKET_PATH (i3
// publishes it for programs not started by it). Null when none answers, and
// the caller falls back to the other backends.
#pragma once

#include <memory>

#include "window_control.h"

namespace qm::i3ipc {

// Each socket named costs at most one reply wait (reply_timeout_ms) to try.
std::unique_ptr<WindowControl> connect_i3ipc();

}  // namespace qm::i3ipc
