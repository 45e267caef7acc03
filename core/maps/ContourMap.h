#pragma once
// Contour lines read from an SVG drawing: closed loops with their nesting, turned into heights.
#include "kernel/core/Vector.h"

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace TolvaCore {

/// The closed contour loops of a drawing, each with the number of loops around it, and the
/// drawing's bounds, which the height grid spans. Loop indices key the heights users give.
struct ContourMap {
    struct Bounds {
        TolvaKernel::Vec2 min, max;
    };

    std::vector<std::vector<TolvaKernel::Vec2>> loops;
    std::vector<int> depth;
    Bounds bounds;

    /// Reads the loops of an SVG file: closed shapes, and open lines joined end to end or closed
    /// along the drawing's edge. Throws `SVGDrawing::Failure` or `MapRaster::Failure`.
    static ContourMap fromSVG(const std::vector<uint8_t>& svg);

    /// One height per loop: the given one, else one interval per nesting level.
    std::vector<double> levels(double interval, const std::map<int64_t, double>& given) const;
    /// A grid of heights, row 0 at the top.
    struct Field {
        std::vector<double> heights;
        /// False when the ground between the outlines was left before it settled: the sweeps a
        /// grid may take are bounded, so that any grid is filled within seconds.
        bool settled = true;
    };
    /// nx × ny heights over `bounds`: each loop's outline held at its level, the ground between
    /// filled smoothly. Needs nx, ny >= 2 and a level for every loop.
    Field field(int nx, int ny, const std::vector<double>& levels) const;

    static bool contains(const std::vector<TolvaKernel::Vec2>& polygon, TolvaKernel::Vec2 point);
    /// Whether loop `a` lies inside loop `b`, judged by points of `a` farther than `tolerance`
    /// from `b`; loops that coincide do not nest.
    static bool nested(const std::vector<TolvaKernel::Vec2>& a, const std::vector<TolvaKernel::Vec2>& b,
                       double tolerance);
    /// An open line whose ends lie on the bounds, closed by the shorter way along them.
    static std::optional<std::vector<TolvaKernel::Vec2>> closedAlongBounds(const std::vector<TolvaKernel::Vec2>& line,
                                                                           TolvaKernel::Vec2 min, TolvaKernel::Vec2 max,
                                                                           double tolerance);
};

} // namespace TolvaCore
