#include "core/maps/ContourMap.h"

#include "core/maps/MapRaster.h"
#include "core/sketch/SVGDrawing.h"
#include "core/sketch/SegmentSampling.h"
#include "kernel/core/Basics.h"
#include "kernel/core/Parallel.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <unordered_map>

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
/// Loops are compared for nesting only where their boxes meet, found in a sweep along x. Past
/// these many boxes met along x, or met whole, telling which loops lie inside which would take
/// minutes, and the drawing is refused.
constexpr int64_t mostBoxesMetAlongX = 100000000;
constexpr int64_t mostBoxesMet = 2000000;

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

/// Joins pieces end to end into lines. Each line starts from the last piece left and takes the
/// first piece left (in drawing order) whose front lies near its back, else whose back does, else
/// whose back or, last, whose front lies near its front, until it closes or nothing joins. The
/// pieces' ends are found through a grid of cells twice the joining distance wide, looking in the
/// cells the square around a point reaches (four at most, mostly), so joining takes time in
/// proportion to the pieces, however long a line grows.
class Joiner {
public:
    Joiner(std::vector<Polyline> pieces, Vec2 origin, double join)
        : pieces_(std::move(pieces)), used_(pieces_.size(), 0), left_(pieces_.size()), origin_(origin), cell_(2 * join),
          join_(join) {
        grid_.reserve(2 * pieces_.size());
        for (size_t k = 0; k < pieces_.size(); ++k) {
            if (pieces_[k].empty()) {
                used_[k] = 1;
                continue;
            }
            for (const End end : {End{k, pieces_[k].front(), true}, End{k, pieces_[k].back(), false}})
                grid_[key(index(end.at.x, origin_.x), index(end.at.y, origin_.y))].ends.push_back(end);
        }
    }

    /// The next joined line; absent once every piece is taken.
    std::optional<Polyline> next() {
        while (left_ > 0 && used_[left_ - 1]) --left_;
        if (left_ == 0) return std::nullopt;
        const Polyline start = take(--left_);
        std::deque<Vec2> g(start.begin(), start.end());
        TolvaKernel::CancellationPoll poll;
        while (!(g.size() >= 3 && near(g.front(), g.back()))) {
            poll();
            if (const Found atBack = firstNear(g.back()); atBack.front) {
                const Polyline p = take(*atBack.front);
                g.insert(g.end(), p.begin() + 1, p.end());
            } else if (atBack.back) {
                const Polyline p = take(*atBack.back);
                g.insert(g.end(), p.rbegin() + 1, p.rend());
            } else if (const Found atFront = firstNear(g.front()); atFront.back) {
                const Polyline p = take(*atFront.back);
                g.pop_front();
                g.insert(g.begin(), p.begin(), p.end());
            } else if (atFront.front) {
                const Polyline p = take(*atFront.front);
                g.pop_front();
                g.insert(g.begin(), p.rbegin(), p.rend());
            } else {
                break;
            }
        }
        return Polyline(g.begin(), g.end());
    }

private:
    struct End {
        size_t piece;
        Vec2 at;
        bool front;
    };
    /// The ends in one cell, in drawing order; those before `start` belong to pieces taken.
    struct Cell {
        std::vector<End> ends;
        size_t start = 0;
    };
    /// The first pieces left whose front, and whose back, lie near a point.
    struct Found {
        std::optional<size_t> front, back;
    };

    bool near(Vec2 a, Vec2 b) const { return distance(a, b) < join_; }

    // The cell of a coordinate, rising with it. Far points share the outermost cells: the grid
    // stays correct, only slower, for drawings whose numbers span more cells than a key holds.
    int32_t index(double v, double origin) const {
        constexpr double outermost = 1 << 30;
        const double i = std::floor((v - origin) / cell_);
        // NaN only where a drawing too large for its numbers makes the cells infinitely wide.
        return std::isnan(i) ? 0 : int32_t(std::clamp(i, -outermost, outermost));
    }
    static uint64_t key(int32_t x, int32_t y) { return uint64_t(uint32_t(x)) << 32 | uint32_t(y); }

    Polyline take(size_t k) {
        used_[k] = 1;
        return std::move(pieces_[k]);
    }

