// When a shell gives up on its web engine, and when it takes a hung page
// back. The page lives in processes that are not ours (WebKitGTK's web
// process, WebView2's browser and renderers); when one dies the shell brings
// the page back, but an engine that dies again as soon as it is back would
// have the shell restart it forever. Both shells ask this one rule before
// each restart: a third end within 30 s of the first of three is one too
// many, and the run ends with a fatal error.
//
// Start at EngineRestarts::allow_restart(), then EngineHangWatch (the GTK
// shell's; WebView2 reports hangs itself). The times are the caller's
// monotonic clock in milliseconds, so the rules are tested on plain numbers.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace qm {

// A web engine that hangs is given this long before the shell takes its
// page back (a busy machine or a resume from sleep can stall it for seconds
// with nothing wrong). A hang is not an end: it never counts here.
inline constexpr std::int64_t engine_hang_reload_ms = 10'000;

// The shell's error text when it gives up.
inline constexpr std::string_view engine_gave_up_text =
    "the web engine ended 3 times within 30 seconds; not restarting it again";

class EngineRestarts {
  public:
    static constexpr std::size_t max_ends = 3;
    static constexpr std::int64_t window_ms = 30'000;

    // Records an end of the engine at `now_ms`; true when the engine may be
    // started again, false when this end is the third within the window.
    // Once false, always false: a shell that gave up never restarts.
    bool allow_restart(std::int64_t now_ms);

  private:
    std::array<std::int64_t, max_ends> ends_{};  // a ring of the latest ends
    std::size_t count_ = 0;                      // ends recorded, up to max_ends
    std::size_t next_ = 0;                       // where the next end goes
    bool gave_up_ = false;
};

// Whether a web process that says nothing is hung, for an engine that does
// not report it (WebKitGTK checks only after key presses, not after clicks,
// and never while nobody types). The page speaks every 2 s (its poll); a
// process that has been silent for silence_ms is asked something trivial, and
// one that has then shown no sign of life for engine_hang_reload_ms in all,
// with the question unanswered for answer_ms, is hung. The second condition
// keeps a shell whose own loop stood still (stopped, debugged) from taking a
// silence it could not have heard for a hang.
class EngineHangWatch {
  public:
    static constexpr std::int64_t silence_ms = 3'000;
    static constexpr std::int64_t answer_ms = 3'000;

    enum class Step : std::uint8_t {
        wait,  // nothing to do
        ask,   // ask the process something; its answer is a sign of life
        end,   // hung: end the process and load the page in a new one
    };

    // A sign of life at `now_ms`: a page message, an answer. Also a new
    // process, which starts the watch over.
    void alive(std::int64_t now_ms);
    // Called regularly (every second or so); what to do at `now_ms`. After
    // `end` the watch starts over as if the process had just shown life.
    Step check(std::int64_t now_ms);

  private:
    std::optional<std::int64_t> alive_at_;  // the latest sign of life
    std::optional<std::int64_t> asked_at_;  // the question without an answer
};

}  // namespace qm
