// Finding the paper in a photo and flattening it to a top-down grey picture of known scale.
#include "core/exchange/PhotoOutlineInternal.h"

#include <algorithm>
#include <cmath>

namespace TolvaCore::PhotoOutline {
namespace {

using TolvaKernel::Vec2;

const std::string advice =
    "Lay the paper flat on a dark surface, the whole sheet in the photo, and take it from above.";
// Photos with either side shorter than this, in pixels, are refused.
constexpr int smallestPhoto = 64;
// The mean length of the paper's shorter pair of sides must exceed this.
constexpr double smallestSide = 40; // pixels
// Mean grey level above which a candidate counts as white paper, for detected and thresholded
// sheets alike.
constexpr double minWhite = 140;
// Share of the photo's area, in normalised coordinates: 0.04 is a fifth of the width by a fifth of
// the height.
constexpr double minQuadArea = 0.04;
constexpr double minBlobShare = 0.05;
// Pixels on the long side of the flattened sheet. The short side follows from the paper: 848 for
// A4, 927 for Letter.
constexpr int flatLong = 1200;
constexpr int fallbackGrid = 400;
// Long side over short side; these must agree with the dimensions in size().
constexpr double letterRatio = 1.2941176470588234, a4Ratio = 1.4142857142857144;
// Grey levels that must be lost between two samples half a pixel apart for a point to count as on
// the paper's edge.
constexpr double minEdgeDrop = 12;
constexpr int minEdgePoints = 8, minKeptPoints = 6;
constexpr double cornerReach = 20; // pixels
constexpr double pivotFloor = 1e-12;

/// The bilinear grey value at a point, pixel centres at half-integers; 0 outside the picture.
double bilinear(const std::vector<uint8_t>& g, int w, int h, Vec2 at) {
    const double x = at.x - 0.5, y = at.y - 0.5;
    // Points up to half a pixel past the border still pass and take the edge pixels' values
    // through the clamping below. Written as a negation so that NaN also gives 0.
    if (!(x > -1 && x < w && y > -1 && y < h)) return 0;
    const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    const double fx = x - x0, fy = y - y0;
    auto at2 = [&](int i, int j) { return double(g[size_t(std::clamp(j, 0, h - 1)) * w + std::clamp(i, 0, w - 1)]); };
    return (1 - fy) * ((1 - fx) * at2(x0, y0) + fx * at2(x0 + 1, y0)) +
           fy * ((1 - fx) * at2(x0, y0 + 1) + fx * at2(x0 + 1, y0 + 1));
}

double shoelace(const Quad& q) { return signedArea({q[0], q[1], q[2], q[3]}); }

// Returns corners as fractions of the photo with y down, in the order bottom-left, bottom-right,
// top-right, top-left. Without a detector, or when none of its rectangles qualifies, the threshold
// method decides.
std::optional<Quad> findSheet(const Picture& picture, const RectangleDetector* detector,
                              const std::vector<uint8_t>& grey) {
    const int w = picture.width, h = picture.height;
    std::vector<Quad> found;
    if (detector) {
        try {
            found = detector->detect(picture, {});
        } catch (...) {
            found.clear(); // a failing detector finds nothing
        }
    }
    std::optional<Quad> best;
    double bestArea = 0;
    for (Quad q : found) {
        // Detectors report y upwards from the bottom of the picture, while the pixels here count
        // rows downwards.
        for (Vec2& c : q) c.y = 1 - c.y;
        double sum = 0;
        const double steps[5] = {0.2, 0.35, 0.5, 0.65, 0.8};
        for (double a : steps)
            for (double b : steps) {
                // Averages 25 points spread over the middle of the quadrilateral; staying between
                // 0.2 and 0.8 keeps the samples off its edges, where the background could darken
                // them.
                const Vec2 bottom = q[0] + (q[1] - q[0]) * a, top = q[3] + (q[2] - q[3]) * a;
                const Vec2 p = bottom + (top - bottom) * b;
                sum += sample(grey, w, h, {p.x * w, p.y * h});
            }
        if (sum / 25 <= minWhite) continue;
        // The largest white candidate wins, whatever order the detector returned them in.
        if (const double area = std::abs(shoelace(q)); area > bestArea) bestArea = area, best = q;
    }
    if (best && bestArea > minQuadArea) return best;
    return sheetByThreshold(grey, w, h);
}

// Fits by the principal axis of the points' scatter, not y as a function of x, so vertical edges
// work too: with sxx = sxy = 0 the angle is half of π and the direction is (0, 1). Gives the
// centroid and a unit direction.
std::optional<std::pair<Vec2, Vec2>> fitLine(const std::vector<Vec2>& points) {
    if (points.size() < 2) return std::nullopt;
    Vec2 c;
    for (Vec2 p : points) c += p;
    c = c / double(points.size());
    double sxx = 0, syy = 0, sxy = 0;
    for (Vec2 p : points)
        sxx += (p.x - c.x) * (p.x - c.x), syy += (p.y - c.y) * (p.y - c.y), sxy += (p.x - c.x) * (p.y - c.y);
    const double theta = 0.5 * std::atan2(2 * sxy, sxx - syy);
    return std::pair{c, Vec2{std::cos(theta), std::sin(theta)}};
}

/// The line of the paper's edge from a to b: a point and a direction.
std::pair<Vec2, Vec2> edgeLine(const std::vector<uint8_t>& grey, int w, int h, Vec2 a, Vec2 b, Vec2 centre) {
    const Vec2 d = (b - a) / length(b - a);
    // Of the two normals, the one pointing away from the sheet's centre, so that the scan below
    // runs from paper to background.
    const Vec2 n = dot((a + b) / 2 - centre, Vec2{d.y, -d.x}) < 0 ? Vec2{-d.y, d.x} : Vec2{d.y, -d.x};
    std::vector<Vec2> points;
    // 43 places from 8 % to 92 % of the side, leaving out the ends near the corners.
    for (int k = 0; k <= 42; ++k) {
        const Vec2 p = a + (b - a) * (0.08 + 0.02 * k);
        // Steps from 14 pixels inside to 14 outside in half pixels and remembers the steepest
        // fall. The edge is put midway between the two samples: a fall from 1.0 to 1.5 gives 1.25.
        double previous = sample(grey, w, h, p - n * 14), drop = 0, place = 0;
        for (int i = 0; i < 56; ++i) {
            const double q = -13.5 + 0.5 * i, current = sample(grey, w, h, p + n * q);
            if (previous - current > drop) drop = previous - current, place = q - 0.25;
            previous = current;
        }
        if (drop > minEdgeDrop) points.push_back(p + n * place);
    }
    // Too few clear edge points: the side stays as it was found.
    if (points.size() < size_t(minEdgePoints)) return {a, d};
    auto line = *fitLine(points);
    std::vector<double> distances;
    for (Vec2 p : points) distances.push_back(std::abs(dot(Vec2{line.second.y, -line.second.x}, p - line.first)));
    std::vector<double> sorted = distances;
    std::sort(sorted.begin(), sorted.end());
    // Points farther than twice the median distance are dropped as outliers. The floor of one
    // pixel stops a nearly perfect fit from discarding good points: a median of 0.3 gives 1, one
    // of 0.8 gives 1.6.
    const double limit = std::max(2 * sorted[sorted.size() / 2], 1.0);
    std::vector<Vec2> kept;
    for (size_t k = 0; k < points.size(); ++k)
        if (distances[k] <= limit) kept.push_back(points[k]);
    if (kept.size() >= size_t(minKeptPoints)) line = *fitLine(kept);
    return line;
}

Quad refineCorners(const Quad& q, const std::vector<uint8_t>& grey, int w, int h) {
    const Vec2 centre = (q[0] + q[1] + q[2] + q[3]) / 4;
    std::array<std::pair<Vec2, Vec2>, 4> lines;
    for (int m = 0; m < 4; ++m) lines[m] = edgeLine(grey, w, h, q[m], q[(m + 1) % 4], centre);
    Quad out = q;
    for (int i = 0; i < 4; ++i) {
        const auto [p1, d1] = lines[(i + 3) % 4];
        const auto [p2, d2] = lines[i];
        const double den = d1.x * d2.y - d1.y * d2.x;
        // Nearly parallel lines have no usable crossing, so the found corner stays.
        if (std::abs(den) <= 1e-6) continue;
        const double tau = (d2.y * (p2.x - p1.x) - d2.x * (p2.y - p1.y)) / den;
        const Vec2 x = p1 + d1 * tau;
        // A crossing far from the found corner suggests that a line settled on some other edge, so
        // it is ignored.
        if (distance(x, q[i]) < cornerReach) out[i] = x;
    }
    return out;
}

// Applies the eight coefficients of homography(); the ninth is fixed at 1 in the denominator.
Vec2 mapped(const std::array<double, 8>& m, double u, double v) {
    const double w = m[6] * u + m[7] * v + 1;
    return {(m[0] * u + m[1] * v + m[2]) / w, (m[3] * u + m[4] * v + m[5]) / w};
}

} // namespace

// Reads four bytes per pixel and ignores the fourth, so callers check the size of rgba first.
std::vector<uint8_t> greyPixels(const Picture& p) {
    std::vector<uint8_t> g(size_t(p.width) * p.height);
    for (size_t k = 0; k < g.size(); ++k) g[k] = std::min({p.rgba[4 * k], p.rgba[4 * k + 1], p.rgba[4 * k + 2]});
    return g;
}

Grid subsample(const std::vector<uint8_t>& grey, int w, int h) {
    // Whole-number division keeps the longer side between 400 and 799: 1200 × 900 gives step 3 and
    // a 400 × 300 grid, while 799 keeps step 1. Rows and columns left over at the end are dropped.
    const int longest = std::max(w, h), s = longest >= fallbackGrid ? longest / fallbackGrid : 1;
    Grid g{std::vector<uint8_t>(size_t(w / s) * (h / s)), w / s, h / s, s};
    for (int i = 0; i < g.height; ++i)
        for (int j = 0; j < g.width; ++j) g.pixels[size_t(i) * g.width + j] = grey[size_t(s) * i * w + size_t(s) * j];
    return g;
}

int sample(const std::vector<uint8_t>& g, int w, int h, Vec2 at) {
    return int(std::clamp(std::round(bilinear(g, w, h, at)), 0.0, 255.0));
}

// Picks the level that best separates dark from bright by between-class variance. The result
// belongs to the dark class, so callers test for greater than it.
int otsuThreshold(const std::vector<uint8_t>& bytes) {
    double histogram[256] = {};
    for (uint8_t b : bytes) ++histogram[b];
    double total = 0;
    for (int i = 0; i < 256; ++i) total += i * histogram[i];
    const double n = double(bytes.size());
    double w0 = 0, s0 = 0, best = 0;
    // Stays in force when the bytes are empty or all of one level, since no split then has two
    // classes.
    int threshold = 128;
    for (int i = 0; i < 256; ++i) {
        w0 += histogram[i], s0 += i * histogram[i];
        if (w0 <= 0 || n - w0 <= 0) continue;
        const double diff = s0 / w0 - (total - s0) / (n - w0), score = w0 * (n - w0) * diff * diff;
        // On a tie the first level stays: with half the pixels at 50 and half at 200, every split
        // from 50 to 199 scores the same and 50 is returned.
        if (score > best) best = score, threshold = i;
    }
    return threshold;
}

// Takes the largest bright component as the sheet, provided it is big enough, white enough and
// touches at most one border of the grid.
std::optional<Quad> sheetByThreshold(const std::vector<uint8_t>& grey, int w, int h) {
    const Grid g = subsample(grey, w, h);
    const std::vector<uint8_t>& grid = g.pixels;
    const int gw = g.width, gh = g.height;
    const int t = otsuThreshold(grid);
    std::vector<uint8_t> mask(grid.size());
    for (size_t k = 0; k < grid.size(); ++k) mask[k] = grid[k] > t;
    const Components c = components(mask, gw, gh);
    if (c.list.empty()) return std::nullopt;
    size_t best = 0;
    for (size_t k = 1; k < c.list.size(); ++k)
        if (c.list[k].area > c.list[best].area) best = k;
    const auto& comp = c.list[best];
    if (!(double(comp.area) > minBlobShare * gw * gh)) return std::nullopt;
    const int borders = (comp.min[0] == 0) + (comp.min[1] == 0) + (comp.max[0] == gw - 1) + (comp.max[1] == gh - 1);
    if (borders >= 2) return std::nullopt;
    double sum = 0;
    Vec2 bl, br, tr, tl;
    // With y down, each corner is an extreme of x + y or x − y. For a sheet spanning x 10–90 and y
    // 20–60, bottom-left (10, 60) has the smallest x − y, −50, and bottom-right (90, 60) the
    // largest x + y, 150.
    double sbl = INFINITY, sbr = -INFINITY, str = INFINITY, stl = INFINITY;
    for (int y = 0; y < gh; ++y)
        for (int x = 0; x < gw; ++x) {
            const size_t k = size_t(y) * gw + x;
            if (c.labels[k] != int32_t(best)) continue;
            sum += grid[k];
            const Vec2 p{double(x), double(y)};
            if (x - y < sbl) sbl = x - y, bl = p;
            if (x + y > sbr) sbr = x + y, br = p;
            if (y - x < str) str = y - x, tr = p;
            if (x + y < stl) stl = x + y, tl = p;
        }
    if (!(sum / double(comp.area) > minWhite)) return std::nullopt;
    Quad q{bl, br, tr, tl};
    // The half moves from a grid pixel's index to its centre before scaling to fractions.
    for (Vec2& p : q) p = {(p.x + 0.5) / gw, (p.y + 0.5) / gh};
    return q;
}

std::array<double, 8> homography(const Quad& to) {
    const Vec2 from[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // Two equations per corner, from multiplying x = (m0·u + m1·v + m2) / (m6·u + m7·v + 1) out,
    // and likewise for y. The ninth column is the right-hand side.
    double a[8][9] = {};
    for (int k = 0; k < 4; ++k) {
        const double u = from[k].x, v = from[k].y, x = to[k].x, y = to[k].y;
        const double rx[9] = {u, v, 1, 0, 0, 0, -u * x, -v * x, x}, ry[9] = {0, 0, 0, u, v, 1, -u * y, -v * y, y};
        std::copy(rx, rx + 9, a[2 * k]);
        std::copy(ry, ry + 9, a[2 * k + 1]);
    }
    // Gauss–Jordan elimination with the largest available pivot. Each column is cleared above and
    // below the diagonal, so a single division per row gives the answer.
    for (int i = 0; i < 8; ++i) {
        int pivot = i;
        for (int r = i + 1; r < 8; ++r)
            if (std::abs(a[r][i]) > std::abs(a[pivot][i])) pivot = r;
        // Corners that coincide or lie on one line leave no usable pivot; the negation also
        // catches NaN.
        if (!(std::abs(a[pivot][i]) > pivotFloor)) throw Failure("The paper's corners could not be used. " + advice);
        std::swap(a[i], a[pivot]);
        for (int r = 0; r < 8; ++r) {
            if (r == i) continue;
            const double factor = a[r][i] / a[i][i];
            if (factor == 0) continue;
            for (int c = i; c < 9; ++c) a[r][c] -= factor * a[i][c];
        }
    }
    std::array<double, 8> m;
    for (int i = 0; i < 8; ++i) m[i] = a[i][8] / a[i][i];
    return m;
}

// Finds the corners, sharpens them at full resolution, guesses the paper from its proportions and
// resamples the photo onto an upright rectangle of that paper's shape. Throws Failure with a
// message when a step cannot go on.
Sheet sheet(const Picture& picture, const RectangleDetector* detector) {
    const int w = picture.width, h = picture.height;
    if (w < smallestPhoto || h < smallestPhoto) throw Failure("The photo is too small. " + advice);
    if (picture.rgba.size() != size_t(w) * size_t(h) * 4) throw Failure("This picture could not be read.");
    const std::vector<uint8_t> grey = greyPixels(picture);
    const std::optional<Quad> found = findSheet(picture, detector, grey);
    if (!found) throw Failure("No sheet of paper was found. " + advice);
    Quad q = *found;
    for (Vec2& c : q) c = {c.x * w, c.y * h};
    q = refineCorners(q, grey, w, h);
    Sheet out;
    for (Vec2 c : q) out.corners.push_back({c.x / w, c.y / h});
    // A is the mean of the left and right sides, B that of the bottom and top, which evens out
    // some of the perspective.
    const double A = (distance(q[0], q[3]) + distance(q[1], q[2])) / 2,
                 B = (distance(q[0], q[1]) + distance(q[3], q[2])) / 2;
    if (!(std::min(A, B) > smallestSide)) throw Failure("The paper is too small in the photo. " + advice);
    const double r = std::max(A, B) / std::min(A, B);
    // The nearer ratio wins: 1.32 is read as Letter, 1.38 as A4. A tie goes to A4.
    out.guess = std::abs(letterRatio - r) < std::abs(a4Ratio - r) ? Paper::letter : Paper::a4;
    const Vec2 paper = size(out.guess);
    const int shortSide = int(std::round(flatLong * paper.x / paper.y));
    out.landscape = A < B;
    out.width = out.landscape ? flatLong : shortSide;
    out.height = out.landscape ? shortSide : flatLong;
    const auto m = homography(q);
    out.pixels.resize(size_t(out.width) * out.height);
    for (int j = 0; j < out.height; ++j)
        for (int k = 0; k < out.width; ++k) {
            // Works backwards from each output pixel's centre to the photo, so no output pixel is
            // left unfilled. The v axis is flipped because row 0 is the top while v = 0 is the
            // bottom side of the sheet.
            const Vec2 p = mapped(m, (k + 0.5) / out.width, 1 - (j + 0.5) / out.height);
            const double v = bilinear(grey, w, h, p);
            out.pixels[size_t(j) * out.width + k] = uint8_t(std::clamp(std::floor(v + 0.5), 0.0, 255.0));
        }
    return out;
}

Sheet sheet(const Picture& picture) {
    const BrightRectangleDetector detector;
    return sheet(picture, &detector);
}

const std::vector<Paper>& allPapers() {
    static const std::vector<Paper> all{Paper::a4, Paper::letter};
    return all;
}
std::string rawValue(Paper paper) { return paper == Paper::a4 ? "a4" : "letter"; }
std::string title(Paper paper) { return paper == Paper::a4 ? "A4" : "Letter"; }
std::optional<Paper> paperFromRaw(const std::string& raw) {
    for (Paper p : allPapers())
        if (rawValue(p) == raw) return p;
    return std::nullopt;
}
// Width and height in millimetres, upright; landscape sheets swap the two in trace().
TolvaKernel::Vec2 size(Paper paper) {
    return paper == Paper::a4 ? TolvaKernel::Vec2{210, 297} : TolvaKernel::Vec2{215.9, 279.4};
}

} // namespace TolvaCore::PhotoOutline
