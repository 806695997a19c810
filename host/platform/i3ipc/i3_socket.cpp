// See i3_socket.h. The socket is non-blocking and every wait is a poll()
// bounded by the request's deadline; a request that fails in any way closes
// the connection, since its stream may now be out of step with the replies.
// Start at I3Socket::request.
#include "i3_socket.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <utility>

namespace qm::i3ipc {
namespace {

// Milliseconds left, rounded up; 0 or less once the deadline has passed.
int remaining_ms(Deadline deadline) {
    const auto left = deadline - Clock::now();
    if (left <= Clock::duration::zero()) return 0;
    return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
}

// Waits until `fd` is ready for `events`; false on the deadline or an error.
bool wait_for(int fd, short events, Deadline deadline) {
    for (;;) {
        const int wait = remaining_ms(deadline);
        if (wait <= 0) return false;
        pollfd ready{fd, events, 0};
        const int result = poll(&ready, 1, wait);
        if (result > 0) return true;
        if (result == 0 || errno != EINTR) return false;
    }
}

enum class Transfer {
    complete,
    closed,  // the compositor had closed the connection before the first byte
    failed,
};

Transfer send_all(int fd, std::string_view bytes, Deadline deadline) {
    const std::size_t whole = bytes.size();
    while (!bytes.empty()) {
        if (!wait_for(fd, POLLOUT, deadline)) return Transfer::failed;
        const ssize_t sent = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
            const bool closed = (errno == EPIPE || errno == ECONNRESET) && bytes.size() == whole;
            return closed ? Transfer::closed : Transfer::failed;
        }
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return Transfer::complete;
}

// Appends exactly `count` bytes to `into`, growing it as they arrive rather
// than by what the other end announced.
Transfer receive(int fd, std::string& into, std::size_t count, Deadline deadline) {
    char chunk[65536];
    const std::size_t before = into.size();
    while (count > 0) {
        if (!wait_for(fd, POLLIN, deadline)) return Transfer::failed;
        const ssize_t got = recv(fd, chunk, count < sizeof chunk ? count : sizeof chunk, 0);
        if (got == 0 || (got < 0 && errno == ECONNRESET)) {
            return into.size() == before ? Transfer::closed : Transfer::failed;
        }
        if (got < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
            return Transfer::failed;
        }
        into.append(chunk, static_cast<std::size_t>(got));
        count -= static_cast<std::size_t>(got);
    }
    return Transfer::complete;
}

int connect_to(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.data(), path.size());
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return -1;
    // A local connect completes at once or fails at once (EAGAIN when the
    // compositor's queue of connections is full, as when it hangs).
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

struct Exchange {
    std::optional<std::string> reply;
    bool closed_before_reply = false;  // the message may never have been read
};

// Sends the message and reads the reply to `type` frame by frame: events
// (which come only after a subscription, so not here) are skipped; anything
// else ends the request.
Exchange exchange(int fd, std::string_view message, MessageType type, Deadline deadline) {
    Exchange result;
    const Transfer sent = send_all(fd, message, deadline);
    if (sent != Transfer::complete) {
        result.closed_before_reply = sent == Transfer::closed;
        return result;
    }
    for (bool first = true;; first = false) {
        std::string head;
        const Transfer read = receive(fd, head, header_size, deadline);
        if (read != Transfer::complete) {
            result.closed_before_reply = first && read == Transfer::closed;
            return result;
        }
        const std::optional<Header> header = decode_header(head);
        if (!header || header->length > max_reply_size) return result;
        std::string payload;
        if (receive(fd, payload, header->length, deadline) != Transfer::complete) return result;
        if (header->type == static_cast<std::uint32_t>(type)) {
            result.reply = std::move(payload);
            return result;
        }
        if ((header->type & event_bit) == 0) return result;
    }
}

}  // namespace

bool is_socket_path(std::string_view path) {
    return path.starts_with('/') && path.find('\0') == std::string_view::npos &&
           path.size() < sizeof(sockaddr_un::sun_path);
}

I3Socket::I3Socket(std::string path) : path_(std::move(path)) {}

I3Socket::~I3Socket() {
    close_socket();
}

void I3Socket::close_socket() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
}

std::optional<std::string> I3Socket::request(MessageType type, std::string_view payload,
                                             Deadline deadline) {
    const std::string message = encode_message(type, payload);
    // A kept connection that the compositor has closed since (i3 restarting
    // in place) fails before any reply: one fresh connection is tried then,
    // within the same deadline.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const bool kept = fd_ >= 0;
        if (!kept && is_socket_path(path_)) fd_ = connect_to(path_);
        if (fd_ < 0) return std::nullopt;
        Exchange result = exchange(fd_, message, type, deadline);
        if (result.reply) return result.reply;
        close_socket();
        if (!kept || !result.closed_before_reply) return std::nullopt;
    }
    return std::nullopt;
}

std::optional<AnsweringSocket> open_answering_socket(std::string_view path) {
    if (!is_socket_path(path)) return std::nullopt;
    auto socket = std::make_unique<I3Socket>(std::string(path));
    const std::optional<std::string> version = socket->request(
        MessageType::get_version, "", Clock::now() + std::chrono::milliseconds(reply_timeout_ms));
    if (!version) return std::nullopt;
    const std::optional<Dialect> dialect = read_version(*version);
    if (!dialect) return std::nullopt;
    return AnsweringSocket{std::move(socket), *dialect};
}

}  // namespace qm::i3ipc
