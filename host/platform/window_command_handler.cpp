// See platform.h: the program's command handler with its window control made
// on first use. The product's main() and the test programs that start the
// product share it.
#include <memory>

#include "commands.h"
#include "platform.h"

namespace qm {

CommandHandlerFn make_window_command_handler() {
    auto windows = std::make_shared<std::unique_ptr<WindowControl>>();
    return [windows](CommandCall& call) {
        if (!*windows) *windows = make_window_control();
        return handle_command(**windows, call);
    };
}

}  // namespace qm
