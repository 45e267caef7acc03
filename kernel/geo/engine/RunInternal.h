#pragma once
// The state one run of the engine shares between its phases: Engine.cpp runs them in order,
// Crossings.cpp finds where edges pass through triangles, Windings.cpp carries windings along
// edges from the crossings, Faces.cpp makes the kept parts of the faces.
#include "kernel/core/DisjointSetsInternal.h"
#include "kernel/geo/engine/DecisionsInternal.h"

#include <atomic>
#include <optional>
#include <utility>

namespace TolvaKernel::geo {

struct Crossing {
    uint32_t edge, tri;
    int x;
    bool loose; // t is ill-conditioned (see crossingParameter)
    double t;   // parameter along the edge's canonical direction
    Vec3 pos;
    uint32_t vert = 0; // index in the result
    int wBefore = 0;   // the other operand's winding just before the crossing, canonically
};

struct FacePoint {
    uint32_t face, other; // this operand's face, the other operand's face
    uint32_t crossing;
    bool ownEdge; // the crossing is of this face's own edge (else of an edge of `other`)
};

class Engine {
public:
    // With `swapped`, a is the second operand of the boolean and b the first: the first operand
    // given is always the one that moves. `linear` picks how pieces are counted (see emitFaces).
    // `cancel` (may be null) is checked between the phases of the run.
    // `boxA` and `boxB` are the operands' triangle boxes (triangleBox).
    Engine(const TaggedMesh& a, const TaggedMesh& b, const Box& boxA, const Box& boxB, BooleanKind kind, bool swapped,
           double snap, NearTies nearTies, const Cancellation* cancel)
        : Engine(prepare(a, b, boxA, boxB, cancel), kind, swapped, snap, nearTies, cancel) {}

    bool linear = false;
    // Whether faces of many points are flipped towards Delaunay (see fewestDelaunayPoints): set
    // before they are made, from the decisions then taken.
    bool delaunayFaces = false;
    // Both operands are one mesh: the boolean resolves where that mesh passes through itself.
    bool selfUnion = false;
    // Whether a near tie was (or, watched, would be) settled against the exact sign.
    bool snapped() const { return D.snapped; }
    // Whether a point lay on a plane of the other operand (up to snap), the only way faces of the
    // two can come to lie on each other.
    bool tied() const { return D.tied; }
    // Whether an edge met a triangle at a tiny angle, where rounding can put the new point
    // off its faces.
    bool grazed() const { return D.grazed; }

    // Points of the faces that were cut: the clean-up looks only around them.
    std::vector<bool> fresh;
    // Whether a face of P met a place that Q winds twice or more, or less than once: where Q
    // passes through itself.
    mutable std::atomic<bool> deepWinding{false};
    // Points of the regions and cut points: outside them, the result keeps its operands' triangles
    // as they were, whole or not at all.
    std::vector<bool> touched;

    TaggedMesh run();

private:
    // Both operands prepared, each as far as the other's box reaches. The margin is far above
    // rounding and the snap, so every triangle that a decision can tie with is in.
    static std::pair<Operand, Operand> prepare(const TaggedMesh& a, const TaggedMesh& b, const Box& boxA,
                                               const Box& boxB, const Cancellation* cancel);
    // The moved operand grows where the result keeps its outside (a union, or the part cut away
    // by a difference) and shrinks where the result keeps its inside.
    Engine(std::pair<Operand, Operand> ops, BooleanKind kind, bool swapped, double snap, NearTies nearTies,
           const Cancellation* cancel)
        : P(std::move(ops.first)), Q(std::move(ops.second)), kind(kind), cancel(cancel),
          swapped(swapped), D{P, Q, kind == BooleanKind::add || (kind == BooleanKind::subtract && swapped) ? 1.0 : -1.0,
                              snap, nearTies} {
        D.apart = tolerance::apartPerSnap * snap + tolerance::pointRounding * (1 + largestCoordinate(P.box, Q.box));
    }

    // Operands of fewer triangles than this are searched on one thread: threads would cost more
    // than they save.
    static constexpr size_t splitBelow = 2048;

    Operand P, Q;
    BooleanKind kind;
    const Cancellation* cancel;
    bool swapped;
    Decisions D;
    std::vector<Crossing> c12, c21; // P edges through Q triangles, Q edges through P triangles

    // Where the result's points and triangles go as the faces are made: the result, or Q's part
    // of it, made beside P's and joined after. The cut points come first in either.
    struct Emission {
        TaggedMesh mesh;
        std::vector<bool> fresh; // points of the faces that were cut

