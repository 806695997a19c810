// One placement on X11 from its first request to its last, as a value: what
// was asked, with which frames, by which way, and what each reading of the
// window says about it. Pure: x11_window_control.cpp reads the window, sends
// the requests and waits for the window manager; this decides what a
// reading means and what to ask next, and is tested without a display
// (tests/platform/x11/placement_attempt_test.cpp).
//
// A reading answers the placement when the window has landed, or when it is
// worth asking again: the published frames the request was computed with
// have changed since (decorations put back, a shadow drawn again once the
// client has seen its new size). A change of the frame window alone is
// looked at once the window manager has been quiet: in between, its frame
// and the client window can be read one moved and the other not yet. Sized
// as asked and put elsewhere is an answer too, once the window manager is
// quiet (it may move and resize in two steps): it reads the request's corner
// its own way, and is asked again shifted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "frame_placement.h"
#include "rect.h"
#include "snap_layout.h"

namespace qm::x11 {

// What a placement knows of the window, judged for its monitor.
struct WindowReading {
    FrameReadings readings;
    Frames frames;
    Rect visible;             // the visible frame
    std::int32_t border = 0;  // the X border on the client window
    // What the window manager and the client publish about the frames,
    // each set in one go; the frame window's edges are read from two
    // windows the window manager changes one after the other.
    bool same_published(const WindowReading& other) const {
        return readings.net_frame_extents == other.readings.net_frame_extents &&
               readings.gtk_frame_extents == other.readings.gtk_frame_extents;
    }
};

// What one reading says about the placement, most decisive first.
enum class AttemptState : std::uint8_t {
    gone,             // the window is gone: nothing more to do
    landed,           // on the region, with the frames it was asked with
    sized_elsewhere,  // the size asked for, somewhere else than before
    frames_changed,   // the published frames differ from those asked with
    pending,          // none of these yet
};

// One request to send: which way, and the placement it asks for.
struct PlacementAsk {
    PlacementRequest way;
    Placement plan;
    friend bool operator==(const PlacementAsk&, const PlacementAsk&) = default;
};

class PlacementAttempt {
  public:
    // The placement of `target` for a window read as `first`, asked the
    // `ways` the window manager advertises (in order; at least one).
    PlacementAttempt(const SnapRect& target, const SizeHints& hints, const WorkArea& area,
                     std::vector<PlacementRequest> ways, const WindowReading& first);

    // The first request; none when the window is already on the region and
    // `left_state` is false (a window manager that reads the request's
    // corner its own way would move it off). A window just taken out of a
    // state is asked in any case: it is on its way back to its old place.
    std::optional<PlacementAsk> first_request(bool left_state);

    // Judges a reading (nullopt: the window is gone) and keeps it for
    // next_request().
    AttemptState check(const std::optional<WindowReading>& reading);

    // The request to send after the last reading, or none left:
    //  - frames that changed: the placement computed again with them;
    //  - sized elsewhere: the same placement, shifted by as far as it was
    //    put off;
    //  - not moved at all: ignored, so the next way; none when every way has
    //    been asked (or the window is gone);
    //  - otherwise moved: the same request again.
    std::optional<PlacementAsk> next_request();

    // The state of the last reading checked (pending before any).
    AttemptState state() const { return state_; }
    // Whether the last reading needs nothing more: landed, or gone.
    bool done() const { return state_ == AttemptState::landed || state_ == AttemptState::gone; }
    // Whether any reading so far was done(): a window that never landed is
    // given back the state it was taken out of.
    bool ever_landed() const { return ever_landed_; }
    // Requests handed out so far.
    int requests() const { return requests_; }
    const Placement& plan() const { return plan_; }

  private:
    PlacementAsk ask() const { return {ways_[way_], plan_}; }

    SnapRect target_;
    SizeHints hints_;
    WorkArea area_;
    std::vector<PlacementRequest> ways_;
    std::size_t way_ = 0;
    Frames asked_with_;
    WindowReading published_;
    Placement plan_;
    Rect before_;  // the visible frame when the last request was sent
    std::optional<WindowReading> last_;
    AttemptState state_ = AttemptState::pending;
    bool ever_landed_ = false;
    int requests_ = 0;
};

}  // namespace qm::x11
