#pragma once
// The primitive decisions D of one run, settled by the symbolic perturbation, and the higher
// decisions made of them: every topological fact of a run is a sum of their answers.
#include "kernel/geo/engine/OperandInternal.h"
#include "kernel/geo/engine/PairTableInternal.h"
#include "kernel/geo/engine/Predicates.h"
#include "kernel/geo/engine/Tolerances.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <optional>

namespace TolvaKernel::geo {

// Room made in a table of the crossing search's answers for each edge searched: a table grown
// as it fills costs more than a larger one made at once.
inline constexpr size_t answersPerEdge = 4;

// The primitive decisions. P is moved by an infinitesimal: first along `expand` times its vertex
// normals (points on an edge or face move by the interpolated direction), then, where that motion
// leaves a tie, along a fixed generic direction. A tie of an exact predicate is settled by the sign
// of its first-order change under that motion, so the decisions below are those of one perturbed
// configuration, and each is evaluated once per pair of elements.
struct Decisions {
    const Operand& P;
    const Operand& Q;
    double expand;
    double snap = 0; // heights and distances within this are near ties
    NearTies nearTies = NearTies::settled;
    // Beyond this distance from a plane or a shadow, no decision is near a tie: far above
    // rounding, and above the snap by more than the steepest planes that snap heights need (see
    // snapLimit).
    double apart = 0;
    mutable std::atomic<bool> snapped{false}; // a near tie went (or, watched, would go) against the exact sign
    mutable std::atomic<bool> tied{false};    // a point lay on a plane, up to snap: faces may coincide
    mutable std::atomic<bool> grazed{false};  // an edge met a triangle at a tiny angle: its point is ill-conditioned
    // Written once only: the threads share it.
    void markTied() const {
        if (!tied.load(std::memory_order_relaxed)) tied.store(true, std::memory_order_relaxed);
    }

    // Heights within snap of a plane (or of the line an edge crosses, for the plane through both
    // edges) are ties, where the plane is seen well from above: near upright ones are left exact,
    // since there the sideways decisions of the shadows already say which side a point is on.
    double snapLimit(const Vec3& normal) const {
        const double l = lengthSquared(normal);
        return snap != 0 && normal.z * normal.z >= tolerance::snapSteepness * l ? snap * std::sqrt(l) : 0;
    }
    // Sign of det[q1 - q0, r1 - r0, s1 - s0], a height over the plane of the given normal times
    // its length; `near` tells whether it lies within the snap limit.
    int height(const Vec3& q0, const Vec3& q1, const Vec3& r0, const Vec3& r1, const Vec3& s0, const Vec3& s1,
               const Vec3& normal, bool& near) const {
        near = false;
        const int exact = det3(q0, q1, r0, r1, s0, s1);
        if (exact == 0) markTied();
        if (exact == 0 || snap == 0) return exact;
        // Far from the limit (the usual case, told by the plain value without square roots) the
        // exact sign stands alone.
        const Vec3 a = q1 - q0, b = r1 - r0, c = s1 - s0;
        const double plain = det(a, b, c),
                     error = tolerance::determinantRounding * lengthSquared(a) * lengthSquared(b) * lengthSquared(c);
        if (plain * plain > 4 * (snap * snap * lengthSquared(normal) + error)) return exact;
        // Near an upright plane the height is no near tie, but faces may still coincide there.
        const double value = std::fabs(det3Value(q0, q1, r0, r1, s0, s1)), limit = snapLimit(normal);
        near = limit > 0 && value <= limit;
        if (value <= snap * std::sqrt(lengthSquared(normal))) markTied();
        return exact;
    }
    // A point in the plane of an upright triangle is placed by the sideways decisions of the
    // shadows, which mark no tie; the faces may still coincide.
    void markInPlane(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& x) const {
        if (det3(a, b, a, c, a, x) == 0) markTied();
    }
    // The decision for an exact sign: the motion's where it is a tie, or a near one that is
    // settled. Where the motion goes against the exact sign of a near tie, the attempt is marked
    // as snapped: settled, its decisions differ from the exact ones; watched, a run settling near
    // ties would differ.
    template <class F>
    int settle(int exact, bool near, F&& motion) const {
        if (exact != 0 && !near) return exact;
        const int m = motion();
        if (exact == 0) return m;
        if (m != exact) snapped = true;
        return nearTies == NearTies::settled ? m : exact;
    }

