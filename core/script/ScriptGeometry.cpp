/*
 * Builds a project's shapes step by step and finds their faces and edges from plain words. The
 * build state and the list of features already applied are kept together between calls and must
 * always match, since shape() uses the list to decide what is still to be built. The face and edge
 * searches keep no state: they measure the shape they are given and return indices that count only
 * for that shape. Flat faces are compared by normal, position and area, round ones by area, and
 * top or bottom edges through a mesh of the shape.
 */
#include "core/script/ScriptGeometry.h"

#include "kernel/core/Kernel.h"
#include "kernel/core/Mesh.h"
#include "kernel/core/Parallel.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace TolvaCore {

using TolvaKernel::Shape;
using TolvaKernel::Vec3;

namespace {

// A face faces a direction when its normal is this close to it.
constexpr double facingDot = 0.999;
// Flat faces this close along the direction stand level; the larger one wins.
constexpr double levelTolerance = 1e-6;
// A straight edge is vertical when its direction's z component is above this.
constexpr double verticalZ = 0.999;
// Top and bottom edges: every point within this of the highest or lowest z.
constexpr float edgeLevelTolerance = 0.001f;
constexpr double edgeMeshDiagonalShare = 0.0005;
constexpr double edgeMeshMinDeflection = 0.005;
constexpr double edgeMeshAngularDeflection = 0.25;

// Unit vectors, with front towards negative y. An unknown word gives no direction, and face() then
// gives no face.
std::optional<Vec3> direction(std::string_view word) {
    static const std::pair<std::string_view, Vec3> table[] = {{"top", {0, 0, 1}},    {"bottom", {0, 0, -1}},
                                                              {"front", {0, -1, 0}}, {"back", {0, 1, 0}},
                                                              {"left", {-1, 0, 0}},  {"right", {1, 0, 0}}};
    for (const auto& [name, d] : table)
        if (name == word) return d;
    return std::nullopt;
}

// Finds the largest cylindrical face that is a hole, or the largest that is not. Of equal areas
// the lowest index wins, because only a larger area replaces the best.
std::optional<int> roundFace(bool hole, const Shape& shape) {
    std::optional<int> best;
    double bestArea = 0;
    for (int f = 0; f < shape.faceCount(); ++f) {
        const auto props = shape.propsOfFace(f);
        const auto cylinder = shape.cylinder(f);
        if (!props || !cylinder) continue;
        bool isHole = false;
        try {
            isHole = Regenerator::isHole(shape, *cylinder);
        } catch (const std::exception&) {
            TolvaKernel::checkCancelled(); // stopped, not failed
            continue;                      // a face the ring test cannot measure is no answer
        }
        if (isHole != hole) continue;
        if (!best || props->area > bestArea) {
            best = f;
            bestArea = props->area;
        }
    }
    return best;
}

} // namespace

TolvaKernel::ShapeRef ScriptGeometry::shape(const UUID& body, const Project& project) {
    const std::span<const Feature> active = project.activeFeatures();
    // The old state can be used only if the applied features are the exact start of the active
    // ones. After A, B a project of A, B, C needs just C, while A, C starts again from nothing.
    // The size is tested first, since std::equal would otherwise read past the end of the shorter
    // list.
    const bool extends =
        active.size() >= applied_.size() && std::equal(applied_.begin(), applied_.end(), active.begin());
    if (!extends) {
        state_ = Regenerator::State{};
        applied_.clear();
    }
    for (std::size_t i = applied_.size(); i < active.size(); ++i) {
        Regenerator::apply(active[i], project, state_, services_);
        // Noted only after apply returns, so a feature whose build throws is not taken for built.
        applied_.push_back(active[i]);
    }
    return state_.shape(body);
}

std::optional<int> ScriptGeometry::face(std::string_view word, const Shape& shape) {
    // These two words mean round faces and have no direction, so they are handled before the table
    // is asked.
    if (word == "side" || word == "inside") return roundFace(word == "inside", shape);
    const std::optional<Vec3> d = direction(word);
    if (!d) return std::nullopt;
    std::optional<int> best;
    double bestDistance = 0, bestArea = 0;
    for (int f = 0; f < shape.faceCount(); ++f) {
        const auto props = shape.propsOfFace(f);
        // Curved faces are left out, as are flat ones tilted more than about 2.6 degrees from the
        // direction, where the dot product falls to 0.999.
        if (!props || !shape.plane(f) || dot(props->normal, *d) <= facingDot) continue;
        const double distance = dot(props->centre, *d);
        // The face furthest along the direction wins. For "bottom" the sign turns: a centre at z
        // -5 measures 5 and beats one at z 0. Area decides only between faces at the same level.
        const bool better = !best || distance > bestDistance + levelTolerance ||
                            (std::abs(distance - bestDistance) <= levelTolerance && props->area > bestArea);
        if (better) {
            best = f;
            bestDistance = distance;
            bestArea = props->area;
        }
    }
    return best;
}

std::vector<int> ScriptGeometry::edges(std::string_view word, const Shape& shape) {
    std::vector<int> out;
    if (word == "all") {
        for (int e = 0; e < shape.edgeCount(); ++e) out.push_back(e);
        return out;
    }
    if (word == "vertical") {
        // The absolute value makes an edge count whichever way it runs, up or down.
        for (int e = 0; e < shape.edgeCount(); ++e)
            if (const auto line = shape.line(e); line && std::abs(normalize(line->direction).z) > verticalZ)
                out.push_back(e);
        return out;
    }
    const auto bounds = shape.bounds();
    // The mesh gets finer with the shape's size: a diagonal of 100 gives 0.05, and any diagonal
    // under 10 gets the minimum of 0.005.
    const double deflection = std::max(edgeMeshDiagonalShare * length(bounds.max - bounds.min), edgeMeshMinDeflection);
    TolvaKernel::Mesh mesh;
    try {
        mesh = TolvaKernel::Kernel::mesh(shape, deflection, edgeMeshAngularDeflection, false);
    } catch (const std::exception&) {
        TolvaKernel::checkCancelled(); // stopped, not failed
        return out;
    }
    if (mesh.positions.empty()) return out;
    float level = mesh.positions.front().z;
    // Any word other than "top" that gets this far is treated as bottom.
    for (const auto& p : mesh.positions) level = word == "top" ? std::max(level, p.z) : std::min(level, p.z);
    // The mesh's edge number is returned as the shape's, so this relies on both numbering edges
    // alike.
    for (int e = 0; e < mesh.edgeCount(); ++e) {
        const auto polyline = mesh.edgePolyline(e);
        // An edge that only touches the level with one end is not taken. The empty test is needed
        // because all_of is true for no points.
        const bool onLevel = !polyline.empty() && std::all_of(polyline.begin(), polyline.end(), [&](const auto& p) {
            return std::abs(p.z - level) <= edgeLevelTolerance;
        });
        if (onLevel) out.push_back(e);
    }
    return out;
}

} // namespace TolvaCore
