/*
 * Changes draft records in place in answer to a pick. Lists of ids and indices go through
 * eraseFirst, which reports whether the item was there, so it is added just when nothing was taken
 * out. Profiles are held as points instead and are matched by asking whether the picked region
 * contains them. Hole and data body placement also resets positions that belonged to the old
 * plane.
 */
#include "app/commands/PickEdits.h"

#include "app/commands/CommandsInternal.h"

namespace Quarvel {

using namespace TolvaCore;
using TolvaKernel::Vec3;

namespace {

// Removes one match at most and keeps the order of the rest.
template <class T>
bool eraseFirst(std::vector<T>& list, const T& item) {
    const auto it = std::ranges::find(list, item);
    if (it == list.end()) return false;
    list.erase(it);
    return true;
}

bool isZero(const Vec3& v) { return v.x == 0 && v.y == 0 && v.z == 0; }

} // namespace

void toggleRegion(UUID& sketch, std::vector<TolvaKernel::Vec2>& profiles, const UUID& picked,
                  const SketchRegion& region) {
    if (sketch != picked) {
        sketch = picked;
        profiles.clear();
    }
    // A region is remembered by a point inside it, so any stored point the region contains counts
    // as this region, not just its current interior point.
    const auto inside = std::ranges::find_if(profiles, [&](auto p) { return region.contains(p); });
    if (inside != profiles.end())
        profiles.erase(inside);
    else
        profiles.push_back(region.interior());
}

void toggleFaceRef(std::vector<FaceRef>& faces, const UUID& body, int face) {
    const FaceRef ref{body, face};
    if (!eraseFirst(faces, ref)) faces.push_back(ref);
}

void toggleProfileRef(std::vector<ProfileRef>& profiles, const UUID& sketch, const SketchRegion& region) {
    const auto inside = std::ranges::find_if(
        profiles, [&](const ProfileRef& p) { return p.sketch == sketch && region.contains(p.point); });
    if (inside != profiles.end())
        profiles.erase(inside);
    else
        profiles.push_back({sketch, region.interior()});
}

void toggleCurve(std::optional<CurveRef>& path, const UUID& sketch, const UUID& curve) {
    // The path must exist and belong to this sketch before its curves are touched below, since one
    // CurveRef names a single sketch.
    if (!path || path->sketch != sketch) path = CurveRef{sketch, {}};
    if (!eraseFirst(path->curves, curve)) path->curves.push_back(curve);
}

void toggleEdge(EdgeTreatment& treatment, const UUID& body, int edge) {
    // Edge indices mean something on one body only, so they cannot be carried over to another.
    if (treatment.body != body) {
        treatment.body = body;
        treatment.edges = {edge};
        return;
    }
    if (eraseFirst(treatment.edges, edge)) return;
    treatment.edges.push_back(edge);
    std::ranges::sort(treatment.edges);
}

void toggleBody(std::vector<UUID>& bodies, const UUID& body) {
    if (!eraseFirst(bodies, body)) bodies.push_back(body);
}

void pickMoveBody(Move& move, const UUID& body, const BodiesCentre& centre) {
    if (!eraseFirst(move.bodies, body)) {
        // The clearing happens just when a new body comes in. Picking the held body again takes it
        // out and leaves the list empty.
        if (move.copy) move.bodies.clear();
        move.bodies.push_back(body);
    }
    // Once there is a translation or rotation the pivot stays put, because a new one would turn
    // the bodies about a different point.
    if (isZero(move.translation) && isZero(move.rotation)) move.pivot = centre(move.bodies);
}

void pickScaleBody(Scale& scale, const UUID& body, const BodiesCentre& centre) {
    toggleBody(scale.bodies, body);
    scale.pivot = centre(scale.bodies);
}

void pickSplitBody(Split& split, const UUID& body) {
    if (split.body == body)
        split.body = std::nullopt;
    else
        split.body = body;
}

void pickCombineTarget(Combine& combine, const UUID& body) {
    if (combine.target == body)
        combine.target = std::nullopt;
    else
        combine.target = body;
    // The new target may have been a tool until now. When the target was just cleared this finds
    // nothing, as the target is kept out of the tools.
    std::erase(combine.tools, body);
}

void pickCombineTool(Combine& combine, const UUID& body) {
    // A pick of the current target is ignored, which keeps the two roles apart from this side as
    // well.
    if (combine.target != body) toggleBody(combine.tools, body);
}

void placePrimitive(Primitive& primitive, StandardPlane plane, bool modeLocked) {
    // A primitive without a target keeps its mode as it is.
    if (!modeLocked && primitive.target) {
        primitive.mode = ResultMode::newBody;
        primitive.target = std::nullopt;
    }
    primitive.plane = PlaneRef::standard(plane, 0);
}

void placePrimitive(Primitive& primitive, const UUID& body, int face, bool modeLocked) {
    primitive.plane = PlaneRef::face(body, face, 0);
    if (modeLocked) return;
    primitive.mode = ResultMode::join;
    primitive.target = body;
}

void placeHole(Hole& hole, StandardPlane plane) {
    hole.plane = PlaneRef::standard(plane, 0);
    hole.points.clear();
}

void placeHole(Hole& hole, const UUID& body, int face, const TolvaKernel::Plane& facePlane) {
    hole.plane = PlaneRef::face(body, face, 0);
    hole.points.clear();
    const bool bored = hole.kind == Hole::Kind::counterbore || hole.kind == Hole::Kind::nutTrap;
    // A bridge layer already set is kept. All four conditions must hold, so a hole without a
    // fastener gets none here.
    if (hole.fastener && bored && !hole.bridgeLayer && facesDown(facePlane)) hole.bridgeLayer = bridgeLayer;
}

void placeDataBody(DataBody& data, const UUID& body, int face) {
    data.plane = PlaneRef::face(body, face, 0);
    data.position = {0, 0};
    data.mode = ResultMode::join;
    data.target = body;
}

} // namespace Quarvel
