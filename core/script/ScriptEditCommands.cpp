// Commands that change bodies built before: edge treatments, moves, patterns, scaling, combining,
// mirroring, shells and offset faces.
#include "core/script/ScriptRunInternal.h"

namespace TolvaCore::ScriptRun {

namespace {

// Shared by fillet and chamfer, which pass in their own size words and message. The body has to be
// read first, because the edge list after "edges" is read against it; the number comes last.
EdgeTreatment edgeTreatment(Cursor& c, std::string_view shortWord, std::string_view longWord, const char* message) {
    EdgeTreatment t;
    t.body = c.body();
    c.expect("edges");
    t.edges = c.edges(t.body);
    if (!c.accept(shortWord) && !c.accept(longWord)) c.fail(c.line, message);
    t.value = c.number();
    return t;
}

struct Direction {
    int axis = 0;
    int count = 0;
    double spacing = 0;
};

// x, y or z, a count and "every" a spacing; counts and spacings are sums, so an "and" after them
// is left for the next direction.
Direction patternDirection(Cursor& c) {
    Direction d;
    // The token is only looked at here and taken further down, so on a wrong word the cursor still
    // stands on it when fail is called.
    const auto word = c.current() && c.current()->is<Token::Word>() ? c.current()->get<Token::Word>().text : "";
    // The axis is the letter's distance from 'x': x gives 0, y gives 1 and z gives 2.
    if (word == "x" || word == "y" || word == "z")
        d.axis = word[0] - 'x';
    else
        c.fail("Expected x, y or z.");
    c.word();
    d.count = c.wholeNumber(true);
    c.expect("every");
    d.spacing = c.sumNumber();
    return d;
}

// Converts each number from int64_t to int, keeping order and duplicates; the numbers must fit an
// int.
std::vector<int> narrowed(const std::vector<int64_t>& faces) { return {faces.begin(), faces.end()}; }

} // namespace

namespace Commands {

FeatureOperation fillet(Cursor& c) {
    return FeatureOperation::fillet(edgeTreatment(c, "r", "radius", "Give the radius: \u2026 r 2"));
}

FeatureOperation chamfer(Cursor& c) {
    return FeatureOperation::chamfer(edgeTreatment(c, "d", "distance", "Give the distance: \u2026 d 1"));
}

// Each part may be left out and then keeps the default of Move, but the order is fixed: after
// "copy", a "by" is no longer read here.
FeatureOperation move(Cursor& c) {
    Move m;
    m.bodies = c.bodies();
    if (c.accept("by")) m.translation = c.point3D();
    if (c.accept("rotate")) m.rotation = c.point3D();
    if (c.accept("about")) m.pivot = c.point3D();
    m.copy = c.accept("copy");
    return m;
}

FeatureOperation pattern(Cursor& c) {
    BodyPattern p;
    p.bodies = c.bodies();
    if (c.accept("along")) {
        const Direction first = patternDirection(c);
        p.direction1 = first.axis;
        p.count1 = first.count;
        p.spacing1 = first.spacing;
        if (c.accept("and")) {
            const Direction second = patternDirection(c);
            p.direction2 = second.axis;
            p.count2 = second.count;
            p.spacing2 = second.spacing;
        } else {
            // A single direction is stored as a grid with one row. The second axis is the next one
            // round, so it differs from the first: z is 2, and (2 + 1) % 3 gives 0, which is x.
            p.count2 = 1;
            p.direction2 = (p.direction1 + 1) % 3;
        }
    } else {
        c.expect("around");
        p.kind = BodyPattern::Kind::circular;
        p.axis = c.axis(std::nullopt);
        p.count = c.wholeNumber(false);
        if (c.accept("over")) p.sweep = c.number();
    }
    p.join = !c.accept("new");
    return p;
}

FeatureOperation scale(Cursor& c) {
    Scale s;
    s.bodies = c.bodies();
    c.expect("by");
    // An opening bracket means three separate factors; a bare number is used for all axes, so "by
    // 2" gives {2, 2, 2}.
    if (c.atSymbol("(")) {
        s.factors = c.point3D();
    } else {
        const double f = c.number();
        s.factors = {f, f, f};
    }
    if (c.accept("about")) s.pivot = c.point3D();
    return s;
}

FeatureOperation combine(Cursor& c) {
    Combine m;
    m.target = c.body();
    c.expect("with");
    m.tools = c.bodies();
    // Without an operation word the default of Combine stays. "join" leaves it too and is accepted
    // just to take the word, so that a "keep" after it can be seen.
    if (c.accept("cut"))
        m.operation = ResultMode::cut;
    else if (c.accept("intersect"))
        m.operation = ResultMode::intersect;
    else
        c.accept("join");
    m.keepTools = c.accept("keep");
    return m;
}

FeatureOperation mirror(Cursor& c) {
    Mirror m;
    m.bodies = c.bodies();
    c.expect("across");
    m.plane = c.plane();
    m.join = !c.accept("new");
    return m;
}

FeatureOperation shell(Cursor& c) {
    Shell s;
    s.body = c.body();
    // The faces are read against the body stored one step before, so that assignment must stay
    // ahead of this dereference.
    if (c.accept("open")) s.openFaces = narrowed(c.faces(*s.body));
    c.expect("wall");
    s.thickness = c.number();
    return s;
}

FeatureOperation offsetFace(Cursor& c) {
    OffsetFaces o;
    o.body = c.body();
    c.expect("faces");
    // As in shell, the body must be set before its faces can be read.
    o.faces = narrowed(c.faces(*o.body));
    c.expect("by");
    o.distance = c.number();
    return o;
}

} // namespace Commands

} // namespace TolvaCore::ScriptRun
