#pragma once
// Record of the pipe step: a round rod or tube along sketch curves.
#include <optional>

#include "core/model/References.h"
#include "core/model/ResultMode.h"

namespace TolvaCore {

struct Pipe {
    std::optional<CurveRef> path;
    /// Outer diameter, mm.
    double diameter = 6;
    /// 0 makes a solid rod; a positive wall a tube of inner radius diameter / 2 - wall.
    double wall = 0;
    ResultMode mode = ResultMode::newBody;
    std::optional<UUID> target;
    friend bool operator==(const Pipe&, const Pipe&) = default;
};

Json toJSON(const Pipe& record);
Pipe fromJSON(const Json& json, Pipe*);

} // namespace TolvaCore
