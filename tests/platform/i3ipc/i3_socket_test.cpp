// The i3 IPC socket against a compositor stand-in on a real Unix socket, which
// sends what i3 and sway never do on cue: broken frames, replies cut short
// or dribbled, a wrong reply, silence, a closed connection. Each request
// ends within its deadline with no answer, the process survives (no
// SIGPIPE), and the next request gets a fresh connection that works.
#include "i3_socket.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

namespace qm::i3ipc {
namespace {

using namespace std::chrono_literals;

// The longest a request may take.
Deadline soon() {
    return Clock::now() + std::chrono::milliseconds(reply_timeout_ms);
}

enum class Behaviour {
    answer,
    event_first,  // an event frame, then the reply
    bad_magic,    // "i4-ipc"
    too_long,     // a header past max_reply_size, and that many bytes
    other_type,   // a reply to another message type
    cut_short,    // the header promises more than comes, then a close
    silent,       // reads the request, never answers
    dribble,      // the reply one byte at a time over 3 s
    close_after,  // answers, then closes the connection
};

// One connection at a time, blocking; the behaviour of each request is taken
// from a queue (answer once it is empty). GET_VERSION is answered as sway.
class StandIn {
  public:
    StandIn() {
        char folder[] = "/tmp/qm-i3ipc-test.XXXXXX";
        dir_ = mkdtemp(folder);
        path = dir_ + "/ipc.sock";
        listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, path.c_str());
        bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        listen(listener_, 4);
        thread_ = std::thread([this] { serve(); });
    }
    ~StandIn() {
        stopping_ = true;
        shutdown(listener_, SHUT_RDWR);
        {
            std::lock_guard lock(mutex_);
            if (connection_ >= 0) shutdown(connection_, SHUT_RDWR);
        }
        thread_.join();
        close(listener_);
        unlink(path.c_str());
        rmdir(dir_.c_str());
    }

    void then(Behaviour behaviour) {
        std::lock_guard lock(mutex_);
        script_.push_back(behaviour);
    }
    int closed_connections() const { return closed_; }

    std::string path;

  private:
    void serve() {
        while (!stopping_) {
            const int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            {
                std::lock_guard lock(mutex_);
                connection_ = fd;
            }
            while (!stopping_ && serve_one(fd)) {
            }
            {
                std::lock_guard lock(mutex_);
                connection_ = -1;
            }
            close(fd);
            ++closed_;
        }
    }

    // False when this connection is done with.
    bool serve_one(int fd) {
        char head[header_size];
        if (!read_exactly(fd, head, sizeof head)) return false;
        const auto header = decode_header(std::string_view(head, sizeof head));
        if (!header) return false;
        std::string payload(header->length, '\0');
        if (!read_exactly(fd, payload.data(), payload.size())) return false;
        Behaviour behaviour = Behaviour::answer;
        {
            std::lock_guard lock(mutex_);
            if (!script_.empty()) {
                behaviour = script_.front();
                script_.pop_front();
            }
        }
        const auto type = static_cast<MessageType>(header->type);
        const std::string reply =
            type == MessageType::get_version
                ? R"({"human_readable":"1.7","variant":"sway","major":1,"minor":7,"patch":0})"
                : "reply to " + payload;
        switch (behaviour) {
            case Behaviour::answer:
                return write_all(fd, encode_message(type, reply));
            case Behaviour::event_first:
                return write_all(fd, frame(event_bit | 3U, R"({"change":"focus"})")) &&
                       write_all(fd, encode_message(type, reply));
            case Behaviour::bad_magic: {
                std::string bad = encode_message(type, reply);
                bad[1] = '4';
                return write_all(fd, bad);
            }
            case Behaviour::too_long:
                return write_all(fd, encode_message(type, std::string(max_reply_size + 1, ' ')));
            case Behaviour::other_type:
                return write_all(fd, encode_message(MessageType::run_command, reply));
            case Behaviour::cut_short:
                write_all(fd, encode_message(type, reply).substr(0, header_size + 3));
                return false;
            case Behaviour::silent:
                return true;
            case Behaviour::dribble:
                for (const char byte : encode_message(type, std::string(86, 'x'))) {
                    if (stopping_ || !write_all(fd, std::string(1, byte))) return false;
                    std::this_thread::sleep_for(30ms);
                }
                return true;
            case Behaviour::close_after:
                write_all(fd, encode_message(type, reply));
                return false;
        }
        return false;
    }

