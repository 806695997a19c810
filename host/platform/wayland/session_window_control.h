// The window control of a Wayland session, which follows the session as it
// changes: the compositors Quiltmark can drive are rows of one table (in the
// backend choice, host/platform/backend_choice.cpp: a bus name to watch and
// the backend to make for its owner), watched on our SessionLink's
// connection. Each command
// first takes in what has changed since the last one (a name that appeared,
// went, or changed owner: KWin restarted, the GNOME extension enabled or
// disabled) and then goes to the first row whose compositor is there, or
// to the fallback (X11, which reaches XWayland's windows) when none is.
// Start at SessionWindowControl::current().
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "compositor_window_control.h"
#include "session_bus.h"

namespace qm::wayland {

// True when the session is a Wayland one (WAYLAND_DISPLAY or
// XDG_SESSION_TYPE=wayland), even if this program itself runs through
// XWayland.
bool is_wayland_session();

// A compositor the session may have, as the backend choice lists it.
struct CompositorRow {
    // The name whose owner speaks for the compositor.
    const char* bus_name;
    // When set, the compositor's own name: the row counts only while the same
    // connection owns both (any program may take bus_name first).
    const char* host_name;
    // The compositor answers only the owner of client_bus_name, so the
    // backend is of use only while we hold it.
    bool needs_client_name;
    std::unique_ptr<Compositor> (*make)(SessionLink& link, const std::string& owner);
};

class SessionWindowControl final : public WindowControl {
  public:
    using MakeFallback = std::function<std::unique_ptr<WindowControl>()>;

    // `compositors` in order of preference; they must outlive this object.
    // Waits (a second at most, on the bus daemon) for the first word on
    // each watched name, so that the first command already goes to the
    // right backend.
    SessionWindowControl(std::unique_ptr<SessionLink> link,
                         std::span<const CompositorRow> compositors, MakeFallback make_fallback);
    ~SessionWindowControl() override;
    SessionWindowControl(const SessionWindowControl&) = delete;
    SessionWindowControl& operator=(const SessionWindowControl&) = delete;

    std::optional<WindowTitle> foreground_window_title() override;
    void snap_foreground_window(SnapAction action, std::int32_t gap) override;

  private:
    struct Row;
    // `for_read`: for a title read (a silent compositor is looked at again
    // now and then), else for a snap.
    WindowControl& current(bool for_read);
    void tell_squatter(Row& row);

    std::unique_ptr<SessionLink> link_;
    std::vector<std::unique_ptr<Row>> rows_;
    MakeFallback make_fallback_;
    std::unique_ptr<WindowControl> fallback_;
};

}  // namespace qm::wayland
