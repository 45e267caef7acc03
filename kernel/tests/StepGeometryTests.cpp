/*
 * Checks curve and surface evaluation, the way back from points to parameters, and the reading of
 * units, placements and geometry from short STEP texts. The StepGeometry tests build curves and
 * surfaces directly, mostly in one shared frame. The StepModelGeometry tests pass records through
 * a helper that parses the text and reads the units before a test asks for a frame, curve or
 * surface by record number. Damaged input goes through a second helper that turns the thrown error
 * into its message, so tables can compare exact wording.
 */
#include "kernel/core/KernelError.h"
#include "kernel/step/StepModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace TolvaKernel;

namespace {

constexpr double pi = std::numbers::pi;

// Compares each coordinate on its own, so the tolerance is a box around b, not a distance.
void expectNear(const Vec3& a, const Vec3& b, double tolerance = 1e-9) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// Axes parallel to the world's but the origin moved to (1, 2, 3), so a formula that forgets the
// origin gives a wrong point.
const Frame3 world = Frame3::make({1, 2, 3}, {0, 0, 1}, {1, 0, 0});

// Wraps the records in the least text the parser accepts, without a HEADER section. The text is a
// named local because the parser gets a view of its bytes and must find them alive during parse().
// Units are a separate step after construction.
StepModel model(const std::string& records) {
    const std::string text = "ISO-10303-21;\nDATA;\n" + records + "\nENDSEC;\n";
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    StepModel m(StepParser({bytes, text.size()}).parse(), Tolerance::standard());
    m.readUnits();
    return m;
}

// The model is built inside the try, so a parse error is reported like a geometry error. A text
// that reads without trouble gives "no failure", which matches no expected message.
std::string failure(const std::string& records, std::int64_t id, bool surface = false) {
    try {
        StepModel m = model(records);
        if (surface)
            m.surface(id);
        else
            m.curve(id);
    } catch (const KernelError& e) {
        return e.message;
    }
    return "no failure";
}

// Four control points of degree 3 need 4 + 3 + 1 = 8 knots. Four equal knots at each end clamp the
// curve, so it starts at the first point and ends at the last, over the range 0 to 1.
BSpline1 cubic(std::optional<std::vector<double>> weights = std::nullopt) {
    return {3, {{0, 0, 0}, {1, 2, 0}, {3, 2, 0}, {4, 0, 0}}, std::move(weights), {0, 0, 0, 0, 1, 1, 1, 1}};
}

} // namespace

TEST(StepGeometry, FramesAndKnots) {
    // The reference (0,0,5) has no part across the axis, so x becomes (0,1,0), and y = z × x gives
    // (-1,0,0).
    const Frame3 f = Frame3::make({}, {0, 0, 2}, {0, 0, 5}); // x along the axis falls back
    expectNear(f.x, {0, 1, 0});
    expectNear(f.y, {-1, 0, 0});
    expectNear(Frame3::make({}, {1, 0, 0}, {1, 0, 0}).x, {0, 0, 1});
    // Each value is repeated by the multiplicity at the same index. The fourth multiplicity, 7,
    // has no value to go with and adds nothing.
    EXPECT_EQ(expandKnots({0, 0.5, 1}, {3, 1, 3, 7}), (std::vector<double>{0, 0, 0, 0.5, 1, 1, 1}));
    // A multiplicity of 0 drops its knot.
    EXPECT_EQ(expandKnots({0, 1}, {2, 0}), (std::vector<double>{0, 0}));
}

