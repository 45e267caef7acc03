/*
 * Answers a click of the measure command by turning a view point into a place on a body.
 * measurePick finds the face under the pointer, meets its body's mesh with the view ray and may
 * then move the point to a drawn edge point. measureClick keeps the result in the open command,
 * which holds at most two places.
 */
#include "app/commands/Measure.h"

#include "app/camera/ViewProjector.h"
#include "app/commands/Commands.h"
#include "app/editor/Editor.h"

namespace Quarvel {

using TolvaKernel::Vec2;
using TolvaKernel::Vec3;

namespace {

/// A click this close (view points) to a drawn edge point measures that point.
constexpr double snapReach = 10;
/// Edge points farther along the ray than the surface hit times this plus `hiddenSlack` (mm) lie
/// behind the clicked face, where the user cannot see them.
constexpr double hiddenFraction = 1.02;
constexpr double hiddenSlack = 0.5;

} // namespace

void beginMeasure(Editor& editor) {
    if (editor.mode->sketchID()) editor.leaveSketch();
    Command command;
    command.kind = Command::Kind::measure;
    begin(editor, std::move(command));
}

std::optional<MeasurePick> measurePick(const Editor& editor, Vec2 at) {
    const TolvaCore::RegenResult& result = editor.result;
    const auto picked = editor.pick(at, result, false);
    if (!picked || !picked->is<Pick::Face>()) return std::nullopt;
    const auto face = picked->get<Pick::Face>();
    const auto* body = result.body(face.body);
    if (!body || !body->mesh) return std::nullopt;
    const Ray ray = editor.camera->ray(at, editor.viewSize);
    const auto hit = editor.meshHit(body->mesh, ray);
    if (!hit) return std::nullopt;
    Vec3 point = ray.origin + ray.direction * hit->distance;

    // A hit at distance 100 gives a limit of 102.5, so an edge point at depth 102 can still win
    // while one at 103 is skipped.
    const double hidden = hit->distance * hiddenFraction + hiddenSlack;
    const ViewProjector project(editor.camera, editor.viewSize);
    double best = snapReach;
    const TolvaKernel::Mesh& mesh = *body->mesh;
    for (int e = 0; e < mesh.edgeCount(); ++e)
        for (const TolvaKernel::Vec3f& p : mesh.edgePolyline(e)) {
            const Vec3 q{p.x, p.y, p.z};
            if (dot(q - ray.origin, ray.direction) > hidden) continue;
            const auto v = project(q);
            if (!v) continue;
            const double d = distance(*v, at);
            // Starting from snapReach, the strict comparison leaves out a point exactly 10 away
            // and keeps the earlier of equals. Without a winner the surface hit stands.
            if (d < best) {
                best = d;
                point = q;
            }
        }
    // The clicked face is kept even when the point has moved to an edge elsewhere on the body.
    return MeasurePick{point, face.body, face.index};
}

void measureClick(Editor& editor, Vec2 at) {
    const auto place = measurePick(editor, at);
    editor.command.modify([&](std::optional<Command>& c) {
        if (!place || c->measured.size() >= 2) c->measured.clear();
        if (place) c->measured.push_back(*place);
    });
    editor.bumpSceneRevision();
}

} // namespace Quarvel
