// Tracing objects on the flattened sheet: object pixels darker than the local paper, their
// components' outer boundaries smoothed, simplified, grown and put in reading order.
#include "core/exchange/PhotoOutlineInternal.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace TolvaCore::PhotoOutline {
namespace {

using TolvaKernel::Vec2;
using Corner = std::array<int, 2>;

// Supplies the value for any numeric setting that is not finite.
const Settings defaults;
const std::string darkSheet =
    "Most of the sheet looks dark: the photo may be too dark, or the paper is not white. "
    "Lay the paper flat on a dark surface, the whole sheet in the photo, and take it from above.";
// Tiles across the sheet when measuring the paper's brightness.
constexpr int levelColumns = 8;
// Strip along the sheet's edges where nothing is traced, as the background or the paper's own edge
// may show there.
constexpr double borderBand = 2.5; // mm
constexpr double darkShare = 0.7;
// Components with fewer pixels than this are discarded without being counted as dropped.
constexpr int64_t speckArea = 4;
// Least smoothing in pixels, enough to soften the staircase of pixel-corner outlines even when the
// setting is 0.
constexpr double minSigmaPixels = 1.2;
constexpr double maxEdge = 4;    // mm
// Outlines whose means fall in the same strip of this height are read from left to right.
constexpr double rowHeight = 30; // mm
constexpr size_t shortestSmoothed = 8;

double orDefault(double value, double fallback) { return std::isfinite(value) ? value : fallback; }

/// Each pixel the mean of its 3 × 3 neighbourhood, edges repeated outwards.
std::vector<uint8_t> boxBlur(const std::vector<uint8_t>& p, int w, int h) {
    std::vector<uint8_t> out(p.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int sum = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    sum += p[size_t(std::clamp(y + dy, 0, h - 1)) * w + std::clamp(x + dx, 0, w - 1)];
            out[size_t(y) * w + x] = uint8_t(sum / 9);
        }
    return out;
}

/// A 3 × 3 maximum (or minimum) filter, clipped to the picture.
std::vector<uint8_t> extreme(const std::vector<uint8_t>& p, int w, int h, bool maximum) {
    // Writes to a separate picture, so that no pixel sees neighbours already filtered.
    std::vector<uint8_t> out(p.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t v = p[size_t(y) * w + x];
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int xx = x + dx, yy = y + dy;
                    // Neighbours outside the picture are left out, not counted as 0, so the
                    // minimum does not eat into shapes at the border.
                    if (xx < 0 || yy < 0 || xx >= w || yy >= h) continue;
                    const uint8_t n = p[size_t(yy) * w + xx];
                    v = maximum ? std::max(v, n) : std::min(v, n);
                }
            out[size_t(y) * w + x] = v;
        }
    return out;
}

// Douglas–Peucker with an explicit stack: the point farthest from a span's chord is kept and
// splits the span when it is beyond the tolerance; otherwise everything between the ends goes.
// Both ends are kept.
Outline simplifyOpen(const Outline& line, double tolerance) {
    if (line.size() < 3) return line;
    std::vector<bool> keep(line.size(), false);
    keep.front() = keep.back() = true;
    std::vector<std::pair<size_t, size_t>> spans{{0, line.size() - 1}};
    while (!spans.empty()) {
        auto [a, b] = spans.back();
        spans.pop_back();
        double far = -1;
        size_t at = a;
        for (size_t k = a + 1; k < b; ++k)
            if (double d = segmentDistance(line[k], line[a], line[b]); d > far) far = d, at = k;
        if (at > a && far > tolerance) {
            keep[at] = true;
            spans.push_back({a, at});
            spans.push_back({at, b});
        }
    }
    Outline out;
    for (size_t k = 0; k < line.size(); ++k)
        if (keep[k]) out.push_back(line[k]);
    return out;
}

Vec2 mean(const Outline& o) {
    Vec2 m;
    for (Vec2 p : o) m += p;
    // The floor of 1 avoids dividing by zero for an empty outline.
    return m / double(std::max<size_t>(o.size(), 1));
}

} // namespace

double segmentDistance(Vec2 p, Vec2 a, Vec2 b) {
    const Vec2 d = b - a;
    // Clamping keeps the nearest point on the segment: for (13, 4) and the segment (0, 0)–(10, 0),
    // t falls from 1.3 to 1 and the distance is 5. The tiny floor makes a segment of zero length
    // behave as its point a.
    const double t = std::clamp(dot(p - a, d) / std::max(lengthSquared(d), 1e-18), 0.0, 1.0);
    return distance(p, a + d * t);
}

