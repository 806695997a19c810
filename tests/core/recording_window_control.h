// A WindowControl that records what the command handler asks of it, for the
// handler's tests, its fuzzer and its benchmark: no desktop is touched.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "window_control.h"

namespace qm::testing_support {

class RecordingWindowControl final : public WindowControl {
  public:
    struct Snap {
        std::string action;
        std::int32_t gap;
        bool operator==(const Snap&) const = default;
    };

    std::string title{no_active_window};  // what the title read answers
    int title_reads = 0;
    std::vector<Snap> snaps;

    std::string foreground_window_title() override {
        ++title_reads;
        return title;
    }
    void snap_foreground_window(std::string_view action, std::int32_t gap) override {
        snaps.push_back({std::string(action), gap});
    }
};

}  // namespace qm::testing_support
