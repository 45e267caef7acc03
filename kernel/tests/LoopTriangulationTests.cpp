// Triangulation of a boolean result's face loops where they touch: no triangle may turn over.
#include "kernel/geo/engine/LoopTriangulation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

using namespace TolvaKernel;
using namespace TolvaKernel::geo;

namespace {

double loopArea(const std::vector<Vec2>& points, const std::vector<uint32_t>& loop) {
    double twice = 0;
    for (size_t i = 0; i < loop.size(); ++i) twice += cross(points[loop[i]], points[loop[(i + 1) % loop.size()]]);
    return twice / 2;
}

// Loops that touch themselves or each other, as the engine hands them over: points given several
// times (crossings at one place), or a rounding apart, or a rounding beyond a side they lie on.
TEST(LoopTriangulation, TouchingLoopsCoverTheirAreaWithoutTurningOver) {
    const double up = std::nextafter(1.0, 2.0); // a rounding above 1
    const Vec2 beside{std::nextafter(2.0, 3.0), std::nextafter(2.0, 1.0)};
    struct Case {
        const char* name;
        std::vector<Vec2> points;
        std::vector<std::vector<uint32_t>> loops;
    };
    const Case cases[] = {
        // A hole whose rightmost point lies on a side of the outline, with every corner of the
        // outline as far from it: only the corners at the ends of that side can take the bridge.
        {"hole touching a side",
         {{0, 0}, {4, 0}, {0, 4}, {2, 2}, {2, 2}, {1.6, 1.2}, {1.1, 1.6}, {2, 2}},
         {{0, 1, 2}, {3, 4, 5, 6, 7}}},
        // Two lobes joined by a strip of no width along the top side, the strip's points a
        // rounding above that side: an ear across the top would reach over the gap between them.
        {"strip along a side",
         {{4, 1}, {0, 1}, {-1, -2}, {0.5, -1.5}, {1, 0.2}, {1.6, up}, {2.0, up}, {2.4, up}, {2, -0.5}, {3, -1}},
         {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}}},
        // A hole spliced into its outline where they touch, the two touching points a rounding
        // apart: they count as one corner, not as a point inside every ear there.
        {"hole touching a point a rounding apart",
         {{0, 4}, {2, 2}, {2, 3}, {3, 3}, {3, 1.5}, beside, {4, 0}, {4, 4}},
         {{0, 1, 2, 3, 4, 5, 6, 7}}},
        // A loop through one point twice (the face keeps two pieces touching there), from a
        // boolean whose face came out with a triangle turned over across the touching point.
        {"loop touching itself at a point",
         {{1.5298207960215653, -0.89000988551242521},
          {2.4041498178197065, -2.2187454660662733},
          {2.4826021515273831, -2.1579488968496414},
          {2.5715878207413976, -1.6169712444149997},
          {2.6114638201435789, -1.3745499114563713},
          {2.9568061227069982, -2.5619911498409933},
          {3.0341898204752482, -2.8280709009361757},
          {3.0606515809734174, -2.3825967244622275},
          {3.0149672895571711, -2.2839075411432921},
          {2.9823145616091393, -2.1418165433312817},
          {2.9766143223490711, -1.932575038008848},
          {3.0233383592979131, -1.5642757097228672},
          {3.1147210412501969, -1.4723568977940198},
          {3.1427973494446624, -0.99970239424261897},
          {2.4895267960655993, -0.95527590476412338},
          {2.5554375736370032, -1.1819066266922844},
          {2.6114638201435789, -1.3745499114563713},
          {2.2447249013193473, -0.97767381502883977},
          {2.2062244739884727, -0.93600957236035787}},
         {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18}}},
        // Two holes touching each other at a point, from a boolean whose face came out with
        // triangles turned over: the second goes in where the first left the outline's corner.
        {"holes touching each other",
         {{1.9059122836866884, 0.71612721766918686},
          {2.0222647716350699, 0.70877909137751582},
          {2.4941253807970747, 3.6158062110521603},
          {2.1405450072649521, 1.6802515566634504},
          {2.1263364783452285, 1.6547314750089117},
          {2.1230912377503715, 1.6584891969530253},
          {2.1348254590265574, 1.7070301763199689},
          {2.1405450072649521, 1.6802515566634504},
          {2.1345677042173348, 1.6941519970647125},
          {2.1304385691979264, 1.7037544540237801}},
         {{0, 1, 2}, {3, 4, 5}, {6, 7, 8, 9}}},
        // A hole with a side on one line with the outline's corner that the bridge reaches: the
        // bridge's end is then a straight point that the loop passes twice, from a boolean whose
        // face came out with triangles turned over.
        {"hole in line with its bridge",
         {{1.2998536693266074, 2.127807743619897},
          {2.885782200519786, 2.3100944548181976},
          {2.596872590992191, 2.5093830207227681},
          {2.4448064417434985, 2.6142775753066565},
          {2.1963708127806756, 2.7856473691205657},
          {2.3967117338691892, 2.9500170382136424},
          {1.0868822565378253, 3.9457179138911664},
          {1.5043557370669411, 2.2178837370853914},
          {1.525053755389624, 2.4385486767521387},
          {1.7354843390324748, 2.4075131528662812}},
         {{0, 1, 2, 3, 4, 5, 6}, {7, 8, 9}}},
        // A hole touching the tip of a narrow notch in the outline, the two points a rounding
        // apart, from a boolean whose face came out with two layers across the notch.
        {"hole touching a notch's tip",
         {{3.4269995838863232, -3.8272435737045161},
          {2.1698195745790305, -3.6460371460880614},
          {2.1274561197817503, -3.7762092287414823},
          {2.1458682890665055, -3.6752881358945197},
          {2.1516818362585592, -3.6434228229666608},
          {0.52636254784293501, -3.4091538242477002},
          {1.4989660256055886, -4.9642026808359176},
          {2.1274561197817494, -3.7762092287414837},
          {2.0724288290268102, -3.9452940466493365},
          {1.9733021012424536, -4.2498851774731765},
          {1.9562811437725069, -4.243366162253821},
          {1.8796140363220935, -4.2140027118618129},
          {1.943069751274535, -4.1426393692788119},
          {1.9586030247344983, -4.125170394007009},
          {2.0893596519981568, -3.8549415006405745}},
         {{0, 1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12, 13, 14}}},
    };
    for (const Case& c : cases) {
        double expected = 0;
        for (const auto& loop : c.loops) expected += loopArea(c.points, loop);
        double area = 0;
        for (const auto& t : triangulateLoops(c.points, c.loops)) {
            const Vec2 a = c.points[t[0]], b = c.points[t[1]], p = c.points[t[2]];
            const double twice = cross(b - a, p - a);
            EXPECT_GE(twice, -1e-12) << c.name << ": " << t[0] << " " << t[1] << " " << t[2];
            area += twice / 2;
        }
        EXPECT_NEAR(area, expected, 1e-12) << c.name;
    }
}

