// The motion of the moving operand's points: their vertex normals, worked out at the first ask.
#include "kernel/geo/engine/Motion.h"

#include "kernel/core/Parallel.h"
#include "kernel/geo/engine/EngineInternal.h"
#include "kernel/geo/engine/Tolerances.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <unordered_map>

namespace TolvaKernel::geo {

namespace {

// Points per range of work handed to a thread, and the fan from which the shares are worked out
// on threads.
constexpr size_t pointRange = 16384;
// Triangles per range of the vertex normals' shares, each three arc cosines: finer ranges keep
// every thread busy to the end.
constexpr size_t sharesRange = 2048;

} // namespace

Motion::Motion(const TaggedMesh& whole, const std::vector<uint32_t>& region, const std::vector<bool>& outside,
               std::vector<uint32_t> slot)
    : whole(whole), wholeVert(region), outside(outside), slot_(std::move(slot)) {}

void Motion::workOut() const {
    // The slots copied, not taken: where the work throws (out of memory), the next ask tries again.
    // A lock, not std::call_once: a call_once whose work throws hangs the next call where the
    // library's once is the system's (under ThreadSanitizer, and on some targets).
    const std::lock_guard lock(mutex_);
    if (ready_.load(std::memory_order_relaxed)) return;
    normal_ = pseudoNormals(slot_);
    ready_.store(true, std::memory_order_release);
}

// The normals of the region's points, `slot` giving each point of `whole` its place among them.
// Each is summed over every triangle around the point, those outside the region too.
LargeVector<Vec3> Motion::pseudoNormals(std::vector<uint32_t> slot) const {
    // Points at one place move together (below), so the normals of other points at the place
    // of a point outside the other operand's box are needed too: their triangles may all lie
    // outside the region.
    std::vector<uint32_t> members = wholeVert;
    addPointsAtOnePlace(slot, members);
    // The triangles around the members.
    const std::vector<uint32_t> fan = gatheredOverTriangles<uint32_t>(whole, [&](uint32_t t, auto& out) {
        const auto& tr = whole.tris[t];
        if (slot[tr[0]] != UINT32_MAX || slot[tr[1]] != UINT32_MAX || slot[tr[2]] != UINT32_MAX) out.push_back(t);
    });
    // Each corner's share of its point's normal.
    auto shares = [&](uint32_t t) {
        std::array<Vec3, 3> share;
        const auto& tr = whole.tris[t];
        const Vec3 &a = whole.points[tr[0]], &b = whole.points[tr[1]], &c = whole.points[tr[2]];
        const Vec3 n0 = cross(b - a, c - a);
        const double len = length(n0);
        if (!(len > 0)) return share;
        const Vec3 n = n0 / len;
        // Side i runs from corner i to the next; the angle at corner i lies between side i and
        // the previous side turned back.
        const std::array<Vec3, 3> side{b - a, c - b, a - c};
        const std::array<double, 3> sideLength{length(side[0]), length(side[1]), length(side[2])};
        for (int i = 0; i < 3; ++i) { // angle-weighted pseudo-normal
            if (slot[tr[i]] == UINT32_MAX) continue;
            const int before = (i + 2) % 3;
            const double l1 = sideLength[i], l2 = sideLength[before];
            if (l1 > 0 && l2 > 0)
                share[i] = n * std::acos(std::clamp(-dot(side[i], side[before]) / (l1 * l2), -1.0, 1.0));
        }
        return share;
    };
    // Summed in the order of the triangles, so the sums are the same however many threads
    // worked the shares out; a corner without a share adds zeros, which change no sum.
    LargeVector<Vec3> normal(members.size());
    auto add = [&](uint32_t t, const std::array<Vec3, 3>& share) {
        for (int i = 0; i < 3; ++i)
            if (const uint32_t v = slot[whole.tris[t][i]]; v != UINT32_MAX) normal[v] += share[i];
    };
    // Vertices at one place (where the surface touches itself) move together, so that the
    // perturbation never pushes one sheet through the other. Those places are found beside
    // the sums.
    std::vector<std::pair<uint32_t, uint32_t>> shared; // (the first member at a place, another)
    const bool large = fan.size() > pointRange && hardwareThreads() > 1;
    parallelInvoke(
        large,
        [&] {
            if (!large) {
                for (uint32_t t : fan) add(t, shares(t));
            } else {
                LargeVector<std::array<Vec3, 3>> share(fan.size());
                parallelChunks(fan.size(), sharesRange, [&](size_t begin, size_t end) {
                    for (size_t k = begin; k < end; ++k) share[k] = shares(fan[k]);
                });
                for (size_t k = 0; k < fan.size(); ++k) add(fan[k], share[k]);
            }
            turnOutwards(slot, fan, normal);
        },
        [&] {
            shared = pairsAtOnePlace(
                uint32_t(members.size()), [](uint32_t) { return true; },
                [&](uint32_t i) -> const Vec3& { return whole.points[members[i]]; });
        });
    std::vector<uint32_t> group;
    for (size_t i = 0; i < shared.size();) {
        group.assign(1, shared[i].first);
        for (; i < shared.size() && shared[i].first == group[0]; ++i) group.push_back(shared[i].second);
        // Summed in the order of the points' numbers, the same however the table was filled.
        std::sort(group.begin(), group.end(), [&](uint32_t a, uint32_t b) { return members[a] < members[b]; });
        Vec3 sum;
        for (uint32_t k : group) {
            const double l = length(normal[k]);
            if (l > 0) sum += normal[k] / l;
        }
        for (uint32_t k : group) normal[k] = sum;
    }
    // Rounding leaves noise in the normals (a sum of opposite normals is not quite zero, equal
    // angles not quite equal), and a tie decided by noise may be decided the other way where
    // the same motion is weighed in another sum. On a coarse grid, equal parts cancel exactly
    // and the noise is gone, leaving such ties to the fixed direction.
    normal.resize(wholeVert.size());
    parallelChunks(normal.size(), pointRange, [&](size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i)
            for (int k = 0; k < 3; ++k)
                normal[i][k] = std::round(normal[i][k] * tolerance::normalGrid) / tolerance::normalGrid;
    });
    return normal;
}

