/*
 * Runs the print check on solids and hand-made triangles and compares its findings with known
 * thicknesses, gaps, ceilings and steps. An analysis spreads samples over the triangles, measures
 * from them along rays, looks at flat faces for bridges, and gathers the resulting issues into
 * spots. The PrintCheck tests mostly judge whole reports, with a few calling the grouping into
 * spots directly. The PrintCheckGeometry tests take the pieces underneath one at a time: triangle
 * sets, the tree that answers ray queries, mesh faces, inscribed circles and face points. The
 * settings are shared and constant, so no test depends on another.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <cmath>
#include <limits>
#include <set>

#include "core/print/PrintCheck.h"
#include "core/print/PrintCheckInternal.h"

#include "PrintShapes.h"

using namespace TolvaCore;
using PrintCheck::CheckedBody;
using PrintShapes::box;
using PrintShapes::id;
using PrintShapes::meshOf;
using PrintShapes::triangleMesh;
using TolvaKernel::Vec3;
using Kind = PrintIssue::Kind;

namespace {

// Nozzle 0.4 and layer 0.2. The thicknesses, gaps and step heights below are chosen around these
// two numbers, so changing them moves the expected kinds.
const PrintSettings settings = PrintSettings::make(0.4, 0.2);
// At a spacing of 0.6 this covers 160000 * 0.36 = 57600 of surface, more than the solids checked
// with it have, so the budget does not widen their spacing.
constexpr int budget = 160000;

CheckedBody checked(int n, const TolvaKernel::ShapeRef& shape) { return {id(n), meshOf(*shape)}; }

// Passes no shapes, so flat faces can be read from the display mesh alone. A test that needs the
// shape calls analyze itself.
PrintReport check(const std::vector<CheckedBody>& bodies, const PrintSettings& with = settings) {
    return PrintCheck::analyze(bodies, {}, with, budget);
}

// Drops how often a kind occurs. Comparing with an exact set also proves that no other kind was
// reported.
std::set<Kind> kinds(const PrintReport& report) {
    std::set<Kind> found;
    for (const auto& issue : report.issues) found.insert(issue.kind);
    return found;
}

} // namespace

TEST(PrintCheck, NothingToCheckGivesTheEmptyReport) {
    const auto plate = checked(1, box({}, {20, 20, 2}));
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    // Builds settings with one bad number at a time; the bridge is set afterwards because make
    // takes just the nozzle and the layer.
    const auto with = [](double nozzle, double layer, double bridge = 10) {
        PrintSettings s = PrintSettings::make(nozzle, layer);
        s.bridge = bridge;
        return s;
    };
    struct Case {
        const char* name;
        std::vector<CheckedBody> bodies;
        PrintSettings settings;
    } cases[] = {
        {"no bodies", {}, settings},
        {"degenerate triangles", {{id(1), triangleMesh({{Vec3{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}})}}, settings},
        {"NaN nozzle", {plate}, with(nan, 0.2)},
        {"zero nozzle", {plate}, with(0, 0.2)},
        {"infinite nozzle", {plate}, with(inf, 0.2)},
        {"negative layer", {plate}, with(0.4, -0.2)},
        {"NaN bridge", {plate}, with(0.4, 0.2, nan)},
    };
    for (const auto& c : cases) {
        const PrintReport report = check(c.bodies, c.settings);
        EXPECT_TRUE(report.issues.empty() && report.spots.empty()) << c.name;
        // An empty report still has the usable spacing 1 rather than 0, whatever made it empty.
        EXPECT_EQ(report.spacing, 1) << c.name;
        EXPECT_EQ(report.samples, 0) << c.name;
    }
    // A budget of 0 is also nothing to check. Comparing the whole report shows that the settings
    // are handed back even then.
    EXPECT_EQ(PrintCheck::analyze({plate}, {}, settings, 0), (PrintReport{settings, {}, {}, 1, 0}));
}

TEST(PrintCheck, ThinPlateIsMeasuredAlongZAgainstTheLayer) {
    const PrintReport report = check({checked(1, box({}, {20, 20, 0.3}))});
    // Stops here if nothing was found, since the loop below would pass on an empty list.
    ASSERT_FALSE(report.issues.empty());
    bool top = false, bottom = false;
    for (const auto& issue : report.issues) {
        EXPECT_EQ(issue.kind, Kind::thin);
        // The 0.3 is measured between top and bottom, so it counts as vertical and is judged
        // against the layer. Rays from the sides cross 20 and raise nothing.
        EXPECT_TRUE(issue.vertical);
        EXPECT_NEAR(issue.value, 0.3, 1e-5);
        top = top || issue.normal.z > 0.99;
        bottom = bottom || issue.normal.z < -0.99;
    }
    // Both faces are sampled, so the same thin spot is reported from above and from below.
    EXPECT_TRUE(top && bottom);
    EXPECT_EQ(report.settings, settings);
}

TEST(PrintCheck, WallsAreJudgedAgainstTheNozzle) {
    struct Case {
        double thickness;
        // With a nozzle of 0.4, a wall of 0.25 is narrower than one line, 0.5 is wider than one
        // but still reported, and 0.7 passes. An empty set means no issue at all.
        std::set<Kind> expected;
    } cases[] = {{0.25, {Kind::tooThin}}, {0.5, {Kind::thin}}, {0.7, {}}};
    for (const auto& c : cases) {
        const PrintReport report = check({checked(1, box({}, {c.thickness, 20, 20}))});
        EXPECT_EQ(kinds(report), c.expected) << c.thickness;
        for (const auto& issue : report.issues) {
            EXPECT_FALSE(issue.vertical);
            EXPECT_NEAR(issue.value, c.thickness, 1e-5);
        }
    }
}

TEST(PrintCheck, GapsBetweenBodiesAreJudgedOnBothSides) {
    struct Case {
        double gap;
        std::set<Kind> expected;
    } cases[] = {{0.15, {Kind::gapCloses}}, {0.3, {Kind::gapTight}}, {0.5, {}}};
    for (const auto& c : cases) {
        const PrintReport report =
            check({checked(1, box({}, {10, 10, 10})), checked(2, box({10 + c.gap, 0, 0}, {10, 10, 10}))});
        EXPECT_EQ(kinds(report), c.expected) << c.gap;
        // The normal is the one of the sampled face: body 1 looks along +x into the gap and body 2
        // looks back along -x. A finding on an outer side would fail this.
        for (const auto& issue : report.issues) EXPECT_EQ(issue.normal.x, issue.body == id(1) ? 1 : -1) << c.gap;
        // A gap wide enough has no issues, so there are no two sides to look for.
        if (c.expected.empty()) continue;
        const auto on = [&](int n) {
            return std::any_of(report.issues.begin(), report.issues.end(), [&](auto& i) { return i.body == id(n); });
        };
        EXPECT_TRUE(on(1) && on(2)) << c.gap;
    }
}

TEST(PrintCheck, WallRaysStayInTheirOwnBody) {
    // A 0.1 mm slab inside a 0.7 mm wall: the wall is whole, the slab is too thin.
    const PrintReport report = check({checked(1, box({}, {0.7, 20, 20})), checked(2, box({0.3, 5, 5}, {0.1, 10, 10}))});
    // A wall ray from x = 0 that stopped at the slab would measure 0.3 and flag body 1. The slab's
    // own gap rays meet the wall's outer faces from behind, which is why no gap is reported
    // either.
    ASSERT_FALSE(report.issues.empty());
    for (const auto& issue : report.issues) {
        EXPECT_EQ(issue.body, id(2));
        EXPECT_EQ(issue.kind, Kind::tooThin);
    }
}

TEST(PrintCheck, SamplesPerTriangle) {
    // Legs of 0.6 at spacing 0.6: half a spacing squared, one sample at the centroid. The second
    // triangle faces it 0.1 above, so the first sample's gap shows where it was taken.
    const Vec3 a{0, 0, 0}, b{0.6, 0, 0}, c{0, 0.6, 0};
    // The copy is listed as a, c, b, which turns its normal down towards the first triangle. With
    // the same winding the two would not face each other and no gap would be found.
    const Vec3 up{0, 0, 0.1};
    const PrintReport small =
        check({{id(1), triangleMesh({{a, b, c}})}, {id(2), triangleMesh({{a + up, c + up, b + up}})}});
    EXPECT_NEAR(small.spacing, 0.6, 1e-12);
    EXPECT_EQ(small.samples, 2);
    ASSERT_FALSE(small.issues.empty());
    const PrintIssue& first = small.issues.front();
    EXPECT_EQ(first.kind, Kind::gapCloses);
    EXPECT_NEAR(first.value, 0.1, 1e-6);
    EXPECT_NEAR(distance(first.point, (Vec3{0.2, 0.2, 0})), 0, 1e-7);

    const PrintReport huge = check({{id(1), triangleMesh({{Vec3{0, 0, 0}, {1000, 0, 0}, {0, 1000, 0}}})}});
    // One triangle takes at most 400 samples. Its area of 500000 at this spacing would otherwise
    // ask for 500000 / 8 = 62500.
    EXPECT_EQ(huge.samples, 400);
    // For large models the spacing grows with their extent: the diagonal over 500 is about 2.83,
    // wider than the 1.77 the budget alone would need.
    EXPECT_NEAR(huge.spacing, 1000 * std::sqrt(2.0) / 500, 1e-9);
}

TEST(PrintCheck, SampleBudgetWidensTheSpacing) {
    const PrintReport report = PrintCheck::analyze({checked(1, box({}, {100, 100, 100}))}, {}, settings, 1000);
    // The cube has a surface of 6 * 100 * 100 = 60000, so 1000 samples leave 60 of area for each
    // and a spacing of about 7.75.
    EXPECT_NEAR(report.spacing, std::sqrt(60000.0 / 1000), 1e-9);
    // Sample counts are rounded up per triangle, so the budget can be passed by up to one for each
    // of the cube's 12 triangles. Here 5000 / 60 becomes 84, which makes 1008.
    EXPECT_LE(report.samples, 1000 + 12);
}

TEST(PrintCheck, WideCeilingsAreBridges) {
    // Outer size, then the cavity's corner and size: the cavity spans z from 5 to 15, so its
    // ceiling faces down at 15 and is 30 by 30.
    const auto hollow = PrintShapes::hollowBox({40, 40, 20}, {5, 5, 5}, {30, 30, 10});
    const PrintReport report = check({checked(1, hollow)});
    std::vector<PrintIssue> bridges;
    for (const auto& issue : report.issues)
        if (issue.kind == Kind::longBridge) bridges.push_back(issue);
    ASSERT_FALSE(bridges.empty());
    for (const auto& issue : bridges) {
        // The value is the width of the widest circle that fits the ceiling, not its diagonal. The
        // circle is approximated, hence the loose tolerance.
        EXPECT_NEAR(issue.value, 30, 0.05);
        EXPECT_NEAR(issue.point.z, 15, 1e-5); // never the face on the bed
        EXPECT_EQ(issue.normal, (Vec3{0, 0, -1}));
        EXPECT_TRUE(issue.face.has_value());
    }
    // Neighbouring samples of one ceiling collapse into a single spot that counts them all.
    ASSERT_EQ(report.spots.size(), 1u);
    const PrintSpot& spot = report.spots.front();
    EXPECT_EQ(spot.kind, Kind::longBridge);
    EXPECT_EQ(spot.count, int(bridges.size()));
    EXPECT_LT(distance(spot.centre, {20, 20, 15}), report.spacing);
    // The centre is one of the issues' own points and not an average, so it lies on the face. That
    // is also why it may miss the middle by up to a spacing.
    EXPECT_TRUE(std::any_of(bridges.begin(), bridges.end(), [&](auto& i) { return i.point == spot.centre; }));

    // A ceiling 8 wide is no bridge, however long.
    const auto narrow = PrintShapes::hollowBox({50, 18, 20}, {5, 5, 5}, {40, 8, 10});
    EXPECT_EQ(kinds(check({checked(1, narrow)})), std::set<Kind>{});
}

TEST(PrintCheck, MismatchedDisplayMeshIsMeshedAgainForFlatFaces) {
    // A display mesh of one face cannot be read face by face; the shape's own faces can.
    const auto hollow = PrintShapes::hollowBox({40, 40, 20}, {5, 5, 5}, {30, 30, 10});
    CheckedBody body = checked(1, hollow);
    // Puts all triangles in one face range, so the ceiling is no longer a flat face of its own.
    body.mesh.faceTriangleStart = {0, std::uint32_t(body.mesh.indices.size() / 3)};
    // Without the shape the bridge goes unnoticed instead of being guessed from the merged face.
    // With the shape listed under the same id, the next call finds it.
    EXPECT_EQ(kinds(check({body})), std::set<Kind>{});
    const PrintReport report = PrintCheck::analyze({body}, {{id(1), hollow}}, settings, budget);
    EXPECT_EQ(kinds(report), std::set<Kind>{Kind::longBridge});
}

TEST(PrintCheck, StepsUnderALayer) {
    struct Case {
        double height;
        // A step is reported when it is lower than the layer of 0.2. A full layer passes, and so
        // do heights of 0.02 and less, too small to count as a step.
        bool step;
    } cases[] = {{0.1, true}, {0.2, false}, {0.02, false}, {0.01, false}};
    for (const auto& c : cases) {
        const double h = 2 + c.height;
        // The profile is 20 long and 2 high, with the part left of x = 10 raised to h. The riser
        // at x = 10 is thus the single place where a step can be found.
        const auto stepped =
            PrintShapes::prism(TolvaKernel::Plane::xz(), {{0, 0}, {20, 0}, {20, 2}, {10, 2}, {10, h}, {0, h}}, 20);
        const PrintReport report = check({checked(1, stepped)});
        EXPECT_EQ(kinds(report), c.step ? std::set<Kind>{Kind::shallowStep} : std::set<Kind>{}) << c.height;
        for (const auto& issue : report.issues) {
            EXPECT_NEAR(issue.value, c.height, 1e-6);
            EXPECT_NEAR(issue.point.x, 10, 1e-5);
            // The step is found between two faces, so no face is named.
            EXPECT_FALSE(issue.face.has_value());
        }
    }
}

TEST(PrintCheck, SpotsPutSevereFirstThenAscendingValue) {
    // Body 1 is too thin at 0.25, body 2 is thin at 0.5, and bodies 3 and 4 leave a gap of 0.15.
    // The expected order is therefore gap, thinner wall, thicker wall.
    const PrintReport report =
        check({checked(1, box({}, {0.25, 20, 20})), checked(2, box({30, 0, 0}, {0.5, 20, 20})),
               checked(3, box({60, 0, 0}, {10, 10, 10})), checked(4, box({70.15, 0, 0}, {10, 10, 10}))});
    ASSERT_GE(report.spots.size(), 3u);
    EXPECT_EQ(report.severeCount() + report.warningCount(), int(report.spots.size()));
    EXPECT_EQ(report.warningCount(), 1);
    for (std::size_t i = 0; i < report.spots.size(); ++i) {
        const PrintSpot& spot = report.spots[i];
        EXPECT_EQ(spot.id, int(i));
        if (i == 0) continue;
        const PrintSpot& before = report.spots[i - 1];
        // As true is greater than false, this fails just when a warning stands before a severe
        // spot. Values are compared within one severity, not across the two.
        EXPECT_TRUE(isSevere(before.kind) >= isSevere(spot.kind));
        if (isSevere(before.kind) == isSevere(spot.kind)) {
            EXPECT_LE(before.value, spot.value);
        }
    }
    EXPECT_EQ(report.spots.back().kind, Kind::thin);
}

TEST(PrintCheck, SpotsJoinTouchingCells) {
    // Only x varies, so the issues lie in one row of cells and the expected groups follow from x
    // alone.
    const auto issue = [](Kind kind, double x, double value, int body = 1) {
        return PrintIssue{kind, id(body), {x, 0.5, 0.5}, {1, 0, 0}, value, false, std::nullopt};
    };
    struct Case {
        const char* name;
        std::vector<PrintIssue> issues;
        std::vector<int> counts;
    } cases[] = {
        {"touching cells", {issue(Kind::thin, 0.5, 0.5), issue(Kind::thin, 3.9, 0.4)}, {2}},
        {"a cell between", {issue(Kind::thin, 0.5, 0.5), issue(Kind::thin, 4.1, 0.4)}, {1, 1}},
        {"a chain", {issue(Kind::thin, 0.5, 0.5), issue(Kind::thin, 3, 0.4), issue(Kind::thin, 5, 0.3)}, {3}},
        {"other bodies", {issue(Kind::thin, 0.5, 0.5, 1), issue(Kind::thin, 2.5, 0.4, 2)}, {2}},
        {"other kinds", {issue(Kind::thin, 0.5, 0.5), issue(Kind::gapTight, 0.5, 0.4)}, {1, 1}},
        {"beyond the cell numbers", {issue(Kind::thin, 1e300, 0.5), issue(Kind::thin, -1e300, 0.4)}, {1, 1}},
    };
    for (const auto& c : cases) {
        // With cells of 2, x = 0.5 falls in cell 0, 3.9 in cell 1 and 4.1 in cell 2. Cells 0 and 1
        // touch and join; 0 and 2 do not, unless an issue in cell 1 links them. Kinds stay apart
        // even in the same cell, whereas bodies do not.
        const auto spots = PrintCheck::spots(c.issues, 2);
        std::vector<int> counts;
        for (const auto& spot : spots) counts.push_back(spot.count);
        EXPECT_EQ(counts, c.counts) << c.name;
    }

    const auto chain =
        PrintCheck::spots({issue(Kind::thin, 0.5, 0.5), issue(Kind::thin, 3, 0.3, 2), issue(Kind::thin, 5, 0.3)}, 2);
    ASSERT_EQ(chain.size(), 1u);
    EXPECT_EQ(chain[0].body, id(2)); // the thinnest, the first of equal ones
    EXPECT_EQ(chain[0].centre, (Vec3{3, 0.5, 0.5}));
    // The radius reaches from the mean of the members, 8.5 / 3 = 2.83, to the farthest of them at
    // 0.5. Measured from the centre at x = 3 it would be 2.5.
    EXPECT_NEAR(chain[0].radius, (0.5 + 3 + 5) / 3.0 - 0.5, 1e-12);
    // A lone issue has no extent, yet its spot keeps a radius of 1.
    EXPECT_EQ(PrintCheck::spots({issue(Kind::thin, 0.5, 0.5)}, 2)[0].radius, 1);
}

// A wall of one thickness with a rounded corner: the corner's facets measure a few micrometres
// thinner, yet the mark (and the face its fix looks for) stays on the flat middle of the wall; a
// member clearly thinner still decides.
TEST(PrintCheck, SpotsStandOnTheThinnestMemberNearestTheMiddle) {
    const auto issue = [](double x, double value) {
        return PrintIssue{Kind::thin, id(1), {x, 0.5, 0.5}, {1, 0, 0}, value, false, std::nullopt};
    };
    struct Case {
        const char* name;
        std::vector<PrintIssue> issues;
        // The members' mean x is 10.5 / 4 = 2.625. A lead of 0.002 is too small to count, so the
        // member nearest the mean, x = 3, gives both centre and value; a lead of 0.1 wins despite
        // its distance.
        double centre, value;
    } cases[] = {
        {"a corner sags", {issue(0.5, 0.598), issue(2, 0.6), issue(3, 0.6), issue(5, 0.6)}, 3, 0.6},
        {"a corner is thinner", {issue(0.5, 0.5), issue(2, 0.6), issue(3, 0.6), issue(5, 0.6)}, 0.5, 0.5},
    };
    for (const auto& c : cases) {
        const auto spots = PrintCheck::spots(c.issues, 2);
        ASSERT_EQ(spots.size(), 1u) << c.name;
        EXPECT_EQ(spots[0].centre.x, c.centre) << c.name;
        EXPECT_EQ(spots[0].value, c.value) << c.name;
    }
}

TEST(PrintCheckGeometry, TreeLeavesHoldAtMostFourTriangles) {
    // Triangle i starts at x = i, so the strip is already sorted along its longest axis.
    const auto strip = [](int n) {
        std::vector<std::array<Vec3, 3>> triangles;
        for (int i = 0; i < n; ++i) triangles.push_back({Vec3{double(i), 0, 0}, {i + 1.0, 0, 0}, {double(i), 1, 0}});
        return PrintCheck::triangles({{id(1), triangleMesh(triangles)}});
    };
    const auto four = strip(4);
    const auto small = PrintCheck::BVH::make(four);
    ASSERT_EQ(small.nodes.size(), 1u);
    EXPECT_EQ(small.nodes[0].count, 4);

    const auto five = strip(5);
    const auto tree = PrintCheck::BVH::make(five);
    ASSERT_EQ(tree.nodes.size(), 3u);
    // A count of 0 marks an inner node, whose start is then the index of its first child; the
    // second child follows directly. In a leaf, count is the number of triangles.
    EXPECT_EQ(tree.nodes[0].count, 0);
    EXPECT_EQ(tree.nodes[0].start, 1);
    EXPECT_EQ(tree.nodes[1].count, 2);
    EXPECT_EQ(tree.nodes[2].count, 3);
    // Nodes refer to triangles through this list, so the triangles themselves stay in place. A
    // sorted strip splits two and three without reordering.
    EXPECT_EQ(tree.order, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(tree.nodes[0].hi, (Vec3{5, 1, 0}));
}

TEST(PrintCheckGeometry, TrianglesLeaveOutDegenerateOnes) {
    const auto set = PrintCheck::triangles({{id(1), triangleMesh({{Vec3{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}})},
                                            {id(2), triangleMesh({{Vec3{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}})}});
    EXPECT_EQ(set.size(), 1u);
    EXPECT_EQ(set.bodyIDs, (std::vector<UUID>{id(1), id(2)}));
    // The entry is an index into bodyIDs, not an id. Body 1 keeps its place there although its one
    // triangle is gone, so the indices still match the input.
    EXPECT_EQ(set.body, std::vector<int>{1});
    EXPECT_EQ(set.normals[0], (Vec3{0, 0, 1}));

    auto mesh = triangleMesh({{Vec3{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {Vec3{0, 0, 0}, {0, 0, 0}, {0, 1, 0}}});
    // The winding of the first triangle gives +z, so the expected -z can come just from these
    // normals.
    mesh.normals[0] = mesh.normals[1] = mesh.normals[2] = {0, 0, -1}; // the vertex normals decide the side
    const auto faces = PrintCheck::meshFaces(mesh);
    ASSERT_EQ(faces.size(), 1u);
    EXPECT_EQ(faces[0].corners.size(), 1u);
    EXPECT_EQ(faces[0].normals[0], (Vec3{0, 0, -1}));
    EXPECT_EQ(faces[0].hi, (Vec3{1, 1, 0}));
}

TEST(PrintCheckGeometry, BrokenMeshesLoseOnlyTheirBrokenTriangles) {
    // Indices past the vertices and corners that are not finite are left out rather than read;
    // a face range past the triangles ends with them.
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        // Damages the second triangle or the tables around it and leaves the first intact, so a
        // kept count of 1 means that the rest survived.
        std::function<void(TolvaKernel::Mesh&)> spoil;
        std::size_t kept;
    } cases[] = {
        {"index past the vertices", [](auto& m) { m.indices[3] = 99; }, 1},
        {"infinite corner", [&](auto& m) { m.positions[4].x = inf; }, 1},
        {"NaN corner", [](auto& m) { m.positions[5].z = std::numeric_limits<float>::quiet_NaN(); }, 1},
        {"trailing incomplete triple", [](auto& m) { m.indices.resize(5); }, 1},
        {"face range past the triangles",
         [](auto& m) {
             // Two faces, the second claiming triangles 1 to 6 where just triangle 1 exists. Both
             // triangles must still be kept.
             m.faceTriangleStart = {0, 1, 7};
         },
         2},
    };
    for (const auto& c : cases) {
        // Two triangles of area 0.5, two samples each at spacing 0.6.
        auto mesh = triangleMesh({{Vec3{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {Vec3{0, 0, 1}, {1, 0, 1}, {0, 1, 1}}});
        c.spoil(mesh);
        const auto set = PrintCheck::triangles({{id(1), mesh}});
        EXPECT_EQ(set.size(), c.kept) << c.name;
        // One infinite corner in the bounds would spoil whatever is derived from the extent, such
        // as the spacing.
        EXPECT_TRUE(isFinite(set.lo) && isFinite(set.hi)) << c.name;
        std::size_t kept = 0;
        for (const auto& face : PrintCheck::meshFaces(mesh)) kept += face.corners.size();
        EXPECT_EQ(kept, c.kept) << c.name;
        // An area of 0.5 over 0.6 * 0.6 is 1.39, rounded up to 2 samples per triangle. The count
        // shows that a full analysis drops the same triangles.
        EXPECT_EQ(PrintCheck::analyze({{id(1), mesh}}, {}, settings, budget).samples, 2 * int(c.kept)) << c.name;
    }
}

TEST(PrintCheckGeometry, OpposingHits) {
    // A unit square in two triangles on z = 0 facing up, a tilted triangle above it, and one
    // facing the wrong way above that.
    const auto set = PrintCheck::triangles(
        {{id(1), triangleMesh({{Vec3{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {Vec3{0, 0, 0}, {1, 1, 0}, {0, 1, 0}}})},
         {id(2), triangleMesh({{Vec3{-1, -1, 0.5}, {3, -1, 0.5 + 4}, {-1, 3, 0.5}}})},
         {id(3), triangleMesh({{Vec3{-1, -1, 2}, {-1, 3, 2}, {3, -1, 2}}})}});
    const auto tree = PrintCheck::BVH::make(set);
    // Gap-ray style: the reference normal points along the ray, so opposing triangles face back.
    const Vec3 down{0, 0, -1};
    // The body is an index in the order given above: 0 is the square, 1 the tilted triangle, 2 the
    // one facing down. The tilted one lies at z = x + 1.5, so a ray from z = 3 at x = 0.2 crosses
    // it at 1.7 and must go on; a lean of 45 degrees is too much to oppose the ray.
    struct Case {
        const char* name;
        Vec3 origin, direction;
        std::optional<int> body;
        std::optional<double> distance;
    } cases[] = {
        {"through the shared edge", {0.5, 0.5, 1}, down, std::nullopt, 1},
        {"box behind", {0.5, 0.5, -1}, down, std::nullopt, std::nullopt},
        {"past a tilted and a same-facing triangle", {0.2, 0.3, 3}, down, std::nullopt, 3},
        {"only the tilted body", {0.2, 0.3, 3}, down, 1, std::nullopt},
        {"only the square's body", {0.2, 0.3, 3}, down, 0, 3},
    };
    for (const auto& c : cases) {
        // The third argument is the reference normal that a triangle has to face against. It is
        // separate from the direction, and the two happen to be equal in these cases.
        const auto hit = tree.opposingHit(c.origin, c.direction, c.direction, c.body);
        // Checked before the distance is read, as a case without an expected distance must give no
        // hit.
        ASSERT_EQ(hit.has_value(), c.distance.has_value()) << c.name;
        if (!hit) continue;
        EXPECT_NEAR(hit->distance, *c.distance, 1e-12) << c.name;
        EXPECT_EQ(set.body[hit->triangle], 0) << c.name;
    }
    // Along the square's plane: it would be accepted, but a ray in its plane misses it.
    EXPECT_FALSE(tree.opposingHit({-1, 0.5, 0}, {1, 0, 0}, down, 0));
}

TEST(PrintCheckGeometry, InscribedRadius) {
    using Corners = std::vector<std::array<Vec3, 3>>;
    const Corners rectangle{{Vec3{0, 0, 0}, {30, 0, 0}, {30, 20, 0}}, {Vec3{0, 0, 0}, {30, 20, 0}, {0, 20, 0}}};
    // The diagonal shared by the two triangles must not count as a border. If it did, the circle
    // would have to fit inside one triangle and come out smaller than half the short side.
    EXPECT_NEAR(PrintCheck::inscribedRadius(rectangle, {0, 0, 0}, {30, 20, 0}), 10, 0.01);
    // The same triangle twice leaves no edge that belongs to a single triangle, and so no outline
    // to fit a circle into.
    const Corners doubled{rectangle[0], rectangle[0]};
    EXPECT_EQ(PrintCheck::inscribedRadius(doubled, {0, 0, 0}, {30, 20, 0}), 0);
    // An L of arms 4 wide: its widest circle sits in the corner, touching both outer sides and the
    // inner corner.
    const Corners ell{{Vec3{0, 0, 0}, {30, 0, 0}, {30, 4, 0}},
                      {Vec3{0, 0, 0}, {30, 4, 0}, {4, 4, 0}},
                      {Vec3{0, 0, 0}, {4, 4, 0}, {4, 30, 0}},
                      {Vec3{0, 0, 0}, {4, 30, 0}, {0, 30, 0}}};
    // A circle of radius r touching both outer sides has its centre at (r, r). Reaching the inner
    // corner (4, 4) needs (4 - r) * sqrt(2) = r, so r is about 2.34, more than the 2 that fits in
    // an arm.
    EXPECT_NEAR(PrintCheck::inscribedRadius(ell, {0, 0, 0}, {30, 30, 0}), 4 * std::sqrt(2.0) / (1 + std::sqrt(2.0)),
                0.01);
}

TEST(PrintCheckGeometry, FacePointsStayWithinTheirBudget) {
    using Corners = std::vector<std::array<Vec3, 3>>;
    const Corners square{{Vec3{0, 0, 0}, {100, 0, 0}, {100, 100, 0}}, {Vec3{0, 0, 0}, {100, 100, 0}, {0, 100, 0}}};
    const auto points = PrintCheck::facePoints(square, 0.6);
    // An area of 10000 at spacing 0.6 would ask for some 27800 points, so the cap of 4000 takes
    // over. Rounding up can add one for each of the two triangles.
    EXPECT_GE(points.size(), 4000u);
    EXPECT_LE(points.size(), 4002u);
    const auto few = PrintCheck::facePoints(square, 50);
    // Here the spacing decides: 10000 / 2500 = 4, two points per triangle.
    EXPECT_EQ(few.size(), 4u);
    const Corners tiny{{Vec3{0, 0, 0}, {0.1, 0, 0}, {0, 0.1, 0}}};
    // A triangle far smaller than the spacing still gets one point, its centroid, so small faces
    // are not passed over.
    EXPECT_EQ(PrintCheck::facePoints(tiny, 1), (std::vector<Vec3>{{0.1 / 3, 0.1 / 3, 0}}));
}
