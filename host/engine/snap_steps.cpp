// The snap steps in the order every backend makes its OS calls; the recorded
// user32 test pins that order call by call.
#include "snap_steps.h"

namespace qm {

void run_snap_steps(Desktop& desktop, SnapAction action, std::int32_t gap) {
    if (!desktop.take_foreground_window()) return;

    if (action == SnapAction::maximize) {
        desktop.maximize();
        return;
    }

    const std::optional<WorkArea> area = desktop.work_area();
    if (!area) return;
    const SnapTarget target = snap_layout(action, *area, gap);
    if (target.kind != SnapKind::Place) return;
    desktop.place(target.rect);
}

}  // namespace qm
