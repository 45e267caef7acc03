/*
 * Checks how a table of numbers becomes a solid of bars, a surface or columns. The first tests
 * work on the bar mesh itself: it must be closed, have the right volume, and carry face numbers
 * that agree with those the kernel recognises from the triangles. The later ones go from text
 * through the table reader to a finished body and compare volumes worked out by hand. The rest
 * cover the sharing of tables already read, the tables that are refused, and the estimates of
 * faces and time made without building.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <string>

#include "core/formula/BarMesh.h"
#include "core/formula/DataBodies.h"
#include "core/tests/Failure.h"
#include "kernel/core/Shape.h"
#include "kernel/modelling/FaceRecognition.h"
#include "kernel/modelling/MeshSolid.h"

using namespace TolvaCore;
using TolvaKernel::Plane;

namespace {

// Sets only the name, file and kind. Everything else keeps the defaults of DataBody, and some
// expected volumes below depend on those.
DataBody record(DataBody::Kind kind) {
    DataBody body;
    body.name = "data";
    body.file = "data.csv";
    body.kind = kind;
    return body;
}

double volume(const DataBody& body, const std::string& text) {
    return DataBodies::build(body, DataTable::read(text), Plane::xy())->volume();
}

std::string buildFailure(const DataBody& body, const std::string& text) {
    return failureMessage([&] { DataBodies::build(body, DataTable::read(text), Plane::xy()); });
}

// The mesh volume and whether every directed edge is matched by its reverse exactly once.
std::pair<double, bool> closedVolume(const IsoSurface::Mesh& m) {
    std::map<std::pair<uint32_t, uint32_t>, int> edges;
    double v = 0;
    for (size_t t = 0; t < m.triangles.size(); t += 3) {
        for (int e = 0; e < 3; ++e) ++edges[{m.triangles[t + e], m.triangles[t + (e + 1) % 3]}];
        // Each triangle adds the signed volume of the tetrahedron it forms with the origin. For a
        // closed mesh with its triangles facing outwards the parts beyond the body cancel,
        // wherever the origin lies.
        v += dot(m.vertices[m.triangles[t]], cross(m.vertices[m.triangles[t + 1]], m.vertices[m.triangles[t + 2]])) / 6;
    }
    bool closed = true;
    // An edge used twice in the same direction fails as well as one with no partner. An empty mesh
    // has no edges and passes as closed, with volume 0.
    for (const auto& [e, n] : edges) closed = closed && n == 1 && edges.count({e.second, e.first}) == 1;
    return {v, closed};
}

} // namespace

TEST(BarMesh, BoxesMergeRunsAndStayWatertight) {
    struct Case {
        std::vector<double> xs, ys, grid;
        size_t vertices, pieces; // vertices: 0 where not checked
        double volume;
    };
    // The grid lists heights row by row, with x running fastest; xs and ys are cell borders, so
    // there is one more of them than cells. In the diagonal case the two blocks touch along an
    // upright edge. Each keeps its own 8 vertices there, 16 in all, because a shared edge would
    // belong to four walls and fail the closed check.
    const Case cases[] = {
        {{0, 1}, {0, 2}, {3}, 8, 1, 6},
        {{0, 1, 2}, {0, 1}, {4, 4}, 0, 1, 8},
        {{0, 1, 2}, {0, 1}, {2, 5}, 0, 1, 7},
        {{0, 1, 2}, {0, 1, 2}, {1, 0, 0, 1}, 16, 2, 2}, // diagonal neighbours fall apart
        {{0, 1, 2, 3}, {0, 1, 2}, {5, 5, 5, 5, 9, 5}, 0, 1, 34},
        {{0, 1, 2}, {0, 1}, {0, 0}, 0, 0, 0},
    };
    for (const auto& c : cases) {
        const auto mesh = DataBodies::barMesh(c.xs, c.ys, c.grid).mesh;
        const auto [v, closed] = closedVolume(mesh);
        EXPECT_TRUE(closed) << c.grid.size();
        EXPECT_NEAR(v, c.volume, 1e-9);
        if (c.vertices > 0) {
            EXPECT_EQ(mesh.vertices.size(), c.vertices) << c.volume;
        }
        EXPECT_EQ(IsoSurface::compacted(mesh).size(), c.pieces) << c.volume;
    }
    // Equal neighbours share one top strip: no vertex of the mesh lies inside at height 4 between them.
    const auto pair = DataBodies::barMesh({0, 1, 2}, {0, 1}, {4, 4}).mesh;
    for (size_t t = 0; t < pair.triangles.size(); t += 3) {
        const auto a = pair.vertices[pair.triangles[t]], b = pair.vertices[pair.triangles[t + 1]],
                   c = pair.vertices[pair.triangles[t + 2]];
        // Such a triangle would lie in the wall between the two cells, which must vanish when they
        // merge.
        const bool innerWall = a.x == 1 && b.x == 1 && c.x == 1;
        EXPECT_FALSE(innerWall);
    }
}

TEST(BarMesh, KnownFacesAreTheRecognisedFaces) {
    // Heights from a few levels, so equal tops, overlapping walls and diagonal contacts abound.
    std::mt19937 random(7);
    // Two fixed grids come first: a checkerboard whose blocks touch only at corners, and four
    // equal cells that merge into one block.
    std::vector<std::array<std::vector<double>, 3>> grids{{{{0, 1, 2, 3}, {0, 1, 2}, {2, 0, 2, 0, 2, 0}}},
                                                          {{{0, 1, 2}, {0, 1, 2}, {1, 1, 1, 1}}}};
    for (int k = 0; k < 40; ++k) {
        std::array<std::vector<double>, 3> g;
        for (auto* axis : {&g[0], &g[1]}) {
            axis->push_back(0);
            // One to six cells per axis, each 0.5, 1.5 or 2.5 wide.
            for (int n = 1 + int(random() % 6); n > 0; --n) axis->push_back(axis->back() + 0.5 + double(random() % 3));
        }
        for (size_t c = 0; c < (g[0].size() - 1) * (g[1].size() - 1); ++c) g[2].push_back(double(random() % 4));
        grids.push_back(g);
    }
    const Plane tilted = Plane::make({5, -3, 2}, normalize(TolvaKernel::Vec3{1, 2, 3}), {1, 0, 0});
    for (const auto& [xs, ys, grid] : grids) {
        auto bars = DataBodies::barMesh(xs, ys, grid);
        // A grid of zeros gives no mesh, so there is nothing to compare.
        if (bars.mesh.triangles.empty()) continue;
        TolvaKernel::Body body;
        body.points = bars.mesh.vertices;
        body.tris = bars.mesh.triangles;
        EXPECT_TRUE(TolvaKernel::planeFaces(body, bars.faceOfTriangle)) << grid.size();
        for (const bool tilt : {false, true}) {
            if (tilt)
                for (auto& v : bars.mesh.vertices) v = tilted.point({v.x, v.y}) + tilted.normal * v.z;
            const auto& m = bars.mesh;
            // Handing over the known faces must give the very same body as letting the kernel find
            // them.
            EXPECT_EQ(TolvaKernel::Kernel::solid(m.vertices, m.triangles, bars.faceOfTriangle)->body(),
                      TolvaKernel::Kernel::solid(m.vertices, m.triangles)->body())
                << grid.size() << (tilt ? " tilted" : "");
        }
    }
}

TEST(DataBodies, BuildsBarsSurfacesAndColumns) {
    // Fits cells of 5, a height of 30, a gap of 0.5 and a base 2 thick: bars of 10, 20 and 30 on
    // 4.5 × 4.5 make 1215, and the base of 15 × 5 × 2 adds 150.
    EXPECT_NEAR(volume(record(DataBody::Kind::bars), "1,2,3"), 1365, 1e-6);
    // The four values are corners of a single 5 × 5 cell. Their heights 7.5, 15, 22.5 and 30
    // average 18.75, which makes 468.75, and the base adds 50.
    EXPECT_NEAR(volume(record(DataBody::Kind::surface), "1,2\n3,4"), 518.75, 1e-6);
    EXPECT_NEAR(volume(record(DataBody::Kind::columns), "0,0,1\n10,0,2"), 1380, 20);

    auto touching = record(DataBody::Kind::bars);
    touching.gap = 0;
    touching.base = 0;
    // Values 0 and 5: one block 5 × 5 × 30.
    EXPECT_NEAR(volume(touching, "0,5"), 750, 1e-6);
    auto apart = record(DataBody::Kind::bars);
    apart.base = 0;
    apart.gap = 100; // limited to 0.9 of the cell
    const auto shape = DataBodies::build(apart, DataTable::read("1,2"), Plane::xy());
    EXPECT_EQ(shape->solidCount(), 2);
    // A gap of 4.5 leaves 0.5 of each cell; the bars stand 15 and 30 high. Without a base nothing
    // joins them, hence two solids.
    EXPECT_NEAR(shape->volume(), 0.5 * 0.5 * 45, 1e-6);

    // Log scale: 1, 2, 3 against log10(4).
    auto logBars = touching;
    logBars.logScale = true;
    EXPECT_NEAR(volume(logBars, "3"), 25 * 30, 1e-6);
    // A value v is drawn as log10(1 + v), so 1 stands at exactly half the height of 3.
    EXPECT_NEAR(volume(logBars, "1,3"), 25 * 30 * (1 + std::log10(2.0) / std::log10(4.0)), 1e-6);
    // −1 and 1 span the height; a missing cell counted as 0 stands at half of it.
    auto zeros = touching;
    zeros.missing = DataBody::Missing::zero;
    EXPECT_NEAR(volume(zeros, "-1,1,"), 25 * (0 + 30 + 15), 1e-6);
}

TEST(DataBodies, AFileIsReadOnceAndATableLargerThanAnyBodyIsRefused) {
    const std::string text = "1,2\n3,4";
    const std::vector<uint8_t> bytes(text.begin(), text.end());
    const auto table = DataBodies::table("once.csv", bytes);
    EXPECT_EQ(table->rows, DataTable::read(text).rows);
    EXPECT_EQ(DataBodies::table("once.csv", bytes), table); // shared, not read again
    auto changed = bytes;
    changed[0] = '5';
    // The same name with other bytes must be read anew, so the name alone does not pick the shared
    // table.
    EXPECT_EQ(DataBodies::table("once.csv", changed)->rows.front().front(), 5);

    // 1001 rows of 1000 ones: more cells than a surface, the largest body, takes.
    std::string row = "1";
    for (int c = 1; c < 1000; ++c) row += ",1";
    std::string big;
    for (int r = 0; r < 1001; ++r) big += row + "\n";
    EXPECT_EQ(failureMessage([&] {
                  DataBodies::table("big.csv", {big.begin(), big.end()});
              }),
              "The table has more than 1000000 cells, too many to build a body from.");
}

TEST(DataBodies, RefusesTablesItCannotBuild) {
    std::string big;
    // The replace swaps the whole string for 500 commas and a 1, which is 501 cells. Times 500
    // rows that makes 250500, just over the limit.
    for (int r = 0; r < 500; ++r) big += std::string(1001, '1').replace(0, 1001, std::string(500, ',') + "1") + "\n";
    EXPECT_EQ(buildFailure(record(DataBody::Kind::bars), big),
              "That is 250500 cells; 250 000 at most. Use Surface, or a smaller table.");
    // A ragged table claims rows × longest row; surfaces are capped before anything is allocated.
    std::string ragged = std::string(1000, ',') + "1\n";
    for (int r = 0; r < 999; ++r) ragged += "1\n";
    EXPECT_EQ(buildFailure(record(DataBody::Kind::surface), ragged),
              "That is 1001000 cells; 1 000 000 at most for a surface. Use a smaller table.");
    EXPECT_EQ(buildFailure(record(DataBody::Kind::surface), "1,2,3,4,5"),
              "A surface needs at least 2 rows and 2 columns.");
    auto bare = record(DataBody::Kind::bars);
    bare.base = 0;
    EXPECT_EQ(buildFailure(bare, "0,0\n0,"), "Every value is 0 or missing.");
    // The refusal must hold with touching bars as well as with bars set apart.
    bare.gap = 0;
    EXPECT_EQ(buildFailure(bare, "0,0\n0,"), "Every value is 0 or missing.");
    EXPECT_EQ(buildFailure(record(DataBody::Kind::columns), "1,2\n3,,4"),
              "Columns need rows of three numbers: x, y, value.");
    // The base is left at its default here: columns that are all 0 are refused even so.
    EXPECT_EQ(buildFailure(record(DataBody::Kind::columns), "1,2,0\n3,4,0"), "Every value is 0 or missing.");
}

TEST(DataBodies, EstimatesCountFacesOnTheBarGrid) {
    const DataTable table = DataTable::read("1,2\n3,,4\n5");
    // The longest row sets the width, so this table counts as 3 × 3 = 9 cells although it holds
    // five numbers.
    EXPECT_DOUBLE_EQ(DataBodies::estimate(record(DataBody::Kind::surface), table).seconds, 9 * 8e-6 + 0.2);
    // A surface's faces are the triangles it is built of.
    for (const char* text : {"1,2\n3,,4\n5", "1,2,3,4,5\n6,7,8,9,10", "1,2\n3,4\n5,6\n7,8\n9,10\n11,12"}) {
        const DataTable surfaceTable = DataTable::read(text);
        const auto surface = record(DataBody::Kind::surface);
        EXPECT_EQ(DataBodies::estimate(surface, surfaceTable).faces,
                  std::int64_t(DataBodies::build(surface, surfaceTable, Plane::xy())->body().triangleCount()))
            << text;
    }
    // Estimating does not check the rows: this table lacks the three numbers per row that building
    // columns asks for.
    EXPECT_EQ(DataBodies::estimate(record(DataBody::Kind::columns), table).faces, 9);
    auto touching = record(DataBody::Kind::bars);
    touching.gap = 0;
    touching.base = 0;
    // One cell: one run and four walls, F = 20.
    const auto one = DataBodies::estimate(touching, DataTable::read("1"));
    EXPECT_EQ(one.faces, 3);
    EXPECT_DOUBLE_EQ(one.seconds, 20 * 3e-6 + 0.1);
}
