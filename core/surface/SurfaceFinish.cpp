#include "core/surface/SurfaceFinish.h"

#include <string>

#include "kernel/core/Basics.h"

using TolvaKernel::hashCombine;

size_t std::hash<TolvaCore::SurfaceFinish>::operator()(const TolvaCore::SurfaceFinish& finish) const noexcept {
    // The stored form holds every field, so hashing it covers them all.
    size_t seed = finish.value.index();
    std::visit([&](const auto& record) { hashCombine(seed, std::hash<std::string>{}(toJSON(record).dump())); },
               finish.value);
    return seed;
}

size_t std::hash<TolvaCore::FinishMesh::Item>::operator()(const TolvaCore::FinishMesh::Item& item) const noexcept {
    size_t seed = std::hash<TolvaCore::SurfaceFinish>{}(item.finish);
    for (int64_t face : item.faces) hashCombine(seed, std::hash<int64_t>{}(face));
    return seed;
}
