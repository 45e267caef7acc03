#include "core/surface/Welded.h"

#include "kernel/core/Parallel.h"
#include "kernel/core/SurfaceProjector.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <memory>
#include <new>
#include <cmath>
#include <limits>
#include <map>
#include <numbers>
#include <queue>

namespace TolvaCore {

using namespace TolvaKernel;

namespace {

/// Points closer than this weld into one (the grid step of the welding key, mm).
constexpr double weldGrid = 1e-5;
/// Sums of cross products shorter than this have no direction.
constexpr double shortestNormal = 1e-18;
/// A queued edge whose length has changed by this much is stale.
constexpr double lengthChange = 1e-12;
/// Each split improves its neighbourhood by at most this many edge flips.
constexpr int flipsPerSplit = 64;
/// Flipped triangles must keep a normal at least this long.
constexpr double smallestFlippedNormal = 1e-12;
/// A surface distance is taken only when it beats the old one by more than this.
constexpr double distanceGain = 1e-12;
/// Beyond this turn between normals (cosine) distances are measured from a new anchor.
constexpr double anchorTurnCosine = 0.7;
constexpr int32_t noTriangle = -1;
constexpr int64_t largestIndex = std::numeric_limits<int32_t>::max();
/// Room made ahead for a refinement's points, triangles and edges is capped at this many of each
/// (space merely reserved costs no memory until used); a larger refinement grows as it goes.
constexpr int64_t largestPresize = 1 << 22;

Vec3 crossOf(const std::vector<Vec3>& p, const std::array<int32_t, 3>& t) {
    return cross(p[t[1]] - p[t[0]], p[t[2]] - p[t[0]]);
}

std::vector<bool> chosenFaces(const std::set<int64_t>& faces, int faceCount) {
    std::vector<bool> chosen(std::max(faceCount, 0), false);
    for (int64_t f : faces)
        if (f >= 0 && f < faceCount) chosen[f] = true;
    return chosen;
}

Vec3 unitOr(const Vec3& v, const Vec3& otherwise) { return length(v) > shortestNormal ? normalize(v) : otherwise; }

/// The triangles around every point, ascending: those of p are triangles[start[p] ... start[p + 1]).
struct Fans {
    std::vector<std::size_t> start;
    std::vector<int32_t> triangles;
};

Fans fansOf(const Welded& w) {
    Fans fans;
    // Counted up to and including each point, then filled from the back, so each point's count
    // falls to where its fan begins.
    fans.start.assign(w.points.size() + 1, 0);
    CancellationPoll poll;
    for (const auto& tri : w.triangles) {
        poll();
        for (int32_t p : tri) ++fans.start[p];
    }
    for (std::size_t p = 1; p <= w.points.size(); ++p) fans.start[p] += fans.start[p - 1];
    fans.triangles.resize(fans.start.back());
    for (std::size_t t = w.triangles.size(); t-- > 0;) {
        poll();
        for (int32_t p : w.triangles[t]) fans.triangles[--fans.start[p]] = int32_t(t);
    }
    return fans;
}

/// Where a face's new points go: its plane, its cylinder, or the kernel's projection.
struct FaceSurface {
    bool flat = false;
    std::optional<Shape::CylinderProps> cylinder;
    std::optional<SurfaceProjector> projector;

