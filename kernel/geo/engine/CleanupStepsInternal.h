#pragma once
// The steps of a clean-up pass and the marks they keep of the points they look at and change
// (CleanupSteps.cpp), and the split of pinched points that ends a clean-up (Sheets.cpp).
#include "kernel/geo/engine/MeshBoolean.h"

#include <cstdint>
#include <vector>

namespace TolvaKernel::geo {

// The points the clean-up looks at (`active`) and those the latest step and the latest pass
// changed (`changed`, `inPass`): a step marks the points of every triangle it edits as all three,
// so that the later steps look there too. Also the points whose collapse was decided against with
// nothing around them changed since (`kept`, see collapseFlatVertices), and those marked since the
// latest collapse pass (`sinceCollapse`).
struct Marks {
    std::vector<bool> active, changed, inPass;
    std::vector<uint8_t> kept, sinceCollapse;
    bool operator[](uint32_t v) const { return active[v]; }
    void mark(uint32_t v) { active[v] = changed[v] = inPass[v] = true, sinceCollapse[v] = 1; }
    // A point added by a step, changed by it.
    void add() {
        active.push_back(true), changed.push_back(true), inPass.push_back(true);
        kept.push_back(0), sinceCollapse.push_back(1);
    }
    void resize(size_t n) {
        active.resize(n), changed.resize(n), inPass.resize(n);
        kept.resize(n, 0), sinceCollapse.resize(n, 1);
    }
};

/// Merges each group of points joined by edges not longer than tol into one of them; whether any
/// merged. `slots`, where given, follows each remaining triangle's first number.
bool mergeShortEdges(TaggedMesh& m, double tol, Marks& active, std::vector<uint32_t>* slots);
/// Collapses the points that shape nothing (inside a flat region, on a straight stretch of a
/// crease or border) into a neighbour; whether any collapsed.
bool collapseFlatVertices(TaggedMesh& m, double tol, Marks& active, std::vector<uint32_t>* slots);
/// Flips the long edge of every cap at the active points; whether any flipped.
bool flipCaps(TaggedMesh& m, double tol, Marks& active);
/// Drops pairs of triangles on the same three points at the `marked` points; whether any.
bool removePillows(TaggedMesh& m, const std::vector<bool>& marked, std::vector<uint32_t>* slots);
/// Gives each fan of triangles around an active point its own copy of the point, where fans meet
/// there and share no side.
void splitPinchedPoints(TaggedMesh& m, std::vector<bool>& active);

} // namespace TolvaKernel::geo
