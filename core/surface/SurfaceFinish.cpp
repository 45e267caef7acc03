/*
 * Tests a finish for infinities and NaNs, and hashes it alone or with its faces; the item hash
 * builds on the finish hash, which reads the record through its JSON text.
 */
#include "core/surface/SurfaceFinish.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>

#include "kernel/core/Basics.h"

using TolvaKernel::hashCombine;

bool TolvaCore::SurfaceFinish::isFinite() const {
    auto finite = [](std::initializer_list<double> values) {
        return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
    };
    if (is<SurfaceTexture>()) {
        const auto& t = get<SurfaceTexture>();
        return finite({t.depth, t.scale, t.rotation, t.margin});
    }
    // The variant has two cases, so what is not a texture is waves; a third case would make this
    // get throw.
    const auto& w = get<SurfaceWaves>();
    return finite({w.amplitude, w.wavelength, w.decay, w.phase, w.margin}) &&
           std::all_of(w.drops.begin(), w.drops.end(),
                       [](const TolvaKernel::Vec3& d) { return TolvaKernel::isFinite(d); });
}

size_t std::hash<TolvaCore::SurfaceFinish>::operator()(const TolvaCore::SurfaceFinish& finish) const noexcept {
    // The stored form holds every field, so hashing it covers them all.
    size_t seed = finish.value.index();
    std::visit([&](const auto& record) { hashCombine(seed, std::hash<std::string>{}(toJSON(record).dump())); },
               finish.value);
    return seed;
}

size_t std::hash<TolvaCore::FinishMesh::Item>::operator()(const TolvaCore::FinishMesh::Item& item) const noexcept {
    size_t seed = std::hash<TolvaCore::SurfaceFinish>{}(item.finish);
    // A set iterates in ascending order, so equal sets mix in the same sequence however they were
    // filled.
    for (int64_t face : item.faces) hashCombine(seed, std::hash<int64_t>{}(face));
    return seed;
}
