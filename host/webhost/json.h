// The JSON value of the house: nlohmann's, under one name everywhere (the
// page's command arguments and answers, a tiling compositor's replies).
#pragma once

#include <nlohmann/json.hpp>

namespace qm {

using Json = nlohmann::json;

}  // namespace qm
