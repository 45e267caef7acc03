// Meshes whose triangles carry their source.
#include "kernel/geo/engine/MeshBoolean.h"

#include "kernel/core/Parallel.h"

#include <algorithm>
#include <vector>

namespace TolvaKernel::geo {
namespace {

// Triangles per range of a volume's sum handed to a thread.
constexpr size_t volumeRange = 16384;

} // namespace

void TaggedMesh::append(const TaggedMesh& other) {
    rank = std::max(rank, other.rank);
    precision = std::max(precision, other.precision);
    woundTwice = woundTwice || other.woundTwice;
    // Signed volumes add up over triangles, wherever the parts lie.
    if (tris.empty())
        knownVolume = other.knownVolume;
    else if (knownVolume && other.knownVolume)
        *knownVolume += *other.knownVolume;
    else if (!other.tris.empty())
        knownVolume.reset();
    const uint32_t base = uint32_t(points.size());
    points.insert(points.end(), other.points.begin(), other.points.end());
    for (const auto& t : other.tris) tris.push_back({t[0] + base, t[1] + base, t[2] + base});
    origin.insert(origin.end(), other.origin.begin(), other.origin.end());
    faceIDs.insert(faceIDs.end(), other.faceIDs.begin(), other.faceIDs.end());
}

TaggedMesh TaggedMesh::make(std::vector<Vec3> points, std::vector<std::array<uint32_t, 3>> tris,
                            const std::vector<uint32_t>& faceIDs, uint32_t origin) {
    TaggedMesh m;
    m.points = std::move(points);
    m.tris = std::move(tris);
    m.origin.assign(m.tris.size(), origin);
    m.faceIDs = faceIDs.empty() ? std::vector<uint32_t>(m.tris.size(), 0) : faceIDs;
    return m;
}

double meshVolume(const TaggedMesh& mesh) {
    // Summed about a point of the mesh: about the origin, the terms of a part far from it grow
    // with the cube of its distance and cancel, leaving their rounding.
    if (mesh.tris.empty()) return 0;
    const Vec3 o = mesh.points[mesh.tris[0][0]];
    auto sum = [&](size_t begin, size_t end) {
        double v = 0;
        for (size_t i = begin; i < end; ++i) {
            const auto& t = mesh.tris[i];
            v += dot(mesh.points[t[0]] - o, cross(mesh.points[t[1]] - o, mesh.points[t[2]] - o));
        }
        return v;
    };
    if (mesh.tris.size() <= volumeRange) return sum(0, mesh.tris.size()) / 6;
    // Summed in ranges fixed by the count alone, on threads, and the ranges' sums added in their
    // order: the same to the bit however many threads there are.
    std::vector<double> sums((mesh.tris.size() + volumeRange - 1) / volumeRange);
    parallelChunks(mesh.tris.size(), volumeRange,
                   [&](size_t begin, size_t end) { sums[begin / volumeRange] = sum(begin, end); });
    double v = 0;
    for (double s : sums) v += s;
    return v / 6;
}

double volumeOf(const TaggedMesh& mesh) { return mesh.knownVolume ? *mesh.knownVolume : meshVolume(mesh); }

} // namespace TolvaKernel::geo
