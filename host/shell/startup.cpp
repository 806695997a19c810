// Start-up and run: see startup.h. The only platform code here is the thread
// with a chosen stack size, fenced below.
#include "startup.h"

#include <cstdio>
#include <exception>
#include <optional>
#include <utility>

#include "app_config.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <pthread.h>
#endif

namespace qm {
namespace {

// Both thread entry forms accept a single untyped pointer, so the callable travels behind this
// small struct. It owns nothing: the struct and the function it points to must outlive the thread.
struct ThreadWork {
    const std::function<void()>* work;
};

#ifdef _WIN32
DWORD WINAPI thread_entry(LPVOID raw) {
    (*static_cast<ThreadWork*>(raw)->work)();
    return 0;
}

bool start_and_join(std::size_t stack_bytes, ThreadWork& work) {
    // Without STACK_SIZE_PARAM_IS_A_RESERVATION the size would only be the
    // committed part and the reserve would stay at the executable's default.
    HANDLE thread = CreateThread(nullptr, stack_bytes, thread_entry, &work,
                                 STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (thread == nullptr) return false;
    // The wait has to come before the return, because the new thread reads `work` and whatever its
    // callable captured from the caller's stack.
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    return true;
}
#else
void* thread_entry(void* raw) {
    (*static_cast<ThreadWork*>(raw)->work)();
    return nullptr;
}

bool start_and_join(std::size_t stack_bytes, ThreadWork& work) {
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) return false;
    pthread_t thread;
    // The `&&` keeps the order: if the stack size is refused, no thread is created and `thread`
    // stays unset, so the join below depends on `started`.
    const bool started = pthread_attr_setstacksize(&attributes, stack_bytes) == 0 &&
                         pthread_create(&thread, &attributes, thread_entry, &work) == 0;
    pthread_attr_destroy(&attributes);
    if (started) pthread_join(thread, nullptr);
    return started;
}
#endif

void write_fatal(std::string_view text) {
    // A string_view need not end in a null character, so the length is passed as the precision,
    // which printf takes as an int.
    std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
    std::fflush(stderr);
}

// Builds the context on its own thread; an exception there is carried back
// and rethrown here, on the main thread, as a fatal error.
AppContext build_context_on_own_thread(const std::function<AppContext()>& build) {
    // The new thread writes these two locals and this thread reads them only after the join, so
    // they need no lock.
    std::optional<AppContext> context;
    std::exception_ptr failure;
    const std::function<void()> work = [&] {
        try {
            context.emplace(build());
        } catch (...) {
            // An exception leaving a thread's entry function would end the process, so it is
            // stored here and examined after the join.
            failure = std::current_exception();
        }
    };
    if (!run_on_thread_with_stack(context_builder_stack_bytes, work)) {
        throw FatalError("failed to start the thread that builds the application context");
    }
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& error) {
            // A FatalError thrown by the build is caught here as well, so the location reported is
            // this line, with the original text kept after the prefix.
            throw FatalError(std::string("failed to build the application context: ") +
                             error.what());
        }
    }
    if (!context) throw FatalError("failed to build the application context");
    return std::move(*context);
}

// After the line on standard error: the dialog, whose failure changes nothing.
void show_fatal(const StartupParts& parts, const std::string& message) {
    if (!parts.show_fatal) return;
    try {
        parts.show_fatal(message);
    } catch (...) {
    }
}

// Takes the parts by reference and moves only the opener and the handler out, so `show_fatal` is
// still usable in run_quiltmark()'s catch blocks.
int run_steps(StartupParts& parts) {
    shell::Builder builder;
    builder.link_opener(std::move(parts.link_opener));
    builder.command_handler(std::move(parts.command_handler));
    builder.setup(retitle_main_window);
    // Building before run() means a configuration failure ends start-up before the shell has
    // created a window.
    AppContext context = build_context_on_own_thread(parts.build_context);
    if (auto error = builder.run(std::move(context))) {
        // Passing `user_told` on prevents a second dialog for an error the shell has already
        // shown.
        throw FatalError("error while running Quiltmark: " + error->description, error->user_told);
    }
    return exit_status_ok;
}

}  // namespace

// The location is that of the throw expression, since the constructor's default argument is
// evaluated where FatalError is constructed.
std::string describe_fatal(const FatalError& error) {
    const auto& where = error.where();
    std::string text = error.what();
    text.append(" at ").append(where.file_name()).append(":");
    text.append(std::to_string(where.line())).append(" in ").append(where.function_name());
    return text;
}

bool run_on_thread_with_stack(std::size_t stack_bytes, const std::function<void()>& work) {
    ThreadWork carried{&work};
    return start_and_join(stack_bytes, carried);
}

void retitle_main_window(shell::Application& app) {
    shell::Window* window = app.window(main_window_label);
    // The null test must come first; a missing window and one without a web view end in the same
    // error.
    if (window == nullptr || !window->has_web_view()) {
        throw FatalError(
            "failed to get the main window: no window labelled \"main\" with a web view");
    }
    if (auto error = window->set_title(product_title)) {
        throw FatalError("failed to set the main window's title: " + error->description);
    }
}

// FatalError is itself a std::exception, so its handler stands first; otherwise the source
// location and `user_told` would be lost.
int run_quiltmark(StartupParts parts) {
    try {
        return run_steps(parts);
    } catch (const FatalError& error) {
        write_fatal(describe_fatal(error));
        if (!error.user_told()) show_fatal(parts, error.what());
    } catch (const std::exception& error) {
        const std::string message = std::string("fatal error: ") + error.what();
        write_fatal(message);
        show_fatal(parts, message);
    }
    return exit_status_fatal;
}

}  // namespace qm
