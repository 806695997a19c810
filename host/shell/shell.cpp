// The platform-neutral part of the shell: the builder hands its plan to the
// platform's run_shell(), and turns a plan into the bridge router's endpoints.
#include "shell.h"

#include <utility>

#include "app_config.h"

namespace qm::shell {

std::optional<ShellError> Builder::run(AppContext context) {
    return run_shell(std::move(plan_), std::move(context));
}

BridgeEndpoints Builder::endpoints_for(const ShellPlan& plan, std::string app_origin,
                                       const AppContext& context, UriSchemeParser parse) {
    BridgeEndpoints endpoints;
    endpoints.app_origin = std::move(app_origin);
    endpoints.handler = plan.handler;
    if (plan.link_opener) {
        endpoints.open_url = plan.link_opener->open;
    }
    endpoints.url_allowed = [scope = context.capability.opener_scope, parse = std::move(parse)](
                                std::string_view url) { return url_in_scope(url, scope, parse); };
    return endpoints;
}

}  // namespace qm::shell
