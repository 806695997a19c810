// Quiltmark's start-up, shared by the Linux and Windows programs: the order
// in which the shell is assembled and run, the setup hook that gives the main
// window its product title, and how a fatal error ends the process.
//
// Start reading at run_quiltmark(); main.cpp is the product's one caller, the
// test programs under tests/shell call it with their own parts.
#pragma once

#include <cstddef>
#include <functional>
#include <source_location>
#include <stdexcept>
#include <string>
#include <string_view>

#include "command_call.h"
#include "shell.h"

namespace qm {

inline constexpr int exit_status_ok = 0;
inline constexpr int exit_status_fatal = 101;

// The context builder's thread: the configuration and asset tables are built
// there with a stack as large as the main thread's usual one.
inline constexpr std::size_t context_builder_stack_bytes = 8u * 1024u * 1024u;

inline constexpr std::string_view product_title = "Quiltmark";

// A start-up failure: the message and where in the source it was raised.
// Thrown, never caught before run_quiltmark(), so the main thread unwinds
// (releasing what it holds) before the process ends with status 101.
// `user_told` as in ShellError: the user has seen a dialog about it already.
class FatalError : public std::runtime_error {
  public:
    explicit FatalError(const std::string& message, bool user_told = false,
                        std::source_location where = std::source_location::current())
        : std::runtime_error(message), where_(where), user_told_(user_told) {}
    const std::source_location& where() const noexcept { return where_; }
    bool user_told() const noexcept { return user_told_; }

  private:
    std::source_location where_;
    bool user_told_;
};

// "<message> at <file>:<line> in <function>", one line.
std::string describe_fatal(const FatalError& error);

// Runs `work` on a new platform thread whose stack is `stack_bytes` (a
// std::thread cannot be given a stack size) and waits for it. Returns false,
// without running `work`, when the thread could not be started.
bool run_on_thread_with_stack(std::size_t stack_bytes, const std::function<void()>& work);

// The setup hook: finds the window "main" (it must carry a web view) and
// retitles it "Quiltmark". Throws FatalError otherwise.
void retitle_main_window(shell::Application& app);

// The parts that differ between the product and the test programs.
struct StartupParts {
    shell::LinkOpener link_opener;
    CommandHandlerFn command_handler;
    std::function<AppContext()> build_context;
    // Shows a fatal error's message to the user, where standard error reaches
    // nobody: the Windows program has no console, so a dialog there. Empty:
    // standard error only.
    std::function<void(const std::string& message)> show_fatal = {};
};

// Start-up and run, in order: builder, link opener, command handler, setup
// hook, context built on its own thread, run on this thread. Returns the
// process's exit status: 0 after the window closed, 101 after a fatal error
// (its text already written to standard error, and its message shown by
// show_fatal unless the shell had told the user already).
int run_quiltmark(StartupParts parts);

}  // namespace qm
