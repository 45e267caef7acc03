// Outlines to sketch splines and to the script of a grid storage bin.
#include "core/exchange/PhotoOutlineInternal.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace TolvaCore::PhotoOutline {
namespace {

using TolvaKernel::Vec2;

// In millimetres. The script in binBody repeats this value and gridClearance as literals, so a
// change here must be made there too.
constexpr double gridUnit = 42;
/// The bin is this much smaller than its grid units.
constexpr double gridClearance = 0.5;
/// The extent assumed without outlines.
constexpr double emptyExtent = 30;
/// More units than any printer holds; keeps the count an exact, printable integer.
constexpr double maxUnits = 1000;
// 40 steps give 41 samples along each side of the box, both ends included.
constexpr int interiorSteps = 40;
/// Offsets below this are written as the bare name (they print as 0 at two decimals).
constexpr double negligibleOffset = 0.005;

bool finite(Vec2 p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// Keeps the remaining points in order. A NaN or infinity left in would reach the box in bin() and
// then the conversion to int in units(), which has no defined result for NaN.
Outline finitePoints(const Outline& outline) {
    Outline out;
    std::copy_if(outline.begin(), outline.end(), std::back_inserter(out), finite);
    return out;
}

// The clearance is added before dividing because the outer size is units * 42 - 0.5. For an extent
// of 80 and a margin of 2, 84.5 / 42 rounds up to 3, as two units would give only 83.5 of the 84
// needed.
int units(double extent, double margin) {
    return int(std::clamp(std::ceil((2 * margin + extent + gridClearance) / gridUnit), 1.0, maxUnits));
}

/// The first extreme point (smallest x, largest x, smallest y, largest y) with the most room to
/// the bin's outer edge once the outline is centred.
Vec2 notchPoint(const Outline& o, Vec2 c, double w, double d) {
    // Reads o[0], so the outline must not be empty; bin() drops empty ones first. The strict
    // comparisons keep the earliest point among equals.
    auto firstBy = [&](auto better) {
        Vec2 best = o[0];
        for (Vec2 p : o)
            if (better(p, best)) best = p;
        return best;
    };
    const Vec2 candidates[4] = {
        firstBy([](Vec2 p, Vec2 b) { return p.x < b.x; }), firstBy([](Vec2 p, Vec2 b) { return p.x > b.x; }),
        firstBy([](Vec2 p, Vec2 b) { return p.y < b.y; }), firstBy([](Vec2 p, Vec2 b) { return p.y > b.y; })};
    // Distance to the nearest outer wall with c moved to the bin's middle. With w = 83.5 and d =
    // 41.5, a point 30 right of and 5 above c has min(11.75, 15.75) = 11.75.
    auto room = [&](Vec2 p) { return std::min(w / 2 - std::abs(p.x - c.x), d / 2 - std::abs(p.y - c.y)); };
    Vec2 best = candidates[0];
    for (Vec2 p : candidates)
        if (room(p) > room(best)) best = p;
    return best;
}

const char* const binHead =
    R"(# Bin for outlines: a Gridfinity-compatible bin with a pocket for each outline traced from a photo.
)";

// Reads units_x, units_y and depth, so it must follow their lines; the pocket text after it uses
// pz, ox, oy, notch, notches and bin. For depth = 20, 25.95 / 7 rounds up to 4 steps, so top = 28
// and pz = 8.
const char* const binBody = R"(notches = true  # Finger notches
notch = 20      # Notch diameter (10 to 30)

w = units_x * 42 - 0.5
d = units_y * 42 - 0.5
# As high as the pockets need, in 7 mm steps, with 1.2 mm under them.
top = ceil((depth + 4.75 + 1.2) / 7) * 7
pz = top - depth
ox = w / 2
oy = d / 2

outline = sketch on xy offset 4.75
  rect (0, 0) to (w, d) round 3.75
end
bin = extrude outline by top - 4.75 as "Bin"

# One foot: 45° in, straight up, 45° out, as the Gridfinity base profile.
c = 20.75
f0 = sketch on xy
  rect (c - 17.8, c - 17.8) to (c + 17.8, c + 17.8) round 0.8
end
f1 = sketch on xy offset 0.8
  rect (c - 18.6, c - 18.6) to (c + 18.6, c + 18.6) round 1.6
end
f2 = sketch on xy offset 2.6
  rect (c - 18.6, c - 18.6) to (c + 18.6, c + 18.6) round 1.6
end
f3 = sketch on xy offset 4.75
  rect (c - 20.75, c - 20.75) to (c + 20.75, c + 20.75) round 3.75
end
foot = loft f0 at (c, c), f1 at (c, c) ruled
extrude f1 at (c, c) by 1.8 join into foot
loft f2 at (c, c), f3 at (c, c) ruled join into foot
if units_x > 1 or units_y > 1
  pattern foot along x units_x every 42 and y units_y every 42
end
combine bin with foot
)";

} // namespace

// Rounds to two decimals and drops trailing zeros: 12.346 gives "12.35" and 3 gives "3". The
// buffer has room for the 309 digits of the largest double.
std::string number(double x) {
    const double r = std::round(x * 100) / 100;
    char buffer[400];
    // Whole values are written in fixed form without converting to an integer type, which
    // could not hold values beyond 64 bits.
    const auto end = r == std::trunc(r) ? std::to_chars(buffer, buffer + sizeof buffer, r, std::chars_format::fixed, 0)
                                        : std::to_chars(buffer, buffer + sizeof buffer, r);
    std::string s(buffer, end.ptr);
    // A small negative such as -0.004 rounds to negative zero, which would print with its sign.
    return s == "-0" ? "0" : s;
}

