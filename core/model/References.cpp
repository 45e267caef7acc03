/*
 * Gives result modes and standard planes their labels, carries the reference types to and from
 * JSON, and hashes three of them for use as keys. A PlaneRef is written under the key of its
 * variant case, while face, profile and curve references are plain objects. Each hash draws on the
 * same fields that equality compares, so equal references hash alike; a field added to one of
 * those structs belongs in its JSON pair, and its hash may use it only if equality does.
 */
#include "core/model/References.h"

#include "core/model/PlaneRef.h"
#include "core/model/ResultMode.h"

namespace TolvaCore {

std::string_view title(ResultMode mode) {
    switch (mode) {
    case ResultMode::newBody: return "New body";
    case ResultMode::join: return "Join";
    case ResultMode::cut: return "Cut";
    case ResultMode::intersect: return "Intersect";
    }
    // Reached only by a value outside the enumerators. With no default case, compilers can warn
    // when a new mode lacks a label.
    return {};
}

std::string_view title(StandardPlane plane) {
    switch (plane) {
    case StandardPlane::xy: return "XY";
    case StandardPlane::xz: return "XZ";
    case StandardPlane::yz: return "YZ";
    }
    return {};
}

// A reference has to be bound to something, so a value outside the enumerators falls back to the
// xy plane, where title() gives an empty text.
const TolvaKernel::Plane& plane(StandardPlane plane) {
    switch (plane) {
    case StandardPlane::xz: return TolvaKernel::Plane::xz();
    case StandardPlane::yz: return TolvaKernel::Plane::yz();
    case StandardPlane::xy: break;
    }
    return TolvaKernel::Plane::xy();
}

double PlaneRef::offset() const {
    // One generic lambda serves both cases because each has a member named offset; a new case
    // without one would not compile.
    return std::visit([](const auto& payload) { return payload.offset; }, value);
}

Json toJSON(const PlaneRef& ref) {
    if (ref.is<PlaneRef::Standard>()) {
        const auto& s = ref.get<PlaneRef::Standard>();
        return caseObject("standard", {{"_0", toJSON(s.plane)}, {"offset", toJSON(s.offset)}});
    }
    const auto& f = ref.get<PlaneRef::Face>();
    return caseObject("face", {{"body", toJSON(f.body)}, {"face", toJSON(f.face)}, {"offset", toJSON(f.offset)}});
}

PlaneRef fromJSON(const Json& json, PlaneRef*) {
    std::string key = caseKey(json, {"standard", "face"});
    const Json& payload = json[key];
    return inKey(key, [&]() -> PlaneRef {
        // The case decides the payload's shape: a standard plane is stored under "_0", a face as
        // body and index. Both carry an offset.
        if (key == "standard")
            return PlaneRef::standard(field<StandardPlane>(payload, "_0"), field<double>(payload, "offset"));
        return PlaneRef::face(field<UUID>(payload, "body"), field<int>(payload, "face"),
                              field<double>(payload, "offset"));
    });
}

Json toJSON(const FaceRef& ref) { return {{"body", toJSON(ref.body)}, {"face", toJSON(ref.face)}}; }

FaceRef fromJSON(const Json& json, FaceRef*) { return {field<UUID>(json, "body"), field<int64_t>(json, "face")}; }

Json toJSON(const ProfileRef& ref) { return {{"point", toJSON(ref.point)}, {"sketch", toJSON(ref.sketch)}}; }

ProfileRef fromJSON(const Json& json, ProfileRef*) {
    // Filled in declaration order, sketch first, although the writer lists the point first; fields
    // are looked up by name, so the order in the JSON does not matter.
    return {field<UUID>(json, "sketch"), field<TolvaKernel::Vec2>(json, "point")};
}

Json toJSON(const CurveRef& ref) { return {{"curves", toJSON(ref.curves)}, {"sketch", toJSON(ref.sketch)}}; }

CurveRef fromJSON(const Json& json, CurveRef*) {
    return {field<UUID>(json, "sketch"), field<std::vector<UUID>>(json, "curves")};
}

} // namespace TolvaCore

namespace {
// Equal points must hash alike, and -0 equals 0.
size_t hashCoordinate(double value) { return std::hash<double>{}(value == 0 ? 0.0 : value); }
} // namespace

size_t std::hash<TolvaCore::FaceRef>::operator()(const TolvaCore::FaceRef& ref) const noexcept {
    size_t seed = std::hash<TolvaCore::UUID>{}(ref.body);
    TolvaCore::hashCombine(seed, std::hash<int64_t>{}(ref.face));
    return seed;
}

size_t std::hash<TolvaCore::ProfileRef>::operator()(const TolvaCore::ProfileRef& ref) const noexcept {
    size_t seed = std::hash<TolvaCore::UUID>{}(ref.sketch);
    // Through hashCoordinate, since (0, -0) and (0, 0) compare equal and must land in the same
    // bucket.
    TolvaCore::hashCombine(seed, hashCoordinate(ref.point.x));
    TolvaCore::hashCombine(seed, hashCoordinate(ref.point.y));
    return seed;
}

size_t std::hash<TolvaCore::CurveRef>::operator()(const TolvaCore::CurveRef& ref) const noexcept {
    size_t seed = std::hash<TolvaCore::UUID>{}(ref.sketch);
    TolvaCore::hashCombine(seed, ref.curves.size());
    // Ids are mixed in sequence, as equality also compares them in order: the same curves picked
    // in another order make a different key.
    for (const auto& id : ref.curves) TolvaCore::hashCombine(seed, std::hash<TolvaCore::UUID>{}(id));
    return seed;
}