// Gives every point of `whole` at the place of one of the region's points outside the other
// operand's box a slot of its own (at the end of `members`). Points inside that box have every
// triangle around them in the region already.
void Motion::addPointsAtOnePlace(std::vector<uint32_t>& slot, std::vector<uint32_t>& members) const {
    std::vector<uint64_t> places; // hashed, in an open table
    size_t count = 0;
    for (bool o : outside) count += o;
    if (count == 0 || wholeVert.size() == whole.points.size()) return;
    places.assign(std::bit_ceil(4 * count), 0);
    auto hash = [](const Vec3& p) { return placeHash(p) | 1; }; // 0 marks a free entry
    const size_t mask = places.size() - 1;
    for (size_t i = 0; i < wholeVert.size(); ++i) {
        if (!outside[i]) continue;
        const uint64_t h = hash(whole.points[wholeVert[i]]);
        size_t at = h & mask;
        while (places[at] != 0 && places[at] != h) at = (at + 1) & mask;
        places[at] = h;
    }
    for (uint32_t v = 0; v < whole.points.size(); ++v) {
        if (slot[v] != UINT32_MAX) continue;
        const uint64_t h = hash(whole.points[v]);
        size_t at = h & mask;
        while (places[at] != 0 && places[at] != h) at = (at + 1) & mask;
        if (places[at] == 0) continue;
        // The same hash: a point at one of those places, or (rarely) a point that merely
        // hashes like one, whose normal is then worked out for nothing.
        slot[v] = uint32_t(members.size());
        members.push_back(v);
    }
}

// Where faces fold sharply at a vertex (the floor of a cut beside a steep wall), the
// pseudo-normal can point against one of them, and that face would move backwards, into a
// face it only touches. Where some direction moves every face at the vertex outwards, the
// vertex takes the one that does so most evenly: towards the point of the hull of the face
// normals nearest the origin.
void Motion::turnOutwards(const std::vector<uint32_t>& slot, const std::vector<uint32_t>& fan,
                          LargeVector<Vec3>& normal) const {
    auto faceNormal = [&](uint32_t t) {
        const auto& tr = whole.tris[t];
        return cross(whole.points[tr[1]] - whole.points[tr[0]], whole.points[tr[2]] - whole.points[tr[0]]);
    };
    // Whether the normal of corner v of a triangle of normal n points against it.
    auto against = [&](uint32_t v, const Vec3& n) {
        return slot[v] != UINT32_MAX && dot(normal[slot[v]], n) <= 0 && lengthSquared(n) > 0;
    };
    // Most meshes fold nowhere that sharply: looked for on threads first.
    std::atomic<bool> any{false};
    parallelChunks(fan.size(), pointRange, [&](size_t begin, size_t end) {
        for (size_t k = begin; k < end && !any.load(std::memory_order_relaxed); ++k) {
            const Vec3 n = faceNormal(fan[k]);
            for (uint32_t v : whole.tris[fan[k]])
                if (against(v, n)) any.store(true, std::memory_order_relaxed);
        }
    });
    if (!any) return;
    std::vector<bool> turned(normal.size(), false);
    for (uint32_t t : fan) {
        const Vec3 n = faceNormal(t);
        for (uint32_t v : whole.tris[t])
            if (against(v, n)) turned[slot[v]] = true;
    }
    std::unordered_map<uint32_t, std::vector<Vec3>> fans;
    for (uint32_t t : fan) {
        const Vec3 n = faceNormal(t);
        for (uint32_t v : whole.tris[t])
            if (slot[v] != UINT32_MAX && turned[slot[v]] && lengthSquared(n) > 0) fans[slot[v]].push_back(normalize(n));
    }
    for (auto& [v, normals] : fans) {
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
        if (!(lengthSquared(x) > 0)) continue;
        const Vec3 u = normalize(x);
        if (std::all_of(normals.begin(), normals.end(),
                        [&](const Vec3& n) { return dot(u, n) > tolerance::normalClearance; }))
            normal[v] = u * std::max(length(normal[v]), 1.0);
    }
}

} // namespace TolvaKernel::geo
