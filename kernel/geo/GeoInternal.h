#pragma once
// Shared plumbing of the geo_ functions: status messages, error-buffer writing, result
// allocation and the input-mesh checks every mesh-taking function starts with.
#include "kernel/geo/TolvaGeo.h"

#include <cstdint>
#include <memory>
#include <stdexcept>

namespace TolvaKernel::geo {

/// Why a mesh or an operation was refused; the numbers are part of the wrapper's contract.
enum class GeoStatus {
    noError = 0,
    nonFiniteVertex = 1,
    notManifold = 2,
    vertexOutOfBounds = 3,
    propertiesWrongLength = 4,
    missingPositionProperties = 5,
    mergeVectorsDifferentLengths = 6,
    mergeIndexOutOfBounds = 7,
    transformWrongLength = 8,
    runIndexWrongLength = 9,
    faceIDWrongLength = 10,
    invalidConstruction = 11,
    resultTooLarge = 12,
};

/// The user's sentence for a status; any number above 12 reads "The geometry kernel failed".
const char* statusMessage(int status);

/// A failure inside a geo_ function; `what()` is the text written into the error buffer.
struct GeoFailure : std::runtime_error {
    explicit GeoFailure(GeoStatus status) : std::runtime_error(statusMessage(int(status))) {}
    explicit GeoFailure(const char* text) : std::runtime_error(text) {}
};

/// Writes `text` into a 256-char error buffer (cut to 255 characters); a null buffer is skipped.
void writeError(char* err, const char* text);

/// Runs `body` and turns any exception into the return value 1 with its text in `err`.
template <class Body>
int guarded(char* err, Body&& body) noexcept {
    try {
        body();
        return 0;
    } catch (const std::exception& e) {
        writeError(err, e.what());
    } catch (...) {
        writeError(err, "The geometry kernel failed");
    }
    return 1;
}

struct MeshOutDeleter {
    void operator()(GeoMeshOut* mesh) const { geo_mesh_free(mesh); }
};
struct PathsDeleter {
    void operator()(GeoPaths* paths) const { geo_paths_free(paths); }
};
using MeshOutPtr = std::unique_ptr<GeoMeshOut, MeshOutDeleter>;
using PathsPtr = std::unique_ptr<GeoPaths, PathsDeleter>;

/// A zero-filled result mesh with room for the given counts (at least one of each).
MeshOutPtr newMeshOut(uint32_t vertCount, uint32_t triCount);
/// A zero-filled path set with room for `pointCount` points and `pathCount` paths.
PathsPtr newPaths(uint32_t pointCount, uint32_t pathCount);

/// The status of an input mesh: missing data, indices out of range, non-finite coordinates,
/// then whether every directed edge is matched by exactly one reverse edge.
GeoStatus meshStatus(const GeoMeshIn* mesh);
/// Throws the mesh's status as a GeoFailure unless it is noError.
void requireValidMesh(const GeoMeshIn* mesh);

} // namespace TolvaKernel::geo
