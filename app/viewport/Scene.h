#pragma once
// What one frame of the viewport draws, computed from the editor on the CPU: the per-frame
// values, the body vertices and face flags, the depth-tested lines (edges, grid, bed), the
// translucent fills and the lines drawn over everything (sketches, arrows, previews). The
// renderer uploads these; nothing here touches the GPU, so it is tested without one.
#include <array>
#include <vector>

#include "app/editor/Editor.h"
#include "app/features/GearSpin.h"
#include "app/viewport/SceneRecords.h"
#include "core/sketch/SketchEntity.h"

namespace Quarvel::Scene {

/// The per-frame values for a view of `view` points drawn into `drawableWidth` × `drawableHeight`
/// pixels. A view 1 point high or wide or less counts as 1.
SceneUniforms uniforms(const Editor& editor, const Palette& palette, ViewSize view, double drawableWidth,
                       double drawableHeight);

/// One vertex per mesh position, each tagged with its face (a position used by two faces keeps
/// the later one).
std::vector<FaceVertex> faceVertices(const TolvaKernel::Mesh& mesh);

/// The flags of a body's faces: hovered 1, selected 2, and 2 for the faces the open extrude or
/// revolve has picked while it is not `commandReady`. Never empty, so a body without faces still
/// has its one flag.
std::vector<uint32_t> faceFlags(const Editor& editor, bool commandReady, const UUID& body, int faceCount);

/// How far a body is pushed back in depth, by its depth level: behind the lines drawn after it, and
/// a level in front of the one below it.
struct DepthOffset {
    float bias, slope;
    friend bool operator==(const DepthOffset&, const DepthOffset&) = default;
};
/// The levels a frame draws in one call each: a renderer may prepare its work anew for every
/// offset it meets (Mesa's software one compiles code for each), so a frame meets no more than
/// these and one more however many bodies it draws.
inline constexpr size_t depthLevels = 16;
/// The offset of `level`, 0 the back-most, up to `depthLevels` (a level in front of all the rest).
DepthOffset depthOffset(size_t level);

/// The depth level of each body, so that of two bodies whose faces coincide the later is drawn in
/// front however many bodies there are: 0 for a body whose bounds (grown for a spinning gear by as
/// far as it may turn) meet no earlier body's, else one above the highest level among the earlier
/// bodies whose bounds meet its own. The levels stop at `depthLevels`: the bodies there are drawn
/// in order, each in front of the bodies drawn before it where their faces coincide, at the cost
/// of drawing them twice. A body without a mesh has level 0.
std::vector<size_t> bodyDepthLevels(const std::vector<TolvaCore::BodyResult>& bodies, const GearSpinTransforms& spins);

/// The body's colour from the project's body table, opaque; a neutral grey without an entry.
Float4 bodyColor(const TolvaCore::Project& project, const UUID& body);

/// The body's model transform by columns: its turn among the frame's spinning gears, else the
/// identity.
std::array<float, 16> bodyModel(const GearSpinTransforms& spins, const UUID& body);

/// The edges of the bodies, turned as their bodies are among the frame's spinning gears: selected
/// ones wide in the accent colour, the hovered one in the hover colour, the rest thin.
std::vector<LineSegment> edgeSegments(const std::vector<TolvaCore::BodyResult>& bodies, const Editor& editor,
                                      const GearSpinTransforms& spins, const Palette& palette);

/// The grid in the sketch plane (or the ground plane) around the camera target, every fifth line
/// stronger, and the three world axes; nothing when the grid would need more than 399 lines a side.
std::vector<LineSegment> gridSegments(const Editor& editor, const Palette& palette);

/// The outline of the chosen printer's bed while it is shown, in a warning colour when a visible
/// body reaches past it or below it.
std::vector<LineSegment> bedSegments(const Editor& editor, const Palette& palette);

/// The translucent triangles laid over the bodies: print-check marks, sketch regions (picked,
/// selected, hovered), the origin planes while hovered, selected or being picked, and the plane of
/// a new sketch. Three vertices a triangle.
std::vector<FillVertex> fillTriangles(const Editor& editor, const Palette& palette);
/// Appends the mesh's triangles in one colour; a triangle naming a vertex the mesh lacks is left
/// out whole.
void appendMeshTriangles(const TolvaKernel::Mesh& mesh, const Float4& color, std::vector<FillVertex>& out);
/// Appends the square of half-size `half` centred on the plane's origin, as two triangles.
void appendPlaneSquare(const TolvaKernel::Plane& plane, double half, const Float4& color, std::vector<FillVertex>& out);

/// The sketches' curves with their selection, hover and construction styles, the active tool's
/// rubber band and the cursor square; drawn over everything.
std::vector<LineSegment> sketchSegments(const Editor& editor, const Palette& palette);
/// Appends one entity's curves on a plane, 72 pieces a full turn; a point becomes a cross 8 view
/// points long.
void appendEntitySegments(const TolvaCore::SketchEntity::Geometry& geometry, const TolvaKernel::Plane& plane,
                          const Float4& color, float width, const Editor& editor, std::vector<LineSegment>& out);

/// The open command's drag arrows and what it is about to pick or change (planes, axes, measured
/// and copy points, wave drops, edges, split locks, gear handles); without a command, the origin
/// plane under the pointer or selected. Drawn over everything, sizes in view points.
std::vector<LineSegment> overlaySegments(const Editor& editor, const Palette& palette);

} // namespace Quarvel::Scene
