#pragma once
// References from a step to what earlier steps made: faces, sketch profiles, sketch curves.
// They name things by id and index and are resolved again on every rebuild.
#include <cstdint>
#include <functional>
#include <vector>

#include "core/foundation/Json.h"
#include "core/foundation/UUID.h"
#include "kernel/core/Basics.h"
#include "kernel/core/Vector.h"

namespace TolvaCore {

/// One face of a body: the id of the step that made the body and the face's index in its shape.
struct FaceRef {
    UUID body;
    int64_t face = 0;
    friend bool operator==(const FaceRef&, const FaceRef&) = default;
};

/// A closed profile of a sketch, named by a point inside it (sketch-plane coordinates), so that
/// it is found again when the sketch changes. Points compare exactly.
struct ProfileRef {
    UUID sketch;
    TolvaKernel::Vec2 point;
    friend bool operator==(const ProfileRef&, const ProfileRef&) = default;
};

/// A chain of curves of one sketch: entity ids in the order picked.
struct CurveRef {
    UUID sketch;
    std::vector<UUID> curves;
    friend bool operator==(const CurveRef&, const CurveRef&) = default;
};

Json toJSON(const FaceRef& ref);
FaceRef fromJSON(const Json& json, FaceRef*);
Json toJSON(const ProfileRef& ref);
ProfileRef fromJSON(const Json& json, ProfileRef*);
Json toJSON(const CurveRef& ref);
CurveRef fromJSON(const Json& json, CurveRef*);

using TolvaKernel::hashCombine;

} // namespace TolvaCore

template <>
struct std::hash<TolvaCore::FaceRef> {
    size_t operator()(const TolvaCore::FaceRef& ref) const noexcept;
};
template <>
struct std::hash<TolvaCore::ProfileRef> {
    size_t operator()(const TolvaCore::ProfileRef& ref) const noexcept;
};
template <>
struct std::hash<TolvaCore::CurveRef> {
    size_t operator()(const TolvaCore::CurveRef& ref) const noexcept;
};
