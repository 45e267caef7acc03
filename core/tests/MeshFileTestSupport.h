#pragma once
// Small meshes shared by the mesh-file tests.
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "kernel/core/Mesh.h"

namespace testsupport {

// A temporary file path of this process alone: test programs of several checkouts run at once.
inline std::filesystem::path tempPath(const std::string& name) {
    static std::atomic<int> counter{0};
    return std::filesystem::temp_directory_path() /
           ("quarvel-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + "-" + name);
}

// Little-endian fields of a zip archive, to damage one by hand.
inline uint32_t get32(const std::vector<uint8_t>& d, size_t at) {
    return d[at] | d[at + 1] << 8 | d[at + 2] << 16 | uint32_t(d[at + 3]) << 24;
}
inline void set16(std::vector<uint8_t>& d, size_t at, uint32_t v) {
    d[at] = uint8_t(v);
    d[at + 1] = uint8_t(v >> 8);
}
inline void set32(std::vector<uint8_t>& d, size_t at, uint32_t v) {
    set16(d, at, v & 0xFFFF);
    set16(d, at + 2, v >> 16);
}

// Offset of entry k's central record in an archive without comment.
inline size_t centralRecord(const std::vector<uint8_t>& zip, int k) {
    size_t at = get32(zip, zip.size() - 22 + 16);
    for (int i = 0; i < k; ++i) at += 46 + (zip[at + 28] | zip[at + 29] << 8);
    return at;
}

// An axis-aligned cube from the origin as a render mesh: four positions per face, two triangles
// each, wound counter-clockwise seen from outside.
inline TolvaKernel::Mesh cube(float size) {
    static const int quads[6][4] = {{0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6}};
    TolvaKernel::Mesh mesh;
    for (const auto& quad : quads) {
        const auto first = uint32_t(mesh.positions.size());
        for (int c : quad)
            mesh.positions.push_back({float(c & 1) * size, float(c >> 1 & 1) * size, float(c >> 2 & 1) * size});
        for (uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u}) mesh.indices.push_back(first + k);
    }
    return mesh;
}

// The enclosed volume of a triangle list (nine floats per triangle).
inline double volume(const std::vector<float>& t) {
    double v = 0;
    for (size_t i = 0; i + 9 <= t.size(); i += 9) {
        const double ax = t[i], ay = t[i + 1], az = t[i + 2], bx = t[i + 3], by = t[i + 4], bz = t[i + 5];
        const double cx = t[i + 6], cy = t[i + 7], cz = t[i + 8];
        v += (ax * (by * cz - bz * cy) - ay * (bx * cz - bz * cx) + az * (bx * cy - by * cx)) / 6;
    }
    return v;
}

} // namespace testsupport
