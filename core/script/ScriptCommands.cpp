// Command lines: the dispatch on the command word, and the commands that make bodies.
#include "core/script/ScriptRunInternal.h"

#include <algorithm>
#include <array>

namespace TolvaCore::ScriptRun {

namespace {

using Reader = FeatureOperation (*)(Cursor&);

// One row of the dispatch table: a command word and the function that reads the rest of that
// command's line from the cursor.
struct Command {
    std::string_view word;
    Reader read;
};

// The size is written out by hand and has to grow with each row. Too small a number does not
// compile; too large a one leaves rows with an empty word and a null reader.
const std::array<Command, 35>& commands() {
    static const std::array<Command, 35> table = {{
        {"extrude", Commands::extrude},
        {"revolve", Commands::revolve},
        {"box", Commands::box},
        {"cylinder", Commands::cylinder},
        {"sphere", Commands::sphere},
        {"torus", Commands::torus},
        {"coil", Commands::coil},
        {"fillet", Commands::fillet},
        {"chamfer", Commands::chamfer},
        {"move", Commands::move},
        {"pattern", Commands::pattern},
        {"scale", Commands::scale},
        {"combine", Commands::combine},
        {"split", Commands::split},
        {"hole", Commands::hole},
        {"pipe", Commands::pipe},
        {"sweep", Commands::sweep},
        {"loft", Commands::loft},
        {"rib", Commands::rib},
        {"emboss", Commands::emboss},
        {"shell", Commands::shell},
        {"mirror", Commands::mirror},
        {"thread", Commands::thread},
        {"mesh", Commands::mesh},
        {"step", Commands::step},
        {"function", Commands::function},
        {"map", Commands::map},
        {"texture", Commands::texture},
        {"waves", Commands::waves},
        {"place", Commands::place},
        {"data", Commands::data},
        {"ears", Commands::ears},
        {"flowlines", Commands::flowLines},
        {"offsetface", Commands::offsetFace},
        {"gears", Commands::gears},
    }};
    return table;
}

// The pointer leads into the static table, so it stays valid after the call. An unknown word gives
// null, and the match is exact, including case.
const Command* command(std::string_view word) {
    const auto& table = commands();
    const auto it = std::find_if(table.begin(), table.end(), [&](const Command& c) { return c.word == word; });
    return it == table.end() ? nullptr : &*it;
}

// The size of a primitive is followed by where it stands and what it does with its body.
FeatureOperation primitive(Cursor& c, Primitive::Kind kind) {
    // These are the values that stay when "on" or "at" is left out. The order is fixed: in "box
    // 10, 20, 5 on xz at (3, 4) cut" the plane comes before the position. With the two swapped,
    // "on" would stay unread and Runner::command would reject the line.
    Primitive p{std::move(kind), PlaneRef::standard(StandardPlane::xy), {}};
    if (c.accept("on")) p.plane = c.plane();
    if (c.accept("at")) p.position = c.point();
    std::tie(p.mode, p.target) = c.resultMode(ResultMode::newBody);
    return p;
}

} // namespace

// Asks the same table that Runner::command dispatches on, so a new row is recognised in both
// places.
bool isCommandWord(std::string_view word) { return command(word) != nullptr; }

// Turns one line into one step: naming words are taken out, the command word picks a reader, the
// reader consumes its arguments, and the result is appended. The span must hold at least one
// token, because the first is read at once.
UUID Runner::command(std::span<const Token> tokens) {
    const int at = tokens.front().line;
    Cursor probe(tokens, at, *this);
    const StepNaming naming = probe.takeNaming();
    // A line of naming words only, or one that starts with no word, names what stands first.
    const Token& first = probe.atEnd() ? tokens.front() : *probe.current();
    // The qualification is needed: inside this method a plain "command" would find the member
    // function, not the table lookup.
    const Command* found = first.is<Token::Word>() ? ScriptRun::command(first.get<Token::Word>().text) : nullptr;
    if (!found) throw ScriptError(first.line, inQuotes(tokenText(first)) + " is not a command.");
    probe.accept(first.get<Token::Word>().text);
    FeatureOperation operation = found->read(probe);
    // Checked before the step is appended, so that a line with leftover words throws without
    // adding anything.
    probe.expectEnd();
    return appendStep(std::move(operation), naming, first.line);
}

namespace Commands {

FeatureOperation extrude(Cursor& c) {
    Extrude e{UUID::random()};
    // Profile points are read only after a sketch; without one, reading goes straight on to the
    // faces.
    if (auto sketch = c.optionalSketch()) {
        e.sketch = *sketch;
        e.profiles = c.profilePoints();
    }
    e.faces = c.faceRefs();
    c.expect("by");
    e.distance = c.number();
    e.symmetric = c.accept("symmetric");
    std::tie(e.mode, e.target) = c.resultMode(ResultMode::newBody);
    return e;
}

FeatureOperation revolve(Cursor& c) {
    Revolve r{UUID::random()};
    r.axis = Revolve::Axis::sketchY();
    // A full turn, kept unless the line gives an angle with "by".
    r.angle = 360;
    const std::optional<UUID> sketch = c.optionalSketch();
    if (sketch) {
        r.sketch = *sketch;
        r.profiles = c.profilePoints();
    }
    r.faces = c.faceRefs();
    c.expect("around");
    // The axis reader gets the sketch as well, which is empty when the line names none.
    r.axis = c.axis(sketch);
    if (c.accept("by")) r.angle = c.number();
    std::tie(r.mode, r.target) = c.resultMode(ResultMode::newBody);
    return r;
}

FeatureOperation box(Cursor& c) { return primitive(c, {Primitive::Kind::Box{c.triple()}}); }

FeatureOperation cylinder(Cursor& c) {
    const double r = c.radius();
    c.expect("h");
    // The height is read while the argument is built, so it is consumed before primitive() looks
    // for "on" and "at".
    return primitive(c, {Primitive::Kind::Cylinder{r, c.number()}});
}

FeatureOperation sphere(Cursor& c) { return primitive(c, {Primitive::Kind::Sphere{c.radius()}}); }

FeatureOperation torus(Cursor& c) {
    // Read into a local first because the comma has to be consumed between the two numbers.
    const double major = c.number();
    c.expectSymbol(",");
    return primitive(c, {Primitive::Kind::Torus{major, c.number()}});
}

// The labels are required and come in this order: radius, "pitch", "turns", "section". A missing
// one stops the line with an error.
FeatureOperation coil(Cursor& c) {
    const double r = c.radius();
    c.expect("pitch");
    const double pitch = c.number();
    c.expect("turns");
    const double turns = c.number();
    c.expect("section");
    return primitive(c, {Primitive::Kind::Coil{r, pitch, turns, c.number()}});
}

} // namespace Commands

} // namespace TolvaCore::ScriptRun
