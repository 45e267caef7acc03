// Boolean results checked against the packaged geometry library's self-intersection test:
// random turned boxes, prisms and balls, and chains of cuts into the engine's own results.
#include "kernel/geo/engine/Shells.h"
#include "kernel/tests/support/SelfCrossingMeshes.h"
#include "kernel/tests/support/SolidChains.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/self_intersections.h>
#include <CGAL/Surface_mesh.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <memory>
#include <numeric>
#include <random>
#include <string_view>
#include <unordered_map>

using namespace TolvaKernel;
using namespace TolvaKernel::geo;
using namespace TolvaKernel::geo::fixtures;

namespace {

using Point = CGAL::Exact_predicates_inexact_constructions_kernel::Point_3;
using Mesh = CGAL::Surface_mesh<Point>;

Point toPoint(Vec3 p) { return {p.x, p.y, p.z}; }

// Each side of each triangle as (lower point, higher point, triangle), sorted: the triangles on
// one edge come together.
std::vector<std::array<uint32_t, 3>> sortedSides(const TaggedMesh& m) {
    std::vector<std::array<uint32_t, 3>> sides;
    sides.reserve(3 * m.tris.size());
    for (uint32_t t = 0; t < m.tris.size(); ++t)
        for (size_t k = 0; k < 3; ++k) {
            const auto [lo, hi] = std::minmax(m.tris[t][k], m.tris[t][(k + 1) % 3]);
            sides.push_back({lo, hi, t});
        }
    std::sort(sides.begin(), sides.end());
    return sides;
}

// The mesh with a copy of each vertex per fan of triangles around it, since a result may pinch
// at a vertex; face i is triangle i. The triangles are oriented alike (every mesh checked here
// is), so they go in as they are. Corners at one point are in one fan where an edge of the mesh
// joins their triangles (its only two).
Mesh surfaceMesh(const TaggedMesh& m, const std::vector<std::array<uint32_t, 3>>& sides) {
    std::vector<uint32_t> fan(3 * m.tris.size()); // union-find over corners 3t + k
    std::iota(fan.begin(), fan.end(), 0u);
    auto root = [&](uint32_t c) {
        while (fan[c] != c) c = fan[c] = fan[fan[c]];
        return c;
    };
    auto corner = [&](uint32_t t, uint32_t v) {
        return 3 * t + uint32_t(std::find(m.tris[t].begin(), m.tris[t].end(), v) - m.tris[t].begin());
    };
    for (size_t i = 0; i < sides.size();) {
        size_t j = i + 1;
        while (j < sides.size() && sides[j][0] == sides[i][0] && sides[j][1] == sides[i][1]) ++j;
        if (j == i + 2)
            for (size_t end = 0; end < 2; ++end)
                fan[root(corner(sides[i][2], sides[i][end]))] = root(corner(sides[i + 1][2], sides[i][end]));
        i = j;
    }
    Mesh s;
    std::vector<Mesh::Vertex_index> vertexOf(fan.size());
    for (uint32_t c = 0; c < fan.size(); ++c) {
        const uint32_t r = root(c);
        if (r == c) vertexOf[c] = s.add_vertex(toPoint(m.points[m.tris[c / 3][c % 3]]));
    }
    for (uint32_t t = 0; t < m.tris.size(); ++t)
        s.add_face(vertexOf[root(3 * t)], vertexOf[root(3 * t + 1)], vertexOf[root(3 * t + 2)]);
    EXPECT_EQ(s.number_of_faces(), m.tris.size());
    return s;
}

bool selfIntersects(const TaggedMesh& m) {
    return CGAL::Polygon_mesh_processing::does_self_intersect(surfaceMesh(m, sortedSides(m)));
}

// Which triangle pairs that the exact test calls intersecting are faults. A boolean resolves
// exact ties as if one operand were moved by an infinitesimal, so parts that touch (a vertex on
// a face, faces meeting along a line) are joined by zero-width necks of degenerate triangles or
// left touching: not faults. Faces meant to coincide but turned, so that rounding tilts them
// against each other, rightly leave walls or gaps of rounding thickness between faces facing
// away from each other: not faults either. Faults are triangles that cross by more than
// rounding, two layers facing the same way, and walls between exactly coincident faces. Depths
// are judged in units of the shapes: scaled with its operands, a result has its points rounded
// as finely against its size.
constexpr double roundingTolerance = 1e-9; // in units of the shapes
using Triangle = std::array<Vec3, 3>;

// Signed distance from a point in the triangle's plane to its boundary, positive inside.
double insetDistance(const Triangle& t, Vec3 normal, Vec3 p) {
    double d = std::numeric_limits<double>::infinity();
    for (int k = 0; k < 3; ++k)
        d = std::min(d, dot(p - t[size_t(k)], normalize(cross(normal, t[size_t((k + 1) % 3)] - t[size_t(k)]))));
    return d;
}

// How far the segment's ends lie on either side of a plane: zero unless it passes through.
double straddle(const double* d, int n) {
    const double hi = *std::max_element(d, d + n), lo = *std::min_element(d, d + n);
    return std::max(0.0, std::min(hi, -lo));
}

// The longest side of a triangle too thin to have a plane (up to `tol`), or nothing.
std::optional<std::array<Vec3, 2>> asSegment(const Triangle& t, double tol) {
    int longest = 0;
    for (int k = 1; k < 3; ++k)
        if (distance(t[size_t(k)], t[size_t((k + 1) % 3)]) > distance(t[size_t(longest)], t[size_t((longest + 1) % 3)]))
            longest = k;
    const Vec3 a = t[size_t(longest)], b = t[size_t((longest + 1) % 3)];
    if (length(cross(b - a, t[size_t((longest + 2) % 3)] - a)) / length(b - a) > tol) return std::nullopt;
    return std::array<Vec3, 2>{a, b};
}

double segmentDepth(const std::array<Vec3, 2>& s, const Triangle& t, double tol) {
    const Vec3 n = normalize(cross(t[1] - t[0], t[2] - t[0]));
    const double d[2] = {dot(s[0] - t[0], n), dot(s[1] - t[0], n)};
    const double through = straddle(d, 2);
    if (through <= tol) return 0;
    return std::min(through, insetDistance(t, n, s[0] + (s[1] - s[0]) * (d[0] / (d[0] - d[1]))));
}

// The part of `t` on the inner side of each of the clip triangle's sides (both in one plane).
std::vector<Vec3> clipped(const Triangle& clip, Vec3 normal, const Triangle& t) {
    std::vector<Vec3> poly(t.begin(), t.end());
    for (int k = 0; k < 3 && !poly.empty(); ++k) {
        const Vec3 a = clip[size_t(k)], inward = normalize(cross(normal, clip[size_t((k + 1) % 3)] - a));
        std::vector<Vec3> kept;
        for (size_t i = 0; i < poly.size(); ++i) {
            const Vec3 p = poly[i], q = poly[(i + 1) % poly.size()];
            const double dp = dot(p - a, inward), dq = dot(q - a, inward);
            if (dp >= 0) kept.push_back(p);
            if ((dp >= 0) != (dq >= 0)) kept.push_back(p + (q - p) * (dp / (dp - dq)));
        }
        poly = std::move(kept);
    }
    return poly;
}

// Zero for triangles that only touch (up to `tol`), else how deep they cross, or how wide they
// overlap when they lie in one plane (then `flat` is set).
double intersectionDepth(const Triangle& f, const Triangle& g, double tol, bool& flat) {
    flat = false;
    const auto sf = asSegment(f, tol), sg = asSegment(g, tol);
    if (sf && sg) return 0;
    if (sf) return segmentDepth(*sf, g, tol);
    if (sg) return segmentDepth(*sg, f, tol);
    const Vec3 nf = normalize(cross(f[1] - f[0], f[2] - f[0])), ng = normalize(cross(g[1] - g[0], g[2] - g[0]));
    double df[3], dg[3];
    for (size_t k = 0; k < 3; ++k) df[k] = dot(f[k] - g[0], ng), dg[k] = dot(g[k] - f[0], nf);
    auto inPlane = [tol](const double* d) {
        return std::fabs(d[0]) <= tol && std::fabs(d[1]) <= tol && std::fabs(d[2]) <= tol;
    };
    if (inPlane(df) && inPlane(dg)) {
        flat = true;
        const std::vector<Vec3> overlap = clipped(f, nf, g);
        double area = 0, perimeter = 0;
        for (size_t i = 0; i < overlap.size(); ++i) {
            const Vec3 p = overlap[i], q = overlap[(i + 1) % overlap.size()];
            area += 0.5 * dot(cross(p - overlap[0], q - overlap[0]), nf);
            perimeter += distance(p, q);
        }
        return perimeter > 0 ? std::fabs(2 * area / perimeter) : 0;
    }
    if (straddle(df, 3) <= tol || straddle(dg, 3) <= tol) return 0;
    // Each triangle meets the other's plane along a segment; where the two segments overlap the
    // triangles cross, as deep as that overlap lies inside both.
    auto cut = [](const Triangle& t, const double* d) {
        std::vector<Vec3> ends;
        for (size_t k = 0; k < 3; ++k) {
            const size_t j = (k + 1) % 3;
            if ((d[k] > 0) != (d[j] > 0)) ends.push_back(t[k] + (t[j] - t[k]) * (d[k] / (d[k] - d[j])));
        }
        return ends;
    };
    const std::vector<Vec3> ef = cut(f, df), eg = cut(g, dg);
    if (ef.size() < 2 || eg.size() < 2) return 0;
    const Vec3 u = normalize(cross(nf, ng));
    auto interval = [&](const std::vector<Vec3>& e) { return std::minmax({dot(e[0], u), dot(e[1], u)}); };
    const auto [f0, f1] = interval(ef);
    const auto [g0, g1] = interval(eg);
    const double lo = std::max(f0, g0), hi = std::min(f1, g1);
    if (hi - lo <= tol) return 0;
    const double t0 = dot(ef[0], u), t1 = dot(ef[1], u);
    double depth = 0;
    for (int i = 0; i <= 8; ++i) {
        const Vec3 p = ef[0] + (ef[1] - ef[0]) * ((lo + (hi - lo) * i / 8 - t0) / (t1 - t0));
        depth = std::max(depth, std::min(insetDistance(f, nf, p), insetDistance(g, ng, p - ng * dot(p - g[0], ng))));
    }
    return depth;
}

// The deepest fault among the mesh's intersecting triangle pairs, or "", for shapes whose unit is
// `unit` long in the mesh (depths are told in that unit). The packaged test leaves out triangles
// that share an edge, so those pairs are looked at here too: two that fold onto each other
// overlap like any other pair.
std::string selfIntersection(const TaggedMesh& m, double unit = 1) {
    const double tol = roundingTolerance * unit;
    const std::vector<std::array<uint32_t, 3>> sides = sortedSides(m);
    std::vector<std::pair<size_t, size_t>> pairs;
    {
        std::vector<std::pair<Mesh::Face_index, Mesh::Face_index>> found;
        CGAL::Polygon_mesh_processing::self_intersections(surfaceMesh(m, sides), std::back_inserter(found));
        for (const auto& [a, b] : found) pairs.emplace_back(size_t(a), size_t(b));
    }
    for (size_t i = 0; i < sides.size(); ++i)
        for (size_t j = i + 1; j < sides.size() && sides[j][0] == sides[i][0] && sides[j][1] == sides[i][1]; ++j)
            pairs.emplace_back(sides[i][2], sides[j][2]);
    double deepest = tol;
    std::string worst;
    for (const auto& [a, b] : pairs) {
        if (a == b) continue; // a degenerate triangle: a neck or a sliver, no crossing
        const auto& ta = m.tris[a];
        const auto& tb = m.tris[b];
        const Triangle f{m.points[ta[0]], m.points[ta[1]], m.points[ta[2]]},
            g{m.points[tb[0]], m.points[tb[1]], m.points[tb[2]]};
        bool flat = false;
        const double depth = intersectionDepth(f, g, tol, flat);
        if (depth <= deepest) continue;
        // Triangles on one edge meet only along it unless they fold onto each other; a depth found
        // between two that do not is the rounding of a sliver's plane, far from the sliver.
        int shared = 0;
        for (uint32_t v : ta) shared += int(std::count(tb.begin(), tb.end(), v));
        if (shared >= 2 && !flat) continue;
        const char* fault = "cross";
        if (flat) {
            const bool exact = std::all_of(g.begin(), g.end(), [&](Vec3 p) {
                return CGAL::orientation(toPoint(f[0]), toPoint(f[1]), toPoint(f[2]), toPoint(p)) == CGAL::COPLANAR;
            });
            if (dot(cross(f[1] - f[0], f[2] - f[0]), cross(g[1] - g[0], g[2] - g[0])) > 0)
                fault = "lie in two layers facing one way";
            else if (exact)
                fault = "form a wall between exactly coincident faces";
            else
                continue;
        }
        deepest = depth;
        std::ostringstream s;
        s << "triangles " << a << " and " << b << " " << fault << " (" << depth / unit << " into each other)";
        worst = s.str();
    }
    return worst;
}

// selfIntersection that judges each mesh once: a chain numbered both ways and the results of
// one step often give the same mesh (a solid inside the shape leaves the union as it was). Meshes
// count as the same where their points and triangles are. Not to be shared across threads.
std::function<std::string(const TaggedMesh&, double)> selfIntersectionOnce() {
    struct Judged {
        std::vector<Vec3> points;
        std::vector<std::array<uint32_t, 3>> tris;
        double unit;
        std::string fault;
    };
    auto judged = std::make_shared<std::unordered_multimap<size_t, Judged>>();
    return [judged](const TaggedMesh& m, double unit) {
        auto bytes = [](const auto& v) {
            return std::string_view(reinterpret_cast<const char*>(v.data()), v.size() * sizeof(v[0]));
        };
        const size_t key =
            std::hash<std::string_view>{}(bytes(m.points)) ^ std::hash<std::string_view>{}(bytes(m.tris));
        const auto [lo, hi] = judged->equal_range(key);
        for (auto it = lo; it != hi; ++it)
            if (it->second.unit == unit && it->second.points == m.points && it->second.tris == m.tris)
                return it->second.fault;
        std::string fault = selfIntersection(m, unit);
        judged->emplace(key, Judged{m.points, m.tris, unit, fault});
        return fault;
    };
}

TaggedMesh randomSolid(std::mt19937& rng, uint32_t origin) {
    std::uniform_real_distribution<double> u(-1, 1);
    const Vec3 at{u(rng), u(rng), u(rng)};
    TaggedMesh m;
    switch (rng() % 3) {
    case 0: m = box(Vec3{-1, -0.7, -0.5}, Vec3{1, 0.7, 0.5}, origin); break;
    case 1: m = cylinder({0, 0, -1}, 0.8, 2, 24 + int(rng() % 40), origin); break;
    default: m = sphere({0, 0, 0}, 1, 24, 12, origin);
    }
    return transformed(m, rotation({u(rng), u(rng), u(rng) + 1.5}, 3 * u(rng)), at);
}

const BooleanKind kinds[] = {BooleanKind::add, BooleanKind::subtract, BooleanKind::intersect};

TEST(GeoBooleanOracle, TurnedSolidsMeetVolumeIdentitiesWithoutSelfIntersection) {
    std::mt19937 rng(3);
    for (int round = 0; round < 25; ++round) {
        const TaggedMesh a = randomSolid(rng, 0), b = randomSolid(rng, 1);
        double v[3];
        for (int k = 0; k < 3; ++k) {
            const TaggedMesh r = booleanMeshes(a, b, kinds[k]);
            ASSERT_EQ(problem(r), "") << "round " << round << " operation " << k;
            EXPECT_FALSE(selfIntersects(r)) << "round " << round << " operation " << k;
            v[k] = meshVolume(r);
        }
        const double va = meshVolume(a), vb = meshVolume(b);
        EXPECT_NEAR(v[0] + v[2], va + vb, 1e-9 * (va + vb)) << "round " << round;
        EXPECT_NEAR(v[1] + v[2], va, 1e-9 * va) << "round " << round;
    }
}

// Cuts into the engine's own results, each one checked.
TEST(GeoBooleanOracle, ChainOfCutsStaysFreeOfSelfIntersection) {
    std::mt19937 rng(5);
    TaggedMesh shape = box({-2, -2, -2}, {2, 2, 2});
    for (int step = 0; step < 30; ++step) {
        const TaggedMesh tool = randomSolid(rng, 1);
        shape = booleanMeshes(shape, tool, step % 4 == 3 ? BooleanKind::add : BooleanKind::subtract);
        ASSERT_EQ(problem(shape), "") << "step " << step;
        ASSERT_FALSE(selfIntersects(shape)) << "step " << step;
    }
}

// A shell passing through itself, joined with itself or in a boolean with a cube where it does,
// no longer does.
TEST(GeoBooleanOracle, ShellJoinedWithItselfNoLongerCrossesItself) {
    for (const SelfCrossingMesh& c : selfCrossingMeshes()) {
        EXPECT_NE(selfIntersection(c.mesh), "") << c.name;
        const TaggedMesh r = booleanMeshes(c.mesh, c.mesh, BooleanKind::add);
        ASSERT_EQ(problem(r), "") << c.name;
        EXPECT_EQ(selfIntersection(r), "") << c.name;
        const Vec3 half{0.1, 0.1, 0.1};
        const TaggedMesh cube = box(c.crossing - half, c.crossing + half, 1);
        for (int op = 0; op < 3; ++op) {
            const TaggedMesh s = booleanOfSolids(c.mesh, cube, BooleanKind(op));
            ASSERT_EQ(problem(s), "") << c.name << " " << op;
            EXPECT_EQ(selfIntersection(s), "") << c.name << " " << op;
        }
    }
}

// The judge of self-intersections: parts joined at a corner by a zero-width neck are no fault;
// solids crossing, two layers of one face and a wall between two faces touching are, whatever
// the shapes' unit.
TEST(GeoBooleanOracle, SelfIntersectionTellsTouchesFromFaults) {
    for (const double unit : {1.0, 1000.0, 0.001}) {
        const Frame frame{unit};
        const TaggedMesh a = frame(box({0, 0, 0}, {1, 1, 1}));
        const TaggedMesh joined = booleanMeshes(a, frame(box({1, 1, 1}, {2, 2, 2}, 1)), BooleanKind::add);
        EXPECT_TRUE(selfIntersects(joined)) << unit;
        EXPECT_EQ(selfIntersection(joined, unit), "") << unit;
        struct Case {
            Vec3 lo, hi;
            const char* fault;
        };
        for (const Case& c : {Case{{0.5, 0.5, 0.5}, {1.5, 1.5, 1.5}, "cross"}, Case{{0, 0, 0}, {1, 1, 2}, "two layers"},
                              Case{{1, 0, 0}, {2, 1, 1}, "wall"}}) {
            TaggedMesh both = a;
            both.append(frame(box(c.lo, c.hi, 1)));
            EXPECT_NE(selfIntersection(both, unit).find(c.fault), std::string::npos) << c.fault << " " << unit;
        }
    }
    // Two needles of an intersection of solids scaled by 1000, 4e-6 wide where they share a point,
    // crossing there by 1.2e-8: 1.2e-11 of the shapes' unit, a rounding. Judged as if the shapes'
    // unit were 1, it would be a fault.
    const TaggedMesh needles = TaggedMesh::make({{-5527.1641850948954, -4470.0259388059694, -1259.6688573142267},
                                                 {-5432.1218932787096, -3315.1651147888524, -1419.4670308692894},
                                                 {-5432.1218923840424, -3315.1651172643642, -1419.4670336597642},
                                                 {-5631.081149236752, -3257.9212051893846, -1425.0855801342691},
                                                 {-5432.1218908712708, -3315.1651154815131, -1419.467030801304}},
                                                {{0, 1, 2}, {3, 2, 4}}, {}, 0);
    EXPECT_EQ(selfIntersection(needles, 1000), "");
    EXPECT_NE(selfIntersection(needles).find("cross"), std::string::npos);
    // Judged once per mesh and unit: the verdict in one unit is not taken for another.
    const auto once = selfIntersectionOnce();
    EXPECT_EQ(once(needles, 1000), "");
    EXPECT_NE(once(needles, 1).find("cross"), std::string::npos);
    // Two triangles on one edge folded flat onto each other: the packaged test skips such pairs.
    const TaggedMesh fold =
        TaggedMesh::make({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0.5, 0.5, 0}}, {{0, 1, 2}, {1, 0, 3}}, {}, 0);
    EXPECT_NE(selfIntersection(fold).find("wall"), std::string::npos);
    // Two slivers on one edge 3.4e-9 long, bent 63 degrees apart: they meet only along it.
    const TaggedMesh crease = TaggedMesh::make({{3.541549428515776, -0.59778030035040819, -1.0838274976128748},
                                                {2.5792476097396473, -2.0365019917408773, -1.929188697265837},
                                                {2.5792476120300192, -2.0365019904455486, -1.9291886995577658},
                                                {1.9041892325278793, -1.1276281739042195, -1.7563275013798403}},
                                               {{0, 2, 1}, {3, 1, 2}}, {}, 0);
    EXPECT_EQ(selfIntersection(crease), "");
}

