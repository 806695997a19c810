// run_shell() for the seam test build: the Windows shell exactly as the
// product runs it (DPI step, window from the definition, setup hook, message
// loop), with the WebView2 web view replaced by a stand-in, since Wine has no
// WebView2 runtime. The stand-in is a plain child window that follows the
// bounds the shell gives a web view, so those can be checked from outside.
#include <windows.h>

#include <memory>

#include "webview2_shell.h"

namespace {

class SeamWebView final : public qm::shell::webview2::WebView {
  public:
    explicit SeamWebView(HWND parent)
        : child_(CreateWindowExW(0, L"STATIC", L"web view seam", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0,
                                 parent, nullptr, GetModuleHandleW(nullptr), nullptr)) {}
    SeamWebView(const SeamWebView&) = delete;
    SeamWebView& operator=(const SeamWebView&) = delete;
    ~SeamWebView() override {
        if (IsWindow(child_)) DestroyWindow(child_);
    }

    void set_bounds(const RECT& client) override {
        MoveWindow(child_, client.left, client.top, client.right - client.left,
                   client.bottom - client.top, TRUE);
    }
    void focus() override {}
    void parent_moved() override {}
    void set_visible(bool visible) override { ShowWindow(child_, visible ? SW_SHOW : SW_HIDE); }

  private:
    HWND child_;
};

}  // namespace

namespace qm::shell {

std::optional<ShellError> run_shell(ShellPlan plan, AppContext context) {
    return webview2::run_shell(
        std::move(plan), std::move(context),
        [](HWND window, const webview2::PageSetup&,
           webview2::FailFn) -> std::variant<std::unique_ptr<webview2::WebView>, ShellError> {
            return std::make_unique<SeamWebView>(window);
        });
}

}  // namespace qm::shell
