/*
 * Turns the bytes of an SVG file into sketch entities and places them at a chosen width.
 * `fromData` lets the parser collect paths and circles, each with its transform to millimetres,
 * then flips y and makes lines, Beziers and circles from them. `extent` measures the result once
 * and stores it as `bounds`, which `size` and `placed` rely on; entities changed afterwards would
 * need it measured again. `placed` leaves the drawing as it is and builds scaled copies.
 */
#include "core/sketch/SVGDrawing.h"

#include "core/sketch/SVGParserInternal.h"

#include "kernel/core/Parallel.h"

#include <cmath>
#include <string>

namespace TolvaCore {

using TolvaKernel::Vec2;
using Geometry = SketchEntity::Geometry;

namespace {

// The point map is used only to look at the points, and its result is dropped. A circle's radius
// is not a point, so it is tested on its own.
bool finite(const Geometry& g) {
    bool ok = true;
    (void)g.transformed([&](Vec2 p) {
        ok = ok && isFinite(p);
        return p;
    });
    if (const auto* c = std::get_if<Geometry::Circle>(&g.value)) ok = ok && std::isfinite(c->radius);
    return ok;
}

// Shapes whose numbers overflowed on the way through the transforms are left out: a sketch
// must never receive infinite or NaN coordinates.
void add(std::vector<SketchEntity>& out, Geometry g) {
    if (finite(g)) out.push_back(SketchEntity::make(std::move(g)));
}

// The path's elements mapped by `t` as they are taken, without a mapped copy of the path.
void addPath(std::vector<SketchEntity>& out, const Path2D& path, const Affine2D& t) {
    TolvaKernel::CancellationPoll poll;
    Vec2 at{}, start{};
    for (const Path2D::Element& e : path.elements) {
        poll();
        switch (e.kind) {
        case Path2D::Kind::move: at = start = t.apply(e.points[0]); break;
        case Path2D::Kind::line: {
            const Vec2 p = t.apply(e.points[0]);
            // Lines of no length are dropped, but `at` still moves on. Lengths are measured after
            // the mapping, so the limit is in millimetres.
            if (distance(p, at) > 1e-9) add(out, {Geometry::Line{at, p}});
            at = p;
            break;
        }
        case Path2D::Kind::quad: {
            const Vec2 q = t.apply(e.points[0]), p = t.apply(e.points[1]);
            // The same curve written as a cubic, with each handle two thirds of the way to the
            // control point: (0, 0), (3, 3), (6, 0) gets the handles (2, 2) and (4, 2).
            add(out, {Geometry::Bezier{at, at + (q - at) * (2.0 / 3), p + (q - p) * (2.0 / 3), p}});
            at = p;
            break;
        }
        case Path2D::Kind::cubic: {
            const Vec2 p = t.apply(e.points[2]);
            add(out, {Geometry::Bezier{at, t.apply(e.points[0]), t.apply(e.points[1]), p}});
            at = p;
            break;
        }
        case Path2D::Kind::close:
            // A path that already ended at its start, such as an ellipse, gets no extra line; a
            // rectangle gets its fourth side here.
            if (distance(at, start) > 1e-9) add(out, {Geometry::Line{at, start}});
            at = start;
            break;
        }
    }
}

} // namespace

SVGDrawing::Failure::Failure(Kind kind)
    : std::runtime_error(kind == Kind::unreadable ? "This file is not an SVG drawing that can be read."
                         : kind == Kind::empty ? "This SVG has no shapes to import (text and images are not imported)."
                                               : "This SVG file has more than " + std::to_string(mostElements) +
                                                     " lines and curves, too many to import."),
      kind_(kind) {}

SVGDrawing SVGDrawing::fromData(const std::vector<std::uint8_t>& data) {
    SVG::ParseResult parsed = SVG::parse(data.data(), data.size(), mostElements);
    // Tested first, because stopping the parser at the limit also leaves the result not well
    // formed. A broken file is refused only if it gave no item at all; otherwise it goes on with a
    // warning.
    if (parsed.tooMany) throw Failure(Failure::Kind::tooMany);
    if (!parsed.wellFormed && parsed.items.empty()) throw Failure(Failure::Kind::unreadable);
    if (parsed.zeroViewport) throw Failure(Failure::Kind::empty);
    SVGDrawing drawing;
    if (!parsed.wellFormed)
        drawing.warning = "This SVG file is damaged; only the shapes before the damage were imported.";
    // Room for one entity a line or curve, taken once: grown by doubling, the list would need up
    // to three times its size while it moves.
    size_t elements = 0;
    for (const SVG::Item& item : parsed.items) elements += item.path ? SVG::drawnElements(*item.path) : 1;
    drawing.entities.reserve(elements);
    const Affine2D flip = Affine2D::scale(1, -1);
    for (SVG::Item& item : parsed.items) {
        // The flip comes last, after the item's own transform, as it turns the finished drawing
        // from y down to y up.
        const Affine2D t = item.transform.then(flip);
        if (item.circle) {
            const auto& c = *item.circle;
            // Only a similarity leaves a circle round, and its radius then grows by the length of
            // a mapped axis: 10 under a scale of 2 becomes 20. Under scale(2, 1) the circle goes
            // in as four cubics instead.
            if (t.isSimilarity()) {
                add(drawing.entities, {Geometry::Circle{t.apply(c.center), c.radius * std::hypot(t.a, t.b)}});
            } else {
                const Vec2 r{c.radius, c.radius};
                addPath(drawing.entities, Path2D::ellipse(c.center - r, c.center + r), t);
            }
        } else if (item.path) {
            addPath(drawing.entities, *item.path, t);
            // Each path goes once its entities are made, so both are not held whole at once.
            item.path.reset();
        }
    }
    // Items may have been found and still leave nothing, when all their lines have no length or
    // their numbers overflowed.
    if (drawing.entities.empty()) throw Failure(Failure::Kind::empty);
    drawing.bounds = extent(drawing.entities);
    return drawing;
}

std::optional<std::pair<Vec2, Vec2>> SVGDrawing::extent(const std::vector<SketchEntity>& entities) {
    // The inverted infinite box lets the first point set both corners; `any` keeps that box from
    // being returned when no point came.
    Vec2 lo{INFINITY, INFINITY}, hi{-INFINITY, -INFINITY};
    bool any = false;
    for (const SketchEntity& e : entities)
        for (Vec2 p : e.geometry.polyline(72)) {
            if (std::isnan(p.x) || std::isnan(p.y)) continue;
            lo = {std::fmin(lo.x, p.x), std::fmin(lo.y, p.y)};
            hi = {std::fmax(hi.x, p.x), std::fmax(hi.y, p.y)};
            any = true;
        }
    if (!any) return std::nullopt;
    return std::pair{lo, hi};
}

Vec2 SVGDrawing::size() const { return bounds ? bounds->second - bounds->first : Vec2{}; }

std::vector<SketchEntity> SVGDrawing::placed(double width, Vec2 center) const {
    if (!bounds) return entities;
    const auto [lo, hi] = *bounds;
    double s = 1;
    // A drawing 100 wide placed at width 50 gets s = 0.5. One with height but no width, a vertical
    // line, keeps its size and is only centred; a single point comes back unmoved.
    if (hi.x - lo.x > 0)
        s = width / (hi.x - lo.x);
    else if (!(hi.y > lo.y))
        return entities;
    const Vec2 m = (lo + hi) * 0.5;
    std::vector<SketchEntity> out;
    for (const SketchEntity& e : entities) {
        Geometry g = e.geometry.transformed([&](Vec2 p) { return center + (p - m) * s; });
        // The point map moves positions; sizes scale with it.
        if (auto* c = std::get_if<Geometry::Circle>(&g.value))
            c->radius *= s;
        else if (auto* el = std::get_if<Geometry::Ellipse>(&g.value)) {
            // The major axis is taken from the source entity and scaled, replacing what the point
            // map made of it, since it is a direction and must not be shifted. A text's angle is
            // restored likewise.
            el->major = std::get<Geometry::Ellipse>(e.geometry.value).major * s;
            el->minor *= s;
        } else if (auto* t = std::get_if<SketchText>(&g.value)) {
            t->height *= s;
            t->angle = std::get<SketchText>(e.geometry.value).angle;
        }
        SketchEntity copy = SketchEntity::make(std::move(g));
        // Only the geometry went into the new entity, so the construction mark is carried over by
        // hand.
        copy.construction = e.construction;
        out.push_back(std::move(copy));
    }
    return out;
}

} // namespace TolvaCore
