// The mesh-boolean engine and its geo_ functions: identities, touching and coplanar operands,
// chains of cuts, and the geo_ interface's messages and tags.
#include "kernel/geo/GeoOwned.h"
#include "kernel/geo/engine/LadderInternal.h"
#include "kernel/tests/support/BoxChains.h"
#include "kernel/tests/support/MeshFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <numbers>
#include <optional>
#include <random>
#include <set>
#include <stdexcept>
#include <tuple>

using namespace TolvaKernel;
using namespace TolvaKernel::geo;
using namespace TolvaKernel::geo::fixtures;

namespace {

const auto& kinds = boxChainKinds;

TaggedMesh run(const TaggedMesh& a, const TaggedMesh& b, BooleanKind k) {
    TaggedMesh r = booleanMeshes(a, b, k);
    EXPECT_EQ(problem(r), "");
    return r;
}

// Volumes of union, difference and intersection.
void expectVolumes(const TaggedMesh& a, const TaggedMesh& b, std::array<double, 3> v, double tol = 1e-9) {
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(meshVolume(run(a, b, kinds[k])), v[k], tol) << "operation " << k;
}

TEST(GeoBoolean, OverlappingCubes) {
    const TaggedMesh a = box({0, 0, 0}, {2, 2, 2}), b = box({1, 1, 1}, {3, 3, 3}, 1);
    EXPECT_NEAR(meshVolume(a), 8, 1e-12);
    expectVolumes(a, b, {15, 7, 1});
}

TEST(GeoBoolean, IdenticalOperands) {
    for (const TaggedMesh& a :
         {box({0, 0, 0}, {1, 2, 3}), cylinder({1, 1, 0}, 2, 3, 24), sphere({0, 0, 0}, 1, 16, 8)}) {
        TaggedMesh b = a;
        b.origin.assign(b.tris.size(), 1);
        const double v = meshVolume(a);
        const TaggedMesh u = run(a, b, BooleanKind::add), i = run(a, b, BooleanKind::intersect);
        EXPECT_NEAR(meshVolume(u), v, 1e-9);
        EXPECT_NEAR(meshVolume(i), v, 1e-9);
        EXPECT_LE(u.tris.size(), a.tris.size()); // one copy survives, not a doubled skin
        EXPECT_TRUE(run(a, b, BooleanKind::subtract).tris.empty());
    }
}

// Cubes side by side touching at a face, an edge or a corner, and cubes sharing faces.
TEST(GeoBoolean, TouchingAndCoplanarCubes) {
    const TaggedMesh a = box({0, 0, 0}, {1, 1, 1});
    struct Case {
        Vec3 lo, hi;
        std::array<double, 3> volumes;
    };
    const Case cases[] = {
        {{1, 0, 0}, {2, 1, 1}, {2, 1, 0}},                // face
        {{1, 1, 0}, {2, 2, 1}, {2, 1, 0}},                // edge
        {{1, 1, 1}, {2, 2, 2}, {2, 1, 0}},                // corner
        {{0.5, 0, 0}, {1.5, 1, 1}, {1.5, 0.5, 0.5}},      // overlapping, four faces shared
        {{0, 0, 0}, {1, 1, 0.5}, {1, 0.5, 0.5}},          // inside, five faces shared
        {{0.25, 0.25, 1}, {0.75, 0.75, 2}, {1.25, 1, 0}}, // a smaller cube on top
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lo.x << " " << c.lo.y << " " << c.lo.z);
        expectVolumes(a, box(c.lo, c.hi, 1), c.volumes);
    }
    // Fused at a face, the pair is one closed box again: no wall is left between them.
    const TaggedMesh u = run(a, box({1, 0, 0}, {2, 1, 1}, 1), BooleanKind::add);
    for (size_t t = 0; t < u.tris.size(); ++t) {
        const Vec3 c = (u.points[u.tris[t][0]] + u.points[u.tris[t][1]] + u.points[u.tris[t][2]]) / 3;
        EXPECT_FALSE(std::fabs(c.x - 1) < 1e-9 && c.y > 0 && c.y < 1 && c.z > 0 && c.z < 1);
    }
}

// The mesh with every group of points at one place made one point.
TaggedMesh welded(TaggedMesh m) {
    std::map<std::tuple<double, double, double>, uint32_t> at;
    for (auto& t : m.tris)
        for (auto& v : t) v = at.emplace(std::tuple{m.points[v].x, m.points[v].y, m.points[v].z}, v).first->second;
    return m;
}

// Two diagonal quarters cut from the middle layer of a block: the quarters left touch along a
// line whose ends lie inside the solid, so the line's two sides share their end points.
TEST(GeoBoolean, SolidTouchingItselfAlongALineBetweenBridges) {
    const TaggedMesh block = box({0, 0, 0}, {2, 2, 3});
    const TaggedMesh cuts[] = {box({1, 0, 1}, {2, 1, 2}, 1), box({0, 1, 1}, {1, 2, 2}, 2)};
    for (int first = 0; first < 2; ++first) {
        const TaggedMesh once = run(block, cuts[first], BooleanKind::subtract);
        const TaggedMesh both = run(once, cuts[1 - first], BooleanKind::subtract);
        EXPECT_NEAR(meshVolume(both), 10, 1e-9) << "first cut " << first;
        // Welded along the line, the two sides share its ends: they get a point of their own in
        // the middle of each edge there.
        TaggedMesh weld = welded(both);
        std::vector<bool> active(weld.points.size(), false);
        EXPECT_NE(problem(weld), "");
        bool overlapping = false;
        EXPECT_TRUE(separateSheets(weld, active, overlapping));
        EXPECT_FALSE(overlapping);
        EXPECT_EQ(problem(weld), "");
        EXPECT_NEAR(meshVolume(weld), 10, 1e-9);
    }
    // The same shape built up from its pieces.
    TaggedMesh built = box({0, 0, 0}, {2, 2, 1});
    for (const TaggedMesh& piece :
         {box({0, 0, 1}, {1, 1, 2}, 1), box({1, 1, 1}, {2, 2, 2}, 2), box({0, 0, 2}, {2, 2, 3}, 3)})
        built = run(built, piece, BooleanKind::add);
    EXPECT_NEAR(meshVolume(built), 10, 1e-9);
}

const char* const opNames[] = {"union", "difference", "intersection"};

// Runs a chain of booleans on integer boxes, where every face is coplanar with others, and
// checks each result against the exact volume: the number of unit cells inside. Returns what
// went wrong first, or "", and sets `failedStep` to the failing step's index. The boxes are
// placed in `frame`.
std::string boxChainFailure(const BoxChain& chain, size_t* failedStep = nullptr, const Frame& frame = {}) {
    constexpr int n = 5;
    std::vector<bool> cells(n * n * n, false);
    TaggedMesh shape;
    for (size_t step = 0; step < chain.size(); ++step) {
        const auto& [op, b] = chain[step];
        for (int x = 0; x < n; ++x)
            for (int y = 0; y < n; ++y)
                for (int z = 0; z < n; ++z) {
                    auto c = cells[(x * n + y) * n + z];
                    const bool in = b.covers(x, y, z);
                    c = op == 0 ? (c || in) : op == 1 ? (c && !in) : (c && in);
                }
        const std::string at = "step " + std::to_string(step) + ": ";
        if (failedStep) *failedStep = step;
        try {
            shape = booleanMeshes(shape, frame(b.mesh(1)), kinds[op]);
        } catch (const std::exception& e) {
            return at + e.what();
        }
        if (const std::string p = problem(shape); !p.empty()) return at + p;
        const double expected = double(std::count(cells.begin(), cells.end(), true));
        for (const auto& [what, got] :
             {std::pair{"volume ", frame.volume(shape)}, std::pair{"known volume ", frame.knownVolume(shape)}})
            if (std::fabs(got - expected) > 1e-9)
                return at + what + std::to_string(got) + " instead of " + std::to_string(expected);
    }
    return "";
}

