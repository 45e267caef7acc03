#pragma once
// The mesh-boolean engine behind geo_boolean, geo_union_all and geo_minkowski.
//
// Every topological decision (which side of an edge or face a vertex lies on, whether an edge
// pierces a triangle) comes from exact orientation predicates; where an exact answer is a tie
// (shared faces, touching edges and corners) the first operand counts as moved by an
// infinitesimal along its vertex normals: outwards for a union, inwards otherwise, so that
// coincident faces merge in a union and vanish in a difference or intersection. Higher decisions
// are sums of those primitive ones, so they can never contradict each other, and winding numbers
// follow from the same crossings. Only the new vertex positions are rounded. Faces meant to
// coincide often lie a rounding apart (an earlier result's points are rounded): a first attempt
// counts heights within rounding of the operands' size as ties too.
#include "kernel/core/Basics.h"
#include "kernel/core/Parallel.h"
#include "kernel/core/Vector.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace TolvaKernel::geo {

/// A triangle mesh whose triangles carry their source: the operand index and its face number. A
/// boolean's result carries its rank (operands and other meshes are sound) and its precision.
struct TaggedMesh {
    std::vector<Vec3> points;
    std::vector<std::array<uint32_t, 3>> tris;
    std::vector<uint32_t> origin;
    std::vector<uint32_t> faceIDs;
    ResultRank rank = ResultRank::sound;
    /// How far its points may lie from where they are meant to be, as the booleans that made it
    /// rounded them; 0 for a mesh as given (then the rounding of its coordinates).
    double precision = 0;
    /// Its enclosed volume (meshVolume) where known, so that a chain of booleans need not sum it
    /// again: set on a boolean's result, kept by edits that keep the volume (moving the mesh
    /// whole, renumbering its tags), dropped by every other.
    std::optional<double> knownVolume;
    /// Whether a run of the booleans that made it (or its operands) met a place that an operand
    /// winds twice or more, or less than once: that operand passes through itself there. Told
    /// with the result, not kept apart, so that booleans on other threads cannot raise it.
    bool woundTwice = false;

    /// Adds the other mesh's points and triangles; the rank and precision become the worse of
    /// the two, the known volume the sum of both.
    void append(const TaggedMesh& other);
    /// Tags every triangle with operand `origin`; faceIDs default to 0 when `faceIDs` is empty.
    static TaggedMesh make(std::vector<Vec3> points, std::vector<std::array<uint32_t, 3>> tris,
                           const std::vector<uint32_t>& faceIDs, uint32_t origin);
};

enum class BooleanKind { add, subtract, intersect };

/// The boolean of two closed, consistently oriented, index-manifold meshes (checked by the
/// caller). The result is closed, oriented and index-manifold, or the call throws a GeoFailure;
/// each triangle keeps the tags of the triangle it lies on. Where the engine's ways of breaking
/// ties disagree, a result whose faces lie on each other or whose triangles cross is the last
/// choice, and its rank says so. The union of a mesh with itself (one object given twice) is the
/// solid where its winding number is positive, where the mesh passes through itself too. With
/// `cancel`, a cancelled call throws Cancelled.
TaggedMesh booleanMeshes(const TaggedMesh& a, const TaggedMesh& b, BooleanKind kind,
                         const Cancellation* cancel = nullptr);

/// The union of many meshes: operands whose boxes do not touch are gathered without a boolean,
/// the others joined per block of neighbours and the blocks by a balanced tree of unions, the
/// blocks and the pairs of a level on threads. The result ranks as the worst of its unions. With
/// `cancel`, a cancelled call throws Cancelled.
TaggedMesh unionMeshes(std::vector<TaggedMesh> meshes, const Cancellation* cancel = nullptr);

/// Merges coincident points and removes degenerate triangles (zero-length edges, needles and
/// caps) and vertices that shape nothing, by edge collapses and flips that keep the mesh closed
/// and index-manifold. Only the region around the `active` points is looked at (every point
/// when the list is empty); unused points are dropped. Returns which of the remaining points lie
/// in that region.
std::vector<bool> cleanMesh(TaggedMesh& mesh, std::vector<bool> active = {});

