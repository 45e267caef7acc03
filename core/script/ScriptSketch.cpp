// Sketch blocks: a sketch step on a plane, one curve line after another.
#include "core/script/ScriptRunInternal.h"

#include <algorithm>
#include <cmath>

namespace TolvaCore::ScriptRun {

using TolvaKernel::Vec2;
using Geometry = SketchEntity::Geometry;

namespace {

// A side of a rounded rectangle shorter than this is left out.
constexpr double minSideLength = 1e-9;
// Regular polygons the sketch can hold: fewer sides make no polygon, more no useful outline.
constexpr int minPolygonSides = 3;
constexpr int maxPolygonSides = 10000;

// Keeps only the shapes; curve gives every entity a new id and its own construction flag.
std::vector<Geometry> geometries(const std::vector<SketchEntity>& entities) {
    std::vector<Geometry> out;
    for (const SketchEntity& e : entities) out.push_back(e.geometry);
    return out;
}

// Goes counter-clockwise from the bottom side, each piece starting where the one before ended, so
// the outline closes. Needs lo below hi in both directions and r at most half the shorter side,
// which rectangle sees to. For (0, 0) to (10, 4) with r 2 the upright sides have length 0 and are
// left out, leaving two lines and four arcs.
std::vector<Geometry> roundedRectangle(Vec2 lo, Vec2 hi, double r) {
    std::vector<Geometry> out;
    auto line = [&](Vec2 a, Vec2 b) {
        if (distance(a, b) >= minSideLength) out.push_back({Geometry::Line{a, b}});
    };
    auto arc = [&](Vec2 c, Vec2 from, Vec2 to) { out.push_back({Geometry::Arc{c, from, to, true}}); };
    line({lo.x + r, lo.y}, {hi.x - r, lo.y});
    arc({hi.x - r, lo.y + r}, {hi.x - r, lo.y}, {hi.x, lo.y + r});
    line({hi.x, lo.y + r}, {hi.x, hi.y - r});
    arc({hi.x - r, hi.y - r}, {hi.x, hi.y - r}, {hi.x - r, hi.y});
    line({hi.x - r, hi.y}, {lo.x + r, hi.y});
    arc({lo.x + r, hi.y - r}, {lo.x + r, hi.y}, {lo.x, hi.y - r});
    line({lo.x, hi.y - r}, {lo.x, lo.y + r});
    arc({lo.x + r, lo.y + r}, {lo.x, lo.y + r}, {lo.x + r, lo.y});
    return out;
}

// A point, then more points each after an optional comma.
std::vector<Vec2> pointList(Cursor& c) {
    std::vector<Vec2> points{c.point()};
    // A word ends the list and stays unread, so options such as "height" can follow the points of
    // a text's path.
    while (c.current() && c.current()->is<Token::Symbol>()) {
        c.acceptSymbol(",");
        if (!c.atSymbol("(")) break;
        points.push_back(c.point());
    }
    return points;
}

std::vector<Geometry> rectangle(Cursor& c) {
    const Vec2 a = c.point();
    c.expect("to");
    const Vec2 b = c.point();
    if (!c.accept("round")) return geometries(Sketch::rectangle(a, b));
    // The two points may be any opposite corners; the rounded outline needs the lower left and the
    // upper right one.
    const Vec2 lo{std::min(a.x, b.x), std::min(a.y, b.y)}, hi{std::max(a.x, b.x), std::max(a.y, b.y)};
    // A radius too large for the rectangle is reduced, not refused: 5 on a 10 by 4 rectangle
    // becomes 2. Corners with the same x or y give 0 here and fail below.
    const double r = std::min({c.number(), (hi.x - lo.x) / 2, (hi.y - lo.y) / 2});
    if (!(r > 0)) c.fail(c.line, "A rounded rectangle needs a radius above 0.");
    return roundedRectangle(lo, hi, r);
}

Geometry circle(Cursor& c) {
    const Vec2 center = c.point();
    // "d" takes a diameter, so d 8 gives radius 4; without it rValue requires "r" and a radius.
    const double r = c.accept("d") ? c.number() / 2 : c.rValue();
    if (!(r > 0)) c.fail(c.line, "A circle needs a size above 0.");
    return {Geometry::Circle{center, r}};
}

Geometry arc(Cursor& c) {
    const Vec2 center = c.point();
    c.expect("from");
    const Vec2 from = c.point();
    c.expect("to");
    const Vec2 to = c.point();
    // Counter-clockwise unless "cw" follows the end point.
    return {Geometry::Arc{center, from, to, !c.accept("cw")}};
}

Geometry bezier(Cursor& c) {
    // Separate declarators are evaluated from left to right, so the points are read in the order
    // written. As arguments of one function call their order would be unspecified.
    const Vec2 p0 = c.point(), p1 = c.point(), p2 = c.point(), p3 = c.point();
    return {Geometry::Bezier{p0, p1, p2, p3}};
}

Geometry spline(Cursor& c) {
    std::vector<Vec2> points = pointList(c);
    // pointList has already required one point, so this refuses a spline of exactly one.
    if (points.size() < 2) c.fail(c.line, "A spline needs two or more points.");
    return {Geometry::Spline{std::move(points)}};
}

Geometry ellipse(Cursor& c) {
    const Vec2 center = c.point();
    c.expect("major");
    const Vec2 major = c.point();
    c.expect("minor");
    return {Geometry::Ellipse{center, major, c.number()}};
}

std::vector<Geometry> polygon(Cursor& c) {
    const Vec2 center = c.point();
    c.expect("through");
    const Vec2 through = c.point();
    c.expect("sides");
    const int sides = c.wholeNumber(false);
    // Checked after rounding: 2.5 sides become 3 and pass, 2.4 become 2 and fail.
    if (sides < minPolygonSides || sides > maxPolygonSides) c.fail(c.line, "A polygon needs from 3 to 10 000 sides.");
    return geometries(Sketch::polygon(center, through, sides, !c.accept("circumscribed")));
}

std::vector<Geometry> slot(Cursor& c) {
    const Vec2 a = c.point();
    c.expect("to");
    const Vec2 b = c.point();
    const double r = c.rValue();
    return geometries(Sketch::slot(a, b, r));
}

Geometry text(Cursor& c) {
    auto string = c.text();
    if (!string) c.fail(c.line, "Write the text in quotes: text \"Hello\" at (0, 0)");
    c.expect("at");
    // Starting values for a text without options; the loop below overwrites those the line names.
    SketchText text = SketchText::make(std::move(*string), c.point(), 10, 0, "Helvetica-Bold");
    // Options may come in any order, and a repeated one replaces the earlier value. The first word
    // that is no option ends the text and is left for curve, which reads "construction" and "as".
    for (;;) {
        if (c.accept("height")) {
            text.height = c.number();
        } else if (c.accept("angle")) {
            text.angle = c.number();
        } else if (c.accept("font")) {
            auto font = c.text();
            if (!font) c.fail(c.line, "Write the font in quotes.");
            text.font = std::move(*font);
        } else if (c.accept("along")) {
            text.path = pointList(c);
        } else if (c.accept("centred") || c.accept("centered")) {
            text.centred = true;
        } else {
            return {std::move(text)};
        }
    }
}

// Reads the arguments after the curve word and leaves the rest of the line to the caller. A single
// curve comes back as a list of one, so curve can treat a rectangle and a circle alike. An unknown
// word ends in fail, which never returns, so no value is needed after it.
std::vector<Geometry> curveGeometries(const std::string& word, Cursor& c) {
    if (word == "point") return {Geometry{Geometry::Point{c.point()}}};
    if (word == "line") {
        const Vec2 a = c.point();
        c.expect("to");
        return {Geometry{Geometry::Line{a, c.point()}}};
    }
    if (word == "rect") return rectangle(c);
    if (word == "circle") return {circle(c)};
    if (word == "arc") return {arc(c)};
    if (word == "curve") return {bezier(c)};
    if (word == "spline") return {spline(c)};
    if (word == "ellipse") return {ellipse(c)};
    if (word == "polygon") return polygon(c);
    if (word == "slot") return slot(c);
    if (word == "text") return {text(c)};
    c.fail(c.line, inQuotes(word) +
                       " is not a curve. Use line, rect, circle, arc, curve, spline, ellipse, polygon, slot, "
                       "text or point.");
}

} // namespace

void Runner::sketchBlock(const Statement::Sketch& block) {
    Cursor cursor(block.header, block.line, *this);
    cursor.expect("on");
    const PlaneRef plane = cursor.plane();
    const StepNaming naming = cursor.takeNaming();
    cursor.expectEnd();
    // The sketch is stored empty before its body runs, because each curve line adds its entities
    // to the step with this id.
    const UUID id = appendStep(Sketch{plane, {}}, naming, block.line);
    // Set before the body, so lines inside the block can already use the sketch's name.
    if (block.name) variables[*block.name] = {Value::Step{id}};
    execute(block.body, id);
}

// Reads one line of a sketch block, either an assignment or a curve. Entities are added only after
// the whole line has been read, so a line that fails adds nothing to the sketch.
void Runner::curve(std::span<const Token> tokens, const UUID& sketch) {
    const int at = tokens.front().line;
    // Unlike in line, the right side is always a value here: a command cannot make a step inside a
    // sketch.
    if (tokens.size() >= 3 && tokens[0].is<Token::Word>() && tokens[1].isSymbol("=")) {
        Cursor cursor(tokens.subspan(2), at, *this);
        Value value = cursor.value();
        cursor.expectEnd();
        variables[tokens[0].get<Token::Word>().text] = std::move(value);
        return;
    }
    if (!tokens[0].is<Token::Word>()) throw ScriptError(at, "Expected a curve: line, rect, circle, arc, \u2026");
    Cursor cursor(tokens.subspan(1), at, *this);
    const std::vector<Geometry> made = curveGeometries(tokens[0].get<Token::Word>().text, cursor);
    // The order is fixed: "construction" stands before "as", and anything after the name is an
    // error.
    const bool construction = cursor.accept("construction");
    std::optional<std::string> name;
    if (cursor.accept("as")) {
        name = cursor.word();
        if (!name) cursor.fail("Name the curve after \u201Cas\u201D: as axis");
        // A name stands for one entity id, so a shape made of several curves cannot take one. A
        // text is a single entity and can.
        if (made.size() > 1) cursor.fail(at, "Only a single curve can be named (not a rectangle or polygon).");
    }
    cursor.expectEnd();
    std::vector<SketchEntity> entities;
    for (const Geometry& g : made) entities.push_back({UUID::random(), g, construction});
    // Names are kept per sketch, so two sketches can use the same one. Within a sketch a repeated
    // name moves to the newest curve, as happens when a repeat runs the same line again.
    if (name) labels[sketch][*name] = entities.front().id;
    // The id comes from sketchBlock, which stored a Sketch under it, so reading the operation as
    // one holds.
    project.update(sketch, [&](Feature& f) {
        auto& list = f.operation.get<Sketch>().entities;
        list.insert(list.end(), entities.begin(), entities.end());
    });
}

} // namespace TolvaCore::ScriptRun
