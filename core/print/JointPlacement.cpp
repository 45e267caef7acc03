// Where a joint split's locks go: spread over the stretches of each edge that run through
// material, changed by hand, built in place and refused where they would not print or hold.
#include "core/print/JointSplitInternal.h"

#include "kernel/core/Basics.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace TolvaCore::JointSplit {

using TolvaKernel::boundedInt;
using TolvaKernel::RoundingRule;

namespace {
/// Edges are sampled for material every size / 8, at most every this many mm.
constexpr double widestSample = 0.5, samplesPerSize = 8;
/// The most locks one stretch gets.
constexpr std::int64_t mostLocks = 10000;
/// Edges are never sampled more finely than this many times.
constexpr std::int64_t mostSamples = 100'000'000;
/// A hand change finds a lock within this share of the edge's length.
constexpr double matchShare = 0.02;
/// The base's chord is fitted to the lock's width in at most this many rounds.
constexpr int chordRounds = 8;
constexpr double tinyChord = 1e-9, endSlack = 1e-9;
/// A lock needs its edge to turn less than this within one size on either side, radians.
constexpr double sharpestBend = 1;
/// Material test points stand at most this far apart along a lock's base, mm, or a quarter of its reach.
constexpr double narrowestStep = 0.5;
constexpr double apartPair = 1e-9, parallel = 1e-12, onSegment = 1e-9;

Vec2 toward(Vec2 origin, Vec2 x, Vec2 y, Vec2 q) { return origin + x * q.x + y * q.y; }

// Axes of negative handedness mirror the tab, and a mirrored arc must run the other way round or
// it would bulge to the wrong side.
Segment placed(const Segment& segment, Vec2 origin, Vec2 x, Vec2 y) {
    const bool mirrored = x.x * y.y < x.y * y.x;
    if (segment.is<Segment::Arc>()) {
        const auto& arc = segment.get<Segment::Arc>();
        return Segment::arc(toward(origin, x, y, arc.center), toward(origin, x, y, arc.from),
                            toward(origin, x, y, arc.to), mirrored ? !arc.ccw : arc.ccw);
    }
    const auto& line = segment.get<Segment::Line>();
    return Segment::line(toward(origin, x, y, line.a), toward(origin, x, y, line.b));
}

/// The lock centres of one stretch [u, e] of an edge.
std::vector<double> positions(const JointSplitSettings& settings, double u, double e) {
    const double size = settings.size, wall = settings.minWall;
    // Each end gives up half a lock and a wall; usable is the range left for centres. Size 10 and
    // wall 2 on [0, 50] give margin 7 and usable 36. A usable of 0 still fits one lock.
    const double margin = size / 2 + wall, usable = e - u - size - 2 * wall;
    std::vector<double> at;
    if (!(usable >= 0)) return at;
    if (settings.placement.is<JointSplitSettings::Placement::Count>()) {
        // Centres stand usable / k apart, which must be at least a size plus a wall. With usable
        // 36 and 12 needed, most is 3; a count of 5 is cut to 4, then to 3 because 36 / 4 is only
        // 9. The extra one allows a single lock where most is 0.
        const auto most = boundedInt(usable / (size + wall), 0, mostLocks, RoundingRule::down);
        auto k = std::min<std::int64_t>(
            most + 1, std::max(settings.placement.get<JointSplitSettings::Placement::Count>().count, 0));
        while (k >= 2 && usable / double(k) < size + wall) --k;
        for (std::int64_t i = 0; i < k; ++i) at.push_back(u + margin + usable * (double(i) + 0.5) / double(k));
        return at;
    }
    const double wanted = settings.placement.get<JointSplitSettings::Placement::Spacing>().distance;
    // A spacing that is not a number counts as the least one.
    const double spacing = wanted >= 2 * size ? wanted : 2 * size;
    // What the steps leave over is shared between both ends. With usable 36, margin 7 and spacing
    // 25 there is one step, 11 is left, and the centres are u + 12.5 and u + 37.5. With no step,
    // one lock stands in the middle.
    const auto steps = boundedInt(usable / spacing, 0, mostLocks, RoundingRule::down);
    for (std::int64_t i = 0; i <= steps; ++i)
        at.push_back(u + margin + (usable - spacing * double(steps)) / 2 + spacing * double(i));
    return at;
}
} // namespace

