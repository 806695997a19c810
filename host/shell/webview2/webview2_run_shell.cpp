// The product's run_shell(): the Windows shell with WebView2 web views. The
// seam test build links its own run_shell() instead (tests/shell/webview2).
#include "webview2_shell.h"
#include "webview2_view.h"

namespace qm::shell {

std::optional<ShellError> run_shell(ShellPlan plan, AppContext context) {
    return webview2::run_shell(std::move(plan), std::move(context), webview2::web_view_factory());
}

}  // namespace qm::shell
