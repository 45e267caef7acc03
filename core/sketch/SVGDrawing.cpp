#include "core/sketch/SVGDrawing.h"

#include "core/sketch/SVGParserInternal.h"

#include <cmath>

namespace TolvaCore {

using TolvaKernel::Vec2;
using Geometry = SketchEntity::Geometry;

namespace {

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

void addPath(std::vector<SketchEntity>& out, const Path2D& path) {
    Vec2 at{}, start{};
    for (const Path2D::Element& e : path.elements) {
        switch (e.kind) {
        case Path2D::Kind::move: at = start = e.points[0]; break;
        case Path2D::Kind::line:
            if (distance(e.points[0], at) > 1e-9) add(out, {Geometry::Line{at, e.points[0]}});
            at = e.points[0];
            break;
        case Path2D::Kind::quad: {
            const Vec2 q = e.points[0], p = e.points[1];
            add(out, {Geometry::Bezier{at, at + (q - at) * (2.0 / 3), p + (q - p) * (2.0 / 3), p}});
            at = p;
            break;
        }
        case Path2D::Kind::cubic:
            add(out, {Geometry::Bezier{at, e.points[0], e.points[1], e.points[2]}});
            at = e.points[2];
            break;
        case Path2D::Kind::close:
            if (distance(at, start) > 1e-9) add(out, {Geometry::Line{at, start}});
            at = start;
            break;
        }
    }
}

} // namespace

SVGDrawing::Failure::Failure(Kind kind)
    : std::runtime_error(kind == Kind::unreadable
                             ? "This file is not an SVG drawing that can be read."
                             : "This SVG has no shapes to import (text and images are not imported)."),
      kind_(kind) {}

SVGDrawing SVGDrawing::fromData(const std::vector<std::uint8_t>& data) {
    const SVG::ParseResult parsed = SVG::parse(data.data(), data.size());
    if (!parsed.wellFormed && parsed.items.empty()) throw Failure(Failure::Kind::unreadable);
    if (parsed.zeroViewport) throw Failure(Failure::Kind::empty);
    SVGDrawing drawing;
    if (!parsed.wellFormed)
        drawing.warning = "This SVG file is damaged; only the shapes before the damage were imported.";
    const Affine2D flip = Affine2D::scale(1, -1);
    for (const SVG::Item& item : parsed.items) {
        const Affine2D t = item.transform.then(flip);
        if (item.circle) {
            const auto& c = *item.circle;
            if (t.isSimilarity()) {
                add(drawing.entities, {Geometry::Circle{t.apply(c.center), c.radius * std::hypot(t.a, t.b)}});
            } else {
                const Vec2 r{c.radius, c.radius};
                addPath(drawing.entities, Path2D::ellipse(c.center - r, c.center + r).transformed(t));
            }
        } else if (item.path) {
            addPath(drawing.entities, item.path->transformed(t));
        }
    }
    if (drawing.entities.empty()) throw Failure(Failure::Kind::empty);
    drawing.bounds = extent(drawing.entities);
    return drawing;
}

std::optional<std::pair<Vec2, Vec2>> SVGDrawing::extent(const std::vector<SketchEntity>& entities) {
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
            el->major = std::get<Geometry::Ellipse>(e.geometry.value).major * s;
            el->minor *= s;
        } else if (auto* t = std::get_if<SketchText>(&g.value)) {
            t->height *= s;
            t->angle = std::get<SketchText>(e.geometry.value).angle;
        }
        SketchEntity copy = SketchEntity::make(std::move(g));
        copy.construction = e.construction;
        out.push_back(std::move(copy));
    }
    return out;
}

} // namespace TolvaCore
