#pragma once
// The owner of a block that a geo_ function hands out, so that the block is freed on every way
// out of the caller, exceptions included:
//
//   geo::MeshOutPtr out;
//   if (geo_boolean(&a, &b, op, out.receive(), err) != 0 || !out) ...
//
// The function writes straight into the owner, so the owner holds the result as soon as the
// call returns, even within the same expression.
#include "kernel/geo/TolvaGeo.h"

#include <cstddef>
#include <cstdint>
#include <utility>

namespace TolvaKernel::geo {

/// Owns one result block: a mesh, a path set or a triangle list (three indices per triangle).
template <class T>
class GeoOwned {
public:
    GeoOwned() = default;
    explicit GeoOwned(T* block) : block_(block) {}
    GeoOwned(GeoOwned&& other) noexcept : block_(std::exchange(other.block_, nullptr)) {}
    GeoOwned& operator=(GeoOwned&& other) noexcept {
        std::swap(block_, other.block_);
        return *this;
    }
    ~GeoOwned() { dispose(block_); }

    /// The output argument of a geo_ call; what the owner held before is freed.
    T** receive() {
        dispose(std::exchange(block_, nullptr));
        return &block_;
    }
    /// Hands the block on; the owner holds nothing afterwards.
    T* release() { return std::exchange(block_, nullptr); }

    T* get() const { return block_; }
    T* operator->() const { return block_; }
    T& operator*() const { return *block_; }
    T& operator[](std::size_t i) const { return block_[i]; }
    explicit operator bool() const { return block_ != nullptr; }
    friend bool operator==(const GeoOwned& owned, std::nullptr_t) { return owned.block_ == nullptr; }

private:
    static void dispose(GeoMeshOut* mesh) { geo_mesh_free(mesh); }
    static void dispose(GeoPaths* paths) { geo_paths_free(paths); }
    static void dispose(uint32_t* triangles) { geo_free(triangles); }

    T* block_ = nullptr;
};

using MeshOutPtr = GeoOwned<GeoMeshOut>;
using PathsPtr = GeoOwned<GeoPaths>;
using TrianglesPtr = GeoOwned<uint32_t>;

} // namespace TolvaKernel::geo
