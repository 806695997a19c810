// The i3 IPC channel over the compositor's Unix socket: one connection, kept
// open between requests and made again at the next request after anything
// went wrong (a compositor that died, hung, or sent what is not a reply).
//
// Every request has one deadline, its caller's (reply_timeout_ms at most),
// for sending and the whole reply; the socket never blocks past it, and
// writing to a compositor that has gone raises no SIGPIPE. Frames are
// checked as i3_protocol.h says.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "i3_window_control.h"

namespace qm::i3ipc {

class I3Socket final : public I3Channel {
  public:
    explicit I3Socket(std::string path);
    ~I3Socket() override;
    I3Socket(const I3Socket&) = delete;
    I3Socket& operator=(const I3Socket&) = delete;

    std::optional<std::string> request(MessageType type, std::string_view payload,
                                       Deadline deadline) override;

  private:
    void close_socket();
    std::string path_;
    int fd_ = -1;
};

// A usable socket path: absolute, without NUL, short enough for a Unix
// socket address. Anything else (an environment variable or an X property
// can hold any bytes) is not tried.
bool is_socket_path(std::string_view path);

struct AnsweringSocket {
    std::unique_ptr<I3Socket> socket;
    Dialect dialect;
};

// The socket at `path` when a compositor there answers GET_VERSION in time.
std::optional<AnsweringSocket> open_answering_socket(std::string_view path);

}  // namespace qm::i3ipc
