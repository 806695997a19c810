// Window control on a Wayland desktop, where only the compositor knows and
// moves windows: one window control for every compositor, over the few
// requests each compositor backend answers (Compositor). The backends are
// kwin_compositor.h (Plasma) and gnome_compositor.h (GNOME Shell with our
// extension); session_window_control.h picks one as the session changes.
// Start with CompositorWindowControl's two calls in the .cpp.
//
// The title read is answered from the backend's active-window model while
// the compositor's own notifications keep it current, without a request;
// otherwise the compositor is asked, for a short time at most.
//
// No OS header here, so the steps are tested without a compositor.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "deadline.h"
#include "snap_layout.h"
#include "window_control.h"

namespace qm::wayland {

// How long a command may wait for its compositor: a title read poll_wait,
// a snap (a script run or two on a compositor that may be busy drawing)
// snap_wait (window_control.h). A compositor that does not answer (stopped,
// hung) costs the main loop little at each poll, and the last answer stands
// meanwhile. Only the backend's very first read, which has no answer to
// fall back on, may wait as long as a snap.
//
// A compositor that has never answered, and has let a read go unanswered,
// counts as not there (silent()): whoever owns its bus name is no
// compositor we can drive. It is asked again now and then (silent_retry),
// in case it was only slow to start, and counts again as soon as it answers
// (a late model report does).
inline constexpr std::chrono::seconds silent_retry{10};

// The compositor's focused window, as one read gives it.
struct FocusedWindow {
    std::string title;  // as the window set it: any length, any bytes
    WorkArea area;      // work area of the window's monitor
};

// A read's outcome: the compositor answered in time (with a window, or
// with none focused), or it did not.
struct FocusRead {
    bool answered = false;
    std::optional<FocusedWindow> window;
};

// What a backend's active-window model holds while it can be trusted: the
// focused window's title, or nullopt when none is focused.
struct KnownFocus {
    std::optional<std::string> title;
};

// What a backend asks its compositor. Each request is about the window
// focused at the time it is made (no handle is kept across requests), and
// ends at `deadline` at the latest, quietly.
class Compositor {
  public:
    virtual ~Compositor() = default;
    // The model, when the compositor's notifications keep it current; else
    // nullopt, and the caller asks. Makes no request.
    virtual std::optional<KnownFocus> known_focus() = 0;
    virtual FocusRead focused_window(Deadline deadline) = 0;
    virtual void maximize_focused(Deadline deadline) = 0;
    // Puts the frame (decorations included) at `frame`; a maximized or
    // fullscreen window leaves that state first, as the compositor would
    // not move it otherwise.
    virtual void place_focused(const SnapRect& frame, Deadline deadline) = 0;
};

class CompositorWindowControl final : public WindowControl {
  public:
    explicit CompositorWindowControl(std::unique_ptr<Compositor> compositor);

    std::optional<WindowTitle> foreground_window_title() override;
    void snap_foreground_window(SnapAction action, std::int32_t gap) override;

    // Never answered, and a read went unanswered; `for_read`: and the next
    // look is not yet due (a snap never goes to it).
    bool silent(bool for_read);

  private:
    std::unique_ptr<Compositor> compositor_;
    // What the last read that was answered said: the answer again while the
    // compositor does not answer in time.
    std::optional<std::string> last_title_;
    bool answered_once_ = false;
    std::optional<Clock::time_point> unanswered_since_;  // while never answered
};

}  // namespace qm::wayland