    Vec3 place(const Vec3& m) {
        if (flat) return m;
        if (cylinder) {
            const Vec3 d = normalize(cylinder->direction);
            const Vec3 foot = cylinder->origin + d * dot(d, m - cylinder->origin);
            const Vec3 q = m - foot;
            const double r = length(q);
            return r > lengthChange ? foot + q * (cylinder->radius / r) : m;
        }
        return projector ? projector->project(m) : m;
    }
};

/// Where an edge's search starts in a table of `mask + 1` slots: anywhere, spread by its hash.
struct ScatteredHome {
    static std::size_t of(const Welded::Edge& e, std::size_t mask) { return Welded::EdgeHash{}(e)&mask; }
};

/// Where an edge's search starts: in a run of slots kept for one of its ends (the ends alternate
/// by the parity of their sum, so old points, whose neighbours are mostly newer, do not own all of
/// their edges). The edges a split or flip looks up share a few ends, so they lie in a few cache
/// lines rather than one each.
struct LocalHome {
    /// Slots kept per point: an end owns about three edges, so runs stay half empty.
    static constexpr std::size_t slotsPerPoint = 6;
    static std::size_t unwrapped(const Welded::Edge& e) {
        const bool odd = ((e.a ^ e.b) & 1) != 0;
        const auto owner = std::size_t(uint32_t(odd ? e.a : e.b)), other = std::size_t(uint32_t(odd ? e.b : e.a));
        return owner * slotsPerPoint + other % slotsPerPoint;
    }
    static std::size_t of(const Welded::Edge& e, std::size_t mask) { return unwrapped(e) & mask; }
};

/// Edges and their (up to) two triangles in one open-addressed table: each split and flip looks
/// up a dozen edges, and a node-based map spends most of a large refinement chasing pointers.
template <class Home>
class EdgeTable {
public:
    using Edge = Welded::Edge;
    using Tris = std::pair<int32_t, int32_t>;

    /// A table of at least `slots` slots; it grows as edges come.
    explicit EdgeTable(std::size_t slots) { resize(std::bit_ceil(std::max<std::size_t>(slots, 16))); }

    Tris* find(const Edge& e) {
        for (std::size_t i = home(e);; i = (i + 1) & mask_) {
            Slot& s = slot(i);
            if (s.key == empty) return nullptr;
            if (s.key == key(e)) return &s.tris;
        }
    }
    bool contains(const Edge& e) { return find(e) != nullptr; }
    /// The edge's entry, made with `tris` if it had none; whether it was made.
    std::pair<Tris*, bool> emplace(const Edge& e, Tris tris) {
        if (Tris* found = find(e)) return {found, false};
        while (2 * (size_ + 1) > capacity_ || !fitsUnwrapped(e)) grow();
        std::size_t i = home(e);
        while (slot(i).key != empty) i = (i + 1) & mask_;
        slot(i) = {key(e), tris};
        ++size_;
        return {&slot(i).tris, true};
    }
    void erase(const Edge& e) {
        std::size_t i = home(e);
        while (slot(i).key != key(e)) {
            if (slot(i).key == empty) return;
            i = (i + 1) & mask_;
        }
        // Shift later entries of the probe run back so no lookup stops early at the hole.
        for (std::size_t j = (i + 1) & mask_; slot(j).key != empty; j = (j + 1) & mask_) {
            const std::size_t k = homeOf(slot(j).key);
            const bool stays = i <= j ? (i < k && k <= j) : (i < k || k <= j);
            if (!stays) {
                slot(i) = slot(j);
                i = j;
            }
        }
        slot(i).key = empty;
        --size_;
    }
    template <class F>
    void forEach(F&& f) const {
        for (const auto& block : blocks_)
            if (block)
                for (std::size_t i = 0; i < blockSlots_; ++i)
                    if (block[i].key != empty)
                        f(Edge{int32_t(block[i].key >> 32), int32_t(block[i].key & 0xffffffffu)}, block[i].tris);
    }

private:
    // No edge joins point 0 to itself, so key 0 marks a free slot.
    static constexpr uint64_t empty = 0;
    struct Slot {
        uint64_t key = empty;
        Tris tris;
    };
    struct Free {
        void operator()(Slot* slots) const noexcept { std::free(slots); }
    };
    /// The slots of a block: 4 MiB, well within what the heap serves and keeps once freed.
    static constexpr std::size_t largestBlock = std::size_t(1) << 18;
    // Slots live in blocks made as a lookup first reaches them. A table sized for the largest
    // refinement so costs only the blocks a refinement reaches, and each block comes from the
    // heap, which keeps freed memory: one large table would be mapped afresh for every refinement
    // and each of its pages faulted in again, where first touching a page is dear.
    std::vector<std::unique_ptr<Slot[], Free>> blocks_;
    std::size_t blockSlots_ = 0, capacity_ = 0, mask_ = 0, size_ = 0;

