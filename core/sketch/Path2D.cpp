/*
 * Composes affine maps and builds closed paths for rectangles, rounded rectangles and ellipses out
 * of lines and cubic arcs. Each builder starts with one move, goes round the box in the same
 * direction and ends with a close. Paths hold plain points, so `transformed` can map a copy
 * element by element and leave the original as it was.
 */
#include "core/sketch/Path2D.h"

#include <cmath>

namespace TolvaCore {

namespace {
// Control-point distance of a cubic quarter circle, as a fraction of the radius.
constexpr double kappa = 0.5522847498307936;
} // namespace

Affine2D Affine2D::rotation(double radians) {
    const double c = std::cos(radians), s = std::sin(radians);
    return {c, s, -s, c, 0, 0};
}

// The matrix product with `n` on the left, so order matters: translation(1, 0) then scale(2, 2)
// takes the origin to (2, 0), the other way round to (1, 0).
Affine2D Affine2D::then(const Affine2D& n) const {
    return {n.a * a + n.c * b, n.b * a + n.d * b,          n.a * c + n.c * d,
            n.b * c + n.d * d, n.a * tx + n.c * ty + n.tx, n.b * tx + n.d * ty + n.ty};
}

bool Affine2D::isSimilarity() const {
    const double k = std::hypot(a, b), l = std::hypot(c, d);
    // The tolerance is absolute up to scale 1 and relative above it, so rounding in a large scale
    // does not spoil the test.
    const bool uniform = k <= 1 ? std::fabs(k - l) < 1e-9 : std::fabs(k - l) < k * 1e-9;
    const double dotAxes = std::fabs(a * c + b * d);
    const bool square = k * l <= 1 ? dotAxes < 1e-9 : dotAxes < k * l * 1e-9;
    return uniform && square;
}

Path2D Path2D::rectangle(Vec2 min, Vec2 max) {
    Path2D p;
    p.moveTo(min);
    p.lineTo({max.x, min.y});
    p.lineTo(max);
    p.lineTo({min.x, max.y});
    p.close();
    return p;
}

Path2D Path2D::roundedRectangle(Vec2 min, Vec2 max, double rx, double ry) {
    // Clamping keeps opposite corners from overlapping: a side of 10 turns a radius of 8 into 5.
    rx = std::fmin(rx, (max.x - min.x) / 2);
    ry = std::fmin(ry, (max.y - min.y) / 2);
    const double kx = rx * kappa, ky = ry * kappa;
    Path2D p;
    p.moveTo({min.x + rx, min.y});
    p.lineTo({max.x - rx, min.y});
    p.cubicTo({max.x - rx + kx, min.y}, {max.x, min.y + ry - ky}, {max.x, min.y + ry});
    p.lineTo({max.x, max.y - ry});
    p.cubicTo({max.x, max.y - ry + ky}, {max.x - rx + kx, max.y}, {max.x - rx, max.y});
    p.lineTo({min.x + rx, max.y});
    p.cubicTo({min.x + rx - kx, max.y}, {min.x, max.y - ry + ky}, {min.x, max.y - ry});
    p.lineTo({min.x, min.y + ry});
    p.cubicTo({min.x, min.y + ry - ky}, {min.x + rx - kx, min.y}, {min.x + rx, min.y});
    p.close();
    return p;
}

Path2D Path2D::ellipse(Vec2 min, Vec2 max) {
    const Vec2 c = (min + max) * 0.5;
    const double rx = (max.x - min.x) / 2, ry = (max.y - min.y) / 2;
    const double kx = rx * kappa, ky = ry * kappa;
    Path2D p;
    p.moveTo({max.x, c.y});
    p.cubicTo({max.x, c.y + ky}, {c.x + kx, max.y}, {c.x, max.y});
    p.cubicTo({c.x - kx, max.y}, {min.x, c.y + ky}, {min.x, c.y});
    p.cubicTo({min.x, c.y - ky}, {c.x - kx, min.y}, {c.x, min.y});
    p.cubicTo({c.x + kx, min.y}, {max.x, c.y - ky}, {max.x, c.y});
    p.close();
    return p;
}

Path2D Path2D::transformed(const Affine2D& map) const {
    Path2D out = *this;
    for (Element& e : out.elements) {
        // Only the points in use are mapped. The others must stay zero, as the defaulted
        // comparison looks at all three.
        const int n = e.kind == Kind::close ? 0 : e.kind == Kind::quad ? 2 : e.kind == Kind::cubic ? 3 : 1;
        for (int i = 0; i < n; ++i) e.points[i] = map.apply(e.points[i]);
    }
    return out;
}

} // namespace TolvaCore
