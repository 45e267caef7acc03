/*
 * Turns the boundary loops of one face into triangles by laying them out in the surface's
 * parameter plane and closing them there. tessellate sends planes to planarFace, a sphere with no
 * usable loop to wholeSphere, and other surfaces through projectLoop twice and then closeBands,
 * which ends in fill. The first projection measures the box of the edges used once, and the second
 * uses that box to place the repeated run of a seam edge. Nodes refer to the shared point list by
 * index, so one point may stand at several parameter positions, and poles, bridges and sphere
 * seams append new points to that list.
 */
#include "kernel/step/FaceTessellator.h"

#include "kernel/core/KernelError.h"
#include "kernel/geo/GeoOwned.h"
#include "kernel/step/StepEntityInternal.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <unordered_map>

namespace TolvaKernel {

namespace {

constexpr double twoPi = 2 * std::numbers::pi;
constexpr double halfPi = std::numbers::pi / 2;
// Parameter positions closer than this are one.
constexpr double sameUV = 1e-9;
// A loop whose u grows by less than this when walked once does not go round.
constexpr double noShift = 1e-9;
// Candidates of a seam copy within this of the best are equally good.
constexpr double seamSlack = 1e-6;
// Flatter cones have no apex.
constexpr double flatCone = 1e-12;
constexpr int sphereSeamPoints = 31;
// Ends the halving in bridge even when the chord can't be met, for example with a chord of zero.
constexpr std::size_t maxBridgeParameters = 4096;

[[noreturn]] void faceFailure(const char* detail) {
    throw KernelError(KernelError::Kind::kernel,
                      std::string("A face of this STEP file could not be read (") + detail + ").");
}

// On these surfaces u is an angle with a period of one full turn. closeBands relies on that, since
// it moves nodes by twoPi and not by a stored period.
bool angular(const Surface3& s) {
    return s.is<Surface3::Cylinder>() || s.is<Surface3::Cone>() || s.is<Surface3::Sphere>() ||
           s.is<Surface3::Torus>() || s.is<Surface3::Revolution>();
}

std::optional<double> uPeriodOf(const Surface3& s) {
    if (angular(s)) return twoPi;
    return s.closedUPeriod();
}

std::optional<double> vPeriodOf(const Surface3& s) {
    if (s.is<Surface3::Torus>()) return twoPi;
    return std::nullopt;
}

// The pole of a cone (its apex) or of a sphere on the asked side: its v and point.
std::optional<std::pair<double, Vec3>> pole(const Surface3& s, bool north) {
    // A cone has one apex, so the asked side makes no difference here. The radius r + v * t
    // reaches zero at v = -r / t: with r = 2 and t = 0.5 the apex lies at v = -4 along the axis.
    if (const auto* c = std::get_if<Surface3::Cone>(&s.value)) {
        const double t = std::tan(c->angle);
        if (std::fabs(t) <= flatCone) return std::nullopt;
        const double v = -c->r / t;
        return std::pair{v, c->f.o + c->f.z * v};
    }
    if (const auto* c = std::get_if<Surface3::Sphere>(&s.value)) {
        const double v = north ? halfPi : -halfPi;
        return std::pair{v, c->f.o + c->f.z * (c->r * std::sin(v))};
    }
    return std::nullopt;
}

// Shoelace sum over the closed loop: positive when it runs counter-clockwise, negative when
// clockwise. The modulo joins the last corner back to the first.
double signedArea(const std::vector<FaceTessellator::Node>& loop) {
    double a = 0;
    for (std::size_t i = 0; i < loop.size(); ++i) a += cross(loop[i].uv, loop[(i + 1) % loop.size()].uv);
    return a / 2;
}

} // namespace

// The loop with the largest absolute area becomes the outline, and the earliest one wins a tie.
// Triangles come back as positions in the loops as the caller ordered them, even where a loop was
// passed on reversed.
std::vector<std::array<int, 3>> triangulateLoops(const std::vector<std::vector<FaceTessellator::Node>>& loops) {
    std::vector<double> areas;
    std::size_t outer = 0;
    for (std::size_t i = 0; i < loops.size(); ++i) {
        areas.push_back(signedArea(loops[i]));
        if (std::fabs(areas[i]) > std::fabs(areas[outer])) outer = i;
    }
    std::vector<double> xy;
    std::vector<std::uint32_t> offsets{0};
    // Position in the loops as given of each point passed in.
    std::vector<int> positions;
    int start = 0;
    for (std::size_t i = 0; i < loops.size(); ++i) {
        const auto& loop = loops[i];
        // Gives the outline a counter-clockwise run and the holes a clockwise one, whatever
        // direction they came in.
        const bool reverse = i == outer ? areas[i] < 0 : areas[i] > 0;
        for (std::size_t k = 0; k < loop.size(); ++k) {
            const std::size_t j = reverse ? loop.size() - 1 - k : k;
            xy.push_back(loop[j].uv.x);
            xy.push_back(loop[j].uv.y);
            // Undoes the reversal for the caller: in a reversed first loop of four corners, the
            // first point passed in is recorded as position 3.
            positions.push_back(start + int(j));
        }
        start += int(loop.size());
        offsets.push_back(std::uint32_t(positions.size()));
    }
    char err[256] = {};
    geo::TrianglesPtr triangles;
    std::uint32_t count = 0;
    if (geo_triangulate(xy.data(), offsets.data(), std::uint32_t(loops.size()), triangles.receive(), &count, err, -1) !=
        0)
        throw KernelError(KernelError::Kind::kernel,
                          std::string("A face of this STEP file could not be filled: ") + err);
    std::vector<std::array<int, 3>> out(count);
    for (std::size_t t = 0; t < count; ++t)
        for (int k = 0; k < 3; ++k) out[t][std::size_t(k)] = positions[triangles[3 * t + std::size_t(k)]];
    return out;
}

// Neighbouring pieces share their end point, so runs of one index collapse: pieces 1 2 3 and 3 4 1
// give 1 2 3 4. An index that returns later in the loop is kept.
std::vector<int> FaceTessellator::polygon(const std::vector<Piece>& loop) {
    std::vector<int> out;
    for (const Piece& piece : loop)
        for (int i : piece.points)
            if (out.empty() || out.back() != i) out.push_back(i);
    if (out.size() > 1 && out.back() == out.front()) out.pop_back();
    return out;
}

std::vector<int> FaceTessellator::tessellate(const Surface3& surface, const std::vector<std::vector<Piece>>& loops,
                                             bool sameSense) {
    // Checked before anything is projected, so a bad coordinate fails the face here and doesn't
    // reach the box or the seam choice.
    for (const auto& loop : loops)
        for (const Piece& piece : loop)
            for (int i : piece.points)
                if (!isFinite(points[std::size_t(i)])) StepEntities::notFinite();
    if (const auto* plane = std::get_if<Surface3::Plane>(&surface.value)) {
        std::vector<std::vector<int>> polygons;
        // Loops with fewer than three distinct corners enclose nothing and are dropped. A plane
        // left with none yields no triangles and no error.
        for (const auto& loop : loops)
            if (auto p = polygon(loop); p.size() >= 3) polygons.push_back(std::move(p));
        if (polygons.empty()) return {};
        return planarFace(plane->f, polygons);
    }
    // A sphere bounded by nothing, or just by degenerate loops such as a single vertex, is taken
    // as the complete ball.
    if (surface.is<Surface3::Sphere>() &&
        std::none_of(loops.begin(), loops.end(), [](const auto& loop) { return polygon(loop).size() >= 3; }))
        return wholeSphere(surface);

    SeamContext context{uPeriodOf(surface), vPeriodOf(surface), {}, {}};
    std::unordered_map<std::int64_t, int> uses;
    // Counted over all loops of the face. An edge met more than once is treated as a seam and has
    // no say in the box, because its position is still ambiguous by a period.
    for (const auto& loop : loops)
        for (const Piece& piece : loop) ++uses[piece.edge];
    std::unordered_set<std::int64_t> seams;
    for (const auto& [edge, count] : uses)
        if (count > 1) seams.insert(edge);

    constexpr double inf = std::numeric_limits<double>::infinity();
    // Starts inverted, so a face made up of seam edges alone leaves min above max. seamCopy reads
    // that as having no box.
    context.boxMin = {inf, inf};
    context.boxMax = {-inf, -inf};
    for (const auto& loop : loops) {
        const auto nodes = projectLoop(loop, surface, nullptr, nullptr);
        for (std::size_t p = 0; p < loop.size(); ++p) {
            if (seams.count(loop[p].edge)) continue;
            for (const Node& n : nodes[p]) {
                context.boxMin = {std::min(context.boxMin.x, n.uv.x), std::min(context.boxMin.y, n.uv.y)};
                context.boxMax = {std::max(context.boxMax.x, n.uv.x), std::max(context.boxMax.y, n.uv.y)};
            }
        }
    }

    std::vector<std::vector<Node>> kept;
    std::vector<double> shifts;
    for (const auto& loop : loops) {
        std::vector<Node> joined;
        for (const auto& nodes : projectLoop(loop, surface, &seams, &context))
            for (const Node& n : nodes) {
                if (!isFinite(n.uv)) StepEntities::notFinite();
                // Both index and position must match. The same point at another uv is a real
                // corner, as at a pole or on the two sides of a seam, and has to stay.
                if (!joined.empty() && joined.back().index == n.index && distance(joined.back().uv, n.uv) < sameUV)
                    continue;
                joined.push_back(n);
            }
        // A loop that goes round the surface keeps its last node, since that node lies a period
        // away from the first although both name the same point.
        if (joined.size() >= 2 && joined.back().index == joined.front().index &&
            distance(joined.back().uv, joined.front().uv) < sameUV)
            joined.pop_back();
        if (joined.size() < 3) continue;
        double shift = 0;
        if (context.uPeriod && angular(surface)) {
            const double P = *context.uPeriod;
            // Measures how far u has moved after one walk: the front point is projected again with
            // the last node as hint, and the difference is rounded to whole periods. A circle that
            // starts at u = 0 and comes back at 6.28 has a shift of one turn; one that comes back
            // at 0 has none. Surfaces without an angular u keep a shift of 0 and count as plain
            // loops.
            const double u = surface.parameters(points[std::size_t(joined.front().index)], joined.back().uv).x;
            shift = P * std::round((u - joined.front().uv.x) / P);
        }
        kept.push_back(std::move(joined));
        shifts.push_back(shift);
    }
    return closeBands(surface, std::move(kept), shifts, sameSense);
}

// Cuts the ball along u = 0 and fills the rectangle from 0 to twoPi by -halfPi to halfPi, walked
// counter-clockwise. Both upright sides use the same point indices, and so do the two corners at
// each pole, which closes the surface without a gap.
std::vector<int> FaceTessellator::wholeSphere(const Surface3& surface) {
    const auto& s = surface.get<Surface3::Sphere>();
    const int south = int(points.size()), north = south + 1;
    points.push_back(s.f.o - s.f.z * s.r);
    points.push_back(s.f.o + s.f.z * s.r);
    // Splits the half circle into 32 equal steps, so i = 16 lies on the equator. The poles, i = 0
    // and i = 32, are left out because they have points of their own.
    const auto v = [](int i) { return -halfPi + i * std::numbers::pi / (sphereSeamPoints + 1); };
    for (int i = 1; i <= sphereSeamPoints; ++i) points.push_back(surface.point(0, v(i)));
    std::vector<Node> loop{{{0, -halfPi}, south}, {{twoPi, -halfPi}, south}};
    // The seam points were appended right after north, so step i has index north + i. This depends
    // on the order of the push_back calls above.
    for (int i = 1; i <= sphereSeamPoints; ++i) loop.push_back({{twoPi, v(i)}, north + i});
    loop.push_back({{twoPi, halfPi}, north});
    loop.push_back({{0, halfPi}, north});
    for (int i = sphereSeamPoints; i >= 1; --i) loop.push_back({{0, v(i)}, north + i});
    return fill(surface, {loop});
}

// Each position is projected with the one before it as hint, and the hint carries over from piece
// to piece, so u runs on across a period and doesn't jump back. The result has one entry per
// piece, even for an empty piece, because tessellate pairs the two by position. When seams is
// given, context must be given too.
std::vector<std::vector<FaceTessellator::Node>>
FaceTessellator::projectLoop(const std::vector<Piece>& loop, const Surface3& surface,
                             const std::unordered_set<std::int64_t>* seams, const SeamContext* context) const {
    std::vector<std::vector<Node>> out;
    std::optional<Vec2> hint;
    std::unordered_map<std::int64_t, std::vector<Vec2>> firstUse;
    for (const Piece& piece : loop) {
        const std::size_t k = piece.points.size();
        const auto at = [&](std::size_t j) { return points[std::size_t(piece.points[j])]; };
        std::vector<Vec2> uv(k);
        bool copied = false;
        const bool seam = seams && seams->count(piece.edge);
        if (seam) {
            // Stored uses belong to this loop alone. An edge shared by two different loops is
            // therefore projected afresh in each, and so is a seam for which seamCopy finds no
            // candidate.
            if (const auto it = firstUse.find(piece.edge); it != firstUse.end())
                if (auto copy = seamCopy(it->second, hint, *context)) uv = std::move(*copy), copied = true;
        }
        if (!copied && k > 0) {
            if (k <= 2) {
                uv[0] = surface.parameters(at(0), hint);
                if (k == 2) uv[1] = surface.parameters(at(1), uv[0]);
            } else {
                // A start vertex on a seam or pole takes its u from the inside of the edge.
                uv[1] = surface.parameters(at(1), hint);
                for (std::size_t j = 2; j < k; ++j) uv[j] = surface.parameters(at(j), uv[j - 1]);
                uv[0] = surface.parameters(at(0), uv[1]);
            }
            if (seam) firstUse.emplace(piece.edge, uv);
        }
        out.emplace_back();
        for (std::size_t j = 0; j < k; ++j) out.back().push_back({uv[j], piece.points[j]});
        if (k > 0) hint = uv.back();
    }
    return out;
}

// Places the second run of a seam edge: the stored positions in reverse order, moved by one
// period. For a seam stored at u = 0 and a hint at u = 6.28, the copy at +6.28 starts next to the
// hint and wins over the one at -6.28.
std::optional<std::vector<Vec2>> FaceTessellator::seamCopy(const std::vector<Vec2>& stored,
                                                           const std::optional<Vec2>& hint,
                                                           const SeamContext& context) {
    if (stored.empty()) return std::nullopt;
    std::vector<Vec2> rev(stored.rbegin(), stored.rend());
    Vec2 lo = rev[0], hi = rev[0], mean;
    for (const Vec2 p : rev) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
        mean += p;
    }
    mean = mean / double(rev.size());
    struct Candidate {
        Vec2 d;
        bool alongU;
    };
    std::vector<Candidate> candidates;
    // Moving along u makes sense just for an edge that spans less than half a period in u, that
    // is, one running mostly along v. The v test mirrors this for surfaces periodic in v.
    if (context.uPeriod && hi.x - lo.x < *context.uPeriod / 2)
        candidates.insert(candidates.end(), {{{*context.uPeriod, 0}, true}, {{-*context.uPeriod, 0}, true}});
    if (context.vPeriod && hi.y - lo.y < *context.vPeriod / 2)
        candidates.insert(candidates.end(), {{{0, *context.vPeriod}, false}, {{0, -*context.vPeriod}, false}});
    if (candidates.empty()) return std::nullopt;
    // Without a hint, as when the seam opens the loop, all candidates tie and the box decides.
    const auto away = [&](const Candidate& c) { return hint ? distance(rev[0] + c.d, *hint) : 0.0; };
    double best = std::numeric_limits<double>::infinity();
    for (const Candidate& c : candidates) best = std::min(best, away(c));
    std::vector<Candidate> kept;
    for (const Candidate& c : candidates)
        if (away(c) < best + seamSlack) kept.push_back(c);
    const double t = seamSlack * std::max({1.0, context.uPeriod.value_or(1.0), context.vPeriod.value_or(1.0)});
    Vec2 d = kept.front().d;
    if (context.boxMin.x <= context.boxMax.x)
        for (const Candidate& c : kept) {
            const Vec2 m = mean + c.d;
            // Among equally near copies, the first whose middle falls within the box wins, tested
            // just along the axis it was moved on. If none does, the first of the kept copies
            // stands.
            const bool inside = c.alongU ? m.x >= context.boxMin.x - t && m.x <= context.boxMax.x + t
                                         : m.y >= context.boxMin.y - t && m.y <= context.boxMax.y + t;
            if (inside) {
                d = c.d;
                break;
            }
        }
    for (Vec2& p : rev) p += d;
    return rev;
}