    Slot& slot(std::size_t i) {
        auto& block = blocks_[i / blockSlots_];
        if (!block) {
            // Zeroed slots are free.
            block.reset(static_cast<Slot*>(std::calloc(blockSlots_, sizeof(Slot))));
            if (!block) throw std::bad_alloc();
        }
        return block[i % blockSlots_];
    }
    static uint64_t key(const Edge& e) { return uint64_t(uint32_t(e.a)) << 32 | uint32_t(e.b); }
    std::size_t homeOf(uint64_t k) const { return Home::of(Edge{int32_t(k >> 32), int32_t(k & 0xffffffffu)}, mask_); }
    /// Whether the edge's run of slots lies inside the table, so new points do not crowd old ones.
    bool fitsUnwrapped(const Edge& e) const {
        if constexpr (requires { Home::unwrapped(e); })
            return Home::unwrapped(e) < capacity_;
        else
            return true;
    }
    std::size_t home(const Edge& e) const { return homeOf(key(e)); }
    void resize(std::size_t capacity) {
        blockSlots_ = std::min(capacity, largestBlock);
        blocks_.clear();
        blocks_.resize(capacity / blockSlots_);
        capacity_ = capacity;
        mask_ = capacity - 1;
        size_ = 0;
    }
    void grow() {
        std::vector<std::unique_ptr<Slot[], Free>> old = std::move(blocks_);
        const std::size_t oldBlockSlots = blockSlots_;
        resize(capacity_ * 2);
        for (const auto& block : old)
            if (block)
                for (std::size_t j = 0; j < oldBlockSlots; ++j)
                    if (block[j].key != empty) {
                        std::size_t i = homeOf(block[j].key);
                        while (slot(i).key != empty) i = (i + 1) & mask_;
                        slot(i) = block[j];
                        ++size_;
                    }
    }
};

/// The (up to) two triangles of every edge and the refinement of the chosen faces.
class Refiner {
public:
    Refiner(Welded& mesh, const std::vector<bool>& chosen, const Shape& shape, double maxEdge, int64_t budget)
        // The points and triangles of a split must still fit 32-bit indices.
        : w_(mesh), chosen_(chosen), shape_(shape), maxEdge_(maxEdge), budget_(std::min(budget, largestIndex - 2)),
          edges_(LocalHome::slotsPerPoint * presize(mostPoints())), queue_(std::less<Queued>{}, reserved<Queued>()) {
        // Each split adds a point and one or two triangles: room is made for them all at once, so
        // no array is copied as it grows.
        w_.points.reserve(presize(mostPoints()));
        w_.faceOfVertex.reserve(presize(mostPoints()));
        w_.triangles.reserve(presize(budget_ + 1));
        w_.triangleFace.reserve(presize(budget_ + 1));
        // Equal lengths leave the queue in the order they entered it, so the first edges are queued
        // in one fixed order, that of a scattered table, which keeps refined meshes as they were.
        EdgeTable<ScatteredHome> first(w_.triangles.size() * 3 / 2 * 2);
        CancellationPoll poll;
        for (int32_t t = 0; t < int32_t(w_.triangles.size()); ++t) {
            poll();
            for (int k = 0; k < 3; ++k) attach(first, edge(t, k), t);
        }
        first.forEach([&](const Edge& e, const Tris& tris) {
            edges_.emplace(e, tris);
            if (touchesChosen(tris) && edgeLength(e) > maxEdge_) queue_.push({edgeLength(e), e});
        });
    }

    void run() {
        CancellationPoll poll;
        while (int64_t(w_.triangles.size()) < budget_ && int64_t(w_.points.size()) < largestIndex && !queue_.empty()) {
            poll();
            const auto [len, e] = queue_.top();
            queue_.pop();
            if (!edges_.contains(e) || std::abs(edgeLength(e) - len) >= lengthChange) continue;
            split(e);
        }
    }

private:
    using Edge = Welded::Edge;
    using Tris = std::pair<int32_t, int32_t>;
    struct Queued {
        double length;
        Edge edge;
        bool operator<(const Queued& o) const { return length < o.length; }
    };

