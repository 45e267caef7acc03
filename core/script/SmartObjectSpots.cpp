// Where the copies of a Place Copies step go: at points, on a grid, or spread over faces of a body.
// Faces are sampled on the render mesh: flat faces by a grid centred on the face, curved faces by
// a greedy walk over the points of the face's refined mesh.
#include "core/script/SmartObjects.h"

#include "core/surface/Welded.h"
#include "kernel/core/Mesh.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>

namespace TolvaCore::SmartObjects {

using TolvaKernel::Plane;
using TolvaKernel::Shape;
using TolvaKernel::Vec2;
using TolvaKernel::Vec3;

namespace {

// The render mesh the faces are sampled on.
constexpr double meshLinearDeflection = 0.05;
constexpr double meshAngularDeflection = 0.2;
// Corners are rounded to this grid (mm) to find the edges two triangles share.
constexpr double borderQuantum = 0.0001;
constexpr double smallestSpacing = 0.5;
// Grid steps per axis on a flat face.
constexpr double gridStepLimit = 100000;
// Grid points tested in one call: a face's box can hold far more than its face, and each point is
// tested against every triangle.
constexpr int64_t testedPointLimit = 10'000'000;
// A curved face's spots keep this share of the spacing apart.
constexpr double curvedSpacingShare = 0.95;
// A curved face is refined to edges of spacing / this, within the triangle budget.
constexpr double refinementDivisor = 3;
constexpr int64_t refinementBudget = 400000;
// A spot may lie this much nearer a border than the inset (mm).
constexpr double borderTolerance = 1e-9;
// Sign tolerance of the point-in-triangle test.
constexpr double triangleTolerance = 1e-12;
// Smallest squared length a border segment is divided by.
constexpr double segmentFloor = 1e-18;
// A normal within this of ±z takes the x axis for its spots' x direction.
constexpr double steepNormalZ = 0.9;

const std::string tooManySpots = "That would be more than 2000 copies; 2000 at most. Make the spacing wider.";

struct Segment {
    Vec3 a, b;
};

struct FaceMesh {
    std::vector<std::array<Vec3, 3>> triangles;
    std::vector<Segment> border;
};

Vec3 toVec3(TolvaKernel::Vec3f v) { return {v.x, v.y, v.z}; }

// The face's triangles and the edges that only one of them has.
FaceMesh faceMesh(const TolvaKernel::Mesh& mesh, int face) {
    FaceMesh out;
    const uint32_t first = mesh.faceTriangleStart[size_t(face)], end = mesh.faceTriangleStart[size_t(face) + 1];
    for (uint32_t t = first; t < end; ++t)
        out.triangles.push_back({toVec3(mesh.positions[mesh.indices[3 * t]]),
                                 toVec3(mesh.positions[mesh.indices[3 * t + 1]]),
                                 toVec3(mesh.positions[mesh.indices[3 * t + 2]])});
    using Corner = std::array<int64_t, 3>;
    auto quantise = [](const Vec3& p) {
        return Corner{std::llround(p.x / borderQuantum), std::llround(p.y / borderQuantum),
                      std::llround(p.z / borderQuantum)};
    };
    auto edgeKey = [](Corner a, Corner b) { return a < b ? std::array{a, b} : std::array{b, a}; };
    std::map<std::array<Corner, 2>, int> uses;
    for (const auto& tri : out.triangles)
        for (int e = 0; e < 3; ++e) ++uses[edgeKey(quantise(tri[size_t(e)]), quantise(tri[size_t(e + 1) % 3]))];
    for (const auto& tri : out.triangles)
        for (int e = 0; e < 3; ++e) {
            const Vec3& a = tri[size_t(e)];
            const Vec3& b = tri[size_t(e + 1) % 3];
            if (uses[edgeKey(quantise(a), quantise(b))] == 1) out.border.push_back({a, b});
        }
    return out;
}

// Whether the point keeps the inset from every border segment.
bool clearOfBorder(const Vec3& p, const std::vector<Segment>& border, double inset) {
    const double least = inset - borderTolerance;
    if (least <= 0) return true;
    for (const Segment& s : border) {
        const Vec3 ab = s.b - s.a;
        const double t = std::clamp(dot(p - s.a, ab) / std::max(lengthSquared(ab), segmentFloor), 0.0, 1.0);
        if (distance(p, s.a + ab * t) < least) return false;
    }
    return true;
}

bool onFace(Vec2 p, const std::vector<std::array<Vec2, 3>>& triangles) {
    for (const auto& [a, b, e] : triangles) {
        const double e1 = cross(b - a, p - a), e2 = cross(e - b, p - b), e3 = cross(a - e, p - e);
        const bool allAbove = e1 >= -triangleTolerance && e2 >= -triangleTolerance && e3 >= -triangleTolerance;
        const bool allBelow = e1 <= triangleTolerance && e2 <= triangleTolerance && e3 <= triangleTolerance;
        if (allAbove || allBelow) return true;
    }
    return false;
}

// Collects spots, refusing the one past the copy limit.
struct Collector {
    std::vector<Spot> spots;
    int64_t tested = 0;

