// Where a joint split's body has material in the sketch plane: thin slices at several heights,
// up to three of them kept as triangles.
#include "core/print/JointSplitInternal.h"

#include "core/print/PlanarInternal.h"
#include "kernel/core/Mesh.h"
#include "kernel/modelling/Booleans.h"
#include "kernel/modelling/Primitives.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace TolvaCore::JointSplit {

using TolvaKernel::Vec3;

namespace {
/// Slices are this thick and reach this far past the body's rectangle, mm.
constexpr double sliceThickness = 0.01, sliceMargin = 1;
constexpr double sliceDeflection = 0.02, sliceAngle = 0.2;
constexpr double flatTriangle = 1e-9;
/// A triangle lies in the slice's top or bottom when its normal is this close to the plane's.
constexpr double facingPlane = 0.99;
// Must stay in rising order: preferred picks by index, and materialSections takes the first and
// last candidates as the ends of the usable range.
constexpr std::array<double, 7> fractions{0.1, 0.25, 0.4, 0.5, 0.6, 0.75, 0.9};
/// The slices at 0.1, 0.5 and 0.9.
constexpr std::array<std::size_t, 3> preferred{0, 3, 6};
/// A slice stands for the body when it has at least half the largest slice's area and at most
/// this much more outline.
constexpr double leastArea = 0.5, mostPerimeter = 1.25;
constexpr double onTriangle = 1e-12;
} // namespace

// Cuts the body with a thin slab and keeps the triangles of the cut's flat faces. An empty cut or
// a failed mesh returns zero area, which keeps that height out of the candidates.
Slice crossSection(const TolvaKernel::Plane& plane, const TolvaKernel::Shape& body, double fraction, double low,
                   double high, const Rect& rect) {
    Slice slice{{}, fraction, 0, 0};
    // With low 0, high 20 and fraction 0.25 the height is 5, and the slab runs from 4.995 to 5.005
    // along the normal.
    const double height = low + (high - low) * fraction;
    const Vec2 corner = rect.min - Vec2{sliceMargin, sliceMargin};
    const Vec2 size = rect.max - rect.min + Vec2{2 * sliceMargin, 2 * sliceMargin};
    const auto frame = TolvaKernel::Plane::make(plane.point(corner) + plane.normal * (height - sliceThickness / 2),
                                                plane.normal, plane.xDir);
    const auto slab = TolvaKernel::Kernel::box({size.x, size.y, sliceThickness}, frame);
    const auto cut = TolvaKernel::Kernel::boolean(body, *slab, TolvaKernel::BooleanOp::common);
    if (cut->solidCount() < 1) return slice;
    TolvaKernel::Mesh mesh;
    try {
        mesh = TolvaKernel::Kernel::mesh(*cut, sliceDeflection, sliceAngle, false);
    } catch (const std::exception&) {
        return slice; // A slice that cannot be meshed only leaves this height out.
    }
    std::map<std::pair<std::uint32_t, std::uint32_t>, int> edgeUses;
    const auto at = [&](std::uint32_t i) {
        const auto& p = mesh.positions[i];
        return Vec3{p.x, p.y, p.z};
    };
    for (std::size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
        const std::uint32_t ia = mesh.indices[t], ib = mesh.indices[t + 1], ic = mesh.indices[t + 2];
        const Vec3 a = at(ia), b = at(ib), c = at(ic);
        const Vec3 n = cross(b - a, c - a);
        const double twiceArea = length(n);
        // Has to come before the division by twiceArea in the next step.
        if (twiceArea <= flatTriangle) continue;
        const double facing = dot(n / twiceArea, plane.normal);
        if (std::fabs(facing) <= facingPlane) continue;
        // Triangles of both flat faces serve the containment tests, but only those facing along
        // the normal go on to area and outline, or both would count double.
        for (const Vec3& p : {a, b, c}) slice.triangles.push_back(plane.local(p));
        if (facing <= 0) continue;
        slice.area += twiceArea / 2;
        // Neighbouring triangles can run along a shared edge in opposite directions, so the
        // smaller index goes first to give one key. An edge used once is outline, around holes
        // too: a 10 mm square in two triangles shares its diagonal and gets perimeter 40.
        for (const auto& [i, j] : {std::pair{ia, ib}, std::pair{ib, ic}, std::pair{ic, ia}})
            ++edgeUses[{std::min(i, j), std::max(i, j)}];
    }
    for (const auto& [edge, uses] : edgeUses)
        if (uses == 1) slice.perimeter += distance(at(edge.first), at(edge.second));
    return slice;
}

