/*
 * Builds a closed solid through a series of planar sections. The first loop of each profile
 * becomes a list of 3D points; the lists are wound alike, rotated so their starting points face
 * each other, then resampled at one shared set of perimeter fractions, each step relying on the
 * one before. From then on point i of one ring matches point i of the next, so the sides are index
 * arithmetic over consecutive rings and the caps reuse the end rings' points. Faces are recognised
 * once the triangles are complete and oriented, and a result that is not closed is refused.
 */
#include "kernel/modelling/Loft.h"

#include "kernel/core/KernelError.h"
#include "kernel/modelling/FaceRecognition.h"
#include "kernel/modelling/MeshRepair.h"
#include "kernel/modelling/ModellingInternal.h"
#include "kernel/modelling/PlanarFace.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace TolvaKernel {
namespace {

// Twice the polygon's area along its normal. The direction flips with the winding, which is what
// loftProfiles compares.
Vec3 vectorArea(const std::vector<Vec3>& s) {
    Vec3 sum;
    for (std::size_t i = 0; i < s.size(); ++i) sum += cross(s[i], s[(i + 1) % s.size()]);
    return sum;
}

// The mean of the corner points, not of the enclosed area, so it leans towards densely sampled
// stretches.
Vec3 centroid(const std::vector<Vec3>& s) {
    Vec3 sum;
    for (const Vec3& p : s) sum += p;
    return s.empty() ? sum : sum / double(s.size());
}

// Running perimeter lengths s0 = 0 ... sn (the closing edge included).
std::vector<double> runningLengths(const std::vector<Vec3>& s) {
    // The result has one entry more than the section: a unit square gives 0, 1, 2, 3, 4, where the
    // last entry is the perimeter.
    std::vector<double> sums{0};
    for (std::size_t i = 0; i < s.size(); ++i) sums.push_back(sums.back() + distance(s[i], s[(i + 1) % s.size()]));
    return sums;
}

// Adds the flat cap of one section; its points start at body point `first`.
void addCap(Body& body, const std::vector<Vec3>& section, const Plane& plane, std::uint32_t first) {
    const std::size_t n = section.size();
    Loop loop;
    for (const Vec3& p : section) {
        const Vec3 d = p - plane.origin;
        loop.points.push_back({dot(d, plane.xDir), dot(d, plane.yDir())});
        loop.info.push_back(EdgeInfo{0, CurveTag::free()});
    }
    const bool reversed = signedArea(loop.points) < 0;
    if (reversed) loop = loop.reversed();
    const ProfileFill fill = fillProfile(Profile{plane, {loop}});
    // Reversing the loop keeps point 0 in place and turns point i into n - i, so fill indices are
    // mapped back to the ring's own order: with n = 4, index 1 means ring point 3.
    for (std::uint32_t index : fill.triangles)
        body.tris.push_back(first + (reversed && index != 0 ? std::uint32_t(n) - index : index));
}

} // namespace

std::vector<double> loftParameters(const std::vector<Vec3>& section) {
    const std::vector<double> sums = runningLengths(section);
    std::vector<double> out;
    out.reserve(section.size());
    for (std::size_t i = 0; i < section.size(); ++i) out.push_back(sums[i] / sums.back());
    return out;
}

// The fractions must ascend, because k never moves back. On a unit square, fraction 0.375 lies at
// length 1.5, so k stops at 1 and the point is halfway along the second edge.
std::vector<Vec3> resampleLoop(const std::vector<Vec3>& section, const std::vector<double>& fractions) {
    const std::vector<double> sums = runningLengths(section);
    const std::size_t n = section.size();
    std::vector<Vec3> out;
    out.reserve(fractions.size());
    std::size_t k = 0;
    for (double f : fractions) {
        // The search stops at the closing edge at the latest, and an edge of zero length yields
        // its starting point instead of dividing by zero.
        const double d = f * sums.back();
        while (k + 1 < n && !(sums[k] <= d && d <= sums[k + 1])) ++k;
        const Vec3& a = section[k];
        const Vec3& b = section[(k + 1) % n];
        const double span = sums[k + 1] - sums[k];
        out.push_back(a + (b - a) * (span > 0 ? (d - sums[k]) / span : 0.0));
    }
    return out;
}

// The tangents at the ends are (p2 - p0) / 2 and (p3 - p1) / 2, so neighbouring spans meet without
// a kink.
Vec3 catmullRom(const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& p3, double t) {
    return (p1 * 2 + (p2 - p0) * t + (p0 * 2 - p1 * 5 + p2 * 4 - p3) * (t * t) +
            (p1 * 3 - p0 - p2 * 3 + p3) * (t * t * t)) *
           0.5;
}