// The quick chains of the main suite, also free of self-intersection.
TEST(GeoBooleanOracle, TurnedSolidsOnASharedGrid) {
    for (unsigned seed : quickSolidChainSeeds()) {
        std::mt19937 rng(seed);
        const auto failure = solidChainFailure(randomSolidChain(rng, quickSolidChainSteps), selfIntersectionOnce());
        EXPECT_FALSE(failure) << "seed " << seed << " " << failure->what();
    }
}

const std::filesystem::path corpus = std::filesystem::path(QUARVEL_SOURCE_DIR) / "kernel/tests/data/geo_boolean";

// Replays every solid_chain_*.txt in `dir`, its shape numbered both ways, in the frame its name
// gives after "solid_chain_" (as built for any other word); returns how many there were.
int replaySolidChains(const std::filesystem::path& dir) {
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("solid_chain_", 0) != 0) continue;
        const SolidChain chain = readSolidChain(entry.path());
        const std::string_view rest = std::string_view(name).substr(std::string_view("solid_chain_").size());
        const Frame frame = frameNamed(rest.substr(0, rest.find('_')));
        const auto check = selfIntersectionOnce();
        for (ShapeNumbers numbers : {ShapeNumbers::asCaller, ShapeNumbers::kept}) {
            const auto failure = solidChainFailure(chain, check, numbers, frame);
            EXPECT_FALSE(failure) << entry.path().filename().string()
                                  << (numbers == ShapeNumbers::kept ? " (numbers kept) " : " ") << failure->what();
        }
        ++files;
    }
    return files;
}