TEST(StepGeometry, CurvePoints) {
    const Curve3 circle{Curve3::Circle{world, 2}};
    // A quarter turn at radius 2 goes from the origin (1, 2, 3) two along y, to (1, 4, 3).
    expectNear(circle.point(pi / 2), Vec3{1, 4, 3});
    EXPECT_NEAR(circle.parameter(circle.point(pi / 2)), pi / 2, 1e-12);
    // The angle comes back within half a turn of zero: 4 returns as 4 - 2π, about -2.28. A caller
    // that needs a continuous range has to add the turns itself.
    EXPECT_NEAR(circle.parameter(circle.point(4)), 4 - 2 * pi, 1e-12); // never unwrapped
    const Curve3 poly{Curve3::Polyline{{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}}};
    // Segment i covers parameters i to i + 1, and the end segments run on as straight lines.
    // Parameter 3 is one past the end at 2, so the last segment goes on from (1,1,0) to (1,2,0).
    expectNear(poly.point(3), Vec3{1, 2, 0});
    expectNear(poly.point(-0.5), Vec3{-0.5, 0, 0});
    // The point lies 0.2 off the polyline. Its nearest point is (1, 0.5, 0), halfway along the
    // second segment, hence 1 + 0.5.
    EXPECT_NEAR(poly.parameter({1.2, 0.5, 0}), 1.5, 1e-12);
    const Curve3 spline{Curve3::BSpline{cubic()}};
    // Unlike the polyline, a spline stops at its ends: 7 is treated as 1 and -1 as 0.
    expectNear(spline.point(7), Vec3{4, 0, 0});
    expectNear(spline.point(-1), Vec3{0, 0, 0});
    // Equal weights change nothing.
    const Curve3 rational{Curve3::BSpline{cubic(std::vector<double>{2, 2, 2, 2})}};
    expectNear(rational.point(0.3), spline.point(0.3), 1e-12);
    EXPECT_NEAR(spline.parameter(spline.point(0.37)), 0.37, 1e-9);
    // With unequal radii the parameter differs from the direction in which the point is seen from
    // the centre, so a plain arctangent of the coordinates would fail here.
    const Curve3 ellipse{Curve3::Ellipse{world, 4, 1}};
    EXPECT_NEAR(ellipse.parameter(ellipse.point(2.5)), 2.5, 1e-12);
}

TEST(StepGeometry, SurfacePointsAndParameters) {
    const Surface3 cone{Surface3::Cone{world, 10, 0.5}};
    // The second parameter is height along the axis, not slant length. At height 2 the radius has
    // grown from 10 to 10 + 2·tan 0.5, about 11.09.
    expectNear(cone.point(0, 2), world.o + Vec3{10 + 2 * std::tan(0.5), 0, 2});
    const auto [carrier, flipped] = cone.kernelSurface(true);
    EXPECT_FALSE(flipped);
    // The kernel's cone is held by its apex, where the radius reaches zero: 10 / tan 0.5, about
    // 18.3, below the placement's origin. The axis points from the apex towards the widening side.
    expectNear(carrier.get<Surface::Cone>().apex, world.o - Vec3{0, 0, 10 / std::tan(0.5)});
    expectNear(carrier.get<Surface::Cone>().axis, {0, 0, 1});
    // A negative angle narrows upwards, so the apex lies above the origin and the axis has to turn
    // over to keep pointing at the widening side.
    const auto [narrowing, narrowingFlipped] = Surface3{Surface3::Cone{world, 10, -0.5}}.kernelSurface(false);
    EXPECT_TRUE(narrowingFlipped);
    EXPECT_GT(narrowing.get<Surface::Cone>().apex.z, world.o.z);
    expectNear(narrowing.get<Surface::Cone>().axis, {0, 0, -1});

    const Surface3 sphere{Surface3::Sphere{world, 5}};
    const Vec3 pole = world.o + Vec3{0, 0, 5};
    // At a pole all longitudes give the same point, so x can't be worked out from it. The hint's
    // 1.3 is kept, which keeps a boundary curve through the pole continuous; without a hint x is
    // 0.
    const Vec2 hinted = sphere.parameters(pole, Vec2{1.3, 0.2});
    EXPECT_NEAR(hinted.x, 1.3, 1e-12);
    EXPECT_NEAR(hinted.y, pi / 2, 1e-12);
    EXPECT_EQ(sphere.parameters(pole).x, 0);
    expectNear(*sphere.normal(0.3, 0.2), normalize(sphere.point(0.3, 0.2) - world.o));

    const Surface3 cylinder{Surface3::Cylinder{world, 2}};
    // The angle is moved by whole turns to lie nearest the hint. -3 is 6.5 from 3.5, while -3 +
    // 2π, about 3.28, is only 0.22 away.
    EXPECT_NEAR(cylinder.parameters(cylinder.point(-3, 1), Vec2{3.5, 0}).x, -3 + 2 * pi, 1e-12);
    const Surface3 torus{Surface3::Torus{world, 10, 2}};
    const Vec2 t = torus.parameters(torus.point(1, -2.5), Vec2{1, 3.5});
    // The tube angle follows its hint in the same way: -2.5 becomes about 3.78, near 3.5.
    EXPECT_NEAR(t.y, -2.5 + 2 * pi, 1e-12);

    // An offset surface reads its base's parameters, and offsets of offsets fold into one.
    const Surface3 offset = Surface3::offset(Surface3::offset(cylinder, 1), 0.5);
    EXPECT_FALSE(offset.get<Surface3::Offset>().base->is<Surface3::Offset>());
    // The distances add up: cylinder radius 2 + 1 + 0.5 = 3.5.
    expectNear(offset.point(0, 0), world.o + Vec3{3.5, 0, 0});
    const Vec3 p = offset.point(0.7, 2);
    EXPECT_EQ(offset.parameters(p), cylinder.parameters(p));

    // A line parallel to z at distance 3, turned about z, is a cylinder of radius 3. The first
    // parameter is the angle of turn and the second the line's own parameter, here the height.
    const Surface3 revolution{Surface3::Revolution{Curve3{Curve3::Line{{3, 0, 0}, {0, 0, 1}}}, {}, {0, 0, 1}}};
    const Vec2 r = revolution.parameters(revolution.point(1.1, 4));
    EXPECT_NEAR(r.x, 1.1, 1e-9);
    EXPECT_NEAR(r.y, 4, 1e-9);
}

