#include "kernel/geo/engine/Predicates.h"

#include "kernel/geo/engine/Tolerances.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>

namespace TolvaKernel::geo {
namespace {

// A number as an exact sum of non-overlapping doubles in increasing magnitude, held inline: the
// largest (a 3x3 determinant of differences) has at most 192 parts.
struct Expansion {
    std::array<double, 192> part;
    int size = 0;
};

void twoSum(double a, double b, double& x, double& y) {
    x = a + b;
    const double bv = x - a, av = x - bv;
    y = (a - av) + (b - bv);
}

// Adds one double to an expansion exactly (Shewchuk's grow-expansion, zeros dropped), in place.
void grow(Expansion& e, double b) {
    double q = b;
    int k = 0;
    for (int i = 0; i < e.size; ++i) {
        double x, h;
        twoSum(q, e.part[size_t(i)], x, h);
        if (h != 0) e.part[size_t(k++)] = h;
        q = x;
    }
    if (q != 0) e.part[size_t(k++)] = q;
    e.size = k;
}

Expansion difference(double a, double b) {
    double x, y;
    twoSum(a, -b, x, y);
    Expansion e;
    if (y != 0) e.part[size_t(e.size++)] = y;
    if (x != 0) e.part[size_t(e.size++)] = x;
    return e;
}

// Adds sign * a * b to r.
void addProduct(Expansion& r, const Expansion& a, const Expansion& b, double sign) {
    for (int i = 0; i < a.size; ++i)
        for (int j = 0; j < b.size; ++j) {
            const double x = sign * a.part[size_t(i)], y = b.part[size_t(j)], p = x * y;
            grow(r, std::fma(x, y, -p));
            grow(r, p);
        }
}

int sign(const Expansion& e) {
    for (int i = e.size - 1; i >= 0; --i)
        if (e.part[size_t(i)] != 0) return e.part[size_t(i)] > 0 ? 1 : -1;
    return 0;
}

int signOf(double v) { return (v > 0) - (v < 0); }

} // namespace

int orient2d(const Vec3& a, const Vec3& b, const Vec3& c, int i, int j) {
    const double l = (b[i] - a[i]) * (c[j] - a[j]);
    const double r = (b[j] - a[j]) * (c[i] - a[i]);
    const double det = l - r;
    if (std::fabs(det) > 1e-15 * (std::fabs(l) + std::fabs(r))) return signOf(det);
    Expansion e;
    addProduct(e, difference(b[i], a[i]), difference(c[j], a[j]), 1);
    addProduct(e, difference(b[j], a[j]), difference(c[i], a[i]), -1);
    return sign(e);
}

namespace {

// det[p1 - p0, q1 - q0, r1 - r0] exactly, as an expansion.
Expansion exactDet3(const Vec3& p0, const Vec3& p1, const Vec3& q0, const Vec3& q1, const Vec3& r0, const Vec3& r1) {
    Expansion d[3][3];
    for (int k = 0; k < 3; ++k) {
        d[0][k] = difference(p1[k], p0[k]);
        d[1][k] = difference(q1[k], q0[k]);
        d[2][k] = difference(r1[k], r0[k]);
    }
    auto minor = [&](int a, int b) {
        Expansion m;
        addProduct(m, d[1][a], d[2][b], 1);
        addProduct(m, d[1][b], d[2][a], -1);
        return m;
    };
    Expansion e;
    addProduct(e, d[0][0], minor(1, 2), 1);
    addProduct(e, d[0][1], minor(2, 0), 1);
    addProduct(e, d[0][2], minor(0, 1), 1);
    return e;
}

// The determinant in plain arithmetic and the sum of its terms' sizes, which bounds its error.
// `zero` tells that every term has a factor that is exactly zero (a difference of equal
// coordinates, as with faces along the axes), so the determinant is exactly zero.
double plainDet3(const Vec3& p0, const Vec3& p1, const Vec3& q0, const Vec3& q1, const Vec3& r0, const Vec3& r1,
                 double& perm, bool& zero) {
    const Vec3 p = p1 - p0, q = q1 - q0, r = r1 - r0;
    perm = std::fabs(p.x) * (std::fabs(q.y * r.z) + std::fabs(q.z * r.y)) +
           std::fabs(p.y) * (std::fabs(q.z * r.x) + std::fabs(q.x * r.z)) +
           std::fabs(p.z) * (std::fabs(q.x * r.y) + std::fabs(q.y * r.x));
    zero = false;
    if (perm == 0) { // unless a product of tiny factors underflowed
        double smallest = std::numeric_limits<double>::infinity();
        for (const Vec3* v : {&p, &q, &r})
            for (int k = 0; k < 3; ++k)
                if ((*v)[k] != 0) smallest = std::min(smallest, std::fabs((*v)[k]));
        zero = smallest >= 1e-150;
    }
    return p.x * (q.y * r.z - q.z * r.y) + p.y * (q.z * r.x - q.x * r.z) + p.z * (q.x * r.y - q.y * r.x);
}

// The sign of det[p1 - p0, q1 - q0, r1 - r0] where plain arithmetic settles it: the error of
// plainDet3 stays below a few units in the last place of the sum of its terms' sizes.
std::optional<int> settledDet3(const Vec3& p0, const Vec3& p1, const Vec3& q0, const Vec3& q1, const Vec3& r0,
                               const Vec3& r1) {
    double perm;
    bool zero;
    const double det = plainDet3(p0, p1, q0, q1, r0, r1, perm, zero);
    if (zero) return 0;
    if (std::fabs(det) > tolerance::det3Rounding * perm) return signOf(det);
    return std::nullopt;
}

} // namespace

int det3(const Vec3& p0, const Vec3& p1, const Vec3& q0, const Vec3& q1, const Vec3& r0, const Vec3& r1) {
    if (const std::optional<int> s = settledDet3(p0, p1, q0, q1, r0, r1)) return *s;
    return sign(exactDet3(p0, p1, q0, q1, r0, r1));
}

bool det3ClearlyNonzero(const Vec3& p0, const Vec3& p1, const Vec3& q0, const Vec3& q1, const Vec3& r0,
                        const Vec3& r1) {
    const std::optional<int> s = settledDet3(p0, p1, q0, q1, r0, r1);
    return s && *s != 0;
}

double det3Value(const Vec3& p0, const Vec3& p1, const Vec3& q0, const Vec3& q1, const Vec3& r0, const Vec3& r1) {
    double perm;
    bool zero;
    const double det = plainDet3(p0, p1, q0, q1, r0, r1, perm, zero);
    if (zero) return 0;
    if (std::fabs(det) > 1e-6 * perm) return det;
    double v = 0;
    const Expansion e = exactDet3(p0, p1, q0, q1, r0, r1);
    for (int i = 0; i < e.size; ++i) v += e.part[size_t(i)]; // smallest first: all but the last bit exact
    return v;
}

} // namespace TolvaKernel::geo
