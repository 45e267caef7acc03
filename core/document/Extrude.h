#pragma once
// Record of the extrude step: closed regions of a sketch (or flat faces) pushed along the normal.
#include <optional>
#include <vector>

#include "core/model/References.h"
#include "core/model/ResultMode.h"

namespace TolvaCore {

struct Extrude {
    UUID sketch;
    /// One point inside each chosen region, sketch-plane coordinates, in the order picked.
    std::vector<TolvaKernel::Vec2> profiles;
    /// Flat faces extruded along their own normals; used only when `profiles` is empty.
    std::vector<FaceRef> faces;
    /// Signed length along the plane's normal, mm.
    double distance = 0;
    /// Centred on the plane, half of `distance` on each side.
    bool symmetric = false;
    ResultMode mode = ResultMode::newBody;
    std::optional<UUID> target;
    friend bool operator==(const Extrude&, const Extrude&) = default;
};

Json toJSON(const Extrude& record);
Extrude fromJSON(const Json& json, Extrude*);

} // namespace TolvaCore