// Fill needs loops that close in the parameter plane, but a loop that goes round ends a turn away
// from its start. One such loop is closed over a pole, two are joined into one outline by a cut,
// and more than two fail the face.
std::vector<int> FaceTessellator::closeBands(const Surface3& surface, std::vector<std::vector<Node>> loops,
                                             const std::vector<double>& shifts, bool sameSense) {
    if (loops.empty()) return {};
    std::vector<std::vector<Node>> plain;
    std::vector<std::pair<std::vector<Node>, double>> wrapping;
    for (std::size_t i = 0; i < loops.size(); ++i) {
        if (std::fabs(shifts[i]) > noShift)
            wrapping.emplace_back(std::move(loops[i]), shifts[i]);
        else
            plain.push_back(std::move(loops[i]));
    }
    if (wrapping.size() > 2) faceFailure("too many loops around it");
    if (wrapping.size() == 1) {
        auto& [loop, w] = wrapping[0];
        const Node s0 = loop.front();
        // The face lies to the left of its loop when sameSense holds, so a loop with growing u has
        // it on the side of larger v. A false sameSense swaps the side.
        const bool north = sameSense ? w > 0 : w <= 0;
        const auto p = pole(surface, north);
        if (!p) faceFailure("an open band");
        if (!isFinite(p->second)) StepEntities::notFinite();
        const int q = int(points.size());
        points.push_back(p->second);
        // These corners lead from the loop's end up to the pole, back along it by w, and down to
        // the start. For a loop at v = 0.5 with w = 6.28 on a sphere they are (6.28, 0.5), (6.28,
        // 1.57) and (0, 1.57). Both pole corners share the one new point.
        std::vector<Node> closed{
            {{s0.uv.x + w, s0.uv.y}, s0.index}, {{s0.uv.x + w, p->first}, q}, {{s0.uv.x, p->first}, q}};
        closed.insert(closed.end(), loop.begin(), loop.end());
        plain.push_back(std::move(closed));
    } else if (wrapping.size() == 2) {
        const auto& [first, w1] = wrapping[0];
        const auto& [second, w2] = wrapping[1];
        // The two rims of a band run opposite ways round, such as +6.28 and -6.28. Their shifts
        // have to cancel for the joined outline to close.
        if (!(w1 * w2 < 0)) faceFailure("its edges run the same way round");
        const Node s0 = first.front();
        const double l = s0.uv.x + w1;
        std::size_t t = 0;
        double nearest = std::numeric_limits<double>::infinity();
        // Starts the second rim at the corner nearest in angle to the end of the first, which
        // keeps the cut between them short and close to upright.
        for (std::size_t i = 0; i < second.size(); ++i) {
            const double d = std::fabs(nextTo(second[i].uv.x, l, twoPi) - l);
            if (d < nearest) nearest = d, t = i;
        }
        std::vector<Node> B(second.begin() + std::ptrdiff_t(t), second.end());
        B.insert(B.end(), second.begin(), second.begin() + std::ptrdiff_t(t));
        // Brings the rotated rim to the same turn as the cut, then unrolls it corner by corner,
        // because the rotation put its old end and start side by side with a jump of a turn
        // between them.
        const double move = twoPi * std::round((l - B[0].uv.x) / twoPi);
        for (Node& n : B) n.uv.x += move;
        for (std::size_t i = 1; i < B.size(); ++i) B[i].uv.x = nextTo(B[i].uv.x, B[i - 1].uv.x, twoPi);
        const Node from{{l, s0.uv.y}, s0.index};
        const std::vector<Node> F = bridge(surface, from, B[0]);
        // The outline follows the first rim, crosses the bridge, follows the second rim and
        // returns over the same bridge moved by w2. The way back reuses the bridge's point
        // indices, so both sides of the cut meet exactly.
        std::vector<Node> joined = first;
        joined.push_back(from);
        joined.insert(joined.end(), F.begin(), F.end());
        joined.insert(joined.end(), B.begin(), B.end());
        joined.push_back({{B[0].uv.x + w2, B[0].uv.y}, B[0].index});
        for (auto it = F.rbegin(); it != F.rend(); ++it) joined.push_back({{it->uv.x + w2, it->uv.y}, it->index});
        plain.push_back(std::move(joined));
    }
    if (!wrapping.empty() && angular(surface)) {
        // Holes are moved by whole turns into the span of the band.
        const auto& band = plain.back();
        double umin = band[0].uv.x, umax = band[0].uv.x;
        for (const Node& n : band) umin = std::min(umin, n.uv.x), umax = std::max(umax, n.uv.x);
        // The band was added last, so the loop stops before it. A hole's mean u decides: with a
        // band from 0 to 6.28, a hole around -1 moves to 5.28 and one around 14 moves back two
        // turns to 1.43.
        for (std::size_t i = 0; i + 1 < plain.size(); ++i) {
            double m = 0;
            for (const Node& n : plain[i]) m += n.uv.x;
            m /= double(plain[i].size());
            double move = 0;
            if (m < umin)
                move = twoPi * std::ceil((umin - m) / twoPi);
            else if (m > umax)
                move = -twoPi;
            else
                continue;
            if (m + move > umax) move -= twoPi * std::ceil((m + move - umax) / twoPi);
            if (move != 0)
                for (Node& n : plain[i]) n.uv.x += move;
        }
    }
    return fill(surface, plain);
}

