// The X11 window control: the same contract as the Windows one, on an EWMH
// window manager. libwnck tells the active window, its state and its
// frame-inclusive geometry, and asks the window manager to change them; GDK
// gives the monitors and their work areas; the title is the window's own
// name property. Start at x11_window_control.cpp.
//
// GDK must be initialised before construction (the GTK shell calls gtk_init),
// and the object is used on GDK's thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "window_control.h"

struct _GdkDisplay;
struct _WnckHandle;

namespace qm::x11 {

class X11WindowControl final : public WindowControl {
  public:
    X11WindowControl();
    ~X11WindowControl() override;
    X11WindowControl(const X11WindowControl&) = delete;
    X11WindowControl& operator=(const X11WindowControl&) = delete;

    std::string foreground_window_title() override;
    void snap_foreground_window(std::string_view action, std::int32_t gap) override;

  private:
    _GdkDisplay* display_;
    _WnckHandle* wnck_;
};

}  // namespace qm::x11
