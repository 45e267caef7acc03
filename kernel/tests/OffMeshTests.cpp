#include "kernel/geo/GeoBooleanInternal.h"
#include "kernel/geo/GeoOwned.h"
#include "kernel/tests/support/MeshFixtures.h"
#include "kernel/tests/support/OffMesh.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace {

using namespace TolvaKernel;
using namespace TolvaKernel::geo;
using namespace TolvaKernel::geo::fixtures;

/// Areas and volumes of the unit-sized fixtures below agree up to rounding.
constexpr double rounding = 1e-12;

TEST(ReadOff, ReadsPointsAndFacesSkippingCommentsAndColours) {
    // Counts on the header's line, a comment, a colour after a point and a face, a pentagon.
    const TaggedMesh m = readOff("COFF 6 2 0 # a pentagon and a triangle\n"
                                 "0 0 0\n1 0 0 255 0 0 255\n2 1 0\n1 2 0\n\n0 1 0\n0 0 -1e-3\n"
                                 "5 0 1 2 3 4 0.5 0.5 0.5\n"
                                 "3 0 4 5\n");
    ASSERT_EQ(m.points.size(), 6u);
    EXPECT_EQ(m.points[5].z, -1e-3);
    ASSERT_EQ(m.tris.size(), 4u);
    EXPECT_EQ(m.tris.back(), (std::array<uint32_t, 3>{0, 4, 5}));
    EXPECT_EQ(m.faceIDs, (std::vector<uint32_t>{0, 0, 0, 1}));
}

TEST(ReadOff, CutsNonConvexFacesWithoutFoldingAndKeepsTheirTurn) {
    // Outlines, counter-clockwise, that start at a corner not seeing every other corner: a fan
    // from there folds a triangle back over the others. Each is placed in planes facing along
    // each axis, either way, so that every choice of the plane a face is cut in is met.
    const std::vector<Vec2> ell = {{2, 1}, {1, 1}, {1, 2}, {0, 2}, {0, 0}, {2, 0}};
    const std::vector<Vec2> arrow = {{0, 0}, {2, 1}, {0, 2}, {1, 1}};
    // Corners on a straight run: cut as ears, they leave triangles of no area.
    const std::vector<Vec2> run = {{0, 0}, {1, 0}, {1, 2}, {1, 3}, {1, 4}, {0, 5}};
    struct Case {
        const char* name;
        const std::vector<Vec2>& outline;
        double area;
        Vec3 u, v; // the plane's axes: the face is seen counter-clockwise from u × v
    };
    const Case cases[] = {
        {"ell facing +z", ell, 3, {1, 0, 0}, {0, 1, 0}},
        {"ell facing -y", ell, 3, {1, 0, 0}, {0, 0, 1}},
        {"arrow facing +x", arrow, 1, {0, 1, 0}, {0, 0, 1}},
        {"arrow facing -x tilted towards +z", arrow, 1, {0.6, 0, 0.8}, {0, 1, 0}},
        {"straight run facing -z", run, 4.5, {0, 1, 0}, {1, 0, 0}},
    };
    const Vec3 origin{5, -3, 2};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ostringstream text;
        text << "OFF\n" << c.outline.size() << " 1 0\n";
        text.precision(17);
        for (const Vec2& p : c.outline) {
            const Vec3 q = origin + c.u * p.x + c.v * p.y;
            text << q.x << " " << q.y << " " << q.z << "\n";
        }
        text << c.outline.size();
        for (size_t k = 0; k < c.outline.size(); ++k) text << " " << k;
        const TaggedMesh m = readOff(text.str());
        EXPECT_EQ(m.tris.size(), c.outline.size() - 2);
        const Vec3 normal = cross(c.u, c.v);
        double area = 0;
        for (const auto& t : m.tris) {
            const Vec3 n = cross(m.points[t[1]] - m.points[t[0]], m.points[t[2]] - m.points[t[0]]);
            EXPECT_GT(dot(n, normal), 0) << "a triangle turns clockwise or has no area in the face's plane";
            area += length(n) / 2;
        }
        EXPECT_NEAR(area, c.area, rounding);
    }
}