    Welded& w_;
    const std::vector<bool>& chosen_;
    const Shape& shape_;
    double maxEdge_;
    int64_t budget_;
    EdgeTable<LocalHome> edges_;
    std::priority_queue<Queued> queue_;
    std::map<int32_t, FaceSurface> surfaces_;
    // The edges a split made and the edges it may flip, kept between splits to save allocations.
    std::vector<Edge> fresh_, stack_;

    /// The points there can be once the budget is reached.
    int64_t mostPoints() const {
        const int64_t splits = std::max<int64_t>(budget_ - int64_t(w_.triangles.size()), 0);
        return std::min(int64_t(w_.points.size()) + splits, largestIndex);
    }
    static std::size_t presize(int64_t count) { return std::size_t(std::clamp<int64_t>(count, 0, largestPresize)); }
    /// Room for as many queued edges as there may be triangles.
    template <class T>
    std::vector<T> reserved() const {
        std::vector<T> v;
        v.reserve(presize(budget_));
        return v;
    }

    Edge edge(int32_t t, int k) const { return Edge::make(w_.triangles[t][k], w_.triangles[t][(k + 1) % 3]); }
    double edgeLength(const Edge& e) const { return distance(w_.points[e.a], w_.points[e.b]); }
    bool isChosen(int32_t t) const {
        if (t == noTriangle) return false;
        const int32_t f = w_.triangleFace[t];
        return f >= 0 && f < int32_t(chosen_.size()) && chosen_[f];
    }
    bool touchesChosen(const Tris& tris) const { return isChosen(tris.first) || isChosen(tris.second); }

    template <class Table>
    static void attach(Table& table, const Edge& e, int32_t t) {
        auto [tris, fresh] = table.emplace(e, Tris{t, noTriangle});
        if (!fresh && tris->second == noTriangle) tris->second = t;
    }
    void attach(const Edge& e, int32_t t) { attach(edges_, e, t); }
    void replace(const Edge& e, int32_t from, int32_t to) {
        Tris* tris = edges_.find(e);
        if (!tris) return;
        if (tris->first == from)
            tris->first = to;
        else if (tris->second == from)
            tris->second = to;
    }

    FaceSurface& surface(int32_t face) {
        auto [it, fresh] = surfaces_.try_emplace(face);
        if (fresh) {
            it->second.flat = shape_.plane(face).has_value();
            if (!it->second.flat) {
                it->second.cylinder = shape_.cylinder(face);
                if (!it->second.cylinder) it->second.projector = SurfaceProjector::make(shape_, face);
            }
        }
        return it->second;
    }

    /// The corner k of triangle t where the edge p → q starts in its winding, if it runs that way.
    std::optional<int> corner(int32_t t, int32_t p, int32_t q) const {
        for (int k = 0; k < 3; ++k)
            if (w_.triangles[t][k] == p && w_.triangles[t][(k + 1) % 3] == q) return k;
        return std::nullopt;
    }

    void split(const Edge& e) {
        const Tris tris = *edges_.find(e);
        const int32_t face = w_.triangleFace[isChosen(tris.first) ? tris.first : tris.second];
        const Vec3 mid = (w_.points[e.a] + w_.points[e.b]) * 0.5;
        const int32_t z = int32_t(w_.points.size());
        w_.points.push_back(surface(face).place(mid));
        w_.faceOfVertex.push_back(w_.faceOfVertex[e.a]);
        edges_.erase(e);

        std::vector<Edge>& fresh = fresh_;
        std::vector<Edge>& stack = stack_;
        fresh.clear();
        stack.clear();
        for (int32_t t : {tris.first, tris.second}) {
            if (t == noTriangle) continue;
            auto k = corner(t, e.a, e.b);
            if (!k) k = corner(t, e.b, e.a);
            if (!k) continue;
            auto& tri = w_.triangles[t];
            const int32_t o = tri[*k], p = tri[(*k + 1) % 3], q = tri[(*k + 2) % 3];
            const int32_t added = int32_t(w_.triangles.size());
            tri = {o, z, q};
            w_.triangles.push_back({z, p, q});
            w_.triangleFace.push_back(w_.triangleFace[t]);
            replace(Edge::make(p, q), t, added);
            attach(Edge::make(o, z), t);
            attach(Edge::make(z, p), added);
            attach(Edge::make(q, z), t);
            attach(Edge::make(q, z), added);
            for (const Edge& n : {Edge::make(o, z), Edge::make(p, z), Edge::make(q, z)}) fresh.push_back(n);
            for (int k2 = 0; k2 < 3; ++k2) stack.push_back(edge(t, k2));
        }
        const int32_t last = int32_t(w_.triangles.size()) - 1;
        for (int k = 0; k < 3; ++k) stack.push_back(edge(last, k));

        for (int flips = 0; !stack.empty() && flips < flipsPerSplit;) {
            const Edge candidate = stack.back();
            stack.pop_back();
            if (auto diagonal = flip(candidate, stack)) {
                fresh.push_back(*diagonal);
                ++flips;
            }
        }
        for (const Edge& n : fresh) {
            const Tris* tris = edges_.find(n);
            if (tris && touchesChosen(*tris) && edgeLength(n) > maxEdge_) queue_.push({edgeLength(n), n});
        }
    }