    // Side of x against the line a -> b in the shadow (the sign of orient2d), and whether x lies
    // within snap of that line in space: then its shadow counts as on the line's, as its heights
    // over the planes through the line count as ties.
    int shadowSide(const Vec3& x, const Vec3& a, const Vec3& b, bool& near) const {
        near = false;
        const Vec3 e = b - a, r = x - a;
        // Far from the line in the shadow (the usual case) the plain sign is right.
        const double c = e.x * r.y - e.y * r.x,
                     slack = snap + tolerance::productRounding * (std::fabs(r.x) + std::fabs(r.y) + std::fabs(r.z));
        if (c * c > (e.x * e.x + e.y * e.y) * slack * slack) return sgn(c);
        const int exact = orient2d(a, b, x, 0, 1);
        const double ee = lengthSquared(e);
        near = exact != 0 && snap > 0 && ee > 0 && lengthSquared(cross(e, r)) <= snap * snap * ee;
        if (near) markTied();
        return exact;
    }

    static constexpr Vec3 drift{1, 0.7548776662466927, 0.5698402909980532};

    // What clearlyApart needs of a triangle beyond its corners and normal, worked out once for
    // all the edges that meet its box.
    struct Facet {
        // Squared heights over the plane up to these are too near to tell: `apart` and the
        // rounding, which for a sliver is large against the length of its normal, and grows with
        // the distance from the corner (added squared: (a + b)^2 <= 2a^2 + 2b^2).
        double slack, rounding;
        bool acrossX;
    };
    static bool acrossX(const Vec3& d) { return d.x != 0 && d.x * d.x <= tolerance::acrossX * lengthSquared(d); }
    Facet facet(const Operand& to, uint32_t t) const {
        const auto& tr = to.m.tris[t];
        const Vec3 &a = to.m.points[tr[0]], &b = to.m.points[tr[1]], &c = to.m.points[tr[2]], &n = to.triNormal[t];
        return {2 * apart * apart * lengthSquared(n),
                2 * tolerance::determinantRounding * (lengthSquared(b - a) * lengthSquared(c - a) + lengthSquared(n)),
                acrossX(b - a) || acrossX(c - b) || acrossX(a - c)};
    }
    // Whether the segment x0-x1 (an edge; `edgeAcrossX` if it runs almost across x) certainly
    // neither crosses triangle t of `to` (f: its facet) nor meets a tie with it, so that their
    // decision, 0, can be left out: the segment lies beyond the triangle's plane, or its shadow
    // apart from the triangle's, by `apart`. Some ties are met all the same: shadows on one line
    // (see crossing11) and points in the plane of an upright triangle (see vertexTriPQ). With the
    // snap, a near tie with an edge's line can lie beyond the edge's ends, where the other element
    // is far from the edge itself; only an edge running almost across x reaches such a tie (by the
    // x-spans that shadowSide is asked within).
    bool clearlyApart(const Vec3& x0, const Vec3& x1, bool edgeAcrossX, const Operand& to, uint32_t t,
                      const Facet& f) const {
        if (snap > 0 && (edgeAcrossX || f.acrossX)) return false;
        const auto& tr = to.m.tris[t];
        const Vec3 c[3] = {to.m.points[tr[0]], to.m.points[tr[1]], to.m.points[tr[2]]};
        const Heights h(x0, x1, c[0], to.triNormal[t]);
        if (h.beyond(f) && !shadowsOnOneLine(x0, x1, c)) return true;
        // Both ends certainly off the plane of an upright triangle.
        return (!to.upright[t] || h.offPlane(f)) && shadowsApart(x0, x1, c, apart);
    }
    // The heights of a segment's ends over a triangle's plane (corner c, normal n), times the
    // normal's length, and their squared distances from c: clearlyApart's first test, which a
    // search holding one triangle against many edges asks itself.
    struct Heights {
        double h0, h1, l0, l1;
        Heights(const Vec3& x0, const Vec3& x1, const Vec3& c, const Vec3& n)
            : h0(dot(n, x0 - c)), h1(dot(n, x1 - c)), l0(lengthSquared(x0 - c)), l1(lengthSquared(x1 - c)) {}
        // Both ends beyond the plane, on one side, by more than the facet's slack.
        bool beyond(const Facet& f) const {
            return (h0 > 0) == (h1 > 0) && h0 * h0 > f.slack + f.rounding * l0 && h1 * h1 > f.slack + f.rounding * l1;
        }
        bool offPlane(const Facet& f) const { return h0 * h0 > f.rounding * l0 && h1 * h1 > f.rounding * l1; }
    };
    static double side(const Vec3& a, const Vec3& b, const Vec3& p) {
        return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
    }
    // Whether the shadows of segment x0-x1 and triangle c lie apart by more than `gap`, along the
    // normal of one of their sides (distances compared squared).
    static bool shadowsApart(const Vec3& x0, const Vec3& x1, const Vec3 (&c)[3], double gap) {
        auto beyond = [gap](double w, double dx, double dy) {
            return w > 0 && w * w > gap * gap * (dx * dx + dy * dy);
        };
        for (int i = 0; i < 3; ++i) {
            const Vec3 &a = c[i], &b = c[(i + 1) % 3];
            const double o = side(a, b, c[(i + 2) % 3]), s0 = side(a, b, x0), s1 = side(a, b, x1);
            const double dx = b.x - a.x, dy = b.y - a.y, lo = std::min(0.0, o), hi = std::max(0.0, o);
            if ((beyond(lo - s0, dx, dy) && beyond(lo - s1, dx, dy)) ||
                (beyond(s0 - hi, dx, dy) && beyond(s1 - hi, dx, dy)))
                return true;
        }
        const double dx = x1.x - x0.x, dy = x1.y - x0.y;
        const double s[3] = {side(x0, x1, c[0]), side(x0, x1, c[1]), side(x0, x1, c[2])};
        return (beyond(s[0], dx, dy) && beyond(s[1], dx, dy) && beyond(s[2], dx, dy)) ||
               (beyond(-s[0], dx, dy) && beyond(-s[1], dx, dy) && beyond(-s[2], dx, dy));
    }
    // Whether the shadow of segment x0-x1 and that of a side of triangle c may lie on one line
    // (a shadow that is a point on the other's line included): a crossing counted there ties.
    // Told within rounding; shadows that are certainly not parallel, or parallel on lines
    // certainly apart, meet no tie.
    static bool shadowsOnOneLine(const Vec3& x0, const Vec3& x1, const Vec3 (&c)[3]) {
        auto mayBeZero = [](double px, double py, double qx, double qy) {
            return std::fabs(px * qy - py * qx) <=
                   tolerance::productRounding * (std::fabs(px * qy) + std::fabs(py * qx));
        };
        const double ex = x1.x - x0.x, ey = x1.y - x0.y;
        for (int i = 0; i < 3; ++i) {
            const Vec3 &a = c[i], &b = c[(i + 1) % 3];
            const double fx = b.x - a.x, fy = b.y - a.y;
            if (!mayBeZero(ex, ey, fx, fy)) continue;
            if (ex != 0 || ey != 0   ? mayBeZero(ex, ey, a.x - x0.x, a.y - x0.y)
                : fx != 0 || fy != 0 ? mayBeZero(fx, fy, x0.x - a.x, x0.y - a.y)
                                     : x0.x == a.x && x0.y == a.y)
                return true;
        }
        return false;
    }