// Shoelace formula over the closed outline: positive for counter-clockwise with y up, which is
// clockwise on screen with y down.
double signedArea(const Outline& p) {
    double sum = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        const Vec2 a = p[i], b = p[(i + 1) % p.size()];
        sum += a.x * b.y - b.x * a.y;
    }
    return sum / 2;
}

// Scans row by row and flood-fills from each unlabelled set pixel, which numbers the components by
// first pixel. The mask must hold w × h bytes. The explicit stack keeps large shapes from
// exhausting the call stack.
Components components(const std::vector<uint8_t>& mask, int w, int h) {
    Components c;
    c.labels.assign(mask.size(), -1);
    std::vector<size_t> stack;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const size_t start = size_t(y) * w + x;
            if (!mask[start] || c.labels[start] >= 0) continue;
            const int32_t label = int32_t(c.list.size());
            Components::Component comp{0, {x, y}, {x, y}};
            c.labels[start] = label;
            stack.push_back(start);
            while (!stack.empty()) {
                const size_t at = stack.back();
                stack.pop_back();
                const int px = int(at % size_t(w)), py = int(at / size_t(w));
                ++comp.area;
                comp.min = {std::min(comp.min[0], px), std::min(comp.min[1], py)};
                comp.max = {std::max(comp.max[0], px), std::max(comp.max[1], py)};
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = px + dx, ny = py + dy;
                        if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
                        const size_t n = size_t(ny) * w + nx;
                        if (mask[n] && c.labels[n] < 0) {
                            // Labelled when pushed, not when popped, so that a pixel enters the
                            // stack once.
                            c.labels[n] = label;
                            stack.push_back(n);
                        }
                    }
            }
            c.list.push_back(comp);
        }
    return c;
}

// Estimates how bright bare paper would be at each pixel: a high percentile per tile, tiles hidden
// by objects filled in from their neighbours, then bilinear blending between tile centres.
std::vector<float> paperLevel(const std::vector<uint8_t>& g, int w, int h) {
    // Makes the tiles roughly square: 848 × 1200 pixels give 8 × 1200 / 848 = 11.3, so 11 rows.
    const int rows = std::max(1, int(std::round(double(levelColumns) * h / w)));
    std::vector<double> tile(size_t(rows) * levelColumns);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < levelColumns; ++c) {
            int histogram[256] = {};
            int count = 0;
            // Every second pixel each way is enough for the histogram and costs a quarter of the
            // work.
            for (int y = r * h / rows; y < (r + 1) * h / rows; y += 2)
                for (int x = c * w / levelColumns; x < (c + 1) * w / levelColumns; x += 2)
                    ++histogram[g[size_t(y) * w + x]], ++count;
            int v = 0, below = 0;
            if (count > 0)
                for (v = 0; v < 256; ++v)
                    if (below += histogram[v]; 10 * below >= 9 * count) break;
            tile[size_t(r) * levelColumns + c] = count > 0 ? v : 0;
        }
    std::vector<double> sorted = tile;
    std::sort(sorted.begin(), sorted.end());
    const double m = sorted[sorted.size() / 2];
    std::vector<bool> good(tile.size());
    // Tiles well below the median are taken to be covered by something dark: with a median of 200,
    // those under 160 are replaced.
    for (size_t k = 0; k < tile.size(); ++k) good[k] = tile[k] >= 0.8 * m;
    for (int pass = 0; pass < rows + levelColumns && std::find(good.begin(), good.end(), false) != good.end(); ++pass) {
        // Each pass reads copies from before it, so the filling spreads one tile per pass and does
        // not depend on the scan order.
        const std::vector<bool> was = good;
        const std::vector<double> before = tile;
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < levelColumns; ++c) {
                const size_t k = size_t(r) * levelColumns + c;
                if (was[k]) continue;
                double sum = 0;
                int n = 0;
                const int around[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
                for (auto [dc, dr] : around) {
                    const int rr = r + dr, cc = c + dc;
                    if (rr < 0 || cc < 0 || rr >= rows || cc >= levelColumns) continue;
                    const size_t n2 = size_t(rr) * levelColumns + cc;
                    if (was[n2]) sum += before[n2], ++n;
                }
                if (n > 0) tile[k] = sum / n, good[k] = true;
            }
    }
    for (size_t k = 0; k < tile.size(); ++k)
        if (!good[k]) tile[k] = m;
    std::vector<float> level(size_t(w) * h);
    std::vector<float> across(levelColumns);
    for (int y = 0; y < h; ++y) {
        // Position in tile units with centres at whole numbers. Clamping holds the level constant
        // in the outer half of the border tiles.
        const double fy = std::clamp((y + 0.5) / h * rows - 0.5, 0.0, double(rows - 1));
        const int y0 = int(std::floor(fy)), y1 = std::min(y0 + 1, rows - 1);
        const float ty = float(fy - y0);
        for (int c = 0; c < levelColumns; ++c)
            across[c] =
                float(tile[size_t(y0) * levelColumns + c]) * (1 - ty) + float(tile[size_t(y1) * levelColumns + c]) * ty;
        for (int x = 0; x < w; ++x) {
            // With 800 pixels across, tiles are 100 wide and x = 99 gives 0.495: about half of
            // tile 0 and half of tile 1.
            const double fx = std::clamp((x + 0.5) / w * levelColumns - 0.5, 0.0, double(levelColumns - 1));
            const int x0 = int(std::floor(fx)), x1 = std::min(x0 + 1, levelColumns - 1);
            const float tx = float(fx - x0);
            level[size_t(y) * w + x] = across[x0] * (1 - tx) + across[x1] * tx;
        }
    }
    return level;
}

