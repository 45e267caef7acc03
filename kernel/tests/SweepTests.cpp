/*
 * Builds flat regions and solids from 2D curves and compares them with areas and volumes known in
 * closed form. Profiles from profileShape and paths from Kernel::wire feed the sweeps and pipes,
 * profiles alone feed the lofts, and coils and thread grooves are made from numbers. Surface kinds
 * are counted by index: 0 is a plane, 1 a cylinder and 4 a torus. Refusals are kept in tables that
 * pair a call with its exact message. The last test passes one solid of each sort through
 * geo_check and then through booleans, since a later cut needs more than a plausible volume.
 */
#include "kernel/core/Kernel.h"
#include "kernel/core/KernelError.h"
#include "kernel/geo/GeoMeshes.h"
#include "kernel/modelling/Booleans.h"
#include "kernel/modelling/Coils.h"
#include "kernel/modelling/Loft.h"
#include "kernel/modelling/Offsets.h"
#include "kernel/modelling/PlanarFace.h"
#include "kernel/modelling/Primitives.h"
#include "kernel/modelling/Sweeps.h"
#include "ModellingFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

using namespace TolvaKernel;
using TolvaKernel::testing::countSurfaces;
using TolvaKernel::testing::failure;
using TolvaKernel::testing::rectangle;

namespace {

constexpr double pi = std::numbers::pi;

// Each inner vector is one loop, in the 2D coordinates of the plane. The result is a flat sheet
// that carries its profile, which is what sweep and loft read from it.
ShapeRef profileShape(const Plane& plane, const std::vector<std::vector<Segment>>& loops) {
    return Shape::make(faceBody(profiles(plane, loops, Kernel::tolerance())));
}

// The loop passes when there are no components, so the volume check is what catches an empty body.
// Failures are reported at these lines and do not stop the caller, which is why callers that loop
// over cases print a name with their own checks.
void expectCleanSolid(const Shape& shape) {
    const Topology& t = shape.topology();
    EXPECT_TRUE(t.manifold);
    for (bool closed : t.componentClosed) EXPECT_TRUE(closed);
    EXPECT_TRUE(shape.isValid());
    EXPECT_GT(shape.volume(), 0);
}

} // namespace

TEST(CurveOffsets, GrowAndShrinkClosedChains) {
    const Plane& xy = Plane::xy();
    // The last argument chooses between moving a closed chain's outline (false) and laying a band
    // along both sides of the chain (true). Here the radius becomes 5 + 2 = 7.
    const ShapeRef disc = Kernel::offset(xy, {Segment::circle({0, 0}, 5)}, 2, false);
    ASSERT_EQ(disc->faceCount(), 1);
    const Profile& grown = *disc->body().faces[0].profile;
    ASSERT_EQ(grown.loops.size(), 1u);
    for (const EdgeInfo& e : grown.loops[0].info) {
        ASSERT_TRUE(e.tag.is<CurveTag::Arc>());
        EXPECT_NEAR(e.tag.get<CurveTag::Arc>().radius, 7, 1e-9);
    }
    EXPECT_NEAR(disc->area(), pi * 49, 0.05);

    // A square grown gets round corners about its own corners; shrunk it keeps sharp ones.
    const ShapeRef rounded = Kernel::offset(xy, rectangle({0, 0}, {10, 10}), 1, false);
    int arcs = 0;
    for (const EdgeInfo& e : rounded->body().faces[0].profile->loops[0].info)
        if (e.tag.is<CurveTag::Arc>()) {
            ++arcs;
            EXPECT_NEAR(e.tag.get<CurveTag::Arc>().radius, 1, 1e-9);
        }
    // A corner may be stored as several arc edges, so their number is left open.
    EXPECT_GT(arcs, 0);
    // A 12 × 12 square loses four 1 × 1 corners and gains four quarter discs of radius 1: 144 - 4
    // + pi, about 143.14.
    EXPECT_NEAR(rounded->area(), 144 - 4 + pi, 0.01);
    const ShapeRef shrunk = Kernel::offset(xy, rectangle({0, 0}, {10, 10}), -1, false);
    // Each side loses 1 at both ends, so 8 × 8 = 64 remains.
    EXPECT_NEAR(shrunk->area(), 64, 1e-6);
    EXPECT_EQ(shrunk->body().faces[0].profile->loops[0].points.size(), 4u);

    // Clockwise or counter-clockwise, the region is the same.
    std::vector<Segment> clockwise = reversedChain(rectangle({0, 0}, {10, 10}));
    EXPECT_NEAR(Kernel::offset(xy, clockwise, 1, false)->area(), rounded->area(), 1e-9);
}