// "union|difference|intersection lo.x lo.y lo.z hi.x hi.y hi.z" per line.
BoxChain readBoxChain(const std::filesystem::path& path) {
    std::ifstream in(path);
    BoxChain ops;
    std::string word;
    CellBox b;
    while (in >> word >> b.lo[0] >> b.lo[1] >> b.lo[2] >> b.hi[0] >> b.hi[1] >> b.hi[2])
        ops.push_back({word == "union" ? 0 : word == "difference" ? 1 : 2, b});
    return ops;
}

void writeBoxChain(const std::filesystem::path& path, const BoxChain& chain) {
    std::ofstream out(path);
    for (const auto& [op, b] : chain)
        out << opNames[op] << ' ' << b.lo[0] << ' ' << b.lo[1] << ' ' << b.lo[2] << ' ' << b.hi[0] << ' ' << b.hi[1]
            << ' ' << b.hi[2] << '\n';
}

// Replays every box_chain_*.txt in `dir` (not its subfolders); returns how many there were.
int replayBoxChains(const std::filesystem::path& dir) {
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().filename().string().rfind("box_chain_", 0) != 0) continue;
        EXPECT_EQ(boxChainFailure(readBoxChain(entry.path())), "") << entry.path().filename().string();
        ++files;
    }
    return files;
}

const std::filesystem::path corpus = std::filesystem::path(QUARVEL_TEST_DATA) / "geo_boolean";

// Boxes sharing one plane, where the clean-up merges points at which two fans of the surface
// meet and gives each fan its own copy of the point (once read freed memory while doing so).
TEST(GeoBoolean, BoxesSharingAPlane) {
    expectVolumes(box({0.25, 0.5, 0.75}, {1.5, 2, 2.5}), box({0.5, 0.5, 0.5}, {2.25, 2.25, 2.25}, 1),
                  {6.390625, 1.03125, 2.25});
}

// How many points of m have triangles that make more than one fan around them.
size_t pointsSharedByFans(const TaggedMesh& m) {
    std::vector<std::map<uint32_t, uint32_t>> link(m.points.size()); // around each point: side -> next side
    for (const auto& t : m.tris)
        for (int k = 0; k < 3; ++k) link[t[k]][t[(k + 1) % 3]] = t[(k + 2) % 3];
    size_t shared = 0;
    for (const auto& around : link) {
        if (around.empty()) continue;
        size_t steps = 0;
        for (uint32_t at = around.begin()->first; steps == 0 || at != around.begin()->first; ++steps) {
            const auto next = around.find(at);
            if (next == around.end()) break;
            at = next->second;
        }
        shared += steps != around.size();
    }
    return shared;
}

// Where a result's shells touch along a line, each keeps its own copy of the points there: on a
// point two shells shared, the next boolean's exact run came out with a volume no result can have
// (a box chain, whose fourth step now runs once).
TEST(GeoBoolean, ShellsTouchingKeepTheirOwnPoints) {
    TaggedMesh checkers = box({1, 0, 0}, {2, 1, 1}, 1);
    checkers.append(box({0, 1, 0}, {1, 2, 1}, 1));
    struct Case {
        const char* name;
        TaggedMesh a, b;
        BooleanKind kind;
        double volume;
    };
    const Case cases[] = {
        {"boxes touching along an edge", box({0, 0, 0}, {1, 1, 1}), box({1, 1, 0}, {2, 2, 1}, 1), BooleanKind::add, 2},
        {"a cut leaving two parts along an edge", box({0, 0, 0}, {2, 2, 1}), checkers, BooleanKind::subtract, 2}};
    for (const Case& c : cases) {
        const TaggedMesh r = booleanMeshes(c.a, c.b, c.kind);
        EXPECT_EQ(problem(r), "") << c.name;
        EXPECT_NEAR(meshVolume(r), c.volume, 1e-12) << c.name;
        EXPECT_EQ(pointsSharedByFans(r), 0u) << c.name;
    }
    const RungCounts before = rungCounts();
    EXPECT_EQ(boxChainFailure(readBoxChain(corpus / "box_chain_shells_touching_3519666.txt")), "");
    EXPECT_EQ(rungCounts()[size_t(Rung::first)] - before[size_t(Rung::first)], 4u);
}

// The clean-up drops closed pieces of rounding-thin volume (a flattened tetrahedron, a box a
// rounding thick) and keeps small real ones beside a large part. A piece touching the part at a
// corner counts on its own: four points on a line of the part's top face, one of them its corner,
// made a closed shell of no volume lying on that face, which a later cut crossed.
TEST(GeoBoolean, CleanUpDropsSliversAndKeepsSmallParts) {
    struct Case {
        const char* name;
        TaggedMesh piece;
        bool kept;
    };
    TaggedMesh flat;
    flat.points = {{3, 0, 0}, {5, 0, 0}, {4, 2, 0}, {4, 1, 1e-17}};
    flat.tris = {{0, 2, 1}, {0, 1, 3}, {1, 2, 3}, {2, 0, 3}};
    flat.origin.assign(4, 1), flat.faceIDs.assign(4, 0);
    TaggedMesh onFace;
    onFace.points = {{0.5, 0.5, 2}, {1.5, 1.5, 2}, {1, 1, 2}, {2, 2, 2}};
    onFace.tris = {{0, 1, 3}, {3, 2, 0}, {1, 2, 3}, {0, 2, 1}};
    onFace.origin.assign(4, 1), onFace.faceIDs.assign(4, 0);
    const Case cases[] = {{"flattened tetrahedron", flat, false},
                          {"box a rounding thick", box({3, 0, 0}, {5, 2, 2e-16}, 1), false},
                          {"flat shell on a face, at its corner", onFace, false},
                          {"small cube", box({3, 0, 0}, {3.001, 0.001, 0.001}, 1), true},
                          {"small cube at a corner", box({2, 2, 2}, {2.001, 2.001, 2.001}, 1), true},
                          {"thin plate", box({3, 0, 0}, {5, 2, 1e-6}, 1), true}};
    for (const Case& c : cases) {
        TaggedMesh m = box({0, 0, 0}, {2, 2, 2});
        m.append(c.piece);
        // A point of the piece at a corner of the box is that corner.
        for (auto& t : m.tris)
            for (uint32_t& v : t)
                for (uint32_t corner = 0; corner < 8; ++corner)
                    if (m.points[v] == m.points[corner]) v = corner;
        cleanMesh(m);
        EXPECT_EQ(problem(m), "") << c.name;
        EXPECT_EQ(m.tris.size(), c.kept ? 12 + c.piece.tris.size() : 12u) << c.name;
    }
}

// Copies of a corner at its place, each in a triangle of its own, leave the box open along
// their edges: the clean-up joins the points at one place, two or three, into one.
TEST(GeoBoolean, CleanUpJoinsPointsAtOnePlace) {
    const std::vector<std::vector<size_t>> copied = {{7}, {7, 11}}; // the triangles given a copy of corner 7
    for (const std::vector<size_t>& tris : copied) {
        TaggedMesh m = box({0, 0, 0}, {2, 2, 2});
        for (size_t t : tris) {
            for (uint32_t& v : m.tris[t])
                if (v == 7) v = uint32_t(m.points.size());
            m.points.push_back(m.points[7]);
        }
        ASSERT_NE(problem(m), "") << tris.size();
        cleanMesh(m);
        EXPECT_EQ(problem(m), "") << tris.size();
        EXPECT_EQ(m.points.size(), 8u) << tris.size();
        EXPECT_EQ(m.tris.size(), 12u) << tris.size();
        EXPECT_EQ(meshVolume(m), 8) << tris.size();
    }
}

