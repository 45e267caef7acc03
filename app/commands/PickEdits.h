#pragma once
// The edits a viewport pick makes to a draft record: toggling faces, edges, bodies, curves and
// profile regions in or out, and placing a record on a picked plane or face. Picking something
// already held takes it out again; a list that belongs to one body or sketch starts afresh on
// another. Plain functions over records: they neither regenerate nor touch the editor.
#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

#include "core/document/FeatureOperation.h"
#include "core/regen/RegenResult.h"
#include "kernel/core/Plane.h"

namespace Quarvel {

using TolvaCore::UUID;

/// The centre of some bodies' union box, which re-centres a pivot.
using BodiesCentre = std::function<TolvaKernel::Vec3(const std::vector<UUID>&)>;

/// Takes out the first profile point inside the region, else adds the region's interior point;
/// a region of another sketch starts the list afresh in that sketch.
void toggleRegion(UUID& sketch, std::vector<TolvaKernel::Vec2>& profiles, const UUID& picked,
                  const TolvaCore::SketchRegion& region);
void toggleFaceRef(std::vector<TolvaCore::FaceRef>& faces, const UUID& body, int face);
/// Profiles of several sketches may stand side by side.
void toggleProfileRef(std::vector<TolvaCore::ProfileRef>& profiles, const UUID& sketch,
                      const TolvaCore::SketchRegion& region);
/// A curve of another sketch starts a new path; the path stays when its last curve goes.
void toggleCurve(std::optional<TolvaCore::CurveRef>& path, const UUID& sketch, const UUID& curve);
/// The edges stay in ascending order.
void toggleEdge(TolvaCore::EdgeTreatment& treatment, const UUID& body, int edge);
void toggleBody(std::vector<UUID>& bodies, const UUID& body);

/// Faces of one body: a face of another body starts the list afresh.
template <class Index>
void toggleBodyFace(std::optional<UUID>& body, std::vector<Index>& faces, const UUID& picked, int face) {
    if (body != picked) {
        body = picked;
        faces = {Index(face)};
        return;
    }
    if (const auto it = std::ranges::find(faces, Index(face)); it != faces.end())
        faces.erase(it);
    else
        faces.push_back(Index(face));
}

/// A copy moves one body at a time. The pivot follows the bodies while nothing is moved yet.
void pickMoveBody(TolvaCore::Move& move, const UUID& body, const BodiesCentre& centre);
void pickScaleBody(TolvaCore::Scale& scale, const UUID& body, const BodiesCentre& centre);
void pickSplitBody(TolvaCore::Split& split, const UUID& body);
/// The target never stays among the tools.
void pickCombineTarget(TolvaCore::Combine& combine, const UUID& body);
void pickCombineTool(TolvaCore::Combine& combine, const UUID& body);

/// Off a body, a primitive is a new body again unless the user chose its mode.
void placePrimitive(TolvaCore::Primitive& primitive, TolvaCore::StandardPlane plane, bool modeLocked);
/// On a face, a primitive joins the face's body unless the user chose its mode.
void placePrimitive(TolvaCore::Primitive& primitive, const UUID& body, int face, bool modeLocked);
void placeHole(TolvaCore::Hole& hole, TolvaCore::StandardPlane plane);
/// A counterbore or nut trap for a fastener drilled into a face looking down gets a bridge layer.
void placeHole(TolvaCore::Hole& hole, const UUID& body, int face, const TolvaKernel::Plane& facePlane);
/// The data body joins the face's body, standing at the face's origin.
void placeDataBody(TolvaCore::DataBody& data, const UUID& body, int face);

} // namespace Quarvel
