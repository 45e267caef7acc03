// Operands whose shells overlap, as meshes read from files often are: the solid is where the
// winding number is positive, so overlapping parts count once and voids stay voids.
#include "kernel/geo/GeoBooleanInternal.h"
#include "kernel/geo/GeoOwned.h"
#include "kernel/geo/engine/EngineInternal.h"
#include "kernel/geo/engine/LadderInternal.h"
#include "kernel/geo/engine/Shells.h"
#include "kernel/tests/support/MeshFixtures.h"
#include "kernel/tests/support/ObjMesh.h"
#include "kernel/tests/support/RankedBoolean.h"
#include "kernel/tests/support/SelfCrossingMeshes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <numeric>

using namespace TolvaKernel;
using namespace TolvaKernel::geo;
using namespace TolvaKernel::geo::fixtures;

namespace {

// The meshes as one mesh of several shells.
TaggedMesh shells(std::initializer_list<TaggedMesh> parts) {
    TaggedMesh m;
    for (const TaggedMesh& p : parts) m.append(p);
    return m;
}

// A box facing inwards: the wall of a void.
TaggedMesh hollowOf(Vec3 lo, Vec3 hi) {
    TaggedMesh m = box(lo, hi);
    for (auto& t : m.tris) std::swap(t[1], t[2]);
    return m;
}

TEST(OverlappingShells, CountOnceInEveryOperation) {
    // Two cubes passing through each other: 8 + 8 - 1 = 15.
    const TaggedMesh crossing = shells({box({0, 0, 0}, {2, 2, 2}), box({1, 1, 1}, {3, 3, 3})});
    // A cube wholly inside another: wound twice inside the small one.
    const TaggedMesh nested = shells({box({0, 0, 0}, {3, 3, 3}), box({1, 1, 1}, {2, 2, 2})});
    // A hollow block with an island in its void and a second block through its side.
    const TaggedMesh hollow = shells({box({0, 0, 0}, {4, 4, 4}), hollowOf({1, 1, 1}, {3, 3, 3}),
                                      box({1.5, 1.5, 1.5}, {2.5, 2.5, 2.5}), box({3, 0, 0}, {5, 1, 1})});
    // A void no solid holds bounds nothing.
    const TaggedMesh strayVoid =
        shells({box({0, 0, 0}, {2, 2, 2}), box({1, 0, 0}, {3, 2, 2}), hollowOf({5, 0, 0}, {6, 1, 1})});
    const TaggedMesh bar = box({2, 1.5, 1.5}, {4, 2.5, 2.5}, 1), everything = box({-1, -1, -1}, {9, 9, 9}, 1);
    struct Case {
        const char* name;
        const TaggedMesh* a;
        const TaggedMesh* b;
        double added, cut, common;
    } cases[] = {
        {"crossing", &crossing, &bar, 16, 14, 1},
        {"nested", &nested, &bar, 28, 26, 1},
        {"hollow", &hollow, &everything, 1000, 0, 64 - 8 + 1 + 1},
        {"stray void", &strayVoid, &everything, 1000, 0, 12},
    };
    for (const Case& c : cases) {
        const double volumes[] = {c.added, c.cut, c.common};
        for (int op = 0; op < 3; ++op) {
            const Outcome r = boolean(*c.a, *c.b, op);
            EXPECT_EQ(problem(r.mesh), "") << c.name << " " << op;
            EXPECT_NEAR(meshVolume(r.mesh), volumes[op], 1e-9) << c.name << " " << op;
            EXPECT_EQ(r.rank, ResultRank::sound) << c.name << " " << op;
        }
    }
}

// A mesh of overlapping shells joined with a copy of itself moved a little comes out as the union
// of its four balls given one by one.
TEST(OverlappingShells, JoinWithAMovedCopy) {
    const TaggedMesh left = sphere({0, 0, 0}, 5, 32, 16), right = sphere({4, 0, 0}, 5, 32, 16);
    const Vec3 move{0.6, 0.1, 0};
    const auto moved = [&](TaggedMesh m) {
        for (Vec3& p : m.points) p += move;
        m.origin.assign(m.tris.size(), 1);
        return m;
    };
    const TaggedMesh balls = shells({left, right}), copy = shells({moved(left), moved(right)});
    const auto unionAll = [](std::initializer_list<TaggedMesh> meshes) {
        std::vector<GeoMeshIn> views;
        for (const TaggedMesh& m : meshes) views.push_back(view(m));
        MeshOutPtr out;
        char err[256] = {};
        Outcome r;
        EXPECT_EQ(rankedUnionAll(views.data(), uint32_t(views.size()), out.receive(), err, &r.rank), 0) << err;
        if (out) r.mesh = taggedOf(*out);
        return r;
    };
    const double expected = meshVolume(unionAll({left, right, moved(left), moved(right)}).mesh);
    for (const Outcome& r : {boolean(balls, copy, 0), unionAll({balls, copy})}) {
        EXPECT_EQ(problem(r.mesh), "");
        EXPECT_EQ(r.rank, ResultRank::sound);
        EXPECT_NEAR(meshVolume(r.mesh), expected, 1e-9 * expected);
    }
}

// A shell passing through itself joined with itself is the solid of its positive winding, closed
// and sound, from the first run.
TEST(OverlappingShells, ShellJoinedWithItselfCountsItsCrossingsOnce) {
    for (const SelfCrossingMesh& c : selfCrossingMeshes()) {
        const RungCounts before = rungCounts();
        const TaggedMesh r = booleanMeshes(c.mesh, c.mesh, BooleanKind::add);
        const RungCounts after = rungCounts();
        EXPECT_EQ(problem(r), "") << c.name;
        EXPECT_EQ(r.rank, ResultRank::sound) << c.name;
        EXPECT_NEAR(meshVolume(r), c.volume, 1e-9 * c.volume) << c.name;
        EXPECT_EQ(after[size_t(Rung::first)] - before[size_t(Rung::first)], 1u) << c.name;
    }
}

// A mesh passing through itself means the solid of its positive winding: in every operation with
// a small cube where it passes through itself, and in a batch union, it counts as its union with
// itself. Made that solid as soon as a run meets the place, it costs first runs only: not the
// later rungs of the ladder, dozens of runs that end failed or mended.
TEST(OverlappingShells, ShellPassingThroughItselfCountsItsCrossingsOnceInEveryOperation) {
    for (const SelfCrossingMesh& c : selfCrossingMeshes()) {
        const Vec3 half{0.1, 0.1, 0.1};
        const TaggedMesh cube = box(c.crossing - half, c.crossing + half, 1);
        const TaggedMesh solid = booleanMeshes(c.mesh, c.mesh, BooleanKind::add);
        for (int op = 0; op < 3; ++op)
            for (bool meshFirst : {true, false}) {
                const TaggedMesh &a = meshFirst ? c.mesh : cube, &b = meshFirst ? cube : c.mesh;
                const double expected =
                    meshVolume(booleanMeshes(meshFirst ? solid : cube, meshFirst ? cube : solid, BooleanKind(op)));
                const RungCounts before = rungCounts();
                const Outcome r = boolean(a, b, op);
                const RungCounts after = rungCounts();
                for (size_t k = 0; k < after.size(); ++k) {
                    if (k == size_t(Rung::first)) continue;
                    EXPECT_EQ(after[k], before[k]) << c.name << " " << op << " " << meshFirst << " " << rungNames[k];
                }
                EXPECT_EQ(problem(r.mesh), "") << c.name << " " << op << " " << meshFirst;
                EXPECT_EQ(r.rank, ResultRank::sound) << c.name << " " << op << " " << meshFirst;
                EXPECT_NEAR(meshVolume(r.mesh), expected, 1e-9 * c.volume) << c.name << " " << op << " " << meshFirst;
            }
        const GeoMeshIn both[] = {view(c.mesh), view(cube)};
        MeshOutPtr out;
        char err[256] = {};
        ResultRank rank = ResultRank::flawed;
        ASSERT_EQ(rankedUnionAll(both, 2, out.receive(), err, &rank), 0) << err;
        EXPECT_EQ(rank, ResultRank::sound) << c.name;
        EXPECT_NEAR(meshVolume(taggedOf(*out)), meshVolume(booleanMeshes(solid, cube, BooleanKind::add)),
                    1e-9 * c.volume)
            << c.name;
    }
}

// A mesh passing through itself means the solid of its positive winding also where no face of
// the other operand reaches the crossing: a box apart from it, a box around it, a box holding the
// crossing whole, a box at a corner of it, and a moved copy of itself passing through itself too.
// On the solids meant, vol(A ∪ B) + vol(A ∩ B) = vol(A) + vol(B), and A − B and B − A are what
// the union holds beyond the other; the crossing counted twice breaks them.
TEST(OverlappingShells, CrossingNoFaceReachesCountsOnce) {
    for (const SelfCrossingMesh& c : selfCrossingMeshes()) {
        const Box around = boxOf(c.mesh);
        const Vec3 lo = around.lo, hi = around.hi, one{1, 1, 1};
        // The crossing's side of a plane across the mesh beside it.
        const double beside = c.crossing.x + 0.4 * (hi.x - c.crossing.x);
        TaggedMesh copy = transformed(c.mesh, Mat3::identity(), {0.2, 0.1, 0.05});
        copy.origin.assign(copy.tris.size(), 1);
        const struct {
            const char* name;
            TaggedMesh mesh;
            double volume;
        } partners[] = {
            {"apart", box(hi + one, hi + one * 2, 1), 1},
            {"around", box(lo - one, hi + one, 1), meshVolume(box(lo - one, hi + one))},
            {"holding the crossing", box(lo - one, {beside, hi.y + 1, hi.z + 1}, 1),
             meshVolume(box(lo - one, {beside, hi.y + 1, hi.z + 1}))},
            {"at a corner", box(lo - one * 0.1, lo + one * 0.4, 1), 0.125},
            {"moved copy", copy, c.volume},
        };
        for (const auto& partner : partners) {
            double volumes[4];
            for (int k = 0; k < 4; ++k) {
                const bool meshFirst = k < 3;
                const Outcome r = meshFirst ? boolean(c.mesh, partner.mesh, k) : boolean(partner.mesh, c.mesh, 1);
                EXPECT_EQ(problem(r.mesh), "") << c.name << ", " << partner.name << " " << k;
                EXPECT_EQ(r.rank, ResultRank::sound) << c.name << ", " << partner.name << " " << k;
                volumes[k] = meshVolume(r.mesh);
                EXPECT_GE(volumes[k], -1e-9) << c.name << ", " << partner.name << " " << k << ": turned inside out";
            }
            const double joined = volumes[0], cutByPartner = volumes[1], common = volumes[2], partnerCut = volumes[3];
            const double tol = 1e-9 * (c.volume + partner.volume);
            EXPECT_NEAR(joined + common, c.volume + partner.volume, tol) << c.name << ", " << partner.name;
            EXPECT_NEAR(cutByPartner, joined - partner.volume, tol) << c.name << ", " << partner.name;
            EXPECT_NEAR(partnerCut, joined - c.volume, tol) << c.name << ", " << partner.name;
        }
    }
}

// Where parts of a mesh passing through itself lie on each other in one plane, its union with
// itself is not sound and it stays as it was: a boolean reaching there fails or ranks flawed.
TEST(OverlappingShells, CrossingLeftUnresolvedIsNeverHandedOutAsSound) {
    const TaggedMesh level = tubeAlong({{0, 0, 0}, {4, 4, 0}, {4, 0, 0}, {0, 4, 0}});
    const TaggedMesh cube = box({1.9, 1.9, 0.4}, {2.1, 2.1, 0.6}, 1);
    const GeoMeshIn a = view(level), b = view(cube);
    for (int op = 0; op < 3; ++op) {
        MeshOutPtr out;
        char err[256] = {};
        ResultRank rank = ResultRank::sound;
        if (rankedBoolean(&a, &b, op, out.receive(), err, &rank) == 0) {
            EXPECT_EQ(rank, ResultRank::flawed) << op;
        }
    }
}

// A fan folded over itself around a point: a cone over a hexagon whose last rim point is pulled in
// below the rim, so that triangles at its neighbours cross each other beyond the point they share,
// as in scanned meshes.
TaggedMesh foldedFan() {
    std::vector<Vec3> points{{0, 0, 1}, {0, 0, -0.5}};
    for (int i = 0; i < 6; ++i) points.push_back({std::cos(i * M_PI / 3), std::sin(i * M_PI / 3), 0});
    points[7] = {-0.63338645688439388, -0.24820625720973766, -0.13450711168732676};
    std::vector<std::array<uint32_t, 3>> tris;
    for (uint32_t i = 0; i < 6; ++i) {
        tris.push_back({0, 2 + i, 2 + (i + 1) % 6});
        tris.push_back({1, 2 + (i + 1) % 6, 2 + i});
    }
    return TaggedMesh::make(points, tris, {}, 0);
}

// The folded fan's union with itself comes out open, then flawed: the moved and the unmoved copy
// disagree about crossings at the shared point, and no motion there moves every face outwards (the
// engine's notes tell the rest). Still failing; a fix enables it.
TEST(OverlappingShells, DISABLED_FanFoldedOverItselfJoinedWithItself) {
    const TaggedMesh folded = foldedFan();
    ASSERT_EQ(problem(folded), "");
    const TaggedMesh r = booleanMeshes(folded, folded, BooleanKind::add);
    EXPECT_EQ(problem(r), "");
    EXPECT_EQ(r.rank, ResultRank::sound);
}

// The rungs counted since `before`, all rungs together: one boolean, one run of the ladder's.
uint64_t runsSince(const RungCounts& before) {
    const RungCounts after = rungCounts();
    return std::accumulate(after.begin(), after.end(), uint64_t(0)) -
           std::accumulate(before.begin(), before.end(), uint64_t(0));
}

// A shell passing through itself with a point of hundreds of triangles around it (the dented can
// of 600 sides: fans at the bottom's centre and at the dent's tip) is not joined with itself, a
// union whose runs grow with the square of such a fan and took minutes on a converted mesh: its
// booleans run once, on the mesh as it is, and rank flawed, never sound.
TEST(OverlappingShells, ShellWithACrowdedPointIsNotJoinedWithItself) {
    const TaggedMesh can = dentedCan(600), cube = box({3, 3, 3}, {4, 4, 4}, 1);
    const double volumes[] = {meshVolume(can) + 1, meshVolume(can), 0};
    for (int op = 0; op < 3; ++op) {
        const RungCounts before = rungCounts();
        const Outcome r = boolean(can, cube, op);
        EXPECT_EQ(runsSince(before), 1u) << op;
        EXPECT_EQ(r.rank, ResultRank::flawed) << op;
        EXPECT_EQ(problem(r.mesh), "") << op;
        EXPECT_NEAR(meshVolume(r.mesh), volumes[op], 1e-9 * volumes[0]) << op;
    }
}

// Two meshes handed in as files (../shared/hostile-findings/slow-boolean beside the source tree;
// skipped where it is absent). The left is a shell of 19,352 triangles with a fan of 969 around
// one point and eleven small shells apart, the right one shell of 11,656 with two fans of 1,929;
// each passes through itself by a fold a ten-thousandth deep, where a fan's long triangle reaches
// through the strip at its rim. Each union with itself ran for minutes and came out flawed; their
// booleans run once each, on the meshes as they are, and rank flawed, as those unions left them;
// their triangles are those they had before the meshes were searched, point for point (a hash of
// the points' and triangles' bytes).
TEST(OverlappingShells, ConvertedMeshesWithCrowdedFansKeepTheirBooleans) {
    const std::filesystem::path folder =
        std::filesystem::path(QUARVEL_SOURCE_DIR) / ".." / "shared" / "hostile-findings" / "slow-boolean";
    std::optional<TaggedMesh> left = readObjFile(folder / "twin-left.obj"),
                              right = readObjFile(folder / "twin-right.obj");
    if (!left || !right) GTEST_SKIP() << "The meshes are not in " << folder;
    right->origin.assign(right->tris.size(), 1);
    const struct {
        size_t points, tris;
        double volume;
        uint64_t hash;
    } expected[] = {{16222, 32404, 143610.902129905, 0x8a7a5d30186d902e},
                    {10628, 21212, 100606.534098665, 0xf89fc8c6854743b1},
                    {1084, 2160, 984.343405581, 0x365a98d6eafb039e}};
    auto hashOf = [](const TaggedMesh& m) { // FNV-1a
        uint64_t h = 1469598103934665603ull;
        auto add = [&](const void* data, size_t size) {
            for (size_t i = 0; i < size; ++i) h = (h ^ static_cast<const unsigned char*>(data)[i]) * 1099511628211ull;
        };
        add(m.points.data(), m.points.size() * sizeof(Vec3));
        add(m.tris.data(), m.tris.size() * sizeof(m.tris[0]));
        return h;
    };
    for (int op = 0; op < 3; ++op) {
        const RungCounts before = rungCounts();
        const Outcome r = boolean(*left, *right, op);
        // One joins the left's shells whose boxes meet, one is the boolean.
        EXPECT_EQ(runsSince(before), 2u) << op;
        EXPECT_EQ(r.rank, ResultRank::flawed) << op;
        EXPECT_EQ(r.mesh.points.size(), expected[op].points) << op;
        EXPECT_EQ(r.mesh.tris.size(), expected[op].tris) << op;
        EXPECT_NEAR(meshVolume(r.mesh), expected[op].volume, 1e-9 * expected[0].volume) << op;
        EXPECT_EQ(hashOf(r.mesh), expected[op].hash) << op;
    }
}

// Shells apart, and a hollow body (its void inside its one solid shell), are left as they are.
TEST(OverlappingShells, SeparateShellsAreLeftAlone) {
    for (const TaggedMesh& m : {shells({box({0, 0, 0}, {1, 1, 1}), box({2, 0, 0}, {3, 1, 1})}),
                                shells({box({0, 0, 0}, {4, 4, 4}), hollowOf({1, 1, 1}, {3, 3, 3})})}) {
        const TaggedMesh r = withoutOverlappingShells(m);
        EXPECT_EQ(r.points, m.points);
        EXPECT_EQ(r.tris, m.tris);
    }
}

} // namespace