TEST(StepGeometry, ParametersEvaluateBackToThePoint) {
    // Past a cone's apex and on the far side of a spindle torus (minor radius above the major) a
    // point lies half a turn from its own angle.
    const struct {
        Surface3 surface;
        Vec2 uv;
    } cases[] = {
        {Surface3{Surface3::Cone{world, 4.5, pi / 4}}, {0.4, -8.6}},
        {Surface3{Surface3::Torus{world, 8.25, 54.87}}, {0.4, -1.8}},
        {Surface3{Surface3::Torus{world, 8.25, 54.87}}, {0.4, -1.5}},
        {Surface3{Surface3::Torus{world, 10, 2}}, {-2.5, 2}},
    };
    // At -8.6 the cone's radius is 4.5 - 8.6 = -4.1, so the point sits opposite its angle. On the
    // spindle torus 8.25 + 54.87·cos(-1.8) is about -4.2, but at -1.5 it is about +12.1, so the
    // two rows test either side of the crossing.
    for (const auto& c : cases) {
        const Vec3 p = c.surface.point(c.uv.x, c.uv.y);
        const Vec2 uv = c.surface.parameters(p);
        // Points are compared rather than parameters, so an angle that differs by a whole turn
        // still passes.
        expectNear(c.surface.point(uv.x, uv.y), p, 1e-9);
    }
}

TEST(StepGeometry, ClosedBSplineSurfacePeriod) {
    // Three rows of two points, degree 1 both ways. The last row repeats the first, which closes
    // the surface in u; the period is the knot range, 2 - 0.
    BSpline2 s{1,
               1,
               {{{0, 0, 0}, {0, 0, 1}}, {{1, 0, 0}, {1, 0, 1}}, {{0, 0, 0}, {0, 0, 1}}},
               std::nullopt,
               {0, 0, 1, 2, 2},
               {0, 0, 1, 1}};
    EXPECT_EQ(Surface3{Surface3::BSpline{s}}.closedUPeriod(), 2.0);
    // Moving a single corner by 1e-7 is enough for the surface to count as open.
    s.points[2][1].x = 1e-7;
    EXPECT_EQ(Surface3{Surface3::BSpline{s}}.closedUPeriod(), std::nullopt);
    // The second span folds back over the first, so almost the same point is found near u = 0.25
    // and u = 1.75. Either answer is right, which is why the check goes through the point.
    const Vec3 q = s.point(0.25, 0.5);
    const Vec2 uv = Surface3{Surface3::BSpline{s}}.parameters(q);
    expectNear(s.point(uv.x, uv.y), q, 1e-9);
}

