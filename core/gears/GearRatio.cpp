#include "core/gears/GearRatio.h"

namespace TolvaCore {

Json toJSON(const GearRatio& ratio) { return {{"num", toJSON(ratio.num)}, {"den", toJSON(ratio.den)}}; }

GearRatio fromJSON(const Json& json, GearRatio*) { return {field<int>(json, "num"), field<int>(json, "den")}; }

} // namespace TolvaCore
