// The active window and its name, kept as the X server last told them, so
// that the page's poll is answered from memory: a read asks the server only
// after it has said that something changed.
//
// What says so: PropertyNotify on the root window for _NET_ACTIVE_WINDOW,
// PropertyNotify on the active window for _NET_WM_NAME and WM_NAME, and its
// DestroyNotify. The events come on GDK's connection; a filter sees each one
// as GDK's event source takes it, and a read also looks, without taking
// anything, through what the socket already holds, so the answer is never
// older than the last change the server had made when the read began.
//
// The active window is followed: when it changes, the model selects the two
// kinds of events on the new one before reading its name (a change after the
// read is then heard), and gives back what it selected on the one before.
//
// Start at current(). Used on GDK's thread only. A read runs under an
// error trap of its own (the window can vanish while it is asked about); an
// answer from memory makes no request and pushes no trap.
#pragma once

#include <gdk/gdk.h>

#include "x_window.h"

union _XEvent;     // Xlib's XEvent
struct _XDisplay;  // Xlib's Display

namespace qm::x11 {

class ActiveWindowModel {
  public:
    explicit ActiveWindowModel(GdkDisplay* display);
    ~ActiveWindowModel();
    ActiveWindowModel(const ActiveWindowModel&) = delete;
    ActiveWindowModel& operator=(const ActiveWindowModel&) = delete;

    // The active window and its name (x_window.h's active_name, same texts,
    // same cap), read anew only when the server has reported a change since
    // the last read, or when the model cannot hear the root window.
    const ActiveName& current();

  private:
    static GdkFilterReturn on_event(GdkXEvent* event, GdkEvent*, gpointer self);
    // Whether the event says the answer may have changed since the last read.
    bool tells_change(const _XEvent& event) const;
    bool change_queued();
    void follow(XWindowId window);
    void unfollow();
    void remove_added(XWindowId window, long added);

    GdkDisplay* display_;
    _XDisplay* xdisplay_;  // display_'s, looked up once for the poll's check
    unsigned long active_atom_;
    unsigned long net_wm_name_atom_;
    unsigned long wm_name_atom_;
    XWindowId root_ = 0;
    long root_added_ = 0;  // the event bits the model selected on the root
    bool hears_root_ = false;
    bool stale_ = true;
    unsigned long read_from_ = 0;  // serial of the last read's first request
    ActiveName answer_;
    XWindowId followed_ = 0;   // the active window of the last read
    long added_ = 0;           // the event bits the model selected on it
    bool gdk_window_ = false;  // it is one of GDK's own windows
};

}  // namespace qm::x11