    const Vec3& p(uint32_t i) const { return P.m.points[i]; }
    const Vec3& q(uint32_t i) const { return Q.m.points[i]; }
    Vec3 dir(uint32_t pv) const { return (*P.motion)(pv)*expand; }
    Vec3 dirOnEdge(uint32_t u, uint32_t v, double s) const { return dir(u) * (1 - s) + dir(v) * s; }
    // The motion of the plane of P triangle t at x, a point of that plane: its corners' motion
    // weighed by where x lies in the plane (outside the triangle too).
    Vec3 faceMotion(uint32_t t, const Vec3& x) const {
        const auto& tr = P.m.tris[t];
        const Vec3 &a = p(tr[0]), &b = p(tr[1]), &c = p(tr[2]);
        const Vec3& n = P.triNormal[t];
        const double nn = lengthSquared(n);
        const double l1 = nn > 0 ? dot(cross(x - a, c - a), n) / nn : 1.0 / 3;
        const double l2 = nn > 0 ? dot(cross(b - a, x - a), n) / nn : 1.0 / 3;
        return dir(tr[0]) * (1 - l1 - l2) + dir(tr[1]) * l1 + dir(tr[2]) * l2;
    }
    static int sgn(double x) { return (x > 0) - (x < 0); }
    // Sign of a linear form of the motion: the normal motion decides unless it is neutral.
    template <class F>
    static int firstOrder(const Vec3& d, F&& form) {
        const int s = sgn(form(d));
        return s != 0 ? s : sgn(form(drift));
    }
    // Sign of a value expanded in the sizes of the motion: the normal motion is of order e, the
    // fixed drift of an order d with e*e*e << d << e*e. The terms are given in falling order,
    // and the first that is not zero decides.
    static int leading(std::initializer_list<double> terms) {
        for (double t : terms)
            if (t != 0) return sgn(t);
        return 0;
    }
    static double cross2(const Vec3& a, const Vec3& b) { return a.x * b.y - a.y * b.x; }
    static double det(const Vec3& a, const Vec3& b, const Vec3& c) { return dot(a, cross(b, c)); }

