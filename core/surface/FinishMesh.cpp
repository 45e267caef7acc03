/*
 * Displaces a render mesh along its normals by the relief of each finish. The mesh is welded, then
 * refined over the union of the finished faces, and only then are normals, masks and fades worked
 * out, since they are indexed by the refined points. Every finish adds its heights to one shared
 * offset array, and the points move once at the end, so overlapping finishes add up and each is
 * measured on the undisplaced surface.
 */
#include "core/surface/FinishMesh.h"

#include "core/surface/TextureMapper.h"
#include "core/surface/Welded.h"
#include "kernel/core/Parallel.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace TolvaCore::FinishMesh {

using namespace TolvaKernel;

namespace {

/// The display mesh never holds more triangles than this.
constexpr int64_t triangleBudget = 1'200'000;
/// Finished faces are never refined below this edge length, mm.
constexpr double finestEdge = 0.12;
/// The area of an equilateral triangle is about this times its side squared.
constexpr double triangleAreaFactor = 0.43;
/// Margins below this act as this, so a fade never divides by zero.
constexpr double narrowestMargin = 1e-6;
/// A texture's edge length per unit of scale, and a wave's per unit of wavelength.
constexpr double edgesPerScale = 0.125, edgesPerWavelength = 0.1;

const std::string coarserNote = "The finish is shown less finely (a body this big would need too many triangles).";

double targetEdge(const SurfaceFinish& finish) {
    const double edge = finish.is<SurfaceTexture>() ? std::abs(finish.get<SurfaceTexture>().scale) * edgesPerScale
                                                    : finish.get<SurfaceWaves>().wavelength * edgesPerWavelength;
    // A texture of scale 2 asks for 2 · 0.125 = 0.25 mm; scale 0.5 would give 0.0625 and is raised
    // to 0.12. The floor also keeps a scale of 0 from making the triangle estimate in `mesh`
    // divide by zero.
    return std::max(edge, finestEdge);
}

double smoothFade(double t) {
    t = std::clamp(t, 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

} // namespace

Result mesh(const Mesh& plain, const std::vector<Item>& items, const Shape& shape) {
    auto welded = Welded::make(plain);
    if (!welded) return {plain, {}};
    Welded& w = *welded;

    // Each usable item with its faces: a finish whose settings are not numbers shows nothing.
    std::vector<std::pair<const Item*, std::set<int64_t>>> finishes;
    std::set<int64_t> finished;
    for (const Item& item : items) {
        if (!item.finish.isFinite()) continue;
        std::set<int64_t> faces;
        // An empty face list stands for the whole body, and listed indices the body does not have
        // drop out here.
        for (int64_t f = 0; f < w.faceCount; ++f)
            if (item.faces.empty() || item.faces.contains(f)) faces.insert(f);
        finished.insert(faces.begin(), faces.end());
        finishes.emplace_back(&item, std::move(faces));
    }
    if (finished.empty()) return {plain, {}};

    double target = std::numeric_limits<double>::infinity();
    // All finished faces are refined in one go, so the finest finish sets the edge length for the
    // others too.
    for (const auto& [item, faces] : finishes) target = std::min(target, targetEdge(item->finish));
    std::vector<std::string> notes;
    const double area = w.area(finished);
    if (area / (triangleAreaFactor * target * target) > double(triangleBudget)) {
        notes.push_back(coarserNote);
        // The estimate above solved for the edge length: 516,000 mm² of finished faces gives
        // √(516,000 / (0.43 · 1,200,000)) = 1 mm.
        target = std::sqrt(area / (triangleAreaFactor * double(triangleBudget)));
    }
    w.refine(finished, shape, target, triangleBudget);

    // Every point of a finished triangle names a finished face, for the texture mapping.
    TolvaKernel::CancellationPoll poll;
    // A point shared by several finished faces keeps the face of the last such triangle.
    for (std::size_t t = 0; t < w.triangles.size(); ++t)
        if (poll(), finished.contains(w.triangleFace[t]))
            for (int32_t p : w.triangles[t]) w.faceOfVertex[p] = w.triangleFace[t];
    const std::vector<Vec3> normals = w.vertexNormals(finished);

    std::vector<double> offset(w.points.size(), 0);
    for (const auto& [item, faces] : finishes) {
        TolvaKernel::checkCancelled();
        const std::vector<bool> mask = w.vertexMask(faces);
        const std::vector<int32_t> border = w.borderEdges(faces);
        // Without a border, as on a closed body finished all over, the relief keeps its full
        // height everywhere.
        std::vector<double> fade(w.points.size(), 1);
        if (!border.empty()) {
            std::vector<Welded::Source> sources;
            for (int32_t p : border) sources.push_back({p, w.points[p]});
            const auto distances = w.surfaceDistances(sources, normals, mask, false);
            double margin = 0;
            std::visit([&](const auto& record) { margin = record.margin; }, item->finish.value);
            // Border points are the sources, at distance 0, so their fade is 0 even with a margin
            // of 0 and the relief meets the unfinished faces without a step.
            for (std::size_t p = 0; p < fade.size(); ++p)
                fade[p] = smoothFade(distances[p] / std::max(margin, narrowestMargin));
        }
        if (item->finish.is<SurfaceTexture>()) {
            const auto& texture = item->finish.get<SurfaceTexture>();
            const TextureMapper mapper = TextureMapper::make(shape, texture);
            for (std::size_t p = 0; p < w.points.size(); ++p)
                if (poll(), mask[p])
                    offset[p] += texture.depth * mapper.height(w.faceOfVertex[p], w.points[p], normals[p]) * fade[p];
            continue;
        }
        const auto& waves = item->finish.get<SurfaceWaves>();
        for (const Vec3& drop : waves.drops) {
            TolvaKernel::checkCancelled();
            int32_t nearest = -1;
            double best = std::numeric_limits<double>::infinity();
            for (std::size_t p = 0; p < w.points.size(); ++p) {
                const double d = lengthSquared(w.points[p] - drop);
                // Only points of this item's faces compete, so a drop beside them starts from
                // their closest point.
                if (mask[p] && d < best) {
                    best = d;
                    nearest = int32_t(p);
                }
            }
            if (nearest < 0) continue;
            const auto r = w.surfaceDistances({{nearest, drop}}, normals, mask, true);
            // Waves of several drops add up; points the spread from this drop does not reach have
            // no finite distance and are left alone.
            for (std::size_t p = 0; p < w.points.size(); ++p)
                if (mask[p] && std::isfinite(r[p])) offset[p] += waves.height(r[p]) * fade[p];
        }
    }
    for (std::size_t p = 0; p < w.points.size(); ++p)
        if (offset[p] != 0) w.points[p] += normals[p] * offset[p];
    return {w.mesh(plain.edgePoints, plain.edgeStart), std::move(notes)};
}

} // namespace TolvaCore::FinishMesh
