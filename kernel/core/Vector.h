/*
 * Value types whose operators work component by component, with products and lengths as free
 * functions built on dot. The matrix builds on the 3D vector: its products combine columns, and
 * its inverse comes from cross products of them. Divisors are not tested, so dividing by zero
 * yields infinities or NaN, which isFinite can detect afterwards.
 */
#pragma once
// Small fixed-size double vectors and 3x3 matrices used by every layer.
#include <array>
#include <cmath>

namespace TolvaKernel {

/// A 2D point or vector in millimetres.
struct Vec2 {
    double x = 0, y = 0;
    // Compares exactly, without tolerance; a vector holding NaN is not even equal to itself.
    friend bool operator==(const Vec2&, const Vec2&) = default;
    Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    Vec2 operator-() const { return {-x, -y}; }
    Vec2 operator*(double s) const { return {x * s, y * s}; }
    Vec2 operator/(double s) const { return {x / s, y / s}; }
    Vec2& operator+=(Vec2 o) {
        x += o.x;
        y += o.y;
        return *this;
    }
    Vec2& operator-=(Vec2 o) {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    Vec2& operator*=(double s) {
        x *= s;
        y *= s;
        return *this;
    }
    // Index 0 gives x and any other index gives y.
    double operator[](int i) const { return i == 0 ? x : y; }
};
inline Vec2 operator*(double s, Vec2 v) { return v * s; }
inline double dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
/// z of the 3D cross product: positive when b turns counter-clockwise from a.
inline double cross(Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; }
inline double length(Vec2 v) { return std::sqrt(dot(v, v)); }
// Saves the square root where lengths are only compared; the limit must then be squared too.
inline double lengthSquared(Vec2 v) { return dot(v, v); }
inline double distance(Vec2 a, Vec2 b) { return length(a - b); }
// {3, 4} becomes {0.6, 0.8}. A zero vector gives NaN in both components, so callers must rule it
// out.
inline Vec2 normalize(Vec2 v) { return v / length(v); }

/// A 3D point or vector in millimetres.
struct Vec3 {
    double x = 0, y = 0, z = 0;
    friend bool operator==(const Vec3&, const Vec3&) = default;
    Vec3 operator+(const Vec3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    Vec3 operator-(const Vec3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    Vec3 operator-() const { return {-x, -y, -z}; }
    Vec3 operator*(double s) const { return {x * s, y * s, z * s}; }
    Vec3 operator/(double s) const { return {x / s, y / s, z / s}; }
    Vec3& operator+=(const Vec3& o) {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    Vec3& operator-=(const Vec3& o) {
        x -= o.x;
        y -= o.y;
        z -= o.z;
        return *this;
    }
    Vec3& operator*=(double s) {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    Vec3& operator/=(double s) {
        x /= s;
        y /= s;
        z /= s;
        return *this;
    }
    double operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
    // Writes through to the component; any index other than 0 or 1 reaches z.
    double& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
};
inline Vec3 operator*(double s, const Vec3& v) { return v * s; }
inline double dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// Right-handed: {1, 0, 0} with {0, 1, 0} gives {0, 0, 1}, and swapping the arguments flips the
// sign. The result's length is twice the area of the triangle a and b span.
inline Vec3 cross(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double length(const Vec3& v) { return std::sqrt(dot(v, v)); }
inline double lengthSquared(const Vec3& v) { return dot(v, v); }
inline double distance(const Vec3& a, const Vec3& b) { return length(a - b); }
inline Vec3 normalize(const Vec3& v) { return v / length(v); }
// std::fmin returns the other operand when one is NaN, so a NaN coordinate does not spread into
// the minimum.
inline Vec3 min(const Vec3& a, const Vec3& b) {
    return {std::fmin(a.x, b.x), std::fmin(a.y, b.y), std::fmin(a.z, b.z)};
}
inline Vec3 max(const Vec3& a, const Vec3& b) {
    return {std::fmax(a.x, b.x), std::fmax(a.y, b.y), std::fmax(a.z, b.z)};
}
inline bool isFinite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
inline bool isFinite(Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

/// Single-precision vectors for render meshes and colours.
struct Vec3f {
    float x = 0, y = 0, z = 0;
    friend bool operator==(const Vec3f&, const Vec3f&) = default;
};
struct Vec2f {
    float x = 0, y = 0;
    friend bool operator==(const Vec2f&, const Vec2f&) = default;
};

/// A 3x3 matrix stored by columns, as in `m.col[j][i]` = row i, column j.
struct Mat3 {
    // The default is the identity, not zero, which identity() relies on.
    std::array<Vec3, 3> col{Vec3{1, 0, 0}, Vec3{0, 1, 0}, Vec3{0, 0, 1}};
    friend bool operator==(const Mat3&, const Mat3&) = default;
    static Mat3 identity() { return {}; }
    static Mat3 fromRows(const Vec3& r0, const Vec3& r1, const Vec3& r2) {
        // Storage is by columns, so column j gathers component j of the three rows.
        return {{Vec3{r0.x, r1.x, r2.x}, Vec3{r0.y, r1.y, r2.y}, Vec3{r0.z, r1.z, r2.z}}};
    }
    Vec3 row(int i) const { return {col[0][i], col[1][i], col[2][i]}; }
    Vec3 operator*(const Vec3& v) const { return col[0] * v.x + col[1] * v.y + col[2] * v.z; }
    // Transforms each column of m, so the product applies m first and this matrix second.
    Mat3 operator*(const Mat3& m) const { return {{*this * m.col[0], *this * m.col[1], *this * m.col[2]}}; }
    Mat3 transposed() const { return {{row(0), row(1), row(2)}}; }
    // The signed volume spanned by the columns: negative when the matrix mirrors, zero when it
    // flattens.
    double determinant() const { return dot(col[0], cross(col[1], col[2])); }
    /// The inverse; not finite when the matrix is singular.
    Mat3 inverse() const {
        const double d = determinant();
        // Each row is perpendicular to two columns and scaled to give 1 with the third. For a
        // diagonal of 2, 4, 5, d is 40 and r0 is {20, 0, 0} / 40, so 0.5 in x.
        const Vec3 r0 = cross(col[1], col[2]) / d, r1 = cross(col[2], col[0]) / d, r2 = cross(col[0], col[1]) / d;
        return fromRows(r0, r1, r2);
    }
};

} // namespace TolvaKernel
