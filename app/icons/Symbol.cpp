/*
 * Maps symbol names to small functions that draw them in the 20 × 20 icon box, and serves the
 * drawings in several forms. symbolPaths finds a table row and builds its layers; symbolIcon wraps
 * them in a cached, palette-coloured QIcon; drawSymbol paints them into a box with the painter's
 * pen colour, and symbolPixmap uses it for a fixed colour. Rows compose shapes from GlyphShapes,
 * and some borrow a tool glyph through paths. An unknown name gives nullopt from symbolPaths and a
 * dashed placeholder from the others.
 */
#include "app/icons/Symbol.h"

#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <string>
#include <utility>

#include "app/icons/GlyphIconInternal.h"
#include "app/icons/GlyphShapesInternal.h"
#include "app/icons/ToolIcons.h"

namespace Quarvel {

namespace {

using namespace GlyphShapes;

constexpr double degree = std::numbers::pi / 180;

// build is a plain function pointer, which the captureless lambdas below convert to, so the table
// holds no paths and a drawing is made when it is asked for.
struct SymbolRow {
    std::string_view name;
    GlyphPaths (*build)();
};

// Angles are in degrees and y points down, so 90 lies below the centre: radius 7 around (10, 10)
// gives (10, 17).
QPointF polar(QPointF centre, double radius, double angle) {
    return centre + radius * QPointF(std::cos(angle * degree), std::sin(angle * degree));
}

GlyphPaths strokeOnly(QPainterPath stroke) { return {std::move(stroke), {}, {}}; }

// A filled shape with a mark cut out of it, as the filled symbols show their sign.
GlyphPaths cutOut(const QPainterPath& shape, const QPainterPath& mark) {
    // The solid layer fills by the non-zero rule, under which a hole left by the subtraction could
    // fill up again; nonZeroSafe turns the rings so that it stays open.
    return {{}, {}, nonZeroSafe(shape.subtracted(outlined(mark)))};
}

// half is the reach along x and y, not along the diagonal: 5.5 around (10, 10) spans 4.5 to 15.5.
QPainterPath cross(QPointF centre, double half) {
    QPainterPath path = open({centre - QPointF(half, half), centre + QPointF(half, half)});
    addOpen(path, {centre + QPointF(half, -half), centre + QPointF(-half, half)});
    return path;
}

QPainterPath plusSign(QPointF centre, double half) {
    QPainterPath path = open({centre - QPointF(0, half), centre + QPointF(0, half)});
    addOpen(path, {centre - QPointF(half, 0), centre + QPointF(half, 0)});
    return path;
}

// Rounded squares in a grid centred in the box: four cells fill it, six leave gaps between them.
QPainterPath squareGrid(int columns, int rows) {
    // The sizes make three columns and two columns both start at 2: (20 − 2 · 6.2 − 3.6) / 2 and
    // (20 − 9.5 − 6.5) / 2. In a 3 × 2 grid the two rows use the small pitch as well, so they
    // start at 5.1 and stay centred.
    const bool small = std::max(columns, rows) > 2;
    const double side = small ? 3.6 : 6.5, pitch = small ? 6.2 : 9.5, corner = small ? 0.6 : 1.2;
    const double left = (glyphBox - (columns - 1) * pitch - side) / 2;
    const double top = (glyphBox - (rows - 1) * pitch - side) / 2;
    QPainterPath path;
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column)
            path.addRoundedRect(left + column * pitch, top + row * pitch, side, side, corner, corner);
    return path;
}

// An open tray, for the symbols that put something in or take it out.
QPainterPath tray() { return open({{6.5, 8}, {3.5, 8}, {3.5, 18}, {16.5, 18}, {16.5, 8}, {13.5, 8}}); }

QPainterPath warningTriangle() { return poly({{10, 2.5}, {18.5, 17}, {1.5, 17}}); }

// The exclamation mark inside the warning triangle.
QPainterPath exclamationBar() { return open({{10, 7.5}, {10, 11.5}}); }
constexpr QPointF exclamationDot{10, 14.3};
constexpr double exclamationDotRadius = 1.1;

QPainterPath almond() {
    // The control points lie at y 1.5 and 18.5, but a quadratic curve goes just halfway towards
    // its control point, so the lids peak at 5.75 and 14.25.
    QPainterPath path({1.5, 10});
    path.quadTo(10, 1.5, 18.5, 10);
    path.quadTo(10, 18.5, 1.5, 10);
    return path;
}

GlyphPaths eye() {
    GlyphPaths p;
    // Assigned before addFramed, which appends the iris to the same layer; the other order would
    // lose the iris outline.
    p.stroke = almond();
    addFramed(p, circle({10, 10}, 3.2));
    p.solid = circle({10, 10}, 1.3);
    return p;
}

// A solid triangular arrow head at `tip`, pointing away from `from`.
void addSolidHead(QPainterPath& path, QPointF tip, QPointF from, double size) {
    const QPointF shaft = tip - from;
    // Unlike addArrowHead there is no floor on the length, so tip and from must differ.
    const QPointF u = shaft / std::hypot(shaft.x(), shaft.y());
    const QPointF side = 0.7 * size * QPointF(-u.y(), u.x());
    path.addPath(poly({tip, tip - size * u + side, tip - size * u - side}));
}

// An arc whose end carries an arrow head, turning with increasing angle (clockwise on screen).
void addTurningArrow(QPainterPath& stroke, QPointF centre, double radius, double from, double to, double size) {
    addArc(stroke, centre, radius, from, to);
    // The head's tip sits 8 degrees past the arc's end and aims along the chord from 12 degrees
    // before it, which follows the curve's direction there. For an arc ending at 255 that is from
    // 243 to 263. It needs `to` above `from`, since the head does not turn round for a falling
    // sweep.
    addArrowHead(stroke, polar(centre, radius, to + 8), polar(centre, radius, to - 12), size);
}

GlyphPaths placeholder() { return strokeOnly(dashed(roundedRect(3, 3, 14, 14, 3), 2, 1.8)); }

// Lookup takes the first row whose name matches, so a repeated name further down would not be
// reached.
const SymbolRow symbolRows[] = {
    // Window, panels and buttons.
    {"archivebox",
     [] {
         GlyphPaths p;
         addFramed(p, roundedRect(2, 3, 16, 4.5, 1));
         addOpen(p.stroke, {{3.5, 7.5}, {3.5, 17.5}, {16.5, 17.5}, {16.5, 7.5}});
         addOpen(p.stroke, {{8, 11}, {12, 11}});
         return p;
     }},
    {"arrow.clockwise",
     [] {
         QPainterPath s;
         addTurningArrow(s, {10, 10.5}, 7, -40, 255, 3);
         return strokeOnly(s);
     }},
    {"arrow.down.to.line",
     [] {
         QPainterPath s;
         addArrow(s, {10, 2}, {10, 14}, 3.5);
         addOpen(s, {{3.5, 17.5}, {16.5, 17.5}});
         return strokeOnly(s);
     }},
    {"arrow.left.and.right.righttriangle.left.righttriangle.right",
     [] {
         GlyphPaths p;
         addFramed(p, poly({{8, 7}, {8, 17}, {2, 17}}));
         p.stroke.addPath(poly({{12, 7}, {12, 17}, {18, 17}}));
         addDoubleArrow(p.stroke, {3, 3.5}, {17, 3.5}, 2.4);
         return p;
     }},
    {"arrow.left.and.right.square",
     [] {
         QPainterPath s = roundedRect(2, 2, 16, 16, 3);
         addDoubleArrow(s, {5.5, 10}, {14.5, 10}, 2.6);
         return strokeOnly(s);
     }},
    {"arrow.left.arrow.right",
     [] {
         QPainterPath s;
         addArrow(s, {17, 6.5}, {3, 6.5}, 3);
         addArrow(s, {3, 13.5}, {17, 13.5}, 3);
         return strokeOnly(s);
     }},
    {"arrow.trianglehead.2.clockwise.rotate.90",
     [] {
         GlyphPaths p;
         for (double from : {200.0, 20.0}) {
             // Two arcs of 115 degrees, half a turn apart. Each head's tip lies 20 degrees further
             // on, at 335 for the first, leaving 45 up to the start of the other arc at 380, which
             // is 20.
             addArc(p.stroke, {10, 10}, 7, from, from + 115);
             addSolidHead(p.solid, polar({10, 10}, 7, from + 135), polar({10, 10}, 7, from + 115), 4);
         }
         return p;
     }},
    {"arrow.up.and.down.square",
     [] {
         QPainterPath s = roundedRect(2, 2, 16, 16, 3);
         addDoubleArrow(s, {10, 5}, {10, 15}, 2.6);
         return strokeOnly(s);
     }},
    {"arrow.up.arrow.down",
     [] {
         QPainterPath s;
         addArrow(s, {6.5, 17}, {6.5, 3}, 3);
         addArrow(s, {13.5, 3}, {13.5, 17}, 3);
         return strokeOnly(s);
     }},
    {"arrow.up.left.and.arrow.down.right",
     [] {
         QPainterPath s = open({{3, 3}, {17, 17}});
         addOpen(s, {{3, 9}, {3, 3}, {9, 3}});
         addOpen(s, {{11, 17}, {17, 17}, {17, 11}});
         return strokeOnly(s);
     }},
    {"book",
     [] {
         GlyphPaths p;
         addFramed(p, poly({{10, 5}, {2, 3.5}, {2, 15.5}, {10, 17}}));
         p.stroke.addPath(poly({{10, 5}, {18, 3.5}, {18, 15.5}, {10, 17}}));
         return p;
     }},
    {"books.vertical",
     [] {
         GlyphPaths p;
         p.stroke.addRect(2, 3, 4, 14);
         addFramed(p, rect(7, 3, 4, 14));
         p.stroke.addPath(poly({{12.5, 4.2}, {16.3, 3.2}, {19.3, 16}, {15.5, 17}}));
         addOpen(p.stroke, {{2, 6}, {6, 6}});
         addOpen(p.stroke, {{7, 6}, {11, 6}});
         return p;
     }},
    {"cable.connector.horizontal",
     [] {
         GlyphPaths p;
         addOpen(p.stroke, {{1, 10}, {4, 10}});
         addFramed(p, roundedRect(4, 6, 7, 8, 1.5));
         addOpen(p.stroke, {{11, 8}, {14, 8}});
         addOpen(p.stroke, {{11, 12}, {14, 12}});
         addOpen(p.stroke, {{16, 5.5}, {18.5, 5.5}, {18.5, 14.5}, {16, 14.5}});
         return p;
     }},
    {"camera.viewfinder",
     [] {
         QPainterPath s = open({{2, 6}, {2, 2}, {6, 2}});
         addOpen(s, {{14, 2}, {18, 2}, {18, 6}});
         addOpen(s, {{18, 14}, {18, 18}, {14, 18}});
         addOpen(s, {{6, 18}, {2, 18}, {2, 14}});
         s.addPath(roundedRect(5, 7.5, 10, 7, 1.5));
         s.addPath(circle({10, 11}, 2));
         addOpen(s, {{8, 7.5}, {8.8, 6}, {11.2, 6}, {12, 7.5}});
         return strokeOnly(s);
     }},
    {"chart.bar.xaxis",
     [] {
         GlyphPaths p;
         addFramed(p, rect(3.5, 10, 3, 6));
         addFramed(p, rect(8.5, 4, 3, 12));
         addFramed(p, rect(13.5, 7.5, 3, 8.5));
         addOpen(p.stroke, {{2, 18.5}, {18, 18.5}});
         return p;
     }},
    {"checkmark",
     [] {
         return strokeOnly(open({{3.5, 10.5}, {8, 15}, {16.5, 4.5}}));
     }},
    {"checkmark.circle.fill",
     [] {
         return cutOut(circle({10, 10}, 8.5), open({{5.8, 10.3}, {8.8, 13.3}, {14.3, 6.8}}));
     }},
    {"chevron.down",
     [] {
         return strokeOnly(open({{4, 7.5}, {10, 13.5}, {16, 7.5}}));
     }},
    {"circle.bottomrighthalf.pattern.checkered",
     [] {
         GlyphPaths p;
         const QPainterPath disc = circle({10, 10}, 8);
         p.stroke = disc;
         // Sixteen cells of side 4 cover 2 to 18, the square around the disc, and those with an
         // even row and column sum are kept. They are then cut to the disc and to the triangle
         // below the rising diagonal.
         QPainterPath checks;
         for (int row = 0; row < 4; ++row)
             for (int column = 0; column < 4; ++column)
                 if ((row + column) % 2 == 0) checks.addRect(2 + 4 * column, 2 + 4 * row, 4, 4);
         p.solid = disc.intersected(poly({{0, 20}, {20, 0}, {20, 20}})).intersected(checks);
         addOpen(p.stroke, {{4.3, 15.7}, {15.7, 4.3}});
         return p;
     }},
    {"cpu",
     [] {
         GlyphPaths p;
         p.stroke = roundedRect(5, 5, 10, 10, 1.5);
         addFramed(p, rect(7.5, 7.5, 5, 5));
         // One pass adds a pin on each of the four sides, running from the body's edge outwards by
         // 2.5.
         for (double at : {7.5, 10.0, 12.5}) {
             addOpen(p.stroke, {{at, 5}, {at, 2.5}});
             addOpen(p.stroke, {{at, 15}, {at, 17.5}});
             addOpen(p.stroke, {{5, at}, {2.5, at}});
             addOpen(p.stroke, {{15, at}, {17.5, at}});
         }
         return p;
     }},
    {"cube", [] { return paths(ToolGlyph::box); }},
    {"cursorarrow.click",
     [] {
         QPainterPath s = poly({{8, 7}, {8, 18}, {10.6, 15.4}, {12.4, 19}, {14, 18.2}, {12.3, 14.7}, {16, 14.7}});
         addOpen(s, {{6, 1.5}, {6, 3.5}});
         addOpen(s, {{1.5, 6}, {3.5, 6}});
         addOpen(s, {{2.8, 2.8}, {4.2, 4.2}});
         addOpen(s, {{9.2, 2.8}, {7.8, 4.2}});
         addOpen(s, {{2.8, 9.2}, {4.2, 7.8}});
         return strokeOnly(s);
     }},
    {"curlybraces",
     [] {
         QPainterPath s;
         addBrace(s, 5, 1);
         addBrace(s, 15, -1);
         return strokeOnly(s);
     }},
    {"cylinder", [] { return paths(ToolGlyph::cylinder); }},
    {"dice",
     [] {
         GlyphPaths p;
         addFramed(p, roundedRect(2.5, 2.5, 15, 15, 3.5));
         for (QPointF at :
              {QPointF(6.5, 6.5), QPointF(13.5, 6.5), QPointF(10, 10), QPointF(6.5, 13.5), QPointF(13.5, 13.5)})
             p.solid.addPath(circle(at, 1.4));
         return p;
     }},
    {"drop",
     [] {
         GlyphPaths p;
         QPainterPath drop({10, 2});
         drop.cubicTo(6, 7, 4, 10, 4, 12.5);
         // Picks up at (4, 12.5), where the curve ended, so no joining line shows. Going from 180
         // down to 0 passes 90, the lowest point at y 18.5, and ends at (16, 12.5) for the way
         // back up.
         arcTo(drop, {10, 12.5}, 6, 6, 180, 0);
         drop.cubicTo(16, 10, 14, 7, 10, 2);
         addFramed(p, drop);
         return p;
     }},
    {"exclamationmark.triangle",
     [] {
         GlyphPaths p;
         p.stroke = warningTriangle();
         p.stroke.addPath(exclamationBar());
         p.solid = circle(exclamationDot, exclamationDotRadius);
         return p;
     }},
    {"exclamationmark.triangle.fill",
     [] {
         const QPainterPath triangle = warningTriangle();
         QPainterPath mark = outlined(exclamationBar());
         mark.addPath(circle(exclamationDot, exclamationDotRadius));
         // Uniting the triangle with its own outline adds half a stroke width and round corners,
         // so it has the same extent as the stroked symbol. The bar ends at about 12.2 and the dot
         // starts at 13.2, so the two parts of mark do not overlap.
         return GlyphPaths{{}, {}, nonZeroSafe(triangle.united(outlined(triangle)).subtracted(mark))};
     }},
    {"eye", eye},
    {"eye.slash",
     [] {
         // The eye as filled areas, so the slash can cut a gap through every layer.
         const GlyphPaths whole = eye();
         const QPainterPath slash = open({{3.5, 2.5}, {16.5, 17.5}});
         QPainterPathStroker gap;
         // 2.6 stroke widths are 3.77, and the slash takes 1.45 of it, which leaves about 1.16
         // clear on each side.
         gap.setWidth(2.6 * glyphStrokeWidth);
         const QPainterPath cut = gap.createStroke(slash);
         GlyphPaths p;
         p.tint = whole.tint.subtracted(cut);
         // The slash is united after the cut; before it, the cut would remove the slash too. The
         // stroke layer stays empty because its lines are now part of the solid area.
         p.solid = nonZeroSafe(outlined(whole.stroke).united(whole.solid).subtracted(cut).united(outlined(slash)));
         return p;
     }},
    {"folder",
     [] {
         GlyphPaths p;
         p.stroke = poly({{2, 16.5}, {2, 4}, {7.5, 4}, {9.5, 6.5}, {18, 6.5}, {18, 16.5}});
         addOpen(p.stroke, {{2, 8.5}, {18, 8.5}});
         p.tint = rect(2, 8.5, 16, 8);
         return p;
     }},
    {"gearshape",
     [] {
         QPainterPath s;
         constexpr int teeth = 8;
         for (int j = 0; j < teeth; ++j) {
             // Each tooth is four points around its middle, low at ±13 degrees and high at ±7.
             // Tooth 0 ends at 13 and tooth 1 starts at 32, and the line between them is the
             // valley.
             const double middle = 360.0 / teeth * j;
             for (auto [radius, offset] :
                  {std::pair{6.2, -13.0}, std::pair{8.5, -7.0}, std::pair{8.5, 7.0}, std::pair{6.2, 13.0}}) {
                 const QPointF at = polar({10, 10}, radius, middle + offset);
                 if (s.elementCount() == 0)
                     s.moveTo(at);
                 else
                     s.lineTo(at);
             }
         }
         s.closeSubpath();
         s.addPath(circle({10, 10}, 2.6));
         return strokeOnly(s);
     }},
    {"gearshape.2", [] { return paths(ToolGlyph::gears); }},
    {"grid",
     [] {
         QPainterPath s;
         for (double at : {2.0, 7.33, 12.67, 18.0}) {
             addOpen(s, {{at, 2}, {at, 18}});
             addOpen(s, {{2, at}, {18, at}});
         }
         return strokeOnly(s);
     }},
    {"hanger",
     [] {
         QPainterPath s;
         // Runs from the left over the top and round to 450, which is straight below the centre at
         // (10, 6.7). The following lines continue the same subpath, so hook and hanger form one
         // stroke.
         addArc(s, {10, 4.5}, 2.2, 180, 450);
         s.lineTo(10, 8.5);
         s.lineTo(18.5, 15);
         s.lineTo(18.5, 16.5);
         s.lineTo(1.5, 16.5);
         s.lineTo(1.5, 15);
         s.lineTo(10, 8.5);
         return strokeOnly(s);
     }},
    {"hourglass",
     [] {
         GlyphPaths p;
         p.stroke = poly({{5.5, 2}, {14.5, 2}, {10.8, 10}, {14.5, 18}, {5.5, 18}, {9.2, 10}});
         addOpen(p.stroke, {{4, 2}, {16, 2}});
         addOpen(p.stroke, {{4, 18}, {16, 18}});
         p.tint = poly({{7.2, 4.5}, {12.8, 4.5}, {10, 8.5}});
         p.tint.addPath(poly({{6.8, 17}, {13.2, 17}, {10, 13}}));
         return p;
     }},
    {"house",
     [] {
         GlyphPaths p;
         p.stroke = open({{2, 10}, {10, 2.5}, {18, 10}});
         addOpen(p.stroke, {{4.5, 8}, {4.5, 17.5}, {15.5, 17.5}, {15.5, 8}});
         addFramed(p, poly({{8, 17.5}, {8, 12}, {12, 12}, {12, 17.5}}));
         return p;
     }},
    {"lock.rotation",
     [] {
         GlyphPaths p;
         addTurningArrow(p.stroke, {10, 10}, 8.2, 120, 385, 2.8);
         p.solid = roundedRect(6.8, 9.5, 6.4, 5, 1);
         // Starts a subpath of its own, or the shackle would be joined to the arrow. It rises to y
         // 8, crosses over the top at 6, as 180 to 360 passes 270, and comes down on the body's
         // upper edge at 9.5.
         p.stroke.moveTo(8, 9.5);
         p.stroke.lineTo(8, 8);
         arcTo(p.stroke, {10, 8}, 2, 2, 180, 360);
         p.stroke.lineTo(12, 9.5);
         return p;
     }},
    {"magnifyingglass",
     [] {
         QPainterPath s = circle({8.5, 8.5}, 5.5);
         addOpen(s, {{12.5, 12.5}, {17.5, 17.5}});
         return strokeOnly(s);
     }},
    {"minus.circle",
     [] {
         QPainterPath s = circle({10, 10}, 8);
         addOpen(s, {{6, 10}, {14, 10}});
         return strokeOnly(s);
     }},
    {"pause.fill",
     [] {
         QPainterPath d = roundedRect(4.5, 3, 4, 14, 1);
         d.addPath(roundedRect(11.5, 3, 4, 14, 1));
         return GlyphPaths{{}, {}, d};
     }},
    {"pencil.and.outline",
     [] {
         GlyphPaths p;
         addFramed(p, poly({{13, 2.5}, {16.5, 6}, {7.5, 15}, {3.5, 15.5}, {4, 11.5}}));
         addOpen(p.stroke, {{11, 4.5}, {14.5, 8}});
         addOpen(p.stroke, {{10.5, 18}, {18, 18}});
         return p;
     }},
    {"person.crop.square",
     [] {
         GlyphPaths p;
         p.stroke = roundedRect(2, 2, 16, 16, 3.5);
         addFramed(p, circle({10, 8}, 3));
         // Left open: the outline has no bottom line, while filling closes it straight from (15.2,
         // 17.5) to (4.8, 17.5). The curve peaks at y 14, below the head's lowest point at 11.
         QPainterPath shoulders({4.8, 17.5});
         shoulders.quadTo(10, 10.5, 15.2, 17.5);
         addFramed(p, shoulders);
         return p;
     }},
    {"perspective",
     [] {
         GlyphPaths p;
         addFramed(p, poly({{6, 5}, {14, 5}, {18, 16}, {2, 16}}));
         addOpen(p.stroke, {{10, 5}, {10, 16}});
         return p;
     }},
    {"play.fill",
     [] {
         return GlyphPaths{{}, {}, poly({{5, 2.5}, {17, 10}, {5, 17.5}})};
     }},
    {"play.rectangle",
     [] {
         GlyphPaths p;
         p.stroke = roundedRect(2, 4, 16, 12, 3);
         p.solid = poly({{8, 7}, {13.5, 10}, {8, 13}});
         return p;
     }},
    {"plus",
     [] {
         return strokeOnly(plusSign({10, 10}, 6.5));
     }},
    {"plus.circle",
     [] {
         QPainterPath s = circle({10, 10}, 8);
         s.addPath(plusSign({10, 10}, 4));
         return strokeOnly(s);
     }},
    {"plus.square.on.square",
     [] {
         GlyphPaths p;
         // The rear square is left open where the front one, from 6.5 to 18, would cover it, since
         // strokes do not hide each other.
         p.stroke = open({{6.5, 13}, {2, 13}, {2, 2}, {13, 2}, {13, 6.5}});
         addFramed(p, roundedRect(6.5, 6.5, 11.5, 11.5, 2));
         p.stroke.addPath(plusSign({12.25, 12.25}, 2.75));
         return p;
     }},
    {"rectangle.bottomhalf.inset.filled",
     [] {
         GlyphPaths p;
         p.stroke = roundedRect(2, 4, 16, 12, 3);
         p.solid = roundedRect(4.5, 10.5, 11, 3.5, 1);
         return p;
     }},
    {"rectangle.dashed", [] { return strokeOnly(dashed(roundedRect(2, 4, 16, 12, 2), 2.2, 1.6)); }},
    {"ruler",
     [] {
         QPainterPath s = poly({{1.5, 13}, {13, 1.5}, {18.5, 7}, {7, 18.5}});
         // The unit vector at right angles to the edge from (1.5, 13) to (13, 1.5), pointing into
         // the ruler. The ticks sit at sixths of that edge, 2.5 long for odd k and 4 for even; k =
         // 3 starts at (7.25, 7.25).
         const QPointF inward(std::numbers::sqrt2 / 2, std::numbers::sqrt2 / 2);
         for (int k = 1; k <= 5; ++k) {
             const QPointF at = QPointF(1.5, 13) + k / 6.0 * QPointF(11.5, -11.5);
             addOpen(s, {at, at + (k % 2 ? 2.5 : 4.0) * inward});
         }
         return strokeOnly(s);
     }},
    {"sidebar.right",
     [] {
         GlyphPaths p;
         p.stroke = roundedRect(2, 3.5, 16, 13, 2.5);
         // Taken while stroke holds just the frame, so the divider does not enter the
         // intersection; the frame's rounded corners carry over to the tint.
         p.tint = p.stroke.intersected(rect(12.5, 0, 10, 20));
         addOpen(p.stroke, {{12.5, 3.5}, {12.5, 16.5}});
         return p;
     }},
    {"square", [] { return strokeOnly(roundedRect(3.5, 3.5, 13, 13, 2)); }},
    {"square.3.layers.3d",
     [] {
         GlyphPaths p;
         addFramed(p, poly({{2, 6}, {10, 2.5}, {18, 6}, {10, 9.5}}));
         addOpen(p.stroke, {{2, 10}, {10, 13.5}, {18, 10}});
         addOpen(p.stroke, {{2, 14}, {10, 17.5}, {18, 14}});
         return p;
     }},
    {"square.and.arrow.down",
     [] {
         // The rim is open between 6.5 and 13.5, which lets the arrow at x 10 through; its barbs
         // reach 7.6 to 12.4.
         QPainterPath s = tray();
         addArrow(s, {10, 2}, {10, 13}, 3);
         return strokeOnly(s);
     }},
    {"square.and.arrow.up",
     [] {
         QPainterPath s = tray();
         addArrow(s, {10, 13}, {10, 2}, 3);
         return strokeOnly(s);
     }},
    {"square.grid.2x2", [] { return strokeOnly(squareGrid(2, 2)); }},
    {"square.grid.3x2", [] { return strokeOnly(squareGrid(3, 2)); }},
    {"square.grid.3x3", [] { return strokeOnly(squareGrid(3, 3)); }},
    {"square.grid.3x3.topleft.filled",
     [] {
         GlyphPaths p = strokeOnly(squareGrid(3, 3));
         // The clip to 6 × 6 holds the first cell, 2 to 5.6, and stops short of the next at 8.2.
         p.solid = squareGrid(3, 3).intersected(rect(0, 0, 6, 6));
         return p;
     }},
    {"square.on.square.dashed",
     [] {
         GlyphPaths p;
         p.stroke = dashed(roundedRect(2, 2, 11, 11, 2), 2, 1.6);
         addFramed(p, roundedRect(7, 7, 11, 11, 2));
         return p;
     }},
    {"square.split.2x2",
     [] {
         QPainterPath s = roundedRect(2, 2, 16, 16, 3);
         s.addPath(plusSign({10, 10}, 8));
         return strokeOnly(s);
     }},
    {"square.split.diagonal",
     [] {
         GlyphPaths p;
         p.stroke = roundedRect(2, 2, 16, 16, 3);
         p.tint = p.stroke.intersected(poly({{2, 18}, {18, 2}, {18, 18}}));
         // With a corner radius of 3 the frame crosses the diagonal near 2.9, so the line stops at
         // 2.8 and not at 2.
         addOpen(p.stroke, {{2.8, 17.2}, {17.2, 2.8}});
         return p;
     }},
    {"stop.fill",
     [] {
         return GlyphPaths{{}, {}, roundedRect(3.5, 3.5, 13, 13, 2.5)};
     }},
    {"tray",
     [] {
         GlyphPaths p;
         p.stroke = poly({{2, 11}, {5, 4}, {15, 4}, {18, 11}, {18, 16.5}, {2, 16.5}});
         addOpen(p.stroke, {{2, 11}, {7, 11}, {8, 13}, {12, 13}, {13, 11}, {18, 11}});
         p.tint = poly({{2, 11}, {7, 11}, {8, 13}, {12, 13}, {13, 11}, {18, 11}, {18, 16.5}, {2, 16.5}});
         return p;
     }},
    {"triangle.bottomhalf.filled",
     [] {
         GlyphPaths p;
         p.stroke = warningTriangle();
         p.solid = p.stroke.intersected(rect(0, 10, 20, 10));
         return p;
     }},
    {"xmark",
     [] {
         return strokeOnly(cross({10, 10}, 5.5));
     }},
    {"xmark.circle",
     [] {
         QPainterPath s = circle({10, 10}, 8);
         s.addPath(cross({10, 10}, 3.5));
         return strokeOnly(s);
     }},
    {"xmark.circle.fill",
     [] {
         return cutOut(circle({10, 10}, 8.5), cross({10, 10}, 3.3));
     }},
    {"xmark.octagon.fill",
     [] {
         QPainterPath octagon;
         // Corners start at 22.5 degrees, which puts flat sides at the top, bottom, left and
         // right, 8.8 · cos 22.5°, about 8.1, from the centre.
         octagon.moveTo(polar({10, 10}, 8.8, 22.5));
         for (int k = 1; k < 8; ++k) octagon.lineTo(polar({10, 10}, 8.8, 22.5 + 45 * k));
         octagon.closeSubpath();
         return cutOut(octagon, cross({10, 10}, 3.3));
     }},

    // Timeline steps.
    {"circle.circle",
     [] {
         QPainterPath s = circle({10, 10}, 8);
         s.addPath(circle({10, 10}, 4.5));
         return strokeOnly(s);
     }},
    {"circle.grid.cross",
     [] {
         QPainterPath s;
         for (QPointF at : {QPointF(10, 10), QPointF(10, 3.5), QPointF(10, 16.5), QPointF(3.5, 10), QPointF(16.5, 10)})
             s.addPath(circle(at, 2.3));
         return strokeOnly(s);
     }},
    {"cone",
     [] {
         GlyphPaths p;
         addFramed(p, ellipse({10, 15.5}, 7, 2.5));
         addOpen(p.stroke, {{3, 15.5}, {10, 2.5}, {17, 15.5}});
         return p;
     }},
    {"cube.transparent",
     [] {
         GlyphPaths p;
         // The points below follow from this position and size: the lower side corners are at 2.5
         // + 0.85 · 14 = 14.4, and the hidden one is 14 / 4 higher, at 10.9. Changing the cube
         // means changing them too.
         addIsoCube(p, 3, 2.5, 14, false);
         // The hidden corner behind the cube, joined to its three neighbours.
         const QPointF hidden(10, 10.9);
         QPainterPath back = open({{10, 2.5}, hidden});
         addOpen(back, {{3, 14.4}, hidden});
         addOpen(back, {{17, 14.4}, hidden});
         // Each edge is a subpath, so its dashes start afresh at the outer corner.
         p.stroke.addPath(dashed(back, 1.2, 1.2));
         return p;
     }},
    {"function", [] { return paths(ToolGlyph::function); }},
    {"lamp.table",
     [] {
         GlyphPaths p;
         addFramed(p, poly({{5, 2.5}, {15, 2.5}, {17.5, 9}, {2.5, 9}}));
         addOpen(p.stroke, {{10, 9}, {10, 16.5}});
         addOpen(p.stroke, {{5.5, 17.5}, {14.5, 17.5}});
         return p;
     }},
    {"map", [] { return paths(ToolGlyph::map); }},
    {"move.3d",
     [] {
         GlyphPaths p;
         addArrow(p.stroke, {10, 11}, {10, 2}, 2.4);
         addArrow(p.stroke, {10, 11}, {18, 15.5}, 2.4);
         addArrow(p.stroke, {10, 11}, {2, 15.5}, 2.4);
         p.solid = dot({10, 11});
         return p;
     }},
    {"point.topleft.down.to.point.bottomright.curvepath",
     [] {
         QPainterPath s = circle({3.5, 3.5}, 2.2);
         s.addPath(circle({16.5, 16.5}, 2.2));
         // The curve runs from the right edge of the first circle, 3.5 + 2.2, to the left edge of
         // the second, 16.5 − 2.2.
         s.moveTo(5.7, 3.5);
         s.cubicTo(18, 4, 2, 16, 14.3, 16.5);
         return strokeOnly(s);
     }},
    {"rectangle.portrait", [] { return strokeOnly(roundedRect(5, 2, 10, 16, 2.5)); }},
    {"screw", [] { return paths(ToolGlyph::thread); }},
    {"scribble.variable",
     [] {
         QPainterPath s({2, 14});
         // At (8, 10) and (13, 9) the control points before and after lie on one vertical line
         // through the joint, which keeps the curve smooth there.
         s.cubicTo(4, 4, 8, 4, 8, 10);
         s.cubicTo(8, 16, 13, 16, 13, 9);
         s.cubicTo(13, 4, 17, 4, 18, 8);
         return strokeOnly(s);
     }},
    {"shippingbox",
     [] {
         GlyphPaths p;
         addIsoCube(p, 2, 2, 16, true);
         // A band across the box: from the middle of the rear left edge of the top face, (6, 4),
         // to the middle of the front right edge, (14, 8), then down the right side.
         addOpen(p.stroke, {{6, 4}, {14, 8}, {14, 11.5}});
         return p;
     }},
    {"skew",
     [] {
         GlyphPaths p;
         addFramed(p, poly({{7, 3.5}, {18, 3.5}, {13, 16.5}, {2, 16.5}}));
         p.stroke.addPath(dashed(rect(2, 3.5, 11, 13), 1.5, 1.5));
         return p;
     }},
    {"spring", [] { return paths(ToolGlyph::coil); }},
    {"square.dashed.inset.filled",
     [] {
         GlyphPaths p = strokeOnly(dashed(roundedRect(2, 2, 16, 16, 3), 2, 1.6));
         p.solid = roundedRect(6, 6, 8, 8, 1.5);
         return p;
     }},
    {"square.on.square.intersection.dashed",
     [] {
         GlyphPaths p;
         QPainterPath squares = rect(2, 2, 11, 11);
         squares.addRect(7, 7, 11, 11);
         p.stroke = dashed(squares, 1.6, 1.4);
         addFramed(p, rect(7, 7, 6, 6));
         return p;
     }},
    {"square.stack.3d.up",
     [] {
         GlyphPaths p;
         addFramed(p, poly({{2, 12}, {10, 8.5}, {18, 12}, {10, 15.5}}));
         addOpen(p.stroke, {{2, 15}, {10, 18.5}, {18, 15}});
         addArrow(p.stroke, {10, 7}, {10, 1.5}, 2.6);
         return p;
     }},
    {"textformat",
     [] {
         QPainterPath s = open({{2, 17}, {7, 3}, {12, 17}});
         addOpen(s, {{4, 12}, {10, 12}});
         s.addPath(circle({15.5, 14}, 2.8));
         addOpen(s, {{18.3, 10.5}, {18.3, 17}});
         return strokeOnly(s);
     }},
    {"torus", [] { return paths(ToolGlyph::torus); }},
    {"water.waves",
     [] {
         QPainterPath s;
         for (double y : {5.0, 10.0, 15.0}) {
             s.moveTo(2, y);
             // With both controls 3 away, the curve reaches three quarters of that: 2.25 above y
             // here and 2.25 below it in the next half.
             s.cubicTo(4.5, y - 3, 7.5, y - 3, 10, y);
             s.cubicTo(12.5, y + 3, 15.5, y + 3, 18, y);
         }
         return strokeOnly(s);
     }},

    // Part Library groups and parts.
    {"cylinder.split.1x2",
     [] {
         GlyphPaths p = paths(ToolGlyph::cylinder);
         // 0 to 180 passes through +y, so this is the lower half of the ellipse, from (16, 10)
         // through (10, 12.52) to (4, 10).
         addArc(p.stroke, {10, 10}, 6, 2.52, 0, 180);
         return p;
     }},
    {"dial.medium",
     [] {
         GlyphPaths p;
         p.stroke = circle({10, 10}, 8);
         // Seven ticks from lower left over the top to lower right, leaving the bottom free. Steps
         // of 45 are exact in a double, so the last one at 405 is included.
         for (double angle = 135; angle <= 405; angle += 45)
             addOpen(p.stroke, {polar({10, 10}, 5.6, angle), polar({10, 10}, 6.8, angle)});
         addOpen(p.stroke, {{10, 10}, polar({10, 10}, 4.8, -60)});
         p.solid = dot({10, 10});
         return p;
     }},
    {"leaf",
     [] {
         GlyphPaths p;
         QPainterPath leaf({3, 17});
         leaf.cubicTo(3, 7, 9, 3, 17, 3);
         leaf.cubicTo(17, 11, 13, 17, 3, 17);
         addFramed(p, leaf);
         addOpen(p.stroke, {{3, 17}, {12, 8}});
         return p;
     }},
    {"memorychip",
     [] {
         GlyphPaths p;
         p.stroke = roundedRect(2, 5.5, 16, 9, 1.5);
         for (double x : {4.5, 8.5, 12.5}) p.solid.addRect(x, 8, 3, 4);
         for (double x : {4.0, 7.0, 10.0, 13.0, 16.0}) addOpen(p.stroke, {{x, 14.5}, {x, 17}});
         return p;
     }},
    {"screwdriver",
     [] {
         GlyphPaths p;
         // A capsule handle up to the right, the shaft down to the left.
         QPainterPath handle = roundedRect(0, -2.2, 9, 4.4, 2.2);
         // QTransform applies the last call first: the handle turns about the origin, the middle
         // of its left end, and then moves. That end lands on (10.5, 9.5), where the shaft starts,
         // and the other near (16.9, 3.1).
         handle = QTransform().translate(10.5, 9.5).rotate(-45).map(handle);
         addFramed(p, handle);
         addOpen(p.stroke, {{10.5, 9.5}, {3.5, 16.5}});
         addOpen(p.stroke, {{3.5, 16.5}, {2.3, 17.7}});
         return p;
     }},
    {"spigot",
     [] {
         GlyphPaths p;
         addFramed(p, poly({{2, 5}, {13, 5}, {15, 7}, {15, 11}, {12, 11}, {12, 8}, {2, 8}}));
         addOpen(p.stroke, {{7, 5}, {7, 2.5}});
         addOpen(p.stroke, {{4.5, 2.5}, {9.5, 2.5}});
         p.solid = circle({13.5, 15}, 1.4);
         return p;
     }},
    {"tag",
     [] {
         GlyphPaths p;
         addFramed(p, poly({{2, 2}, {10, 2}, {18, 10}, {10, 18}, {2, 10}}));
         p.stroke.addPath(circle({6, 6}, 1.5));
         return p;
     }},
    {"waterbottle",
     [] {
         GlyphPaths p;
         QPainterPath bottle({8, 4});
         bottle.lineTo(8, 6);
         bottle.quadTo(5, 7.5, 5, 10);
         bottle.lineTo(5, 17);
         bottle.quadTo(5, 18.5, 6.5, 18.5);
         bottle.lineTo(13.5, 18.5);
         bottle.quadTo(15, 18.5, 15, 17);
         bottle.lineTo(15, 10);
         bottle.quadTo(15, 7.5, 12, 6);
         bottle.lineTo(12, 4);
         bottle.closeSubpath();
         p.stroke = bottle;
         // The cap rests on the neck's top at y 4. It goes into stroke and not into bottle, so the
         // tint below is cut from the body alone.
         p.stroke.addRect(7.5, 1.5, 5, 2.5);
         p.tint = bottle.intersected(rect(0, 11, 20, 10));
         return p;
     }},
};

} // namespace

