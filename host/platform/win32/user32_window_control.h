// The Windows window control: the title read and the snap of the foreground
// window, written against the User32 seam (user32_seam.h). On Windows the
// seam is the real user32 (make_window_control in system_user32.cpp).
//
// Both operations take the foreground window anew, keep nothing between calls
// and absorb every failure of user32; see user32_window_control.cpp.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "user32_seam.h"
#include "window_control.h"

namespace qm::win32 {

class User32WindowControl final : public WindowControl {
  public:
    explicit User32WindowControl(std::unique_ptr<User32> api);

    std::optional<WindowTitle> foreground_window_title() override;
    void snap_foreground_window(SnapAction action, std::int32_t gap) override;

  private:
    std::unique_ptr<User32> api_;
};

}  // namespace qm::win32