    static double angleAt(const Vec3& c, const Vec3& a, const Vec3& b) {
        const Vec3 u = a - c, v = b - c;
        const double cosine = dot(u, v) / std::max(length(u) * length(v), 1e-300);
        return std::acos(std::clamp(cosine, -1.0, 1.0));
    }

    /// Flips the edge when that makes its two triangles better shaped; the new diagonal if so.
    std::optional<Edge> flip(const Edge& e, std::vector<Edge>& stack) {
        const Tris* tris = edges_.find(e);
        if (!tris) return std::nullopt;
        const auto [t1, t2] = *tris;
        if (t2 == noTriangle || w_.triangleFace[t1] != w_.triangleFace[t2] || !isChosen(t1)) return std::nullopt;
        int32_t a = e.a, b = e.b;
        auto k1 = corner(t1, a, b);
        if (!k1) {
            std::swap(a, b);
            k1 = corner(t1, a, b);
        }
        const auto k2 = corner(t2, b, a);
        if (!k1 || !k2) return std::nullopt;
        const int32_t c1 = w_.triangles[t1][(*k1 + 2) % 3], c2 = w_.triangles[t2][(*k2 + 2) % 3];
        if (c1 == c2) return std::nullopt;
        // The cheap tests first: most candidates fail them, and the table lookup is a cache miss.
        const auto& p = w_.points;
        if (distance(p[c1], p[c2]) >= distance(p[a], p[b])) return std::nullopt;
        if (angleAt(p[c1], p[a], p[b]) + angleAt(p[c2], p[a], p[b]) <= std::numbers::pi + 1e-9) return std::nullopt;
        if (edges_.contains(Edge::make(c1, c2))) return std::nullopt;
        const std::array<int32_t, 3> n1{a, c2, c1}, n2{c2, b, c1};
        const Vec3 old = crossOf(p, w_.triangles[t1]) + crossOf(p, w_.triangles[t2]);
        const Vec3 f1 = crossOf(p, n1), f2 = crossOf(p, n2);
        if (dot(f1, old) <= 0 || dot(f2, old) <= 0) return std::nullopt;
        if (length(f1) <= smallestFlippedNormal || length(f2) <= smallestFlippedNormal) return std::nullopt;

        w_.triangles[t1] = n1;
        w_.triangles[t2] = n2;
        edges_.erase(e);
        replace(Edge::make(a, c2), t2, t1);
        replace(Edge::make(b, c1), t1, t2);
        const Edge diagonal = Edge::make(c1, c2);
        edges_.emplace(diagonal, {t1, t2});
        for (const Edge& outer : {Edge::make(a, c2), Edge::make(c2, b), Edge::make(b, c1), Edge::make(c1, a)})
            stack.push_back(outer);
        return diagonal;
    }
};

} // namespace

size_t Welded::EdgeHash::operator()(const Edge& e) const noexcept {
    // The finaliser of SplitMix64: neighbouring edges spread over the whole table.
    uint64_t h = (uint64_t(uint32_t(e.a)) << 32) | uint32_t(e.b);
    h = (h ^ (h >> 30)) * 0xbf58476d1ce4e5b9ull;
    h = (h ^ (h >> 27)) * 0x94d049bb133111ebull;
    return size_t(h ^ (h >> 31));
}

size_t Welded::KeyHash::operator()(const Key& k) const noexcept {
    size_t h = 0;
    for (int64_t c : k) h = h * 1000003u ^ std::hash<int64_t>{}(c);
    return h;
}

Welded::Key Welded::quantise(const Vec3& p) {
    // Beyond the range of 64-bit keys the position no longer matters for welding.
    auto q = [](double c) {
        return boundedInt(c / weldGrid, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max(),
                          RoundingRule::toNearestOrAwayFromZero);
    };
    return {q(p.x), q(p.y), q(p.z)};
}

std::optional<Welded> Welded::make(const Mesh& mesh) {
    const std::size_t triangleTotal = mesh.indices.size() / 3;
    if (mesh.positions.size() > std::size_t(largestIndex) || triangleTotal > std::size_t(largestIndex))
        return std::nullopt;
    Welded w;
    w.faceCount = mesh.faceCount();
    std::vector<int32_t> pointOf(mesh.positions.size());
    CancellationPoll poll;
    for (std::size_t i = 0; i < mesh.positions.size(); ++i) {
        poll();
        const Vec3f f = mesh.positions[i];
        const Vec3 p{f.x, f.y, f.z};
        auto [it, fresh] = w.key.try_emplace(quantise(p), int64_t(w.points.size()));
        if (fresh) {
            w.points.push_back(p);
            w.faceOfVertex.push_back(0);
        }
        pointOf[i] = int32_t(it->second);
    }
    for (int f = 0; f < w.faceCount; ++f) {
        const uint32_t begin = mesh.faceTriangleStart[f], end = mesh.faceTriangleStart[f + 1];
        if (begin > end || end > triangleTotal) return std::nullopt;
        for (uint32_t t = begin; t < end; ++t) {
            std::array<int32_t, 3> tri{};
            for (int k = 0; k < 3; ++k) {
                const uint32_t index = mesh.indices[3 * std::size_t(t) + k];
                if (index >= pointOf.size()) return std::nullopt;
                tri[k] = pointOf[index];
            }
            if (tri[0] == tri[1] || tri[1] == tri[2] || tri[0] == tri[2]) continue;
            w.triangles.push_back(tri);
            w.triangleFace.push_back(f);
            for (int32_t p : tri) w.faceOfVertex[p] = f;
        }
    }
    return w;
}

void Welded::refine(const std::set<int64_t>& faces, const Shape& shape, double maxEdge, int64_t budget) {
    if (int64_t(triangles.size()) >= budget) return;
    const std::vector<bool> chosen = chosenFaces(faces, faceCount);
    Refiner(*this, chosen, shape, maxEdge, budget).run();
}

double Welded::area(const std::set<int64_t>& faces) const {
    const std::vector<bool> chosen = chosenFaces(faces, faceCount);
    double sum = 0;
    for (std::size_t t = 0; t < triangles.size(); ++t)
        if (chosen[triangleFace[t]]) sum += length(crossOf(points, triangles[t])) / 2;
    return sum;
}

std::vector<Vec3> Welded::vertexNormals(const std::set<int64_t>& faces) const {
    const std::vector<bool> chosen = chosenFaces(faces, faceCount);
    // The sums over the faces first; a point where they have no direction takes the sum over all
    // triangles instead, added afresh in triangle order. One array serves both.
    std::vector<Vec3> sums(points.size());
    CancellationPoll poll;
    for (std::size_t t = 0; t < triangles.size(); ++t)
        if (poll(), chosen[triangleFace[t]]) {
            const Vec3 n = crossOf(points, triangles[t]);
            for (int32_t p : triangles[t]) sums[p] += n;
        }
    std::vector<bool> bent(points.size());
    bool anyStraight = false;
    for (std::size_t p = 0; p < points.size(); ++p) {
        bent[p] = length(sums[p]) > shortestNormal;
        if (!bent[p]) {
            sums[p] = {};
            anyStraight = true;
        }
    }
    if (anyStraight)
        for (const auto& tri : triangles) {
            poll();
            const Vec3 n = crossOf(points, tri);
            for (int32_t p : tri)
                if (!bent[p]) sums[p] += n;
        }
    for (Vec3& s : sums) s = unitOr(s, Vec3{});
    return sums;
}

std::vector<bool> Welded::vertexMask(const std::set<int64_t>& faces) const {
    const std::vector<bool> chosen = chosenFaces(faces, faceCount);
    std::vector<bool> mask(points.size(), false);
    for (std::size_t t = 0; t < triangles.size(); ++t)
        if (chosen[triangleFace[t]])
            for (int32_t p : triangles[t]) mask[p] = true;
    return mask;
}

std::vector<int32_t> Welded::borderEdges(const std::set<int64_t>& faces) const {
    const std::vector<bool> chosen = chosenFaces(faces, faceCount);
    const Fans fans = fansOf(*this);
    std::vector<bool> border(points.size(), false);
    // The uses of each edge from its smaller end, found in that end's fan: the other end, and
    // whether the triangle lies outside the faces.
    std::vector<std::pair<int32_t, bool>> uses;
    CancellationPoll poll;
    for (std::size_t p = 0; p < points.size(); ++p) {
        poll();
        uses.clear();
        for (std::size_t i = fans.start[p]; i < fans.start[p + 1]; ++i) {
            const int32_t t = fans.triangles[i];
            for (int32_t q : triangles[t])
                if (q > int32_t(p)) uses.emplace_back(q, !chosen[triangleFace[t]]);
        }
        std::sort(uses.begin(), uses.end());
        for (std::size_t i = 0; i < uses.size();) {
            std::size_t j = i, inside = 0;
            for (; j < uses.size() && uses[j].first == uses[i].first; ++j) inside += !uses[j].second;
            const bool outside = uses[j - 1].second;
            if (inside == 1 || (inside > 0 && outside)) border[p] = border[uses[i].first] = true;
            i = j;
        }
    }
    std::vector<int32_t> ends;
    for (std::size_t p = 0; p < points.size(); ++p)
        if (border[p]) ends.push_back(int32_t(p));
    return ends;
}

std::vector<double> Welded::surfaceDistances(const std::vector<Source>& sources, const std::vector<Vec3>& normals,
                                             const std::vector<bool>& mask, bool fromPoints) const {
    const std::size_t n = points.size();
    const Fans fans = fansOf(*this);
    // Where a distance is measured from: a point (from ≥ 0) or the position of source -1 - from.
    struct Anchor {
        int32_t from = 0;
        double distance = 0;
    };
    auto position = [&](const Anchor& a) -> const Vec3& {
        return a.from >= 0 ? points[a.from] : sources[std::size_t(-1 - a.from)].position;
    };
    auto normal = [&](const Anchor& a) -> const Vec3& {
        return normals[a.from >= 0 ? a.from : sources[std::size_t(-1 - a.from)].point];
    };
    std::vector<double> dist(n, std::numeric_limits<double>::infinity());
    std::vector<Anchor> anchor(n);
    using Entry = std::pair<double, int32_t>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> queue;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        const Source& s = sources[i];
        if (s.point < 0 || std::size_t(s.point) >= n) continue;
        const double d = fromPoints ? distance(points[s.point], s.position) : 0;
        if (d < dist[s.point]) {
            dist[s.point] = d;
            anchor[s.point] = {fromPoints ? -1 - int32_t(i) : s.point, 0};
            queue.push({d, s.point});
        }
    }
    CancellationPoll poll;
    while (!queue.empty()) {
        poll();
        const auto [d, u] = queue.top();
        queue.pop();
        if (d > dist[u]) continue;
        // The neighbours of u, two from each triangle around it, in triangle order.
        for (std::size_t i = fans.start[u]; i < fans.start[u + 1]; ++i) {
            const auto& tri = triangles[fans.triangles[i]];
            const int k = tri[0] == u ? 0 : tri[1] == u ? 1 : 2;
            for (const int32_t o : {tri[(k + 1) % 3], tri[(k + 2) % 3]}) {
                if (!mask[o]) continue;
                double candidate;
                Anchor inherited;
                if (dot(normals[o], normal(anchor[u])) > anchorTurnCosine) {
                    candidate = anchor[u].distance + distance(points[o], position(anchor[u]));
                    inherited = anchor[u];
                } else {
                    // The surface has turned: measure on from this point.
                    candidate = dist[u] + distance(points[o], points[u]);
                    inherited = {u, dist[u]};
                }
                if (dist[o] - distanceGain > candidate) {
                    dist[o] = candidate;
                    anchor[o] = inherited;
                    queue.push({candidate, o});
                }
            }
        }
    }
    return dist;
}