// Builds the layers anew on each call, after a linear search; nullopt tells the caller that no row
// has the name.
std::optional<GlyphPaths> symbolPaths(std::string_view name) {
    for (const SymbolRow& row : symbolRows)
        if (row.name == name) return row.build();
    return std::nullopt;
}

QIcon symbolIcon(std::string_view name) {
    // std::less<> allows a lookup by string_view without making a std::string first. The icons
    // stay for the life of the program.
    static std::map<std::string, QIcon, std::less<>> cache;
    static const QIcon unknown = glyphIcon(placeholder(), QStringLiteral("symbol"));
    if (auto found = cache.find(name); found != cache.end()) return found->second;
    std::optional<GlyphPaths> paths = symbolPaths(name);
    // Not stored in the map, so unknown names do not make it grow.
    if (!paths) return unknown;
    // The slash and the name keep this apart from the placeholder's key. The size is passed
    // because a string_view need not end in a null.
    const QString key = QStringLiteral("symbol/") + QString::fromUtf8(name.data(), qsizetype(name.size()));
    // The map owns a copy of the name, so the caller's buffer may go away.
    return cache.emplace(std::string(name), glyphIcon(std::move(*paths), key)).first->second;
}

void drawSymbol(QPainter& painter, std::string_view name, const QRectF& box) {
    const double side = std::min(box.width(), box.height());
    painter.save();
    // Centres the largest square that fits: a 30 × 20 box gives side 20, starting 5 from the left.
    // The move comes before the scale so that its offset is in the caller's units.
    painter.translate(box.center() - QPointF(side, side) / 2);
    painter.scale(side / glyphBox, side / glyphBox);
    paintLayers(painter, symbolPaths(name).value_or(placeholder()));
    painter.restore();
}

QPixmap symbolPixmap(std::string_view name, const QColor& color, int side, qreal ratio) {
    QPixmap pixmap(QSize(side, side) * ratio);
    // Set before the painter opens, so that it works in logical units: side 16 at ratio 2 has 32
    // pixels, but the box is still 16.
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // paintLayers takes its colour, alpha included, from this pen.
    painter.setPen(color);
    painter.setBrush(color);
    drawSymbol(painter, name, QRectF(0, 0, side, side));
    return pixmap;
}

} // namespace Quarvel
