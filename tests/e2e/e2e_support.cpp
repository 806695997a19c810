// See e2e_support.h.
#include "e2e_support.h"

#include <gtk/gtk.h>

namespace qm::e2e {

qm::test::XDesktop& observer() {
    static qm::test::XDesktop desktop;
    return desktop;
}

std::string text(const SnapRect& r) {
    // Position, then size: x 8, y 30, width 624, height 700 gives "8,30 624x700".
    return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
           std::to_string(r.height);
}

void close_by_window_manager() {
    // With -i, wmctrl reads the window argument as a numeric id instead of matching it against
    // titles.
    if (!test::spawn_sync({"wmctrl", "-i", "-c", std::to_string(test::quiltmark_xid())})) {
        test::check(false, "wmctrl sent the close request");
        // The failure is already recorded; closing directly lets the run end without the window
        // manager's request.
        test::close_quiltmark_window();
    }
}

int run_to_close(const test::ProbeRun& run) {
    const int status = test::run_with_probe(run);
    test::check(status == 0, "closed by the window manager: exit status " + std::to_string(status));
    return status;
}

}  // namespace qm::e2e
