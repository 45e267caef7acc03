#pragma once
// A finish as the regeneration hands it to the display mesher and the baker, and one finish with
// the faces it covers.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <set>
#include <variant>

#include "core/surface/SurfaceTexture.h"
#include "core/surface/SurfaceWaves.h"

namespace TolvaCore {

/// The record of a texture or waves step. Compared and hashed case first, then every field,
/// because finish meshes are cached by it.
struct SurfaceFinish {
    std::variant<SurfaceTexture, SurfaceWaves> value;
    template <class T>
    bool is() const {
        return std::holds_alternative<T>(value);
    }
    template <class T>
    const T& get() const {
        return std::get<T>(value);
    }
    friend bool operator==(const SurfaceFinish&, const SurfaceFinish&) = default;

    /// Whether every length, angle and drop of the finish is a finite number.
    bool isFinite() const;
};

namespace FinishMesh {

/// A finish and the face indices of the body it covers (empty: every face). An equal item list
/// means an equal display mesh.
struct Item {
    SurfaceFinish finish;
    std::set<int64_t> faces;
    friend bool operator==(const Item&, const Item&) = default;
};

} // namespace FinishMesh

} // namespace TolvaCore

template <>
struct std::hash<TolvaCore::SurfaceFinish> {
    size_t operator()(const TolvaCore::SurfaceFinish& finish) const noexcept;
};
template <>
struct std::hash<TolvaCore::FinishMesh::Item> {
    size_t operator()(const TolvaCore::FinishMesh::Item& item) const noexcept;
};