// A section without triangles keeps an inside-out box, which no point passes in contains.
std::vector<Rect> sectionBoxes(const std::vector<std::vector<Vec2>>& triangles) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    std::vector<Rect> boxes;
    for (const auto& section : triangles) {
        Rect box{{inf, inf}, {-inf, -inf}};
        for (const Vec2& p : section)
            box = {{std::min(box.min.x, p.x), std::min(box.min.y, p.y)},
                   {std::max(box.max.x, p.x), std::max(box.max.y, p.y)}};
        boxes.push_back(box);
    }
    return boxes;
}

Sections materialSections(const TolvaKernel::Shape& body, const TolvaKernel::Plane& plane, const Rect& rect, double low,
                          double high) {
    std::vector<Slice> slices;
    for (const double f : fractions) slices.push_back(crossSection(plane, body, f, low, high, rect));
    std::size_t best = 0;
    for (std::size_t i = 1; i < slices.size(); ++i)
        if (slices[i].area > slices[best].area) best = i;
    std::vector<std::size_t> candidates;
    // If the largest slice has area 400 and perimeter 80, a candidate needs an area of at least
    // 200 and a perimeter of at most 100. Asking for area above 0 leaves no candidates when every
    // cut is empty.
    for (std::size_t i = 0; i < slices.size(); ++i)
        if (slices[i].area > 0 && slices[i].area >= leastArea * slices[best].area &&
            slices[i].perimeter <= mostPerimeter * slices[best].perimeter)
            candidates.push_back(i);

    std::vector<std::size_t> chosen(preferred.begin(), preferred.end());
    // When all slices qualify, or none, the preferred three stay. Otherwise the ends and the
    // candidate nearest their middle are taken: 0.25, 0.4, 0.5 and 0.6 have the middle 0.425, so
    // 0.25, 0.4 and 0.6 are chosen.
    if (!candidates.empty() && candidates.size() < slices.size()) {
        const std::size_t first = candidates.front(), last = candidates.back();
        const double middle = (slices[first].fraction + slices[last].fraction) / 2;
        std::size_t mid = first;
        for (const std::size_t i : candidates)
            if (std::fabs(slices[i].fraction - middle) < std::fabs(slices[mid].fraction - middle)) mid = i;
        chosen = {first};
        // Triangles are moved out of the slices below, so an index listed twice would add an
        // emptied section.
        if (mid != first) chosen.push_back(mid);
        if (last != first && last != mid) chosen.push_back(last);
    }
    Sections sections;
    for (const std::size_t i : chosen) sections.triangles.push_back(std::move(slices[i].triangles));
    // Boxes share their index with triangles, so they are made once that list is final and must be
    // rebuilt if it changes.
    sections.boxes = sectionBoxes(sections.triangles);
    return sections;
}

// The box test spares the triangle loop for points outside it; a coordinate that is not a number
// fails it and counts as outside.
bool Sections::contains(std::size_t section, Vec2 p) const {
    const Rect& box = boxes[section];
    if (!(p.x >= box.min.x && p.x <= box.max.x && p.y >= box.min.y && p.y <= box.max.y)) return false;
    const auto& t = triangles[section];
    for (std::size_t i = 0; i + 2 < t.size(); i += 3)
        if (insideOrOn(p, t[i], t[i + 1], t[i + 2], onTriangle)) return true;
    return false;
}

// Material in one slice is enough here, whereas fitsMaterial asks each slice it considers to
// contain all its test points.
bool Sections::inside(Vec2 p) const {
    for (std::size_t j = 0; j < triangles.size(); ++j)
        if (contains(j, p)) return true;
    return false;
}

} // namespace TolvaCore::JointSplit
