// Whether this session is i3's or sway's: the first IPC socket that answers,
// of those the session names, in the order the backend choice lists the
// places where a session names one (host/platform/backend_choice.cpp). Null
// when none answers, and the caller falls back to the other backends.
#pragma once

#include <memory>
#include <span>

#include "window_control.h"

namespace qm::i3ipc {

// Where a session names its IPC socket.
struct SocketPlace {
    enum Kind : unsigned char {
        environment,      // the variable `name`
        x_root_property,  // the property `name` of the X root window
    } kind;
    const char* name;
};

// Each socket named costs at most one reply wait (reply_timeout_ms) to try.
std::unique_ptr<WindowControl> connect_i3ipc(std::span<const SocketPlace> places);

}  // namespace qm::i3ipc
