// Cut edges of joint splits: sketch curves run out past the body and divided where they cross,
// with the arc-length operations that lock placement works in.
#include "core/print/JointSplitInternal.h"

#include "core/model/BuildFailure.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace TolvaCore::JointSplit {

namespace {
constexpr double repeatTolerance = 1e-7;
/// Curve ends this close count as meeting; crossings this close to each other or an end do not divide.
constexpr double touching = 1e-4;
// The first limit is compared with a raw cross product, so its effect depends on segment lengths;
// the second is slack on the 0 to 1 position along a segment, not a distance.
constexpr double parallel = 1e-12, onSegment = 1e-9, insideSlack = 1e-9;
constexpr double shortPair = 1e-9;
/// Rays run this far past the box they extend to, mm.
constexpr double pastBox = 1;

// An empty list stays at infinity and so never counts as touching; a lone point forms no segment
// and is measured directly.
double curveDistance(Vec2 p, const std::vector<Vec2>& points) {
    double best = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i + 1 < points.size(); ++i)
        best = std::min(best, segmentDistance(p, points[i], points[i + 1]));
    if (points.size() == 1) best = distance(p, points[0]);
    return best;
}

// A point on the border counts as outside, so an end that already reaches the box is not extended
// again.
bool strictlyInside(Vec2 p, Vec2 min, Vec2 max) {
    return p.x > min.x + insideSlack && p.x < max.x - insideSlack && p.y > min.y + insideSlack &&
           p.y < max.y - insideSlack;
}
} // namespace

// Projects p onto the line and clamps to the segment's ends. Equal ends give t = 0, the distance
// to a, instead of a division by zero.
double segmentDistance(Vec2 p, Vec2 a, Vec2 b) {
    const Vec2 ab = b - a;
    const double l2 = lengthSquared(ab);
    const double t = l2 > 0 ? std::clamp(dot(p - a, ab) / l2, 0.0, 1.0) : 0.0;
    return distance(p, a + ab * t);
}

// lengths[i] is the arc length from the start to points[i], so (0,0), (3,0), (3,4) gives 0, 3, 7.
// The leading 0 keeps lengths non-empty even without points, which locate relies on.
Polyline Polyline::make(std::vector<Vec2> points) {
    Polyline line{std::move(points), {0}};
    for (std::size_t i = 1; i < line.points.size(); ++i)
        line.lengths.push_back(line.lengths.back() + distance(line.points[i - 1], line.points[i]));
    return line;
}

// Binary search for the segment that holds s and the share of it already passed. With lengths 0,
// 3, 7, s = 5 gives segment 1 and 0.5, and s = 7 stays on segment 1 with share 1. The index plus
// one is a valid point only when there are two or more points, so callers test that first.
std::pair<std::size_t, double> Polyline::locate(double s) const {
    s = std::clamp(s, 0.0, length());
    std::size_t lo = 0, hi = lengths.size() - 1;
    while (hi - lo >= 2) {
        const std::size_t m = (lo + hi) / 2;
        (lengths[m] <= s ? lo : hi) = m;
    }
    const double span = lengths[hi] - lengths[lo];
    return {lo, span > 0 ? (s - lengths[lo]) / span : 0.0};
}

Vec2 Polyline::point(double s) const {
    if (points.empty()) return {};
    if (points.size() == 1) return points[0];
    const auto [i, t] = locate(s);
    return points[i] + (points[i + 1] - points[i]) * t;
}

Vec2 Polyline::direction(double s) const {
    if (points.size() < 2) return {1, 0};
    const std::size_t i = locate(s).first;
    const Vec2 d = points[i + 1] - points[i];
    return TolvaKernel::length(d) > 0 ? normalize(d) : Vec2{1, 0};
}

// Expects a <= b. Corners ia + 1 to ib lie between the two ends; when b falls exactly on a corner
// it is added twice, and withoutRepeats drops the copy.
std::vector<Vec2> Polyline::piece(double a, double b) const {
    std::vector<Vec2> result{point(a)};
    if (points.size() >= 2) {
        const std::size_t ia = locate(a).first, ib = locate(b).first;
        for (std::size_t k = ia + 1; k <= ib; ++k) result.push_back(points[k]);
    }
    result.push_back(point(b));
    return withoutRepeats(result, repeatTolerance);
}

// Sums absolute turns, so an S-bend does not cancel out. On (0,0), (3,0), (3,4), going from 1 to 5
// passes one corner and gives pi / 2.
double Polyline::turning(double a, double b) const {
    if (points.size() < 2) return 0;
    const std::size_t ia = locate(a).first, ib = locate(b).first;
    double total = 0;
    for (std::size_t k = ia + 1; k <= ib && k + 1 < points.size(); ++k) {
        const Vec2 d1 = points[k] - points[k - 1], d2 = points[k + 1] - points[k];
        if (TolvaKernel::length(d1) > 0 && TolvaKernel::length(d2) > 0)
            total += std::fabs(std::atan2(cross(d1, d2), dot(d1, d2)));
    }
    return total;
}

std::vector<Segment> lineSegments(const std::vector<Vec2>& points) {
    std::vector<Segment> lines;
    for (std::size_t i = 1; i < points.size(); ++i)
        if (distance(points[i - 1], points[i]) > shortPair) lines.push_back(Segment::line(points[i - 1], points[i]));
    return lines;
}