        void reserve(size_t tris) { mesh.tris.reserve(tris), mesh.origin.reserve(tris), mesh.faceIDs.reserve(tris); }
        uint32_t addPoint(const Vec3& x) {
            mesh.points.push_back(x);
            return uint32_t(mesh.points.size() - 1);
        }
        // The result's point for point v of `whole`.
        uint32_t mapped(std::vector<uint32_t>& map, const TaggedMesh& whole, uint32_t v) {
            if (map[v] == UINT32_MAX) map[v] = addPoint(whole.points[v]);
            return map[v];
        }
        uint32_t mapped(std::vector<uint32_t>& map, const Operand& o, uint32_t v) {
            return mapped(map, o.whole, o.wholeVert[v]);
        }
        void emitTriangle(const TaggedMesh& m, uint32_t face, std::array<uint32_t, 3> t, bool flip) {
            if (flip) std::swap(t[1], t[2]);
            mesh.tris.push_back(t);
            mesh.origin.push_back(m.origin[face]);
            mesh.faceIDs.push_back(m.faceIDs[face]);
        }
    };

    // A range of a large operand's faces made apart, with points of its own after the cut points
    // and its own map of the operand's `whole` points.
    struct Piece {
        bool isP;
        uint32_t begin, end;          // faces of the operand's region
        Emission out;                 // its own, apart
        std::vector<uint32_t> map;    // its number of each point of `whole`
        std::vector<uint32_t> source; // the point of `whole` each of its points after the cut points is
    };

    // Appends pieces 1 on to `out` as if made one after the other into it: a point `mapP` or
    // `mapQ` numbers already keeps its number, the others take the next ones in the order the
    // pieces made them, in the map too. The numbers are given in order; the points and triangles
    // are copied to their places side by side.
    void join(Emission& out, std::vector<Piece>& pieces, uint32_t cuts, std::vector<uint32_t>& mapP,
              std::vector<uint32_t>& mapQ) const;

    // Points of the crossings of Q's edges through P's triangles. In a union of a mesh with itself,
    // an edge of one of its parts passing through a triangle of another is met twice: as a P edge
    // through a Q triangle and as the same Q edge through the same P triangle. The part of P kept
    // on one side of the place where the parts cross is cut by Q's other part and the part kept on
    // the other side by P's, so the two crossings are one point of the result: with points of
    // their own the two would not meet.
    void addMirroredPoints(Emission& out);

    // The windings wP of P's points about Q and wQ of Q's about P, from the crossings on their edges.
    void findWindings(std::vector<int>& wP, std::vector<int>& wQ) const;

    // The winding each edge's crossings add along it.
    static std::vector<int> edgeSum(const std::vector<Crossing>& c, size_t edges);

    // The crossing search in one direction: the edges of `from` against the triangles of `to`
    // whose boxes meet the box of `from`, the only ones its edges can meet.
    struct Search {
        const Operand& from;
        const Operand& to;
        std::vector<uint32_t> near;           // those triangles of `to`
        LargeVector<Box> boxes;               // their boxes, padded by the snap
        LargeVector<Decisions::Facet> facets; // what clearlyApart needs of them
        std::optional<Bvh> bvh;               // over `boxes`
        // Where some near triangle or edge is long, the length beyond which one is: then the
        // search goes by shadows (crossByShadows).
        std::optional<double> longer;
    };

    // Each direction's near triangles and their tree: the two directions side by side.
    void gather(Search& pq, Search& qp) const;

    // Crossings of the edges of each operand with the other's triangles (searches gathered), both
    // directions and the edges within each spread over threads. Each step's work is cut into
    // ranges fixed by its size alone, so the crossings come out in one order however many
    // threads there are (each direction's in the order of their edges), and a cancellation is
    // seen between ranges.
    void findCrossings(const Search& pq, const Search& qp);

    // The triangles of `s.to` near `s.from`, with their padded boxes and facets.
    void nearTriangles(Search& s) const;

    // Crossings of the edges [begin, end) of `s.from`, each tested against the near triangles its
    // box meets. Edges numbered in a row mostly lie together (edges are numbered by their first
    // point): a run of them descends the hierarchy once with the box around them all, and each
    // edge then looks only at the leaves found. Where the points are numbered in no order, a run
    // lies scattered: its box is far larger than its edges' boxes together, and each edge descends
    // by itself; so it does where the shared descent meets too many leaves, which stops it early.
    // Either way an edge meets the same triangles in the same order. `crossings`, where given,
    // holds the crossings of edges decided in other ranges.
    void crossEdges(const Search& s, bool edgeOfP, uint32_t begin, uint32_t end, std::vector<Crossing>& out,
                    PairTable* crossings) const;