TEST(StepModelGeometry, Units) {
    // Lengths scale to millimetres and angles to radians. The inch resolves through its measure:
    // 0.0254 × 1 metre = 0.0254 × 1000 = 25.4. Record #4 is not defined, as the dimensions of a
    // unit don't matter to the scale.
    const std::string inch = "#1=(LENGTH_UNIT()NAMED_UNIT(*)SI_UNIT($,.METRE.));"
                             "#2=LENGTH_MEASURE_WITH_UNIT(LENGTH_MEASURE(0.0254),#1);"
                             "#3=(CONVERSION_BASED_UNIT('INCH',#2)LENGTH_UNIT()NAMED_UNIT(#4));"
                             "#5=(PLANE_ANGLE_UNIT()SI_UNIT($,.RADIAN.));"
                             "#6=PLANE_ANGLE_MEASURE_WITH_UNIT(PLANE_ANGLE_MEASURE(0.01745329252),#5);"
                             "#7=(CONVERSION_BASED_UNIT('DEGREE',#6)NAMED_UNIT(#4)PLANE_ANGLE_UNIT());";
    const struct {
        std::string records;
        // Expected factors; 1 also stands for a unit that is absent or not recognised. The MEGA
        // row expects plain metres, 1000, since that prefix is ignored.
        double length, angle;
    } cases[] = {
        {"#9=(GEOMETRIC_REPRESENTATION_CONTEXT(3)GLOBAL_UNIT_ASSIGNED_CONTEXT((#1))REPRESENTATION_CONTEXT('',''));"
         "#1=(LENGTH_UNIT()NAMED_UNIT(*)SI_UNIT(.MILLI.,.METRE.));",
         1, 1},
        {"#9=(GLOBAL_UNIT_ASSIGNED_CONTEXT((#1)));#1=(LENGTH_UNIT()SI_UNIT($,.METRE.));", 1000, 1},
        {"#9=(GLOBAL_UNIT_ASSIGNED_CONTEXT((#1)));#1=(LENGTH_UNIT()SI_UNIT(.MEGA.,.METRE.));", 1000, 1},
        {"#9=(GLOBAL_UNIT_ASSIGNED_CONTEXT((#1)));#1=(LENGTH_UNIT()SI_UNIT(.CENTI.,.METRE.));", 10, 1},
        {inch + "#9=(GLOBAL_UNIT_ASSIGNED_CONTEXT((#3,#7)));", 25.4, 0.01745329252},
        // A unit that scales by zero or a negative number counts as unrecognised.
        {"#9=(GLOBAL_UNIT_ASSIGNED_CONTEXT((#3)));#2=LENGTH_MEASURE_WITH_UNIT(-2.,$);"
         "#3=(CONVERSION_BASED_UNIT('X',#2)LENGTH_UNIT());",
         1, 1},
        {"#9=(GLOBAL_UNIT_ASSIGNED_CONTEXT((#3)));#2=LENGTH_MEASURE_WITH_UNIT(0.,$);"
         "#3=(CONVERSION_BASED_UNIT('X',#2)LENGTH_UNIT());",
         1, 1},
        {"#1=CARTESIAN_POINT('',(0.,0.,0.));", 1, 1},
    };
    for (const auto& c : cases) {
        const StepModel m = model(c.records);
        EXPECT_NEAR(m.lengthScale, c.length, 1e-12) << c.records;
        EXPECT_NEAR(m.angleScale, c.angle, 1e-15) << c.records;
    }
    // Conversion units nested past depth 8 contribute 1 from there on.
    std::string chain = "#9=(GLOBAL_UNIT_ASSIGNED_CONTEXT((#100)));";
    // Twelve units, each worth two of the next. The first eight count, giving 2^8 = 256; without
    // the cap all twelve would give 4096.
    for (int i = 0; i < 12; ++i)
        chain += "#" + std::to_string(100 + 2 * i) + "=(CONVERSION_BASED_UNIT('',#" + std::to_string(101 + 2 * i) +
                 ")LENGTH_UNIT());#" + std::to_string(101 + 2 * i) + "=MEASURE_WITH_UNIT(2.,#" +
                 std::to_string(102 + 2 * i) + ");";
    EXPECT_EQ(model(chain).lengthScale, 256.0);
}