// A fin folded flat onto a box's top face: where the face's triangles meet along its diagonal
// at points one side lacks, three triangles of no area close the gap, out to a point on the
// diagonal beyond them all and back. Each is a cap whose flip would make an edge the fin already
// has; the clean-up collapses the fin's point and flips the cap left, so that every triangle has
// area.
TEST(GeoBoolean, CleanUpFoldsAFinOnAFaceAway) {
    TaggedMesh m;
    m.points = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0},     {0, 2, 0},       {0, 0, 2}, {2, 0, 2},
                {2, 2, 2}, {0, 2, 2}, {0.5, 0.5, 2}, {0.25, 0.25, 2}, {1, 1, 2}};
    m.tris = {{0, 2, 1},  {0, 3, 2},  {0, 1, 5}, {0, 5, 4},  {1, 2, 6},  {1, 6, 5}, {2, 3, 7}, {2, 7, 6},
              {3, 0, 4},  {3, 4, 7},  {4, 5, 8}, {8, 5, 10}, {10, 5, 6}, {4, 8, 7}, {8, 6, 7}, // the top face
              {9, 8, 10}, {9, 10, 6}, {9, 6, 8}};                                              // the fin
    m.origin.assign(m.tris.size(), 0), m.faceIDs.assign(m.tris.size(), 0);
    ASSERT_EQ(problem(m), "");
    cleanMesh(m);
    EXPECT_EQ(problem(m), "");
    EXPECT_EQ(meshVolume(m), 8);
    for (const auto& t : m.tris)
        EXPECT_GT(length(cross(m.points[t[1]] - m.points[t[0]], m.points[t[2]] - m.points[t[0]])), 0)
            << t[0] << " " << t[1] << " " << t[2];
}

// Edges a rounding long side by side along rings of a ball, neighbours sharing triangles, all
// merge, and the mesh stays closed: each merge sees the triangles the merges before it moved. On
// the large ball the passes run narrowed and on copies.
TEST(GeoBoolean, NeighbouringShortEdgesAllMerge) {
    struct Case {
        int slices, stacks;
        std::vector<int> rings;
    };
    for (const Case& c : {Case{32, 16, {8}}, Case{32, 16, {7, 8, 9}}, Case{160, 64, {20, 21, 22}}}) {
        TaggedMesh ball = sphere({0, 0, 0}, 1, c.slices, c.stacks);
        const size_t tris = ball.tris.size();
        size_t shortened = 0;
        for (int ring : c.rings)
            for (int i = ring % 2; i + 1 < c.slices; i += 2) {
                const uint32_t a = uint32_t(1 + (ring - 1) * c.slices + i);
                ball.points[a + 1] = ball.points[a] + Vec3{1e-12, 0, 0};
                ++shortened;
            }
        cleanMesh(ball);
        EXPECT_EQ(problem(ball), "") << c.slices << " " << c.rings.size();
        EXPECT_EQ(ball.tris.size(), tris - 2 * shortened) << c.slices << " " << c.rings.size();
    }
}

// On a large mesh the clean-up mends what lies around the points asked about, and only that: of
// three edges a rounding long, the two at those points (far apart, cleaned as regions of their
// own) are merged, the far one is left.
TEST(GeoBoolean, CleanUpOfALargeMeshStaysAroundItsPoints) {
    TaggedMesh ball = sphere({0, 0, 0}, 1, 128, 64);
    const size_t tris = ball.tris.size();
    auto shorten = [&](uint32_t a, uint32_t b) { ball.points[b] = ball.points[a] + Vec3{1e-12, 0, 0}; };
    // Points of rings 17, 33 and 49.
    const uint32_t near = 1 + 16 * 128, other = 1 + 32 * 128 + 64, far = 1 + 48 * 128 + 64;
    shorten(near, near + 1), shorten(other, other + 1), shorten(far, far + 1);
    std::vector<bool> active(ball.points.size(), false);
    active[near] = active[near + 1] = active[other] = active[other + 1] = true;
    cleanMesh(ball, active);
    EXPECT_EQ(problem(ball), "");
    EXPECT_EQ(ball.tris.size(), tris - 4);
}

// A small cut into a large mesh is checked for closedness where it cut: the points the checks
// look at are few against the mesh's, and the result is closed all the same.
TEST(GeoBoolean, ClosednessOfASmallCutIsCheckedWhereItCut) {
    const TaggedMesh ball = sphere({0, 0, 0}, 1, 128, 64);
    const uint64_t before = closedChecksPoints();
    const TaggedMesh cut = run(ball, box({0.9, -0.05, -0.05}, {1.1, 0.05, 0.05}, 1), BooleanKind::subtract);
    EXPECT_LT(closedChecksPoints() - before, cut.points.size() / 20);
}

// Faults between two triangles, found only where one of them (for crossings, both) touches the
// points asked about: faces lying on each other in one plane up to rounding, as layers (facing one
// way, a tiny face on a large one too, or a wall in an exact plane) or as sheets (facing opposite
// ways a rounding apart: a box on a face tilted by a rounding, or through it by a rounding), and
// triangles crossing by more than rounding, in the axes' planes or not (touching, crossing by a
// rounding or lying on each other is no crossing). Told which triangles came from which operand,
// layers are found alike; those of one operand's triangles, where all their points are asked about.
TEST(GeoBoolean, FacesOnEachOtherAndCrossingsAreFound) {
    const double tilt = std::nextafter(2.0, 3.0);
    TaggedMesh tilted = box({2, 0, 0}, {3, 1, 1}, 1);
    for (Vec3& p : tilted.points)
        if (p.x == 2 && p.z == 1) p.x = tilt;
    // A tiny box inside the face, its side on the face tilted by a rounding: its plane, seen from
    // the face's far corners, is off by far more than rounding.
    const double tiny = 1e-7;
    TaggedMesh tinyTilted = box({2 - tiny, 0.5, 0.5}, {2, 0.5 + tiny, 0.5 + tiny}, 1);
    for (Vec3& p : tinyTilted.points)
        if (p.x == 2 && p.z > 0.5) p.x = std::nextafter(2.0, 1.0);
    // A box through the face, turned about the x axis: its sides lie in no plane of the axes.
    TaggedMesh turned = box({1.5, 0.2, 0.2}, {3, 0.8, 0.8}, 1);
    for (Vec3& p : turned.points) {
        const double y = p.y - 0.5, z = p.z - 0.5, c = std::cos(0.3), s = std::sin(0.3);
        p.y = 0.5 + c * y - s * z, p.z = 0.5 + s * y + c * z;
    }
    // Triangles of no area between four points from a to b, closed like a tetrahedron.
    auto flatShell = [](Vec3 a, Vec3 b) {
        TaggedMesh shell;
        for (double f : {0.0, 0.25, 0.5, 1.0}) shell.points.push_back(a + (b - a) * f);
        shell.tris = {{0, 1, 3}, {3, 2, 0}, {1, 2, 3}, {0, 2, 1}};
        shell.origin.assign(4, 1), shell.faceIDs.assign(4, 0);
        return shell;
    };
    constexpr Layering none = Layering::none, sheets = Layering::sheets, layers = Layering::layers;
    struct Case {
        const char* name;
        TaggedMesh other;
        bool onlyFirstActive;
        Layering layered;
        bool crossed;
    };
    const Case cases[] = {
        {"the same box twice", box({0, 0, 0}, {2, 1, 1}, 1), false, layers, false},
        {"a box on the face of another", box({2, 0, 0}, {3, 1, 1}, 1), false, layers, false},
        {"a box on a face tilted by a rounding", tilted, false, sheets, false},
        {"a tiny box in a face, tilted by a rounding", tinyTilted, false, layers, false},
        {"boxes apart", box({2.5, 0, 0}, {3, 1, 1}, 1), false, none, false},
        {"the same box, asked about one point", box({0, 0, 0}, {2, 1, 1}, 1), true, layers, false},
        {"a box on a face, asked away from it", box({2, 0, 0}, {3, 1, 1}, 1), true, none, false},
        {"a box through a face", box({1.5, 0.2, 0.2}, {3, 0.8, 0.8}, 1), false, none, true},
        {"a box through a face by 1e-6", box({2 - 1e-6, 0.2, 0.2}, {3, 0.8, 0.8}, 1), false, none, true},
        {"a box through a face by a rounding", box({2 - 1e-14, 0.2, 0.2}, {3, 0.8, 0.8}, 1), false, sheets, false},
        {"a box across an edge", box({1.5, -0.5, 0.2}, {3, 0.5, 0.8}, 1), false, none, true},
        {"a turned box through a face", turned, false, none, true},
        {"a box through a face, asked away from it", box({1.5, 0.2, 0.2}, {3, 0.8, 0.8}, 1), true, none, false},
        {"a flat shell through a face", flatShell({1.5, 0.3, 0.6}, {3, 0.3, 0.6}), false, none, true},
        {"a flat shell on a face", flatShell({2, 0.1, 0.5}, {2, 0.9, 0.5}), false, none, false}};
    const TaggedMesh ball = sphere({6, 0.5, 0.5}, 1, 128, 64);
    for (const Case& c : cases) {
        TaggedMesh m = box({0, 0, 0}, {2, 1, 1});
        m.append(c.other);
        std::vector<bool> active(m.points.size(), true);
        if (c.onlyFirstActive) std::fill(active.begin(), active.end(), false), active[0] = true;
        EXPECT_EQ(overlappingLayers(m, active), c.layered) << c.name;
        std::vector<bool> second(m.tris.size(), false); // the other box's triangles follow the first's 12
        std::fill(second.begin() + 12, second.end(), true);
        EXPECT_EQ(overlappingLayers(m, active, &second), c.layered) << c.name << ", two operands";
        if (!c.onlyFirstActive) {
            second.assign(m.tris.size(), false);
            EXPECT_EQ(overlappingLayers(m, active, &second), c.layered) << c.name << ", one operand";
        }
        EXPECT_EQ(crossesAtPoints(m, active), c.crossed) << c.name;
        // After the many triangles of a ball beside them, asked about too: the searches share out
        // the pairs of a large mesh among threads, the pair at fault numbered last.
        TaggedMesh crowded = ball;
        crowded.append(m);
        std::vector<bool> crowdedActive(ball.points.size(), true);
        crowdedActive.insert(crowdedActive.end(), active.begin(), active.end());
        EXPECT_EQ(overlappingLayers(crowded, crowdedActive), c.layered) << c.name << ", after a ball";
        std::vector<bool> crowdedSecond(ball.tris.size() + 12, false); // the ball and the first box
        crowdedSecond.resize(crowded.tris.size(), true);
        EXPECT_EQ(overlappingLayers(crowded, crowdedActive, &crowdedSecond), c.layered)
            << c.name << ", two operands after a ball";
        EXPECT_EQ(crossesAtPoints(crowded, crowdedActive), c.crossed) << c.name << ", after a ball";
    }
}

