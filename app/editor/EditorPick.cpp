// Picking body faces and edges under the pointer, the point under it on the sketch plane, and the
// sketch edits that work on picked entities.
#include "app/camera/ViewProjector.h"
#include "app/editor/Editor.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace Quarvel {

using TolvaCore::RegenResult;
using TolvaCore::SketchEntity;
using TolvaKernel::Mesh;
using TolvaKernel::Vec2;
using TolvaKernel::Vec3;
using TolvaKernel::Vec3f;

namespace {

/// An edge within this many view points of the pointer is picked.
constexpr double edgeReach = 7;
/// An edge behind the face hit by more than this fraction of its distance plus `behindSlack`
/// (mm) is hidden by the face.
constexpr double behindFraction = 0.02;
constexpr double behindSlack = 0.5;
/// A view ray this close to parallel with the sketch plane does not meet it.
constexpr double parallelRay = 1e-9;

Vec3 widened(const Vec3f& p) { return {p.x, p.y, p.z}; }

/// Edge n's points; none when the mesh's ranges do not fit its points.
std::span<const Vec3f> edgePoints(const Mesh& mesh, int n) {
    const std::uint32_t begin = mesh.edgeStart[n], end = mesh.edgeStart[n + 1];
    if (begin > end || end > mesh.edgePoints.size()) return {};
    return std::span(mesh.edgePoints).subspan(begin, end - begin);
}

/// The distance in view points from `at` to the projected polyline; absent when fewer than two of
/// its points lie in front of the eye.
std::optional<double> viewDistance(std::span<const Vec3f> points, const ViewProjector& project, Vec2 at) {
    std::optional<double> best;
    std::optional<Vec2> previous;
    for (const Vec3f& p : points) {
        const auto v = project(widened(p));
        if (!v) continue;
        if (previous) {
            const double d = distanceToSegment(at, *previous, *v);
            if (!best || d < *best) best = d;
        }
        previous = v;
    }
    return best;
}

template <class T>
struct Candidate {
    T pick;
    double distance;
};

} // namespace

std::optional<Pick> Editor::pick(Vec2 at, const RegenResult& in, bool edges) const {
    const ViewSize size = viewSize;
    const Camera& view = camera;
    const auto& shown = projectWithDraft().bodies;
    const auto hidden = [&](const UUID& id) {
        const auto it = shown.find(id);
        return it != shown.end() && it->second.hidden;
    };
    const Ray ray = view.ray(at, size);
    const ViewProjector project(view, size);
    std::optional<Candidate<Pick>> edge, face;
    for (const auto& body : in.bodies) {
        if (hidden(body.id) || !body.mesh) continue;
        const Mesh& mesh = *body.mesh;
        if (edges)
            for (int n = 0; n < mesh.edgeCount(); ++n) {
                const auto d = viewDistance(edgePoints(mesh, n), project, at);
                if (d && *d < edgeReach && (!edge || *d < edge->distance)) edge = {Pick::edge(body.id, n), *d};
            }
        const auto hit = pickCache_.hit(body.mesh, ray.origin, ray.direction);
        if (!hit || (face && !(hit->distance < face->distance))) continue;
        if (const auto f = mesh.face(hit->triangle)) face = {Pick::face(body.id, *f), hit->distance};
    }
    if (!edge) return face ? std::optional(face->pick) : std::nullopt;
    if (!face) return edge->pick;
    // Both: the edge wins unless all of it lies well behind the face.
    const auto* body = in.body(edge->pick.get<Pick::Edge>().body);
    if (!body || !body->mesh) return edge->pick;
    const auto points = edgePoints(*body->mesh, edge->pick.get<Pick::Edge>().index);
    if (points.empty()) return edge->pick;
    double nearest = std::numeric_limits<double>::infinity();
    for (const Vec3f& p : points) nearest = std::min(nearest, dot(widened(p) - ray.origin, ray.direction));
    return nearest > face->distance * (1 + behindFraction) + behindSlack ? face->pick : edge->pick;
}

std::optional<Vec2> Editor::planePoint(Vec2 at) const {
    const auto plane = sketchPlane();
    if (!plane) return std::nullopt;
    const Ray ray = camera->ray(at, viewSize);
    const double denom = dot(plane->normal, ray.direction);
    if (!(std::abs(denom) > parallelRay)) return std::nullopt;
    // A plane behind the eye still gives a point.
    const double t = dot(plane->normal, plane->origin - ray.origin) / denom;
    return plane->local(ray.origin + ray.direction * t);
}

std::optional<RayHit> Editor::meshHit(const std::shared_ptr<const Mesh>& mesh, const Ray& ray) const {
    return pickCache_.hit(mesh, ray.origin, ray.direction);
}

void Editor::deleteSelection() {
    const auto id = mode->sketchID();
    if (!id) return;
    std::unordered_set<UUID> doomed;
    for (const Pick& p : selection.get())
        if (p.is<Pick::SketchEntity>()) doomed.insert(p.get<Pick::SketchEntity>().id);
    if (doomed.empty()) return;
    updateProject([&](Project& p) {
        p.update(*id, [&](TolvaCore::Feature& f) {
            if (!f.operation.is<TolvaCore::Sketch>()) return;
            std::erase_if(f.operation.get<TolvaCore::Sketch>().entities,
                          [&](const SketchEntity& e) { return doomed.contains(e.id); });
        });
    });
    selection = Selection{};
}

void Editor::replaceSketchEntity(const SketchEntity& entity, MergeKey merge) {
    const auto id = mode->sketchID();
    if (!id) return;
    updateProject(
        [&](Project& p) {
            p.update(*id, [&](TolvaCore::Feature& f) {
                if (!f.operation.is<TolvaCore::Sketch>()) return;
                auto& entities = f.operation.get<TolvaCore::Sketch>().entities;
                const auto it = std::ranges::find(entities, entity.id, &SketchEntity::id);
                if (it != entities.end()) *it = entity;
            });
        },
        merge);
}

} // namespace Quarvel