    Found firstNear(Vec2 p) {
        Found found;
        // Every end nearer than `join_` lies in these cells, as `index` rises with its coordinate.
        const int32_t x0 = index(p.x - join_, origin_.x), x1 = index(p.x + join_, origin_.x);
        const int32_t y0 = index(p.y - join_, origin_.y), y1 = index(p.y + join_, origin_.y);
        for (int32_t x = x0; x <= x1; ++x)
            for (int32_t y = y0; y <= y1; ++y) {
                const auto it = grid_.find(key(x, y));
                if (it == grid_.end()) continue;
                Cell& cell = it->second;
                while (cell.start < cell.ends.size() && used_[cell.ends[cell.start].piece]) ++cell.start;
                for (size_t i = cell.start; i < cell.ends.size(); ++i) {
                    const End& end = cell.ends[i];
                    std::optional<size_t>& first = end.front ? found.front : found.back;
                    if (used_[end.piece] || (first && *first < end.piece) || !near(end.at, p)) continue;
                    first = end.piece;
                }
            }
        return found;
    }

    std::vector<Polyline> pieces_;
    std::vector<char> used_;
    size_t left_;
    Vec2 origin_;
    double cell_, join_;
    std::unordered_map<uint64_t, Cell> grid_;
};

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

struct Box {
    Vec2 min, max;
};

Box boxOf(const Polyline& loop, double grown) {
    Box box{{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()},
            {-std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()}};
    for (const Vec2 p : loop) {
        box.min = {std::min(box.min.x, p.x), std::min(box.min.y, p.y)};
        box.max = {std::max(box.max.x, p.x), std::max(box.max.y, p.y)};
    }
    box.min -= Vec2{grown, grown};
    box.max += Vec2{grown, grown};
    return box;
}

/// How many loops lie around each. Loops whose boxes, grown by the nesting tolerance, do not meet
/// lie apart and outside each other, so only those whose boxes meet are compared.
std::vector<int> depths(const std::vector<Polyline>& loops, double nesting) {
    std::vector<Box> boxes;
    boxes.reserve(loops.size());
    for (const auto& loop : loops) boxes.push_back(boxOf(loop, nesting));
    std::vector<uint32_t> order(loops.size());
    for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return boxes[a].min.x < boxes[b].min.x; });
    const auto tooMany = [] {
        return MapRaster::Failure("This SVG has too many contour lines lying across or around one another to read as a "
                                  "map.");
    };
    std::vector<std::pair<uint32_t, uint32_t>> met;
    int64_t metAlongX = 0;
    for (size_t p = 0; p < order.size(); ++p) {
        const Box& a = boxes[order[p]];
        for (size_t q = p + 1; q < order.size() && boxes[order[q]].min.x <= a.max.x; ++q) {
            if (++metAlongX > mostBoxesMetAlongX) throw tooMany();
            const Box& b = boxes[order[q]];
            if (b.min.y > a.max.y || a.min.y > b.max.y) continue;
            if (int64_t(met.size()) == mostBoxesMet) throw tooMany();
            met.emplace_back(order[p], order[q]);
        }
    }
    std::vector<int> depth(loops.size(), 0);
    for (const auto& [a, b] : met) {
        if (ContourMap::nested(loops[a], loops[b], nesting)) ++depth[a];
        if (ContourMap::nested(loops[b], loops[a], nesting)) ++depth[b];
    }
    return depth;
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
    Joiner joiner(std::move(pieces), min, join);
    while (auto joined = joiner.next()) {
        Polyline& g = *joined;
        if (g.size() >= 4 && distance(g.front(), g.back()) < join) {
            g.pop_back();
            map.loops.push_back(std::move(g));
        } else if (auto loop = closedAlongBounds(g, min, max, edge)) {
            map.loops.push_back(std::move(*loop));
        }
    }
    if (map.loops.empty())
        throw MapRaster::Failure("The SVG has no closed contour lines (or open ones ending on its edge).");
    map.depth = depths(map.loops, nesting);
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
    const double rowStep = height / (ny - 1);
    for (size_t k = 0; k < loops.size(); ++k) {
        const auto& loop = loops[k];
        // Only rows across the loop's height can cross it; a row more on each side of them
        // keeps rounding from leaving one out.
        const Box box = boxOf(loop, 0);
        const int firstRow = int(boundedInt((bounds.max.y - box.max.y) / rowStep - 1, 0, ny - 1, RoundingRule::down));
        const int lastRow = int(boundedInt((bounds.max.y - box.min.y) / rowStep + 1, 0, ny - 1, RoundingRule::up));
        for (int r = firstRow; r <= lastRow; ++r) {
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
