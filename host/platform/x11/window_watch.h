// Bounded waits for what the window manager does to one window, driven by its
// events rather than by polling: while a WindowWatch lives, GDK's connection
// also hears the window's ConfigureNotify (its frame moved or resized) and
// its PropertyNotify (state, frame extents), and wait() sleeps on the
// connection until one of them arrives, then asks its question again.
//
// The events it takes off the queue are only those the watch itself asked
// for about that window (configure, and the state and extents properties);
// everything else stays queued for GDK.
#pragma once

#include <gdk/gdk.h>

#include <chrono>
#include <functional>

#include "x_window.h"

namespace qm::x11 {

class WindowWatch {
  public:
    WindowWatch(GdkDisplay* display, XWindowId window);
    ~WindowWatch();  // the connection's own event mask on the window, as it was
    WindowWatch(const WindowWatch&) = delete;
    WindowWatch& operator=(const WindowWatch&) = delete;

    // Answers done() at once and again after each event about the window,
    // until it holds (true) or `limit` has passed (false).
    bool wait(const std::function<bool()>& done, std::chrono::milliseconds limit);

    // The same, and then until no event about the window has come for
    // `quiet`: a window manager that finishes a change in several steps
    // (state, then decorations, then geometry) has taken the last one.
    bool wait_settled(const std::function<bool()>& done, std::chrono::milliseconds quiet,
                      std::chrono::milliseconds limit);

    // Answers done() at once and again after each event about the window,
    // until it holds (true), or no event has come for `quiet` or `limit` has
    // passed (false): a window manager that has stopped short of it.
    bool wait_unless_quiet(const std::function<bool()>& done, std::chrono::milliseconds quiet,
                           std::chrono::milliseconds limit);

  private:
    // Takes the events about the window that are queued or arrive within
    // `timeout`; answers whether there were any.
    bool next_events(std::chrono::milliseconds timeout);

    GdkDisplay* display_;
    XWindowId window_;
    long previous_mask_ = 0;
    bool selected_ = false;
};

}  // namespace qm::x11
