#include "core/maps/ContourMap.h"

#include "core/maps/MapRaster.h"
#include "core/sketch/SVGDrawing.h"
#include "core/sketch/SegmentSampling.h"
#include "kernel/core/Basics.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace TolvaCore {
namespace {

using TolvaKernel::boundedInt;
using TolvaKernel::RoundingRule;
using TolvaKernel::Vec2;
using Polyline = std::vector<Vec2>;
using Geometry = SketchEntity::Geometry;

constexpr int closedSteps = 72;
constexpr int segmentsPerCircle = 96;
constexpr double closedSplineGap = 1e-9;
constexpr double overRelaxation = 1.8;
constexpr double settledChange = 1e-4;
/// A grid longer than this on a side starts from the field of a grid half as fine: relaxation
/// alone needs sweeps in proportion to the side to carry the heights across it.
constexpr int finestStartedFlat = 64;
/// The most point updates one grid's relaxation takes: many times what a grid started from a
/// coarser one needs to settle (a few dozen sweeps), a bound for ground that settles slowly.
constexpr int64_t mostRelaxation = 100000000;
/// Corners closer than this along the walk count as reached.
constexpr double cornerReached = 1e-12;

/// The first loop of a closed shape, sampled; nothing when the shape is not closed.
std::optional<Polyline> closedShape(const Geometry& g) {
    std::vector<TolvaKernel::Segment> loop;
    if (const auto* c = std::get_if<Geometry::Circle>(&g.value); c && c->radius > 0) {
        loop = {TolvaKernel::Segment::circle(c->center, c->radius)};
    } else if (const auto* e = std::get_if<Geometry::Ellipse>(&g.value);
               e && e->minor > 0 && (e->major.x != 0 || e->major.y != 0)) {
        loop = {TolvaKernel::Segment::ellipse(e->center, e->major, e->minor)};
    } else if (const auto* s = std::get_if<Geometry::Spline>(&g.value);
               s && s->points.size() >= 4 && distance(s->points.front(), s->points.back()) <= closedSplineGap) {
        loop = g.segments();
    } else if (const auto* t = std::get_if<SketchText>(&g.value)) {
        auto contours = t->contours();
        if (contours.empty()) return std::nullopt;
        loop = std::move(contours.front());
    } else {
        return std::nullopt;
    }
    Polyline points;
    for (const auto& segment : loop) {
        const auto p = sampled(segment, closedSteps);
        points.insert(points.end(), p.begin(), p.end());
    }
    return points;
}

/// Joins pieces end to end, starting from the last: the joined line, the pieces left.
Polyline joinFromLast(std::vector<Polyline>& pieces, double join) {
    Polyline g = std::move(pieces.back());
    pieces.pop_back();
    auto near = [&](Vec2 a, Vec2 b) { return distance(a, b) < join; };
    while (!(g.size() >= 3 && near(g.front(), g.back()))) {
        bool joined = false;
        for (int pass = 0; pass < 4 && !joined; ++pass)
            for (size_t k = 0; k < pieces.size(); ++k) {
                Polyline& p = pieces[k];
                const bool match = pass == 0   ? near(p.front(), g.back())
                                   : pass == 1 ? near(p.back(), g.back())
                                   : pass == 2 ? near(p.back(), g.front())
                                               : near(p.front(), g.front());
                if (!match) continue;
                if (pass == 0) {
                    g.insert(g.end(), p.begin() + 1, p.end());
                } else if (pass == 1) {
                    g.insert(g.end(), p.rbegin() + 1, p.rend());
                } else {
                    if (pass == 3) std::reverse(p.begin(), p.end());
                    p.insert(p.end(), g.begin() + 1, g.end());
                    g = std::move(p);
                }
                pieces.erase(pieces.begin() + std::ptrdiff_t(k));
                joined = true;
                break;
            }
        if (!joined) break;
    }
    return g;
}

double distanceToLoop(Vec2 p, const Polyline& loop) {
    double best = std::numeric_limits<double>::infinity();
    for (size_t i = 0, j = loop.size() - 1; i < loop.size(); j = i++) {
        const Vec2 a = loop[j], d = loop[i] - a;
        const double l2 = lengthSquared(d);
        const double t = l2 > 0 ? std::clamp(dot(p - a, d) / l2, 0.0, 1.0) : 0;
        best = std::min(best, distance(p, a + d * t));
    }
    return best;
}

} // namespace

