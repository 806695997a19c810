// The one stand-in for a desktop in the tests and benchmarks that exercise the
// command handler, the bridge or a shell without touching real windows: it
// answers the title read with what it is given and records each call in
// order ("title", "snap left-half 6"). No desktop is touched.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "window_control.h"

namespace qm::test {

class FakeWindowControl final : public WindowControl {
  public:
    FakeWindowControl() = default;
    // A title read answers this, as the desktop said it (UTF-8).
    explicit FakeWindowControl(std::string title_utf8)
        : title(WindowTitle(std::move(title_utf8))) {}

    // What the title read answers; nullopt: no foreground window.
    std::optional<WindowTitle> title;
    // Off for benchmarks, which would otherwise grow the record for ever.
    bool record = true;
    std::vector<std::string> calls;

    std::optional<WindowTitle> foreground_window_title() override {
        if (record) calls.emplace_back("title");
        return title;
    }
    void snap_foreground_window(SnapAction action, std::int32_t gap) override {
        if (record) calls.push_back(snap_call(action, gap));
    }

    // How a snap appears in `calls`; an unrecognised action as "?".
    static std::string snap_call(SnapAction action, std::int32_t gap) {
        const std::string_view name = snap_action_name(action);
        return "snap " + std::string(name.empty() ? "?" : name) + " " + std::to_string(gap);
    }
    int title_reads() const {
        return static_cast<int>(std::count(calls.begin(), calls.end(), "title"));
    }
};

}  // namespace qm::test
