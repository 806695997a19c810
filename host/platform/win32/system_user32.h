// The real user32 behind the User32 seam (Windows builds only). Each method is
// one call of the function it is named after, with the arguments unchanged.
#pragma once

#include "user32_seam.h"

namespace qm::win32 {

class SystemUser32 : public User32 {
  public:
    WindowHandle get_foreground_window() override;
    int get_window_text(WindowHandle window, char16_t* buffer, int max_count) override;
    int show_window(WindowHandle window, int command) override;
    int show_window_async(WindowHandle window, int command) override;
    std::uint32_t get_window_thread(WindowHandle window) override;
    std::uint32_t get_current_thread_id() override;
    MonitorHandle monitor_from_window(WindowHandle window, std::uint32_t flags) override;
    int get_monitor_info(MonitorHandle monitor, MonitorInfo* info) override;
    int set_window_pos(WindowHandle window, WindowHandle insert_after, int x, int y, int width,
                       int height, std::uint32_t flags) override;
    std::uint32_t get_last_error() override;
};

}  // namespace qm::win32
