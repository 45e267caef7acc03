/*
 * Turns a planar sketch face into a region that can be measured and hit-tested, and answers
 * lookups on finished results. make meshes the face once and flattens the triangles into plane
 * coordinates, and contains later works on those stored points alone, without calling the kernel.
 */
#include "core/regen/RegenResult.h"

#include <cmath>

#include "kernel/core/Mesh.h"

namespace TolvaCore {

using namespace TolvaKernel;

namespace {
// Region meshes are made from the face's own triangles; the deflections matter only to a fresh
// tessellation.
constexpr double regionLinearDeflection = 0.02;
constexpr double regionAngularDeflection = 0.2;
// Points this close to a triangle's edge line count as on it.
constexpr double containsTolerance = 1e-12;

} // namespace

std::optional<std::string> FeatureStatus::message() const {
    if (auto* w = std::get_if<Warning>(&value)) return w->message;
    if (auto* f = std::get_if<Failed>(&value)) return f->message;
    return std::nullopt;
}

SketchRegion SketchRegion::make(ShapeRef face, const Plane& plane) {
    auto mesh =
        std::make_shared<const Mesh>(Kernel::mesh(*face, regionLinearDeflection, regionAngularDeflection, false));
    auto triangles = std::make_shared<std::vector<Vec2>>();
    Vec2 interior{0, 0};
    // Below any real area, so even a triangle of area 0 sets the interior point.
    double bestArea = -1;
    const auto& idx = mesh->indices;
    if (idx.size() > 2) {
        triangles->reserve(idx.size() / 3 * 3);
        for (size_t t = 0; t + 2 < idx.size(); t += 3) {
            Vec2 corners[3];
            for (int k = 0; k < 3; ++k) {
                const Vec3f& p = mesh->positions.at(idx[t + k]);
                corners[k] = plane.local(Vec3{double(p.x), double(p.y), double(p.z)});
                triangles->push_back(corners[k]);
            }
            double area = 0.5 * std::abs(cross(corners[1] - corners[0], corners[2] - corners[0]));
            if (area > bestArea) {
                bestArea = area;
                interior = (corners[0] + corners[1] + corners[2]) / 3.0;
            }
        }
    }
    SketchRegion region;
    // Read before the next line moves face away.
    region.area_ = face->area();
    region.face_ = std::move(face);
    region.mesh_ = std::move(mesh);
    region.interior_ = interior;
    region.triangles_ = std::move(triangles);
    return region;
}

bool SketchRegion::contains(Vec2 p) const {
    const auto& tri = *triangles_;
    for (size_t t = 0; t + 2 < tri.size(); t += 3) {
        const Vec2 a = tri[t], b = tri[t + 1], c = tri[t + 2];
        // Each value tells on which side of an edge p lies. For (0,0), (1,0), (0,1) the point
        // (0.2, 0.2) gives 0.2, 0.6, 0.2 and is inside; (2, 0.2) gives a -1.2 among positives and
        // is outside.
        const double d[3] = {cross(b - a, p - a), cross(c - b, p - b), cross(a - c, p - c)};
        bool negative = false, positive = false;
        for (double v : d) {
            negative = negative || v < -containsTolerance;
            positive = positive || v > containsTolerance;
        }
        // Only mixed signs mean outside, so triangles of either winding work.
        if (!(negative && positive)) return true;
    }
    return false;
}

const BodyResult* RegenResult::body(const UUID& id) const {
    for (const auto& b : bodies)
        if (b.id == id) return &b;
    return nullptr;
}

} // namespace TolvaCore
