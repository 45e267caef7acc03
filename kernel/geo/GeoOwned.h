#pragma once
// Owners of the blocks that geo_ functions hand out, so that a result is freed on every way out
// of the caller, exceptions included:
//
//   geo::MeshOutPtr out;
//   const int status = geo_boolean(&a, &b, op, geo::receive(out), err);
//
// The owner holds the result (or nothing, after a failure) once the call's statement ends.
#include "kernel/geo/TolvaGeo.h"

#include <cstdint>
#include <memory>

namespace TolvaKernel::geo {

/// Frees a block with the free function that matches its type.
struct GeoFree {
    void operator()(GeoMeshOut* mesh) const { geo_mesh_free(mesh); }
    void operator()(GeoPaths* paths) const { geo_paths_free(paths); }
    void operator()(uint32_t* triangles) const { geo_free(triangles); }
};

using MeshOutPtr = std::unique_ptr<GeoMeshOut, GeoFree>;
using PathsPtr = std::unique_ptr<GeoPaths, GeoFree>;
/// A triangle list of geo_triangulate, three indices per triangle.
using TrianglesPtr = std::unique_ptr<uint32_t[], GeoFree>;

/// The output argument of one geo_ call; hands what the call wrote to the owner when the
/// statement ends.
template <class T>
class Receive {
    using Pointer = typename std::unique_ptr<T, GeoFree>::pointer;

public:
    explicit Receive(std::unique_ptr<T, GeoFree>& owner) : owner_(owner) {}
    Receive(const Receive&) = delete;
    Receive& operator=(const Receive&) = delete;
    ~Receive() { owner_.reset(block_); }
    operator Pointer*() { return &block_; }

private:
    std::unique_ptr<T, GeoFree>& owner_;
    Pointer block_ = nullptr;
};

template <class T>
Receive<T> receive(std::unique_ptr<T, GeoFree>& owner) {
    return Receive<T>(owner);
}

} // namespace TolvaKernel::geo