// The order matters: automatic spots come first, hand changes then match against them, and the
// sort comes last because changes can upset the order.
Spots placeSpots(const JointSplitSettings& settings, const std::vector<Polyline>& edges, const Sections& sections) {
    Spots result;
    auto& spots = result.spots;
    const double step = std::min(settings.size / samplesPerSize, widestSample);
    for (std::size_t e = 0; e < edges.size(); ++e) {
        const Polyline& edge = edges[e];
        const double total = edge.length();
        // Rounding up keeps samples no further apart than step until mostSamples caps them; the
        // minimum of one samples both ends of the edge.
        const auto n = boundedInt(total / step, 1, mostSamples, RoundingRule::up);
        // Counts across all stretches of one edge, so alternating sides carry on past a gap and
        // start afresh on the next edge.
        int onEdge = 0;
        std::optional<double> runStart;
        double runEnd = 0;
        const auto closeRun = [&] {
            if (!runStart) return;
            for (const double s : positions(settings, *runStart, runEnd)) {
                const bool left = settings.tabSide == JointSplitSettings::TabSide::alternate
                                      ? onEdge % 2 == 0
                                      : settings.tabSide == JointSplitSettings::TabSide::left;
                spots.push_back({int(e), s, left});
                ++onEdge;
            }
            runStart.reset();
        };
        for (std::int64_t j = 0; j <= n; ++j) {
            const double s = total * double(j) / double(n);
            if (sections.inside(edge.point(s))) {
                // A run goes from its first to its last sample in material, so it can fall short
                // of the real border by up to one sample distance at each end.
                if (!runStart) runStart = s;
                runEnd = s;
            } else {
                closeRun();
            }
        }
        // Material that reaches the end of the edge leaves a run open after the loop.
        closeRun();
    }

    using Change = JointSplitSettings::LockOverride::Change;
    // Changes apply one after another to the current list, so a later one can move, flip or remove
    // a lock that an earlier one added or moved.
    for (const auto& change : settings.overrides) {
        if (change.edge < 0 || std::size_t(change.edge) >= edges.size() || !std::isfinite(change.at) ||
            (change.change.is<Change::MoveTo>() && !std::isfinite(change.change.get<Change::MoveTo>().to))) {
            // Hand changes that point nowhere, or at no number, are reported and change nothing.
            ++result.unmatched;
            continue;
        }
        const double edgeLength = edges[std::size_t(change.edge)].length();
        if (change.change.is<Change::Add>()) {
            // The share is not clamped here, unlike in a move; a spot beyond the edge is left for
            // placeLock to mark. Alternate counts as left.
            spots.push_back(
                {change.edge, change.at * edgeLength, settings.tabSide != JointSplitSettings::TabSide::right});
            continue;
        }
        std::optional<std::size_t> nearest;
        double nearestGap = std::numeric_limits<double>::infinity();
        for (std::size_t i = 0; i < spots.size(); ++i)
            if (spots[i].edge == change.edge) {
                // Gaps are shares of the edge's length: on a 200 mm edge a match must lie within 4
                // mm. An equal gap keeps the earlier lock in the list.
                if (const double gap = std::fabs(spots[i].s / edgeLength - change.at); gap < nearestGap)
                    nearest = i, nearestGap = gap;
            }
        if (!nearest || !(nearestGap < matchShare)) {
            ++result.unmatched;
            continue;
        }
        if (change.change.is<Change::MoveTo>())
            spots[*nearest].s = std::clamp(change.change.get<Change::MoveTo>().to, 0.0, 1.0) * edgeLength;
        else if (change.change.is<Change::Flip>())
            spots[*nearest].tabLeft = !spots[*nearest].tabLeft;
        else
            spots.erase(spots.begin() + std::ptrdiff_t(*nearest));
    }
    // Order decides who wins in lockList, where the earlier of two locks that are too close is
    // kept.
    std::stable_sort(spots.begin(), spots.end(),
                     [](const Spot& a, const Spot& b) { return a.edge != b.edge ? a.edge < b.edge : a.s < b.s; });
    return result;
}

