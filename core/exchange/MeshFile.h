#pragma once
// Triangle mesh files: STL and 3MF import into a flat triangle list, the binary STL writer and the
// 3MF package writer with the slicer configuration that puts each body on its filament.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/exchange/MeshFileFailure.h"
#include "kernel/core/Mesh.h"

namespace TolvaCore::MeshFile {

// Import. A triangle list holds nine floats per triangle: x, y, z of its three corners in
// millimetres, corners in file order. Readers pass over what they cannot use and throw `Failure`
// when the file as a whole cannot be used, or would add more than 1000000 triangles to the
// project (counted before any is made).

/// The triangles of an STL or 3MF file chosen by its extension (any case, without the dot);
/// fewer than four triangles is a failure.
std::vector<float> triangles(std::span<const uint8_t> data, const std::string& fileExtension);
/// A binary STL (recognised by its length alone) or a text STL.
std::vector<float> stl(std::span<const uint8_t> data);
/// The build of a 3MF package: items, components and transforms, scaled to millimetres. Refuses
/// triangles whose corners are not among their object's vertices, and builds that would place
/// objects more than 1000000 times.
std::vector<float> threeMF(std::span<const uint8_t> data);

// Export.

/// One body of a 3MF package: its name, its colour (red, green, blue in 0...1) and its mesh, of
/// which only positions and indices are written.
struct NamedMesh {
    std::string name;
    TolvaKernel::Vec3f color;
    TolvaKernel::Mesh mesh;
    friend bool operator==(const NamedMesh&, const NamedMesh&) = default;
};

/// A mesh welded for export: positions that round to the same multiples of 0.00001 mm become one
/// vertex (the first one's value, in order of first appearance) and collapsed triangles are gone.
struct WeldedMesh {
    std::vector<TolvaKernel::Vec3f> vertices;
    std::vector<std::array<uint32_t, 3>> triangles;
    friend bool operator==(const WeldedMesh&, const WeldedMesh&) = default;
};

WeldedMesh weld(const std::vector<TolvaKernel::Vec3f>& positions, const std::vector<uint32_t>& indices);

/// The 3MF package of the bodies; `filaments[i]` is body i's filament (extruder) number, 1 when
/// absent. The slicer configuration parts are written only when some entry is present. Throws
/// `Failure` (unwritable) only for a package beyond the zip format's limits.
std::vector<uint8_t> threeMF(const std::vector<NamedMesh>& bodies, const std::vector<std::optional<int>>& filaments);

/// One binary STL of all the meshes' welded triangles. Throws `Failure` (unwritable) only beyond
/// the format's 4294967295 triangles.
std::vector<uint8_t> stl(const std::vector<TolvaKernel::Mesh>& meshes);

} // namespace TolvaCore::MeshFile
