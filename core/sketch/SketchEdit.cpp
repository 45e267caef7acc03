/*
 * Trims, offsets and fillets sketch entities, returning new values and leaving the input
 * untouched. `trim` reduces the other entities to cutters, collects where they cross the target,
 * and keeps what lies outside the two cuts nearest the pick. `offset` resizes circles and ellipses
 * directly, but first links lines and arcs into chains so that shifted neighbours can be joined
 * again. `fillet` shortens two lines at a corner and adds a tangent arc. Angles are in radians and
 * compared after `norm`, and small tolerances absorb rounding throughout.
 */
#include "core/sketch/SketchEdit.h"

#include <algorithm>
#include <optional>
#include <cmath>
#include <deque>
#include <numbers>

namespace TolvaCore::SketchEdit {

using TolvaKernel::Vec2;
using Geometry = SketchEntity::Geometry;

namespace {

constexpr double twoPi = 2 * std::numbers::pi;

// Brings an angle into the range from 0 to a full turn. `fmod` keeps the sign of its input, so a
// negative remainder is lifted: -90 degrees becomes 270.
double norm(double x) {
    const double r = std::fmod(x, twoPi);
    return r < 0 ? r + twoPi : r;
}

double angleAbout(Vec2 p, Vec2 c) { return std::atan2(p.y - c.y, p.x - c.x); }

Vec2 onCircle(Vec2 c, double r, double angle) { return c + Vec2{std::cos(angle), std::sin(angle)} * r; }

// Tests the direction of `x` only, not its distance, so callers pass points that already lie on
// the arc's circle. Position and sweep are both measured from the arc's start in its own
// direction.
bool onArc(const Geometry::Arc& arc, Vec2 x) {
    const double s = angleAbout(arc.from, arc.center), e = angleAbout(arc.to, arc.center);
    const double p = angleAbout(x, arc.center);
    const double sweep = arc.ccw ? norm(e - s) : norm(s - e);
    const double position = arc.ccw ? norm(p - s) : norm(s - p);
    // A point a rounding error before the start has a position of almost a full turn; the second
    // test still accepts it.
    return position <= sweep + 1e-9 || twoPi - position < 1e-9;
}

// The infinite line through a and b against the circle (c, r).
std::vector<Vec2> lineCircle(Vec2 a, Vec2 b, Vec2 c, double r) {
    const Vec2 d = b - a, e = a - c;
    // Putting a + d·t into the circle's equation gives A·t² + B·t + C = 0. For a line from (-2,0)
    // to (2,0) and the unit circle at the origin, A is 16, B is -16 and C is 3, so t is 0.25 and
    // 0.75 and the points are (-1,0) and (1,0).
    const double A = dot(d, d), B = 2 * dot(d, e), C = dot(e, e) - r * r;
    if (!(A > 0)) return {};
    const double disc = B * B - 4 * A * C;
    // A slightly negative discriminant still counts as touching; it is then raised to 0 before the
    // root, and a tangent line yields one point rather than two equal ones.
    if (disc < -1e-12) return {};
    const double s = std::sqrt(std::fmax(disc, 0));
    if (s < 1e-12) return {a + d * (-B / (2 * A))};
    return {a + d * ((-B - s) / (2 * A)), a + d * ((-B + s) / (2 * A))};
}

std::vector<Vec2> circleCircle(Vec2 c1, double r1, Vec2 c2, double r2) {
    const double D = distance(c1, c2);
    // Circles with the same centre, too far apart, or one inside the other give nothing. The
    // negated form also rejects NaN.
    if (!(D > 1e-12 && D <= r1 + r2 + 1e-9 && D >= std::fabs(r1 - r2) - 1e-9)) return {};
    // `k` is the distance from c1 along the line of centres to the common chord, and `h` is half
    // that chord. With both radii 5 and centres 8 apart, `k` is 4 and `h` is 3.
    const double k = (r1 * r1 - r2 * r2 + D * D) / (2 * D);
    const double h = std::sqrt(std::fmax(r1 * r1 - k * k, 0));
    const Vec2 base = c1 + (c2 - c1) * (k / D);
    if (h < 1e-12) return {base};
    const Vec2 n = Vec2{-(c2 - c1).y, (c2 - c1).x} / D;
    return {base + n * h, base - n * h};
}

// The margin lets a cutter that ends exactly on the target count as crossing it despite rounding.
bool withinUnit(double t) { return t >= -1e-9 && t <= 1 + 1e-9; }

// A cutter reduced to straight pieces and circles (an arc is its circle plus its sweep test).
struct Cutter {
    std::vector<std::pair<Vec2, Vec2>> segments;
    struct Circle {
        Vec2 center;
        double radius;
        // When set, a crossing with the full circle counts only if `onArc` accepts it.
        std::optional<Geometry::Arc> arc;
    };
    std::vector<Circle> circles;
};

// Kinds other than points, lines, circles and arcs are replaced by their polylines, so cuts made
// by them lie on the chords and not exactly on the curve.
Cutter cutterOf(const Geometry& g) {
    Cutter cutter;
    if (g.is<Geometry::Point>()) return cutter;
    if (const auto* l = std::get_if<Geometry::Line>(&g.value))
        cutter.segments.push_back({l->a, l->b});
    else if (const auto* c = std::get_if<Geometry::Circle>(&g.value))
        cutter.circles.push_back({c->center, c->radius, std::nullopt});
    else if (const auto* a = std::get_if<Geometry::Arc>(&g.value))
        cutter.circles.push_back({a->center, distance(a->from, a->center), *a});
    else
        for (const auto& line : g.polylines(72))
            for (size_t i = 0; i + 1 < line.size(); ++i) cutter.segments.push_back({line[i], line[i + 1]});
    return cutter;
}

// Finds where the cutter meets a line, circle or arc. Other targets get no points, which makes
// `trim` remove them whole.
std::vector<Vec2> crossings(const Geometry& target, const Cutter& cutter) {
    std::vector<Vec2> points;
    if (const auto* l = std::get_if<Geometry::Line>(&target.value)) {
        const Vec2 a = l->a, W = l->b - l->a;
        for (const auto& [p, q] : cutter.segments) {
            const Vec2 V = q - p;
            const double c = cross(W, V);
            // Parallel lines have no single crossing; overlapping ones are skipped here too.
            if (std::fabs(c) <= 1e-12) continue;
            const double t = cross(p - a, V) / c, u = cross(p - a, W) / c;
            if (withinUnit(t) && withinUnit(u)) points.push_back(a + W * t);
        }
        const double w2 = dot(W, W);
        for (const auto& circle : cutter.circles)
            for (Vec2 x : lineCircle(a, l->b, circle.center, circle.radius)) {
                // `lineCircle` works on the infinite line and the full circle, so the hit must
                // still be checked against the arc's sweep and the line's extent.
                if (circle.arc && !onArc(*circle.arc, x)) continue;
                if (w2 > 0 && withinUnit(dot(x - a, W) / w2)) points.push_back(x);
            }
        return points;
    }
    const auto* circleTarget = std::get_if<Geometry::Circle>(&target.value);
    const auto* arcTarget = std::get_if<Geometry::Arc>(&target.value);
    if (!circleTarget && !arcTarget) return points;
    const Vec2 C = circleTarget ? circleTarget->center : arcTarget->center;
    const double r = circleTarget ? circleTarget->radius : distance(arcTarget->from, arcTarget->center);
    for (const auto& [p, q] : cutter.segments) {
        const double len2 = dot(q - p, q - p);
        if (!(len2 > 0)) continue;
        for (Vec2 x : lineCircle(p, q, C, r))
            if (withinUnit(dot(x - p, q - p) / len2) && (!arcTarget || onArc(*arcTarget, x))) points.push_back(x);
    }
    for (const auto& circle : cutter.circles)
        for (Vec2 x : circleCircle(C, r, circle.center, circle.radius))
            if ((!circle.arc || onArc(*circle.arc, x)) && (!arcTarget || onArc(*arcTarget, x))) points.push_back(x);
    return points;
}

// Of the source entity, only the construction flag is carried over to the new one.
SketchEntity piece(Geometry g, bool construction) {
    SketchEntity e = SketchEntity::make(std::move(g));
    e.construction = construction;
    return e;
}

// Returns what remains of the target once the stretch around `pick`, up to the nearest cut on
// either side, is gone. On a line from (0,0) to (10,0) with cuts at x = 2, 5 and 8 and a pick at x
// = 6, the parts 0 to 5 and 8 to 10 remain. A side without a cut is removed up to its end, so a
// line or arc without cuts leaves nothing.
std::vector<SketchEntity> trimmedPieces(const SketchEntity& target, const std::vector<Vec2>& cuts, Vec2 pick,
                                        bool& pickOffArc) {
    std::vector<SketchEntity> pieces;
    const bool flag = target.construction;
    if (const auto* l = std::get_if<Geometry::Line>(&target.geometry.value)) {
        const Vec2 W = l->b - l->a;
        const double w2 = dot(W, W);
        const double s = dot(pick - l->a, W) / std::fmax(w2, 1e-18);
        std::optional<double> lower, upper;
        if (w2 > 0)
            for (Vec2 x : cuts) {
                const double t = dot(x - l->a, W) / w2;
                // Cuts at the ends are ignored, as where a neighbour meets the line at a corner;
                // they would leave pieces of no length.
                if (!(t > 1e-9 && t < 0.999999999)) continue;
                if (t < s && (!lower || t > *lower)) lower = t;
                if (t > s && (!upper || t < *upper)) upper = t;
            }
        if (lower) pieces.push_back(piece({Geometry::Line{l->a, l->a + W * *lower}}, flag));
        if (upper) pieces.push_back(piece({Geometry::Line{l->a + W * *upper, l->b}}, flag));
    } else if (const auto* c = std::get_if<Geometry::Circle>(&target.geometry.value)) {
        std::vector<double> angles;
        for (Vec2 x : cuts) angles.push_back(angleAbout(x, c->center));
        std::sort(angles.begin(), angles.end());
        std::vector<double> kept;
        for (double a : angles)
            if (kept.empty() || a > kept.back() + 1e-9) kept.push_back(a);
        // One cut cannot bound a stretch of a closed circle, so with fewer than two the circle is
        // removed whole.
        if (kept.size() < 2) return pieces;
        const double q = angleAbout(pick, c->center);
        // `alpha` becomes the first cut counter-clockwise from the pick and `beta` the last. With
        // the pick at 0 degrees and cuts at 30, 90 and 170, the arc from 30 to 170 is kept and the
        // stretch through 0 goes.
        double alpha = kept[0], beta = kept[0];
        for (double a : kept) {
            if (norm(a - q) < norm(alpha - q)) alpha = a;
            if (norm(a - q) > norm(beta - q)) beta = a;
        }
        pieces.push_back(piece({Geometry::Arc{c->center, onCircle(c->center, c->radius, alpha),
                                              onCircle(c->center, c->radius, beta), true}},
                               flag));
    } else if (const auto* arc = std::get_if<Geometry::Arc>(&target.geometry.value)) {
        const Vec2 C = arc->center;
        const double r = distance(arc->from, C);
        const double s = angleAbout(arc->from, C), e = angleAbout(arc->to, C);
        const double sweep = arc->ccw ? norm(e - s) : norm(s - e);
        // Maps an angle to its share of the arc, 0 at `from` and 1 at `to`, whichever way the arc
        // runs. An angle outside the sweep is absent, but one just before the start counts as 0.
        auto fraction = [&](double x) -> std::optional<double> {
            const double position = arc->ccw ? norm(x - s) : norm(s - x);
            if (position <= sweep + 1e-9) return sweep == 0 ? 0 : std::fmin(position / sweep, 1);
            if (twoPi - position < 1e-9) return 0.0;
            return std::nullopt;
        };
        const auto f = fraction(angleAbout(pick, C));
        if (!f) {
            // An empty result alone would mean that the target is to be removed, so a pick outside
            // the sweep is reported separately and `trim` then changes nothing.
            pickOffArc = true;
            return pieces;
        }
        auto fullTurnIfZero = [](double x) {
            const double n = norm(x);
            return n == 0 ? twoPi : n;
        };
        // The sign turns a share back into an angle for both directions: on a clockwise arc from
        // 90 to 0 degrees, the share 0.5 gives 90 - 45 = 45.
        const double signedSweep = arc->ccw ? fullTurnIfZero(e - s) : -fullTurnIfZero(s - e);
        std::optional<double> lower, upper;
        for (Vec2 x : cuts) {
            const auto t = fraction(angleAbout(x, C));
            if (!t || !(*t > 1e-9 && *t < 0.999999999)) continue;
            if (*t < *f && (!lower || *t > *lower)) lower = t;
            if (*t > *f && (!upper || *t < *upper)) upper = t;
        }
        if (lower)
            pieces.push_back(
                piece({Geometry::Arc{C, arc->from, onCircle(C, r, s + signedSweep * *lower), arc->ccw}}, flag));
        if (upper)
            pieces.push_back(
                piece({Geometry::Arc{C, onCircle(C, r, s + signedSweep * *upper), arc->to, arc->ccw}}, flag));
    }
    return pieces;
}

// A line or arc of an offset chain, in its chain direction.
struct ChainPiece {
    bool isArc = false;
    // `center` and `ccw` have a meaning only for arcs; `geometry` ignores them for lines.
    Vec2 start, end, center;
    bool ccw = true;