    // The crossing search in one direction where long triangles or edges are near: their boxes
    // meet most others, though the long items themselves pass far from most of them in the
    // shadow. Each edge descends a hierarchy of the short triangles, passing over a branch whose
    // shadow lies beyond the edge's line; each long triangle descends a hierarchy of the edges,
    // passing over a branch whose shadow lies beyond a side of the triangle's. Every pair left
    // so is one that clearlyApart leaves (by the same rule, with margins far above its rounding),
    // so the decisions are those of crossEdges; triangles and edges that clearlyApart leaves
    // nothing by their shadows (upright ones, and those almost across x with a snap) are met by
    // their boxes alone. The crossings come out as crossEdges gives them: by edge, and along an
    // edge in the order its box meets the triangles in `s.bvh`.
    void crossByShadows(const Search& s, bool edgeOfP, size_t threads, std::vector<Crossing>& out) const;
    // The test of edge e (ends u and v) against near triangle i of `s`, as crossEdges makes it.
    void crossPair(const Search& s, bool edgeOfP, uint32_t e, const Vec3& u, const Vec3& v, bool acrossX,
                   uint32_t i, Decisions::Recall& recall, std::vector<Crossing>& out) const;

    // Orders each edge's crossings along it; returns the first crossing of every edge (CSR). The
    // search gives them in the order of their edges already.
    static std::vector<uint32_t> splitEdges(const Operand& o, std::vector<Crossing>& c, const std::vector<int>& w);

    // Points of every (face of o, other face) pair: crossings of the face's edges with the other
    // face, and of the other face's edges with this face; by face, then other face.
    std::vector<FacePoint> facePoints(const Operand& o, bool isP) const;

    // Emits the kept part of faces [fBegin, fEnd) of operand o (P when isP) into `out`, and the
    // faces of `whole` outside the region that come between them; `fp` are o's face points.
    void emitFaces(const Operand& o, bool isP, const std::vector<int>& w, std::vector<uint32_t>& map,
                   const std::vector<Crossing>& own, const std::vector<uint32_t>& ownStart,
                   const std::vector<FacePoint>& fp, uint32_t fBegin, uint32_t fEnd, bool keepInside, bool flip,
                   Emission& out) const;

    // A valid operand winds every point 0 or 1 times. Only Q's windings tell: Q stays where it
    // is, while P's motion can make it overlap itself where it touches itself.
    // Only P's faces write: Q's may be made beside them.
    void noteWinding(bool isP, int w) const {
        if (isP && (w < 0 || w > 1)) deepWinding.store(true, std::memory_order_relaxed);
    }

    // Piece of a face's own edge, in the face's direction, with the other operand's winding.
    struct Side {
        uint32_t a, b;
        int w;
    };
    // Piece of the intersection with a face of the other operand, run with the side of lower
    // winding (in front of that face) on its left; wlo is that winding once known.
    struct Cut {
        uint32_t a, b;
        int wlo;
        bool known;
    };
    // The lists the steps of a face fill, kept from one face to the next: most faces are cut in a
    // few places, and lists made anew for each cost more than the work in them.
    // A point where a face's cut starts or ends, with the winding in front of the face there
    // where the crossing is with the face's own edge (`known`).
    struct Role {
        uint32_t vert;
        bool start;
        Vec3 pos;
        int wlo;
        bool known;
    };
    struct FaceLists {
        std::vector<Role> roles; // addCuts
        std::vector<size_t> open, ends;
        std::vector<std::pair<uint32_t, uint32_t>> through; // resolveCuts
        SmallestRootSets<uint32_t> chains{0};
        std::vector<int> value;
        std::vector<bool> known;
        std::vector<uint32_t> leaving, starts, firstLeaving, localOf, local; // faceTriangles
        std::vector<std::vector<uint32_t>> loops;
        std::vector<bool> used;
        std::vector<Vec2> pts;
    };
    struct FaceParts {
        std::vector<Side> sides;
        std::vector<Cut> cuts;
        std::vector<std::pair<uint32_t, uint32_t>> edges; // the kept sides and cuts, as loop edges
        FaceLists lists;
        void clear() { sides.clear(), cuts.clear(), edges.clear(); }
    };

    // Adds the cuts of face fp[k0].face with face fp[k0].other, from the face points [k0, k1).
    void addCuts(const Operand& o, bool isP, const std::vector<FacePoint>& fp, size_t k0, size_t k1,
                 FaceParts& parts) const;

    // Gives every cut the winding on its lower side. Cuts meeting inside the face share it; a
    // chain that reaches the face's edges takes it from there; a chain closed inside the face
    // takes it from the nearest known piece beside it.
    void resolveCuts(FaceParts& parts, int ax, int ay, bool faceOfP, const std::vector<Vec3>& points) const;

    using Triangles = std::vector<std::array<uint32_t, 3>>;
    // The triangles, as result points, of face f of o within the loops its kept `edges` make; with
    // `delaunay`, a face of many points is flipped towards Delaunay.
    static Triangles faceTriangles(const Operand& o, uint32_t f,
                                   const std::vector<std::pair<uint32_t, uint32_t>>& edges,
                                   const std::vector<Vec3>& points, bool delaunay, FaceLists& lists);
    // Emits the triangles of face f of o, made when the result had `pointCount` points; their
    // points are fresh.
    static void emitFaceTriangles(const Operand& o, uint32_t f, const Triangles& tris, size_t pointCount, bool flip,
                                  Emission& out);
};

} // namespace TolvaKernel::geo
