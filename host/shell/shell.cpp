// The platform-neutral part of the shell: the builder hands its plan to the
// platform's run_shell(), and turns a plan into the bridge router's endpoints.
#include "shell.h"

#include <utility>

#include "app_config.h"

namespace qm::shell {

std::optional<ShellError> Builder::run(AppContext context) {
    return run_shell(std::move(plan_), std::move(context));
}

BridgeEndpoints Builder::endpoints_for(const ShellPlan& plan, std::string app_origin) {
    BridgeEndpoints endpoints;
    endpoints.app_origin = std::move(app_origin);
    endpoints.handler = plan.handler;
    if (plan.link_opener) {
        endpoints.open_url = plan.link_opener->open;
    }
    return endpoints;
}

}  // namespace qm::shell