// Solid chains that once failed and pass now.
TEST(GeoBooleanOracle, SolidChainCorpus) { replaySolidChains(corpus); }

// Chains found by the stress run below that still fail; a fix moves them up into the corpus.
TEST(GeoBooleanOracle, DISABLED_SolidChainOpenFailures) {
    if (replaySolidChains(corpus / "open-failures") == 0) GTEST_SKIP() << "no solid chain is open";
}

// Drops steps, first to last, while the chain still fails the same way, and ends it at the
// failing step.
SolidChain reduced(SolidChain chain, const ChainFailure& failure,
                   const std::function<std::string(const TaggedMesh&, double)>& check, ShapeNumbers numbers,
                   const Frame& frame) {
    chain.resize(failure.step + 1);
    for (size_t i = 0; i + 1 < chain.size();) {
        SolidChain shorter = chain;
        shorter.erase(shorter.begin() + std::ptrdiff_t(i));
        if (const auto f = solidChainFailure(shorter, check, numbers, frame); f && f->kind == failure.kind) {
            shorter.resize(f->step + 1);
            chain = std::move(shorter);
        } else {
            ++i;
        }
    }
    return chain;
}

// Long random solid chains, one seed each (see stressFailures for the seeds and threads, default
// 100 seeds), the shape numbered both ways: QUARVEL_STRESS_STEPS long (default 20), placed as
// QUARVEL_STRESS_FRAME says (see stressFrame). Each failing chain is cut down to the fewest steps
// that still fail the same way and written to QUARVEL_STRESS_OUT (default the working folder) as
// solid_chain_stress_<seed>.txt. At the end it prints how many booleans each rung of the ladder
// gave.
TEST(GeoBooleanOracle, DISABLED_RandomSolidChainStress) {
    const int steps = stressSetting("QUARVEL_STRESS_STEPS", 20);
    const char* outDir = std::getenv("QUARVEL_STRESS_OUT");
    const Frame frame = stressFrame();
    const RungCounts before = rungCounts();
    const RefusedFirstRuns refused;
    for (const std::string& failure : stressFailures(100, [&](int seed) -> std::string {
             std::mt19937 rng{unsigned(seed)};
             const SolidChain chain = randomSolidChain(rng, steps);
             const auto check = selfIntersectionOnce();
             for (ShapeNumbers numbers : {ShapeNumbers::asCaller, ShapeNumbers::kept}) {
                 const auto failure = solidChainFailure(chain, check, numbers, frame);
                 if (!failure) continue;
                 const SolidChain cut = reduced(chain, *failure, check, numbers, frame);
                 const auto last = solidChainFailure(cut, check, numbers, frame);
                 writeSolidChain(std::filesystem::path(outDir ? outDir : ".") /
                                     ("solid_chain_stress_" + std::to_string(seed) + ".txt"),
                                 cut);
                 return "seed " + std::to_string(seed) + (numbers == ShapeNumbers::kept ? " (numbers kept) " : " ") +
                        failure->what() + "; reduced to " + std::to_string(cut.size()) +
                        " steps: " + (last ? last->what() : "");
             }
             return "";
         }))
        ADD_FAILURE() << failure;
    printRungTable(before);
}

} // namespace
