#pragma once
// The flow-lines step: lines running up a surface of revolution, thickened into a lattice wall.
#include "core/model/PlaneRef.h"
#include "core/model/ResultMode.h"
#include "core/formula/FunctionBody.h"
#include "core/foundation/Json.h"
#include "core/foundation/UUID.h"
#include "core/surface/SurfaceBodyMode.h"
#include "kernel/core/Vector.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace TolvaCore {

/// `count` lines following `path` (degrees by height) over the profile `profile` (radius by
/// height), optionally crossed by their mirror images, with rims at bottom and top.
struct FlowLines {
    std::string name = "Flow Lines";
    std::string profile;
    double height = 0;
    int count = 0;
    /// Angle added to every line, degrees.
    double phase = 0;
    std::string path;
    bool crossing = true;
    double lineWidth = 2.4;
    double thickness = 1.6;
    ThicknessSide side = ThicknessSide::both;
    double rimBottom = 3;
    double rimTop = 3;
    /// Sampling step of the mesher, mm.
    double detail = 0.8;
    std::vector<FunctionBody::Parameter> parameters;
    PlaneRef plane = PlaneRef::standard(StandardPlane::xy);
    TolvaKernel::Vec2 position;
    ResultMode mode = ResultMode::newBody;
    std::optional<UUID> target;

    friend bool operator==(const FlowLines&, const FlowLines&) = default;

    /// A record of the given fields; every other field keeps its default.
    static FlowLines make(std::string name, std::string profile, double height, int count, std::string path,
                          bool crossing, std::vector<FunctionBody::Parameter> parameters);
    /// z (height above the bottom, mm) and t = z / height.
    static const std::vector<std::string>& profileVariables();
    /// t, z, the line index i, the line count n and p = 360 / n degrees.
    static const std::vector<std::string>& pathVariables();
    static constexpr int minCount = 1;
    static constexpr int maxCount = 180;
    /// The four ready-made shells, built once.
    static const std::vector<FlowLines>& presets();
    /// The first preset named exactly `name`.
    static std::optional<FlowLines> preset(std::string_view name);
};

Json toJSON(const FlowLines& record);
/// "profile", "height", "count" and "path" are required; every other key has a default.
FlowLines fromJSON(const Json& json, FlowLines*);

} // namespace TolvaCore