// A square face cut by a pattern of 100 holes of 64 sides, as a pattern of holes cut in one step
// leaves it: the holes of a row touch one line at their top and bottom points.
struct Face {
    std::vector<Vec2> points{{0, 0}, {100, 0}, {100, 100}, {0, 100}};
    std::vector<std::vector<uint32_t>> loops{{0, 1, 2, 3}};
};
Face drilledPlate() {
    Face f;
    const int sides = 64;
    for (int i = 0; i < 100; ++i) {
        std::vector<uint32_t> hole;
        for (int k = 0; k < sides; ++k) {
            const double a = -2 * M_PI * k / sides;
            hole.push_back(uint32_t(f.points.size()));
            f.points.push_back({5 + 10.0 * (i % 10) + 2 * std::cos(a), 5 + 10.0 * (i / 10) + 2 * std::sin(a)});
        }
        f.loops.push_back(hole);
    }
    return f;
}

double twiceArea(const std::vector<Vec2>& points, const std::array<uint32_t, 3>& t) {
    return cross(points[t[1]] - points[t[0]], points[t[2]] - points[t[0]]);
}

// Large enough that ears are tested against the points near them only, and every hole bridged.
// Each corner is kept, no triangle turns over (bridges between holes in a row leave flat ones).
TEST(LoopTriangulation, FaceWithManyHolesCoversItsArea) {
    const Face f = drilledPlate();
    double expected = 0;
    for (const auto& loop : f.loops) expected += loopArea(f.points, loop);
    const auto tris = triangulateLoops(f.points, f.loops);
    EXPECT_EQ(tris.size(), f.points.size() + 2 * (f.loops.size() - 1) - 2);
    double area = 0;
    for (const auto& t : tris) {
        EXPECT_GE(twiceArea(f.points, t), 0);
        area += twiceArea(f.points, t) / 2;
    }
    EXPECT_NEAR(area, expected, 1e-9);
}

