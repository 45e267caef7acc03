#pragma once
// An operand as one run of the engine sees it: the region of it that meets the other operand's
// box, with its edges, triangle normals and boxes, and for the operand that moves, its motion.
#include "kernel/core/HugePagesInternal.h"
#include "kernel/geo/engine/EngineInternal.h"
#include "kernel/geo/engine/Motion.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace TolvaKernel::geo {

// Triangles or points per range of work handed to a thread, where each takes a few operations.
inline constexpr size_t itemRange = 16384;

// The part of an operand the boolean looks at: the triangles that meet `reach` (the other
// operand's box grown by far more than rounding) or, for a `column`, the column above it up to
// the top of the operand's box `own`; with their points, both numbered in their order. The other
// triangles lie outside the other operand, so their points wind 0 about it and they go into the
// result whole or not at all, as they are. Triangles are tested themselves, not by their boxes: a
// face cut around many holes is long thin triangles whose boxes span far more than they do.
struct Region {
    std::vector<uint32_t> tris;    // ascending
    std::vector<uint32_t> points;  // ascending; every point of the mesh where all triangles are in
    std::vector<uint32_t> localOf; // a point's place in `points`, or UINT32_MAX
    std::vector<bool> outside;     // the point (of `points`) lies outside `reach`

    Region(const TaggedMesh& m, const Box& reach, const Box& own, bool column);
    bool whole(const TaggedMesh& m) const { return tris.size() == m.tris.size(); }
    // Whether a piece of the mesh lies wholly within `reach`: the windings of its points then come
    // from a ray cast through the triangles of the other operand above them.
    bool enclosesPiece(const TaggedMesh& m) const;
};

// One operand prepared for the boolean: the triangles of its region (see Region) with their
// undirected edges, and for the operand that moves (P), the normals that set the direction of its
// symbolic perturbation.
struct Operand {
    const TaggedMesh& whole;
    std::unique_ptr<TaggedMesh> part;              // the region's triangles, where they are not all
    const TaggedMesh& m;                           // the region's triangles: `part`, or `whole` itself
    std::vector<uint32_t> wholeTri, wholeVert;     // m's triangles and points in `whole`
    std::vector<bool> outside;                     // the point lies outside the other operand's box: it winds 0
    Box box;                                       // the box of `whole`'s triangles
    LargeVector<std::array<uint32_t, 3>> triEdge;  // edge of side i (tri[i] -> tri[i + 1])
    LargeVector<std::array<uint32_t, 2>> edgeVert; // (u, v) with u < v
    LargeVector<std::array<uint32_t, 2>> edgeTri;  // [0] runs u -> v, [1] runs v -> u; UINT32_MAX outside a region
    std::unique_ptr<Motion> motion;                // P's only: Q does not move
    LargeVector<Vec3> triNormal;                   // unnormalised (twice the area)
    LargeVector<Box> triBox;
    std::vector<uint8_t> upright;  // the triangle's shadow has no area (bytes: ranges on threads write their own)
    std::vector<uint32_t> localOf; // a point's place among m's points, or UINT32_MAX; taken by the vertex normals

    // The region and its copy (partOf); its edges and normals are made by the jobs of addWork.
    Operand(const TaggedMesh& mesh, Region region, std::unique_ptr<TaggedMesh> copy, const Box& wholeBox)
        : whole(mesh), part(std::move(copy)), m(part ? *part : mesh), wholeTri(std::move(region.tris)),
          wholeVert(std::move(region.points)), outside(std::move(region.outside)), box(wholeBox),
          localOf(std::move(region.localOf)) {}

    // The edges and the triangles' normals and boxes: jobs that need nothing of each other (nor
    // of the other operand's).
    void addWork(std::vector<std::function<void()>>& jobs);
    // The motion of the operand that moves, made once the operand is in place: it reads the
    // region's points as decisions ask for it.
    void findMotion() { motion = std::make_unique<Motion>(whole, wholeVert, outside, std::move(localOf)); }
    // Whether triangle t runs along edge e in its canonical direction (low index to high).
    bool forward(uint32_t e, uint32_t t) const { return edgeTri[e][0] == t; }
    // The region's triangles and points, where they are not all of the mesh, copied.
    static std::unique_ptr<TaggedMesh> partOf(const TaggedMesh& mesh, const Region& r);

private:
    // The undirected edges of m's triangles, each side's edge and each edge's triangles; on a
    // large mesh in ranges of the points on threads, each range's edges numbered after those of
    // the ranges before it (on one thread, the ranges' extra passes would only cost).
    void findEdges();
};

} // namespace TolvaKernel::geo
