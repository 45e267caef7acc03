#pragma once
// The feature builder: one branch per operation, and the support operations they share. Every
// input problem is a `Regenerator::Failure`; kernel errors pass through unchanged.
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/regen/Regenerator.h"

namespace TolvaCore::Regen {

using TolvaKernel::Plane;
using TolvaKernel::Segment;
using TolvaKernel::Shape;
using TolvaKernel::ShapeRef;
using TolvaKernel::Vec2;
using TolvaKernel::Vec3;
using State = Regenerator::State;
using Failure = Regenerator::Failure;

/// What one branch works with; `id` is the step's id and the id of a body it makes.
struct Step {
    const UUID& id;
    const Project& project;
    State& state;
    const RegenServices& services;
};

/// Runs the branch of the (re-resolved) operation.
FeatureStatus build(const Step& step, const FeatureOperation& operation);

FeatureStatus buildSketch(const Step&, const Sketch&);
FeatureStatus buildExtrude(const Step&, const Extrude&);
FeatureStatus buildRevolve(const Step&, const Revolve&);
FeatureStatus buildPrimitive(const Step&, const Primitive&);
FeatureStatus buildEdgeTreatment(const Step&, const EdgeTreatment&, bool fillet);
FeatureStatus buildMove(const Step&, const Move&);
FeatureStatus buildPattern(const Step&, const BodyPattern&);
FeatureStatus buildScale(const Step&, const Scale&);
FeatureStatus buildCombine(const Step&, const Combine&);
FeatureStatus buildMirror(const Step&, const Mirror&);
FeatureStatus buildHole(const Step&, const Hole&);
FeatureStatus buildThread(const Step&, const ScrewThread&);
FeatureStatus buildPipe(const Step&, const Pipe&);
FeatureStatus buildSweep(const Step&, const Sweep&);
FeatureStatus buildLoft(const Step&, const Loft&);
FeatureStatus buildRib(const Step&, const Rib&);
FeatureStatus buildEmboss(const Step&, const Emboss&);
FeatureStatus buildShell(const Step&, const Shell&);
FeatureStatus buildOffsetFaces(const Step&, const OffsetFaces&);
FeatureStatus buildMeshImport(const Step&, const MeshImport&);
FeatureStatus buildStepImport(const Step&, const StepImport&);
FeatureStatus buildSplit(const Step&, const Split&);
FeatureStatus buildTexture(const Step&, const SurfaceTexture&);
FeatureStatus buildWaves(const Step&, const SurfaceWaves&);
FeatureStatus buildPlaceCopies(const Step&, const PlaceCopies&);
FeatureStatus buildData(const Step&, const DataBody&);
FeatureStatus buildBrimEars(const Step&, const BrimEars&);
FeatureStatus buildFunction(const Step&, const FunctionBody&);
FeatureStatus buildMap(const Step&, const MapImport&);
FeatureStatus buildFlowLines(const Step&, const FlowLines&);
FeatureStatus buildGearSystem(const Step&, const GearSystem&);

// Shared by the branches.

/// Fails the step before any kernel call when a number it would pass on is NaN or infinite.
void requireFinite(std::initializer_list<double> values);
void requireFinite(Vec2 v);
void requireFinite(const Vec3& v);
void requireFinite(const std::vector<Segment>& curves);
/// "Face 8 no longer exists after earlier changes." for index 7, with `tail` after "changes.".
[[noreturn]] void failMissingFace(int64_t index, const std::string& tail = "");
/// The most recently created body that still has a shape.
std::optional<UUID> lastBodyMade(const State& state);
/// Warning of the notes joined with single spaces, or ok without notes.
FeatureStatus notesStatus(const std::vector<std::string>& notes);
/// Fails the step when the attachment `name` is in the package but could not be read, saying why;
/// `kind` opens the sentence ("The STEP file").
void requireReadable(const Step& step, const std::string& name, const std::string& kind);
/// The bytes of the attachment `name`; fails the step when it could not be read or is missing.
const SharedBytes& attachment(const Step& step, const std::string& name, const std::string& kind);

// Sketches, planes and profiles.

Plane sketchPlane(const PlaneRef& ref, const State& state);
struct SketchAndPlane {
    const Sketch* sketch;
    Plane plane;
};
SketchAndPlane sketchAndPlane(const UUID& sketch, const Project& project, const State& state);
/// The body the sketch is drawn on, or none for a standard plane or a missing sketch.
std::optional<UUID> sketchBody(const UUID& sketch, const Project& project);
/// The face of a face plane as its own shape (moved by a flat face's offset); null for a standard plane.
ShapeRef faceShape(const PlaneRef& ref, const State& state);
std::vector<SketchEntity> drawnEntities(const std::vector<SketchEntity>& entities);
std::vector<Segment> segments(const std::vector<SketchEntity>& entities);
std::vector<SketchRegion> regions(const std::vector<ShapeRef>& faces, const Plane& plane);
std::vector<Vec2> allTriangles(const std::vector<SketchRegion>& regions);
std::vector<Vec2> localPoints(const std::vector<uint32_t>& indices, const Plane& plane,
                              const std::vector<TolvaKernel::Vec3f>& positions);
/// One planar face of the picked profile points, or of every closed loop without points.
ShapeRef profileFace(const Sketch& sketch, const Plane& plane, const std::vector<Vec2>& points,
                     const std::vector<SketchRegion>& regions);
struct ProfileFace {
    ShapeRef face;
    Plane plane;
};
/// The face of the references into the first reference's sketch.
ProfileFace pickedProfileFace(const std::vector<ProfileRef>& profiles, const Project& project, const State& state);
bool holdsProfilePoint(const SketchRegion& region, const Revolve& revolve);

// Result modes and bodies.

/// Files a new shape by its mode: a new body under `id`, or a boolean with the target, the
/// default target, the automatic target or the last body made.
void combine(const ShapeRef& shape, ResultMode mode, const std::optional<UUID>& target,
             const std::optional<UUID>& defaultTarget, const UUID& id, State& state);
std::optional<UUID> autoTarget(const Shape& shape, const std::optional<UUID>& near, const State& state);
bool boxesOverlap(const UUID& body, const Shape::Bounds& bounds, const State& state);
ShapeRef fuseInOrder(const std::vector<ShapeRef>& shapes);
std::vector<ShapeRef> transformed(const std::vector<ShapeRef>& shapes, const std::vector<double>& matrix);
void placeEmbossed(const ShapeRef& shape, const UUID& id, State& state);
double overlapVolume(const Shape& body, const Shape& profile, const Vec3& direction, double distance);
std::optional<int> paletteIndex(const BodyInfo* info);

// Axes, holes, paths and small shapes.

struct Axis {
    Vec3 origin, direction;
};
Axis revolveAxis(const Revolve::Axis& axis, const std::optional<SketchAndPlane>& sketch, const Project& project,
                 const State& state);
ShapeRef holeRoof(const Plane& plane, const Hole& hole, double radius, double depth, const Vec3& direction);
std::vector<Segment> nutTrapHexagon(const Hole& hole, double radius);
std::vector<Segment> polygonSegments(const std::vector<Vec2>& points);
std::optional<double> connectorGap(const std::optional<SplitConnector>& connector, const Project& project);
ShapeRef curvePath(const CurveRef& path, const Project& project, const State& state);
std::vector<Vec2> ribChain(const std::vector<SketchEntity>& entities);
ShapeRef brimEar(Vec2 at, const BrimEars& ears, double height);

} // namespace TolvaCore::Regen
