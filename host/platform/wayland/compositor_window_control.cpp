// The snap on a compositor: the steps are run_snap_steps (snap_steps.h), as on
// Windows and X11; CompositorDesktop answers them with the Compositor's three
// requests. Maximize is the compositor's own; every other action reads the
// focused window's monitor work area and asks for the frame snap_layout gives.
//
// Differences from X11, fenced here:
//  - No window is taken ahead: each request is about the window focused when
//    it is made. The focused window and its work area come in one read; the
//    placement is a second request. Between the two the user may switch
//    windows; the X11 backend has the same gap between its reads and its
//    request.
//  - Where the snap's steps differ, compositor_policy says so (snap_steps.h):
//    a frame with no area (a work area too small for the action) is not
//    sent, since compositors reject or clamp such sizes in their own ways,
//    and an unrecognised action touches nothing, not even the read.
//  - The title read answers from the backend's model when it can; a read
//    that has to ask and gets no answer in time repeats the last answer.
//    A model answer counts as an answer, also for silent().
#include "compositor_window_control.h"

#include <utility>

#include "snap_steps.h"

namespace qm::wayland {
namespace {

// Each read is a script run or a bus round trip.
constexpr SnapPolicy compositor_policy{.unrecognized_reads_desktop = false,
                                       .sends_empty_frames = false};

class CompositorDesktop final : public Desktop {
  public:
    CompositorDesktop(Compositor& compositor, Deadline deadline)
        : compositor_(compositor), deadline_(deadline) {}

    // Always one to take: a window that is not there shows in the read.
    bool take_foreground_window() override { return true; }

    void maximize() override { compositor_.maximize_focused(deadline_); }

    std::optional<WorkArea> work_area() override {
        const FocusRead read = compositor_.focused_window(deadline_);
        if (!read.window) return std::nullopt;
        return read.window->area;
    }

    void place(const SnapRect& frame) override { compositor_.place_focused(frame, deadline_); }

  private:
    Compositor& compositor_;
    Deadline deadline_;
};

}  // namespace

CompositorWindowControl::CompositorWindowControl(std::unique_ptr<Compositor> compositor)
    : compositor_(std::move(compositor)) {}

std::optional<WindowTitle> CompositorWindowControl::foreground_window_title() {
    if (std::optional<KnownFocus> known = compositor_->known_focus()) {
        last_title_ = known->title;
        answered_once_ = true;
    } else {
        // The very first read has no answer to fall back on, and gets a
        // snap's wait; every later one, a look again included, a poll's.
        const bool first = !answered_once_ && !unanswered_since_;
        FocusRead read =
            compositor_->focused_window(Clock::now() + (first ? snap_wait : poll_wait));
        if (read.answered) {
            answered_once_ = true;
            unanswered_since_.reset();
            // Built anew rather than assigned over: GCC 14 and 16 take the
            // assignment into an optional for a read of the old string.
            if (read.window) {
                last_title_.emplace(std::move(read.window->title));
            } else {
                last_title_.reset();
            }
        } else if (!answered_once_) {
            unanswered_since_ = Clock::now();
        }
    }
    if (!last_title_) return std::nullopt;
    return WindowTitle(*last_title_);
}

bool CompositorWindowControl::silent(bool for_read) {
    if (answered_once_ || !unanswered_since_) return false;
    if (compositor_->known_focus()) {
        answered_once_ = true;
        return false;
    }
    return !for_read || Clock::now() - *unanswered_since_ < silent_retry;
}

void CompositorWindowControl::snap_foreground_window(SnapAction action, std::int32_t gap) {
    CompositorDesktop desktop(*compositor_, Clock::now() + snap_wait);
    run_snap_steps(desktop, action, gap, compositor_policy);
}

}  // namespace qm::wayland