    // P vertex a lies at smaller x than Q vertex b.
    bool xLess(uint32_t a, uint32_t b) const {
        const double pa = p(a).x, qb = q(b).x;
        if (pa < qb - snap || pa > qb + snap) [[likely]]
            return pa < qb;
        return xLessNear(a, b);
    }
    // Out of line: rarely reached, and inlined it would keep xLess from being inlined.
    [[gnu::noinline]] bool xLessNear(uint32_t a, uint32_t b) const {
        const bool near = lengthSquared(p(a) - q(b)) <= snap * snap;
        if (near) markTied();
        return settle(sgn(p(a).x - q(b).x), near,
                      [&] { return firstOrder(dir(a), [](const Vec3& d) { return d.x; }); }) < 0;
    }
    // Signed crossing of P vertex pv's +y ray with Q edge a -> b, in the xy projection.
    int rayPQ(uint32_t pv, uint32_t a, uint32_t b) const {
        const int sx = int(xLess(pv, b)) - int(xLess(pv, a));
        if (sx == 0) return 0;
        const Vec3 &A = q(a), &B = q(b);
        bool near = false;
        const int exact = shadowSide(p(pv), A, B, near);
        const int o = settle(exact, near, [&] {
            return firstOrder(dir(pv), [&](const Vec3& d) { return (B.x - A.x) * d.y - (B.y - A.y) * d.x; });
        });
        return o * (B.x > A.x ? 1 : -1) < 0 ? sx : 0;
    }
    // Signed x-crossing of P edge u -> v past Q vertex qv.
    int spanQP(uint32_t qv, uint32_t u, uint32_t v) const { return int(xLess(u, qv)) - int(xLess(v, qv)); }
    // P edge u -> v lies below Q vertex qv in y at qv's x (only asked when spanQP is not 0).
    bool edgeBelowQ(uint32_t qv, uint32_t u, uint32_t v) const {
        if (u > v) std::swap(u, v);
        const Vec3 &a = p(u), &b = p(v), &c = q(qv);
        if (a.x == b.x) {
            // Spanned only through the motion: the moved edge passes x = c.x where the x motions
            // of its ends balance, a finite way along it; the drift shifts that place along the
            // edge, which changes the height there by the edge's slope.
            const Vec3 mu = dir(u), mv = dir(v);
            const double k = mv.x - mu.x;
            const double s = k == 0 ? 0.5 : std::clamp(mu.x / -k, 0.0, 1.0);
            const double shift = k == 0 ? 0 : -drift.x / k;
            return leading({a.y + s * (b.y - a.y) - c.y, mu.y + s * (mv.y - mu.y), shift * (b.y - a.y),
                            drift.y + shift * (mv.y - mu.y)}) < 0;
        }
        bool near = false;
        const int exact = shadowSide(c, a, b, near);
        const int o = settle(exact, near, [&] {
            const double s = std::clamp((c.x - a.x) / (b.x - a.x), 0.0, 1.0);
            const Vec3 mu = dir(u), mv = dir(v);
            return leading({-cross2(b - a, dirOnEdge(u, v, s)), cross2(mu, mv), -cross2(b - a, drift)});
        });
        return o * (b.x > a.x ? 1 : -1) > 0;
    }
    int belowTermQP(uint32_t qv, uint32_t u, uint32_t v) const { // S: edge below the vertex
        const int s = spanQP(qv, u, v);
        return s != 0 && edgeBelowQ(qv, u, v) ? s : 0;
    }
    int rayQP(uint32_t qv, uint32_t u, uint32_t v) const { // Q vertex's +y ray crosses P edge
        const int s = spanQP(qv, u, v);
        return s != 0 && !edgeBelowQ(qv, u, v) ? s : 0;
    }
    // Signed crossing of P edge u -> v with Q edge a -> b in the xy projection, and whether the
    // P edge passes below the Q edge there.
    int crossing11(uint32_t u, uint32_t v, uint32_t a, uint32_t b, bool& pBelow) const {
        // Evaluated on the edges' canonical directions so that each pair is decided only once.
        if (u > v) return -crossing11(v, u, a, b, pBelow);
        if (a > b) return -crossing11(u, v, b, a, pBelow);
        const int c = rayPQ(v, a, b) - rayPQ(u, a, b) - belowTermQP(a, u, v) + belowTermQP(b, u, v);
        if (c == 0) return 0;
        const Vec3 &U = p(u), &V = p(v), &A = q(a), &B = q(b);
        static const Vec3 zero{0, 0, 0}, up{0, 0, 1};
        const Vec3 e = V - U, f = B - A;
        const int crossSign = det3(U, V, A, B, zero, up);
        int h = 0; // sign of (P edge z - Q edge z) at the crossing
        double s = 0.5;
        if (crossSign != 0) {
            const double den = e.x * f.y - e.y * f.x;
            if (den != 0) s = std::clamp(((A.x - U.x) * f.y - (A.y - U.y) * f.x) / den, 0.0, 1.0);
            bool near = false;
            const int exact = height(U, V, A, B, A, U, cross(e, f), near);
            h = settle(exact, near,
                       [&] {
                           const Vec3 mu = dir(u), mv = dir(v);
                           return leading({det(dirOnEdge(u, v, s), e, f), det(mv - mu, f, mu), det(e, f, drift)});
                       }) *
                crossSign;
        } else {
            markTied();
            // Parallel in projection, so on one line there (a Q edge standing upright projects to a
            // point and is never crossed). The moved P edge meets that line where its sideways
            // motion changes sign, and the heights are compared above that point.
            const double fl = f.x * f.x + f.y * f.y;
            const Vec3 mu = dir(u), mv = dir(v);
            const double k0 = cross2(f, mu), k1 = cross2(f, mv);
            s = k0 == k1 ? 0.5 : std::clamp(k0 / (k0 - k1), 0.0, 1.0);
            const Vec3 x = U + e * s;
            const double sf = fl > 0 ? std::clamp(((x.x - A.x) * f.x + (x.y - A.y) * f.y) / fl, 0.0, 1.0) : 0;
            // Height over the Q edge of a P point moved by d: moved along the line, it stands
            // over another point of the Q edge, whose height changes with the Q edge's slope. The
            // drift shifts the meeting place along the P edge, which changes its height by the
            // edges' difference in slope.
            auto rise = [&](const Vec3& d) { return fl > 0 ? d.z - f.z * (d.x * f.x + d.y * f.y) / fl : d.z; };
            const double shift = k0 == k1 ? 0 : -cross2(f, drift) / (k1 - k0);
            // Edges on one line in space (the same edge of two operands) meet everywhere; that
            // tie must not be left to rounding.
            const bool oneLine = orient2d(U, V, A, 0, 2) == 0 && orient2d(U, V, B, 0, 2) == 0 &&
                                 orient2d(U, V, A, 1, 2) == 0 && orient2d(U, V, B, 1, 2) == 0;
            h = leading({oneLine ? 0 : x.z - (A.z + f.z * sf), rise(dirOnEdge(u, v, s)), rise(e) * shift,
                         rise(drift) + rise(mv - mu) * shift});
        }
        pBelow = h < 0;
        return c;
    }
    // P vertex pv against Q triangle t: +-1 when pv lies below t inside its xy shadow.
    int vertexTriPQ(uint32_t pv, uint32_t t) const {
        const auto& tr = Q.m.tris[t];
        const int in = -(rayPQ(pv, tr[0], tr[1]) + rayPQ(pv, tr[1], tr[2]) + rayPQ(pv, tr[2], tr[0]));
        const Vec3 &a = q(tr[0]), &b = q(tr[1]), &c = q(tr[2]);
        if (in == 0) {
            if (Q.upright[t]) markInPlane(a, b, c, p(pv));
            return 0;
        }
        bool near = false;
        const int exact = height(a, b, a, c, a, p(pv), Q.triNormal[t], near);
        const int h = settle(
            exact, near, [&] { return firstOrder(dir(pv), [&](const Vec3& d) { return dot(d, Q.triNormal[t]); }); });
        return h * orient2d(a, b, c, 0, 1) < 0 ? in : 0;
    }
    // Q vertex qv against P triangle t: +-1 when qv lies below t inside its xy shadow.
    int vertexTriQP(uint32_t qv, uint32_t t) const {
        const auto& tr = P.m.tris[t];
        const int in = -(rayQP(qv, tr[0], tr[1]) + rayQP(qv, tr[1], tr[2]) + rayQP(qv, tr[2], tr[0]));
        const Vec3 &a = p(tr[0]), &b = p(tr[1]), &c = p(tr[2]);
        if (in == 0) {
            if (P.upright[t]) markInPlane(a, b, c, q(qv));
            return 0;
        }
        bool near = false;
        const int exact = height(a, b, a, c, a, q(qv), P.triNormal[t], near);
        const int h =
            settle(exact, near, [&] { // the face's plane moves by its corners' motion, interpolated at the vertex
                const Vec3& x = q(qv);
                if (orient2d(a, b, c, 0, 1) == 0 && orient2d(a, b, c, 1, 2) == 0 && orient2d(a, b, c, 2, 0) == 0) {
                    // A triangle on a line only gets a plane from the motion: its first-order normal.
                    const Vec3 da = dir(tr[0]), n1 = cross(dir(tr[1]) - da, c - a) + cross(b - a, dir(tr[2]) - da);
                    return sgn(dot(n1, x - a));
                }
                const Vec3& n = P.triNormal[t];
                const Vec3 ma = dir(tr[0]), mb = dir(tr[1]), mc = dir(tr[2]);
                return leading({-dot(faceMotion(t, x), n),
                                det(mb - ma, mc - ma, x - a) - det(mb - ma, c - a, ma) - det(b - a, mc - ma, ma),
                                -dot(drift, n)});
            });
        return h * orientP(t) < 0 ? in : 0;
    }
    // Orientation of P triangle t in the xy projection; a vertical one tilts with the motion.
    int orientP(uint32_t t) const {
        const auto& tr = P.m.tris[t];
        const Vec3 &a = p(tr[0]), &b = p(tr[1]), &c = p(tr[2]);
        const int o = orient2d(a, b, c, 0, 1);
        if (o != 0) return o;
        const Vec3 da = dir(tr[0]), db = dir(tr[1]) - da, dc = dir(tr[2]) - da, e = b - a, f = c - a;
        const int first = sgn(db.x * f.y - db.y * f.x + e.x * dc.y - e.y * dc.x);
        return first != 0 ? first : sgn(db.x * dc.y - db.y * dc.x);
    }
    // The answers that the tests of edges against triangles share, kept for one range of the
    // crossing search: an edge's test asks for its ends against the triangle, which every edge at
    // those ends asks again, and for its crossings with the triangle's sides in the shadow, which
    // the triangle across each side asks again. Each is a decision, evaluated once.
    class Recall {
    public:
        // Room for the answers of `edges` edges, a few each, made at the first answer: tables grown
        // as they fill cost more than the answers they save on a range of a large operand, and most
        // ranges of a large operand meet nothing.
        // `crossings`, where given, keeps the crossings of edges for several ranges in turn.
        explicit Recall(size_t edges, PairTable* crossings = nullptr)
            : room_(answersPerEdge * edges), sharedCrossings_(crossings) {}
        // A point against a triangle (vertexTriPQ or vertexTriQP).
        template <class Decide>
        int vertexTri(uint32_t v, uint32_t t, Decide&& decide) {
            PairTable& table = made(vertexTri_);
            const uint64_t key = uint64_t(v) << 32 | t;
            if (const uint32_t known = table.find(key); known != UINT32_MAX) return int(known) - offset;
            const int x = decide();
            table.set(key, uint32_t(x + offset));
            return x;
        }
        // A P edge and a Q edge (by their numbers, both canonical): crossing11 and its `pBelow`.
        template <class Decide>
        int crossing(uint32_t pEdge, uint32_t qEdge, bool& pBelow, Decide&& decide) {
            PairTable& table = sharedCrossings_ ? *sharedCrossings_ : made(crossing_);
            const uint64_t key = uint64_t(pEdge) << 32 | qEdge;
            if (const uint32_t known = table.find(key); known != UINT32_MAX) {
                pBelow = known & 1;
                return int(known >> 1) - offset;
            }
            const int c = decide(pBelow);
            table.set(key, uint32_t(c + offset) << 1 | uint32_t(pBelow));
            return c;
        }