ContourMap ContourMap::fromSVG(const std::vector<uint8_t>& svg) {
    const SVGDrawing drawing = SVGDrawing::fromData(svg);
    if (!drawing.bounds) throw MapRaster::Failure("This SVG has no contour lines.");
    const auto [min, max] = *drawing.bounds;
    const Vec2 size = max - min;
    if (!(size.x > 1e-9 && size.y > 1e-9))
        throw MapRaster::Failure("The contour lines in this SVG lie on one straight line.");
    const double diagonal = length(size);
    const double join = 100 * std::max(1e-6 * diagonal, 1e-9);
    const double edge = std::max(1e-3 * diagonal, 1e-6);
    const double nesting = std::max(1e-4 * diagonal, 1e-9);

    std::vector<Polyline> pieces;
    for (const auto& entity : drawing.entities) {
        if (auto closed = closedShape(entity.geometry)) {
            pieces.push_back(std::move(*closed));
            continue;
        }
        auto line = entity.geometry.polyline(segmentsPerCircle);
        if (line.size() >= 2) pieces.push_back(std::move(line));
    }

    ContourMap map;
    map.bounds = {min, max};
    while (!pieces.empty()) {
        Polyline g = joinFromLast(pieces, join);
        if (g.size() >= 4 && distance(g.front(), g.back()) < join) {
            g.pop_back();
            map.loops.push_back(std::move(g));
        } else if (auto loop = closedAlongBounds(g, min, max, edge)) {
            map.loops.push_back(std::move(*loop));
        }
    }
    if (map.loops.empty())
        throw MapRaster::Failure("The SVG has no closed contour lines (or open ones ending on its edge).");
    map.depth.assign(map.loops.size(), 0);
    for (size_t j = 0; j < map.loops.size(); ++j)
        for (size_t k = 0; k < map.loops.size(); ++k)
            if (k != j && nested(map.loops[j], map.loops[k], nesting)) ++map.depth[j];
    return map;
}

bool ContourMap::contains(const std::vector<Vec2>& polygon, Vec2 point) {
    return TolvaKernel::containsEvenOdd(polygon, point);
}

bool ContourMap::nested(const std::vector<Vec2>& a, const std::vector<Vec2>& b, double tolerance) {
    if (a.empty()) return false;
    const size_t n = a.size(), stride = std::max<size_t>(n, 31) / 16;
    for (size_t i = 0; i < n; i += stride)
        if (distanceToLoop(a[i], b) > tolerance) return contains(b, a[i]);
    for (size_t i = 0; i < n; ++i) {
        const Vec2 mid = (a[i] + a[(i + 1) % n]) * 0.5;
        if (distanceToLoop(mid, b) > tolerance) return contains(b, mid);
    }
    return false;
}

std::optional<std::vector<Vec2>> ContourMap::closedAlongBounds(const std::vector<Vec2>& line, Vec2 min, Vec2 max,
                                                               double tolerance) {
    if (line.empty()) return std::nullopt;
    const double w = max.x - min.x, h = max.y - min.y, perimeter = 2 * (w + h);
    auto position = [&](Vec2 p) -> std::optional<double> {
        if (std::fabs(p.y - min.y) < tolerance) return p.x - min.x;
        if (std::fabs(p.x - max.x) < tolerance) return w + (p.y - min.y);
        if (std::fabs(p.y - max.y) < tolerance) return w + h + (max.x - p.x);
        if (std::fabs(p.x - min.x) < tolerance) return 2 * w + h + (max.y - p.y);
        return std::nullopt;
    };
    const auto end = position(line.back()), start = position(line.front());
    if (!end || !start) return std::nullopt;
    double gap = *start - *end;
    if (gap < 0) gap += perimeter;
    const bool ccw = gap <= perimeter / 2;
    const double walk = ccw ? gap : perimeter - gap;
    std::vector<Vec2> loop = line;
    if (walk == 0) return loop;
    auto reduced = [&](double s) {
        s = std::fmod(s, perimeter);
        return s < 0 ? s + perimeter : s;
    };
    auto boundaryPoint = [&](double s) -> Vec2 {
        if (s < w) return {min.x + s, min.y};
        if (s < w + h) return {max.x, min.y + s - w};
        if (s < 2 * w + h) return {max.x - (s - w - h), max.y};
        return {min.x, max.y - (s - 2 * w - h)};
    };
    const double corners[] = {0, w, w + h, 2 * w + h};
    double at = *end, walked = 0;
    // Each step reaches a corner or the end, so five steps always suffice.
    for (int steps = 0; walked < walk && steps < 8; ++steps) {
        const double here = reduced(at);
        double toCorner = std::numeric_limits<double>::infinity();
        for (double c : corners) {
            double d = ccw ? c - here : here - c;
            if (d <= cornerReached) d += perimeter;
            toCorner = std::min(toCorner, d);
        }
        const double step = std::min(toCorner, walk - walked);
        at += ccw ? step : -step;
        walked += step;
        loop.push_back(boundaryPoint(reduced(at)));
    }
    return loop;
}

std::vector<double> ContourMap::levels(double interval, const std::map<int64_t, double>& given) const {
    std::vector<double> out(loops.size());
    for (size_t i = 0; i < loops.size(); ++i) {
        const auto it = given.find(int64_t(i));
        out[i] = it != given.end() ? it->second : interval * (depth[i] + 1);
    }
    return out;
}

