// Ends a program a test started, in bounded time: SIGTERM first, so that it
// can end as it does for a user, then SIGKILL once a grace period has passed.
// A program may hang on SIGTERM (emacs has been seen to block in XSync while
// shutting down on a busy machine), and a test waiting for it without a bound
// runs into CTest's timeout instead of ending.
#pragma once

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <thread>

namespace qm::test {

// Ends `pid` (with `group`, its whole process group, which it leads) and
// reaps it.
inline void end_program(pid_t pid, bool group = false,
                        std::chrono::milliseconds grace = std::chrono::seconds(5)) {
    if (pid <= 0) return;
    const pid_t target = group ? -pid : pid;
    kill(target, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + grace;
    while (std::chrono::steady_clock::now() < deadline) {
        const pid_t r = waitpid(pid, nullptr, WNOHANG);
        if (r == pid || (r < 0 && errno != EINTR)) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(target, SIGKILL);
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace qm::test
