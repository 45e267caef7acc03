#pragma once
// Thinning the flat mesh of the flow-line mesher by edge collapses, in the unrolled metric of the
// surface: angle differences count times the radius, arc lengths as they are.
#include "kernel/core/Vector.h"

#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace TolvaCore::FlowLineMesh {

/// The edges that only one triangle uses, directed as in that triangle, in triangle and edge order.
std::vector<std::array<std::uint32_t, 2>> outlineEdges(const std::vector<std::uint32_t>& triangles);

/// A flat mesh of (angle, arc length) vertices and counter-clockwise triangles, simplified in place
/// while keeping its topology, orientation, triangle quality, an edge limit and its outline.
class Simplifier {
public:
    Simplifier(const std::vector<TolvaKernel::Vec2>& vertices, const std::vector<std::uint32_t>& triangles,
               const std::vector<double>& radii, double maxEdge, double tolerance);

    /// At most eight passes, stopping once a pass collapses fewer than one vertex in 200; returns
    /// the number of collapses of each pass.
    std::vector<int> run();

    struct Flat {
        std::vector<TolvaKernel::Vec2> vertices;
        std::vector<std::uint32_t> triangles;
    };
    /// The alive triangles, their vertices numbered in order of first use.
    Flat mesh() const;

private:
    std::vector<std::int32_t> neighbours(std::int32_t v) const;
    TolvaKernel::Vec2 offset(std::int32_t a, std::int32_t b) const;
    bool collapse(std::int32_t v, std::int32_t t, const std::vector<std::int32_t>& around);
    bool keepsOutline(std::int32_t v, std::int32_t t, std::vector<TolvaKernel::Vec2>& gathered, std::int32_t& u,
                      std::int32_t& w) const;
    bool keepsShape(std::int32_t v, std::int32_t t) const;
    bool uses(std::int32_t triangle, std::int32_t v) const;

    std::vector<double> theta_, s_, r_;
    std::vector<std::int32_t> tris_;
    std::vector<bool> alive_;
    std::vector<std::vector<std::int32_t>> around_;
    std::vector<std::int32_t> next_, prev_;
    std::vector<bool> locked_;
    std::unordered_map<std::int32_t, std::vector<TolvaKernel::Vec2>> removed_;
    double maxEdge2_, tolerance2_;
};

} // namespace TolvaCore::FlowLineMesh
