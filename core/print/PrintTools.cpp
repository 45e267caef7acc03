// Lay on face, arrange on bed, sharp footprint corners and the angles of a rotation.
#include "core/print/PrintTools.h"

#include "core/print/PrintAware.h"
#include "core/print/PlanarInternal.h"
#include "kernel/core/Basics.h"
#include "kernel/core/Kernel.h"
#include "kernel/core/KernelError.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <utility>

namespace TolvaCore::PrintTools {

using TolvaKernel::boundedInt;
using TolvaKernel::Mat3;
using TolvaKernel::RoundingRule;
using TolvaKernel::Vec2;
using TolvaKernel::Vec3;

namespace {

constexpr double degrees = 180 / std::numbers::pi;
/// Below this |cos y| the rotation is a quarter turn about y and x and z cannot be told apart.
constexpr double gimbalLimit = 1e-9;
/// A face normal this close to straight down (or up) needs no turn (or a half turn).
constexpr double alignedDot = 0.999999999;
/// Rows that end this little past the bed still fit.
constexpr double bedSlack = 1e-9;
/// Footprint meshing, and how footprint points are matched and corners tested.
constexpr double footprintDeflection = 0.05;
constexpr double footprintAngle = 0.2;
constexpr float bedTolerance = 0.001f;
constexpr double repeatedPoint = 1e-6;
constexpr double cornerKeyScale = 10000;
constexpr double angleSlack = 1e-6;
/// How far inside the footprint a convex corner's test point lies.
constexpr double cornerProbe = 0.2;
constexpr double areaSlack = 1e-12;

double r(const Mat3& m, int row, int column) { return m.col[column][row]; }

/// The rotation matrix of a unit quaternion (w, x, y, z).
Mat3 rotationMatrix(double w, double x, double y, double z) {
    return Mat3::fromRows({1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)},
                          {2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)},
                          {2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)});
}

/// The shortest rotation that turns the unit vector m straight down.
Mat3 turnDown(const Vec3& m) {
    const Vec3 down{0, 0, -1};
    const double d = dot(m, down);
    if (d > alignedDot) return Mat3::identity();
    if (d < -alignedDot) return rotationMatrix(0, 1, 0, 0);
    const Vec3 half = normalize(m + down), axis = cross(m, half);
    return rotationMatrix(dot(m, half), axis.x, axis.y, axis.z);
}

using Key = std::pair<std::int64_t, std::int64_t>;

Key cornerKey(Vec2 p) { return planarKey(p, cornerKeyScale); }

} // namespace

Vec3 euler(const Mat3& m) {
    const double y = std::asin(std::clamp(-r(m, 2, 0), -1.0, 1.0));
    double x, z;
    if (std::fabs(std::cos(y)) > gimbalLimit) {
        x = std::atan2(r(m, 2, 1), r(m, 2, 2));
        z = std::atan2(r(m, 1, 0), r(m, 0, 0));
    } else {
        x = std::atan2(-r(m, 1, 2), r(m, 1, 1));
        z = 0;
    }
    return Vec3{x, y, z} * degrees;
}

Move layOnFace(const TolvaKernel::Shape& shape, int face, const UUID& body) {
    const auto props = shape.propsOfFace(face);
    if (!props) throw TolvaKernel::KernelError(TolvaKernel::KernelError::Kind::input, "That face is gone.");
    const Vec3 angles = euler(turnDown(normalize(props->normal)));
    const auto bounds = shape.bounds();
    const Vec3 pivot = (bounds.min + bounds.max) / 2;
    const Move turn{{body}, {}, angles, pivot, false};
    const double lowest = TolvaKernel::Kernel::transform(shape, turn.matrix())->bounds().min.z;
    return Move{{body}, {0, 0, -lowest}, angles, pivot, false};
}