    static std::string frame(std::uint32_t type, std::string_view payload) {
        std::string message = encode_message(MessageType::get_tree, payload);
        std::memcpy(message.data() + magic.size() + 4, &type, sizeof type);
        return message;
    }
    static bool read_exactly(int fd, char* into, std::size_t count) {
        while (count > 0) {
            const ssize_t got = read(fd, into, count);
            if (got <= 0) return false;
            into += got;
            count -= static_cast<std::size_t>(got);
        }
        return true;
    }
    static bool write_all(int fd, std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t sent = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (sent <= 0) return false;
            bytes.remove_prefix(static_cast<std::size_t>(sent));
        }
        return true;
    }

    std::string dir_;
    int listener_ = -1;
    std::thread thread_;
    std::mutex mutex_;
    std::deque<Behaviour> script_;
    int connection_ = -1;
    std::atomic<bool> stopping_{false};
    std::atomic<int> closed_{0};
};

TEST(I3Socket, EveryBrokenReplyEndsWithinTheDeadlineAndTheNextRequestWorks) {
    const struct {
        const char* label;
        Behaviour behaviour;
        bool answered;
    } cases[] = {
        {"a plain reply", Behaviour::answer, true},
        {"an event before the reply is skipped", Behaviour::event_first, true},
        {"wrong magic", Behaviour::bad_magic, false},
        {"longer than the limit", Behaviour::too_long, false},
        {"a reply to another message", Behaviour::other_type, false},
        {"cut short", Behaviour::cut_short, false},
        {"no answer at all", Behaviour::silent, false},
        {"an answer that takes longer than the deadline in all", Behaviour::dribble, false},
    };
    StandIn compositor;
    I3Socket socket(compositor.path);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        compositor.then(c.behaviour);
        const auto start = Clock::now();
        const std::optional<std::string> reply =
            socket.request(MessageType::get_tree, "tree", soon());
        EXPECT_LT(Clock::now() - start, 3 * std::chrono::milliseconds(reply_timeout_ms));
        if (c.answered) {
            EXPECT_EQ(reply, "reply to tree");
        } else {
            EXPECT_EQ(reply, std::nullopt);
        }
        EXPECT_EQ(socket.request(MessageType::run_command, "next", soon()), "reply to next");
    }
}

// The compositor closes a kept connection (as i3 does when it restarts in
// place): the next request notices at its first write or read and goes
// through on a new connection, without a SIGPIPE ending the program.
TEST(I3Socket, AClosedConnectionIsMadeAgainWithinTheRequest) {
    StandIn compositor;
    I3Socket socket(compositor.path);
    compositor.then(Behaviour::close_after);
    ASSERT_EQ(socket.request(MessageType::get_tree, "first", soon()), "reply to first");
    const auto give_up = Clock::now() + 5s;
    while (compositor.closed_connections() == 0 && Clock::now() < give_up) {
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_EQ(compositor.closed_connections(), 1);
    EXPECT_EQ(socket.request(MessageType::get_tree, "second", soon()), "reply to second");
}

TEST(I3Socket, NobodyThereOrNoUsablePathIsNoAnswerAtOnce) {
    std::string gone;
    {
        StandIn compositor;
        const std::optional<AnsweringSocket> answering = open_answering_socket(compositor.path);
        ASSERT_TRUE(answering.has_value());
        EXPECT_EQ(answering->dialect, Dialect::sway);
        gone = compositor.path;
    }
    const auto start = Clock::now();
    EXPECT_FALSE(open_answering_socket(gone).has_value());
    EXPECT_EQ(I3Socket(gone).request(MessageType::get_tree, "", soon()), std::nullopt);
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(reply_timeout_ms));

    const struct {
        const char* label;
        std::string path;
        bool usable;
    } paths[] = {
        {"absolute", "/run/user/1000/sway-ipc.1000.42.sock", true},
        {"the longest that fits", "/" + std::string(sizeof(sockaddr_un::sun_path) - 2, 'a'), true},
        {"one byte too long", "/" + std::string(sizeof(sockaddr_un::sun_path) - 1, 'a'), false},
        {"relative", "sway-ipc.sock", false},
        {"empty", "", false},
        {"with a NUL", std::string("/tmp/a\0b", 8), false},
    };
    for (const auto& p : paths) {
        SCOPED_TRACE(p.label);
        EXPECT_EQ(is_socket_path(p.path), p.usable);
    }
}

}  // namespace
}  // namespace qm::i3ipc