/// Where the result touches itself along an edge (an edge in four or more triangles), pairs the
/// triangles around it so that each wedge of solid keeps its own sides, and gives every fan of
/// triangles around a point its own copy of it; where the sides still share both ends, each pair
/// but one gets a point of its own in the middle of the edge. Where the solid overlaps itself
/// around an edge (its triangles do not alternate in direction), the wedges nest and
/// `overlapping` is set. False where triangles around an edge lie on each other or do not pair
/// up; `active` grows with the new points.
bool separateSheets(TaggedMesh& mesh, std::vector<bool>& active, bool& overlapping);

/// Closes a mesh open only along separate loops of at most `maxLoop` points, where one run of the
/// engine decided a spot of rounding size inconsistently: each loop is filled by triangles across
/// the plane it spans most. False, leaving the mesh as it was, where an edge is used twice one
/// way or the holes are no such loops.
bool closeSmallHoles(TaggedMesh& mesh, size_t maxLoop);

/// How triangles lie on each other with area, in one plane up to rounding: as layers (facing one
/// way, or opposite ways exactly in one plane: a wall), only as sheets (facing opposite ways a
/// rounding apart: solid or void of rounding thickness, which faces meant to coincide leave where
/// a boolean did not join them, a lesser fault), or not at all.
enum class Layering { none, sheets, layers };

/// How triangles around the `active` points lie on each other, the worst found. Given which
/// triangles came from the `second` of two operands that had no layers of their own, pairs of one
/// operand's triangles are looked at only where both are made of active points.
Layering overlappingLayers(const TaggedMesh& mesh, const std::vector<bool>& active,
                           const std::vector<bool>* second = nullptr);

/// The mesh with its layers resolved: where triangles lie on each other in one plane, that
/// plane's faces are replaced by what their layers add up to, counting faces facing one way
/// against those facing the other, each area kept facing its way: walls cancel, a face over a
/// sliver merges with it. This is the solid's regular form. Planes are taken exactly, or with
/// `nearLayers` up to rounding (which also takes in slivers and folds of rounding thickness).
/// Nothing when the mesh has no layers, they do not add up to one face anywhere or the new faces
/// cross the rest of the mesh; the caller checks the result is closed. With `sheets` (and
/// `nearLayers`), the layers are faces turned against each other a rounding apart: slivers of that
/// width their outlines leave are dropped and crossings beside a corner are the corner. A plane's
/// points go on a grid of its own extent; with `coarseGrid` (and `nearLayers`), on one no finer
/// than a few units in the last place of its largest coordinate: far from the origin, a plane's
/// grid is finer than its points' rounding, and sides a rounding apart cross there instead of
/// meeting.
std::optional<TaggedMesh> withoutLayers(const TaggedMesh& mesh, bool nearLayers, bool sheets = false,
                                        bool coarseGrid = false);

/// Where the mesh's open edges (or edges run more often one way than the other) run in loops
/// along one line (a resolved plane's outline and the border beyond it meeting along a side, each
/// with points the other lacks), drops the triangles of no area along that line and splits every
/// side along it at the loop's points: a loop along a line runs each stretch between its points as
/// often one way as the other, so the pieces pair up.
void splitSeamsAlongLines(TaggedMesh& mesh);

/// Whether two triangles at one of the `active` points, or at a point of a triangle there, form a
/// wall: they face opposite ways in exactly one plane and overlap by more than rounding. Such
/// walls come of slivers in the operands that the rounding of new points lays flat, with or
/// without a tie met; unlike the check above this is cheap enough for every result.
bool hasWallAtPoints(const TaggedMesh& mesh, const std::vector<bool>& active);

/// Whether two triangles at the `active` points cross by more than rounding: a new point that an
/// ill-conditioned cut (an edge meeting a face at a tiny angle) placed off the faces it joins.
bool crossesAtPoints(const TaggedMesh& mesh, const std::vector<bool>& active);

/// The signed volume enclosed by a closed mesh.
double meshVolume(const TaggedMesh& mesh);

/// The mesh's known volume, or meshVolume where none is known.
double volumeOf(const TaggedMesh& mesh);

} // namespace TolvaKernel::geo