    private:
        PairTable& made(std::optional<PairTable>& table) {
            if (!table) table.emplace(room_);
            return *table;
        }
        static constexpr int offset = 8; // above any answer's size: the numbers kept are not negative
        size_t room_;
        std::optional<PairTable> vertexTri_, crossing_;
        PairTable* sharedCrossings_;
    };
    // Signed crossing of P edge e (canonical direction) through Q triangle t: +1 entering Q.
    int edgeTriPQ(uint32_t e, uint32_t t, Recall& recall) const {
        const uint32_t u = P.edgeVert[e][0], v = P.edgeVert[e][1];
        const auto& tr = Q.m.tris[t];
        int x = recall.vertexTri(v, t, [&] { return vertexTriPQ(v, t); }) -
                recall.vertexTri(u, t, [&] { return vertexTriPQ(u, t); });
        for (int i = 0; i < 3; ++i) {
            // The side's crossing is that of its edge, run the other way where the side does.
            const uint32_t side = Q.triEdge[t][i];
            bool below = false;
            const int c = recall.crossing(
                e, side, below, [&](bool& b) { return crossing11(u, v, Q.edgeVert[side][0], Q.edgeVert[side][1], b); });
            if (below) x += tr[i] > tr[(i + 1) % 3] ? -c : c;
        }
        return x;
    }
    // Signed crossing of Q edge f (canonical direction) through P triangle t: +1 entering P.
    int edgeTriQP(uint32_t f, uint32_t t, Recall& recall) const {
        const uint32_t a = Q.edgeVert[f][0], b = Q.edgeVert[f][1];
        const auto& tr = P.m.tris[t];
        int x = recall.vertexTri(b, t, [&] { return vertexTriQP(b, t); }) -
                recall.vertexTri(a, t, [&] { return vertexTriQP(a, t); });
        for (int i = 0; i < 3; ++i) {
            const uint32_t side = P.triEdge[t][i];
            bool pBelow = false;
            const int c = recall.crossing(side, f, pBelow, [&](bool& below) {
                return crossing11(P.edgeVert[side][0], P.edgeVert[side][1], a, b, below);
            });
            if (c != 0 && !pBelow) x -= tr[i] > tr[(i + 1) % 3] ? -c : c;
        }
        return x;
    }
};

} // namespace TolvaKernel::geo
