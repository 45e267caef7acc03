/*
 * Evaluates three escape-time fractals at a single point, with no state kept between calls. Each
 * function repeats its map until the value passes an escape radius or the count, taken as at least
 * 1, runs out. The first turns the step of escape into a share of the count. The other two carry a
 * running derivative along with the point and turn both into a distance.
 */
#include "core/formula/Fractals.h"

#include <algorithm>
#include <cmath>

namespace TolvaCore::Fractals {

namespace {
constexpr double ln2 = 0.6931471805599453;
constexpr double insideDistance = -0.01;
// Floor for the distance of an escaped point, which keeps it apart from the negative inside value.
constexpr double smallestDistance = 1e-6;
constexpr double escapeSquared = 256; // escape radius 16
} // namespace

double mandelbrot(double x, double y, int iterations) {
    const int n = std::max(iterations, 1);
    double zr = 0, zi = 0;
    for (int i = 0; i < n; ++i) {
        const double m = zr * zr + zi * zi;
        if (m > escapeSquared) {
            const double t = std::log(m) * 0.5 / ln2;
            // Subtracting log2(t) smooths the jumps between whole steps: for m just above 256, t
            // is 4 and its log2 is 2, so s is (i - 1) / n.
            const double s = (i + 1 - std::log(t) / ln2) / n;
            return s <= 0 ? 0 : (s > 1 ? 1 : s);
        }
        // The new real part waits in r because the next line still needs the old zr.
        const double r = zr * zr - zi * zi + x;
        zi = 2 * zr * zi + y;
        zr = r;
    }
    return 1;
}

double mandelbulb(double x, double y, double z, double power, int iterations) {
    const int n = std::max(iterations, 1);
    double wx = x, wy = y, wz = z, dr = 1;
    for (int i = 0; i < n; ++i) {
        const double r = std::sqrt(wx * wx + wy * wy + wz * wz);
        if (r > 2) return std::max(0.5 * r * std::log(r) / dr, smallestDistance);
        // At the origin wz / r would be 0 / 0, so a right angle stands in.
        const double theta = r == 0 ? std::acos(0.0) : std::acos(wz / r);
        const double phi = std::atan2(wy, wx);
        dr = dr * power * std::pow(r, power - 1) + 1;
        const double rho = std::pow(r, power);
        wx = x + rho * std::sin(power * theta) * std::cos(power * phi);
        wy = y + rho * std::sin(power * theta) * std::sin(power * phi);
        wz = z + rho * std::cos(power * theta);
    }
    return insideDistance;
}

double julia(double x, double y, double z, const std::array<double, 4>& c, int iterations) {
    const int n = std::max(iterations, 1);
    std::array<double, 4> q{x, y, z, 0}, dq{1, 0, 0, 0};
    const auto norm2 = [](const std::array<double, 4>& a) {
        return a[0] * a[0] + a[1] * a[1] + a[2] * a[2] + a[3] * a[3];
    };
    bool escaped = false;
    for (int i = 0; i < n && !escaped; ++i) {
        // dq = 2 q dq (quaternion product with the old q)
        dq = {2 * (q[0] * dq[0] - q[1] * dq[1] - q[2] * dq[2] - q[3] * dq[3]),
              2 * (q[0] * dq[1] + q[1] * dq[0] + q[2] * dq[3] - q[3] * dq[2]),
              2 * (q[0] * dq[2] - q[1] * dq[3] + q[2] * dq[0] + q[3] * dq[1]),
              2 * (q[0] * dq[3] + q[1] * dq[2] - q[2] * dq[1] + q[3] * dq[0])};
        q = {q[0] * q[0] - q[1] * q[1] - q[2] * q[2] - q[3] * q[3] + c[0], 2 * q[0] * q[1] + c[1],
             2 * q[0] * q[2] + c[2], 2 * q[0] * q[3] + c[3]};
        escaped = norm2(q) > escapeSquared;
    }
    if (!escaped) return insideDistance;
    const double d2 = norm2(dq);
    // A start at the origin makes dq zero for good, which leaves nothing to divide by.
    if (!(d2 > 0)) return 1;
    const double r = std::sqrt(norm2(q));
    return std::max(0.5 * r * std::log(r) / std::sqrt(d2), smallestDistance);
}

} // namespace TolvaCore::Fractals
