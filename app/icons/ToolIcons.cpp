/*
 * Turns a ToolGlyph value into vector line art and, from that, into an icon. One switch in build()
 * writes coordinates in a 20 by 20 box into three layers, for strokes, tinted areas and solid
 * marks, and returns them by value. paths() hands these layers out, draw() passes them on with the
 * caller's painter, and toolIcon() makes an icon of them. The first two build the shapes anew on
 * each call, while toolIcon() keeps its icons in a static table. As is usual in Qt, y grows
 * downward, so a smaller y sits higher in the picture.
 */
#include "app/icons/ToolIcons.h"

#include <QPainter>

#include <array>
#include <cmath>
#include <numbers>
#include <optional>

#include "app/icons/GlyphIconInternal.h"
#include "app/icons/GlyphShapesInternal.h"

namespace Quarvel {

namespace {

using namespace GlyphShapes;

// Radians per degree: angles here are written in degrees, but std::cos and std::sin take radians.
constexpr double degree = std::numbers::pi / 180;

// Since y grows downward, positive angles turn clockwise on screen: 0 is right, 90 is down, 180 is
// left and -90 or 270 is up. With centre (10, 10), radius 6.8 and angle -90 the result is (10,
// 3.2).
QPointF polar(QPointF centre, double radius, double angle) {
    return centre + radius * QPointF(std::cos(angle * degree), std::sin(angle * degree));
}

// A gear outline: per tooth, root, tip, tip, root at the given angular offsets from its middle.
void addGear(QPainterPath& path, QPointF centre, int teeth, double firstTooth, double root, double tip, double rootHalf,
             double tipHalf) {
    // Eight teeth give a pitch of 45 degrees. Neighbouring teeth stay apart as long as rootHalf is
    // below half the pitch: with 11.7 one tooth ends at 11.7 and the next starts at 45 - 11.7 =
    // 33.3.
    const double pitch = 360.0 / teeth;
    for (int j = 0; j < teeth; ++j) {
        const double middle = firstTooth + pitch * j;
        const QPointF points[] = {polar(centre, root, middle - rootHalf), polar(centre, tip, middle - tipHalf),
                                  polar(centre, tip, middle + tipHalf), polar(centre, root, middle + rootHalf)};
        // Just the very first corner moves the pen. The other corners are joined by lines, so the
        // last root corner of one tooth runs straight to the first of the next and the gear is a
        // single outline.
        for (size_t i = 0; i < std::size(points); ++i)
            if (j == 0 && i == 0)
                path.moveTo(points[i]);
            else
                path.lineTo(points[i]);
    }
    // Draws the last gap, from the final root corner back to the first, and leaves the path ready
    // for another gear.
    path.closeSubpath();
}

// The peaked surface graph: a damped ripple across the box.
void addPeak(QPainterPath& path) {
    // An even count puts a sample exactly on the middle, k = 18, so the summit is not cut off.
    constexpr int steps = 36;
    constexpr double height = 9, frequency = 22, flatEnough = 0.01;
    path.moveTo(2, 13);
    for (int k = 1; k <= steps; ++k) {
        // Distance from the middle as a share of the width: 0 at the summit, 0.5 at the right
        // edge.
        const double t = std::abs(double(k) / steps - 0.5);
        // The curve is sin(u) / u, which would be 0 / 0 at the middle. There its limit, 1, is
        // used, so a is the full height; with these steps k = 18 alone takes that branch, as its
        // neighbours already have u = 22 / 36, about 0.61.
        const double a = frequency * t < flatEnough ? height : height * std::sin(frequency * t) / (frequency * t);
        // The factor 1 - t damps the ripple further, down to half at the edge. Subtracting makes
        // positive values rise: at k = 18 the point is (10, 13 - 9) = (10, 4).
        path.lineTo(2 + 16.0 * k / steps, 13 - (1 - t) * a);
    }
}

// Starts from empty layers and fills them through references into p, so writes to s, t and d and
// helpers given p itself all reach the returned value. There is no default case, which lets
// compilers warn when a new enumerator has no drawing; such a value would come back with nothing
// added.
GlyphPaths build(ToolGlyph glyph) {
    GlyphPaths p;
    QPainterPath& s = p.stroke;
    QPainterPath& t = p.tint;
    QPainterPath& d = p.solid;
    switch (glyph) {
    case ToolGlyph::sketch:
        addFramed(p, poly({{1.5, 14}, {8, 10.5}, {18.5, 13}, {12, 18}}));
        s.addPath(poly({{9.5, 13.5}, {16.5, 3}, {18.5, 4.4}, {11.5, 14.8}}));
        addOpen(s, {{9.5, 13.5}, {9.2, 15.6}, {11.5, 14.8}});
        break;
    case ToolGlyph::extrude:
        addFramed(p, poly({{2, 14.5}, {10, 11}, {18, 14.5}, {10, 18}}));
        addOpen(s, {{10, 14.5}, {10, 2.5}});
        addArrowHead(s, {10, 2.5}, {10, 8}, 3.2);
        addOpen(s, {{2, 14.5}, {2, 8.5}});
        addOpen(s, {{18, 14.5}, {18, 8.5}});
        break;
    case ToolGlyph::revolve:
        // Dashes of 1.8 start every 3.4 units, at 1, 4.4, 7.8, 11.2, 14.6 and 18. The last would
        // end at 19.8, so std::min cuts it at 19.
        for (double y = 1; y < 19; y += 3.4) addOpen(s, {{9, y}, {9, std::min(y + 1.8, 19.0)}});
        addFramed(p, poly({{11.5, 3}, {16.5, 3}, {16.5, 11}, {11.5, 11}}));
        // This is the arc's own start: at 189 degrees, 9 + 8 cos = 1.1 and 15 + 2.88 sin = 14.55.
        // Moving there first keeps the arc from being tied to the shape before it. Going down from
        // 189 to 9 passes 90, the lower and so nearer half of the ellipse.
        s.moveTo(1.1, 14.55);
        arcTo(s, {9, 15}, 8, 2.88, 189, 9);
        addArrowHead(s, {16.9, 15.3}, {15, 17.2}, 3);
        break;
    case ToolGlyph::fillet:
        addOpen(s, {{3, 2}, {3, 7}});
        // Continues from (3, 7), where the line above ended, and arrives at (13, 17), where the
        // next line goes on. Adding anything to s between these steps would break the run.
        arcTo(s, {13, 7}, 10, 10, 180, 90);
        s.lineTo(19, 17);
        // The radius line meets the arc halfway: 10 units at 135 degrees from (13, 7) is about
        // (5.9, 14.1).
        addOpen(s, {{13, 7}, {5.9, 14.1}});
        d.addPath(circle({13, 7}, 1.7));
        break;
    case ToolGlyph::chamfer:
        addOpen(s, {{3, 2}, {3, 9}, {11, 17}, {19, 17}});
        t.addPath(poly({{3, 9}, {3, 17}, {11, 17}}));
        // The 2.8 squares are centred on the ends of the cut: 1.6 + 1.4 = 3 and 7.6 + 1.4 = 9 give
        // the corner (3, 9).
        d.addRect(1.6, 7.6, 2.8, 2.8);
        d.addRect(9.6, 15.6, 2.8, 2.8);
        break;
    case ToolGlyph::move:
        addFramed(p, poly({{7.5, 7.5}, {12.5, 7.5}, {12.5, 12.5}, {7.5, 12.5}}));
        addArrow(s, {10, 6.5}, {10, 1.5}, 2.6);
        addArrow(s, {10, 13.5}, {10, 18.5}, 2.6);
        addArrow(s, {6.5, 10}, {1.5, 10}, 2.6);
        addArrow(s, {13.5, 10}, {18.5, 10}, 2.6);
        break;
    case ToolGlyph::create:
        addIsoCube(p, 1.5, 4, 12, true);
        addOpen(s, {{16, 1.5}, {16, 7.5}});
        addOpen(s, {{13, 4.5}, {19, 4.5}});
        break;
    case ToolGlyph::box: addIsoCube(p, 3, 2.5, 14, true); break;
    case ToolGlyph::cylinder:
        addFramed(p, ellipse({10, 4.5}, 6, 2.5));
        addOpen(s, {{4, 4.5}, {4, 15.5}});
        // The right wall comes last because the arc below starts at its foot, (16, 15.5), and
        // sweeps through the bottom to the left wall's foot at (4, 15.5).
        addOpen(s, {{16, 4.5}, {16, 15.5}});
        arcTo(s, {10, 15.5}, 6, 2.52, 0, 180);
        break;
    case ToolGlyph::sphere:
        s.addPath(circle({10, 10}, 7.5));
        s.addPath(ellipse({10, 10.25}, 7.5, 2.25));
        t.addPath(ellipse({10, 6.25}, 7.5, 3.75));
        break;
    case ToolGlyph::torus:
        for (const QPainterPath& edge : {ellipse({10, 10}, 8.5, 5), ellipse({10, 9.75}, 3.5, 1.75)}) addFramed(p, edge);
        break;
    case ToolGlyph::select:
        s.addPath(poly({{5, 2.5}, {5, 16}, {8.5, 12.5}, {11, 18}, {13, 17}, {10.5, 11.5}, {15.5, 11.5}}));
        break;
    case ToolGlyph::line:
        addOpen(s, {{3.5, 16.5}, {16.5, 3.5}});
        addDot(d, {3.5, 16.5});
        addDot(d, {16.5, 3.5});
        break;
    case ToolGlyph::rectangle:
        s.addPath(poly({{3, 5}, {17, 5}, {17, 15}, {3, 15}}));
        addDot(d, {3, 15});
        addDot(d, {17, 5});
        break;
    case ToolGlyph::circle:
        s.addPath(circle({10, 10}, 7.5));
        addOpen(s, {{10, 10}, {17.5, 10}});
        addDot(d, {10, 10});
        break;
    case ToolGlyph::circle3:
        // Three arcs of 79.9 degrees leave gaps of 40.1 around the dots at 30, 150 and 270
        // degrees. The first ends at 9.95 and the second starts at 50.05, so the strokes stop just
        // short of the dots' rims.
        for (double from : {-69.95, 50.05, 170.05}) addArc(s, {10, 10}, 7.5, from, from + 79.9);
        for (QPointF at : {QPointF(10, 2.5), QPointF(16.5, 13.75), QPointF(3.5, 13.75)}) d.addPath(circle(at, 2.2));
        break;
    case ToolGlyph::arc3:
        addArc(s, {10, 15}, 8.5, 180, 360);
        for (QPointF at : {QPointF(1.5, 15), QPointF(10, 6.5), QPointF(18.5, 15)}) addDot(d, at);
        break;
    case ToolGlyph::polygon:
        // Six corners, 60 degrees apart, starting at (18, 10); closeSubpath draws the sixth side.
        s.moveTo(polar({10, 10}, 8, 0));
        for (int k = 1; k < 6; ++k) s.lineTo(polar({10, 10}, 8, 60 * k));
        s.closeSubpath();
        addDot(d, {10, 10});
        break;
    case ToolGlyph::curve:
        s.moveTo(2.5, 15);
        s.cubicTo(7, 2, 13, 18, 17.5, 5);
        // The drawn handles point almost along the curve's end tangents but stop short of its real
        // control points, (7, 2) and (13, 18), so changing the curve means adjusting handles and
        // squares by hand.
        addOpen(s, {{2.5, 15}, {6, 4.5}});
        addOpen(s, {{17.5, 5}, {14, 15.5}});
        d.addRect(4.6, 3.1, 2.8, 2.8);
        d.addRect(12.6, 14.1, 2.8, 2.8);
        addDot(d, {2.5, 15});
        addDot(d, {17.5, 5});
        break;
    case ToolGlyph::point:
        addOpen(s, {{10, 5.5}, {10, 2}});
        addOpen(s, {{10, 14.5}, {10, 18}});
        addOpen(s, {{5.5, 10}, {2, 10}});
        addOpen(s, {{14.5, 10}, {18, 10}});
        d.addPath(circle({10, 10}, 2.4));
        break;
    case ToolGlyph::centerRectangle:
        s.addPath(poly({{2.5, 5}, {17.5, 5}, {17.5, 15}, {2.5, 15}}));
        addOpen(s, {{10, 10}, {17.5, 5}});
        addDot(d, {10, 10});
        addDot(d, {17.5, 5});
        break;
    case ToolGlyph::circle2:
        s.addPath(circle({10, 10}, 7.5));
        // The diameter's ends lie on the circle at 45 degrees: 7.5 cos 45 is about 5.3, hence 10 -
        // 5.3 = 4.7 and 10 + 5.3 = 15.3.
        addOpen(s, {{4.7, 15.3}, {15.3, 4.7}});
        addDot(d, {4.7, 15.3});
        addDot(d, {15.3, 4.7});
        break;
    case ToolGlyph::tangentArc:
        addOpen(s, {{1.5, 16}, {9, 16}});
        // The arc leaves (9, 16) at 90 degrees, where its radius is vertical, so it is tangent to
        // the horizontal line. At -75 degrees it ends at (9 + 1.81, 9 - 6.76) = (10.81, 2.24), the
        // second dot.
        arcTo(s, {9, 9}, 7, 7, 90, -75);
        addDot(d, {9, 16});
        addDot(d, {10.81, 2.24});
        break;
    case ToolGlyph::ellipse:
        s.addPath(ellipse({10, 10}, 8.5, 5));
        addOpen(s, {{10, 10}, {18.5, 10}});
        addDot(d, {10, 10});
        break;
    case ToolGlyph::slot:
        // A corner radius of 4 is half the height of 8, so both ends are half circles. Their
        // centres, 1.5 + 4 = 5.5 and 18.5 - 4 = 14.5, carry the dots.
        s.addRoundedRect(1.5, 6, 17, 8, 4, 4);
        addDot(d, {5.5, 10});
        addDot(d, {14.5, 10});
        break;
    case ToolGlyph::spline:
        s.moveTo(2, 14);
        s.cubicTo(4, 5, 8, 5, 10, 9);
        // The two pieces join without a kink because the control points around (10, 9) mirror each
        // other: (8, 5) and (12, 13) are both (2, 4) away. Move one and the other must follow.
        s.cubicTo(12, 13, 16, 15, 18, 6);
        for (QPointF at : {QPointF(2, 14), QPointF(10, 9), QPointF(18, 6)}) addDot(d, at);
        break;
    case ToolGlyph::text:
        addOpen(s, {{2.5, 4}, {13.5, 4}});
        addOpen(s, {{8, 4}, {8, 17}});
        addOpen(s, {{17, 6}, {17, 17}});
        d.addRect(2, 2.8, 12, 2.4);
        break;
    case ToolGlyph::textOnPath:
        s.moveTo(1.5, 17);
        s.quadTo(10, 5, 18.5, 17);
        addOpen(s, {{4, 12.5}, {6.5, 6}, {9, 11}});
        addOpen(s, {{11.5, 4.5}, {16, 6.5}});
        addOpen(s, {{13.8, 5.5}, {12.5, 11}});
        break;
    case ToolGlyph::plane: addFramed(p, poly({{1.5, 12}, {8.5, 5.5}, {18.5, 8}, {11.5, 14.5}})); break;
    case ToolGlyph::sketchMove:
        s.addPath(dashed(circle({5.5, 14}, 4), 2, 1.6));
        addFramed(p, circle({14.5, 6}, 4));
        addArrow(s, {7, 12}, {11.5, 8.5}, 2.6);
        break;
    case ToolGlyph::sketchGrid:
        for (double y : {4.0, 10.8})
            for (double x : {1.5, 7.7, 13.9}) s.addRect(x, y, 4.6, 4.6);
        t.addRect(1.5, 4, 4.6, 4.6);
        break;
    case ToolGlyph::sketchRing:
        for (int k = 0; k < 6; ++k) s.addPath(circle(polar({10, 10}, 6.8, -90 + 60 * k), 2.2));
        // Tints the ring's first circle: k = 0 is at -90 degrees, which is (10, 3.2).
        t.addPath(circle({10, 3.2}, 2.2));
        addOpen(s, {{8, 10}, {12, 10}});
        addOpen(s, {{10, 8}, {10, 12}});
        break;
    case ToolGlyph::modify:
        addIsoCube(p, 4, 6, 10, true);
        arcTo(s, {9, 11}, 8.2, 8.2, 189, 297);
        addArrowHead(s, {12.72, 3.69}, {7.72, 2.9}, 2.6);
        break;
    case ToolGlyph::patternGrid:
        addIsoCube(p, 1, 1.5, 8, true);
        addIsoCube(p, 10.5, 1.5, 8, false);
        addIsoCube(p, 1, 10.5, 8, false);
        addIsoCube(p, 10.5, 10.5, 8, false);
        break;
    case ToolGlyph::patternRing:
        addIsoCube(p, 6.8, 0.2, 6.4, true);
        addIsoCube(p, 13.4, 6.8, 6.4, false);
        addIsoCube(p, 6.8, 13.4, 6.4, false);
        addIsoCube(p, 0.2, 6.8, 6.4, false);
        d.addPath(circle({10, 10.5}, 1.2));
        break;
    case ToolGlyph::scale:
        addIsoCube(p, 1.5, 9.5, 8, true);
        addOpen(s, {{6, 2}, {18.5, 2}, {18.5, 14.5}});
        addArrow(s, {10, 10}, {16, 4.5}, 2.6);
        break;
    case ToolGlyph::combine:
        s.addRect(2, 2, 11, 11);
        s.addRect(7, 7, 11, 11);
        // The overlap of the two squares: they span 2 to 13 and 7 to 18, which share 7 to 13 on
        // both axes.
        t.addRect(7, 7, 6, 6);
        break;
    case ToolGlyph::split:
        addFramed(p, poly({{2, 7}, {8, 4}, {8, 15}, {2, 18}}));
        s.addPath(poly({{12, 5}, {18, 2}, {18, 13}, {12, 16}}));
        s.addPath(dashed(open({{10, 1}, {10, 19}}), 1.8, 1.6));
        break;
    // The braces give walls its own scope; without them later case labels would jump past its
    // initialisation, which C++ rejects.
    case ToolGlyph::hole: {
        s.addPath(poly({{1.5, 8}, {10, 3.5}, {18.5, 8}, {10, 12.5}}));
        addFramed(p, ellipse({10, 8}, 3.5, 2));
        // The walls are gathered in a path of their own so that they alone are dashed, while the
        // rim and the bottom stay solid. They hang from the rim's ends, 10 - 3.5 and 10 + 3.5.
        QPainterPath walls = open({{6.5, 8}, {6.5, 17}});
        addOpen(walls, {{13.5, 8}, {13.5, 17}});
        s.addPath(dashed(walls, 1.6, 1.4));
        addOpen(s, {{6.5, 17}, {10, 19}, {13.5, 17}});
        break;
    }
    case ToolGlyph::pipe:
        s.moveTo(2, 17);
        s.cubicTo(2, 8, 8, 3, 15, 3);
        s.moveTo(7.5, 17);
        s.cubicTo(7.5, 11, 11, 8.5, 15, 8.5);
        addFramed(p, ellipse({16, 5.75}, 2, 2.75));
        addOpen(s, {{2, 17}, {7.5, 17}});
        break;
    case ToolGlyph::sweep: {
        addFramed(p, poly({{1.5, 12}, {6.5, 12}, {6.5, 17}, {1.5, 17}}));
        // The dashed route runs from the centre of the first square, (4, 14.5), to that of the
        // second, (16, 4).
        QPainterPath path({4, 14.5});
        path.cubicTo(12, 14.5, 9, 4, 16, 4);
        s.addPath(dashed(path, 1.8, 1.5));
        s.addPath(poly({{13.5, 1.5}, {18.5, 1.5}, {18.5, 6.5}, {13.5, 6.5}}));
        break;
    }
    case ToolGlyph::loft:
        s.addPath(poly({{2, 14}, {10, 11}, {18, 14}, {10, 17.5}}));
        addFramed(p, ellipse({10, 3.75}, 4, 1.75));
        addOpen(s, {{2, 14}, {6, 3.8}});
        addOpen(s, {{18, 14}, {14, 3.8}});
        break;
    case ToolGlyph::rib:
        addOpen(s, {{2, 18}, {18, 18}});
        addOpen(s, {{2, 18}, {2, 2}});
        addFramed(p, poly({{2, 6}, {14, 18}, {11, 18}, {2, 9}}));
        break;
    case ToolGlyph::emboss:
        s.addPath(poly({{1.5, 14}, {10, 10}, {18.5, 14}, {10, 18}}));
        addOpen(s, {{5.5, 12}, {10, 2}, {14.5, 12}});
        addOpen(s, {{7.4, 8}, {12.6, 8}});
        // The tint needs a closed triangle, whereas the stroke above is left open so that no line
        // is drawn along the base.
        t.addPath(poly({{5.5, 12}, {10, 2}, {14.5, 12}}));
        break;
    case ToolGlyph::coil:
        for (double y : {4.8, 8.8, 12.8, 16.8}) s.addPath(ellipse({10, y}, 7, 1.8));
        t.addPath(ellipse({10, 16.8}, 7, 1.8));
        break;
    case ToolGlyph::shell:
        s.addPath(poly({{2, 7}, {10, 3}, {18, 7}, {10, 11}}));
        addFramed(p, poly({{5, 7}, {10, 4.6}, {15, 7}, {10, 9.4}}));
        addOpen(s, {{2, 7}, {2, 14}, {10, 18}, {18, 14}, {18, 7}});
        addOpen(s, {{10, 11}, {10, 18}});
        break;
    case ToolGlyph::mirror:
        addFramed(p, poly({{8, 4}, {8, 16}, {2, 13}}));
        s.addPath(poly({{12, 4}, {12, 16}, {18, 13}}));
        s.addPath(dashed(open({{10, 1}, {10, 19}}), 1.8, 1.6));
        break;
    case ToolGlyph::thread:
        addFramed(p, poly({{4, 2}, {16, 2}, {16, 6}, {4, 6}}));
        addOpen(s, {{7, 6}, {7, 18.5}});
        addOpen(s, {{13, 6}, {13, 18.5}});
        // The lines are 2.8 apart and climb 1.4, half that pitch, on the way across, as the
        // visible front half of a screw thread does.
        for (double y : {9.9, 12.7, 15.5, 18.3}) addOpen(s, {{7, y}, {13, y - 1.4}});
        break;
    case ToolGlyph::importMesh:
        s.addPath(poly({{6, 9}, {18.5, 9}, {12, 18.5}}));
        addOpen(s, {{12, 9}, {12, 18.5}});
        addOpen(s, {{6, 9}, {15.2, 13.8}});
        t.addPath(poly({{12, 9}, {18.5, 9}, {15.2, 13.8}}));
        addArrow(s, {3, 1.5}, {3, 9}, 2.4);
        break;
    case ToolGlyph::measure:
        s.addPath(poly({{1.5, 12}, {18.5, 12}, {18.5, 18}, {1.5, 18}}));
        for (double x : {4.5, 10.5, 16.5}) addOpen(s, {{x, 12}, {x, 15.5}});
        for (double x : {7.5, 13.5}) addOpen(s, {{x, 12}, {x, 14}});
        addDoubleArrow(s, {2.5, 6}, {17.5, 6}, 2.6);
        break;
    case ToolGlyph::offsetFace:
        addIsoCube(p, 2, 9, 10, false);
        addFramed(p, poly({{2, 5.5}, {7, 3}, {12, 5.5}, {7, 8}}));
        addArrow(s, {16.5, 14}, {16.5, 2}, 2.4);
        break;
    case ToolGlyph::trim:
        addOpen(s, {{2, 10}, {10, 10}});
        s.addPath(dashed(open({{10, 10}, {18, 10}}), 1.5, 1.6));
        addOpen(s, {{10, 2}, {10, 18}});
        s.addPath(circle({13.75, 14.75}, 1.75));
        s.addPath(circle({17.25, 14.75}, 1.75));
        addOpen(s, {{14.5, 13.2}, {17, 4}});
        addOpen(s, {{16, 13.2}, {13.5, 4}});
        break;
    case ToolGlyph::cornerFillet:
        addOpen(s, {{3, 18}, {3, 10}});
        // Runs from (3, 10), where the line above ended, over the upper left to (10, 3), where the
        // next line takes over. The dashed corner is added afterwards so as not to interrupt this
        // run.
        arcTo(s, {10, 10}, 7, 7, 180, 270);
        s.lineTo(18, 3);
        s.addPath(dashed(open({{3, 10}, {3, 3}, {10, 3}}), 1.2, 1.4));
        addDot(d, {3, 10});
        addDot(d, {10, 3});
        break;
    case ToolGlyph::sketchOffset:
        addFramed(p, rect(6, 6, 8, 8));
        s.addPath(dashed(rect(2, 2, 16, 16), 2, 1.5));
        break;
    case ToolGlyph::printCheck:
        s.addPath(poly({{3, 2}, {11, 2}, {11, 7}, {9, 11}, {5, 11}, {3, 7}}));
        t.addPath(poly({{3, 2}, {11, 2}, {11, 7}, {3, 7}}));
        d.addPath(circle({7, 13}, 1.2));
        addOpen(s, {{1.5, 15}, {12, 15}});
        s.addPath(poly({{15.5, 9}, {19, 17}, {12, 17}}));
        addOpen(s, {{15.5, 11.5}, {15.5, 14}});
        d.addPath(circle({15.5, 15.7}, 0.6));
        break;
    case ToolGlyph::script:
        addBrace(s, 4.5, 1);
        addBrace(s, 15.5, -1);
        addOpen(s, {{7.5, 10}, {12.5, 10}});
        d.addPath(circle({11, 10}, 1.6));
        break;
    case ToolGlyph::function:
        s.addPath(poly({{1.5, 18.5}, {16, 18.5}, {19.5, 14.5}, {5, 14.5}}));
        addPeak(s);
        // Starts at the summit addPeak reaches, (10, 4); a change of height or base line there has
        // to be repeated here.
        addOpen(s, {{10, 4}, {10, 16.5}});
        break;
    case ToolGlyph::map:
        s.addPath(poly({{1.5, 9}, {18.5, 9}, {18.5, 19}, {1.5, 19}}));
        addOpen(s, {{3, 9}, {7, 2.5}, {9.5, 6}, {13, 1}, {17, 9}});
        t.addPath(poly({{3, 17.5}, {7, 12.5}, {9.5, 15}, {13, 11}, {17, 17.5}}));
        d.addPath(circle({16, 12}, 1.2));
        break;
    case ToolGlyph::texture:
        addFramed(p, poly({{1.5, 17}, {14, 17}, {18.5, 5}, {6, 5}}));
        for (double x : {3.5, 6.6, 9.7, 12.8}) addOpen(s, {{x, 17}, {x + 5, 5}});
        addOpen(s, {{6.5, 5}, {2.3, 16.2}});
        addOpen(s, {{9.6, 5}, {3.54, 13.41}});
        addOpen(s, {{12.7, 5}, {4.78, 10.62}});
        addOpen(s, {{15.8, 5}, {6.02, 7.83}});
        break;
    case ToolGlyph::waves:
        for (double rx : {3.5, 6.0, 8.5}) s.addPath(ellipse({10, 10}, rx, rx * 0.55));
        addOpen(s, {{10, 1.5}, {10, 6.5}});
        d.addPath(circle({10, 10}, 1.4));
        break;
    case ToolGlyph::copies:
        for (QPointF at : {QPointF(2, 2), QPointF(12, 2), QPointF(2, 12), QPointF(12, 12)})
            s.addRect(at.x(), at.y(), 6, 6);
        t.addRect(2, 12, 6, 6);
        d.addPath(circle({15, 5}, 1.1));
        break;
    case ToolGlyph::flowLines:
        s.addPath(ellipse({10, 3.1}, 5, 1.6));
        s.addPath(ellipse({10, 17.3}, 8, 1.8));
        s.moveTo(5, 3.1);
        // The sides join the widest points of the two ellipses: 10 - 5 = 5 at the top to 10 - 8 =
        // 2 at the bottom, and likewise 15 to 18 on the right.
        s.quadTo(1, 9, 2, 17.3);
        s.moveTo(15, 3.1);
        s.quadTo(19, 9, 18, 17.3);
        addOpen(s, {{7, 4.5}, {7.5, 18.5}});
        addOpen(s, {{10, 4.5}, {4.5, 18.5}});
        addOpen(s, {{10, 4.5}, {13, 18.5}});
        addOpen(s, {{13, 4.5}, {10, 18.5}});
        addOpen(s, {{13, 4.5}, {18.5, 18.5}});
        addOpen(s, {{16, 4.5}, {15.5, 18.5}});
        break;
    case ToolGlyph::gears:
        addGear(s, {7.2, 12.3}, 8, 0, 5, 6.6, 11.7, 5.85);
        // Starting at 36 degrees with a pitch of 72 puts teeth at 108 and 180 and a gap at 144,
        // which faces the larger gear. That gear's tooth at 315 points into the gap, so the two
        // appear to mesh.
        addGear(s, {14.6, 6.2}, 5, 36, 3.1, 4.4, 18.72, 9.36);
        d.addPath(circle({7.2, 12.3}, 1.4));
        d.addPath(circle({14.6, 6.2}, 1.1));
        break;
    }
    return p;
}

} // namespace

// Gives the caller its own copy of the layers, for uses other than painting or icons.
GlyphPaths paths(ToolGlyph glyph) { return build(glyph); }

// Paints directly, without going through the icon table.
void draw(ToolGlyph glyph, QPainter& painter) { paintLayers(painter, build(glyph)); }

// Makes the icon at the first request for a glyph and returns the stored one after that. The copy
// returned is cheap, as QIcon shares its data. Filling an entry takes no lock, so calls belong on
// one thread.
QIcon toolIcon(ToolGlyph glyph) {
    static std::array<std::optional<QIcon>, toolGlyphCount> cache;
    // The enumerator's value is the index, so values must run from 0 and stay below
    // toolGlyphCount; at() throws std::out_of_range otherwise. Binding a reference lets the next
    // line fill the table itself.
    std::optional<QIcon>& icon = cache.at(size_t(glyph));
    if (!icon) icon = glyphIcon(build(glyph), QStringLiteral("tool/") + QString::fromUtf8(toWord(glyph)));
    return *icon;
}

} // namespace Quarvel
