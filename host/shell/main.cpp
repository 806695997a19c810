// Quiltmark's entry point: the product's parts (packed page, the command
// handler over this OS's window control, and the platform shell's link
// opener and fatal notice) handed to the shared start-up in startup.cpp,
// which is where to read on.

#include "app_config.h"
#include "asset_store.h"
#include "platform.h"
#include "shell.h"
#include "startup.h"

// Command-line arguments are ignored: the program takes none.
int main() {
    return qm::run_quiltmark({
        .link_opener = qm::shell::default_link_opener(),
        .command_handler = qm::make_window_command_handler(),
        .build_context = [] { return qm::build_context(qm::packed_assets()); },
        .show_fatal = qm::shell::default_fatal_notice(),
    });
}
