/*
 * Resolves what the open command refers to and rebuilds its sketch curve edit. The functions read
 * different states: plane uses baseResult, curvesMidpoint the project and result as shown with the
 * draft, and pickedCurvesCenter and applySketchPattern the sketch kept in stepBefore. Both curve
 * measurements sample through sampledCurves. A reference that cannot be resolved gives none.
 */
#include "app/commands/PlaneResolution.h"

#include <cmath>

#include "app/commands/CommandStarts.h"
#include "app/commands/CommandsInternal.h"
#include "app/editor/Editor.h"

namespace Quarvel {

using namespace TolvaCore;
using TolvaKernel::Vec2;
using TolvaKernel::Vec3;

namespace {

// Circles and arcs are sampled this finely wherever curves are measured.
constexpr int segmentsPerCircle = 72;

// The sampled points of the sketch's entities named in `curves`, in the sketch's own order.
std::vector<Vec2> sampledCurves(const Sketch& sketch, const std::set<UUID>& curves) {
    // The order follows the sketch and not the picks, which decides the polyline that
    // curvesMidpoint walks. Ids the sketch does not hold add no points.
    std::vector<Vec2> points;
    for (const SketchEntity& entity : sketch.entities) {
        if (!curves.contains(entity.id)) continue;
        const auto sampled = entity.geometry.polyline(segmentsPerCircle);
        points.insert(points.end(), sampled.begin(), sampled.end());
    }
    return points;
}

} // namespace

std::optional<TolvaKernel::Plane> plane(const Editor& editor, const PlaneRef& reference) {
    if (reference.is<PlaneRef::Standard>()) {
        const auto& standard = reference.get<PlaneRef::Standard>();
        return TolvaCore::plane(standard.plane).offset(standard.offset);
    }
    const auto& face = reference.get<PlaneRef::Face>();
    const BodyResult* body = editor.baseResult->body(face.body);
    if (!body || !body->shape) return std::nullopt;
    // The shape gives no plane for some faces, and the reference then has no answer.
    const auto facePlane = body->shape->plane(face.face);
    if (!facePlane) return std::nullopt;
    return facePlane->offset(face.offset);
}

std::optional<Vec3> curvesMidpoint(const Editor& editor, const CurveRef& curves) {
    const Project& shown = editor.projectWithDraft();
    const Feature* feature = shown[curves.sketch];
    if (!feature || !feature->operation.is<Sketch>()) return std::nullopt;
    // The draft's sketch may be in the project without a plane in the result, so both lookups have
    // to succeed.
    const auto sketchPlane = editor.result->sketchPlanes.find(curves.sketch);
    if (sketchPlane == editor.result->sketchPlanes.end()) return std::nullopt;
    const std::set<UUID> ids(curves.curves.begin(), curves.curves.end());
    std::vector<Vec3> points;
    for (Vec2 p : sampledCurves(feature->operation.get<Sketch>(), ids)) points.push_back(sketchPlane->second.point(p));
    return midpointAlong(points);
}

std::optional<Vec2> pickedCurvesCenter(const Editor& editor) {
    const auto& open = editor.command.get();
    if (!open || !open->stepBefore) return std::nullopt;
    // Measuring stepBefore keeps the centre still while the draft's curves move.
    const auto box = sketchCurveBounds(open->curves, *open->stepBefore);
    if (!box) return std::nullopt;
    return (box->first + box->second) * 0.5;
}

void applySketchPattern(Editor& editor) {
    const auto& open = editor.command.get();
    if (!open || !open->pattern || !open->stepBefore || !open->stepBefore->operation.is<Sketch>()) return;
    editor.command.modify([](std::optional<Command>& c) {
        // Each run starts again from the untouched step, so repeated changes to the pattern do not
        // pile up on one another.
        Feature draft = *c->stepBefore;
        draft.operation = c->pattern->apply(c->stepBefore->operation.get<Sketch>(), c->curves);
        c->draft = std::move(draft);
    });
    editor.regenerate();
}

// Halves the total length, then walks the segments until that half is used up. For points at 0, 2
// and 10 on a line the half is 5. The first segment uses 2, and the remaining 3 of the next
// segment's 8 lead to 5.
std::optional<Vec3> midpointAlong(const std::vector<Vec3>& points) {
    if (points.empty()) return std::nullopt;
    double remaining = 0;
    for (size_t i = 1; i < points.size(); ++i) remaining += TolvaKernel::length(points[i] - points[i - 1]);
    remaining /= 2;
    for (size_t i = 1; i < points.size(); ++i) {
        const Vec3 a = points[i - 1], b = points[i];
        const double g = TolvaKernel::length(b - a);
        // Testing g first avoids dividing by zero on repeated points.
        if (g > 0 && remaining <= g) return a + (b - a) * (remaining / g);
        remaining -= g;
    }
    // Reached by a single point, or when all points coincide.
    return points.back();
}

std::optional<std::pair<Vec2, Vec2>> sketchCurveBounds(const std::set<UUID>& curves, const Feature& sketch) {
    if (!sketch.operation.is<Sketch>()) return std::nullopt;
    const auto points = sampledCurves(sketch.operation.get<Sketch>(), curves);
    if (points.empty()) return std::nullopt;
    // fmin and fmax pass over a coordinate that is not a number.
    Vec2 lo{NAN, NAN}, hi{NAN, NAN};
    for (Vec2 p : points) {
        lo = {std::fmin(lo.x, p.x), std::fmin(lo.y, p.y)};
        hi = {std::fmax(hi.x, p.x), std::fmax(hi.y, p.y)};
    }
    return std::pair{lo, hi};
}

} // namespace Quarvel
