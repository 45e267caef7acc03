#pragma once
// Shared plumbing of the geo_ functions: status messages, error-buffer writing, result
// allocation and the input-mesh checks every mesh-taking function starts with.
#include "kernel/core/Vector.h"
#include "kernel/geo/GeoOwned.h"
#include "kernel/geo/TolvaGeo.h"

#include <cstdint>
#include <limits>
#include <new>
#include <stdexcept>
#include <vector>

namespace TolvaKernel::geo {

/// Why a mesh or an operation was refused; the numbers are part of the geo_ interface's contract.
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

/// Runs `body` and turns any exception into the return value 1 with its text in `err` (a
/// sentence of its own for memory running out, whose text names no cause).
template <class Body>
int guarded(char* err, Body&& body) noexcept {
    try {
        body();
        return 0;
    } catch (const std::bad_alloc&) {
        writeError(err, "There was not enough memory for the operation");
    } catch (const std::exception& e) {
        writeError(err, e.what());
    } catch (...) {
        writeError(err, "The geometry kernel failed");
    }
    return 1;
}

/// A zero-filled result mesh with room for the given counts (at least one of each).
MeshOutPtr newMeshOut(uint32_t vertCount, uint32_t triCount);
/// A zero-filled path set with room for `pointCount` points and `pathCount` paths.
PathsPtr newPaths(uint32_t pointCount, uint32_t pathCount);

/// A path set holding `paths` in order, each point turned into x and y by `toXY`; refuses
/// counts that do not fit the result's 32-bit fields.
template <class Path, class ToXY>
PathsPtr pathsOf(const std::vector<Path>& paths, ToXY&& toXY) {
    size_t total = 0;
    for (const auto& path : paths) total += path.size();
    if (total > std::numeric_limits<uint32_t>::max() || paths.size() > std::numeric_limits<uint32_t>::max() - 1)
        throw GeoFailure(GeoStatus::resultTooLarge);
    PathsPtr out = newPaths(uint32_t(total), uint32_t(paths.size()));
    uint32_t k = 0;
    for (size_t i = 0; i < paths.size(); ++i) {
        out->offsets[i] = k;
        for (const auto& point : paths[i]) {
            const Vec2 p = toXY(point);
            out->xy[2 * size_t(k)] = p.x;
            out->xy[2 * size_t(k) + 1] = p.y;
            ++k;
        }
    }
    out->offsets[paths.size()] = k;
    return out;
}

/// The status of an input mesh: missing data, indices out of range, non-finite coordinates,
/// then whether every directed edge is matched by exactly one reverse edge. With `around`, a mark
/// per point, only the coordinates of the marked points and the edges at them are looked at
/// (besides every index): the rest is known to be sound, as where a boolean kept an operand's
/// triangles as they were.
GeoStatus meshStatus(const GeoMeshIn* mesh, const std::vector<bool>* around = nullptr);
/// Throws the mesh's status as a GeoFailure unless it is noError.
void requireValidMesh(const GeoMeshIn* mesh);

} // namespace TolvaKernel::geo