// Points along the straight parameter line between two nodes, close enough together to follow the
// surface. Both ends are left out because the caller already has them; a bridge that is straight
// in space gives no points.
std::vector<FaceTessellator::Node> FaceTessellator::bridge(const Surface3& surface, const Node& from, const Node& to) {
    const Vec2 a = from.uv, d = to.uv - from.uv;
    const auto at = [&](double t) { return surface.point(a.x + d.x * t, a.y + d.y * t); };
    std::vector<double> ts{0, 1};
    std::size_t i = 1;
    while (i < ts.size() && ts.size() < maxBridgeParameters) {
        const double m = (ts[i - 1] + ts[i]) / 2;
        // After a split i stays put, so the new left half is tested next: 0, 1 becomes 0, 0.5, 1
        // and then 0 to 0.5 is checked. The list stays sorted throughout.
        if (distance(at(m), (at(ts[i - 1]) + at(ts[i])) / 2) > chord)
            ts.insert(ts.begin() + std::ptrdiff_t(i), m);
        else
            ++i;
    }
    std::vector<Node> out;
    for (std::size_t k = 1; k + 1 < ts.size(); ++k) {
        const Vec3 p = at(ts[k]);
        if (!isFinite(p)) StepEntities::notFinite();
        out.push_back({a + d * ts[k], int(points.size())});
        points.push_back(p);
    }
    return out;
}

} // namespace TolvaKernel