// Collects the pixel sides between the component and everything else, chains them into loops and
// returns the one of largest positive area. Min and max must enclose the component, as the scan
// stays within them.
std::vector<Corner> traceBoundary(const std::vector<int32_t>& labels, int w, int h, int32_t label, Corner min,
                                  Corner max) {
    auto is = [&](int x, int y) { return x >= 0 && y >= 0 && x < w && y < h && labels[size_t(y) * w + x] == label; };
    struct Edge {
        Corner to;
        bool walked = false;
    };
    std::map<Corner, std::vector<Edge>> edges;
    for (int y = min[1]; y <= max[1]; ++y)
        for (int x = min[0]; x <= max[0]; ++x) {
            if (!is(x, y)) continue;
            // Each side is directed so that its pixel lies on the right as seen on screen. Outer
            // loops then have positive area with y down, and holes negative.
            if (!is(x, y - 1)) edges[{x, y}].push_back({{x + 1, y}});
            if (!is(x + 1, y)) edges[{x + 1, y}].push_back({{x + 1, y + 1}});
            if (!is(x, y + 1)) edges[{x + 1, y + 1}].push_back({{x, y + 1}});
            if (!is(x - 1, y)) edges[{x, y + 1}].push_back({{x, y}});
        }
    auto sign = [](long long v) { return (v > 0) - (v < 0); };
    std::vector<Corner> best;
    long long bestArea = 0;
    for (auto& [start, list] : edges)
        for (Edge& first : list) {
            if (first.walked) continue;
            first.walked = true;
            std::vector<Corner> loop{start};
            Corner previous = start, current = first.to;
            while (current != start) {
                loop.push_back(current);
                auto& out = edges[current];
                Edge* chosen = nullptr;
                int chosenTurn = 2;
                const long long dx = current[0] - previous[0], dy = current[1] - previous[1];
                for (Edge& e : out) {
                    if (e.walked) continue;
                    // Where two pixels touch at a corner, two sides leave the same point. Taking
                    // the smallest turn, −1 being a left turn on screen, crosses to the diagonal
                    // pixel, so that an 8-connected component gets one outer loop.
                    const int turn = sign(dx * (e.to[1] - current[1]) - dy * (e.to[0] - current[0]));
                    if (turn < chosenTurn) chosenTurn = turn, chosen = &e;
                }
                if (!chosen) break;
                chosen->walked = true;
                previous = current;
                current = chosen->to;
            }
            long long twice = 0;
            for (size_t i = 0; i < loop.size(); ++i) {
                const Corner a = loop[i], b = loop[(i + 1) % loop.size()];
                twice += (long long)a[0] * b[1] - (long long)b[0] * a[1];
            }
            // Starting from 0 shuts out holes, whose area is negative.
            if (twice > bestArea) bestArea = twice, best = std::move(loop);
        }
    return best;
}

