// One run of the engine, phase by phase: the operands prepared, then the crossings, the windings
// and the faces in turn, the faces of large operands made in pieces side by side and joined. Also
// the hash of places that the tables of points at one place use.
#include "kernel/geo/engine/RunInternal.h"

#include "kernel/core/Parallel.h"
#include "kernel/geo/engine/Tolerances.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <numeric>
#include <optional>
#include <unordered_map>

namespace TolvaKernel::geo {

// A hash of a place in space: points at one place hash alike. Tables take its lowest bits, so it
// ends by mixing every bit into those (the finish of MurmurHash3's 64-bit hash): without, the rims
// of a pattern of holes fell on a tenth of a table's slots.
uint64_t placeHash(const Vec3& p) {
    uint64_t h = 0;
    for (int k = 0; k < 3; ++k) {
        const double x = p[k] + 0.0; // -0 and 0 are one place
        uint64_t bits;
        std::memcpy(&bits, &x, sizeof bits);
        h = (h ^ bits) * 0x9E3779B97F4A7C15ull;
    }
    h ^= h >> 33, h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33, h *= 0xc4ceb9fe1a85ec53ull;
    return h ^ (h >> 33);
}

TaggedMesh Engine::run() {
    // The moved operand's vertex normals steer its motion, which the decisions ask for.
    P.findMotion();
    Search pq{P, Q}, qp{Q, P};
    gather(pq, qp);
    findCrossings(pq, qp);
    checkCancelled(cancel);
    std::vector<int> wP, wQ;
    findWindings(wP, wQ);
    checkCancelled(cancel);
    // A difference keeps the first operand outside the second and the second, turned
    // inside out, inside the first.
    const bool cutP = kind == BooleanKind::subtract && swapped, cutQ = kind == BooleanKind::subtract && !swapped;
    const bool keepInsideP = kind == BooleanKind::intersect || cutP;
    const bool keepInsideQ = kind == BooleanKind::intersect || cutQ;
    std::vector<uint32_t> mapP(P.whole.points.size(), UINT32_MAX), mapQ(Q.whole.points.size(), UINT32_MAX);
    // The cut points come first; the other points follow as the faces use them, P's before Q's.
    Emission out;
    out.mesh.points.reserve(c12.size() + c21.size() + P.whole.points.size() + Q.whole.points.size());
    for (auto& c : c12) c.vert = out.addPoint(c.pos);
    addMirroredPoints(out);
    const uint32_t cuts = uint32_t(out.mesh.points.size());
    // Large operands' faces are made in pieces side by side: four ranges of each operand's
    // faces, each piece but P's first with points of its own after the cut points and a map
    // of its own, joined in order after P's first. The result is the same as made one after
    // the other.
    const bool apart = std::min(P.m.tris.size(), Q.m.tris.size()) > splitBelow && hardwareThreads() > 1;
    const uint32_t ranges = apart ? 4 : 1;
    std::vector<Piece> pieces;
    for (const bool isP : {true, false}) {
        const uint32_t n = uint32_t((isP ? P : Q).m.tris.size());
        for (uint32_t r = 0; r < ranges; ++r) pieces.push_back({isP, n * r / ranges, n * (r + 1) / ranges, {}, {}});
    }
    // Room for every piece: joined into a full array, the first piece's part would be copied.
    out.reserve(P.whole.tris.size() + Q.whole.tris.size() + 4 * cuts);
    if (apart)
        for (size_t i = 1; i < pieces.size(); ++i) {
            const Operand& o = pieces[i].isP ? P : Q;
            pieces[i].out.mesh.points = out.mesh.points;
            pieces[i].out.reserve(o.whole.tris.size() / ranges + 4 * cuts);
        }
    // Each operand's faces read the other's crossings: both lists are ordered first.
    std::vector<uint32_t> starts12, starts21;
    parallelInvoke(
        apart, [&] { starts12 = splitEdges(P, c12, wP); }, [&] { starts21 = splitEdges(Q, c21, wQ); }, cancel);
    std::vector<FacePoint> pointsP, pointsQ;
    parallelInvoke(
        apart, [&] { pointsP = facePoints(P, true); }, [&] { pointsQ = facePoints(Q, false); }, cancel);
    delaunayFaces = D.tied || D.snapped || D.grazed;
    auto emit = [&](size_t i) {
        Piece& piece = pieces[i];
        const bool own = apart && i > 0;
        if (own) piece.map.assign((piece.isP ? P : Q).whole.points.size(), UINT32_MAX);
        std::vector<uint32_t>& map = own ? piece.map : piece.isP ? mapP : mapQ;
        Emission& to = own ? piece.out : out;
        if (piece.isP)
            emitFaces(P, true, wP, map, c12, starts12, pointsP, piece.begin, piece.end, keepInsideP, cutP, to);
        else
            emitFaces(Q, false, wQ, map, c21, starts21, pointsQ, piece.begin, piece.end, keepInsideQ, cutQ, to);
        if (!own) return;
        piece.source.assign(piece.out.mesh.points.size() - cuts, 0);
        for (uint32_t v = 0; v < map.size(); ++v)
            if (map[v] != UINT32_MAX) piece.source[map[v] - cuts] = v;
    };
    if (apart)
        parallelFor(pieces.size(), hardwareThreads(), emit, cancel);
    else
        for (size_t i = 0; i < pieces.size(); ++i) emit(i);
    if (apart) join(out, pieces, cuts, mapP, mapQ);
    fresh = std::move(out.fresh);
    TaggedMesh result = std::move(out.mesh);
    touched.assign(result.points.size(), false);
    std::fill_n(touched.begin(), cuts, true);
    for (const auto& [o, map] : {std::pair{&P, &mapP}, std::pair{&Q, &mapQ}})
        for (uint32_t v : o->wholeVert)
            if ((*map)[v] != UINT32_MAX) touched[(*map)[v]] = true;
    return result;
}

std::pair<Operand, Operand> Engine::prepare(const TaggedMesh& a, const TaggedMesh& b, const Box& boxA, const Box& boxB,
                                            const Cancellation* cancel) {
    const double margin = tolerance::regionMargin * (1 + largestCoordinate(boxA, boxB));
    const Box reachA = boxB.padded(margin), reachB = boxA.padded(margin);
    const bool large = std::min(a.tris.size(), b.tris.size()) > 8192;
    std::optional<Region> ra, rb;
    parallelInvoke(
        large, [&] { ra.emplace(a, reachA, boxA, false); }, [&] { rb.emplace(b, reachB, boxB, false); }, cancel);
    // A piece's ray cast meets the other operand's triangles above it, inside its box or not:
    // that operand then takes part as far as the column above the piece's box reaches.
    // The regions are copied beside that search, as they are: one is rarely widened, and then
    // copied again.
    bool castA = false, castB = false;
    std::unique_ptr<TaggedMesh> partA, partB;
    parallelFor(
        4, large ? hardwareThreads() : 1,
        [&](size_t job) {
            if (job == 0) castA = !ra->whole(a) && rb->enclosesPiece(b);
            if (job == 1) castB = !rb->whole(b) && ra->enclosesPiece(a);
            if (job == 2) partA = Operand::partOf(a, *ra);
            if (job == 3) partB = Operand::partOf(b, *rb);
        },
        cancel);
    if (castA) ra.emplace(a, reachA, boxA, true), partA = Operand::partOf(a, *ra);
    if (castB) rb.emplace(b, reachB, boxB, true), partB = Operand::partOf(b, *rb);
    const bool apart =
        std::min(ra->tris.size(), rb->tris.size()) > 4096 || std::max(ra->tris.size(), rb->tris.size()) > itemRange;
    Operand first(a, std::move(*ra), std::move(partA), boxA), second(b, std::move(*rb), std::move(partB), boxB);
    // Both operands' jobs side by side as one set, on large operands: a thread done with a
    // short one then waits inside no operand while the other's longer jobs go on.
    std::vector<std::function<void()>> jobs;
    first.addWork(jobs), second.addWork(jobs);
    parallelFor(
        jobs.size(), apart ? hardwareThreads() : 1, [&](size_t i) { jobs[i](); }, cancel);
    return {std::move(first), std::move(second)};
}

void Engine::join(Emission& out, std::vector<Piece>& pieces, uint32_t cuts, std::vector<uint32_t>& mapP,
                  std::vector<uint32_t>& mapQ) const {
    std::vector<std::vector<uint32_t>> numbers(pieces.size());
    std::vector<size_t> firstPoint(pieces.size()), firstTri(pieces.size());
    size_t points = out.mesh.points.size(), tris = out.mesh.tris.size();
    for (size_t i = 1; i < pieces.size(); ++i) {
        const Piece& piece = pieces[i];
        std::vector<uint32_t>& map = piece.isP ? mapP : mapQ;
        std::vector<uint32_t>& number = numbers[i];
        number.resize(piece.out.mesh.points.size());
        std::iota(number.begin(), number.begin() + cuts, 0u);
        firstPoint[i] = points, firstTri[i] = tris;
        for (size_t k = 0; k < piece.source.size(); ++k) {
            uint32_t& at = map[piece.source[k]];
            if (at == UINT32_MAX) at = uint32_t(points++);
            number[cuts + k] = at;
        }
        tris += piece.out.mesh.tris.size();
    }
    TaggedMesh& mesh = out.mesh;
    mesh.points.resize(points), mesh.tris.resize(tris), mesh.origin.resize(tris), mesh.faceIDs.resize(tris);
    parallelFor(
        pieces.size() - 1, hardwareThreads(),
        [&](size_t j) {
            const size_t i = j + 1;
            const TaggedMesh& own = pieces[i].out.mesh;
            const std::vector<uint32_t>& number = numbers[i];
            for (size_t k = cuts; k < number.size(); ++k)
                if (number[k] >= firstPoint[i]) mesh.points[number[k]] = own.points[k];
            for (size_t t = 0; t < own.tris.size(); ++t)
                mesh.tris[firstTri[i] + t] = {number[own.tris[t][0]], number[own.tris[t][1]], number[own.tris[t][2]]};
            std::copy(own.origin.begin(), own.origin.end(), mesh.origin.begin() + std::ptrdiff_t(firstTri[i]));
            std::copy(own.faceIDs.begin(), own.faceIDs.end(), mesh.faceIDs.begin() + std::ptrdiff_t(firstTri[i]));
        },
        cancel);
    out.fresh.resize(points, false);
    for (size_t i = 1; i < pieces.size(); ++i)
        for (uint32_t v = 0; v < pieces[i].out.fresh.size(); ++v)
            if (pieces[i].out.fresh[v]) out.fresh[numbers[i][v]] = true;
}

void Engine::addMirroredPoints(Emission& out) {
    std::unordered_map<uint64_t, uint32_t> mirror;
    if (selfUnion)
        for (uint32_t i = 0; i < c12.size(); ++i) mirror.emplace(uint64_t(c12[i].edge) << 32 | c12[i].tri, i);
    for (auto& c : c21) {
        const auto it = mirror.find(uint64_t(c.edge) << 32 | c.tri);
        if (it != mirror.end() && c12[it->second].x == c.x)
            c.pos = c12[it->second].pos, c.vert = c12[it->second].vert;
        else
            c.vert = out.addPoint(c.pos);
    }
}

EngineRun runEngine(const TaggedMesh& p, const TaggedMesh& q, const Box& boxP, const Box& boxQ, BooleanKind kind,
                    bool swapped, bool linear, double snap, NearTies nearTies, const Cancellation* cancel) {
    Engine engine(p, q, boxP, boxQ, kind, swapped, snap, nearTies, cancel);
    engine.linear = linear;
    engine.selfUnion = &p == &q && kind == BooleanKind::add;
    TaggedMesh mesh = engine.run();
    EngineRun r{std::move(mesh), std::move(engine.fresh), engine.snapped(), engine.tied(), engine.grazed()};
    r.touched = std::move(engine.touched);
    // Its own crossings wind a mesh joined with itself twice: only other operands tell.
    r.woundTwice = engine.deepWinding && !engine.selfUnion;
    return r;
}

} // namespace TolvaKernel::geo
