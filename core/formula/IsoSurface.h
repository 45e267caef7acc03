#pragma once
// Triangle meshes of generated bodies: the zero level of a sampled field, and any mesh split into
// its connected pieces with their volumes.
#include "kernel/core/Vector.h"

#include <array>
#include <cstdint>
#include <vector>

namespace TolvaCore::IsoSurface {

/// Double vertices and three indices per triangle, wound so that normals point outward.
struct Mesh {
    std::vector<TolvaKernel::Vec3> vertices;
    std::vector<std::uint32_t> triangles;
    friend bool operator==(const Mesh&, const Mesh&) = default;
};

/// One connected piece with its own vertex numbering and its signed volume.
struct Piece {
    Mesh mesh;
    double volume = 0;
};

/// The surface where samples (x fastest, nx × ny × nz, point (i, j, k) at origin + step ⊙ (i, j, k))
/// cross zero; a sample below 0 is inside, 0 or more (and NaN) outside. Welded, wound outward.
Mesh mesh(const std::vector<double>& samples, const std::array<int, 3>& counts, const TolvaKernel::Vec3& origin,
          const TolvaKernel::Vec3& step);

/// The mesh's connected pieces, largest absolute volume first; unused vertices are dropped.
std::vector<Piece> compacted(const Mesh& mesh);

} // namespace TolvaCore::IsoSurface
