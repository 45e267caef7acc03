// The motion of the moving operand's points, worked out point by point as the decisions ask.
#include "kernel/geo/engine/Motion.h"

#include "kernel/geo/engine/EngineInternal.h"
#include "kernel/geo/engine/Tolerances.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <span>

namespace TolvaKernel::geo {

Motion::Motion(const TaggedMesh& whole, const std::vector<uint32_t>& region, const std::vector<bool>& outside,
               std::vector<uint32_t> slot)
    : whole_(whole), region_(region), outside_(outside),
      state_(std::make_unique<std::atomic<uint8_t>[]>(region.size())) {
    p_.slot = std::move(slot);
}

Vec3 Motion::workOut(uint32_t v) const {
    std::call_once(prepared_, [this] { prepare(p_); });
    // Points at one place (where the surface touches itself) move together, so that the
    // perturbation never pushes one sheet through the other: each moves by the sum of their
    // normals, taken in the order of the points' numbers.
    const uint32_t g = p_.groupOf[v];
    Vec3 motion;
    if (g == UINT32_MAX) {
        motion = turned(p_, v);
    } else {
        for (uint32_t k : p_.groups[g]) {
            const Vec3 n = turned(p_, k);
            const double l = length(n);
            if (l > 0) motion += n / l;
        }
    }
    // Rounding leaves noise in the normals (a sum of opposite normals is not quite zero, equal
    // angles not quite equal), and a tie decided by noise may be decided the other way where the
    // same motion is weighed in another sum. On a coarse grid, equal parts cancel exactly and the
    // noise is gone, leaving such ties to the fixed direction.
    for (int k = 0; k < 3; ++k) motion[k] = std::round(motion[k] * tolerance::normalGrid) / tolerance::normalGrid;
    // Stored for every region point of the group; the first thread to work one out stores it, and
    // any other worked out the same.
    auto store = [&](uint32_t k) {
        if (uint8_t expected = unknown;
            k < region_.size() && state_[k].compare_exchange_strong(expected, storing, std::memory_order_acq_rel)) {
            p_.motion[k] = motion;
            state_[k].store(known, std::memory_order_release);
        }
    };
    if (g == UINT32_MAX)
        store(v);
    else
        for (uint32_t k : p_.groups[g]) store(k);
    return motion;
}

void Motion::prepare(Prepared& p) const {
    p.members = region_;
    addPointsAtOnePlace(p);
    // Each member's triangles in `whole`, in their order, a triangle once however many of its
    // corners the member is.
    const size_t members = p.members.size();
    p.fanStart.assign(members + 1, 0);
    auto eachMemberCorner = [&](auto&& visit) {
        for (uint32_t t = 0; t < whole_.tris.size(); ++t) {
            const auto& tr = whole_.tris[t];
            for (int i = 0; i < 3; ++i)
                if (const uint32_t k = p.slot[tr[i]];
                    k != UINT32_MAX && (i == 0 || tr[i] != tr[0]) && (i < 2 || tr[i] != tr[1]))
                    visit(k, t);
        }
    };
    eachMemberCorner([&](uint32_t k, uint32_t) { ++p.fanStart[k + 1]; });
    for (size_t k = 0; k < members; ++k) p.fanStart[k + 1] += p.fanStart[k];
    p.fan.resize(p.fanStart[members]);
    std::vector<uint32_t> next(p.fanStart.begin(), p.fanStart.end() - 1);
    eachMemberCorner([&](uint32_t k, uint32_t t) { p.fan[next[k]++] = t; });
    // The groups of members at one place, each in the order of the members' numbers in `whole`.
    p.groupOf.assign(members, UINT32_MAX);
    PlaceTable places(members);
    for (uint32_t i = 0; i < members; ++i) {
        const uint32_t first = places.add(i, whole_.points[p.members[i]],
                                          [&](uint32_t j) -> const Vec3& { return whole_.points[p.members[j]]; });
        if (first == i) continue;
        if (p.groupOf[first] == UINT32_MAX) {
            p.groupOf[first] = uint32_t(p.groups.size());
            p.groups.push_back({first});
        }
        p.groupOf[i] = p.groupOf[first];
        p.groups[p.groupOf[first]].push_back(i);
    }
    for (auto& group : p.groups)
        std::sort(group.begin(), group.end(), [&](uint32_t a, uint32_t b) { return p.members[a] < p.members[b]; });
    p.motion.resize(region_.size());
}

// Gives every point of `whole` at the place of a region point outside the other operand's box a
// slot of its own (at the end of the members). Points inside that box have every triangle around
// them in the region already.
void Motion::addPointsAtOnePlace(Prepared& p) const {
    std::vector<uint64_t> places; // hashed, in an open table
    size_t count = 0;
    for (bool o : outside_) count += o;
    if (count == 0 || region_.size() == whole_.points.size()) return;
    places.assign(std::bit_ceil(4 * count), 0);
    auto hash = [](const Vec3& x) { return placeHash(x) | 1; }; // 0 marks a free entry
    const size_t mask = places.size() - 1;
    for (size_t i = 0; i < region_.size(); ++i) {
        if (!outside_[i]) continue;
        const uint64_t h = hash(whole_.points[region_[i]]);
        size_t at = h & mask;
        while (places[at] != 0 && places[at] != h) at = (at + 1) & mask;
        places[at] = h;
    }
    for (uint32_t v = 0; v < whole_.points.size(); ++v) {
        if (p.slot[v] != UINT32_MAX) continue;
        const uint64_t h = hash(whole_.points[v]);
        size_t at = h & mask;
        while (places[at] != 0 && places[at] != h) at = (at + 1) & mask;
        if (places[at] == 0) continue;
        // The same hash: a point at one of those places, or (rarely) a point that merely hashes
        // like one, whose normal is then worked out for nothing.
        p.slot[v] = uint32_t(p.members.size());
        p.members.push_back(v);
    }
}

// Corner `corner` of triangle tr's share of its point's normal: the triangle's unit normal times
// the angle there.
Vec3 Motion::share(const std::array<uint32_t, 3>& tr, int corner) const {
    const Vec3 &a = whole_.points[tr[0]], &b = whole_.points[tr[1]], &c = whole_.points[tr[2]];
    const Vec3 n0 = cross(b - a, c - a);
    const double len = length(n0);
    if (!(len > 0)) return {};
    // Side i runs from corner i to the next; the angle at corner i lies between side i and the
    // previous side turned back.
    const std::array<Vec3, 3> side{b - a, c - b, a - c};
    const int before = (corner + 2) % 3;
    const double l1 = length(side[corner]), l2 = length(side[before]);
    if (!(l1 > 0 && l2 > 0)) return {};
    return n0 / len * std::acos(std::clamp(-dot(side[corner], side[before]) / (l1 * l2), -1.0, 1.0));
}

// A member's angle-weighted pseudo-normal, summed over its triangles in their order. Where faces
// fold sharply at it (the floor of a cut beside a steep wall), the pseudo-normal can point against
// one of them, and that face would move backwards, into a face it only touches. Where some
// direction moves every face at it outwards, it takes the one that does so most evenly: towards
// the point of the hull of the face normals nearest the origin.
Vec3 Motion::turned(const Prepared& p, uint32_t member) const {
    const std::span<const uint32_t> fan(p.fan.data() + p.fanStart[member], p.fan.data() + p.fanStart[member + 1]);
    Vec3 normal;
    for (uint32_t t : fan)
        for (int i = 0; i < 3; ++i)
            if (p.slot[whole_.tris[t][i]] == member) normal += share(whole_.tris[t], i);
    auto faceNormal = [&](uint32_t t) {
        const auto& tr = whole_.tris[t];
        return cross(whole_.points[tr[1]] - whole_.points[tr[0]], whole_.points[tr[2]] - whole_.points[tr[0]]);
    };
    const bool against = std::any_of(fan.begin(), fan.end(), [&](uint32_t t) {
        const Vec3 n = faceNormal(t);
        return dot(normal, n) <= 0 && lengthSquared(n) > 0;
    });
    if (!against) return normal;
    std::vector<Vec3> normals;
    for (uint32_t t : fan) {
        const Vec3 n = faceNormal(t);
        for (int i = 0; i < 3; ++i)
            if (p.slot[whole_.tris[t][i]] == member && lengthSquared(n) > 0) normals.push_back(normalize(n));
    }
    Vec3 x;
    for (const Vec3& n : normals) x += n / double(normals.size());
    for (int step = 0; step < 200; ++step) { // Gilbert's walk to the nearest point
        const Vec3* worst = &normals[0];
        for (const Vec3& n : normals)
            if (dot(x, n) < dot(x, *worst)) worst = &n;
        const Vec3 d = *worst - x;
        if (dot(x, *worst) >= lengthSquared(x) * (1 - 1e-12) || lengthSquared(d) == 0) break;
        x += d * std::clamp(-dot(x, d) / lengthSquared(d), 0.0, 1.0);
    }
    if (!(lengthSquared(x) > 0)) return normal;
    const Vec3 u = normalize(x);
    if (std::all_of(normals.begin(), normals.end(),
                    [&](const Vec3& n) { return dot(u, n) > tolerance::normalClearance; }))
        return u * std::max(length(normal), 1.0);
    return normal;
}

} // namespace TolvaKernel::geo
