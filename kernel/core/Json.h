#pragma once
// JSON form of the kernel values that project files store.
#include "kernel/core/Plane.h"

#include <nlohmann/json.hpp>

namespace TolvaKernel {

/// {"origin": [x, y, z], "normal": [...], "xDir": [...]}; non-finite numbers as "inf", "-inf", "nan".
nlohmann::json toJSON(const Plane& plane);
/// Reads the three vectors as they stand (not normalised). A missing key or a value that is not
/// three numbers throws nlohmann::json's own exception.
Plane fromJSON(const nlohmann::json& j, Plane*);

} // namespace TolvaKernel
