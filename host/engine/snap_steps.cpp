// The snap steps in the order every backend makes its OS calls; the recorded
// user32 test pins that order call by call.
#include "snap_steps.h"

namespace qm {

void run_snap_steps(Desktop& desktop, SnapAction action, std::int32_t gap,
                    const SnapPolicy& policy) {
    if (action == SnapAction::unrecognized && !policy.unrecognized_reads_desktop) return;
    if (!desktop.take_foreground_window()) return;

    if (action == SnapAction::maximize && !policy.maximize_places_work_area) {
        desktop.maximize();
        return;
    }

    const std::optional<WorkArea> area = desktop.work_area();
    if (!area) return;
    const SnapTarget target = action == SnapAction::maximize
                                  ? SnapTarget{SnapKind::Place, rect_of(*area)}
                                  : snap_layout(action, *area, gap);
    if (target.kind != SnapKind::Place) return;
    if (!policy.sends_empty_frames && (target.rect.width <= 0 || target.rect.height <= 0)) return;
    desktop.place(target.rect);
}

}  // namespace qm
