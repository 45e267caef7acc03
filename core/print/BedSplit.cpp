// Bed splits: a body cut into a grid of printable pieces, joined by connector holes and labelled.
#include "core/print/BedGrid.h"
#include "core/print/CutFace.h"
#include "core/print/SplitConnector.h"

#include "core/model/BuildFailure.h"
#include "kernel/core/Kernel.h"
#include "kernel/core/Parallel.h"
#include "kernel/modelling/Booleans.h"
#include "kernel/modelling/Primitives.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace TolvaCore {

using TolvaKernel::BooleanOp;
using TolvaKernel::Plane;
using TolvaKernel::Shape;
using TolvaKernel::ShapeRef;
using TolvaKernel::Vec2;
using TolvaKernel::Vec3;

namespace {
/// Holes keep at least this much wall around them, mm, or 0.6 of their radius when that is more.
constexpr double leastWall = 1.2, wallPerRadius = 0.6;
/// One hole per this many millimetres of cut-face diagonal.
constexpr double holeSpacing = 40;
/// Holes reach this far past the cut so the two cylinders overlap at it, mm.
constexpr double holeOverlap = 0.05;
/// A drilled pair must remove its expected volume from each piece within this share.
constexpr double volumeTolerance = 0.03;
/// Chosen points this close count as one.
constexpr double samePoint = 1e-9;
/// The outer cells reach this far past the body so nothing of it is lost at its boundary, mm.
constexpr double outerReach = 10;
/// A face lies on a cut when its normal is this close to the cut's...
constexpr double sameDirection = 0.999;
/// ...and its centre this close to the cut, mm.
constexpr double onCut = 0.0001;
/// Labels are tried on this many of a piece's largest cut faces.
constexpr std::size_t labelAttempts = 4;
/// Extents within this of the grid's piece still fit, mm.
constexpr double fitSlack = 0.000001;

Vec3 axisVector(int axis) { return {axis == 0 ? 1.0 : 0.0, axis == 1 ? 1.0 : 0.0, axis == 2 ? 1.0 : 0.0}; }

/// The index of the first greatest value; values that are not numbers never win.
template <class Score>
std::size_t firstLargest(std::size_t count, Score score) {
    std::size_t best = 0;
    double bestScore = -std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < count; ++i)
        if (const double s = score(i); s > bestScore) bestScore = s, best = i;
    return best;
}
} // namespace

SplitConnector::Drilled SplitConnector::drillHoles(ShapeRef& ahead, ShapeRef& behind, const Plane& plane,
                                                   double clearance) const {
    Drilled drilled;
    const auto face = cutFace(*behind, plane);
    if (!face) return drilled;
    const double r = diameter / 2 + clearance, depthD = holeDepth();
    const double margin = r + std::max(wallPerRadius * r, leastWall);

    std::vector<Vec2> kept;
    std::vector<double> room;
    for (const auto& p : face->samples)
        if (const double d = outlineDistance(face->outline, p); d >= margin) kept.push_back(p), room.push_back(d);
    if (kept.empty()) {
        drilled.leftOut = true;
        return drilled;
    }

    int wanted = count.value_or(0);
    if (!count) {
        wanted = int(std::lround(face->diagonal / holeSpacing));
        if (wanted < 3) wanted = 2;
    }
    const auto deepest = [&] { return kept[firstLargest(kept.size(), [&](std::size_t i) { return room[i]; })]; };
    std::vector<Vec2> chosen;
    if (wanted <= 1) {
        chosen.push_back(deepest());
    } else {
        Vec2 centroid;
        for (const auto& p : kept) centroid = centroid + p;
        centroid = centroid / double(kept.size());
        std::vector<Vec2> open = kept;
        chosen.push_back(open[firstLargest(open.size(), [&](std::size_t i) { return distance(open[i], centroid); })]);
        while (int(chosen.size()) < wanted && !open.empty()) {
            const auto nearest = [&](std::size_t i) {
                double d = std::numeric_limits<double>::infinity();
                for (const auto& c : chosen) d = std::min(d, distance(open[i], c));
                return d;
            };
            const std::size_t next = firstLargest(open.size(), nearest);
            if (!(nearest(next) >= 2 * margin)) break;
            const Vec2 point = open[next];
            chosen.push_back(point);
            std::erase_if(open, [&](const Vec2& p) { return distance(p, point) <= samePoint; });
        }
        if (chosen.size() == 1) chosen.front() = deepest();
    }

    for (const auto& p : chosen) {
        TolvaKernel::checkCancelled();
        const Vec3 centre = plane.point(p);
        const auto frame = [&](const Vec3& origin) { return Plane::make(origin, plane.normal, plane.xDir); };
        const auto intoBehind =
            TolvaKernel::Kernel::cylinder(r, depthD + holeOverlap, frame(centre - plane.normal * depthD));
        const auto intoAhead =
            TolvaKernel::Kernel::cylinder(r, depthD + holeOverlap, frame(centre - plane.normal * holeOverlap));
        auto newBehind = TolvaKernel::Kernel::boolean(*behind, *intoBehind, BooleanOp::cut);
        auto newAhead = TolvaKernel::Kernel::boolean(*ahead, *intoAhead, BooleanOp::cut);
        const double expected = depthD * intoBehind->volume() / (depthD + holeOverlap);
        const auto sound = [&](const Shape& before, const Shape& after) {
            return std::fabs(before.volume() - after.volume() - expected) < volumeTolerance * expected &&
                   after.solidCount() == before.solidCount();
        };
        if (sound(*behind, *newBehind) && sound(*ahead, *newAhead)) {
            behind = std::move(newBehind);
            ahead = std::move(newAhead);
            drilled.centres.push_back(centre);
        } else {
            drilled.leftOut = true;
        }
    }
    return drilled;
}

