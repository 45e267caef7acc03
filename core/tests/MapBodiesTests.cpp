/*
 * Builds map bodies from generated, contour, picture and elevation-grid sources and checks the
 * solids against sizes worked out by hand. The helpers set up a map and make its files in memory;
 * `build` takes the map, the files, a plane and an optional profile, and gives a shape with notes
 * or fails with a message, which `failureMessage` captures. Outline tracing, solids over known
 * cells and globe grid sizes are also called directly on tiny grids. Several tests change one map
 * step by step, so each later check depends on the settings left by the earlier ones.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>

#include "core/maps/MapBodies.h"
#include "core/maps/MapBodiesInternal.h"
#include "core/maps/MapDataRegions.h"
#include "kernel/core/Segment.h"
#include "kernel/modelling/PlanarFace.h"

#include "Failure.h"
#include "MapFileFixtures.h"

using namespace TolvaCore;
using namespace TolvaCore::MapBodies;
using TolvaKernel::Plane;
using TolvaKernel::ShapeRef;
using TolvaKernel::Vec2;
using TolvaKernel::Vec3;

namespace {

MapFileFixtures::Bytes text(const std::string& s) { return {s.begin(), s.end()}; }

/// A generated landscape `width` × `depth` on a coarse grid.
MapImport landscape(double width, double depth, SurfaceBodyMode body = {}) {
    // The width goes in here and the depth is set after it, so a test can ask for a map that is
    // not square. The spacing of 2 keeps the grid small and also sets how closely cut edges can be
    // checked.
    auto map = MapImport::generated(3, width);
    map.depth = depth;
    map.spacing = 2;
    map.body = body;
    return map;
}

// Leaves the width, height and body at their defaults. The expected sizes below rely on these: 100
// wide, 10 of relief, and a base of 2.
MapImport contourMap(bool terraces) {
    auto map = MapImport::make("Rings", {MapImport::Source::Contours{"rings.svg"}}, {MapImport::Values::Data{}});
    map.terraces = terraces;
    return map;
}

/// Two concentric circles 80 units across the outer one.
const Attachments rings{{"rings.svg", text("<svg xmlns='http://www.w3.org/2000/svg' width='100' height='100'>"
                                           "<circle cx='50' cy='50' r='40'/><circle cx='50' cy='50' r='20'/></svg>")}};

/// An elevation grid: geographic when the cells are under a degree.
MapFileFixtures::Bytes asc(int columns, int rows, double cell, double x, double y, const std::vector<double>& values) {
    // The header gives the lower left corner, while the values that follow run from the north row
    // down, as the format has it. A caller who wants a high south row must therefore put it last.
    std::string s = "ncols " + std::to_string(columns) + "\nnrows " + std::to_string(rows) + "\ncellsize " +
                    std::to_string(cell) + "\nxllcorner " + std::to_string(x) + "\nyllcorner " + std::to_string(y) +
                    "\n";
    // The values repeat until the grid is full: {5} makes a flat grid, and 80 values on 40 columns
    // make two rows that alternate downwards. The list must not be empty, since its size is the
    // divisor.
    for (size_t k = 0; k < size_t(columns) * size_t(rows); ++k) s += std::to_string(values[k % values.size()]) + " ";
    return text(s);
}

// The file is only named here; whether it exists matters when the map is built, so a test may name
// one that is missing. A wall of 0 means a solid globe.
MapImport globeMap(const std::string& file, double radius, double wall = 0) {
    auto map = MapImport::make("Globe", {MapImport::Source::File{file}}, {MapImport::Values::Data{}});
    map.body = {SurfaceBodyMode::Globe{radius, wall}};
    map.spacing = 2;
    return map;
}

// Lies in the XY plane, the same plane the tests pass to `build`, so that it can serve as the
// profile or face that trims a map.
ShapeRef disc(Vec2 centre, double radius) {
    return TolvaKernel::Kernel::face(Plane::xy(), {{TolvaKernel::Segment::circle(centre, radius)}});
}

std::vector<bool> flags(const std::vector<std::string>& rows) {
    // Rows given top first, as drawn; row 0 of the grid is the last one.
    std::vector<bool> known;
    // Gives the order the grid functions expect: the bottom row first and x rising within it, so
    // point (x, y) is at y × nx + x. All rows must have the same length, because callers take nx
    // from the first one.
    for (auto row = rows.rbegin(); row != rows.rend(); ++row)
        for (char c : *row) known.push_back(c == '#');
    return known;
}

// The absolute value makes the direction of the loop irrelevant, so a hole counts as a positive
// area like an outer border. The modulo joins the last point to the first.
double shoelace(const std::vector<Vec2>& loop) {
    double twice = 0;
    for (size_t k = 0; k < loop.size(); ++k)
        twice += loop[k].x * loop[(k + 1) % loop.size()].y - loop[(k + 1) % loop.size()].x * loop[k].y;
    return std::fabs(twice) / 2;
}

} // namespace

TEST(MapBodies, GlobesNeverPrepareAFlatField) {
    // A width of 0 and a profile outline without a profile would fail a flat map.
    auto map = landscape(0, 0, {SurfaceBodyMode::Globe{20, 0}});
    map.shape = {MapImport::Outline::Profile{}};
    map.spacing = 4;
    const Built b = build(map, {}, Plane::xy(), nullptr);
    EXPECT_EQ(b.shape->solidCount(), 1);
    EXPECT_TRUE(b.notes.empty());
    // The allowance is wide because the relief moves the surface away from the plain radius.
    EXPECT_NEAR(b.shape->bounds().min.z, -20, 2.5);
}

TEST(MapBodies, ReliefOnABase) {
    const Built b = build(MapImport::generated(7, 120), {}, Plane::xy(), nullptr);
    const auto box = b.shape->bounds();
    EXPECT_EQ(b.shape->solidCount(), 1);
    EXPECT_NEAR(box.min.x, -60, 1e-6);
    EXPECT_NEAR(box.max.x, 60, 1e-6);
    EXPECT_NEAR(box.min.y, -60, 1e-6);
    EXPECT_NEAR(box.max.y, 60, 1e-6);
    EXPECT_NEAR(box.min.z, 0, 1e-6);
    EXPECT_NEAR(box.max.z, 14, 0.03);
    EXPECT_TRUE(b.notes.empty());
}

// The shorter side, 60, sets the radius to 30. Around the centre (10, 5) this gives x from -20 to
// 40 and y from -25 to 35.
TEST(MapBodies, CircleOutlineIsTheLargestCentredDisc) {
    auto map = landscape(100, 60);
    map.position = {10, 5};
    map.shape = {MapImport::Outline::Circle{}};
    const auto box = build(map, {}, Plane::xy(), nullptr).shape->bounds();
    EXPECT_NEAR(box.min.x, -20, 0.05);
    EXPECT_NEAR(box.max.x, 40, 0.05);
    EXPECT_NEAR(box.min.y, -25, 0.05);
    EXPECT_NEAR(box.max.y, 35, 0.05);
}

TEST(MapBodies, OutlinesThatCutNothing) {
    // The maps below are 40 square around the origin and reach only to 20, so a disc at x = 200
    // misses them entirely.
    const ShapeRef beside = disc({200, 0}, 10);
    struct Case {
        MapImport::Outline shape;
        SurfaceBodyMode body;
        ShapeRef profile;
        std::string message;
    };
    const std::string noOverlap = "The outline does not overlap the body.";
    const Case cases[] = {
        {{MapImport::Outline::Profile{}}, {}, beside, noOverlap},
        {{MapImport::Outline::Face{}}, {SurfaceBodyMode::Thickness{1}}, beside, noOverlap},
        // An open surface has no solid to keep after any cut.
        {{MapImport::Outline::Circle{}}, {SurfaceBodyMode::Inside{}}, nullptr, noOverlap},
        {{MapImport::Outline::Profile{}}, {}, nullptr, "Click a closed profile of a sketch in the map's plane."},
        {{MapImport::Outline::Face{}},
         {},
         nullptr,
         "The map is not on a body's face. Pick a face in On, or choose another shape."},
    };
    for (const Case& c : cases) {
        auto map = landscape(40, 40, c.body);
        map.shape = c.shape;
        EXPECT_EQ(failureMessage([&] { build(map, {}, Plane::xy(), c.profile); }), c.message) << c.message;
    }
}

// Unlike a solid, an open surface that the outline misses is no failure: the result is an empty
// shape that still carries the warning.
TEST(MapBodies, SurfacesAreCutAndWarned) {
    auto map = landscape(40, 40, {SurfaceBodyMode::Surface{}});
    map.shape = {MapImport::Outline::Profile{}};
    const std::string warning = "A surface has no volume and cannot be printed. Use it to cut, or give it a thickness.";
    const Built missed = build(map, {}, Plane::xy(), disc({200, 0}, 10));
    EXPECT_EQ(missed.notes, std::vector<std::string>{warning});
    EXPECT_NEAR(missed.shape->area(), 0, 1e-9);
    const Built inside = build(map, {}, Plane::xy(), disc({0, 0}, 10));
    EXPECT_EQ(inside.notes, std::vector<std::string>{warning});
    EXPECT_GT(inside.shape->area(), 0);
    // The allowance is one grid step, 2, whereas the trimmed solids in the other tests are held to
    // 0.05.
    EXPECT_NEAR(inside.shape->bounds().max.x, 10, 2);
    map.body = {SurfaceBodyMode::Inside{}};
    map.shape = {MapImport::Outline::Rectangle{}};
    EXPECT_TRUE(build(map, {}, Plane::xy(), nullptr).notes.empty());
}

TEST(MapBodies, TerracesStackTheContourLevels) {
    // The drawing (the outer ring's square) is as wide as the map: rings of radius 50 and 25 at
    // half and full height on a 100 square block.
    const auto volume = [](double relief, double base) {
        // The block's base plus two discs, each half the relief thick. The drawing's 80 units
        // become 100, so the radii 40 and 20 grow to 50 and 25. With a relief of 10 and a base of
        // 2 this is 20000 + 49087, about 69087.
        return 100 * 100 * base + std::numbers::pi * (50 * 50 + 25 * 25) * relief / 2;
    };
    auto map = contourMap(true);
    const Built b = build(map, rings, Plane::xy(), nullptr);
    EXPECT_TRUE(b.notes.empty());
    EXPECT_NEAR(b.shape->bounds().max.z, 12, 1e-6);
    EXPECT_NEAR(b.shape->volume(), volume(10, 2), volume(10, 2) * 0.005);
    // Real heights mean nothing to a drawing: 10 mm; other bodies stand on 2 mm.
    map.height = {MapImport::Height::Exaggeration{3}};
    map.body = {SurfaceBodyMode::Thickness{1}};
    EXPECT_NEAR(build(map, rings, Plane::xy(), nullptr).shape->bounds().max.z, 12, 1e-6);
    // A base of 0 still leaves 0.01 beneath the 10 of relief, hence a top at 10.01.
    map.body = {SurfaceBodyMode::Solid{0}};
    EXPECT_NEAR(build(map, rings, Plane::xy(), nullptr).shape->bounds().max.z, 10.01, 1e-6);
    // A profile trims the block.
    const auto trimmed = build(map, rings, Plane::xy(), disc({0, 0}, 30)).shape->bounds();
    EXPECT_NEAR(trimmed.max.x, 30, 0.05);
    map.width = std::numeric_limits<double>::infinity();
    EXPECT_EQ(failureMessage([&] { build(map, rings, Plane::xy(), nullptr); }),
              "The width and the grid spacing must be more than 0.");
    // The width must be valid again, or the check on it would fail first and the levels would
    // never be reached. Neither level, 0 nor -5, is above 0.
    map.width = 100;
    map.contourLevels = {{0, 0}, {1, -5}};
    EXPECT_EQ(failureMessage([&] { build(map, rings, Plane::xy(), nullptr); }), "The contours need heights above 0.");
}

// The same rings reach the same top of 12 as the terraces, but through a sampled grid, so the
// height is checked less tightly.
TEST(MapBodies, ContoursWithoutTerracesMakeASmoothRelief) {
    auto map = contourMap(false);
    map.spacing = 1;
    const Built b = build(map, rings, Plane::xy(), nullptr);
    EXPECT_EQ(b.shape->solidCount(), 1);
    EXPECT_NEAR(b.shape->bounds().max.z, 12, 0.05);
}

TEST(MapBodies, DataOutlineFollowsTheOpaquePart) {
    // Opaque on the left half only.
    const int w = 40, h = 20;
    MapFileFixtures::Bytes samples;
    // Two channels for each pixel, grey then alpha. The grey rises by 6 a column to 234, which
    // still fits a byte, so the relief is not flat.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) samples.insert(samples.end(), {uint8_t(x * 6), uint8_t(x < w / 2 ? 255 : 0)});
    const Attachments files{{"half.png", MapFileFixtures::png(w, h, 2, samples)}};
    auto map = MapImport::make("Half", {MapImport::Source::File{"half.png"}}, {MapImport::Values::Grey{false}});
    // One unit for each pixel, so the opaque half runs from x = -20 to 0. The right border falls
    // between an opaque and a clear column, hence the wider allowance there.
    map.width = 40;
    map.shape = {MapImport::Outline::Data{}};
    for (const SurfaceBodyMode& body :
         {SurfaceBodyMode{SurfaceBodyMode::Solid{2}}, SurfaceBodyMode{SurfaceBodyMode::Thickness{1}}}) {
        map.body = body;
        const auto box = build(map, files, Plane::xy(), nullptr).shape->bounds();
        EXPECT_NEAR(box.min.x, -20, 0.5) << title(body);
        EXPECT_NEAR(box.max.x, 0, 1.1) << title(body);
    }
}

TEST(MapDataRegions, BorderLoops) {
    struct Case {
        std::vector<std::string> rows;
        std::vector<double> areas;
    };
    const Case cases[] = {
        // Half a cell outside, corners cut: 3 × 3 less four half-cell triangles.
        {{"###", "###", "###"}, {8.5}},
        // A lone point's diamond is under four cells.
        {{"...", ".#.", "..."}, {}},
        // Touching only at a corner: two loops, never one.
        {{"####....", "####....", "####....", "####....", "....####", "....####", "....####", "....####"},
         {15.5, 15.5}},
        // A hole gives a second loop.
        {{"#######", "#######", "##...##", "##...##", "##...##", "#######", "#######"}, {48.5, 8.5}},
    };
    for (const Case& c : cases) {
        const int nx = int(c.rows[0].size()), ny = int(c.rows.size());
        const auto loops = dataOutlines(flags(c.rows), nx, ny, {1, 1}, {0, 0});
        std::vector<double> areas;
        for (const auto& loop : loops) areas.push_back(shoelace(loop));
        // Sorting through reverse iterators puts the largest area first, so the expected lists do
        // not depend on the order in which loops are found. The areas are sums of eighths, which a
        // double holds exactly, so they can be compared without a tolerance.
        std::sort(areas.rbegin(), areas.rend());
        EXPECT_EQ(areas, c.areas) << c.rows[0];
    }
    // Unequal cells and a shifted origin show that each axis has its own scale. The points lie at
    // x = 10, 12, 14 and y = 0, 1, 2; half a cell more on each side gives 9 to 15 and -0.5 to 2.5.
    // The eight points are the four sides with their corners cut.
    const auto full = dataOutlines(flags({"###", "###", "###"}), 3, 3, {2, 1}, {10, 0});
    ASSERT_EQ(full.size(), 1u);
    EXPECT_EQ(full[0].size(), 8u);
    for (const Vec2& p : full[0]) {
        EXPECT_TRUE(p.x >= 9 && p.x <= 15) << p.x;
        EXPECT_TRUE(p.y >= -0.5 && p.y <= 2.5) << p.y;
    }
}

TEST(MapDataRegions, SolidsOverKnownCells) {
    const auto solid = [](const std::vector<std::string>& rows, double height = 1) {
        const int nx = int(rows[0].size()), ny = int(rows.size());
        // Each point stands at its height plus the base of 2, so the default height of 1 gives a
        // top at 3. The grid is centred on the origin.
        return solidWhereKnown(std::vector<double>(size_t(nx) * size_t(ny), height), nx, ny, flags(rows), Plane::xy(),
                               {1, 1}, 2, {0, 0});
    };
    // Four points enclose one 1 × 1 cell, so the volume is 1 × 3. The solid ends at its outer
    // points, without the half cell that the outlines add.
    const ShapeRef box = solid({"##", "##"});
    EXPECT_NEAR(box->volume(), 3, 1e-9);
    EXPECT_EQ(box->bounds(), (TolvaKernel::Shape::Bounds{{-0.5, -0.5, 0}, {0.5, 0.5, 3}}));
    // A single row of known points encloses no cell, so nothing can be built from it.
    EXPECT_EQ(failureMessage([&] { solid({"....", "####", "...."}); }), "The map has no data in this area.");
    // Two regions alike give two solids; a crumb beside a large region is dropped.
    EXPECT_EQ(solid({"###.###", "###.###", "###.###"})->solidCount(), 2);
    // A block of 12 × 12 points, then four more columns in which only rows 2 and 3 keep their
    // "##": one cell beside 121.
    std::vector<std::string> large(12, std::string(12, '#'));
    for (auto& row : large) row += "..##";
    large[0].replace(12, 4, "....");
    large[1].replace(12, 4, "....");
    for (size_t r = 4; r < large.size(); ++r) large[r].replace(12, 4, "....");
    const ShapeRef kept = solid(large);
    EXPECT_EQ(kept->solidCount(), 1);
    // Sixteen columns centred on the origin start at -7.5, so column 11 lies at 3.5. Had the crumb
    // stayed, the edge would be at 7.5.
    EXPECT_NEAR(kept->bounds().max.x, 11 - 7.5, 1e-9);
    // Heights that are not finite stand at the base.
    auto heights = std::vector<double>(4, 1);
    // This corner drops to the base, 2, while the others stand at 3. Both triangles of the cell
    // meet there, each with a volume of 1/2 × (3 + 3 + 2) / 3, which makes 8/3 together.
    heights[3] = std::numeric_limits<double>::quiet_NaN();
    EXPECT_NEAR(solidWhereKnown(heights, 2, 2, std::vector<bool>(4, true), Plane::xy(), {1, 1}, 2, {0, 0})->volume(),
                8.0 / 3, 1e-9);
}

TEST(MapGlobe, GridSizes) {
    struct Case {
        double radius, spacing;
        int nx, ny;
        std::vector<std::string> notes;
    };
    // The columns are the equator's length over the spacing and the rows half of that, rounded
    // down: 2π × 50 / 1 gives 314 and 157. A coarse spacing still gets 16 × 8, and a fine one is
    // cut to just under a million points with a note.
    const Case cases[] = {
        {50, 1, 314, 157, {}},
        {5, 10, 16, 8, {}},
        {5000, 0.1, 1414, 707, {"The grid was reduced to 1414 \u00d7 707 points."}},
    };
    for (const Case& c : cases) {
        const auto g = globeGrid(c.radius, c.spacing);
        EXPECT_EQ(g.nx, c.nx) << c.radius;
        EXPECT_EQ(g.ny, c.ny) << c.radius;
        EXPECT_EQ(g.notes, c.notes) << c.radius;
    }
}

TEST(MapGlobe, ContourGroundLeftBeforeItSettledIsNoted) {
    auto map = contourMap(false);
    map.body = {SurfaceBodyMode::Globe{50, 0}};
    map.spacing = 0.4;
    // The same globe with ordinary heights settles, so the note in the next build comes from the
    // changed interval alone and not from the size of the grid.
    EXPECT_TRUE(build(map, rings, Plane::xy(), nullptr).notes.empty());
    // Heights below 0 settle slowly; the sweeps of a grid of 785 × 392 points are bounded.
    map.contourInterval = -1000;
    EXPECT_EQ(build(map, rings, Plane::xy(), nullptr).notes,
              (std::vector<std::string>{"The ground between the contour lines was left before it settled, so it may "
                                        "be uneven."}));
}

TEST(MapGlobe, Failures) {
    const Attachments files{{"photo.png", MapFileFixtures::png(4, 2, 1, {0, 50, 100, 150, 200, 250, 30, 60})},
                            {"flat.asc", asc(4, 2, 1, 0, 0, {5})}};
    auto picture = globeMap("photo.png", 50);
    picture.height = {MapImport::Height::Exaggeration{20}};
    struct Case {
        MapImport map;
        std::string message;
    };
    const std::string radius = "The globe's radius must be more than 0.";
    // The bad radii name a missing file on purpose: getting the radius message shows that the
    // radius is checked before the file is looked up. The picture fails on its height setting,
    // because grey values are not heights in metres.
    const Case cases[] = {
        {globeMap("missing.png", 0), radius},
        {globeMap("missing.png", -1), radius},
        {globeMap("missing.png", std::numeric_limits<double>::quiet_NaN()), radius},
        {globeMap("missing.png", std::numeric_limits<double>::infinity()), radius},
        {globeMap("missing.png", 50), "The map file \u201cmissing.png\u201d is missing from the project."},
        {globeMap("flat.asc", 50),
         "All values are the same, so the relief is flat. Check the value mode or the legend."},
        {picture, "Exaggeration needs real heights. Use a height range."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(failureMessage([&] { build(c.map, files, Plane::xy(), nullptr); }), c.message) << c.message;
}

TEST(MapGlobe, WholeWorldClosesAtThePoles) {
    // Rows at sea level and at Everest's height, in metres, on a grid that is not geographic: the
    // whole world, the north row at sea level and the south row high.
    std::vector<double> rows(80, 0);
    // The first 40 values are a row at 0 and the next 40 a row at 8848. Repeated over 20 rows,
    // they leave the first, northern row low and the last, southern row high.
    std::fill(rows.begin() + 40, rows.end(), 8848);
    const Attachments files{{"world.asc", asc(40, 20, 1, 0, 0, rows)}};
    auto map = globeMap("world.asc", 50);
    map.height = {MapImport::Height::Exaggeration{20}};
    const Built b = build(map, files, Plane::xy(), nullptr);
    EXPECT_TRUE(b.notes.empty());
    EXPECT_EQ(b.shape->solidCount(), 1);
    // The height as a share of the Earth's radius, both in metres, scaled to a globe of radius 50
    // and exaggerated 20 times: about 1.387.
    const double lift = 50 * 20 * 8848 / 6378137.0;
    EXPECT_NEAR(lift, 1.387, 0.001);
    const auto box = b.shape->bounds();
    EXPECT_LE(box.max.x, 50 + lift + 1e-9);
    EXPECT_GT(box.max.x, 50 + lift / 2);
    // The poles sit at the mean distance of their rows.
    EXPECT_NEAR(box.max.z, 50, 1e-9);
    // Each pole follows its own row: the north stays at 50, while the south is lifted to about
    // -51.387.
    EXPECT_NEAR(box.min.z, -50 - lift, 1e-9);

    // A wall inside the radius hollows it; none, or one past the centre, leaves it solid.
    const double solid = b.shape->volume();
    for (double wall : {0.0, 60.0}) {
        auto walled = globeMap("world.asc", 50, wall);
        // `globeMap` starts from the default height, so the exaggeration has to be copied for the
        // volumes to be comparable.
        walled.height = map.height;
        EXPECT_NEAR(build(walled, files, Plane::xy(), nullptr).shape->volume(), solid, 1e-6) << wall;
    }
    // The cavity is a plain sphere of radius 50 - 2 = 48 that does not follow the relief. The 1%
    // allows for both surfaces being made of facets.
    auto shell = globeMap("world.asc", 50, 2);
    shell.height = map.height;
    EXPECT_NEAR(build(shell, files, Plane::xy(), nullptr).shape->volume(),
                solid - 4.0 / 3 * std::numbers::pi * 48 * 48 * 48, solid * 0.01);
}

TEST(MapGlobe, PartOfTheWorldIsConedToTheCentre) {
    // 10° × 5° of longitude and latitude.
    const Attachments files{{"region.asc", asc(20, 10, 0.5, 0, 40, {100, 300, 200})}};
    auto map = globeMap("region.asc", 50);
    // Moves the globe's centre to (5, 5, 0). The region lies north of the equator between
    // longitudes 0° and 10°, so it extends from the centre only towards positive x, y and z, and
    // the centre is the box's lowest corner.
    map.position = {5, 5};
    const Built b = build(map, files, Plane::xy(), nullptr);
    EXPECT_EQ(b.notes, std::vector<std::string>{"The map does not cover the whole globe (360\u00b0 \u00d7 180\u00b0). "
                                                "Only a part of the globe is made."});
    EXPECT_EQ(b.shape->solidCount(), 1);
    EXPECT_GT(b.shape->volume(), 0);
    // The cone reaches the centre.
    const auto box = b.shape->bounds();
    EXPECT_NEAR(box.min.x, 5, 1e-9);
    EXPECT_NEAR(box.min.y, 5, 1e-9);
    EXPECT_NEAR(box.min.z, 0, 1e-9);
}

// One row of pixels has no second row to span a surface with, so a closed solid here depends on
// the grid being given at least two.
TEST(MapGlobe, PictureOnePixelHighStillMakesTwoRows) {
    MapFileFixtures::Bytes grey;
    for (int x = 0; x < 20; ++x) grey.push_back(uint8_t(x * 10));
    const Attachments strip{{"strip.png", MapFileFixtures::png(20, 1, 1, grey)}};
    auto map = globeMap("strip.png", 50);
    map.values = {MapImport::Values::Grey{false}};
    EXPECT_EQ(build(map, strip, Plane::xy(), nullptr).shape->solidCount(), 1);
}
