// The print check: surface samples measured with rays, flat faces examined for bridges and
// steps, and the issues gathered into spots.
#include "core/print/PrintCheck.h"

#include "core/print/PrintCheckInternal.h"
#include "kernel/core/Basics.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <exception>

namespace TolvaCore {

using TolvaKernel::boundedInt;
using TolvaKernel::Mesh;
using TolvaKernel::RoundingRule;
using TolvaKernel::Vec3;

std::string_view title(PrintIssue::Kind kind) {
    switch (kind) {
    case PrintIssue::Kind::tooThin: return "Too thin to print";
    case PrintIssue::Kind::thin: return "Thin, prints weak";
    case PrintIssue::Kind::gapCloses: return "Gap closes up";
    case PrintIssue::Kind::gapTight: return "Gap may fuse";
    case PrintIssue::Kind::longBridge: return "Bridge sags";
    case PrintIssue::Kind::shallowStep: return "Step under a layer";
    }
    return {};
}

bool isSevere(PrintIssue::Kind kind) {
    return kind == PrintIssue::Kind::tooThin || kind == PrintIssue::Kind::gapCloses;
}

bool worseWhenLarger(PrintIssue::Kind kind) { return kind == PrintIssue::Kind::longBridge; }

int PrintReport::severeCount() const {
    return int(std::count_if(spots.begin(), spots.end(), [](const PrintSpot& spot) { return isSevere(spot.kind); }));
}

namespace PrintCheck {

namespace {

/// The sample spacing is at least `nozzleSpacing` nozzles and the model's diagonal over
/// `diagonalSamples` (widened further by the sample budget).
constexpr double nozzleSpacing = 1.5;
constexpr double diagonalSamples = 500;
/// Rays start this far off the surface (relative to the diagonal, and at least the absolute one).
constexpr double relativeOffset = 1e-6;
constexpr double minimumOffset = 1e-5;
/// A face whose normal's z exceeds this is measured along z, against the layer height.
constexpr double verticalNormal = 0.7;
/// Flat faces: a height below `flatHeight`, every normal within `horizontalNormal` of ±z.
constexpr double flatHeight = 1e-4;
constexpr double horizontalNormal = 0.999;
/// A downward face this close above the lowest point rests on the bed.
constexpr double bedSlack = 0.001;
constexpr double bridgeSlack = 1e-6;
/// Vertical faces: every normal's |z| below `uprightNormal`; steps from `minStep` up to the layer
/// height less `layerSlack`; neighbouring faces found within `overlapSlack` in xy.
constexpr double uprightNormal = 0.02;
constexpr double minStep = 0.02;
constexpr double layerSlack = 1e-6;
constexpr double overlapSlack = 0.001;
/// Re-meshing a body whose display mesh does not match its shape.
constexpr double remeshDeflection = 0.0005;
constexpr double remeshMinDeflection = 0.005;
constexpr double remeshAngle = 0.25;
/// Spot cells are at least this wide and at least three spacings; a spot's mark at least 1 mm.
constexpr double spotCells = 3;
constexpr double minSpotCell = 2;
constexpr double minSpotRadius = 1;
// Members measured within this of the worst are the same wall or gap: the facets of a rounded
// corner come out a few micrometres thinner than the flat sides they join. The one of them
// nearest the middle of the group stands for the spot, so that its mark and its fix land on the
// wall itself and not on whichever facet sagged most.
constexpr double sameValue = 0.01;
constexpr std::int64_t cellLimit = std::int64_t(1) << 53;

bool positive(double x) { return std::isfinite(x) && x > 0; }

/// Samples in a triangle of this area: at least one, at most 400.
std::int64_t sampleCount(double area, double spacing) {
    return boundedInt(area / (spacing * spacing), 1, maxTriangleSamples, RoundingRule::up);
}

/// The issue for a measured size: `severe` below `lower`, `mild` below `upper` (strictly).
std::optional<PrintIssue::Kind> judged(double size, double lower, double upper, PrintIssue::Kind severe,
                                       PrintIssue::Kind mild) {
    if (!(size < upper)) return std::nullopt;
    return size < lower ? severe : mild;
}

/// The shape of a body when its faces differ from its display mesh's, so that the mesh cannot be
/// read face by face.
const TolvaKernel::Shape* mismatchedShape(const CheckedBody& body,
                                          const std::map<UUID, TolvaKernel::ShapeRef>& shapes) {
    const auto found = shapes.find(body.id);
    if (found == shapes.end() || !found->second || found->second->faceCount() == body.mesh.faceCount()) return nullptr;
    return found->second.get();
}

/// The shape meshed anew, or nothing when the kernel cannot mesh it.
std::optional<Mesh> remeshed(const TolvaKernel::Shape& shape) {
    try {
        const auto bounds = shape.bounds();
        const double deflection = std::max(remeshDeflection * distance(bounds.min, bounds.max), remeshMinDeflection);
        return TolvaKernel::Kernel::mesh(shape, deflection, remeshAngle, false);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool overlapsInXY(const MeshFace& a, const MeshFace& b) {
    return a.lo.x <= b.hi.x + overlapSlack && a.hi.x >= b.lo.x - overlapSlack && a.lo.y <= b.hi.y + overlapSlack &&
           a.hi.y >= b.lo.y - overlapSlack;
}

using CellIndex = std::array<std::int64_t, 3>;

struct Cell {
    std::vector<int> issues;
    bool visited = false;
};

/// Issues in touching cells, gathered by a depth-first walk from each cell in ascending order.
std::vector<std::vector<int>> cellComponents(std::map<CellIndex, Cell>& cells) {
    std::vector<std::vector<int>> components;
    for (auto& [start, startCell] : cells) {
        if (startCell.visited) continue;
        startCell.visited = true;
        std::vector<int> component;
        std::vector<CellIndex> stack{start};
        while (!stack.empty()) {
            const CellIndex index = stack.back();
            stack.pop_back();
            const Cell& cell = cells.at(index);
            component.insert(component.end(), cell.issues.begin(), cell.issues.end());
            for (std::int64_t dx = -1; dx <= 1; ++dx)
                for (std::int64_t dy = -1; dy <= 1; ++dy)
                    for (std::int64_t dz = -1; dz <= 1; ++dz) {
                        const auto next = cells.find({index[0] + dx, index[1] + dy, index[2] + dz});
                        if (next == cells.end() || next->second.visited) continue;
                        next->second.visited = true;
                        stack.push_back(next->first);
                    }
        }
        components.push_back(std::move(component));
    }
    return components;
}

PrintSpot spot(const std::vector<PrintIssue>& issues, const std::vector<int>& group, PrintIssue::Kind kind) {
    const bool larger = worseWhenLarger(kind);
    int worst = group.front();
    Vec3 mean;
    for (const int i : group) {
        const double value = issues[i].value, best = issues[worst].value;
        if (larger ? value > best : value < best) worst = i;
        mean += issues[i].point;
    }
    mean /= double(group.size());
    double radius = minSpotRadius;
    int nearest = group.front();
    int representative = worst;
    for (const int i : group) {
        const double away = distance(mean, issues[i].point);
        radius = std::max(radius, away);
        if (away < distance(mean, issues[nearest].point)) nearest = i;
        if (std::abs(issues[i].value - issues[worst].value) <= sameValue &&
            away < distance(mean, issues[representative].point))
            representative = i;
    }
    const PrintIssue& r = issues[representative];
    // A bridge's mark sits on its face, at the member nearest the middle.
    const Vec3 centre = kind == PrintIssue::Kind::longBridge ? issues[nearest].point : r.point;
    return {0, kind, r.body, centre, r.normal, r.value, r.vertical, int(group.size()), radius};
}

} // namespace

std::vector<PrintIssue> flatFaceIssues(const UUID& body, const Mesh& mesh, double layer, double bridge,
                                       double spacing) {
    const std::vector<MeshFace> faces = meshFaces(mesh);
    double zmin = infinity;
    for (const MeshFace& face : faces)
        if (!face.corners.empty()) zmin = std::min(zmin, face.lo.z);
    if (zmin == infinity) return {};

    const auto flat = [](const MeshFace& face) { return !face.corners.empty() && face.hi.z - face.lo.z < flatHeight; };
    const auto every = [](const MeshFace& face, auto test) {
        return std::all_of(face.normals.begin(), face.normals.end(), test);
    };
    const auto facingUp = [](const Vec3& n) { return n.z > horizontalNormal; };
    const auto facingDown = [](const Vec3& n) { return n.z < -horizontalNormal; };
    const auto upright = [](const Vec3& n) { return std::fabs(n.z) < uprightNormal; };

    std::vector<const MeshFace*> horizontal;
    for (const MeshFace& face : faces)
        if (flat(face) && (every(face, facingUp) || every(face, facingDown))) horizontal.push_back(&face);

    std::vector<PrintIssue> issues;
    for (std::size_t j = 0; j < faces.size(); ++j) {
        const MeshFace& face = faces[j];
        if (!flat(face) || !every(face, facingDown) || face.lo.z <= zmin + bedSlack) continue;
        if (std::min(face.hi.x - face.lo.x, face.hi.y - face.lo.y) <= bridge) continue;
        const double span = 2 * inscribedRadius(face.corners, face.lo, face.hi);
        if (span <= bridge + bridgeSlack) continue;
        for (const Vec3& p : facePoints(face.corners, spacing))
            issues.push_back({PrintIssue::Kind::longBridge, body, p, {0, 0, -1}, span, false, int(j)});
    }

    for (const MeshFace& face : faces) {
        if (face.corners.empty() || !every(face, upright)) continue;
        const double h = face.hi.z - face.lo.z;
        if (!(minStep < h && h < layer - layerSlack)) continue;
        const auto bounded = [&](double z) {
            return std::any_of(horizontal.begin(), horizontal.end(), [&](const MeshFace* other) {
                return std::fabs(other->lo.z - z) < flatHeight && overlapsInXY(*other, face);
            });
        };
        if (!bounded(face.lo.z) || !bounded(face.hi.z)) continue;
        std::vector<Vec3> points;
        for (std::size_t t = 0; t < face.corners.size(); ++t) {
            const auto& c = face.corners[t];
            points.clear();
            trianglePoints(c[0], c[1], c[2], sampleCount(length(cross(c[1] - c[0], c[2] - c[0])) / 2, spacing), points);
            for (const Vec3& p : points)
                issues.push_back({PrintIssue::Kind::shallowStep, body, p, face.normals[t], h, false, std::nullopt});
        }
    }
    return issues;
}

std::vector<PrintSpot> spots(const std::vector<PrintIssue>& issues, double radius) {
    std::vector<PrintSpot> result;
    for (const PrintIssue::Kind kind : allPrintIssueKinds) {
        std::vector<std::vector<int>> groups;
        std::map<std::pair<UUID, int>, std::size_t> faceGroups;
        std::map<CellIndex, Cell> cells;
        for (int i = 0; i < int(issues.size()); ++i) {
            const PrintIssue& issue = issues[i];
            if (issue.kind != kind) continue;
            if (issue.face) {
                const auto [entry, added] = faceGroups.try_emplace({issue.body, *issue.face}, groups.size());
                if (added) groups.emplace_back();
                groups[entry->second].push_back(i);
                continue;
            }
            const auto cell = [&](double x) {
                return boundedInt(x / radius, -cellLimit, cellLimit, RoundingRule::down);
            };
            cells[{cell(issue.point.x), cell(issue.point.y), cell(issue.point.z)}].issues.push_back(i);
        }
        for (auto& component : cellComponents(cells)) groups.push_back(std::move(component));
        for (const auto& group : groups) result.push_back(spot(issues, group, kind));
    }
    std::stable_sort(result.begin(), result.end(), [](const PrintSpot& a, const PrintSpot& b) {
        if (isSevere(a.kind) != isSevere(b.kind)) return isSevere(a.kind);
        return a.value < b.value;
    });
    for (std::size_t i = 0; i < result.size(); ++i) result[i].id = int(i);
    return result;
}

PrintReport analyze(const std::vector<CheckedBody>& bodies, const std::map<UUID, TolvaKernel::ShapeRef>& shapes,
                    const PrintSettings& settings, int maxSamples) {
    PrintReport report{settings, {}, {}, 1, 0};
    const double nozzle = settings.nozzle, layer = settings.layer;
    if (!positive(nozzle) || !positive(layer) || std::isnan(settings.bridge) || maxSamples < 1) return report;
    const Triangles set = triangles(bodies);
    if (set.size() == 0) return report;
    const BVH tree = BVH::make(set);

    const double diagonal = length(set.hi - set.lo);
    double area = 0;
    for (const double a : set.areas) area += a;
    double spacing = std::max(nozzleSpacing * nozzle, diagonal / diagonalSamples);
    if (area / (spacing * spacing) > maxSamples) spacing = std::sqrt(area / maxSamples);
    const double offset = std::max(diagonal * relativeOffset, minimumOffset);

    std::int64_t samples = 0;
    std::vector<Vec3> points;
    for (std::size_t t = 0; t < set.size(); ++t) {
        const std::int64_t count = sampleCount(set.areas[t], spacing);
        points.clear();
        trianglePoints(set.corner(t, 0), set.corner(t, 1), set.corner(t, 2), count, points);
        samples += count;
        const Vec3& normal = set.normals[t];
        const int body = set.body[t];
        const UUID& id = set.bodyIDs[body];
        const bool vertical = std::fabs(normal.z) > verticalNormal;
        const double wallLower = vertical ? layer : settings.minWall(),
                     wallUpper = vertical ? 2 * layer : settings.weakWall();
        const double gapLower = vertical ? layer : settings.minGap(),
                     gapUpper = vertical ? 2 * layer : settings.tightGap();
        for (const Vec3& p : points) {
            // The wall behind the sample belongs to its own body; the gap in front may end at any body.
            if (const auto hit = tree.opposingHit(p - normal * offset, -normal, normal, body))
                if (const auto kind = judged(hit->distance + offset, wallLower, wallUpper, PrintIssue::Kind::tooThin,
                                             PrintIssue::Kind::thin))
                    report.issues.push_back({*kind, id, p, normal, hit->distance + offset, vertical, std::nullopt});
            if (const auto hit = tree.opposingHit(p + normal * offset, normal, normal, std::nullopt))
                if (const auto kind = judged(hit->distance + offset, gapLower, gapUpper, PrintIssue::Kind::gapCloses,
                                             PrintIssue::Kind::gapTight))
                    report.issues.push_back({*kind, id, p, normal, hit->distance + offset, vertical, std::nullopt});
        }
    }

    for (const CheckedBody& body : bodies) {
        const Mesh* mesh = &body.mesh;
        std::optional<Mesh> fresh;
        if (const auto* shape = mismatchedShape(body, shapes)) {
            // A body the kernel cannot mesh only loses its bridge and step tests.
            fresh = remeshed(*shape);
            if (!fresh) continue;
            mesh = &*fresh;
        }
        const auto found = flatFaceIssues(body.id, *mesh, layer, settings.bridge, spacing);
        report.issues.insert(report.issues.end(), found.begin(), found.end());
    }

    report.spots = spots(report.issues, std::max(spotCells * spacing, minSpotCell));
    report.spacing = spacing;
    report.samples = int(std::min<std::int64_t>(samples, INT_MAX));
    return report;
}

} // namespace PrintCheck

} // namespace TolvaCore