// Yields nothing only when the shape has no segments. A lock that does not fit is still built in
// full, with the reason in problem.
std::optional<Placed> placeLock(int edge, bool tabLeft, const Polyline& polyline, const JointSplitSettings& settings,
                                double s) {
    const auto tab = shape(settings.lock, settings.size, settings.cornerRound);
    if (tab.segments.empty()) return std::nullopt;
    const double total = polyline.length();
    double o = tab.halfSpan;
    // On a bent edge the straight chord is shorter than the arc length it spans, so o is scaled
    // until the chord nears the lock's base width. With halfSpan 3 and a chord of 5, o becomes 3 *
    // 6 / 5 = 3.6; a chord of 6 leaves it at 3.
    for (int round = 0; round < chordRounds; ++round) {
        const double chord = distance(polyline.point(s - o), polyline.point(s + o));
        if (chord <= tinyChord) break;
        o *= 2 * tab.halfSpan / chord;
    }
    const Vec2 a = polyline.point(s - o), b = polyline.point(s + o);
    const Vec2 u = b - a;
    // Coinciding ends give no chord direction, so the edge's own direction at s stands in.
    const Vec2 x = length(u) < tinyChord ? polyline.direction(s) : normalize(u);
    // For x = (1,0) a left tab points along (0,-1) and the other along (0,1). The left pair is the
    // mirrored one for which placed reverses arcs.
    const Vec2 y = tabLeft ? Vec2{x.y, -x.x} : Vec2{-x.y, x.x};
    Placed lock{{edge, s, tabLeft}, {}, {}, s - o, s + o, (a + b) / 2, x, y, std::nullopt};
    // point clamps to the edge's ends, so an overrun shows only in s - o and s + o, not in a and
    // b.
    if (s - o < -endSlack || s + o > total + endSlack)
        lock.problem = "This lock runs past the end of its edge.";
    else if (polyline.turning(std::max(0.0, s - settings.size), std::min(total, s + settings.size)) > sharpestBend)
        lock.problem = "The line bends too sharply here for a lock of this size.";
    for (const auto& segment : tab.segments) lock.segments.push_back(placed(segment, lock.origin, x, y));
    lock.points = sampledOutline(lock.segments);
    return lock;
}

bool fitsMaterial(const Placed& lock, const JointSplitSettings& settings, const Sections& sections) {
    const double tab = depth(settings.lock, settings.size), wall = settings.minWall;
    const Vec2 middle = lock.origin + lock.y * (tab / 2);
    std::vector<Vec2> tests{middle};
    for (std::size_t i = 0; i + 1 < lock.points.size(); ++i) {
        const Vec2 d = lock.points[i + 1] - lock.points[i];
        if (length(d) <= apartPair) continue;
        const Vec2 normal = Vec2{-d.y, d.x} / length(d), mid = (lock.points[i] + lock.points[i + 1]) / 2;
        // Testing both sides asks for a wall inside the tab as well as outside, and makes the
        // outline's direction irrelevant.
        tests.push_back(mid + normal * wall);
        tests.push_back(mid - normal * wall);
    }
    // Size 10 and wall 2 give reach 7 and step 1.75, so nine offsets from -7 to 7. One row lies a
    // wall behind the base, the other a wall past the tab's depth.
    const double reach = wall + settings.size / 2, step = std::max(narrowestStep, reach / 4);
    for (int i = 0;; ++i) {
        const double o = -reach + step * i;
        if (!(o <= reach)) break;
        tests.push_back(lock.origin + lock.x * o - lock.y * wall);
        tests.push_back(lock.origin + lock.x * o + lock.y * (wall + tab));
    }
    for (std::size_t j = 0; j < sections.triangles.size(); ++j) {
        // A section with material at neither the tab's middle nor its base has no say in this
        // lock; one with material at either must contain every test point.
        if (!sections.contains(j, middle) && !sections.contains(j, lock.origin)) continue;
        for (const Vec2& p : tests)
            if (!sections.contains(j, p)) return false;
    }
    return true;
}

