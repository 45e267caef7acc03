#pragma once
// The speed ratio a gear-system output asks for.
#include "core/foundation/Json.h"

namespace TolvaCore {

/// Output speed over input speed as a fraction; a decoded ratio is kept as stored.
struct GearRatio {
    int num = 1;
    int den = 1;
    friend bool operator==(const GearRatio&, const GearRatio&) = default;
};

Json toJSON(const GearRatio& ratio);
GearRatio fromJSON(const Json& json, GearRatio*);

} // namespace TolvaCore