BedGrid::Result BedGrid::split(const Shape& body, const std::optional<SplitConnector>& connector, double clearance,
                               double apart) const {
    const auto bounds = body.bounds();
    const Vec3 min = bounds.min, max = bounds.max, size = max - min;
    for (int a = 0; a < 3; ++a)
        if (!(size[a] > 0)) throw BuildFailure("The body to split has no size.");
    const auto n = counts(size);
    if (n[0] * n[1] * n[2] < 2)
        throw BuildFailure("The body already fits the bed (" + sizeText(size) +
                           " mm). Set more pieces to split it anyway.");

    const auto cutAt = [&](int axis, int t) { return min[axis] + size[axis] * t / n[std::size_t(axis)]; };
    using Index = std::array<int, 3>;
    // Pieces are cut side by side: each is its cell's own work, so the pieces do not depend on
    // the order.
    std::vector<Index> cells;
    for (int k = 0; k < n[2]; ++k)
        for (int j = 0; j < n[1]; ++j)
            for (int i = 0; i < n[0]; ++i) cells.push_back({i, j, k});
    std::vector<ShapeRef> cut(cells.size());
    TolvaKernel::parallelFor(cells.size(), TolvaKernel::hardwareThreads(), [&](std::size_t c) {
        const Index& g = cells[c];
        Vec3 low, high;
        for (int a = 0; a < 3; ++a) {
            const int t = g[std::size_t(a)], count = n[std::size_t(a)];
            low[a] = t == 0 ? min[a] - outerReach : cutAt(a, t);
            high[a] = t == count - 1 ? max[a] + outerReach : cutAt(a, t + 1);
        }
        const auto cell = TolvaKernel::Kernel::box(high - low, Plane::make(low, {0, 0, 1}, {1, 0, 0}));
        auto piece = TolvaKernel::Kernel::boolean(body, *cell, BooleanOp::common);
        if (piece->solidCount() >= 1) cut[c] = std::move(piece);
    });
    std::map<Index, ShapeRef> pieces;
    std::vector<Index> kept;
    for (std::size_t c = 0; c < cells.size(); ++c)
        if (cut[c]) pieces[cells[c]] = std::move(cut[c]), kept.push_back(cells[c]);
    if (kept.size() < 2) throw BuildFailure("The cuts do not divide this body.");

    Result result;
    result.layout.counts = n;
    std::map<Index, std::vector<AvoidCircle>> avoid;
    bool leftOut = false;
    if (connector) {
        // Every cut between two pieces, in grid order. Each drilling changes both its pieces, so
        // a piece's drillings keep that order: a drilling runs in the round after the last
        // drilling of either of its pieces, beside the others of its round, which touch other
        // pieces. What they made is then gathered in grid order.
        struct Drilling {
            ShapeRef *ahead, *behind;
            Index aheadIndex, behindIndex;
            Plane plane;
            SplitConnector::Drilled drilled;
        };
        std::vector<Drilling> drillings;
        std::vector<std::vector<std::size_t>> rounds;
        std::map<Index, std::size_t> roundsDone;
        const Vec3 middle = (min + max) / 2;
        for (const auto& g : kept)
            for (int a = 0; a < 3; ++a) {
                Index h = g;
                ++h[std::size_t(a)];
                if (h[std::size_t(a)] >= n[std::size_t(a)] || !pieces.contains(h)) continue;
                Vec3 origin = middle;
                origin[a] = cutAt(a, h[std::size_t(a)]);
                const Plane plane = Plane::make(origin, axisVector(a), a == 0 ? Vec3{0, 1, 0} : Vec3{1, 0, 0});
                const std::size_t round = std::max(roundsDone[g], roundsDone[h]);
                roundsDone[g] = roundsDone[h] = round + 1;
                if (round == rounds.size()) rounds.emplace_back();
                rounds[round].push_back(drillings.size());
                drillings.push_back({&pieces.at(h), &pieces.at(g), h, g, plane, {}});
            }
        for (const auto& round : rounds)
            TolvaKernel::parallelFor(round.size(), TolvaKernel::hardwareThreads(), [&](std::size_t r) {
                Drilling& d = drillings[round[r]];
                d.drilled = connector->drillHoles(*d.ahead, *d.behind, d.plane, clearance);
            });
        for (const auto& d : drillings) {
            result.layout.connectors += int(d.drilled.centres.size());
            for (const auto& centre : d.drilled.centres) {
                const AvoidCircle circle{centre, clearance + connector->diameter / 2};
                avoid[d.behindIndex].push_back(circle);
                avoid[d.aheadIndex].push_back(circle);
            }
            leftOut = leftOut || d.drilled.leftOut;
        }
    }
    if (leftOut)
        result.warnings.push_back("Some connectors were left out where the pieces are too thin or narrow for them.");

    for (const auto& g : kept) result.layout.labels.push_back(label(g, n[2]));
    // Each piece is labelled on its own, side by side.
    std::vector<char> engraved(kept.size(), char(!labels));
    std::vector<ShapeRef*> keptPieces;
    std::vector<const std::vector<AvoidCircle>*> keptAvoid;
    for (const auto& g : kept) keptPieces.push_back(&pieces.at(g)), keptAvoid.push_back(&avoid[g]);
    if (labels)
        TolvaKernel::parallelFor(kept.size(), TolvaKernel::hardwareThreads(), [&](std::size_t p) {
            const Index& g = kept[p];
            const std::string& text = result.layout.labels[p];
            struct Candidate {
                Vec3 centre, normal;
                double area;
            };
            std::vector<Candidate> candidates;
            const ShapeRef current = *keptPieces[p];
            for (int a = 0; a < 3; ++a)
                for (const int side : {-1, 1}) {
                    const int t = g[std::size_t(a)];
                    if (side < 0 ? t < 1 : t + 1 >= n[std::size_t(a)]) continue;
                    const double position = cutAt(a, side < 0 ? t : t + 1);
                    const Vec3 outward = axisVector(a) * double(side);
                    for (int f = 0; f < current->faceCount(); ++f) {
                        const auto props = current->propsOfFace(f);
                        if (props && dot(props->normal, outward) > sameDirection &&
                            std::fabs(props->centre[a] - position) < onCut)
                            candidates.push_back({props->centre, outward, props->area});
                    }
                }
            std::stable_sort(candidates.begin(), candidates.end(),
                             [](const Candidate& l, const Candidate& r) { return l.area > r.area; });
            for (std::size_t c = 0; c < std::min(candidates.size(), labelAttempts) && !engraved[p]; ++c) {
                try {
                    *keptPieces[p] =
                        cutLabel(text, *current, *keptAvoid[p], candidates[c].centre, candidates[c].normal);
                    engraved[p] = true;
                } catch (const std::exception&) {
                    TolvaKernel::checkCancelled(); // stopped, not failed
                    // A face without room, or a label the kernel cannot cut: try the next face.
                }
            }
        });
    const auto unlabelled = std::count(engraved.begin(), engraved.end(), char(false));
    if (unlabelled >= 1)
        result.warnings.push_back(
            (unlabelled == 1 ? std::string("One piece has") : std::to_string(unlabelled) + " pieces have") +
            " no room for a label on its cut faces.");

    Vec3 largest;
    for (const auto& g : kept) {
        auto placed = pieces[g];
        if (apart > 0) {
            Vec3 shift;
            for (int a = 0; a < 3; ++a) shift[a] = apart * (g[std::size_t(a)] - (n[std::size_t(a)] - 1) / 2.0);
            placed = TolvaKernel::Kernel::translate(*placed, shift);
        }
        const auto b = placed->bounds();
        for (int a = 0; a < 3; ++a) largest[a] = std::max(largest[a], b.max[a] - b.min[a]);
        result.pieces.push_back(std::move(placed));
    }
    result.layout.largest = largest;
    for (int a = 0; a < 3; ++a)
        if (largest[a] > piece[a] + fitSlack) {
            result.warnings.insert(result.warnings.begin(), "Pieces are up to " + sizeText(largest) +
                                                                " mm: bigger than the " + sizeText(piece) +
                                                                " mm the printer takes. Add pieces.");
            break;
        }
    return result;
}

} // namespace TolvaCore