// Takes the smallest positive step to the four widened side lines. From (5,5) along (1,0) in a box
// from 0 to 10, the sides at -1 and 11 give -6 and 6, so the ray ends at (11,5). A zero direction
// returns p.
Vec2 extendToBox(Vec2 p, Vec2 d, Vec2 min, Vec2 max) {
    const Vec2 lo = min - Vec2{pastBox, pastBox}, hi = max + Vec2{pastBox, pastBox};
    double best = std::numeric_limits<double>::infinity();
    for (int axis = 0; axis < 2; ++axis) {
        const double da = axis == 0 ? d.x : d.y, pa = axis == 0 ? p.x : p.y;
        if (std::fabs(da) <= parallel) continue;
        for (const double side : {axis == 0 ? lo.x : lo.y, axis == 0 ? hi.x : hi.y})
            if (const double t = (side - pa) / da; t > 0) best = std::min(best, t);
    }
    return std::isfinite(best) ? p + d * best : p;
}

std::vector<Polyline> prepareEdges(std::vector<Curve> curves, bool extendOpenEnds, const Rect& inner,
                                   const Rect& outer) {
    for (auto& curve : curves) curve.points = withoutRepeats(curve.points, repeatTolerance);
    std::erase_if(curves, [](const Curve& c) { return c.points.size() < 2; });

    for (std::size_t c = 0; c < curves.size(); ++c) {
        if (distance(curves[c].points.front(), curves[c].points.back()) <= touching) continue;
        for (const bool atEnd : {false, true}) {
            auto& points = curves[c].points;
            const Vec2 end = atEnd ? points.back() : points.front();
            const Vec2 neighbour = atEnd ? points[points.size() - 2] : points[1];
            bool onOther = false;
            // An end resting on another curve is a junction and stays where it is. Earlier curves
            // are already extended when later ends are tested.
            for (std::size_t o = 0; o < curves.size() && !onOther; ++o)
                onOther = o != c && curveDistance(end, curves[o].points) <= touching;
            if (onOther || !strictlyInside(end, outer.min, outer.max)) continue;
            // With extension off, only ends within inner are refused; an end between inner and
            // outer still runs on.
            if (!extendOpenEnds && strictlyInside(end, inner.min, inner.max))
                throw BuildFailure("Curve " + std::to_string(curves[c].number) +
                                   " ends inside the body. Extend it to the edge or turn on Extend open ends.");
            // Repeats were removed above, so end and neighbour differ and the direction can be
            // normalized.
            const Vec2 extended = extendToBox(end, normalize(end - neighbour), outer.min, outer.max);
            if (atEnd)
                points.push_back(extended);
            else
                points.insert(points.begin(), extended);
        }
    }

    std::vector<Polyline> lines;
    std::vector<Rect> boxes;
    for (const auto& curve : curves) {
        lines.push_back(Polyline::make(curve.points));
        Rect box{curve.points[0], curve.points[0]};
        for (const Vec2& p : curve.points)
            box = {{std::min(box.min.x, p.x), std::min(box.min.y, p.y)},
                   {std::max(box.max.x, p.x), std::max(box.max.y, p.y)}};
        boxes.push_back(box);
    }
    std::vector<std::vector<double>> crossings(lines.size());
    for (std::size_t r = 0; r < lines.size(); ++r)
        for (std::size_t k = r + 1; k < lines.size(); ++k) {
            const Rect &a = boxes[r], &b = boxes[k];
            // The overlap is negative when there is a gap. An axis-parallel line has a box of zero
            // width and an overlap of 0, so the limit sits just below zero to let it through.
            if (std::min(a.max.x, b.max.x) - std::max(a.min.x, b.min.x) <= -touching ||
                std::min(a.max.y, b.max.y) - std::max(a.min.y, b.min.y) <= -touching)
                continue;
            const auto& p = lines[r].points;
            const auto& q = lines[k].points;
            for (std::size_t i = 0; i + 1 < p.size(); ++i)
                for (std::size_t j = 0; j + 1 < q.size(); ++j) {
                    const Vec2 d1 = p[i + 1] - p[i], d2 = q[j + 1] - q[j];
                    const double den = cross(d1, d2);
                    if (std::fabs(den) <= parallel) continue;
                    // Solves p[i] + d1 * t = q[j] + d2 * u. For (0,0) to (10,0) and (4,-2) to
                    // (4,2), den is 40, t = 16 / 40 = 0.4 and u = 20 / 40 = 0.5, so the crossing
                    // lies 4 along the first segment and 2 along the second.
                    double t = cross(q[j] - p[i], d2) / den, u = cross(q[j] - p[i], d1) / den;
                    if (t < -onSegment || t > 1 + onSegment || u < -onSegment || u > 1 + onSegment) continue;
                    t = std::clamp(t, 0.0, 1.0), u = std::clamp(u, 0.0, 1.0);
                    crossings[r].push_back(lines[r].lengths[i] + t * length(d1));
                    crossings[k].push_back(lines[k].lengths[j] + u * length(d2));
                }
        }

    std::vector<Polyline> edges;
    for (std::size_t c = 0; c < lines.size(); ++c) {
        const double total = lines[c].length();
        auto& at = crossings[c];
        std::sort(at.begin(), at.end());
        std::vector<double> breaks{0};
        // A crossing at a corner can be found once for each adjoining segment, so near-equal
        // values are merged here. With total 10, crossings 4, 4 and 9.99995 leave breaks 0, 4, 10
        // and two edges.
        for (const double s : at)
            if (s > touching && s < total - touching && (breaks.size() == 1 || s - breaks.back() > touching))
                breaks.push_back(s);
        breaks.push_back(total);
        for (std::size_t i = 0; i + 1 < breaks.size(); ++i)
            if (breaks[i + 1] - breaks[i] > touching)
                edges.push_back(Polyline::make(lines[c].piece(breaks[i], breaks[i + 1])));
    }
    return edges;
}

} // namespace TolvaCore::JointSplit
