// The shell's windows by label and the count of those still open, kept alike
// by both platform shells (gtk/, webview2/): the setup hook finds windows
// here, and each shell ends its loop when closed() says the last one went.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

namespace qm::shell {

template <typename ShellWindow>
class WindowRegistry {
  public:
    // The window with this label, or nullptr.
    ShellWindow* find(std::string_view label) const {
        for (const auto& window : windows_) {
            if (window->label() == label) return window.get();
        }
        return nullptr;
    }

    ShellWindow& add(std::unique_ptr<ShellWindow> window) {
        windows_.push_back(std::move(window));
        return *windows_.back();
    }

    void opened() { ++open_; }
    // True when the window that closed was the last open one.
    bool closed() { return open_ > 0 && --open_ == 0; }
    bool any_open() const { return open_ > 0; }

    // Destroys the windows (a window's destruction may call closed()).
    void clear() { windows_.clear(); }

  private:
    std::vector<std::unique_ptr<ShellWindow>> windows_;
    int open_ = 0;
};

}  // namespace qm::shell
