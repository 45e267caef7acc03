/*
 * Turns a string and a font name into closed outlines in sketch coordinates. The font service lays
 * glyphs out at a size where capitals are 100 units tall, their paths become loops of lines and
 * cubic Beziers, and the result is kept in one cache shared by the whole process under a mutex.
 * Placing and measuring both start from those cached glyphs and scale by height / 100, so changing
 * height, angle or path needs no new layout.
 */
#include "core/sketch/FontOutlinesInternal.h"
#include "core/sketch/Outline.h"
#include "core/sketch/SketchText.h"
#include "core/sketch/SketchTextInternal.h"

#include <atomic>
#include <cmath>
#include <deque>
#include <mutex>
#include <numbers>
#include <unordered_map>

namespace TolvaCore {

using TolvaKernel::Segment;
using TolvaKernel::Vec2;

namespace Outline {

// Walks the path with a pen position and the start of the current subpath. Both a close and a move
// end a subpath, so every loop given out is closed even where the path left it open.
std::vector<std::vector<Segment>> loops(const Path2D& path) {
    std::vector<std::vector<Segment>> out;
    std::vector<Segment> current;
    Vec2 at{}, start{};
    auto closeSubpath = [&] {
        // A closing line is added only across a real gap; a line of almost no length would have no
        // usable direction.
        if (!current.empty() && distance(at, start) > 1e-9) current.push_back(Segment::line(at, start));
        if (!current.empty()) out.push_back(std::move(current));
        // A vector that has been moved from has no promised content, so it is emptied before the
        // next subpath uses it.
        current.clear();
        at = start;
    };
    for (const Path2D::Element& e : path.elements) {
        switch (e.kind) {
        case Path2D::Kind::move:
            closeSubpath();
            at = start = e.points[0];
            break;
        case Path2D::Kind::line:
            if (distance(e.points[0], at) > 1e-9) current.push_back(Segment::line(at, e.points[0]));
            at = e.points[0];
            break;
        case Path2D::Kind::quad: {
            const Vec2 q = e.points[0], p = e.points[1];
            // Raises the quadratic to the same curve as a cubic, each inner control two thirds of
            // the way from an end to q. With x values 0, 3 and 6 the controls land at 2 and 4.
            current.push_back(Segment::bezier(at, at + (q - at) * (2.0 / 3), p + (q - p) * (2.0 / 3), p));
            at = p;
            break;
        }
        case Path2D::Kind::cubic:
            current.push_back(Segment::bezier(at, e.points[0], e.points[1], e.points[2]));
            at = e.points[2];
            break;
        case Path2D::Kind::close: closeSubpath(); break;
        }
    }
    // The last subpath may end without a close element and would otherwise be lost.
    closeSubpath();
    return out;
}

} // namespace Outline

namespace GlyphCache {

namespace {

struct Cache {
    std::mutex lock;
    std::unordered_map<std::string, std::shared_ptr<const std::vector<SketchText::Glyph>>> glyphs;
    std::deque<std::string> order; // oldest key first
    std::atomic<std::size_t> layouts{0};
};

Cache& cache() {
    static Cache instance;
    return instance;
}

} // namespace

std::shared_ptr<const std::vector<SketchText::Glyph>> glyphs(const std::string& string, const std::string& font) {
    Cache& c = cache();
    // The zero byte keeps the two parts apart: without it, font "ab" with text "c" would share a
    // key with font "a" and text "bc".
    std::string key = font;
    key += '\0';
    key += string;
    {
        std::lock_guard guard(c.lock);
        if (auto it = c.glyphs.find(key); it != c.glyphs.end()) return it->second;
    }
    // Reached without the lock, so two threads missing the same key may both lay it out and both
    // be counted.
    c.layouts.fetch_add(1);
    auto laidOut = std::make_shared<std::vector<SketchText::Glyph>>();
    for (const auto& g : FontOutlines::layout(string, font))
        laidOut->push_back({Outline::loops(g.path), g.minX, g.maxX});
    std::lock_guard guard(c.lock);
    // Replacing an entry leaves earlier callers unharmed, as they hold their own shared pointer to
    // the old glyphs. The key joins the order only when it is new, so it is queued once.
    auto [it, inserted] = c.glyphs.insert_or_assign(key, std::move(laidOut));
    if (inserted) {
        c.order.push_back(key);
        if (c.order.size() > capacity) {
            // Eviction goes by age of insertion, and a hit does not renew an entry. The new key is
            // at the back, so it is not the one erased and the iterator stays valid.
            c.glyphs.erase(c.order.front());
            c.order.pop_front();
        }
    }
    return it->second;
}

std::size_t layoutCount() { return cache().layouts.load(); }

} // namespace GlyphCache

namespace {

// Applies f to the control points alone, which moves a Bezier exactly only when f is affine:
// shifts, turns and scaling qualify, bending does not.
template <class F>
Segment mapped(const Segment& s, F&& f) {
    if (s.is<Segment::Line>()) {
        const auto& l = s.get<Segment::Line>();
        return Segment::line(f(l.a), f(l.b));
    }
    const auto& b = s.get<Segment::Bezier>();
    return Segment::bezier(f(b.p0), f(b.p1), f(b.p2), f(b.p3));
}

// Inner controls can lie off the curve, so the caller chooses whether they count.
template <class F>
void forEachPoint(const Segment& s, bool innerControls, F&& f) {
    if (s.is<Segment::Line>()) {
        f(s.get<Segment::Line>().a);
        f(s.get<Segment::Line>().b);
    } else if (s.is<Segment::Bezier>()) {
        const auto& b = s.get<Segment::Bezier>();
        f(b.p0);
        if (innerControls) {
            f(b.p1);
            f(b.p2);
        }
        f(b.p3);
    }
}

Vec2 rotated(Vec2 p, double c, double s) { return {p.x * c - p.y * s, p.x * s + p.y * c}; }

} // namespace

const std::vector<std::string>& SketchText::fonts() {
    static const std::vector<std::string> names{"Helvetica-Bold",     "Helvetica",    "AvenirNext-Bold",
                                                "AvenirNext-Regular", "Futura-Bold",  "Menlo-Bold",
                                                "Georgia-Bold",       "Courier-Bold", "ArialRoundedMTBold"};
    return names;
}

std::vector<SketchText::Glyph> SketchText::glyphs(const std::string& string, const std::string& font) {
    // Returns a copy, so a caller may change it without touching the cached glyphs.
    return *GlyphCache::glyphs(string, font);
}

std::vector<std::vector<Segment>> SketchText::contours() const {
    const auto laidOut = GlyphCache::glyphs(string, font);
    const double k = height / 100;
    std::vector<std::vector<Segment>> out;
    if (path && path->size() >= 2) {
        const std::vector<Vec2>& p = *path;
        // Running length at each path point: (0,0), (3,0), (3,4) gives 0, 3, 7.
        std::vector<double> lengths{0};
        for (size_t i = 0; i + 1 < p.size(); ++i) lengths.push_back(lengths.back() + distance(p[i], p[i + 1]));
        for (const Glyph& glyph : *laidOut) {
            // The middle of the glyph's advance decides its place: from 40 to 100 at height 10, c
            // is 70 and s is 7 along the path.
            const double c = (glyph.minX + glyph.maxX) / 2, s = k * c;
            // Pieces of zero length have no direction, so the lookup passes over them; past the
            // end the last real piece runs on along its line.
            std::optional<size_t> piece;
            for (size_t i = 0; i + 1 < p.size(); ++i) {
                if (lengths[i + 1] == lengths[i]) continue;
                piece = i;
                if (lengths[i + 1] >= s) break;
            }
            // When all path points coincide there is no piece, and the text runs along +x from the
            // first point.
            const size_t i = piece.value_or(0);
            const Vec2 u = piece ? (p[i + 1] - p[i]) / (lengths[i + 1] - lengths[i]) : Vec2{1, 0};
            const Vec2 n{-u.y, u.x};
            const Vec2 at = p[i] + u * (s - lengths[i]);
            for (const auto& loop : glyph.loops) {
                std::vector<Segment> placed;
                // Each glyph stays rigid: x is taken from its middle along the piece's direction,
                // y along the left-hand normal.
                for (const Segment& seg : loop)
                    placed.push_back(mapped(seg, [&](Vec2 q) { return at + u * ((q.x - c) * k) + n * (q.y * k); }));
                out.push_back(std::move(placed));
            }
        }
        return out;
    }
    Vec2 offset{};
    if (centred.value_or(false)) {
        double minX = INFINITY, maxX = -INFINITY;
        for (const Glyph& glyph : *laidOut)
            for (const auto& loop : glyph.loops)
                for (const Segment& seg : loop)
                    forEachPoint(seg, true, [&](Vec2 q) {
                        minX = std::fmin(minX, q.x);
                        maxX = std::fmax(maxX, q.x);
                    });
        // Without outlines the bounds stay inverted and nothing is shifted. Otherwise the middle
        // moves to x = 0 and half the capital height to y = 0: bounds 10 to 210 give a shift of
        // -110, -50.
        if (minX <= maxX) offset = {-(minX + maxX) / 2, -50};
    }
    const double radians = angle * std::numbers::pi / 180;
    const double cs = std::cos(radians), sn = std::sin(radians);
    for (const Glyph& glyph : *laidOut)
        for (const auto& loop : glyph.loops) {
            std::vector<Segment> placed;
            // The shift is in glyph units and comes before the turn and the scaling, so the text
            // turns about `origin`.
            for (const Segment& seg : loop)
                placed.push_back(mapped(seg, [&](Vec2 q) { return origin + rotated(q + offset, cs, sn) * k; }));
            out.push_back(std::move(placed));
        }
    return out;
}

// Takes the furthest segment end point from x = 0, leaving out inner controls. A reach of 350 at
// height 20 gives 70.
double SketchText::width() const {
    const auto laidOut = GlyphCache::glyphs(string, font);
    double maxX = -INFINITY;
    for (const Glyph& glyph : *laidOut)
        for (const auto& loop : glyph.loops)
            for (const Segment& seg : loop) forEachPoint(seg, false, [&](Vec2 q) { maxX = std::fmax(maxX, q.x); });
    return std::isfinite(maxX) ? maxX * height / 100 : 0;
}

} // namespace TolvaCore