// Resamples the closed outline at equal spacing, then averages each point with its neighbours
// along the outline under Gaussian weights. Sigma and step share the outline's unit.
Outline smooth(const Outline& o, double sigma, double step) {
    Outline resampled;
    double r = 0;
    for (size_t i = 0; i < o.size(); ++i) {
        const Vec2 c = o[i], e = o[(i + 1) % o.size()];
        const double l = distance(c, e);
        // r carries the leftover distance over a corner: with step 0.5 and a side of 1.2, points
        // fall at 0, 0.5 and 1.0, and the next side starts at 0.3.
        for (; r < l; r += step) resampled.push_back(c + (e - c) * (r / l));
        r -= l;
    }
    // Too few points to smooth without collapsing the shape, so the outline is returned as given.
    if (resampled.size() <= shortestSmoothed) return o;
    // Wider than the outline itself would only wrap around it again.
    const double half = std::min(std::ceil(3 * sigma / step), double(resampled.size() / 2));
    const int k = int(half);
    if (k < 1) return resampled;
    std::vector<double> weight(size_t(2 * k + 1));
    double total = 0;
    for (int j = -k; j <= k; ++j) total += weight[size_t(j + k)] = std::exp(-0.5 * std::pow(step * j / sigma, 2));
    const long n = long(resampled.size());
    Outline out(resampled.size());
    for (long i = 0; i < n; ++i) {
        Vec2 sum;
        // The double remainder wraps negative indices as well: with n = 10, −3 becomes 7. Dividing
        // by the total makes the weights add up to 1, which keeps the outline from being scaled.
        for (int j = -k; j <= k; ++j) sum += resampled[size_t(((i + j) % n + n) % n)] * (weight[size_t(j + k)] / total);
        out[size_t(i)] = sum;
    }
    return out;
}

// Cuts the closed outline at its first point and the point farthest from it, because simplifyOpen
// needs two fixed ends, and simplifies the halves separately.
Outline simplify(const Outline& o, double tolerance) {
    if (o.size() < 5) return o;
    size_t k = 0;
    for (size_t i = 1; i < o.size(); ++i)
        if (distance(o[i], o[0]) > distance(o[k], o[0])) k = i;
    Outline first(o.begin(), o.begin() + long(k) + 1), second(o.begin() + long(k), o.end());
    second.push_back(o[0]);
    first = simplifyOpen(first, tolerance);
    second = simplifyOpen(second, tolerance);
    // Each half ends where the other begins, so both last points are left out to avoid duplicates.
    Outline out(first.begin(), first.end() - 1);
    out.insert(out.end(), second.begin(), second.end() - 1);
    return out;
}

// Moves each corner along the bisector of its two sides. The right-hand side of travel is outside
// for a counter-clockwise outline, so positive g grows it; a clockwise one would shrink.
Outline offset(const Outline& o, double g) {
    Outline out;
    for (size_t i = 0; i < o.size(); ++i) {
        const Vec2 a = o[(i + o.size() - 1) % o.size()], c = o[i], e = o[(i + 1) % o.size()];
        const Vec2 d1 = (c - a) / length(c - a), d2 = (e - c) / length(e - c), s = d1 + d2, n{s.y, -s.x};
        const Vec2 right{d1.y, -d1.x};
        if (length(n) > 1e-9) {
            const Vec2 u = n / length(n);
            // Dividing by the cosine moves both sides by exactly g: a right angle shifts its
            // corner by 1.414 g. The floor of 0.5 limits spikes at sharp corners to 2 g.
            out.push_back(c + u * (g / std::max(dot(right, u), 0.5)));
        } else {
            // The outline doubles straight back here and has no bisector, so the incoming side's
            // normal serves.
            out.push_back(c + right * g);
        }
    }
    return out;
}

Outline densify(const Outline& o, double step) {
    Outline out;
    for (size_t i = 0; i < o.size(); ++i) {
        const Vec2 a = o[i], b = o[(i + 1) % o.size()];
        // Rounds up so that no part exceeds step: a side of 10 with step 4 becomes three parts of
        // 3.33. Each side adds its start and leaves its end to the next.
        const int n = std::max(1, int(std::ceil(distance(a, b) / step)));
        for (int j = 0; j < n; ++j) out.push_back(a + (b - a) * (double(j) / n));
    }
    return out;
}

bool readingOrder(const Outline& a, const Outline& b, double height) {
    const Vec2 ma = mean(a), mb = mean(b);
    // Rows are counted from the top edge, with the origin at the page centre and y up: on a page
    // 297 high, a mean y of 100 gives 48.5 / 30, row 1.
    const double ra = std::floor((height / 2 - ma.y) / rowHeight), rb = std::floor((height / 2 - mb.y) / rowHeight);
    return ra < rb || (ra == rb && ma.x < mb.x);
}