Mesh Welded::mesh(const std::vector<Vec3f>& edgePoints, const std::vector<uint32_t>& edgeStart) const {
    Mesh out;
    // Triangles ordered by face, in their order within a face.
    const std::size_t faces = std::size_t(std::max(faceCount, 0));
    std::vector<std::size_t> faceStart(faces + 1, 0);
    for (int32_t f : triangleFace)
        if (f >= 0 && f < faceCount) ++faceStart[f + 1];
    for (std::size_t f = 0; f < faces; ++f) faceStart[f + 1] += faceStart[f];
    std::vector<int32_t> byFace(faceStart[faces]);
    {
        std::vector<std::size_t> fill(faceStart.begin(), faceStart.end() - 1);
        for (std::size_t t = 0; t < triangles.size(); ++t)
            if (triangleFace[t] >= 0 && triangleFace[t] < faceCount) byFace[fill[triangleFace[t]]++] = int32_t(t);
    }
    // A point is shared within a face and repeated on the next. The vertices are counted first so
    // every array is made once at its size.
    std::vector<int32_t> stamp(points.size(), -1);
    std::size_t vertices = 0;
    CancellationPoll poll;
    for (std::size_t f = 0; f < faces; ++f)
        for (std::size_t i = faceStart[f]; i < faceStart[f + 1]; ++i)
            for (int32_t p : (poll(), triangles[byFace[i]]))
                if (stamp[p] != int32_t(f)) {
                    stamp[p] = int32_t(f);
                    ++vertices;
                }
    std::fill(stamp.begin(), stamp.end(), -1);
    std::vector<uint32_t> vertexOf(points.size(), 0);
    std::vector<Vec3> sums(vertices);
    out.positions.reserve(vertices);
    out.indices.reserve(3 * byFace.size());
    out.faceTriangleStart.reserve(faces + 1);
    out.faceTriangleStart.push_back(0);
    for (std::size_t f = 0; f < faces; ++f) {
        for (std::size_t i = faceStart[f]; i < faceStart[f + 1]; ++i) {
            poll();
            const auto& tri = triangles[byFace[i]];
            const Vec3 n = crossOf(points, tri);
            for (int32_t p : tri) {
                if (stamp[p] != int32_t(f)) {
                    stamp[p] = int32_t(f);
                    vertexOf[p] = uint32_t(out.positions.size());
                    out.positions.push_back({float(points[p].x), float(points[p].y), float(points[p].z)});
                }
                sums[vertexOf[p]] += n;
                out.indices.push_back(vertexOf[p]);
            }
        }
        out.faceTriangleStart.push_back(uint32_t(out.indices.size() / 3));
    }
    out.normals.reserve(sums.size());
    for (const Vec3& s : sums) {
        const Vec3 n = unitOr(s, Vec3{});
        out.normals.push_back({float(n.x), float(n.y), float(n.z)});
    }
    out.edgePoints.reserve(edgePoints.size());
    for (const Vec3f& e : edgePoints) {
        auto it = key.find(quantise({e.x, e.y, e.z}));
        if (it == key.end()) {
            out.edgePoints.push_back(e);
        } else {
            const Vec3& p = points[it->second];
            out.edgePoints.push_back({float(p.x), float(p.y), float(p.z)});
        }
    }
    out.edgeStart = edgeStart;
    return out;
}

} // namespace TolvaCore