// A closed mesh with non-convex faces reads as a solid: no face folds (the triangles of a flat
// face add up to as much area as their summed normal says), and booleans with a moved copy take
// it soundly.
TEST(ReadOff, MeshWithNonConvexFacesIsASolid) {
    std::ifstream in(std::filesystem::path(QUARVEL_TEST_DATA) / "off" / "ell_prism.off");
    const TaggedMesh a = readOff(std::string(std::istreambuf_iterator<char>(in), {}));
    ASSERT_EQ(problem(a), "");
    EXPECT_EQ(meshVolume(a), 3);
    std::map<uint32_t, std::pair<Vec3, double>> faces; // summed normal, summed area
    for (size_t t = 0; t < a.tris.size(); ++t) {
        const auto& [i, j, k] = a.tris[t];
        const Vec3 n = cross(a.points[j] - a.points[i], a.points[k] - a.points[i]);
        faces[a.faceIDs[t]].first += n;
        faces[a.faceIDs[t]].second += length(n);
    }
    for (const auto& [face, sums] : faces) EXPECT_NEAR(length(sums.first), sums.second, rounding) << "face " << face;

    // A copy moved by half along each axis overlaps the prism in an ell of area 1.25, half as high.
    TaggedMesh b = transformed(a, Mat3::identity(), {0.5, 0.5, 0.5});
    b.origin.assign(b.tris.size(), 1);
    const double both = 1.25 * 0.5;
    struct Case {
        const char* name;
        int op; // geo_boolean's
        double volume;
    };
    const Case cases[] = {{"union", 0, 6 - both}, {"difference", 1, 3 - both}, {"intersection", 2, both}};
    const GeoMeshIn viewA = view(a), viewB = view(b);
    for (const auto& [name, op, volume] : cases) {
        SCOPED_TRACE(name);
        MeshOutPtr out;
        ResultRank rank = ResultRank::flawed;
        char err[256] = {};
        ASSERT_EQ(rankedBoolean(&viewA, &viewB, op, out.receive(), err, &rank), 0) << err;
        EXPECT_EQ(rank, ResultRank::sound);
        const TaggedMesh result = taggedOf(*out);
        EXPECT_EQ(problem(result), "");
        EXPECT_NEAR(meshVolume(result), volume, rounding);
    }
}

TEST(ReadOff, RefusesBadTextsWithASentence) {
    const std::pair<std::string, std::string> cases[] = {
        {"", "The text does not start with an OFF header."},
        {"PLY\n3 1 0\n", "The text does not start with an OFF header."},
        {"4OFF\n1 0 0\n0 0 0 0\n", "Only OFF meshes of three coordinates a point are read."},
        {"OFF BINARY\n", "Binary OFF meshes are not read."},
        {"OFF\n3\n", "The counts of points and faces are missing."},
        {"OFF\n3 x 0\n", "The counts of points and faces are not whole numbers."},
        {"OFF\n-3 1 0\n", "The counts of points and faces are not whole numbers."},
        // Counts far beyond the text are refused before anything is sized from them.
        {"OFF\n3 18446744073709551615 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n",
         "The mesh counts 3 points and 18446744073709551615 faces but has 4 lines for them."},
        {"OFF\n3 1 0\n0 0 0\n1 0\n0 1 0\n3 0 1 2\n", "Point 1 does not have three finite coordinates."},
        {"OFF\n3 1 0\n0 0 0\n1 0 nan\n0 1 0\n3 0 1 2\n", "Point 1 does not have three finite coordinates."},
        {"OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n2 0 1\n", "Face 0 has fewer than three corners."},
        {"OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n4 0 1 2\n", "Face 0 lists fewer corners than it counts."},
        {"OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 3\n", "Face 0 names a point that is not in the mesh."},
        {"OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 -2\n", "Face 0 names a point that is not in the mesh."},
        // Corners along a line (three of them are a triangle as it stands, four a face to cut), and
        // a quad whose second and fourth sides cross.
        {"OFF\n4 2 0\n0 0 0\n1 1 1\n2 2 2\n3 3 3\n3 0 1 2\n4 0 1 2 3\n",
         "Face 1 cannot be cut into triangles: it crosses itself or encloses no area."},
        {"OFF\n4 1 0\n0 0 0\n3 0 0\n0 1 0\n1 2 0\n4 0 1 2 3\n",
         "Face 0 cannot be cut into triangles: it crosses itself or encloses no area."},
    };
    for (const auto& [text, message] : cases) {
        SCOPED_TRACE(text);
        try {
            readOff(text);
            ADD_FAILURE() << "read";
        } catch (const OffError& e) {
            EXPECT_EQ(std::string(e.what()), message);
        }
    }
}

} // namespace