    ChainPiece reversed() const { return {isArc, end, start, center, !ccw}; }
    Geometry geometry() const {
        if (isArc) return {Geometry::Arc{center, start, end, ccw}};
        return {Geometry::Line{start, end}};
    }
};

// Links pieces whose ends lie within 1e-6 of each other, starting from the first one left in the
// pool and growing at both ends until nothing fits. Pieces that run the other way are reversed, so
// the first piece sets the direction of the chain. Where several could attach, the earliest in the
// pool wins.
std::vector<std::deque<ChainPiece>> chains(std::vector<ChainPiece> pool) {
    std::vector<std::deque<ChainPiece>> out;
    auto near = [](Vec2 a, Vec2 b) { return distance(a, b) < 1e-6; };
    while (!pool.empty()) {
        std::deque<ChainPiece> chain{pool.front()};
        pool.erase(pool.begin());
        for (bool attached = true; attached;) {
            attached = false;
            for (auto it = pool.begin(); it != pool.end(); ++it) {
                const Vec2 head = chain.front().start, tail = chain.back().end;
                if (near(it->start, tail))
                    chain.push_back(*it);
                else if (near(it->end, tail))
                    chain.push_back(it->reversed());
                else if (near(it->end, head))
                    chain.push_front(*it);
                else if (near(it->start, head))
                    chain.push_front(it->reversed());
                else
                    continue;
                pool.erase(it);
                attached = true;
                // The erase invalidates the iterator and the chain has a new end, so the scan
                // starts over.
                break;
            }
        }
        out.push_back(std::move(chain));
    }
    return out;
}

// Shifts an open chain by `d` to the left of its direction, or to the right when negative. A
// closed chain grows with a positive `d`, whichever way it runs.
std::vector<SketchEntity> offsetChain(const std::deque<ChainPiece>& chain, double d) {
    const bool closed = chain.size() >= 2 && distance(chain.front().start, chain.back().end) < 1e-6;
    if (closed) {
        std::vector<Vec2> points;
        for (const ChainPiece& p : chain) {
            const auto part = p.geometry().polyline(72);
            points.insert(points.end(), part.begin(), part.end());
        }
        // The area is summed over sampled points rather than corners, because two half circles
        // have corners that enclose nothing. A positive sum means counter-clockwise, where left is
        // inside, so `d` is negated to point outwards.
        double twiceArea = 0;
        for (size_t k = 0; k < points.size(); ++k) twiceArea += cross(points[k], points[(k + 1) % points.size()]);
        if (twiceArea > 0) d = -d;
    }
    // Offset pieces remember the chain piece they came from: its start is the corner a join
    // falls back to when choosing among candidates.
    struct Offset {
        ChainPiece piece;
        Vec2 corner;
        double radius = 0;
    };
    std::vector<Offset> pieces;
    for (const ChainPiece& p : chain) {
        if (!p.isArc) {
            const Vec2 along = p.end - p.start;
            const double len = length(along);
            if (!(len > 0)) continue; // no normal: a zero-length line gives nothing
            const Vec2 n = Vec2{-along.y, along.x} / len;
            pieces.push_back({{false, p.start + n * d, p.end + n * d, {}, true}, p.start});
        } else {
            const double r = distance(p.start, p.center);
            // Left of a counter-clockwise arc is towards its centre. With radius 10 and `d` 2,
            // such an arc shrinks to 8 and a clockwise one grows to 12.
            const double r2 = p.ccw ? r - d : r + d;
            // An arc that shrinks to nothing is dropped, and its neighbours are then joined to
            // each other directly.
            if (!(r > 0) || !(r2 > 1e-9)) continue;
            pieces.push_back({{true, p.center + (p.start - p.center) * (r2 / r),
                               p.center + (p.end - p.center) * (r2 / r), p.center, p.ccw},
                              p.start,
                              r2});
        }
    }
    if (pieces.empty()) return {};
    // Joined ends are kept apart from the pieces, so that a join computes with the unmoved lines
    // and circles whatever was joined before.
    std::vector<Vec2> starts, ends;
    for (const Offset& o : pieces) {
        starts.push_back(o.piece.start);
        ends.push_back(o.piece.end);
    }
    const size_t k = pieces.size();
    auto join = [&](size_t i, size_t j) {
        // Ends that still meet, as between tangent neighbours, need no join; parallel lines would
        // offer no crossing anyway.
        if (distance(ends[i], starts[j]) < 1e-9) return;
        const Offset &a = pieces[i], &b = pieces[j];
        std::vector<Vec2> candidates;
        // The pieces are extended to infinite lines and full circles here, so a join can lengthen
        // as well as shorten them.
        if (!a.piece.isArc && !b.piece.isArc) {
            const Vec2 da = a.piece.end - a.piece.start, db = b.piece.end - b.piece.start;
            const double c = cross(da, db);
            if (std::fabs(c) > 1e-12)
                candidates.push_back(a.piece.start + da * (cross(b.piece.start - a.piece.start, db) / c));
        } else if (!a.piece.isArc) {
            candidates = lineCircle(a.piece.start, a.piece.end, b.piece.center, b.radius);
        } else if (!b.piece.isArc) {
            candidates = lineCircle(b.piece.start, b.piece.end, a.piece.center, a.radius);
        } else {
            candidates = circleCircle(a.piece.center, a.radius, b.piece.center, b.radius);
        }
        const Vec2 reference = b.corner;
        std::optional<Vec2> best;
        // A line and a circle, or two circles, can meet twice; the crossing nearest the original
        // corner is the one wanted. Without a crossing both ends stay where they are and a gap
        // remains.
        for (Vec2 c : candidates)
            if (!best || distance(c, reference) < distance(*best, reference)) best = c;
        if (best) ends[i] = starts[j] = *best;
    };
    for (size_t i = 0; i + 1 < k; ++i) join(i, i + 1);
    if (closed) join(k - 1, 0);
    std::vector<SketchEntity> out;
    for (size_t i = 0; i < k; ++i) {
        ChainPiece p = pieces[i].piece;
        p.start = starts[i];
        p.end = ends[i];
        out.push_back(SketchEntity::make(p.geometry()));
    }
    return out;
}

} // namespace

// A positive `d` enlarges circles and ellipses, and those that would shrink to nothing are left
// out. Lines and arcs go to `pool` and come out after them, chain by chain. Other kinds, such as
// points, add nothing to the result.
std::vector<SketchEntity> offset(const std::vector<SketchEntity>& entities, double d) {
    std::vector<SketchEntity> out;
    std::vector<ChainPiece> pool;
    for (const SketchEntity& e : entities) {
        if (const auto* c = std::get_if<Geometry::Circle>(&e.geometry.value)) {
            if (c->radius + d > 1e-9)
                out.push_back(piece({Geometry::Circle{c->center, c->radius + d}}, e.construction));
        } else if (const auto* el = std::get_if<Geometry::Ellipse>(&e.geometry.value)) {
            const double major = length(el->major);
            // Both half axes change by `d`, which keeps the result an ellipse; a true parallel
            // curve of an ellipse is not one and agrees with it only at the axis ends.
            if (el->minor + d > 1e-9 && major + d > 1e-9)
                out.push_back(piece({Geometry::Ellipse{el->center, el->major * ((major + d) / major), el->minor + d}},
                                    e.construction));
        } else if (const auto* l = std::get_if<Geometry::Line>(&e.geometry.value)) {
            pool.push_back({false, l->a, l->b, {}, true});
        } else if (const auto* a = std::get_if<Geometry::Arc>(&e.geometry.value)) {
            pool.push_back({true, a->from, a->to, a->center, a->ccw});
        }
    }
    for (const auto& chain : chains(std::move(pool))) {
        auto curves = offsetChain(chain, d);
        out.insert(out.end(), curves.begin(), curves.end());
    }
    return out;
}

// An unknown `id` gives back the sketch unchanged. Construction entities cut the target like any
// others.
Sketch trim(const Sketch& sketch, const UUID& id, Vec2 pick) {
    const auto target =
        std::find_if(sketch.entities.begin(), sketch.entities.end(), [&](const SketchEntity& e) { return e.id == id; });
    if (target == sketch.entities.end()) return sketch;
    std::vector<Vec2> cuts;
    for (const SketchEntity& e : sketch.entities)
        if (e.id != id) {
            const auto points = crossings(target->geometry, cutterOf(e.geometry));
            cuts.insert(cuts.end(), points.begin(), points.end());
        }
    bool pickOffArc = false;
    auto pieces = trimmedPieces(*target, cuts, pick, pickOffArc);
    if (pickOffArc) return sketch;
    Sketch out = sketch;
    const auto at = out.entities.begin() + (target - sketch.entities.begin());
    // `erase` returns the position after the target, so the remaining pieces take its place in the
    // drawing order; with no pieces the target simply disappears.
    out.entities.insert(out.entities.erase(at), pieces.begin(), pieces.end());
    return out;
}

// Needs exactly two lines that are not construction with an end within `tolerance` of `corner`; a
// third one there makes the choice ambiguous and the result absent.
std::optional<Sketch> fillet(const Sketch& sketch, Vec2 corner, double radius, double tolerance) {
    std::vector<std::pair<size_t, bool>> lines; // index, whether the corner is the line's start
    for (size_t i = 0; i < sketch.entities.size(); ++i) {
        const SketchEntity& e = sketch.entities[i];
        const auto* l = std::get_if<Geometry::Line>(&e.geometry.value);
        if (!l || e.construction) continue;
        if (distance(l->a, corner) <= tolerance)
            lines.push_back({i, true});
        else if (distance(l->b, corner) <= tolerance)
            lines.push_back({i, false});
    }
    if (lines.size() != 2 || !(radius > 0)) return std::nullopt;
    Vec2 u[2];
    double len[2];
    for (int k = 0; k < 2; ++k) {
        const auto& l = sketch.entities[lines[k].first].geometry.get<Geometry::Line>();
        const Vec2 far = lines[k].second ? l.b : l.a;
        len[k] = distance(far, corner);
        // The unit vectors point away from the corner, so the angle between them is the inside
        // angle of the corner.
        u[k] = (far - corner) / len[k];
    }
    // Rounding can push the dot product just past 1, where `acos` would give NaN.
    const double theta = std::acos(std::clamp(dot(u[0], u[1]), -1.0, 1.0));
    if (!(theta > 1e-6 && theta < std::numbers::pi - 1e-6)) return std::nullopt;
    // The tangent points lie this far from the corner, and both lines must be longer than that.
    // For a right angle and radius 2, the setback is 2 and the centre is 2.83 from the corner
    // along the bisector.
    const double setback = radius / std::tan(theta / 2);
    if (!(setback < len[0] - 1e-9 && setback < len[1] - 1e-9)) return std::nullopt;
    const Vec2 t1 = corner + u[0] * setback, t2 = corner + u[1] * setback;
    const Vec2 center = corner + normalize(u[0] + u[1]) * (radius / std::sin(theta / 2));
    Sketch out = sketch;
    const Vec2 tangent[2] = {t1, t2};
    for (int k = 0; k < 2; ++k) {
        // The two lines are edited in place, so they keep their other properties and only the end
        // at the corner moves.
        auto& l = std::get<Geometry::Line>(out.entities[lines[k].first].geometry.value);
        (lines[k].second ? l.a : l.b) = tangent[k];
    }
    // The fillet turns less than half a circle, so the sign of the cross product picks the short
    // way from `t1` to `t2`.
    out.entities.push_back(SketchEntity::make({Geometry::Arc{center, t1, t2, cross(t1 - center, t2 - center) > 0}}));
    return out;
}

} // namespace TolvaCore::SketchEdit
