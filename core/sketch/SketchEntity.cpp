/*
 * Turns one stored curve, held as a variant, into the forms other sketch code works with: point
 * lists, kernel segments, closed loops, end points, snap points, mapped copies and JSON. Kernel
 * segments are the middle step for the loops, and closedOutlines samples those loops into points.
 * ownLoops and ends share the cases between them: a curve answers at most one of the two, and
 * Sketch::profiles asks ownLoops first and chains the rest by their ends. A degenerate curve can
 * answer neither and then adds nothing to a profile. The Geometry methods read only the variant
 * and leave it unchanged.
 */
#include "core/sketch/SketchEntity.h"

#include "core/sketch/SegmentSampling.h"
#include "core/sketch/Spline.h"

#include <cmath>
#include <numbers>

namespace TolvaCore {

using TolvaKernel::Segment;
using TolvaKernel::Vec2;
using Geometry = SketchEntity::Geometry;

namespace {

// Largest gap, in sketch units, at which the two ends of a spline still count as one point. It is
// separate from the tolerance passed to Sketch::profiles, which joins the ends of different
// curves.
constexpr double samePoint = 1e-9;
constexpr int outlineSteps = 72;

// Inherits the call operators of several lambdas so that std::visit picks one by the stored type.
// A lambda naming the exact type wins over a generic one, which lets polyline use const auto& for
// the remaining cases.
template <class... F>
struct Overload : F... {
    using F::operator()...;
};
// Lets Overload{...} deduce its base types from the lambdas, whose types cannot be written out.
template <class... F>
Overload(F...) -> Overload<F...>;

// Samples the segments in their given order into one list. Neither order nor direction is repaired
// here, so the segments must already run end to end for the result to trace a connected curve.
std::vector<Vec2> join(const std::vector<Segment>& loop, int count) {
    std::vector<Vec2> points;
    for (const Segment& s : loop) {
        const auto part = sampled(s, count);
        points.insert(points.end(), part.begin(), part.end());
    }
    return points;
}

// The size test comes first, so front and back are not read on an empty list. Three points whose
// first and last coincide are neither closed nor open by these two tests, so such a spline has no
// own loops and no ends.
bool splineClosed(const std::vector<Vec2>& p) { return p.size() >= 4 && distance(p.front(), p.back()) < samePoint; }
bool splineOpen(const std::vector<Vec2>& p) { return p.size() >= 2 && distance(p.front(), p.back()) > samePoint; }

// Each piece holds the four control points of one cubic. This helper stands outside Geometry on
// purpose of lookup: here Spline means the one from Spline.h, while inside the Geometry methods
// the same word means the nested struct with the points.
std::vector<Segment> splineSegments(const std::vector<Vec2>& points) {
    std::vector<Segment> segments;
    for (const auto& piece : Spline::beziers(points))
        segments.push_back(Segment{Segment::Bezier{piece[0], piece[1], piece[2], piece[3]}});
    return segments;
}

} // namespace

// Works together with polylines: the generic case below takes ellipse, spline and text from there,
// and polylines sends the other cases back here. A new variant case must be handled directly in
// one of the two, or they would call each other without end. A Bezier uses a fixed 32 in place of
// n.
std::vector<Vec2> Geometry::polyline(int n) const {
    return std::visit(Overload{
                          [](const Point& g) { return std::vector<Vec2>{g.p}; },
                          [](const Line& g) {
                              return std::vector<Vec2>{g.a, g.b};
                          },
                          [&](const Circle& g) {
                              return sampled(Segment{Segment::Circle{g.center, g.radius}}, n);
                          },
                          [&](const Arc& g) { return arcPoints(g.center, g.from, g.to, g.ccw, n); },
                          [](const Bezier& g) { return bezierPoints(g.p0, g.p1, g.p2, g.p3, 32); },
                          [&](const auto&) {
                              std::vector<Vec2> all;
                              // The lists are put one after another with no mark between them, so
                              // for a text the last point of one glyph loop is followed directly
                              // by the first of the next. Callers that draw separate strokes need
                              // polylines.
                              for (const auto& part : polylines(n)) all.insert(all.end(), part.begin(), part.end());
                              return all;
                          },
                      },
                      value);
}

// Ellipse, spline and text must be answered here and not fall through to polyline, which relies on
// this method for them.
std::vector<std::vector<Vec2>> Geometry::polylines(int n) const {
    if (const auto* g = std::get_if<Ellipse>(&value))
        return {sampled(Segment{Segment::Ellipse{g->center, g->major, g->minor}}, n)};
    if (const auto* g = std::get_if<Spline>(&value)) return {join(splineSegments(g->points), n)};
    if (const auto* g = std::get_if<SketchText>(&value)) {
        std::vector<std::vector<Vec2>> lists;
        // Each contour keeps its own list, so no line is drawn across from one glyph loop to
        // another.
        for (const auto& loop : g->contours()) lists.push_back(join(loop, n));
        return lists;
    }
    return {polyline(n)};
}

// The exact form of the curve, with no sampling. A point has no segments, and a text gives the
// segments of its contours in one flat list, where the borders between loops are lost; ownLoops
// keeps them.
std::vector<Segment> Geometry::segments() const {
    return std::visit(Overload{
                          [](const Point&) { return std::vector<Segment>{}; },
                          [](const Line& g) {
                              return std::vector<Segment>{Segment{Segment::Line{g.a, g.b}}};
                          },
                          [](const Circle& g) {
                              return std::vector<Segment>{Segment{Segment::Circle{g.center, g.radius}}};
                          },
                          [](const Arc& g) {
                              return std::vector<Segment>{Segment{Segment::Arc{g.center, g.from, g.to, g.ccw}}};
                          },
                          [](const Bezier& g) {
                              return std::vector<Segment>{Segment{Segment::Bezier{g.p0, g.p1, g.p2, g.p3}}};
                          },
                          [](const Ellipse& g) {
                              return std::vector<Segment>{Segment{Segment::Ellipse{g.center, g.major, g.minor}}};
                          },
                          [](const Spline& g) { return splineSegments(g.points); },
                          [](const SketchText& g) {
                              std::vector<Segment> all;
                              for (const auto& loop : g.contours()) all.insert(all.end(), loop.begin(), loop.end());
                              return all;
                          },
                      },
                      value);
}

// The size checks keep degenerate shapes out of profiles: a circle of radius 0 or an ellipse with
// a zero axis gives no loop. A text is returned without such a check, so its result is present
// even if it has no contours.
std::optional<std::vector<std::vector<Segment>>> Geometry::ownLoops() const {
    if (const auto* g = std::get_if<Circle>(&value); g && g->radius > 0)
        return std::vector<std::vector<Segment>>{segments()};
    if (const auto* g = std::get_if<Ellipse>(&value); g && g->minor > 0 && length(g->major) > 0)
        return std::vector<std::vector<Segment>>{segments()};
    if (const auto* g = std::get_if<Spline>(&value); g && splineClosed(g->points))
        return std::vector<std::vector<Segment>>{segments()};
    if (const auto* g = std::get_if<SketchText>(&value)) return g->contours();
    return std::nullopt;
}

// Without own loops the result is an empty list, so callers need not tell an open curve from a
// degenerate one.
std::vector<std::vector<Vec2>> Geometry::closedOutlines() const {
    std::vector<std::vector<Vec2>> outlines;
    if (const auto loops = ownLoops())
        for (const auto& loop : *loops) outlines.push_back(join(loop, outlineSteps));
    return outlines;
}

// Gives the stored points, not computed ones. For an arc, `to` only sets a direction, so the
// returned end may lie off the circle through `from`. A Bezier whose p0 and p3 coincide still has
// ends here; Sketch::profiles then finds the same vertex for both and closes it as a chain of one
// curve.
std::optional<std::pair<Vec2, Vec2>> Geometry::ends() const {
    if (const auto* g = std::get_if<Line>(&value)) return std::pair{g->a, g->b};
    if (const auto* g = std::get_if<Arc>(&value)) return std::pair{g->from, g->to};
    if (const auto* g = std::get_if<Bezier>(&value)) return std::pair{g->p0, g->p3};
    if (const auto* g = std::get_if<Spline>(&value); g && splineOpen(g->points))
        return std::pair{g->points.front(), g->points.back()};
    return std::nullopt;
}

std::vector<Vec2> Geometry::snapPoints() const {
    return std::visit(Overload{
                          [](const Point& g) { return std::vector<Vec2>{g.p}; },
                          [](const Line& g) {
                              return std::vector<Vec2>{g.a, g.b, (g.a + g.b) / 2};
                          },
                          [](const Circle& g) { return std::vector<Vec2>{g.center}; },
                          [](const Arc& g) {
                              return std::vector<Vec2>{g.center, g.from, g.to};
                          },
                          [](const Bezier& g) {
                              return std::vector<Vec2>{g.p0, g.p3};
                          },
                          [](const Ellipse& g) {
                              const Vec2 c = g.center, M = g.major;
                              // A quarter turn to the left gives the direction of the minor axis.
                              // With centre (0,0), major (3,0) and minor 2, turned is (0,3), len
                              // is 3 and m is (0,2), so the snap points are the centre, (3,0),
                              // (-3,0), (0,2) and (0,-2).
                              const Vec2 turned{-M.y, M.x};
                              const double len = length(turned);
                              // A zero major axis has no direction to turn, so the test avoids a
                              // division by zero.
                              const Vec2 m = len > 0 ? turned * (g.minor / len) : Vec2{};
                              return std::vector<Vec2>{c, c + M, c - M, c + m, c - m};
                          },
                          [](const Spline& g) { return g.points; },
                          [](const SketchText& g) { return std::vector<Vec2>{g.origin}; },
                      },
                      value);
}

// The map must be a rotation with a translation. Radius and minor are copied as numbers, so a
// scaling would not reach them, and ccw is copied as well, so a mirror image would send an arc
// round the wrong way. SketchPattern::apply passes maps of this kind.
Geometry Geometry::transformed(const std::function<Vec2(Vec2)>& f) const {
    return std::visit(Overload{
                          [&](const Point& g) { return Geometry{Point{f(g.p)}}; },
                          [&](const Line& g) {
                              return Geometry{Line{f(g.a), f(g.b)}};
                          },
                          [&](const Circle& g) {
                              return Geometry{Circle{f(g.center), g.radius}};
                          },
                          [&](const Arc& g) {
                              return Geometry{Arc{f(g.center), f(g.from), f(g.to), g.ccw}};
                          },
                          [&](const Bezier& g) {
                              return Geometry{Bezier{f(g.p0), f(g.p1), f(g.p2), f(g.p3)}};
                          },
                          [&](const Ellipse& g) {
                              const Vec2 c = f(g.center);
                              // major is a vector, not a place, so its tip is mapped and the
                              // mapped centre taken off again, which cancels the translation.
                              // Moving by (10,0) with centre (5,0) and major (2,0) gives c =
                              // (15,0), tip (17,0) and major (2,0) as before.
                              return Geometry{Ellipse{c, f(g.center + g.major) - c, g.minor}};
                          },
                          [&](const Spline& g) {
                              Spline copy;
                              for (Vec2 p : g.points) copy.points.push_back(f(p));
                              return Geometry{copy};
                          },
                          [&](const SketchText& g) {
                              // Starts from a full copy so that the fields not touched below carry
                              // over.
                              SketchText copy = g;
                              copy.origin = f(g.origin);
                              // The turn is read off the map itself by following a unit step along
                              // x from the origin. For a quarter turn about (0,0) and origin
                              // (1,0), the origin goes to (0,1) and the step's end to (0,2), so x
                              // is (0,1) and 90 degrees are added. The sum is not wrapped back
                              // into one turn.
                              const Vec2 x = f(g.origin + Vec2{1, 0}) - copy.origin;
                              copy.angle += std::atan2(x.y, x.x) * 180 / std::numbers::pi;
                              // The path holds points of the sketch plane, so it has to follow the
                              // same map or the text would part from it.
                              if (copy.path)
                                  for (Vec2& p : *copy.path) p = f(p);
                              return Geometry{copy};
                          },
                      },
                      value);
}

SketchEntity SketchEntity::make(Geometry geometry) { return {UUID::random(), std::move(geometry), false}; }

// Writes the case word together with its values. Words and value keys, including the numbered ones
// such as "_0", must match those read by fromJSON below, so change both together.
Json toJSON(const Geometry& geometry) {
    return std::visit(
        Overload{
            [](const Geometry::Point& g) {
                return caseObject("point", {{"_0", toJSON(g.p)}});
            },
            [](const Geometry::Line& g) {
                return caseObject("line", {{"_0", toJSON(g.a)}, {"_1", toJSON(g.b)}});
            },
            [](const Geometry::Circle& g) {
                return caseObject("circle", {{"center", toJSON(g.center)}, {"radius", toJSON(g.radius)}});
            },
            [](const Geometry::Arc& g) {
                return caseObject("arc", {{"center", toJSON(g.center)},
                                          {"from", toJSON(g.from)},
                                          {"to", toJSON(g.to)},
                                          {"ccw", toJSON(g.ccw)}});
            },
            [](const Geometry::Bezier& g) {
                return caseObject(
                    "bezier", {{"_0", toJSON(g.p0)}, {"_1", toJSON(g.p1)}, {"_2", toJSON(g.p2)}, {"_3", toJSON(g.p3)}});
            },
            [](const Geometry::Ellipse& g) {
                return caseObject(
                    "ellipse", {{"center", toJSON(g.center)}, {"major", toJSON(g.major)}, {"minor", toJSON(g.minor)}});
            },
            [](const Geometry::Spline& g) {
                return caseObject("spline", {{"_0", toJSON(g.points)}});
            },
            [](const SketchText& g) {
                return caseObject("text", {{"_0", toJSON(g)}});
            },
        },
        geometry.value);
}

// The unnamed pointer is never read; it only selects the overload by type, since functions cannot
// differ by return type alone.
Geometry fromJSON(const Json& json, Geometry*) {
    const std::string key = caseKey(json, {"point", "line", "circle", "arc", "bezier", "ellipse", "spline", "text"});
    const Json& p = json[key];
    return inKey(key, [&]() -> Geometry {
        if (key == "point") return {Geometry::Point{field<Vec2>(p, "_0")}};
        if (key == "line") return {Geometry::Line{field<Vec2>(p, "_0"), field<Vec2>(p, "_1")}};
        if (key == "circle") return {Geometry::Circle{field<Vec2>(p, "center"), field<double>(p, "radius")}};
        if (key == "arc")
            return {Geometry::Arc{field<Vec2>(p, "center"), field<Vec2>(p, "from"), field<Vec2>(p, "to"),
                                  field<bool>(p, "ccw")}};
        if (key == "bezier")
            return {Geometry::Bezier{field<Vec2>(p, "_0"), field<Vec2>(p, "_1"), field<Vec2>(p, "_2"),
                                     field<Vec2>(p, "_3")}};
        if (key == "ellipse")
            return {Geometry::Ellipse{field<Vec2>(p, "center"), field<Vec2>(p, "major"), field<double>(p, "minor")}};
        if (key == "spline") return {Geometry::Spline{field<std::vector<Vec2>>(p, "_0")}};
        // Text is what remains after the tests above. A word added to the caseKey list without its
        // own branch would end up here and be read as text.
        return {field<SketchText>(p, "_0")};
    });
}

Json toJSON(const SketchEntity& entity) {
    return {{"id", toJSON(entity.id)},
            {"geometry", toJSON(entity.geometry)},
            {"construction", toJSON(entity.construction)}};
}

SketchEntity fromJSON(const Json& json, SketchEntity*) {
    // The braces fill SketchEntity by position, so the order must stay that of its members: id,
    // geometry, construction. The stored id is kept, unlike in make, which draws a new one.
    return {field<UUID>(json, "id"), field<Geometry>(json, "geometry"), field<bool>(json, "construction")};
}

} // namespace TolvaCore
