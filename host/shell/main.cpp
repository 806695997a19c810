// Quiltmark's entry point: the product's parts (packed page, window control
// of this OS, the system's link opener) handed to the shared start-up in
// startup.cpp, which is where to read on.
#include <memory>

#include "app_config.h"
#include "asset_store.h"
#include "commands.h"
#include "platform.h"
#include "startup.h"

namespace {

// The window control needs the toolkit initialised (GDK on X11), which only
// happens when the shell runs; it is made on the first command, on the
// event-loop thread where every command runs.
qm::CommandHandlerFn command_handler() {
    auto windows = std::make_shared<std::unique_ptr<qm::WindowControl>>();
    return [windows](qm::CommandCall& call) {
        if (!*windows) *windows = qm::make_window_control();
        return qm::handle_command(**windows, call);
    };
}

}  // namespace

// Command-line arguments are ignored: the program takes none.
int main() {
    return qm::run_quiltmark({
        .link_opener = qm::shell::default_link_opener(),
        .command_handler = command_handler(),
        .build_context = [] { return qm::build_context(qm::packed_assets()); },
    });
}
