// The engine clock and the restart rule as the shells apply it: see
// web_engine.h.
#include "web_engine.h"

#include <chrono>
#include <string>

namespace qm::shell {

std::int64_t engine_clock_ms() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
}

std::optional<ShellError> EngineEnds::ended() {
    if (restarts_.allow_restart(clock_())) return std::nullopt;
    return ShellError{std::string(engine_gave_up_text)};
}

}  // namespace qm::shell