// Faces on each other are sought by the axis they face nearest. A sliver lying on a face may
// face further round than the face by the tilt its points' rounding allows, across the bisector
// between two axes: it is found all the same, as are faces facing along the bisector.
TEST(GeoBoolean, FacesOnEachOtherAreFoundWhicheverWayTheyFace) {
    TaggedMesh base = box({0, 0, 0}, {2, 1, 1});
    const double tol = 1e-10 * length(Vec3{2, 1, 1}); // what the checks read as one plane, for the box
    // Long along z, 10 tol wide along y, its far point 0.9 tol off the face at x = 2: its normal
    // is turned some 5° from the face's towards y, facing the same way.
    TaggedMesh sliver;
    sliver.points = {{2, 0.5, 0.2}, {2 - 0.9 * tol, 0.5 + 10 * tol, 0.5}, {2, 0.5, 0.8}};
    sliver.tris = {{0, 1, 2}};
    sliver.origin = {1}, sliver.faceIDs = {0};
    struct Case {
        const char* name;
        TaggedMesh other;
    };
    const Case cases[] = {{"a sliver on a face", sliver}, {"the same box twice", box({0, 0, 0}, {2, 1, 1}, 1)}};
    for (const Case& c : cases)
        for (const double degrees : {0.0, 42.0, 45.0, 135.0}) {
            TaggedMesh m = base;
            m.append(c.other);
            const double a = degrees * std::numbers::pi / 180, cs = std::cos(a), sn = std::sin(a);
            for (Vec3& p : m.points) p = {cs * p.x - sn * p.y, sn * p.x + cs * p.y, p.z};
            const std::vector<bool> active(m.points.size(), true);
            EXPECT_EQ(overlappingLayers(m, active), Layering::layers) << c.name << ", turned " << degrees << "°";
        }
}

// Two cubes sharing a face leave a wall between them. It is found from a point on it or from a
// point of a triangle that reaches it, not from a cube apart.
TEST(GeoBoolean, WallsNearActivePointsAreFound) {
    struct Case {
        const char* name;
        Vec3 point;
        bool wall;
    };
    const Case cases[] = {{"a point of the wall", {1, 0, 0}, true},
                          {"a point a triangle away", {2, 0, 0}, true},
                          {"a point of a cube apart", {6, 1, 1}, false}};
    TaggedMesh m = box({0, 0, 0}, {1, 1, 1});
    m.append(box({1, 0, 0}, {2, 1, 1}, 1));
    m.append(box({5, 0, 0}, {6, 1, 1}, 2));
    m = welded(std::move(m));
    for (const Case& c : cases) {
        std::vector<bool> active(m.points.size(), false);
        for (size_t v = 0; v < m.points.size(); ++v) active[v] = m.points[v] == c.point;
        EXPECT_EQ(hasWallAtPoints(m, active), c.wall) << c.name;
    }
}

// A mesh open only along short loops is closed by patches across them; anything else is left as
// it was.
TEST(GeoBoolean, SmallHolesAreClosed) {
    // The box with the triangles of `removed` taken out, and its two copies side by side for two
    // holes at once.
    auto holed = [](std::vector<size_t> removed) {
        TaggedMesh m = box({0, 0, 0}, {2, 1, 1}, 1);
        std::sort(removed.rbegin(), removed.rend());
        for (size_t t : removed)
            m.tris.erase(m.tris.begin() + long(t)), m.origin.erase(m.origin.begin() + long(t)),
                m.faceIDs.erase(m.faceIDs.begin() + long(t));
        return m;
    };
    TaggedMesh two = holed({0});
    TaggedMesh shifted = holed({5});
    for (Vec3& p : shifted.points) p.x += 3;
    two.append(shifted);
    // volume: that of the patched mesh where the holes are flat, else 0.
    struct Case {
        const char* name;
        TaggedMesh mesh;
        size_t maxLoop;
        bool closes;
        double volume;
    };
    const Case cases[] = {{"one triangle missing", holed({0}), 16, true, 2},
                          {"a face missing", holed({2, 3}), 16, true, 2},
                          {"two faces around an edge missing", holed({2, 3, 4, 5}), 16, true, 0},
                          {"holes in two pieces", two, 16, true, 4},
                          {"a face missing, loops of three only", holed({2, 3}), 3, false, 0},
                          {"two holes touching at a point", holed({0, 5}), 16, false, 0},
                          {"closed", holed({}), 16, false, 0}};
    for (const Case& c : cases) {
        TaggedMesh m = c.mesh;
        ASSERT_EQ(closeSmallHoles(m, c.maxLoop), c.closes) << c.name;
        if (!c.closes) {
            EXPECT_EQ(m.tris, c.mesh.tris) << c.name;
            continue;
        }
        EXPECT_EQ(problem(m), "") << c.name;
        if (c.volume > 0) {
            EXPECT_NEAR(meshVolume(m), c.volume, 1e-12) << c.name;
        }
        for (size_t t = c.mesh.tris.size(); t < m.tris.size(); ++t) EXPECT_EQ(m.origin[t], 1u) << c.name;
    }
}