TEST(CurveOffsets, BandsAlongChains) {
    const Plane& xy = Plane::xy();
    const ShapeRef slot = Kernel::offset(xy, {Segment::line({0, 0}, {10, 0})}, 2, true);
    // The band reaches 2 to either side of the line, giving a 10 × 4 rectangle, and its two
    // half-round ends add one full disc of radius 2: about 52.57.
    EXPECT_NEAR(slot->area(), 10 * 4 + pi * 4, 0.05);
    int lines = 0, arcs = 0;
    for (const EdgeInfo& e : slot->body().faces[0].profile->loops[0].info) {
        lines += e.tag.is<CurveTag::Line>();
        arcs += e.tag.is<CurveTag::Arc>();
    }
    EXPECT_EQ(lines, 2);
    // There are two round ends, so a count above 2 means that an end may consist of several arc
    // edges.
    EXPECT_GT(arcs, 2);

    const ShapeRef ring = Kernel::offset(xy, {Segment::circle({0, 0}, 5)}, 1, true);
    EXPECT_EQ(ring->body().faces[0].profile->loops.size(), 2u);
    // The band runs from radius 4 to radius 6, so the area is pi * (36 - 16), about 62.8, between
    // an outer and an inner loop.
    EXPECT_NEAR(ring->area(), pi * (36 - 16), 0.1);
    const ShapeRef frame = Kernel::offset(xy, rectangle({0, 0}, {10, 10}), 1, true);
    EXPECT_EQ(frame->body().faces[0].profile->loops.size(), 2u);
}

