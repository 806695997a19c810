// The contract every window control keeps, whatever desktop it drives,
// written once (backend_contract.cpp) and run by each backend's desktop test
// on its real desktop:
//  - every action lands: the frame where snap_layout puts it on the work
//    area the desktop reports, and Maximize as the desktop's own maximize
//    leaves the same window;
//  - a placement asked of a maximized window follows the backend's rule;
//  - unknown actions touch nothing;
//  - a window that vanishes under the snaps is absorbed, and the next
//    window snaps as ever;
//  - a placement the window refuses (a fixed-size window) ends as the
//    backend's rule says, and the commands still answer;
//  - the title reads as the page shows it, follows the focus, and is
//    "No active window" once there is none.
//
// Everything is asked the way the page asks it (the two commands, through
// handle_command, on the window control make_window_control gives) and
// checked the way the desktop itself sees it, through the fixture: a
// ContractDesktop that makes real client windows of that desktop and reads
// them back on a way of its own, never through the code under test.
//
// A backend's desktop test plugs in with one entry per kind of window:
//   INSTANTIATE_TEST_SUITE_P(Windows, BackendContract,
//       ::testing::Values(ContractBackend{"Native", [] { return ...; }}),
//       contract_backend_name);
// and the suite's tests are then Windows/BackendContract.TEST/Native.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "command_call.h"
#include "snap_layout.h"
#include "window_control.h"

namespace qm::contract {

enum class Shape : std::uint8_t { plain, fixed_size };

// A window as the desktop holds it.
struct Seen {
    Rect frame;              // the outer frame, as snap_layout's rectangles are
    WorkArea area;           // its monitor's work area, as the desktop reports it
    bool maximized = false;  // the desktop's maximized state, where it has one
    friend bool operator==(const Seen&, const Seen&) = default;
};
void PrintTo(const Seen& seen, std::ostream* out);

// One real client window of the desktop.
class ContractWindow {
  public:
    virtual ~ContractWindow() = default;  // closes the window if it is still there

    // Makes it the active window and waits until the desktop says it is;
    // false when it never does.
    virtual bool activate() = 0;
    // The window now, read from the desktop; nullopt while the desktop does
    // not show it as settled (not drawn at its size yet, not active, gone).
    virtual std::optional<Seen> seen() = 0;
    // The desktop's own maximize and its way back, asked as the window's
    // title-bar button would ask, not through the window control.
    virtual void maximize_natively() = 0;
    virtual void restore_natively() = 0;
    // Gone at once, as a program that crashes: the desktop may not have
    // noticed yet when this returns.
    virtual void close() = 0;
};

// How a fixed-size window's frame ends after a placement.
enum class FixedSizeFrame : std::uint8_t {
    keeps_its_size,   // at the region's top-left corner
    takes_the_region  // the window keeps its own size inside it (sway)
};

// Where the backends differ, by design, each as its own documentation says.
struct BackendRules {
    // False where the desktop has no maximized state (i3, sway: Maximize is
    // a placement over the work area there, which maximize_natively makes).
    bool has_maximized_state = true;
    // A placement asked of a maximized window leaves it maximized (user32
    // places it without restoring it; where it ends is the system's matter).
    bool placement_keeps_maximized = false;
    FixedSizeFrame fixed_size = FixedSizeFrame::keeps_its_size;
};

class ContractDesktop {
  public:
    virtual ~ContractDesktop() = default;

    // A new window titled `title`, shown but not yet activated; nullptr when
    // the desktop never shows it.
    virtual std::unique_ptr<ContractWindow> open(const std::string& title, Shape shape) = 0;
    // Lets events through between reads (a main context, a message queue).
    virtual void pump() {}
    // Called before each snap that is to move a window: a desktop that needs
    // such snaps at a user's pace waits here.
    virtual void before_snap() {}
    // How long a window that has not changed is taken as settled: longer
    // than the desktop takes between the steps of one placement.
    virtual std::chrono::milliseconds settle_time() const { return std::chrono::milliseconds(300); }
    virtual BackendRules rules() const { return {}; }
};

struct ContractBackend {
    std::string name;  // the tests' suffix: the kind of window ("Native", "XWayland")
    // The desktop's fixture; nullptr skips the test (no such window there).
    std::function<std::unique_ptr<ContractDesktop>()> make;
};

std::string contract_backend_name(const ::testing::TestParamInfo<ContractBackend>& info);
void PrintTo(const ContractBackend& backend, std::ostream* out);

class BackendContract : public ::testing::TestWithParam<ContractBackend> {
  protected:
    void SetUp() override;
    void TearDown() override;

    // A new window of the desktop, activated; nullptr (with the failure
    // reported) when the desktop does not show or activate it.
    std::unique_ptr<ContractWindow> open_active(const std::string& title,
                                                Shape shape = Shape::plain);
    // `what` made unique among this program's windows, with a character
    // past ASCII in it.
    static std::string unique_title(const std::string& what);

    // The page's two commands; every call must be answered. A snap that is
    // not to move any window (an unknown action, a window that is gone) need
    // not wait for the desktop's pace.
    enum class Pace : std::uint8_t { users, at_once };
    void snap(std::string_view action, Pace pace = Pace::users);
    std::string title();

    bool wait_until(const std::function<bool()>& done,
                    std::chrono::milliseconds limit = std::chrono::seconds(10));
    // Waits until the window is `want(seen)`, seen as the desktop has it.
    ::testing::AssertionResult becomes(ContractWindow& window,
                                       const std::function<Seen(const Seen&)>& want);
    // The window once `done` holds for it and it has not changed for a
    // moment (the desktop is done with it); nullopt when it never is.
    std::optional<Seen> steady(ContractWindow& window,
                               const std::function<bool(const Seen&)>& done);
    // Waits until the page's title read gives `text`.
    ::testing::AssertionResult title_becomes(const std::string& text,
                                             std::chrono::milliseconds limit);

    std::unique_ptr<ContractDesktop> desktop_;
    BackendRules rules_;
    std::unique_ptr<WindowControl> control_;
};

}  // namespace qm::contract