// A result touching itself along a line has an edge in four triangles; each wedge of solid keeps
// its own two, and the points along the line get a copy per side. Where it overlaps itself around
// the line, the wedges nest.
TEST(GeoBoolean, SheetsTouchingAlongALineAreSeparated) {
    const Mat3 turn = rotation({0, 0, 1}, std::numbers::pi / 4);
    const Vec3 hinge{1, 1, 0};
    struct Case {
        const char* name;
        TaggedMesh other;
        bool separable;
        bool overlapping;
    };
    const Case cases[] = {{"cubes along an edge", box({1, 1, 0}, {2, 2, 1}, 1), true, false},
                          {"cubes along another edge", box({-1, 1, 0}, {0, 2, 1}, 1), true, false},
                          {"a cube turned about its edge",
                           transformed(box({0, 0, 0}, {1, 1, 1}, 1), turn, hinge - turn * hinge), true, true},
                          {"the same cube twice", box({0, 0, 0}, {1, 1, 1}, 1), false, false}};
    for (const Case& c : cases) {
        TaggedMesh m = box({0, 0, 0}, {1, 1, 1});
        m.append(c.other);
        m = welded(std::move(m));
        std::vector<bool> active(m.points.size(), false);
        bool overlapping = false;
        EXPECT_EQ(separateSheets(m, active, overlapping), c.separable) << c.name;
        if (!c.separable) continue;
        EXPECT_EQ(overlapping, c.overlapping) << c.name;
        EXPECT_EQ(problem(m), "") << c.name;
        EXPECT_NEAR(meshVolume(m), 2, 1e-12) << c.name;
        if (c.overlapping) continue; // the wedges' sides join across the cubes
        std::vector<std::set<uint32_t>> used(2);
        for (size_t t = 0; t < m.tris.size(); ++t) used[m.origin[t]].insert(m.tris[t].begin(), m.tris[t].end());
        for (uint32_t v : used[0]) EXPECT_FALSE(used[1].count(v)) << c.name << ": point " << v << " joins the cubes";
        EXPECT_EQ(active.size(), m.points.size()) << c.name;
    }
}

// Two blocks meeting face to face as one mesh: the faces between them form a wall, which
// cancels to the area each covers beyond the other, facing its own way; the rest of the mesh
// is split where the outlines cross and joined where a face vanished whole. A wall of many
// triangles goes to Clipper as the loops bounding them, which can cancel throughout.
TEST(GeoBoolean, WallsCancelToTheRegularSolid) {
    struct Case {
        const char* name;
        TaggedMesh bottom, top;
        double volume, upArea, downArea;
    };
    const TaggedMesh cube = box({0, 0, 0}, {1, 1, 1});
    const int sides = 300; // the prisms' caps are fans of as many triangles
    const double cap = sides / 2.0 * std::sin(2 * std::numbers::pi / sides), small = 0.16 * cap;
    const Case cases[] = {{"a cube on a cube", cube, box({0, 0, 1}, {1, 1, 2}, 1), 2, 0, 0},
                          {"a block across a corner", cube, box({0.5, 0.5, 1}, {1.5, 1.5, 2}, 1), 2, 0.75, 0.75},
                          {"a block inside the face", cube, box({0.25, 0.25, 1}, {0.75, 0.5, 2}, 1), 1.125, 0.875, 0},
                          {"a many-sided prism inside the face", cube, cylinder({0.5, 0.5, 1}, 0.4, 1, sides, 1),
                           1 + small, 1 - small, 0},
                          {"a many-sided prism on its copy", cylinder({0, 0, 0}, 1, 1, sides),
                           cylinder({0, 0, 1}, 1, 1, sides, 1), 2 * cap, 0, 0}};
    for (const Case& c : cases)
        for (bool nearLayers : {false, true}) {
            SCOPED_TRACE(nearLayers ? "up to rounding" : "exact planes");
            TaggedMesh both = c.bottom;
            both.append(c.top);
            const std::optional<TaggedMesh> m = withoutLayers(both, nearLayers);
            ASSERT_TRUE(m) << c.name;
            EXPECT_EQ(problem(*m), "") << c.name;
            EXPECT_NEAR(meshVolume(*m), c.volume, 1e-12) << c.name;
            EXPECT_EQ(overlappingLayers(*m, std::vector<bool>(m->points.size(), true)), Layering::none) << c.name;
            double up = 0, down = 0;
            for (size_t t = 0; t < m->tris.size(); ++t) {
                const auto& tr = m->tris[t];
                const Vec3 a = m->points[tr[0]], b = m->points[tr[1]], d = m->points[tr[2]];
                if (a.z != 1 || b.z != 1 || d.z != 1) continue;
                const double area = cross(b - a, d - a).z / 2;
                if (area == 0) continue; // flat leftovers of collinear points, for the clean-up
                (area > 0 ? up : down) += std::fabs(area);
                EXPECT_EQ(m->origin[t], area > 0 ? 0u : 1u) << c.name << ": the faces keep their tags";
            }
            EXPECT_NEAR(up, c.upArea, 1e-12) << c.name;
            EXPECT_NEAR(down, c.downArea, 1e-12) << c.name;
        }
    EXPECT_FALSE(withoutLayers(cube, false)) << "no wall";
}

// A block filling a pocket just under a face, the lid between them a rounding thin: the lid's
// face, the pocket's ceiling and the block's top lie on each other. Exact planes cancel the wall
// of a block flush with the ceiling; a block poking a rounding into the lid needs planes up to
// rounding, where the three layers add up to one face.
TEST(GeoBoolean, LayersARoundingApartAddUp) {
    const double lid = 1 - 1e-13;
    struct Case {
        const char* name;
        double blockTop;
        bool exactPlanes;
    };
    const Case cases[] = {{"flush with the ceiling", lid, true},
                          {"a rounding into the lid", std::nextafter(std::nextafter(lid, 2.0), 2.0), false}};
    for (const Case& c : cases) {
        TaggedMesh both = booleanMeshes(box({0, 0, 0}, {1, 1, 1}), box({0.25, 0.25, 0.5}, {0.75, 0.75, lid}, 1),
                                        BooleanKind::subtract);
        both.append(box({0.25, 0.25, 0.5}, {0.75, 0.75, c.blockTop}, 2));
        ASSERT_EQ(overlappingLayers(both, std::vector<bool>(both.points.size(), true)), Layering::layers) << c.name;
        EXPECT_EQ(bool(withoutLayers(both, false)), c.exactPlanes) << c.name;
        for (bool nearLayers : {false, true}) {
            const std::optional<TaggedMesh> m = withoutLayers(both, nearLayers);
            if (!m) continue;
            EXPECT_EQ(problem(*m), "") << c.name;
            EXPECT_NEAR(meshVolume(*m), 1, 1e-12) << c.name;
            EXPECT_EQ(overlappingLayers(*m, std::vector<bool>(m->points.size(), true)), Layering::none) << c.name;
        }
        EXPECT_TRUE(withoutLayers(both, true)) << c.name;
    }
}

// Results of exact runs that kept a sheet (faces turned against each other a rounding apart).
// Resolving planes up to rounding leaves each closed, with nothing lying on anything and of its
// volume: copies joined drop the slivers between them, an outline's spike out to a crossing and
// back goes, as do flat triangles that pair only with each other, a border point kept on one side
// splits the other side's edge, a plane whose border another one left open is resolved by a
// second call, sides crossing a rounding beside a corner meet at the corner, a sliver a
// rounding wide left between the outlines goes, as do holes a rounding thin and a region that
// cancels out, where the layers' sides run along one line, shifted, each side is split at the
// other's corner, and open edges left along one line after the clean-up (some run twice one way,
// with a triangle of no area along them) are split at each other's points.
TEST(GeoBoolean, SheetsOfExactRunsResolve) {
    constexpr double volumeOfRounding = 1e-12; // the sheets' volume, against the mesh's
    for (const char* name : {"joined_copies_with_slivers.txt", "outline_spike.txt", "border_point_on_one_side.txt",
                             "two_planes.txt", "flat_pieces.txt", "crossing_beside_corner.txt", "rounding_sliver.txt",
                             "thin_holes.txt", "shifted_sides.txt", "seam_along_line.txt", "seam_run_twice.txt"}) {
        SCOPED_TRACE(name);
        const std::vector<TaggedMesh> read = readMeshes(corpus / "sheets" / name);
        ASSERT_EQ(read.size(), 1u);
        TaggedMesh m = read[0];
        ASSERT_EQ(problem(m), "");
        ASSERT_EQ(overlappingLayers(m, std::vector<bool>(m.points.size(), true)), Layering::sheets);
        const double volume = meshVolume(m);
        for (int call = 0; call < 2 && overlappingLayers(m, std::vector<bool>(m.points.size(), true)) != Layering::none;
             ++call) {
            std::optional<TaggedMesh> r = withoutLayers(m, true, true);
            ASSERT_TRUE(r);
            cleanMesh(*r);
            splitSeamsAlongLines(*r);
            ASSERT_EQ(problem(*r), "");
            m = std::move(*r);
        }
        EXPECT_EQ(overlappingLayers(m, std::vector<bool>(m.points.size(), true)), Layering::none);
        EXPECT_NEAR(meshVolume(m), volume, volumeOfRounding * std::fabs(volume));
    }
}