TEST(StepModelGeometry, Placements) {
    StepModel m = model("#1=CARTESIAN_POINT('',(1.,2.));#2=DIRECTION('',(1.,0.,0.));#3=DIRECTION('',(0.,0.,0.));"
                        "#10=AXIS2_PLACEMENT_3D('',#1,$,$);#11=AXIS2_PLACEMENT_3D('',#1,#2,$);"
                        "#12=AXIS2_PLACEMENT_3D('',#1,#2,#2);#13=AXIS2_PLACEMENT_3D('',#1,#3,#3);"
                        "#14=AXIS2_PLACEMENT_3D('',$,#2,#2);#20=VECTOR('',#3,1.);#21=LINE('',#1,#20);"
                        "#22=VECTOR('',#2,25.);#23=LINE('',#1,#22);");
    // Record #1 has two coordinates, so z reads as 0. With neither axis nor reference direction, z
    // is (0,0,1) and x takes the fallback (0,1,0).
    const Frame3 plain = m.frame(10);
    expectNear(plain.o, {1, 2, 0});
    expectNear(plain.x, {0, 1, 0});
    expectNear(plain.y, {-1, 0, 0});
    expectNear(m.frame(11).x, {0, 0, 1});
    expectNear(m.frame(12).x, {0, 0, 1}); // a reference direction along the axis counts as none
    // A direction of zero length counts as missing, so the default axis is used.
    expectNear(m.frame(13).z, {0, 0, 1});
    try {
        m.frame(14);
        // Without this a frame that came back normally would let the test pass.
        ADD_FAILURE();
    } catch (const KernelError& e) {
        EXPECT_EQ(e.message, "This STEP file is damaged (point #-1).");
    }
    // The direction keeps the vector's length of 25, so one unit of the line's parameter covers 25
    // units of length.
    expectNear(m.curve(23).get<Curve3::Line>().d, {25, 0, 0});
    // A zero direction has a default in a placement but none in a line, so here it is refused.
    EXPECT_EQ(failure("#1=CARTESIAN_POINT('',(1.,2.));#3=DIRECTION('',(0.,0.,0.));#20=VECTOR('',#3,1.);"
                      "#21=LINE('',#1,#20);",
                      21),
              "This STEP file is damaged (line #21).");
}

TEST(StepModelGeometry, Refusals) {
    const std::string pts = "#1=CARTESIAN_POINT('',(0.,0.,0.));#2=CARTESIAN_POINT('',(1.,0.,0.));"
                            "#3=CARTESIAN_POINT('',(2.,1.,0.));#4=CARTESIAN_POINT('',(3.,0.,0.));";
    const std::string damaged = "This STEP file is damaged (";
    // Separates known STEP entities that aren't supported from records that contradict themselves.
    // The PCURVE row shows the type is judged first: its arguments #1 and #2 don't exist, yet the
    // message names the type.
    const std::string unread = "This STEP file uses geometry Quarvel can't read yet (";
    const struct {
        std::string records;
        // Record asked for. One row asks for #7, which its text doesn't define.
        std::int64_t id;
        bool surface;
        std::string message;
    } cases[] = {
        {"#5=SURFACE_CURVE('',#5,(),.CURVE_3D.);", 5, false, damaged + "curve #5 refers to itself)."},
        {"#5=OFFSET_SURFACE('',#5,1.,.F.);", 5, true, damaged + "surface #5 refers to itself)."},
        {"#5=OFFSET_CURVE_3D('',#1,1.,.F.,#2);", 5, false, unread + "offset curve 3d)."},
        {"#5=PCURVE('',#1,#2);", 5, false, unread + "pcurve)."},
        {"#5=(BOUNDED_CURVE()CURVE());", 5, false, unread + "complex curve)."},
        {"#5=(BOUNDED_SURFACE()SURFACE());", 5, true, unread + "complex surface)."},
        {"#5=CURVE('',#7);", 7, false, damaged + "curve #7)."},
        {pts + "#5=B_SPLINE_CURVE_WITH_KNOTS('',3,(#1,#2,#3),.UNSPECIFIED.,.F.,.F.,(4,3),(0.,1.),.UNSPECIFIED.);", 5,
         false, damaged + "B-spline curve)."},
        {pts + "#5=B_SPLINE_CURVE_WITH_KNOTS('',30,(#1,#2,#3,#4),.UNSPECIFIED.,.F.,.F.,(4,4),(0.,1.),.U.);", 5, false,
         damaged + "B-spline degree 30.0)."},
        {pts + "#5=B_SPLINE_CURVE_WITH_KNOTS('',3,(#1,#2,#3,#4),.UNSPECIFIED.,.F.,.F.,(4,3),(0.,1.),.U.);", 5, false,
         damaged + "B-spline curve knots)."},
        {pts + "#5=B_SPLINE_CURVE_WITH_KNOTS('',3,(#1,#2,#3,#4),.UNSPECIFIED.,.F.,.F.,(4,4),(1.,0.),.U.);", 5, false,
         damaged + "B-spline curve knots)."},
        {pts + "#5=(B_SPLINE_CURVE(3,(#1,#2,#3,#4),.UNSPECIFIED.,.F.,.F.)B_SPLINE_CURVE_WITH_KNOTS((4,4),(0.,1.),.U.)"
               "RATIONAL_B_SPLINE_CURVE((1.,0.,1.,1.)));",
         5, false, damaged + "B-spline curve)."},
        {pts + "#5=B_SPLINE_SURFACE_WITH_KNOTS('',1,1,((#1,#2),(#3)),.UNSPECIFIED.,.F.,.F.,.F.,(2),(2),(0.,1.),(0.,1.),"
               ".U.);",
         5, true, damaged + "B-spline surface)."},
        {pts +
             "#5=(B_SPLINE_SURFACE(1,1,((#1,#2),(#3,#4)),.UNSPECIFIED.,.F.,.F.,.F.)RATIONAL_B_SPLINE_SURFACE(((1.,1.),"
             "(1.))));",
         5, true, damaged + "B-spline surface weights)."},
        {pts + "#5=B_SPLINE_SURFACE_WITH_KNOTS('',1,1,((#1,#2),(#3,#4)),.UNSPECIFIED.,.F.,.F.,.F.,(2,1),(2),(0.,1.),"
               "(0.,1.),.U.);",
         5, true, damaged + "B-spline surface knots)."},
        {"#5=SURFACE_OF_REVOLUTION('',#1,$);", 5, true, damaged + "surface of revolution)."},
        {"#5=SURFACE_OF_LINEAR_EXTRUSION('',#1,#9);#9=VECTOR('',$,1.);", 5, true, damaged + "extrusion)."},
    };
    // The spline rows each break one count or range. Degree 3 needs at least four points, and four
    // points need 4 + 3 + 1 = 8 knots, so multiplicities (4,3) fall one short. Knots must not
    // descend, weights must be above zero, and rows of points and weights must be of equal length.
    for (const auto& c : cases) EXPECT_EQ(failure(c.records, c.id, c.surface), c.message) << c.records;
}