Body loftProfiles(const std::vector<Profile>& profiles, bool ruled) {
    if (profiles.size() < 2) throw KernelError(KernelError::Kind::input, "A loft needs at least two profiles.");
    std::vector<std::vector<Vec3>> sections;
    for (const Profile& profile : profiles) {
        std::vector<Vec3> s;
        if (!profile.loops.empty())
            for (Vec2 p : profile.loops[0].points) s.push_back(profile.plane.point(p));
        sections.push_back(std::move(s));
    }
    // The first section sets the winding for the rest; one wound the other way would twist the
    // sides.
    const Vec3 area0 = vectorArea(sections[0]);
    for (std::size_t v = 1; v < sections.size(); ++v)
        if (sections[v].size() > 1 && dot(vectorArea(sections[v]), area0) < 0)
            std::reverse(sections[v].begin(), sections[v].end());
    for (std::size_t v = 1; v < sections.size(); ++v) {
        auto& s = sections[v];
        if (s.empty() || sections[v - 1].empty()) continue;
        // Centroids are brought together first, so the nearest corner is chosen by shape and not
        // by how far the sections lie apart. The previous section is already rotated, which
        // carries the alignment along the chain.
        const Vec3 shift = centroid(sections[v - 1]) - centroid(s);
        std::size_t best = 0;
        double bestDistance = INFINITY;
        for (std::size_t i = 0; i < s.size(); ++i) {
            const double d = distance(s[i] + shift, sections[v - 1][0]);
            if (d < bestDistance) {
                bestDistance = d;
                best = i;
            }
        }
        std::rotate(s.begin(), s.begin() + std::ptrdiff_t(best), s.end());
    }

    // Merging the fractions of all sections keeps each one's corners: a square (0, 1/4, 1/2, 3/4)
    // and an equilateral triangle (0, 1/3, 2/3) share six positions.
    std::vector<double> all;
    for (const auto& s : sections) {
        const auto params = loftParameters(s);
        all.insert(all.end(), params.begin(), params.end());
    }
    std::sort(all.begin(), all.end());
    std::vector<double> common;
    for (double value : all)
        if (common.empty() || value > common.back() + 1e-9) common.push_back(value);
    // Beyond 4096 positions an even spacing takes over, and corners may then fall between samples.
    if (common.size() > 4096) {
        common.clear();
        for (int i = 0; i < 4096; ++i) common.push_back(i / 4096.0);
    }
    for (auto& s : sections) s = resampleLoop(s, common);

    if (!ruled && sections.size() > 2) {
        std::vector<std::vector<Vec3>> smooth;
        const std::size_t S = sections.size();
        for (std::size_t v = 0; v + 1 < S; ++v) {
            // At either end the missing neighbour is replaced by the end section itself.
            const auto& p0 = sections[v == 0 ? 0 : v - 1];
            const auto& p1 = sections[v];
            const auto& p2 = sections[v + 1];
            const auto& p3 = sections[std::min(v + 2, S - 1)];
            for (int step = 0; step < 8; ++step) {
                std::vector<Vec3> s;
                for (std::size_t i = 0; i < common.size(); ++i)
                    s.push_back(catmullRom(p0[i], p1[i], p2[i], p3[i], step / 8.0));
                smooth.push_back(std::move(s));
            }
        }
        // Each span stops at t = 7/8, so the last section is added here; three sections give 2 · 8
        // + 1 = 17 rings.
        smooth.push_back(sections.back());
        sections = std::move(smooth);
    }

    const std::size_t N = common.size();
    Body body;
    for (const auto& s : sections) body.points.insert(body.points.end(), s.begin(), s.end());
    for (std::size_t v = 0; v + 1 < sections.size(); ++v)
        for (std::size_t l = 1; l <= N; ++l) {
            // Ring v starts at point v · N, and l % N joins the last point back to the first.
            const std::uint32_t A = std::uint32_t(v * N + l - 1), B = std::uint32_t(v * N + l % N);
            const std::uint32_t C = std::uint32_t((v + 1) * N + l % N), D = std::uint32_t((v + 1) * N + l - 1);
            body.tris.insert(body.tris.end(), {A, B, C, A, C, D});
        }
    addCap(body, sections.front(), profiles.front().plane, 0);
    addCap(body, sections.back(), profiles.back().plane, std::uint32_t((sections.size() - 1) * N));
    for (const Vec3& p : body.points)
        if (!std::isfinite(p.x)) throw KernelError(KernelError::Kind::kernel, "These profiles cannot be lofted.");

    body.triFace.assign(body.triangleCount(), 0);
    orientTriangles(body);
    // Ruled lofts split at nearly any bend, while smooth ones keep facets that meet at less than
    // 30° in one face.
    recogniseFaces(body, ruled ? 0.001 : std::numbers::pi / 6);
    // Recognition has already refitted the faces, so this is repeated only when windOutward
    // reports true.
    if (windOutward(body)) body.refitFaces();
    const Topology topology = Topology::make(body);
    if (std::any_of(topology.componentClosed.begin(), topology.componentClosed.end(), [](bool c) { return !c; }))
        throw KernelError(KernelError::Kind::kernel,
                          "These profiles cannot be lofted (do they lie in different places?).");
    return body;
}

namespace Kernel {

ShapeRef loft(const std::vector<ShapeRef>& sections, bool ruled) {
    std::vector<Profile> firsts;
    for (const ShapeRef& section : sections) {
        const std::vector<Profile> found = profiles(*section);
        if (found.empty()) throw KernelError(KernelError::Kind::input, "Each loft section must be a profile");
        firsts.push_back(found[0]);
    }
    return Shape::make(loftProfiles(firsts, ruled));
}

} // namespace Kernel
} // namespace TolvaKernel