// Pairs whose first run came out open: an edge grazing the other operand's faces crossed them in
// an order along it that stepped out of the other operand and back (its place there is
// ill-conditioned), once where the ill-conditioned crossing came first and once where it came
// before firm ones that had to come first; and a loop where one operand meets a face of the
// other, running out to a point and back, took its winding from a piece on the wrong side. Far
// from the origin, a difference's sheets resolved on a grid of their plane's extent, finer than
// the points' rounding, left sides a rounding apart crossing instead of meeting. The first run
// closes now.
TEST(GeoBoolean, FirstRunsClose) {
    for (const auto& [name, kind] : {std::pair{"edge_grazing_faces.txt", BooleanKind::subtract},
                                     std::pair{"crossing_at_an_edge_end.txt", BooleanKind::add},
                                     std::pair{"loop_of_no_area.txt", BooleanKind::subtract},
                                     std::pair{"sheets_far_from_origin.txt", BooleanKind::subtract}}) {
        SCOPED_TRACE(name);
        const std::vector<TaggedMesh> m = readMeshes(corpus / "first-runs" / name);
        ASSERT_EQ(m.size(), 2u);
        const RungCounts before = rungCounts();
        const TaggedMesh r = booleanMeshes(m[0], m[1], kind);
        EXPECT_EQ(problem(r), "");
        EXPECT_EQ(r.rank, ResultRank::sound);
        EXPECT_EQ(rungCounts()[size_t(Rung::first)] - before[size_t(Rung::first)], 1u);
    }
}

// Slivers left around a prism by cutting it from a finer one touch it along whole faces that
// nothing cuts again: a union has to join them, not keep each sliver beside the prism (the ties
// there can be settled as if the slivers stood a hair apart, and nothing else is cut to show it).
TEST(GeoBoolean, PiecesTouchingAlongUncutFacesJoin) {
    const Vec3 at{1.32999221510488597, 2.99693367557956236, 1.32263998823574247};
    const TaggedMesh coarse = cylinder(at - Vec3{0, 0, 1}, 0.5, 3, 8, 1);
    const TaggedMesh slivers = booleanMeshes(cylinder(at, 0.5, 1, 24), coarse, BooleanKind::subtract);
    const TaggedMesh joined = booleanMeshes(slivers, coarse, BooleanKind::add);
    EXPECT_EQ(problem(joined), "");
    EXPECT_NEAR(meshVolume(joined), meshVolume(slivers) + meshVolume(coarse), 1e-12);
    EXPECT_EQ(overlappingLayers(joined, std::vector<bool>(joined.points.size(), true)), Layering::none);
}

TEST(GeoBoolean, RandomIntegerBoxChains) {
    std::mt19937 rng(11);
    for (int chain = 0; chain < 40; ++chain) {
        const BoxChain ops = randomBoxChain(rng, 12);
        ASSERT_EQ(boxChainFailure(ops), "") << "chain " << chain;
    }
}

// Chains that once failed and pass now.
TEST(GeoBoolean, BoxChainCorpus) { EXPECT_GT(replayBoxChains(corpus), 0); }

// Replays every mesh_pair_*.txt in `dir` (see readMeshes): every boolean of a pair is closed and
// their volumes add up. Returns how many pairs there were.
int replayMeshPairs(const std::filesystem::path& dir) {
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().filename().string().rfind("mesh_pair_", 0) != 0) continue;
        SCOPED_TRACE(entry.path().filename().string());
        ++files;
        const std::vector<TaggedMesh> m = readMeshes(entry.path());
        EXPECT_EQ(m.size(), 2u);
        if (m.size() != 2 || !problem(m[0]).empty() || !problem(m[1]).empty()) {
            ADD_FAILURE() << "not a pair of closed meshes";
            continue;
        }
        const double va = meshVolume(m[0]), vb = meshVolume(m[1]);
        try {
            const double vu = meshVolume(run(m[0], m[1], BooleanKind::add)),
                         vi = meshVolume(run(m[0], m[1], BooleanKind::intersect));
            EXPECT_NEAR(vu + vi, va + vb, 1e-9 * (va + vb));
            EXPECT_NEAR(meshVolume(run(m[0], m[1], BooleanKind::subtract)), va - vi, 1e-9 * (va + vb));
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
        }
    }
    return files;
}

// Mesh pairs that once failed and pass now.
TEST(GeoBoolean, MeshPairCorpus) { EXPECT_GT(replayMeshPairs(corpus), 0); }

// Mesh pairs that still fail; a fix moves them up into the corpus.
TEST(GeoBoolean, DISABLED_MeshPairOpenFailures) {
    if (replayMeshPairs(corpus / "open-failures") == 0) GTEST_SKIP() << "no mesh pair is open";
}

// Chains found by the stress run below that still fail; a fix moves them up into the corpus.
TEST(GeoBoolean, DISABLED_BoxChainOpenFailures) {
    if (replayBoxChains(corpus / "open-failures") == 0) GTEST_SKIP() << "no box chain is open";
}

// A stress run on threads reports its failures in seed order, and a seed that throws is one of
// them while the others go on.
TEST(GeoBoolean, StressFailuresComeInSeedOrder) {
    const char* names[] = {"QUARVEL_STRESS_FIRST", "QUARVEL_STRESS_COUNT", "QUARVEL_STRESS_THREADS"};
    std::vector<std::optional<std::string>> saved;
    for (const char* name : names)
        saved.push_back(std::getenv(name) ? std::optional<std::string>(std::getenv(name)) : std::nullopt);
    setenv("QUARVEL_STRESS_FIRST", "10", 1), setenv("QUARVEL_STRESS_COUNT", "40", 1);
    setenv("QUARVEL_STRESS_THREADS", "4", 1);
    const std::vector<std::string> found = stressFailures(1, [](int seed) -> std::string {
        if (seed == 12) throw std::runtime_error("no mesh");
        return seed % 10 == 3 ? std::to_string(seed) : "";
    });
    for (size_t i = 0; i < saved.size(); ++i) saved[i] ? setenv(names[i], saved[i]->c_str(), 1) : unsetenv(names[i]);
    EXPECT_EQ(found, (std::vector<std::string>{"seed 12 threw: no mesh", "13", "23", "33", "43"}));
}

// Long random chains, one seed each (see stressFailures for the seeds and threads, default 300
// seeds), QUARVEL_STRESS_STEPS long (default 20), placed as QUARVEL_STRESS_FRAME says (see
// stressFrame). Each failing chain is written, up to its failing step, to QUARVEL_STRESS_OUT
// (default the working folder) as box_chain_stress_<seed>.txt. At the end it prints how many
// booleans each rung of the ladder gave.
TEST(GeoBoolean, DISABLED_RandomBoxChainStress) {
    const int steps = stressSetting("QUARVEL_STRESS_STEPS", 20);
    const char* outDir = std::getenv("QUARVEL_STRESS_OUT");
    const Frame frame = stressFrame();
    const RungCounts before = rungCounts();
    const RefusedFirstRuns refused;
    for (const std::string& failure : stressFailures(300, [&](int seed) {
             std::mt19937 rng{unsigned(seed)};
             BoxChain ops = randomBoxChain(rng, steps);
             size_t failedStep = 0;
             const std::string failure = boxChainFailure(ops, &failedStep, frame);
             if (failure.empty()) return failure;
             ops.resize(failedStep + 1);
             writeBoxChain(std::filesystem::path(outDir ? outDir : ".") /
                               ("box_chain_stress_" + std::to_string(seed) + ".txt"),
                           ops);
             return "seed " + std::to_string(seed) + " " + failure;
         }))
        ADD_FAILURE() << failure;
    printRungTable(before);
}