TEST(CurveOffsets, Refusals) {
    const Plane& xy = Plane::xy();
    struct Case {
        std::vector<Segment> segments;
        double distance;
        bool band;
        const char* message;
    };
    // The rows cover no curves, a distance too small to matter, a gap between two lines, an open
    // chain without a band, a circle of radius 5 shrunk by 5 to nothing, and a distance that is
    // not a number.
    const Case cases[] = {
        {{}, 1, false, "Nothing to offset"},
        {{Segment::circle({0, 0}, 5)}, 1e-9, false, "Nothing to offset"},
        {{Segment::line({0, 0}, {1, 0}), Segment::line({2, 0}, {3, 0})},
         1,
         true,
         "The curves must join end to end in one chain."},
        {{Segment::line({0, 0}, {1, 0})},
         1,
         false,
         "Only a closed chain can grow or shrink; use a band for open curves"},
        {{Segment::circle({0, 0}, 5)}, -5, false, "Nothing is left after this offset"},
        {{Segment::circle({0, 0}, 5)}, NAN, false, "The offset distance must be a finite number."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(failure([&] { Kernel::offset(xy, c.segments, c.distance, c.band); }), c.message);
    // Twice the refused 1e-9 is accepted, which pins the smallest usable distance between these
    // two values.
    EXPECT_NO_THROW(Kernel::offset(xy, {Segment::circle({0, 0}, 5)}, 2e-9, false));
}

TEST(CurveOffsets, ChainsSegmentsInAnyOrderAndDirection) {
    // The third segment is given from (1, 0) to (0, 0), but the chain needs it from (0, 0) to (1,
    // 0), so it has to be turned round as well as put in place.
    const auto chain = chainSegments(
        {Segment::line({1, 0}, {1, 1}), Segment::line({1, 1}, {0, 0}), Segment::line({1, 0}, {0, 0})}, 1e-6);
    ASSERT_TRUE(chain);
    EXPECT_TRUE(chain->closed);
    // The modulo also compares the end of the last segment with the start of the first, so the
    // loop tests closure and not just order.
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_LT(distance(chain->segments[i].end(), chain->segments[(i + 1) % 3].start()), 1e-12);
}

TEST(Sweeps, SquareAlongALineIsABox) {
    const Plane start = Plane::make({0, 0, 0}, {0, 0, 1}, {1, 0, 0});
    const ShapeRef square = profileShape(start, {rectangle({-1, -1}, {1, 1})});
    // The second coordinate of the xz plane runs along world z, so this path rises 10 from the
    // profile's centre along its normal. The volume is then 2 * 2 * 10 = 40.
    const ShapeRef path = Kernel::wire(Plane::xz(), {Segment::line({0, 0}, {0, 10})});
    const ShapeRef box = Kernel::sweep(*square, *path);
    EXPECT_EQ(box->faceCount(), 6);
    EXPECT_EQ(countSurfaces(*box, 0), 6);
    EXPECT_NEAR(box->volume(), 40, 1e-9);
    expectCleanSolid(*box);
}

TEST(Sweeps, CircleAlongAnArcIsATorusFace) {
    // The path leaves the circle's centre along its normal (+z) and bends round the y axis.
    const Plane start = Plane::make({0, 0, 0}, {0, 0, 1}, {1, 0, 0});
    const ShapeRef circle = profileShape(start, {{Segment::circle({0, 0}, 1)}});
    // The arc is given by centre, start and end. With false it runs clockwise in the plane's
    // coordinates, from 180° to 90° about (10, 0), which is a quarter turn of radius 10.
    const ShapeRef path = Kernel::wire(Plane::xz(), {Segment::arc({10, 0}, {0, 0}, {10, 10}, false)});
    const ShapeRef bent = Kernel::sweep(*circle, *path);
    EXPECT_EQ(countSurfaces(*bent, 4), 1);
    expectCleanSolid(*bent);
    // By Pappus, the volume is the section's area times the way its centre travels: pi * 15.7,
    // about 49.3. The tolerance leaves room for the faceted circle and path.
    EXPECT_NEAR(bent->volume(), pi * 1 * (2 * pi * 10 / 4), 0.5);
}

TEST(Sweeps, ClosedPathsHaveNoCaps) {
    // The circle sits on the path at (10, 0, 0), and its normal +y is the path's tangent there, so
    // the profile crosses the path squarely.
    const Plane start = Plane::make({10, 0, 0}, {0, 1, 0}, {1, 0, 0});
    const ShapeRef circle = profileShape(start, {{Segment::circle({0, 0}, 1)}});
    const ShapeRef path = Kernel::wire(Plane::xy(), {Segment::circle({0, 0}, 10)});
    const ShapeRef ring = Kernel::sweep(*circle, *path);
    expectCleanSolid(*ring);
    // The ends of a closed path meet, so a plane face here could only be a leftover cap.
    EXPECT_EQ(countSurfaces(*ring, 0), 0);
    // The centre travels 2 * pi * 10 and the section's area is pi, which makes about 197.4. The
    // allowance of 2 is roughly 1 %.
    EXPECT_NEAR(ring->volume(), 2 * pi * pi * 10, 2);
}

TEST(Sweeps, FacesPastACornerCarryTheSurfaceTheirTrianglesLieOn) {
    // Once wrongly placed with the frame arriving at the corner: the second leg's faces stored
    // surfaces of the first leg's frame, or none.
    const ShapeRef bend = Kernel::wire(Plane::xz(), {Segment::line({0, 0}, {0, 10}), Segment::line({0, 10}, {10, 10})});
    const ShapeRef square = profileShape(Plane::xy(), {rectangle({-1, -1}, {1, 1})});
    // The closed path lies in the xy plane and passes through the origin, where this square stands
    // upright with normal +x. The other square lies flat in that plane and would not cross the
    // path.
    const ShapeRef across = profileShape(Plane::make({0, 0, 0}, {1, 0, 0}, {0, 1, 0}), {rectangle({-1, -1}, {1, 1})});
    const struct {
        const char* name;
        ShapeRef solid;
        int cylinders;
        double volume;
    } cases[] = {
        {"square along a bend", Kernel::sweep(*square, *bend), 0, 80},
        {"pipe along a bend", Kernel::pipe(*bend, 1, 0), 2, 0},
        {"square round a closed path", Kernel::sweep(*across, *Kernel::wire(Plane::xy(), rectangle({0, 0}, {20, 20}))),
         0, 320},
    };
    // Volumes are the section's area of 4 times the path's length: 4 * 20 = 80 and 4 * 80 = 320.
    // What is added on one side of a corner is lost on the other.
    for (const auto& c : cases) {
        const Body& body = c.solid->body();
        expectCleanSolid(*c.solid);
        EXPECT_EQ(countSurfaces(*c.solid, 1), c.cylinders) << c.name;
        // A volume of 0 in the table means that none is checked; the pipe row is tested by its two
        // cylinders, one for each leg.
        if (c.volume > 0) {
            EXPECT_NEAR(c.solid->volume(), c.volume, 1e-9) << c.name;
        }
        for (std::size_t t = 0; t < body.triangleCount(); ++t) {
            const Surface& surface = body.faces[body.triFace[t]].surface;
            // This check is fatal so that the closestPoint result below is dereferenced for faces
            // with a surface other than a mesh.
            ASSERT_FALSE(surface.is<Surface::Mesh>()) << c.name << ": face " << body.triFace[t];
            for (int k = 0; k < 3; ++k) {
                const Vec3 p = body.points[body.tris[3 * t + std::size_t(k)]];
                // Each corner of a triangle must lie on the surface stored for its face. A surface
                // left in the frame of the wrong leg would miss its triangles by far more than
                // 1e-9, even though the volume came out right.
                EXPECT_LT(distance(*surface.closestPoint(p), p), 1e-9) << c.name << ": face " << body.triFace[t];
            }
        }
    }
}

TEST(Sweeps, Refusals) {
    const Plane start = Plane::make({0, 0, 0}, {0, 0, 1}, {1, 0, 0});
    const ShapeRef square = profileShape(start, {rectangle({-1, -1}, {1, 1})});
    const ShapeRef big = profileShape(start, {rectangle({-5, -5}, {5, 5})});
    // This rectangle lies in the xz plane, which also contains the straight path, so sweeping it
    // would enclose nothing.
    const ShapeRef along = profileShape(Plane::xz(), {rectangle({-1, 0}, {1, 2})});
    const ShapeRef straight = Kernel::wire(Plane::xz(), {Segment::line({0, 0}, {0, 10})});
    // The bend has radius 2, less than the half-width 5 of the big square and the pipe radius 5
    // used below, so the inner side would fold over itself.
    const ShapeRef tight = Kernel::wire(Plane::xz(), {Segment::arc({2, 0}, {0, 0}, {2, 2}, false)});
    struct Case {
        // Calls are stored and not run while the table is built, because an error has to be thrown
        // inside failure() to be caught there.
        std::function<void()> call;
        const char* message;
    };
    // A wall of 0 asks for a solid pipe and is accepted in other tests, while a wall of 2 in a
    // pipe of radius 2 leaves no bore and is refused.
    const Case cases[] = {
        {[&] { Kernel::sweep(*square, *square); }, "Select a path (connected curves)"},
        {[&] { Kernel::sweep(*along, *straight); }, "The profile lies along the path; it must cross it"},
        {[&] { Kernel::sweep(*big, *tight); }, "The profile cannot follow this path (too tight a bend?)."},
        {[&] { Kernel::pipe(*tight, 5, 0); }, "The pipe cannot follow this path (bends tighter than its size?)."},
        {[&] { Kernel::pipe(*straight, 2, 2); }, "The pipe needs a size, and its wall must be thicker than 0."},
        {[&] { Kernel::pipe(*straight, 0, 0); }, "The pipe needs a size, and its wall must be thicker than 0."},
        {[&] { Kernel::pipe(*square, 1, 0); }, "Select a path (connected curves)"},
        {[&] { Kernel::wire(Plane::xy(), {}); }, "Select the curves of the path."},
        {[&] {
             Kernel::wire(Plane::xy(), {Segment::line({0, 0}, {1, 0}), Segment::line({5, 0}, {6, 0})});
         },
         "The path curves must join end to end in one chain."},
        {[&] {
             Kernel::sweep(*square, *Kernel::wire(Plane::xz(), {Segment::line({0, 0}, {0, 1e-10})}));
         },
         "The path is too short"},
    };
    for (const Case& c : cases) EXPECT_EQ(failure(c.call), c.message);
}

TEST(Sweeps, HollowPipes) {
    const ShapeRef straight = Kernel::wire(Plane::xz(), {Segment::line({0, 0}, {0, 10})});
    const ShapeRef tube = Kernel::pipe(*straight, 2, 1);
    // One cylinder is the outside at radius 2 and the other the bore at radius 2 - 1 = 1. The two
    // planes are the end caps, each a ring with an outer and an inner loop.
    EXPECT_EQ(countSurfaces(*tube, 1), 2);
    EXPECT_EQ(countSurfaces(*tube, 0), 2);
    EXPECT_EQ(tube->faceCount(), 4);
    for (int f = 0; f < tube->faceCount(); ++f)
        if (tube->body().faces[f].surface.is<Plane>()) {
            EXPECT_EQ(tube->body().profile(f)->loops.size(), 2u);
        }
    expectCleanSolid(*tube);
    EXPECT_NEAR(tube->volume(), pi * 3 * 10, 0.01 * pi * 3 * 10); // faceted circles

    const ShapeRef bend = Kernel::wire(Plane::xz(), {Segment::arc({10, 0}, {0, 0}, {10, 10}, false)});
    const ShapeRef bentTube = Kernel::pipe(*bend, 2, 1);
    // Round an arc, the outside and the bore each become one torus face, as the cylinders do on a
    // straight path.
    EXPECT_EQ(countSurfaces(*bentTube, 4), 2);
    expectCleanSolid(*bentTube);

    const ShapeRef wires = Kernel::wire(
        Plane::xy(), {Segment::arc({0, 0}, {1, 0}, {0, 1}, false), Segment::bezier({0, 1}, {0, 2}, {1, 2}, {2, 2})});
    const auto& edges = wires->body().wires[0].edges;
    ASSERT_EQ(edges.size(), 2u);
    ASSERT_TRUE(edges[0].kind.is<Wire::Kind::Arc>());
    // The flag false means clockwise in the plane, so the axis is -z. This arc therefore goes the
    // long way, three quarters of a turn from (1, 0) to (0, 1).
    EXPECT_EQ(edges[0].kind.get<Wire::Kind::Arc>().axis, (Vec3{0, 0, -1}));
    EXPECT_TRUE(edges[1].kind.is<Wire::Kind::Free>());
}

TEST(Coils, SpringsAndTheirRefusals) {
    const ShapeRef spring = Kernel::coil(10, 5, 3, 1, Plane::xy());
    expectCleanSolid(*spring);
    // One turn unrolls to the hypotenuse of 2 * pi * 10 and the pitch 5, about 63.03. Three turns
    // with a section of area pi make about 594, and the tolerance of 9 is close to 1.5 % of that.
    EXPECT_NEAR(spring->volume(), pi * 1 * 3 * std::hypot(2 * pi * 10, 5), 0.015 * 600);
    const auto bounds = spring->bounds();
    // Three turns of pitch 5 climb 15, and the section's radius of 1 adds to the height at both
    // ends.
    EXPECT_NEAR(bounds.max.z - bounds.min.z, 15 + 2, 0.2);

    // A negative pitch makes the coil descend from the plane, so one turn reaches down to about
    // -5, and its volume must still be positive.
    const ShapeRef leftHand = Kernel::coil(10, -5, 1, 1, Plane::xy());
    expectCleanSolid(*leftHand);
    EXPECT_LT(leftHand->bounds().min.z, -4);

    struct Case {
        double radius, pitch, turns, section;
        const char* message;
    };
    // Equal values are refused too: a section of 10 at radius 10, and a pitch of 2 for a diameter
    // of 2. Turns lean, so their true distance is the pitch times the cosine of the lead angle:
    // for 2.001 at radius 10 that is about 1.99999, just under the diameter. The sign of the pitch
    // makes no difference.
    const Case cases[] = {
        {10, 5, 3, 10, "The coil's diameter must be larger than its section."},
        {10, 5, 3, 0, "The coil's diameter must be larger than its section."},
        {10, 5, 0, 1, "The coil's diameter must be larger than its section."},
        {10, NAN, 3, 1, "The coil's diameter must be larger than its section."},
        {10, 5, INFINITY, 1, "The coil's diameter must be larger than its section."},
        {10, 2, 3, 1, "The pitch must be larger than the section's diameter, or the turns touch."},
        {10, -2.001, 3, 1, "The pitch must be larger than the section's diameter, or the turns touch."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(failure([&] { Kernel::coil(c.radius, c.pitch, c.turns, c.section, Plane::xy()); }), c.message);
}

TEST(Coils, ThreadGrooves) {
    // An M6 groove over 10 mm: the tool spans L/p + 2 turns, from one pitch before the start.
    const ShapeRef tool = Kernel::threadGroove(Plane::xy(), 3, 1, 10, 0.6, pi / 6, 0.125);
    expectCleanSolid(*tool);
    const auto b = tool->bounds();
    // The centre line runs from -1 to 11, and 0.47 is half the tool's width at its widest. At
    // radius 3 the half-width is 0.125 / 2 + 0.6 * tan 30°, about 0.41; the limit of 3.21 below
    // lets the tool stand a little outside the cylinder, where it is wider.
    EXPECT_NEAR(b.min.z, -1 - 0.47, 0.05);
    EXPECT_NEAR(b.max.z, 11 + 0.47, 0.05);
    EXPECT_LT(std::hypot(b.max.x, 0), 3.21);
    // With a flat of 0 the section comes to a point, so it has one corner fewer than the section
    // above.
    const ShapeRef triangle = Kernel::threadGroove(Plane::xy(), 3, 1, 2, 0.6, pi / 6, 0);
    expectCleanSolid(*triangle);
    // A negative depth cuts outwards from a bore: from radius 3 the groove reaches 3.6, hence the
    // bound above 3.5.
    const ShapeRef inside = Kernel::threadGroove(Plane::xy(), 3, 1, 2, -0.6, pi / 6, 0.1);
    expectCleanSolid(*inside);
    EXPECT_GT(inside->bounds().max.x, 3.5);

    struct Case {
        double depth, flank, flat;
        const char* message;
    };
    // A depth of 3 equals the radius and would reach the axis. The flat of 0.94 is below the pitch
    // of 1 and is still refused: the flanks add 2 * 0.5 * tan 30°, about 0.58, so the groove would
    // be 1.52 wide at the surface and run into its neighbour.
    const Case cases[] = {
        {0, pi / 6, 0.1, "The thread needs a pitch, a length and a depth smaller than its radius."},
        {3, pi / 6, 0.1, "The thread needs a pitch, a length and a depth smaller than its radius."},
        {0.5, 0, 0.1, "The thread's flanks must lean between 0° and 90° and its flat be narrower than the pitch."},
        {0.5, pi / 2, 0.1, "The thread's flanks must lean between 0° and 90° and its flat be narrower than the pitch."},
        {0.5, pi / 6, 0.94,
         "The thread's flanks must lean between 0° and 90° and its flat be narrower than the pitch."},
        {NAN, pi / 6, 0.1, "The thread needs a pitch, a length and a depth smaller than its radius."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(failure([&] { Kernel::threadGroove(Plane::xy(), 3, 1, 2, c.depth, c.flank, c.flat); }), c.message);
}

TEST(Lofts, FrustumsAndRefusals) {
    const ShapeRef bottom = profileShape(Plane::xy(), {rectangle({-2, -2}, {2, 2})});
    const ShapeRef top = profileShape(Plane::xy().offset(5), {rectangle({-1, -1}, {1, 1})});
    // Between two sections, the ruled and the smooth loft must both give the same straight frustum
    // with flat sides.
    for (bool ruled : {true, false}) {
        const ShapeRef frustum = Kernel::loft({bottom, top}, ruled);
        EXPECT_EQ(frustum->faceCount(), 6);
        EXPECT_EQ(countSurfaces(*frustum, 0), 6);
        // The frustum formula is h / 3 * (A + B + sqrt(A * B)): for areas 16 and 4 the root is 8,
        // and the volume is about 46.67.
        EXPECT_NEAR(frustum->volume(), 5.0 / 3 * (16 + 4 + 8), 1e-9);
        expectCleanSolid(*frustum);
    }
    // Given the other way round, the top section is reversed first.
    const ShapeRef clockwiseTop = Shape::make(
        top->body().transformed(Affine::fromMatrix(std::vector<double>{1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0})));
    // The matrix negates y. That leaves the symmetric square where it was but runs its loop the
    // other way; unreversed, the walls would twist and the volume would differ.
    EXPECT_NEAR(Kernel::loft({bottom, clockwiseTop}, true)->volume(), 5.0 / 3 * 28, 1e-9);

    // A circle between two squares makes the loft match sections whose points do not correspond
    // one to one.
    const ShapeRef middle = profileShape(Plane::xy().offset(2.5), {{Segment::circle({0, 0}, 2)}});
    const ShapeRef smooth = Kernel::loft({bottom, middle, top}, false);
    expectCleanSolid(*smooth);
    EXPECT_EQ(failure([&] { Kernel::loft({bottom}, true); }), "A loft needs at least two profiles.");
    // A section without a profile fails with the profile reader's own sentence.
    EXPECT_EQ(failure([&] {
                  Kernel::loft({bottom, Kernel::wire(Plane::xy(), {Segment::line({0, 0}, {1, 0})})}, true);
              }),
              failure([&] {
                  // The expected text is taken from profiles() itself, so rewording that message
                  // does not break this test.
                  profiles(*Kernel::wire(Plane::xy(), {Segment::line({0, 0}, {1, 0})}));
              }));
    // The numbers are fractions of the loop's length. The perimeter is 8, so 0.125 lies 1 along
    // the first side at (1, 0, 0), and 0.5 lies 4 along, on the corner (2, 2, 0).
    EXPECT_EQ(resampleLoop({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}, {0, 0.125, 0.5}),
              (std::vector<Vec3>{{0, 0, 0}, {1, 0, 0}, {2, 2, 0}}));
}

TEST(SweptSolids, PassTheEngineCheckAndCanBeCut) {
    const Plane start = Plane::make({0, 0, 0}, {0, 0, 1}, {1, 0, 0});
    const ShapeRef circle = profileShape(start, {{Segment::circle({0, 0}, 1)}});
    const ShapeRef bottom = profileShape(Plane::xy(), {rectangle({-2, -2}, {2, 2})});
    const ShapeRef middle = profileShape(Plane::xy().offset(2.5), {{Segment::circle({0, 0}, 2)}});
    const ShapeRef top = profileShape(Plane::xy().offset(5), {rectangle({-1, -1}, {1, 1})});
    const ShapeRef arc = Kernel::wire(Plane::xz(), {Segment::arc({10, 0}, {0, 0}, {10, 10}, false)});
    const struct {
        const char* name;
        ShapeRef solid;
    } solids[] = {
        {"sweep", Kernel::sweep(*circle, *arc)},
        {"pipe", Kernel::pipe(*arc, 2, 1)},
        {"ring",
         Kernel::sweep(*profileShape(Plane::make({10, 0, 0}, {0, 1, 0}, {1, 0, 0}), {{Segment::circle({0, 0}, 1)}}),
                       *Kernel::wire(Plane::xy(), {Segment::circle({0, 0}, 10)}))},
        {"coil", Kernel::coil(10, 5, 3, 1, Plane::xy())},
        {"thread", Kernel::threadGroove(Plane::xy(), 3, 1, 5, 0.6, pi / 6, 0.125)},
        {"ruled loft", Kernel::loft({bottom, middle, top}, true)},
        {"smooth loft", Kernel::loft({bottom, middle, top}, false)},
    };
    for (const auto& [name, solid] : solids) {
        char message[256] = {};
        // A status of 0 means that the mesh passed. Otherwise the message buffer is printed with
        // the solid's name.
        const int status =
            withGeoMeshes({&solid->body()}, [&](const std::vector<GeoMeshIn>& m) { return geo_check(&m[0], message); });
        EXPECT_EQ(status, 0) << name << ": " << message;
        const Shape::Bounds b = solid->bounds();
        // The cutter made from this size starts at half height and overhangs the bounds by 1 at
        // the sides and the top, so none of its faces lies flush with the outer limits of the
        // solid.
        const Vec3 size = b.max - b.min;
        // A box over the upper half of the solid's bounds.
        const ShapeRef cutter = Kernel::box({size.x + 2, size.y + 2, size.z / 2 + 1},
                                            Plane::make(b.min + Vec3{-1, -1, size.z / 2}, {0, 0, 1}, {1, 0, 0}));
        const ShapeRef cut = Kernel::boolean(*solid, *cutter, BooleanOp::cut);
        EXPECT_TRUE(cut->isValid()) << name;
        EXPECT_GT(cut->volume(), 0) << name;
        EXPECT_LT(cut->volume(), solid->volume()) << name;
        const ShapeRef kept = Kernel::boolean(*solid, *cutter, BooleanOp::common);
        // What is cut away and what is kept must add up to the whole. This finds lost or doubled
        // pieces that the two checks above would let through, and the tolerance scales with the
        // solid's size.
        EXPECT_NEAR(cut->volume() + kept->volume(), solid->volume(), 1e-6 * solid->volume()) << name;
    }
}
