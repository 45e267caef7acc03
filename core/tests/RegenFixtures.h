#pragma once
// Small projects and steps for the regeneration tests.
#include <string>
#include <vector>

#include "core/regen/Regenerator.h"
#include "kernel/modelling/Primitives.h"

namespace TolvaCore::RegenFixtures {

using TolvaKernel::Vec2;
using TolvaKernel::Vec3;

inline Feature makeStep(FeatureOperation operation, std::string name = "Step") {
    return Feature{UUID::random(), std::move(name), false, std::move(operation), std::nullopt};
}

inline Primitive box(Vec3 size, Vec2 position = {}, PlaneRef plane = PlaneRef::standard(StandardPlane::xy),
                     ResultMode mode = ResultMode::newBody) {
    return Primitive{{Primitive::Kind::Box{size}}, plane, position, mode, std::nullopt};
}

inline Sketch rectangle(Vec2 a, Vec2 b, PlaneRef plane = PlaneRef::standard(StandardPlane::xy)) {
    return Sketch{plane, Sketch::rectangle(a, b)};
}

inline Sketch circle(Vec2 centre, double radius, PlaneRef plane = PlaneRef::standard(StandardPlane::xy)) {
    return Sketch{plane, {SketchEntity::make({SketchEntity::Geometry::Circle{centre, radius}})}};
}

inline Extrude extrude(const UUID& sketch, double distance, ResultMode mode = ResultMode::newBody) {
    return Extrude{sketch, {}, {}, distance, false, mode, std::nullopt};
}

/// Applies each step in turn to a fresh state.
inline Regenerator::State run(const Project& project, const RegenServices& services = RegenServices::standard()) {
    Regenerator::State state;
    for (const Feature& f : project.activeFeatures()) Regenerator::apply(f, project, state, services);
    return state;
}

/// The state's bodies in creation order.
inline std::vector<UUID> bodyOrder(const Regenerator::State& state) { return {state.order.begin(), state.order.end()}; }

/// Steps applied in order to one project; the state after the last.
struct Timeline {
    Project project;
    RegenServices services = RegenServices::standard();

    const Feature& add(FeatureOperation operation) {
        project.features.push_back(makeStep(std::move(operation)));
        return project.features.back();
    }
    Regenerator::State build() const { return run(project, services); }
};

/// The message of a step's status, empty for ok and suppressed.
inline std::string message(const Regenerator::State& state, const Feature& step) {
    return state.status.at(step.id).message().value_or("");
}

/// The face of a shape whose outward normal is closest to `normal`.
inline int faceFacing(const TolvaKernel::Shape& shape, Vec3 normal) {
    int best = -1;
    double bestDot = -2;
    for (int f = 0; f < shape.faceCount(); ++f)
        if (auto p = shape.propsOfFace(f); p && dot(p->normal, normal) > bestDot) {
            bestDot = dot(p->normal, normal);
            best = f;
        }
    return best;
}

} // namespace TolvaCore::RegenFixtures