std::optional<std::map<UUID, Vec3>> arrange(const std::vector<BodyBox>& boxes, Vec2 bed, double gap) {
    std::vector<const BodyBox*> sorted;
    for (const BodyBox& box : boxes) sorted.push_back(&box);
    const auto depth = [](const BodyBox* box) { return box->max.y - box->min.y; };
    std::stable_sort(sorted.begin(), sorted.end(), [&](auto a, auto b) { return depth(a) > depth(b); });

    // Shelf packing: boxes left to right until the bed's width is reached, then a new row.
    std::vector<Vec2> placed;
    double x = 0, y = 0, rowDepth = 0, usedWidth = 0;
    for (const BodyBox* box : sorted) {
        const double w = box->max.x - box->min.x;
        if (x > 0 && x + w > bed.x) {
            y += rowDepth + gap;
            x = 0;
            rowDepth = 0;
        }
        placed.push_back({x, y});
        x += w + gap;
        usedWidth = std::max(usedWidth, x - gap);
        rowDepth = std::max(rowDepth, depth(box));
    }
    if (!(usedWidth <= bed.x + bedSlack && y + rowDepth <= bed.y + bedSlack)) return std::nullopt;

    const Vec2 offset = Vec2{usedWidth, y + rowDepth} * -0.5;
    std::map<UUID, Vec3> moves;
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        const BodyBox& box = *sorted[i];
        moves[box.id] = {offset.x + placed[i].x - box.min.x, offset.y + placed[i].y - box.min.y, -box.min.z};
    }
    return moves;
}

std::vector<Vec2> sharpCorners(const TolvaKernel::Shape& shape, double sharperThan) {
    const TolvaKernel::Mesh mesh = TolvaKernel::Kernel::mesh(shape, footprintDeflection, footprintAngle, false);
    if (mesh.positions.empty()) return {};
    float z0 = std::numeric_limits<float>::infinity();
    for (const auto& p : mesh.positions) z0 = std::min(z0, p.z);

    // Every footprint point with the directions of the footprint edges that leave it.
    std::map<Key, std::vector<Vec2>> directions;
    for (const int edge : PrintAware::bedEdges(mesh, bedTolerance)) {
        std::optional<Vec2> previous;
        for (const auto& point : mesh.edgePolyline(edge)) {
            const Vec2 p{point.x, point.y};
            if (previous && distance(*previous, p) <= repeatedPoint) continue;
            if (previous) {
                directions[cornerKey(*previous)].push_back(p - *previous);
                directions[cornerKey(p)].push_back(*previous - p);
            }
            previous = p;
        }
    }

    std::vector<std::array<Vec2, 3>> footprint;
    const auto onBed = [&](std::uint32_t index) { return std::fabs(mesh.positions[index].z - z0) < bedTolerance; };
    const auto flat = [&](std::uint32_t index) { return Vec2{mesh.positions[index].x, mesh.positions[index].y}; };
    for (std::size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
        const std::uint32_t a = mesh.indices[t], b = mesh.indices[t + 1], c = mesh.indices[t + 2];
        if (onBed(a) && onBed(b) && onBed(c)) footprint.push_back({flat(a), flat(b), flat(c)});
    }

    std::vector<Vec2> corners;
    for (const auto& [key, leaving] : directions) {
        if (leaving.size() != 2) continue;
        const Vec2 u = normalize(leaving[0]), v = normalize(leaving[1]);
        const double angle = std::acos(std::clamp(dot(u, v), -1.0, 1.0)) * degrees;
        if (!(angle < sharperThan - angleSlack)) continue;
        const Vec2 corner = Vec2{double(key.first), double(key.second)} / cornerKeyScale;
        // A convex corner's bisector points into the footprint; an inner corner's points out.
        const Vec2 probe = corner + normalize(u + v) * cornerProbe;
        if (std::any_of(footprint.begin(), footprint.end(),
                        [&](const auto& t) { return insideOrOn(probe, t[0], t[1], t[2], areaSlack); }))
            corners.push_back(corner);
    }
    std::sort(corners.begin(), corners.end(), [](Vec2 a, Vec2 b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
    return corners;
}

} // namespace TolvaCore::PrintTools
