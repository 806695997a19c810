// The i3 IPC protocol's framing, which i3 and sway share: every message and
// every reply is the 6 bytes "i3-ipc", the payload's length and the message
// type (two 32-bit integers in the machine's own byte order), then the
// payload, JSON for every reply. Replies carry the type of the message they
// answer; events, which come only to a connection that subscribed, have the
// high bit of the type set.
//
// What the other end sends is hostile input like any other: a header is
// checked before any byte of the payload is read, and a payload longer than
// max_reply_size is never read at all. No OS header here; the socket that
// moves these bytes is i3_socket.h. Start with the window control,
// i3_window_control.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qm::i3ipc {

// The messages Quiltmark sends, by their numbers in the protocol.
enum class MessageType : std::uint32_t {
    run_command = 0,
    get_tree = 4,
    get_version = 7,
};

inline constexpr std::string_view magic = "i3-ipc";
inline constexpr std::size_t header_size = 14;  // magic, length, type
inline constexpr std::uint32_t event_bit = 0x80000000U;

// The largest reply read. A tree costs about a kilobyte per window, so this
// holds thousands of windows; anything longer is not a tree a desktop sends.
inline constexpr std::uint32_t max_reply_size = 4U << 20;

// How long one request may take, from sending it to its whole reply, before
// the compositor counts as not answering (as a KWin or GNOME Shell call).
inline constexpr int reply_timeout_ms = 1000;

// The header and payload of one message. The payload must fit the protocol's
// 32-bit length; Quiltmark's own are a few hundred bytes.
std::string encode_message(MessageType type, std::string_view payload);

struct Header {
    std::uint32_t length = 0;
    std::uint32_t type = 0;
};

// The header at the start of `bytes` (at least header_size of them), or
// nullopt when the magic is not there.
std::optional<Header> decode_header(std::string_view bytes);

}  // namespace qm::i3ipc