TEST(StepModelGeometry, ReferenceChainsAreCapped) {
    // 100,000 trimmed curves each trimming the next end in a sentence, not in a stack overflow.
    std::string chain = "#1=CARTESIAN_POINT('',(0.,0.,0.));#2=DIRECTION('',(1.,0.,0.));#3=VECTOR('',#2,1.);";
    for (int i = 10; i < 100010; ++i)
        chain += "#" + std::to_string(i) + "=TRIMMED_CURVE('',#" + std::to_string(i + 1) + ",(),(),.T.,.U.);";
    // Ends the chain in a line, 20 trimmed curves after #99990.
    chain += "#100010=LINE('',#1,#3);";
    // Records #10 to #73 are 64 nested references; the next one, #74, is refused.
    EXPECT_EQ(failure(chain, 10), "This STEP file is damaged (references nested too deep at #74).");
    // Within the cap the chain resolves to its basis curve.
    EXPECT_TRUE(model(chain).curve(99990).is<Curve3::Line>());
}

TEST(StepModelGeometry, DefaultKnotsAndBezier) {
    StepModel m = model("#1=CARTESIAN_POINT('',(0.,0.,0.));#2=CARTESIAN_POINT('',(1.,0.,0.));"
                        "#3=CARTESIAN_POINT('',(2.,1.,0.));#4=CARTESIAN_POINT('',(3.,0.,0.));"
                        "#5=CARTESIAN_POINT('',(4.,0.,0.));#10=BEZIER_CURVE('',2,(#1,#2,#3,#4,#5),.U.,.F.,.F.);"
                        "#11=UNIFORM_CURVE('',3,(#1,#2,#3,#4),.U.,.F.,.F.);#12=B_SPLINE_CURVE_WITH_KNOTS('',$,(#1,#2),"
                        ".U.,.F.,.F.,(2,2),(0.,1.),.U.);");
    // Five points of degree 2 need 5 + 2 + 1 = 8 knots: three at each end and two spread evenly
    // between.
    EXPECT_EQ(m.curve(10).get<Curve3::BSpline>().spline.knots,
              (std::vector<double>{0, 0, 0, 1.0 / 3, 2.0 / 3, 1, 1, 1}));
    // Uniform knots step by one from minus the degree, so the curve's own range, from knot 3 to
    // knot 4 counted from zero, is 0 to 1.
    EXPECT_EQ(m.curve(11).get<Curve3::BSpline>().spline.knots, (std::vector<double>{-3, -2, -1, 0, 1, 2, 3, 4}));
    // An omitted degree reads as 1, which fits the two points and four knots given.
    EXPECT_EQ(m.curve(12).get<Curve3::BSpline>().spline.degree, 1);
}