ContourMap::Field ContourMap::field(int nx, int ny, const std::vector<double>& levels) const {
    const size_t cells = size_t(nx) * size_t(ny);
    const double width = bounds.max.x - bounds.min.x, height = bounds.max.y - bounds.min.y;
    auto rowY = [&](int r) { return bounds.max.y - r * height / (ny - 1); };
    std::vector<double> heights(cells, 0);
    std::vector<char> fixed(cells, 0);
    std::vector<int> innermost(cells, -1);

    std::vector<double> crossings;
    for (size_t k = 0; k < loops.size(); ++k) {
        const auto& loop = loops[k];
        for (int r = 0; r < ny; ++r) {
            const double y = rowY(r);
            crossings.clear();
            for (size_t i = 0, j = loop.size() - 1; i < loop.size(); j = i++) {
                const Vec2 a = loop[j], b = loop[i];
                if ((a.y > y) != (b.y > y)) crossings.push_back(a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y));
            }
            std::sort(crossings.begin(), crossings.end());
            for (size_t c = 0; c + 1 < crossings.size(); c += 2) {
                const int64_t from =
                    boundedInt((crossings[c] - bounds.min.x) / width * (nx - 1), 0, nx, RoundingRule::up);
                const int64_t to =
                    boundedInt((crossings[c + 1] - bounds.min.x) / width * (nx - 1), -1, nx - 1, RoundingRule::down);
                for (int64_t col = from; col <= to; ++col) {
                    int& inner = innermost[size_t(r) * nx + size_t(col)];
                    if (inner < 0 || depth[k] > depth[size_t(inner)]) inner = int(k);
                }
            }
        }
    }
    for (int r = 0; r < ny; ++r)
        for (int c = 0; c < nx; ++c) {
            const size_t i = size_t(r) * nx + c;
            if (innermost[i] >= 0)
                heights[i] = levels[size_t(innermost[i])];
            else if (r == 0 || r == ny - 1 || c == 0 || c == nx - 1)
                fixed[i] = 1;
        }

    const double step = std::max(width / (nx - 1), 1e-12);
    for (size_t k = 0; k < loops.size(); ++k) {
        const auto& loop = loops[k];
        for (size_t i = 0; i < loop.size(); ++i) {
            const Vec2 a = loop[i], b = loop[(i + 1) % loop.size()];
            const int64_t parts = boundedInt(2 * distance(a, b) / step, 1, int64_t(4) * (nx + ny), RoundingRule::up);
            for (int64_t s = 0; s <= parts; ++s) {
                const Vec2 p = a + (b - a) * (double(s) / double(parts));
                const int64_t c = boundedInt((p.x - bounds.min.x) / width * (nx - 1), 0, nx - 1,
                                             RoundingRule::toNearestOrAwayFromZero);
                const int64_t r = boundedInt((bounds.max.y - p.y) / height * (ny - 1), 0, ny - 1,
                                             RoundingRule::toNearestOrAwayFromZero);
                heights[size_t(r) * nx + size_t(c)] = levels[k];
                fixed[size_t(r) * nx + size_t(c)] = 1;
            }
        }
    }

    if (std::max(nx, ny) > finestStartedFlat) {
        const int cx = std::max(2, (nx + 1) / 2), cy = std::max(2, (ny + 1) / 2);
        const std::vector<double> coarse = field(cx, cy, levels).heights;
        for (int r = 0; r < ny; ++r) {
            const double v = double(r) * (cy - 1) / (ny - 1);
            const int r0 = std::min(int(v), cy - 2);
            const double fv = v - r0;
            for (int c = 0; c < nx; ++c) {
                const size_t i = size_t(r) * nx + c;
                if (fixed[i]) continue;
                const double u = double(c) * (cx - 1) / (nx - 1);
                const int c0 = std::min(int(u), cx - 2);
                const double fu = u - c0;
                const double* row = coarse.data() + size_t(r0) * cx + c0;
                heights[i] =
                    (1 - fv) * ((1 - fu) * row[0] + fu * row[1]) + fv * ((1 - fu) * row[cx] + fu * row[cx + 1]);
            }
        }
    }

    double top = levels.empty() ? 0 : *std::max_element(levels.begin(), levels.end());
    const double settled = levels.empty() ? settledChange : settledChange * std::max(1.0, top);
    const int sweeps = int(std::min<int64_t>(3 * std::max(nx, ny), mostRelaxation / int64_t(cells)));
    for (int sweep = 0; sweep < sweeps; ++sweep) {
        double change = 0;
        for (int r = 0; r < ny; ++r)
            for (int c = 0; c < nx; ++c) {
                const size_t i = size_t(r) * nx + c;
                if (fixed[i]) continue;
                double sum = 0;
                int count = 0;
                if (c > 0) sum += heights[i - 1], ++count;
                if (c + 1 < nx) sum += heights[i + 1], ++count;
                if (r > 0) sum += heights[i - size_t(nx)], ++count;
                if (r + 1 < ny) sum += heights[i + size_t(nx)], ++count;
                const double mean = sum / count;
                change = std::max(change, std::fabs(mean - heights[i]));
                heights[i] += overRelaxation * (mean - heights[i]);
            }
        if (change < settled) return {std::move(heights), true};
    }
    return {std::move(heights), false};
}

} // namespace TolvaCore
