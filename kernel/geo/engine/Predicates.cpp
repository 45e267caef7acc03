#include "kernel/geo/engine/Predicates.h"

#include <cmath>
#include <vector>

namespace TolvaKernel::geo {
namespace {

// A number as an exact sum of non-overlapping doubles in increasing magnitude.
using Expansion = std::vector<double>;

void twoSum(double a, double b, double& x, double& y) {
    x = a + b;
    const double bv = x - a, av = x - bv;
    y = (a - av) + (b - bv);
}

// Adds one double to an expansion exactly (Shewchuk's grow-expansion, zeros dropped).
void grow(Expansion& e, double b) {
    Expansion out;
    out.reserve(e.size() + 1);
    double q = b;
    for (double c : e) {
        double x, h;
        twoSum(q, c, x, h);
        if (h != 0) out.push_back(h);
        q = x;
    }
    if (q != 0) out.push_back(q);
    e.swap(out);
}

Expansion difference(double a, double b) {
    double x, y;
    twoSum(a, -b, x, y);
    Expansion e;
    if (y != 0) e.push_back(y);
    if (x != 0) e.push_back(x);
    return e;
}

Expansion product(const Expansion& a, const Expansion& b) {
    Expansion r;
    for (double x : a)
        for (double y : b) {
            const double p = x * y;
            grow(r, std::fma(x, y, -p));
            grow(r, p);
        }
    return r;
}

Expansion sum(Expansion a, const Expansion& b, double sign) {
    for (double x : b) grow(a, sign * x);
    return a;
}

int sign(const Expansion& e) {
    for (auto it = e.rbegin(); it != e.rend(); ++it)
        if (*it != 0) return *it > 0 ? 1 : -1;
    return 0;
}

int signOf(double v) { return (v > 0) - (v < 0); }

} // namespace

int orient2d(const Vec3& a, const Vec3& b, const Vec3& c, int i, int j) {
    const double l = (b[i] - a[i]) * (c[j] - a[j]);
    const double r = (b[j] - a[j]) * (c[i] - a[i]);
    const double det = l - r;
    if (std::fabs(det) > 1e-15 * (std::fabs(l) + std::fabs(r))) return signOf(det);
    const Expansion e = sum(product(difference(b[i], a[i]), difference(c[j], a[j])),
                            product(difference(b[j], a[j]), difference(c[i], a[i])), -1);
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
        return sum(product(d[1][a], d[2][b]), product(d[1][b], d[2][a]), -1);
    };
    Expansion e = product(d[0][0], minor(1, 2));
    e = sum(e, product(d[0][1], minor(2, 0)), 1);
    return sum(e, product(d[0][2], minor(0, 1)), 1);
}

// The determinant in plain arithmetic and the sum of its terms' sizes, which bounds its error.
double plainDet3(const Vec3& p0, const Vec3& p1, const Vec3& q0, const Vec3& q1, const Vec3& r0, const Vec3& r1,
                 double& perm) {
    const Vec3 p = p1 - p0, q = q1 - q0, r = r1 - r0;
    perm = std::fabs(p.x) * (std::fabs(q.y * r.z) + std::fabs(q.z * r.y)) +
           std::fabs(p.y) * (std::fabs(q.z * r.x) + std::fabs(q.x * r.z)) +
           std::fabs(p.z) * (std::fabs(q.x * r.y) + std::fabs(q.y * r.x));
    return p.x * (q.y * r.z - q.z * r.y) + p.y * (q.z * r.x - q.x * r.z) + p.z * (q.x * r.y - q.y * r.x);
}

} // namespace

int det3(const Vec3& p0, const Vec3& p1, const Vec3& q0, const Vec3& q1, const Vec3& r0, const Vec3& r1) {
    double perm;
    const double det = plainDet3(p0, p1, q0, q1, r0, r1, perm);
    if (std::fabs(det) > 4e-15 * perm) return signOf(det);
    return sign(exactDet3(p0, p1, q0, q1, r0, r1));
}

double det3Value(const Vec3& p0, const Vec3& p1, const Vec3& q0, const Vec3& q1, const Vec3& r0, const Vec3& r1) {
    double perm;
    const double det = plainDet3(p0, p1, q0, q1, r0, r1, perm);
    if (std::fabs(det) > 1e-6 * perm) return det;
    double v = 0;
    for (double x : exactDet3(p0, p1, q0, q1, r0, r1)) v += x; // smallest first: all but the last bit exact
    return v;
}

} // namespace TolvaKernel::geo