    void add(Spot spot) {
        if (spots.size() >= size_t(copyLimit)) throw Failure(tooManySpots);
        spots.push_back(std::move(spot));
    }
    void willTest(int64_t points) {
        tested += points;
        if (tested > testedPointLimit) throw Failure(tooManySpots);
    }
};

void flatFaceSpots(const Shape& shape, int face, const Plane& plane, const FaceMesh& faceMesh, double spacing,
                   double inset, Collector& out) {
    std::vector<std::array<Vec2, 3>> triangles;
    Vec2 low{INFINITY, INFINITY}, high{-INFINITY, -INFINITY};
    for (const auto& tri : faceMesh.triangles) {
        std::array<Vec2, 3> local;
        for (size_t c = 0; c < 3; ++c) {
            local[c] = plane.local(tri[c]);
            low = {std::min(low.x, local[c].x), std::min(low.y, local[c].y)};
            high = {std::max(high.x, local[c].x), std::max(high.y, local[c].y)};
        }
        triangles.push_back(local);
    }
    if (triangles.empty()) return;
    auto accepts = [&](const Vec3& p) {
        return onFace(plane.local(p), triangles) && clearOfBorder(p, faceMesh.border, inset);
    };
    const double cols = std::floor((high.x - low.x) / spacing);
    const double rows = std::floor((high.y - low.y) / spacing);
    const auto steps = [](double n) { return int64_t(std::clamp(n, 0.0, gridStepLimit)); };
    const int64_t colSteps = steps(cols), rowSteps = steps(rows);
    out.willTest((colSteps + 1) * (rowSteps + 1));
    const double u = (low.x + high.x) / 2 - spacing * cols / 2;
    const double v = (low.y + high.y) / 2 - spacing * rows / 2;
    const size_t before = out.spots.size();
    for (int64_t i = 0; i <= rowSteps; ++i)
        for (int64_t j = 0; j <= colSteps; ++j) {
            const Vec3 p = plane.point({u + spacing * double(j), v + spacing * double(i)});
            if (accepts(p)) out.add({p, plane.normal, plane.xDir});
        }
    if (out.spots.size() != before) return;
    // A face the grid misses (a narrow face whose box centre lies off it) still gets its centre.
    if (auto props = shape.propsOfFace(face)) {
        const Vec3 centre = plane.point(plane.local(props->centre));
        if (accepts(centre)) out.add({centre, plane.normal, plane.xDir});
    }
}

// Accepted points of one curved face, bucketed so each new point meets only its neighbours.
class SpacedPoints {
public:
    explicit SpacedPoints(double least) : least_(least) {}
    bool farFromAll(const Vec3& p) const {
        const Cell c = cell(p);
        for (int64_t dx = -1; dx <= 1; ++dx)
            for (int64_t dy = -1; dy <= 1; ++dy)
                for (int64_t dz = -1; dz <= 1; ++dz) {
                    auto found = cells_.find({c[0] + dx, c[1] + dy, c[2] + dz});
                    if (found == cells_.end()) continue;
                    for (const Vec3& q : found->second)
                        if (distance(p, q) < least_) return false;
                }
        return true;
    }
    void add(const Vec3& p) { cells_[cell(p)].push_back(p); }

private:
    using Cell = Welded::Key;
    Cell cell(const Vec3& p) const {
        return {int64_t(std::floor(p.x / least_)), int64_t(std::floor(p.y / least_)),
                int64_t(std::floor(p.z / least_))};
    }
    double least_;
    std::unordered_map<Cell, std::vector<Vec3>, Welded::KeyHash> cells_;
};

void curvedFaceSpots(const Shape& shape, int face, Welded& welded, const FaceMesh& faceMesh, double spacing,
                     double inset, Collector& out) {
    const std::set<int64_t> faces{face};
    welded.refine(faces, shape, spacing / refinementDivisor, refinementBudget);
    const std::vector<Vec3> normals = welded.vertexNormals(faces);
    const std::vector<bool> onFace = welded.vertexMask(faces);
    std::vector<bool> onBorder(welded.points.size(), false);
    for (int32_t p : welded.borderEdges(faces)) onBorder[size_t(p)] = true;
    SpacedPoints accepted(curvedSpacingShare * spacing);
    for (size_t p = 0; p < welded.points.size(); ++p) {
        const Vec3& v = welded.points[p];
        if (!onFace[p] || onBorder[p] || !clearOfBorder(v, faceMesh.border, inset) || !accepted.farFromAll(v)) continue;
        const Vec3& n = normals[p];
        const Vec3 h = std::abs(n.z) < steepNormalZ ? Vec3{0, 0, 1} : Vec3{1, 0, 0};
        out.add({v, n, normalize(cross(h, n))});
        accepted.add(v);
    }
}

} // namespace

std::vector<Spot> surfaceSpots(const Shape& shape, const std::vector<int64_t>& faces, double spacing, double inset) {
    if (!(std::isfinite(spacing) && spacing > smallestSpacing)) spacing = smallestSpacing;
    if (!(std::isfinite(inset) && inset > 0)) inset = 0;
    const TolvaKernel::Mesh mesh = TolvaKernel::Kernel::mesh(shape, meshLinearDeflection, meshAngularDeflection, false);
    std::optional<Welded> welded;
    Collector out;
    for (int64_t f : faces) {
        if (f < 0 || f >= mesh.faceCount()) continue;
        const int face = int(f);
        const FaceMesh triangles = faceMesh(mesh, face);
        if (auto plane = shape.plane(face)) {
            flatFaceSpots(shape, face, *plane, triangles, spacing, inset, out);
            continue;
        }
        if (!welded) welded = Welded::make(mesh);
        if (!welded) throw Failure("The faces to place the copies on cannot be sampled.");
        curvedFaceSpots(shape, face, *welded, triangles, spacing, inset, out);
    }
    return std::move(out.spots);
}

std::vector<Spot> spots(const PlaceCopies::Placement& placement, const Shapes& shapes,
                        const PlaneResolver& resolvePlane) {
    using Placement = PlaceCopies::Placement;
    std::vector<Spot> out;
    if (const auto* points = std::get_if<Placement::Points>(&placement.value)) {
        for (size_t k = 0; k < points->points.size(); ++k) {
            if (!isFinite(points->points[k]))
                throw Failure("The point of copy " + std::to_string(k + 1) + " is not a finite number.");
            out.push_back({points->points[k]});
        }
        return out;
    }
    if (const auto* grid = std::get_if<Placement::Grid>(&placement.value)) {
        const Plane plane = resolvePlane(grid->plane);
        const int64_t columns = std::max(grid->columns, 1), rows = std::max(grid->rows, 1);
        if (columns * rows > copyLimit)
            throw Failure("That would be " + std::to_string(columns * rows) +
                          " copies; 2000 at most. Use fewer columns or rows.");
        if (!isFinite(grid->spacing)) throw Failure("The spacing of the copies is not a finite number.");
        for (int64_t r = 0; r < rows; ++r)
            for (int64_t c = 0; c < columns; ++c)
                out.push_back({plane.point({grid->spacing.x * double(c), grid->spacing.y * double(r)}), plane.normal,
                               plane.xDir});
        return out;
    }
    const auto& surface = placement.get<Placement::Surface>();
    auto body = shapes.find(surface.body);
    if (body == shapes.end() || !body->second) throw Failure("The body to place the copies on no longer exists.");
    return surfaceSpots(*body->second, surface.faces, surface.spacing, surface.inset);
}

} // namespace TolvaCore::SmartObjects
