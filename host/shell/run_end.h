// How a shell's run ends, kept alike by both platform shells (gtk/,
// webview2/): the loop runs until the last window has closed
// (WindowRegistry::closed()) or something fails. Every failure stops the
// loop; the first one is what the run reports, as what fails after it
// mostly follows from it (a window torn down, a page left unanswered).
//
// Start at fail(); run_shell() reads the end back with rethrow_failure()
// and error() once the loop has returned.
#pragma once

#include <exception>
#include <functional>
#include <optional>
#include <utility>

#include "shell.h"

namespace qm::shell {

class RunEnd {
  public:
    // `stop_loop` asks the shell's loop to return at its next turn; called on
    // the loop's thread, once per failure.
    explicit RunEnd(std::function<void()> stop_loop) : stop_loop_(std::move(stop_loop)) {}

    // A failure the shell reports as its error (an engine that gave up, a
    // page that never loaded).
    void fail(ShellError error) {
        if (!error_) error_ = std::move(error);
        stop_loop_();
    }
    // An exception caught where it may not unwind (through the system's
    // frames that called the shell): run_shell() rethrows it.
    void fail(std::exception_ptr exception) {
        if (!exception_) exception_ = std::move(exception);
        stop_loop_();
    }

    // After the loop: the exception caught in it, thrown again on the
    // caller's thread.
    void rethrow_failure() const {
        if (exception_) std::rethrow_exception(exception_);
    }
    const std::optional<ShellError>& error() const { return error_; }

  private:
    std::function<void()> stop_loop_;
    std::optional<ShellError> error_;
    std::exception_ptr exception_;
};

}  // namespace qm::shell
