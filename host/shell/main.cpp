// Quiltmark's entry point: the product's parts (packed page, the command
// handler over this OS's window control, the system's link opener, and on
// Windows the fatal-error dialog) handed to the shared start-up in
// startup.cpp, which is where to read on.

#include "app_config.h"
#include "asset_store.h"
#include "platform.h"
#include "startup.h"

#ifdef _WIN32
#include "fatal_error_dialog.h"
#endif

// Command-line arguments are ignored: the program takes none.
int main() {
    return qm::run_quiltmark({
        .link_opener = qm::shell::default_link_opener(),
        .command_handler = qm::make_window_command_handler(),
        .build_context = [] { return qm::build_context(qm::packed_assets()); },
#ifdef _WIN32
        // Standard error reaches nobody from a Windows GUI program.
        .show_fatal = qm::wv2::show_fatal_error_dialog,
#endif
    });
}