// The sign becomes the operator, so -12.346 on "ox" gives "ox - 12.35" and not "ox + -12.35".
std::string term(const std::string& name, double x) {
    if (std::abs(x) < negligibleOffset) return name;
    return name + (x < 0 ? " - " : " + ") + number(std::abs(x));
}

// Written relative to ox and oy, which the script derives from its own units, so the pockets stay
// centred when units_x or units_y is edited there.
std::string point(Vec2 p, Vec2 centre) {
    return "(" + term("ox", p.x - centre.x) + ", " + term("oy", p.y - centre.y) + ")";
}

std::vector<SketchEntity> entities(const std::vector<Outline>& outlines) {
    std::vector<SketchEntity> out;
    for (const Outline& outline : outlines) {
        SketchEntity::Geometry::Spline spline{outline};
        // Repeating the first point closes the spline. An empty outline still yields an entity, so
        // the result matches the input index by index.
        if (!outline.empty()) spline.points.push_back(outline.front());
        out.push_back(SketchEntity::make({spline}));
    }
    return out;
}

bool contains(const Outline& polygon, Vec2 p) {
    bool inside = false;
    // For an empty polygon size() - 1 wraps around, but the loop body is then never entered.
    for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        const Vec2 a = polygon[i], b = polygon[j];
        // Counts edges crossed to the right of p. The half-open y test counts a shared corner once
        // and skips horizontal edges, so the division is never by zero.
        if ((p.y < a.y) != (p.y < b.y) && p.x < a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y)) inside = !inside;
    }
    return inside;
}

Vec2 interior(const Outline& polygon) {
    if (polygon.empty()) return {};
    Vec2 lo = polygon[0], hi = polygon[0], mean;
    for (Vec2 p : polygon) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
        mean += p;
    }
    mean = mean / double(polygon.size());
    Vec2 best = mean;
    // Below any real distance, so the first inside sample is taken even when it lies on the
    // boundary.
    double bestDistance = -1;
    for (int i = 0; i <= interiorSteps; ++i)
        for (int j = 0; j <= interiorSteps; ++j) {
            const Vec2 g{lo.x + (hi.x - lo.x) * i / interiorSteps, lo.y + (hi.y - lo.y) * j / interiorSteps};
            if (!contains(polygon, g)) continue;
            double nearest = std::numeric_limits<double>::infinity();
            for (size_t k = 0; k < polygon.size(); ++k)
                nearest = std::min(nearest, segmentDistance(g, polygon[k], polygon[(k + 1) % polygon.size()]));
            // Strictly greater, so of equally deep samples the first one, with the smallest x and
            // then y, wins.
            if (nearest > bestDistance) bestDistance = nearest, best = g;
        }
    return best;
}

Bin bin(const std::vector<Outline>& given, double depth, double margin) {
    std::vector<Outline> outlines;
    for (const Outline& o : given)
        if (Outline kept = finitePoints(o); !kept.empty()) outlines.push_back(std::move(kept));
    Vec2 centre, extent{emptyExtent, emptyExtent};
    if (!outlines.empty()) {
        // One box spans all outlines, so they are centred as a group and keep their positions
        // relative to each other.
        Vec2 lo = outlines[0][0], hi = lo;
        for (const Outline& o : outlines)
            for (Vec2 p : o) {
                lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
                hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
            }
        centre = (lo + hi) / 2;
        extent = hi - lo;
    }
    Bin result;
    result.units = {units(extent.x, margin), units(extent.y, margin)};
    const double w = result.units[0] * gridUnit - gridClearance, d = result.units[1] * gridUnit - gridClearance;
    result.size = {w, d};
    std::string& s = result.source;
    s = binHead;
    s += "units_x = " + std::to_string(result.units[0]) + "     # Width in units (1 to 10)\n";
    s += "units_y = " + std::to_string(result.units[1]) + "     # Depth in units (1 to 10)\n";
    s += "depth = " + number(depth) + "      # Pocket depth (2 to 80)\n";
    s += binBody;
    // Without outlines the script ends here, as a bin with no pockets; the code below can rely on
    // at least one.
    if (outlines.empty()) return result;
    s += "pockets = sketch on xy offset pz\n";
    for (const Outline& o : outlines) {
        s += "  spline";
        for (Vec2 p : o) s += " " + point(p, centre);
        s += " " + point(o[0], centre) + "\n";
    }
    s += "end\nextrude pockets at ";
    // One interior point per outline, in sketch order, tells the extrusion which regions to cut.
    for (size_t k = 0; k < outlines.size(); ++k) s += (k ? ", " : "") + point(interior(outlines[k]), centre);
    // The cut starts at pz = top - depth, so depth + 1 carries it 1 mm past the top face.
    s += " by depth + 1 cut into bin\nif notches\n";
    for (const Outline& o : outlines)
        s += "  cylinder d notch h depth + 1 on xy offset pz at " + point(notchPoint(o, centre, w, d), centre) +
             " cut into bin\n";
    s += "end\n";
    return result;
}

} // namespace TolvaCore::PhotoOutline