// A plate drilled by one cylinder after another keeps its exact volume, and so does the plate
// drilled in one step by all the cylinders as one operand. There the holes of a row touch one line
// in the plate's faces, and the triangles of no area along it are flipped away in the face.
TEST(GeoBoolean, PlateWithManyHoles) {
    const TaggedMesh blank = box({0, 0, 0}, {100, 100, 3});
    TaggedMesh plate = blank, cutters;
    const int segments = 64;
    const double r = 2, prism = 0.5 * segments * r * r * std::sin(2 * std::numbers::pi / segments);
    for (int i = 0; i < 100; ++i) {
        const Vec3 at{5 + 10.0 * (i % 10), 5 + 10.0 * (i / 10), -1};
        cutters.append(cylinder(at, r, 5, segments, 1));
        plate = booleanMeshes(plate, cylinder(at, r, 5, segments, 1), BooleanKind::subtract);
        ASSERT_EQ(problem(plate), "") << "cut " << i;
        ASSERT_NEAR(meshVolume(plate), 30000 - (i + 1) * 3 * prism, 1e-6) << "cut " << i;
        ASSERT_NEAR(volumeOf(plate), meshVolume(plate), 1e-9) << "cut " << i;
    }
    const TaggedMesh oneStep = booleanMeshes(blank, cutters, BooleanKind::subtract);
    EXPECT_EQ(problem(oneStep), "");
    EXPECT_NEAR(meshVolume(oneStep), 30000 - 100 * 3 * prism, 1e-6);
    const auto flat = std::count_if(oneStep.tris.begin(), oneStep.tris.end(), [&](const auto& t) {
        const Vec3 &a = oneStep.points[t[0]], &b = oneStep.points[t[1]], &c = oneStep.points[t[2]];
        const double longest = std::max({length(b - a), length(c - b), length(a - c)});
        return length(cross(b - a, c - a)) <= 1e-9 * longest * longest;
    });
    EXPECT_EQ(flat, 0);
}

// A mesh put together from others knows its volume only where every part with triangles did, and
// then it is what the sum over its triangles gives.
TEST(GeoBoolean, AppendedMeshesAddTheirKnownVolumes) {
    const TaggedMesh known = booleanMeshes(box({0, 0, 0}, {2, 2, 2}), box({1, 1, 1}, {3, 3, 3}, 1), BooleanKind::add);
    ASSERT_TRUE(known.knownVolume);
    const TaggedMesh unknown = box({5, 0, 0}, {6, 1, 1}), empty;
    struct Case {
        const char* name;
        const TaggedMesh& first;
        const TaggedMesh& second;
        std::optional<double> volume;
    };
    const Case cases[] = {{"both known", known, known, 30},
                          {"one known", known, unknown, std::nullopt},
                          {"known after none", unknown, known, std::nullopt},
                          {"known onto empty", empty, known, 15},
                          {"empty onto known", known, empty, 15}};
    for (const Case& c : cases) {
        TaggedMesh m = c.first;
        m.append(c.second);
        ASSERT_EQ(m.knownVolume.has_value(), c.volume.has_value()) << c.name;
        if (!c.volume) continue;
        EXPECT_NEAR(*m.knownVolume, *c.volume, 1e-12) << c.name;
        EXPECT_NEAR(*m.knownVolume, meshVolume(m), 1e-12) << c.name;
    }
}

// Triangles clear of the other operand's box take no part in the boolean: they come through as
// they were, corners, order and tags, or not at all. A piece within that box but clear of the
// other operand's surface still lands on the right side of it.
TEST(GeoBoolean, PartsAwayFromTheOtherOperand) {
    using Corners = std::tuple<std::array<double, 9>, uint32_t, uint32_t>;
    auto farTriangles = [](const TaggedMesh& m) {
        std::vector<Corners> found;
        for (size_t t = 0; t < m.tris.size(); ++t) {
            std::array<double, 9> c{};
            for (int k = 0; k < 3; ++k)
                for (int j = 0; j < 3; ++j) c[size_t(3 * k + j)] = m.points[m.tris[t][size_t(k)]][j];
            if (c[0] >= 10) found.push_back({c, m.origin[t], m.faceIDs[t]});
        }
        std::sort(found.begin(), found.end());
        return found;
    };
    TaggedMesh twoBoxes = box({0, 0, 0}, {2, 2, 2});
    TaggedMesh away = box({10, 0, 0}, {12, 2, 2});
    for (uint32_t& f : away.faceIDs) f += 6;
    twoBoxes.append(away);
    const TaggedMesh corner = box({1, 1, 1}, {3, 3, 3}, 1);
    struct Case {
        const char* name;
        const TaggedMesh* a;
        const TaggedMesh* b;
        BooleanKind kind;
        double volume;
        bool keepsAway;
    };
    const Case cases[] = {{"union", &twoBoxes, &corner, BooleanKind::add, 23, true},
                          {"difference", &twoBoxes, &corner, BooleanKind::subtract, 15, true},
                          {"intersection", &twoBoxes, &corner, BooleanKind::intersect, 1, false},
                          {"reversed difference", &corner, &twoBoxes, BooleanKind::subtract, 7, false}};
    for (const Case& c : cases) {
        const TaggedMesh r = run(*c.a, *c.b, c.kind);
        EXPECT_NEAR(meshVolume(r), c.volume, 1e-12) << c.name;
        EXPECT_EQ(farTriangles(r), c.keepsAway ? farTriangles(away) : std::vector<Corners>{}) << c.name;
    }
    // A cube in the hollow of a block: wholly within the block's box, touching none of it.
    const TaggedMesh hollow = run(box({0, 0, 0}, {10, 10, 10}), box({3, 3, 3}, {7, 7, 7}, 1), BooleanKind::subtract);
    const TaggedMesh cube = box({4, 4, 4}, {6, 6, 6}, 2);
    const double volumes[] = {944, 936, 0};
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(meshVolume(run(hollow, cube, kinds[k])), volumes[k], 1e-9) << "operation " << k;
    EXPECT_NEAR(meshVolume(run(cube, hollow, BooleanKind::subtract)), 8, 1e-9);
}

// The geo_ interface: tags of disjoint and overlapping operands, messages for bad input.
TEST(GeoBooleanInterface, CarriesOperandAndFaceNumbers) {
    const TaggedMesh a = box({0, 0, 0}, {1, 1, 1}), b = box({3, 0, 0}, {4, 1, 1}), c = box({0.5, 0.5, 0.5}, {2, 2, 2});
    const GeoMeshIn va = view(a), vb = view(b), vc = view(c);
    for (const GeoMeshIn* other : {&vb, &vc}) {
        MeshOutPtr out;
        char err[256] = {};
        ASSERT_EQ(geo_boolean(&va, other, 0, out.receive(), err), 0) << err;
        bool seen[2] = {false, false};
        for (uint32_t t = 0; t < out->triCount; ++t) {
            ASSERT_LT(out->origin[t], 2u);
            seen[out->origin[t]] = true;
            EXPECT_LT(out->faceIDs[t], 6u);
        }
        EXPECT_TRUE(seen[0] && seen[1]);
        // Each result triangle lies in the plane of its source face.
        const TaggedMesh& src = other == &vb ? b : c;
        for (uint32_t t = 0; t < out->triCount; ++t) {
            const TaggedMesh& s = out->origin[t] == 0 ? a : src;
            const uint32_t face = out->faceIDs[t];
            const auto& st = s.tris[2 * face];
            const Vec3 n = cross(s.points[st[1]] - s.points[st[0]], s.points[st[2]] - s.points[st[0]]);
            for (int k = 0; k < 3; ++k) {
                const double* p = out->xyz + 3 * out->tris[3 * t + k];
                EXPECT_NEAR(dot(Vec3{p[0], p[1], p[2]} - s.points[st[0]], n), 0, 1e-9);
            }
        }
    }
}