// Marks pixels darker than the local paper, groups them, and turns each large enough group into a
// counter-clockwise outline in millimetres about the sheet's centre. Throws Failure when too much
// of the sheet is dark.
Traced trace(const Sheet& sheet, const Settings& given) {
    const int w = sheet.width, h = sheet.height;
    // A sheet whose pixels do not match its size has nothing usable, like an empty one.
    if (w <= 0 || h <= 0 || sheet.pixels.size() != size_t(w) * size_t(h)) throw Failure(darkSheet);
    Settings s = given;
    s.sensitivity = orDefault(s.sensitivity, defaults.sensitivity);
    s.smoothing = orDefault(s.smoothing, defaults.smoothing);
    s.grow = orDefault(s.grow, defaults.grow);
    s.minSize = orDefault(s.minSize, defaults.minSize);

    Traced result;
    // A paper chosen in the settings overrides the guess and so changes the scale, though the
    // pixels stay the same.
    result.paper = s.paper.value_or(sheet.guess);
    const Vec2 portrait = size(result.paper);
    const double W = sheet.landscape ? portrait.y : portrait.x, H = sheet.landscape ? portrait.x : portrait.y;
    result.size = {W, H};
    // Pixels per millimetre, taken across the width: 848 / 210 is about 4.04.
    const double C = w / W;

    const std::vector<uint8_t> blurred = boxBlur(sheet.pixels, w, h);
    const std::vector<float> level = paperLevel(blurred, w, h);
    // Fraction of the paper level below which a pixel counts as object: 0.55 at sensitivity 0,
    // 0.725 at 0.5 and 0.9 from 1 upwards. At a level of 200, 0.5 marks pixels under 145.
    const float f = float(s.sensitivity <= 0 ? 0.55 : std::min(s.sensitivity, 1.0) * 0.35 - 0.45 + 1);
    const int band = int(std::ceil(borderBand * C));
    std::vector<uint8_t> mask(blurred.size(), 0);
    for (int y = band; y < h - band; ++y)
        for (int x = band; x < w - band; ++x) {
            const size_t k = size_t(y) * w + x;
            if (level[k] * f > float(blurred[k])) mask[k] = 255;
        }
    // Growing and then shrinking by one pixel closes gaps up to two pixels wide without enlarging
    // the shapes overall.
    mask = extreme(extreme(mask, w, h, true), w, h, false);
    const Components comps = components(mask, w, h);
    int64_t covered = 0;
    for (auto& c : comps.list) covered += c.area;
    if (double(covered) / (double(w) * h) >= darkShare) throw Failure(darkSheet);

    // Half a pixel between resampled points, in millimetres, follows the pixel outline closely
    // enough for smoothing.
    const double sigma = std::max(s.smoothing, minSigmaPixels / C), step = 0.5 / C;
    const double tolerance = 0.04 + 0.1 * std::max(s.smoothing, 0.0);
    for (size_t label = 0; label < comps.list.size(); ++label) {
        const auto& c = comps.list[label];
        // The longer side of the bounding box in pixels, both ends included; divided by C it is
        // compared with minSize in millimetres.
        const int extent = std::max(c.max[0] - c.min[0], c.max[1] - c.min[1]) + 1;
        if (!(s.minSize <= extent / C)) {
            if (c.area >= speckArea) ++result.dropped;
            continue;
        }
        const auto boundary = traceBoundary(comps.labels, w, h, int32_t(label), c.min, c.max);
        if (boundary.empty()) continue;
        Outline o;
        // Converts pixel corners to millimetres from the sheet's centre and turns y upwards. That
        // flip reverses the direction of travel, hence the check on the next line.
        for (auto [X, Y] : boundary) o.push_back({W * X / w - W / 2, H / 2 - H * Y / h});
        if (o.size() > 1 && signedArea(o) < 0) std::reverse(o.begin(), o.end());
        // Smoothing comes first, since simplifying the raw staircase would keep its steps as
        // corners.
        o = simplify(smooth(o, sigma, step), tolerance);
        if (s.grow != 0) o = offset(o, s.grow);
        // Comes last because simplify() would remove the added points again.
        o = densify(o, maxEdge);
        if (o.size() >= 3) result.outlines.push_back(std::move(o));
    }
    std::stable_sort(result.outlines.begin(), result.outlines.end(),
                     [&](const Outline& a, const Outline& b) { return readingOrder(a, b, H); });
    return result;
}

} // namespace TolvaCore::PhotoOutline