// Every side of the loops runs along one triangle, and no side along two.
void expectSidesKept(const Face& f, const std::vector<std::array<uint32_t, 3>>& tris) {
    std::map<std::pair<uint32_t, uint32_t>, int> runs; // each directed side: the triangles along it
    for (const auto& t : tris)
        for (int k = 0; k < 3; ++k) ++runs[{t[k], t[(k + 1) % 3]}];
    for (const auto& loop : f.loops)
        for (size_t i = 0; i < loop.size(); ++i) EXPECT_EQ((runs[{loop[i], loop[(i + 1) % loop.size()]}]), 1);
    for (const auto& [side, n] : runs) EXPECT_EQ(n, 1) << side.first << " " << side.second;
}

// A long strip of a face whose points crowd along its two short ends, as where a face of a mask
// crosses the fans at a long body's ends: ears along the long sides reach past the crowds, which
// the search for points in an ear leaves out without missing one that blocks it.
TEST(LoopTriangulation, LongStripWithCrowdedEndsCoversItsArea) {
    Face f{{}, {{}}};
    const int bottom = 400, top = 2000;
    for (int k = 0; k <= bottom; ++k) f.points.push_back({-0.15 + 0.45 * k / bottom, -50});
    for (int k = 0; k <= top; ++k) f.points.push_back({0.3 - 0.45 * k / top, 50});
    for (uint32_t i = 0; i < f.points.size(); ++i) f.loops[0].push_back(i);
    const auto tris = triangulateLoops(f.points, f.loops);
    EXPECT_EQ(tris.size(), f.points.size() - 2);
    double area = 0;
    for (const auto& t : tris) {
        EXPECT_GE(twiceArea(f.points, t), 0);
        area += twiceArea(f.points, t) / 2;
    }
    EXPECT_NEAR(area, 45, 1e-9);
    expectSidesKept(f, tris);
}

// The flat triangles along the lines the holes touch are flipped away in the face, not one hole
// further per pass of the clean-up; every side of the loops stays in one triangle.
TEST(LoopTriangulation, CapsAlongARowOfHolesAreFlippedInTheFace) {
    const Face f = drilledPlate();
    auto tris = triangulateLoops(f.points, f.loops);
    auto flat = [&](const std::array<uint32_t, 3>& t) {
        double longest = 0;
        for (int k = 0; k < 3; ++k)
            longest = std::max(longest, lengthSquared(f.points[t[(k + 1) % 3]] - f.points[t[k]]));
        return twiceArea(f.points, t) <= 1e-9 * longest;
    };
    ASSERT_GT(std::count_if(tris.begin(), tris.end(), flat), 0); // else the fixture shows nothing
    const size_t count = tris.size();
    flipFace(f.points, f.loops, tris, false);
    EXPECT_EQ(tris.size(), count);
    EXPECT_EQ(std::count_if(tris.begin(), tris.end(), flat), 0);
    expectSidesKept(f, tris);
}

