#pragma once
// Grouping a plain triangle list into faces, and the canonical face order shared with face merging.
#include "kernel/core/Body.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace TolvaKernel {

/// Per triangle: the triangles across its edges 0-1, 1-2 and 2-0 (wound consistently), or -1.
std::vector<std::array<int64_t, 3>> halfEdgeIndex(const std::vector<uint32_t>& tris);

/// What puts a face in canonical order: its lexicographically smallest vertex, then its
/// area-weighted centroid, both compared after rounding to 1e-9.
struct FaceOrderKey {
    Vec3 corner;
    Vec3 centroid;
    friend bool operator==(const FaceOrderKey&, const FaceOrderKey&) = default;
};

/// One key per face; every entry of `triFace` must lie in 0..<faceCount.
std::vector<FaceOrderKey> faceOrderKeys(const std::vector<Vec3>& points, const std::vector<uint32_t>& tris,
                                        const std::vector<int64_t>& triFace, size_t faceCount);

/// Strict weak order of face keys: corner, then centroid.
bool precedes(const FaceOrderKey& a, const FaceOrderKey& b);

/// Puts the body's faces in canonical order (by `FaceOrderKey`) and renumbers `triFace`.
void orderFaces(Body& body);

/// Replaces the body's faces: flat regions bounded by creases of at least `angle` (radians)
/// become plane faces, every other crease-bounded patch a mesh face; then canonical order
/// and a refit. Points, triangles and wires are untouched.
void recogniseFaces(Body& body, double angle);

/// A body's faces and each triangle's face number.
struct PlaneFaces {
    std::vector<Face> faces;
    std::vector<uint32_t> triFace;
};

/// The faces `recogniseFaces` gives a body of plane faces that its maker already knows:
/// `faceOfTriangle` groups the triangles, each group one connected flat region bounded by creases
/// as recognition grows it. Each face is the plane of its group's first triangle, in canonical
/// order; they still want a refit once in the body. Nothing when a group holds a triangle that
/// recognition would not grow from that seed.
std::optional<PlaneFaces> planeFaces(const Body& body, const std::vector<uint32_t>& faceOfTriangle);

} // namespace TolvaKernel
