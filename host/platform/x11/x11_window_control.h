// The X11 window control: the same contract as the Windows one, on an EWMH
// window manager. The active window, its name, frame and state are read from
// the X server and changes are requested from the window manager
// (x_window.h); GDK gives the monitors, and each monitor's work area is
// worked out from what the window manager publishes (work_area.h). Start at
// x11_window_control.cpp.
//
// GDK must be initialised before construction (the GTK shell calls gtk_init),
// and the object is used on GDK's thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "window_control.h"

struct _GdkDisplay;

namespace qm::x11 {

class ActiveWindowModel;

class X11WindowControl final : public WindowControl {
  public:
    X11WindowControl();
    ~X11WindowControl() override;

    std::optional<WindowTitle> foreground_window_title() override;
    void snap_foreground_window(SnapAction action, std::int32_t gap) override;

  private:
    _GdkDisplay* display_;  // null when GDK is not on X11
    std::unique_ptr<ActiveWindowModel> active_;
};

}  // namespace qm::x11
