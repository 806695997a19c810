// Which page scripts a shell injects into its windows' pages, decided once for
// both shells from the configuration and the plan: one row per script of the
// application context, with what it needs to be injected. A new injected
// script is one more field of PageScripts and one more row here.
//
// Start at injected_scripts(); the rows are in injected_scripts.cpp.
#pragma once

#include <string>
#include <vector>

#include "app_config.h"

namespace qm {

// The scripts to inject, in the order they must run (before the page's own),
// as the texts of `context`, which must outlive the list.
std::vector<const std::string*> injected_scripts(const AppContext& context,
                                                 bool link_opener_registered);

}  // namespace qm