bool tooClose(const Placed& a, const Placed& b, double minWall) {
    if (a.points.empty() || b.points.empty()) return false;
    const auto reach = [](const Placed& lock) {
        double r = 0;
        for (const Vec2& p : lock.points) r = std::max(r, distance(p, lock.origin));
        return r;
    };
    // Each outline lies within a circle of its reach around its origin, so locks this far apart
    // keep minWall and the pair loop can be skipped.
    if (distance(a.origin, b.origin) >= minWall + reach(a) + reach(b)) return false;
    auto pa = a.points, pb = b.points;
    // The outlines are open at the base; repeating the first point adds that side.
    pa.push_back(pa.front());
    pb.push_back(pb.front());
    for (std::size_t i = 0; i + 1 < pa.size(); ++i)
        for (std::size_t j = 0; j + 1 < pb.size(); ++j) {
            const Vec2 p = pa[i], p2 = pa[i + 1], q = pb[j], q2 = pb[j + 1];
            const Vec2 d1 = p2 - p, d2 = q2 - q;
            const double den = cross(d1, d2);
            if (std::fabs(den) > parallel) {
                // Crossing segments need their own test because their ends can be far apart: two
                // 10 mm segments crossing at right angles in their middles have a gap of 5 below.
                const double t = cross(q - p, d2) / den, u = cross(q - p, d1) / den;
                if (t >= -onSegment && t <= 1 + onSegment && u >= -onSegment && u <= 1 + onSegment) {
                    if (minWall > 0) return true;
                    continue;
                }
            }
            // Segments that do not cross are closest at an end of one of them, so these four
            // distances are enough.
            const double gap = std::min({segmentDistance(p, q, q2), segmentDistance(p2, q, q2),
                                         segmentDistance(q, p, p2), segmentDistance(q2, p, p2)});
            if (minWall > gap) return true;
        }
    return false;
}

LockList lockList(const JointSplitSettings& settings, const std::vector<Polyline>& edges, const Sections& sections) {
    LockList list;
    const auto spots = placeSpots(settings, edges, sections);
    for (const auto& spot : spots.spots) {
        auto lock = placeLock(spot.edge, spot.tabLeft, edges[std::size_t(spot.edge)], settings, spot.s);
        if (!lock) continue;
        // Each check is skipped once a problem is set, so the first reason found is the one kept.
        if (!lock->problem && !fitsMaterial(*lock, settings, sections))
            lock->problem = "Too close to the outline, a hole or a corner for a lock of this size.";
        // Only accepted locks block later ones. A refused lock stays in the list with its problem
        // but takes up no room.
        for (std::size_t i = 0; i < list.locks.size() && !lock->problem; ++i)
            if (!list.locks[i].problem && tooClose(*lock, list.locks[i], settings.minWall))
                lock->problem = "Too close to another lock.";
        list.locks.push_back(std::move(*lock));
    }
    std::vector<int> tried(edges.size(), 0), accepted(edges.size(), 0);
    for (const auto& lock : list.locks) {
        ++tried[std::size_t(lock.spot.edge)];
        if (!lock.problem) ++accepted[std::size_t(lock.spot.edge)];
    }
    // An edge is named only when it had spots and all were refused; one that got no spots adds no
    // warning.
    for (std::size_t e = 0; e < edges.size(); ++e)
        if (tried[e] > 0 && accepted[e] == 0)
            list.warnings.push_back("Edge " + std::to_string(e + 1) +
                                    " is too short or too thin for a lock of this size.");
    if (spots.unmatched == 1)
        list.warnings.push_back("One lock change no longer matches the cut and was left out.");
    else if (spots.unmatched > 1)
        list.warnings.push_back(std::to_string(spots.unmatched) +
                                " lock changes no longer match the cut and were left out.");
    return list;
}

} // namespace TolvaCore::JointSplit