TEST(GeoBooleanInterface, EmptyBatchAndBadInput) {
    MeshOutPtr out;
    char err[256] = {};
    ASSERT_EQ(geo_union_all(nullptr, 0, out.receive(), err), 0);
    EXPECT_EQ(out->vertCount, 0u);
    EXPECT_EQ(out->triCount, 0u);
    EXPECT_TRUE(out->xyz && out->tris && out->faceIDs && out->origin);

    TaggedMesh open = box({0, 0, 0}, {1, 1, 1});
    open.tris.pop_back(), open.faceIDs.pop_back(), open.origin.pop_back();
    TaggedMesh nan = box({0, 0, 0}, {1, 1, 1});
    nan.points[3].y = std::nan("");
    const TaggedMesh good = box({0, 0, 0}, {1, 1, 1});
    const GeoMeshIn vo = view(open), vn = view(nan), vg = view(good);
    struct Case {
        const GeoMeshIn* a;
        const GeoMeshIn* b;
        const char* message;
    };
    for (const Case& c :
         {Case{&vo, &vg, "The mesh is not closed (it has holes or edges shared by more than two triangles)"},
          Case{&vg, &vn, "The mesh has a vertex that is not a number"}}) {
        std::fill(err, err + 256, 0);
        EXPECT_EQ(geo_boolean(c.a, c.b, 1, out.receive(), err), 1);
        EXPECT_STREQ(err, c.message);
        EXPECT_EQ(out, nullptr);
        const GeoMeshIn pair[2] = {*c.a, *c.b};
        std::fill(err, err + 256, 0);
        EXPECT_EQ(geo_union_all(pair, 2, out.receive(), err), 1);
        EXPECT_STREQ(err, c.message);
        EXPECT_EQ(geo_minkowski(c.a, c.b, 1, out.receive(), nullptr), 1);
        EXPECT_EQ(out, nullptr);
    }
}

TEST(GeoBooleanInterface, BatchUnionOfTouchingAndSeparateBoxes) {
    std::vector<TaggedMesh> boxes;
    for (int i = 0; i < 6; ++i) boxes.push_back(box({double(i), 0, 0}, {i + 1.0, 1, 1}));   // a touching row
    for (int i = 0; i < 4; ++i) boxes.push_back(box({3.0 * i, 5, 0}, {3.0 * i + 1, 6, 1})); // apart
    std::vector<GeoMeshIn> views;
    for (const auto& b : boxes) views.push_back(view(b));
    MeshOutPtr out;
    char err[256] = {};
    ASSERT_EQ(geo_union_all(views.data(), uint32_t(views.size()), out.receive(), err), 0) << err;
    const TaggedMesh r = taggedOf(*out);
    for (uint32_t o : r.origin) EXPECT_LT(o, 10u);
    EXPECT_EQ(problem(r), "");
    EXPECT_NEAR(meshVolume(r), 10, 1e-9);
}

// Batches whose members meet in different ways: grids of overlapping boxes, one small and one
// cut into several blocks of neighbours; teeth apart from each other along one bar, so that the
// union tree pairs meshes whose boxes do not meet; and two boxes touching up to a rounding, one
// solid rather than two with a void of rounding thickness between them.
TEST(GeoBooleanInterface, BatchUnionVolumesAndShells) {
    struct Case {
        const char* name;
        std::vector<TaggedMesh> boxes;
        double volume;
        long shells;
    };
    std::vector<TaggedMesh> grid, largeGrid, comb{box({0, 0, 0}, {10, 1, 1})};
    for (int i = 0; i < 27; ++i) {
        const Vec3 at{double(i % 3), double(i / 3 % 3), double(i / 9)};
        grid.push_back(box(at, at + Vec3{1.3, 1.2, 1.1}, uint32_t(i)));
    }
    for (int i = 0; i < 150; ++i) {
        const Vec3 at{double(i % 6), double(i / 6 % 5), double(i / 30)};
        largeGrid.push_back(box(at, at + Vec3{1.3, 1.2, 1.1}, uint32_t(i)));
    }
    for (int i = 0; i < 5; ++i) comb.push_back(box({2.0 * i, 0.5, 0}, {2.0 * i + 1, 3, 1}, uint32_t(i + 1)));
    const double beyond = 0.1 + 0.2; // a rounding beyond 0.3
    const std::vector<TaggedMesh> touching{box({0, 0, 0}, {0.3, 1, 1}), box({beyond, 0, 0}, {1, 1, 1}, 1)};
    for (const Case& c : {Case{"grid", grid, 3.3 * 3.2 * 3.1, 1}, Case{"large grid", largeGrid, 6.3 * 5.2 * 5.1, 1},
                          Case{"comb", comb, 20, 1}, Case{"touching up to a rounding", touching, 1, 1}}) {
        SCOPED_TRACE(c.name);
        std::vector<GeoMeshIn> views;
        for (const auto& b : c.boxes) views.push_back(view(b));
        MeshOutPtr out;
        char err[256] = {};
        ASSERT_EQ(geo_union_all(views.data(), uint32_t(views.size()), out.receive(), err), 0) << err;
        const TaggedMesh r = taggedOf(*out);
        EXPECT_EQ(problem(r), "");
        EXPECT_NEAR(meshVolume(r), c.volume, 1e-9);
        // Each shell here is a sphere's: points less edges plus triangles make 2.
        EXPECT_EQ(long(r.points.size()) - long(r.tris.size() / 2), 2 * c.shells);
    }
}

// Boxes on a grid of integers, meeting along faces, edges and corners. Their batch union joins
// sets of boxes that do not touch; two unions of such sets joined with each other could both touch
// themselves along an edge, and the result came out mended. It is sound, of the volume of the unit
// cells the boxes cover.
TEST(GeoBooleanInterface, BatchUnionOfIntegerBoxesIsSound) {
    std::vector<TaggedMesh> boxes{
        box({2, 2, 4}, {5, 5, 7}), box({1, 1, 1}, {4, 4, 4}), box({4, 4, 2}, {5, 6, 3}), box({3, 4, 2}, {4, 6, 3}),
        box({3, 4, 2}, {4, 5, 3}), box({0, 2, 0}, {3, 5, 2}), box({1, 3, 4}, {3, 5, 6}), box({1, 4, 2}, {4, 5, 5}),
        box({0, 4, 2}, {3, 5, 4}), box({0, 2, 4}, {2, 5, 5}), box({3, 1, 0}, {5, 3, 3}), box({3, 4, 0}, {5, 7, 2}),
        box({0, 3, 4}, {2, 5, 5}), box({1, 1, 0}, {3, 4, 3}), box({1, 3, 2}, {4, 6, 5}), box({3, 0, 2}, {5, 1, 5})};
    for (uint32_t i = 0; i < boxes.size(); ++i) boxes[i].origin.assign(boxes[i].tris.size(), i);
    const TaggedMesh r = unionMeshes(boxes);
    EXPECT_EQ(problem(r), "");
    EXPECT_EQ(r.rank, ResultRank::sound);
    EXPECT_NEAR(meshVolume(r), 123, 1e-9);
}

// Sums and differences with a cube and with a ball whose corners reach 1 along each axis: the
// box grows or shrinks by exactly that much on every side.
TEST(GeoBooleanInterface, MinkowskiOfBoxWithCubeAndBall) {
    const TaggedMesh a = box({0, 0, 0}, {4, 4, 4}), cube = box({-0.5, -0.5, -0.5}, {0.5, 0.5, 0.5}, 1);
    const TaggedMesh big = box({0, 0, 0}, {10, 10, 10}), ball = sphere({0, 0, 0}, 1, 16, 8, 1);
    struct Case {
        const TaggedMesh* a;
        const TaggedMesh* b;
        int sum;
        double volume;
    };
    for (const Case& c : {Case{&a, &cube, 1, 125}, Case{&a, &cube, 0, 27}, Case{&big, &ball, 0, 512}}) {
        const GeoMeshIn va = view(*c.a), vb = view(*c.b);
        const int sum = c.sum;
        MeshOutPtr out;
        char err[256] = {};
        ASSERT_EQ(geo_minkowski(&va, &vb, sum, out.receive(), err), 0) << err;
        const TaggedMesh r = taggedOf(*out);
        EXPECT_EQ(problem(r), "");
        EXPECT_NEAR(meshVolume(r), c.volume, 1e-9);
    }
}

} // namespace
