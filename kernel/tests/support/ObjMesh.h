#pragma once
// A reader of OBJ mesh text (points and faces only) for the tests and the benchmarks that replay
// meshes handed in as OBJ files; the product reads its mesh files elsewhere.
#include "kernel/tests/support/OffMesh.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace TolvaKernel::geo::fixtures {

/// The mesh of the "v" and "f" lines of an OBJ text (texture and normal numbers after a corner's
/// "/" left out, other lines passed over); each face is cut into triangles as an OFF face is, and
/// numbered in file order. Throws OffError for a point without three finite coordinates or a
/// corner that names no point before it.
inline TaggedMesh readObj(std::string_view text) {
    std::vector<Vec3> xyz;
    std::vector<std::array<uint32_t, 3>> tris;
    std::vector<uint32_t> faceIDs;
    size_t faces = 0;
    for (const auto& w : off::wordLines(text)) {
        if (w[0] == "v") {
            std::optional<double> c[3];
            for (size_t k = 0; k < 3 && k + 1 < w.size(); ++k) c[k] = off::number<double>(w[k + 1]);
            if (!c[0] || !c[1] || !c[2] || !std::isfinite(*c[0]) || !std::isfinite(*c[1]) || !std::isfinite(*c[2]))
                throw OffError("Point " + std::to_string(xyz.size()) + " does not have three finite coordinates.");
            xyz.push_back({*c[0], *c[1], *c[2]});
        } else if (w[0] == "f") {
            std::vector<uint32_t> corners;
            for (size_t k = 1; k < w.size(); ++k) {
                const auto i = off::number<uint32_t>(w[k].substr(0, w[k].find('/')));
                if (!i || *i == 0 || *i > xyz.size())
                    throw OffError("Face " + std::to_string(faces) + " names a point that is not in the mesh.");
                corners.push_back(*i - 1);
            }
            if (corners.size() < 3) throw OffError("Face " + std::to_string(faces) + " has fewer than three corners.");
            for (const auto& t : off::faceTriangles(xyz, corners, faces)) {
                tris.push_back(t);
                faceIDs.push_back(uint32_t(faces));
            }
            ++faces;
        }
    }
    return TaggedMesh::make(std::move(xyz), std::move(tris), faceIDs, 0);
}

/// The mesh of the OBJ file at `path`; none where there is no such file.
inline std::optional<TaggedMesh> readObjFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return readObj(text.str());
}

} // namespace TolvaKernel::geo::fixtures