// A quad whose corner lies on its diagonal (a cut through a triangle's corner): the cap ear
// clipping leaves there flips to the other diagonal where both triangles then have area, and
// stays where they would not (two corners at one place).
TEST(LoopTriangulation, CapOfAQuadFlipsWhereTheOtherDiagonalHasArea) {
    const struct {
        const char* name;
        Face face;
        int capsLeft;
    } cases[] = {
        {"corner on the diagonal", {{{0, 0}, {2, 0}, {2, 2}, {1, 1}}, {{0, 1, 2, 3}}}, 0},
        {"corner on the diagonal, loop turned", {{{0, 0}, {2, 0}, {2, 2}, {1, 1}}, {{2, 3, 0, 1}}}, 0},
        {"two corners at one place", {{{0, 0}, {2, 0}, {1, 1}, {1, 1}}, {{0, 1, 2, 3}}}, 1},
    };
    for (const auto& c : cases) {
        auto tris = triangulateLoops(c.face.points, c.face.loops);
        ASSERT_EQ(tris.size(), 2u) << c.name;
        flipFace(c.face.points, c.face.loops, tris, false);
        ASSERT_EQ(tris.size(), 2u) << c.name;
        int caps = 0;
        double area = 0;
        for (const auto& t : tris) {
            EXPECT_GE(twiceArea(c.face.points, t), 0) << c.name;
            caps += twiceArea(c.face.points, t) == 0;
            area += twiceArea(c.face.points, t) / 2;
        }
        EXPECT_EQ(caps, c.capsLeft) << c.name;
        EXPECT_NEAR(area, loopArea(c.face.points, c.face.loops[0]), 1e-12) << c.name;
        expectSidesKept(c.face, tris);
    }
}

// Bridges and ear clipping leave long thin triangles between the rows of holes. Flipped towards
// Delaunay, sides between holes reach no further than across the square between four of them, no
// triangle's circle holds the far point of a neighbour, and the face keeps its area and sides.
TEST(LoopTriangulation, FlipsTowardsDelaunayLeaveNoLongSidesBetweenHoles) {
    const Face f = drilledPlate();
    auto tris = triangulateLoops(f.points, f.loops);
    flipFace(f.points, f.loops, tris, false);
    const double across = std::hypot(10.0, 10.0) - 4 + 1e-9; // between the rims of diagonal holes
    auto longestBetweenHoles = [&] {
        double longest = 0;
        for (const auto& t : tris)
            for (int k = 0; k < 3; ++k)
                if (t[k] >= 4 && t[(k + 1) % 3] >= 4) // the plate's corners are points 0 to 3
                    longest = std::max(longest, length(f.points[t[(k + 1) % 3]] - f.points[t[k]]));
        return longest;
    };
    ASSERT_GT(longestBetweenHoles(), 2 * across); // else the fixture shows nothing
    const size_t count = tris.size();
    flipFace(f.points, f.loops, tris, true);
    EXPECT_EQ(tris.size(), count);
    EXPECT_LE(longestBetweenHoles(), across);
    double area = 0, expected = 0;
    for (const auto& loop : f.loops) expected += loopArea(f.points, loop);
    for (const auto& t : tris) {
        EXPECT_GT(twiceArea(f.points, t), 0);
        area += twiceArea(f.points, t) / 2;
    }
    EXPECT_NEAR(area, expected, 1e-9);
    expectSidesKept(f, tris);
    std::map<std::pair<uint32_t, uint32_t>, uint32_t> third; // each directed side: the point across
    for (const auto& t : tris)
        for (int k = 0; k < 3; ++k) third[{t[k], t[(k + 1) % 3]}] = t[(k + 2) % 3];
    for (const auto& [side, c] : third) {
        const auto far = third.find({side.second, side.first});
        if (far == third.end()) continue;
        const Vec2 a = f.points[side.first], b = f.points[side.second], p = f.points[c];
        // The circle through a, b, p: its centre, where the perpendicular bisectors meet.
        const Vec2 ab = b - a, ap = p - a;
        const double d = 2 * cross(ab, ap);
        const Vec2 centre = a + Vec2{ap.y * lengthSquared(ab) - ab.y * lengthSquared(ap),
                                     ab.x * lengthSquared(ap) - ap.x * lengthSquared(ab)} /
                                    d;
        EXPECT_GE(length(f.points[far->second] - centre), length(a - centre) * (1 - 1e-9))
            << side.first << " " << side.second;
    }
}

} // namespace
