// Meshes in which solids touch along an edge (an edge shared by four triangles) or at a point, as
// some programs write them: they mean the solids side by side, and booleans take them so.
#include "kernel/geo/GeoBooleanInternal.h"
#include "kernel/geo/GeoOwned.h"
#include "kernel/tests/support/MeshFixtures.h"
#include "kernel/tests/support/RankedBoolean.h"

#include <gtest/gtest.h>

#include <map>

using namespace TolvaKernel;
using namespace TolvaKernel::geo;
using namespace TolvaKernel::geo::fixtures;

namespace {

// The boxes as one mesh, points at one place shared (welded) or each box keeping its own.
TaggedMesh boxes(const std::vector<std::pair<Vec3, Vec3>>& corners, bool welded) {
    TaggedMesh m;
    std::map<std::array<double, 3>, uint32_t> at;
    for (const auto& [lo, hi] : corners) {
        const TaggedMesh b = box(lo, hi);
        if (!welded) {
            m.append(b);
            continue;
        }
        for (size_t t = 0; t < b.tris.size(); ++t) {
            std::array<uint32_t, 3> tri;
            for (int k = 0; k < 3; ++k) {
                const Vec3 q = b.points[b.tris[t][k]];
                const auto [it, fresh] = at.try_emplace({q.x, q.y, q.z}, uint32_t(m.points.size()));
                if (fresh) m.points.push_back(q);
                tri[k] = it->second;
            }
            m.tris.push_back(tri);
            m.origin.push_back(0);
            m.faceIDs.push_back(b.faceIDs[t]);
        }
    }
    return m;
}

// The unit cells (i, j, k) of an n × n × n block with i + j + k even: every inner edge is shared by
// four triangles, every inner corner by two fans.
std::vector<std::pair<Vec3, Vec3>> checkerboard(int n) {
    std::vector<std::pair<Vec3, Vec3>> cells;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            for (int k = 0; k < n; ++k)
                if ((i + j + k) % 2 == 0)
                    cells.push_back({{double(i), double(j), double(k)}, {i + 1.0, j + 1.0, k + 1.0}});
    return cells;
}

TaggedMesh moved(TaggedMesh m, Vec3 by) {
    for (Vec3& p : m.points) p += by;
    m.origin.assign(m.tris.size(), 1);
    return m;
}

} // namespace

// Welded, the solids give what they give kept apart, in every operation with a moved copy of
// themselves, a sphere and a box; the result is closed and sound.
TEST(TouchingSolids, WeldedMeshMeansItsSolidsSideBySide) {
    const struct {
        const char* name;
        std::vector<std::pair<Vec3, Vec3>> cells;
    } meshes[] = {
        {"two cubes along an edge", {{{0, 0, 0}, {1, 1, 1}}, {{1, 1, 0}, {2, 2, 1}}}},
        {"two cubes at a corner", {{{0, 0, 0}, {1, 1, 1}}, {{1, 1, 1}, {2, 2, 2}}}},
        {"checkerboard", checkerboard(3)},
    };
    for (const auto& mesh : meshes) {
        const TaggedMesh welded = boxes(mesh.cells, true), apart = boxes(mesh.cells, false);
        const GeoMeshIn weldedView = view(welded);
        const TaggedMesh partners[] = {moved(welded, {0.3, 0.2, 0.1}), sphere({1, 1, 1}, 1.3, 32, 16, 1),
                                       box({0.5, 0.5, 0.5}, {1.5, 1.5, 2.5}, 1)};
        for (const TaggedMesh& partner : partners) {
            double volumes[3];
            for (int op = 0; op < 3; ++op) {
                const Outcome r = boolean(welded, partner, op), reference = boolean(apart, partner, op);
                EXPECT_EQ(problem(r.mesh), "") << mesh.name << " " << op;
                EXPECT_EQ(r.rank, ResultRank::sound) << mesh.name << " " << op;
                volumes[op] = meshVolume(r.mesh);
                EXPECT_NEAR(volumes[op], meshVolume(reference.mesh), 1e-9) << mesh.name << " " << op;
            }
            EXPECT_NEAR(volumes[0] + volumes[2], double(mesh.cells.size()) + meshVolume(partner), 1e-9) << mesh.name;
        }
        EXPECT_EQ(geo_check(&weldedView, nullptr) == 0, mesh.name == std::string("two cubes at a corner"))
            << "the check alone still tells a crowded edge";
    }
}

// An edge shared by three triangles bounds no solid: refused at once, as before.
TEST(TouchingSolids, OddCrowdedEdgeIsRefused) {
    TaggedMesh m = boxes({{{0, 0, 0}, {1, 1, 1}}, {{1, 1, 0}, {2, 2, 1}}}, true);
    m.tris.push_back({m.tris[0][0], m.tris[0][2], m.tris[0][1]});
    m.origin.push_back(0), m.faceIDs.push_back(0);
    const GeoMeshIn vm = view(m), vb = view(box({0, 0, 0}, {1, 1, 1}, 1));
    MeshOutPtr out;
    char err[256] = {};
    EXPECT_NE(geo_boolean(&vm, &vb, 0, out.receive(), err), 0);
    EXPECT_NE(std::string(err).find("not closed"), std::string::npos) << err;
}

// A checkerboard joined with its copy one cell along fills the cells between: the clean-up of
// that run once read past the end of its points looking for one that still had triangles.
TEST(TouchingSolids, CheckerboardJoinedWithItsNeighbourCells) {
    const TaggedMesh board = boxes(checkerboard(4), false);
    const Outcome r = boolean(board, moved(board, {1, 0, 0}), 0);
    EXPECT_EQ(problem(r.mesh), "");
    EXPECT_EQ(r.rank, ResultRank::sound);
    EXPECT_NEAR(meshVolume(r.mesh), 64, 1e-9);
}

// A copy turned by a tiny angle about a point off the solids' centres lies a hair off them: their
// faces cross at that angle, and the results are slivers thinner than the checks' one plane in
// places. Whatever such a boolean ranks, it is closed, and where it ranks sound its volumes add
// up as those of the solids they mean.
TEST(TouchingSolids, CopyTurnedByATinyAngleIsNeverSoundWithAWrongVolume) {
    const std::vector<std::pair<Vec3, Vec3>> alongAnEdge{{{0, 0, 0}, {1, 1, 1}}, {{1, 1, 0}, {2, 2, 1}}};
    for (const auto& cells : {alongAnEdge, checkerboard(2)})
        for (double angle : {1e-9, 1e-6}) {
            const TaggedMesh solids = boxes(cells, true);
            const Mat3 turn = rotation({0.31, -0.72, 0.62}, angle);
            const Vec3 pivot{1, 1, 0.5};
            TaggedMesh copy = transformed(solids, turn, pivot - turn * pivot);
            copy.origin.assign(copy.tris.size(), 1);
            const double volume = double(cells.size());
            Outcome r[3];
            for (int op = 0; op < 3; ++op) {
                r[op] = boolean(solids, copy, op);
                EXPECT_EQ(problem(r[op].mesh), "") << cells.size() << " " << angle << " " << op;
            }
            const double joined = meshVolume(r[0].mesh), cut = meshVolume(r[1].mesh), common = meshVolume(r[2].mesh);
            if (r[0].rank == ResultRank::sound && r[2].rank == ResultRank::sound) {
                EXPECT_NEAR(joined + common, 2 * volume, 1e-9) << cells.size() << " " << angle;
            }
            if (r[0].rank == ResultRank::sound && r[1].rank == ResultRank::sound) {
                EXPECT_NEAR(cut, joined - volume, 1e-9) << cells.size() << " " << angle;
            }
        }
}
