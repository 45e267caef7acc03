// The forms that name what earlier lines built: steps, bodies, sketches, curves, faces, edges, axes.
#include "core/script/ScriptRunInternal.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>

namespace TolvaCore::ScriptRun {

namespace {

// The first six words ask for flat faces, "side" for a round face outside and "inside" for a round
// hole. namedFace words its errors by the same division, so a new word needs a look there too.
constexpr std::array<std::string_view, 8> faceWords = {"top",  "bottom", "front", "back",
                                                       "left", "right",  "side",  "inside"};
constexpr std::array<std::string_view, 4> edgeWords = {"top", "bottom", "vertical", "all"};

bool isFaceWord(const Token* t) {
    // A null token, as at the end of the input, simply counts as no match.
    return t && t->is<Token::Word>() &&
           std::find(faceWords.begin(), faceWords.end(), t->get<Token::Word>().text) != faceWords.end();
}
bool isEdgeWord(const Token* t) {
    return t && t->is<Token::Word>() &&
           std::find(edgeWords.begin(), edgeWords.end(), t->get<Token::Word>().text) != edgeWords.end();
}

// The text a message names a reference by.
std::string referenceText(const Token* t) {
    // Text tokens give their content and words their spelling; anything else gives an empty name,
    // which does not show because stepReference rejects such a token first.
    if (!t) return {};
    if (t->is<Token::Word>()) return t->get<Token::Word>().text;
    if (t->is<Token::Text>()) return t->get<Token::Text>().text;
    return {};
}

} // namespace

// Accepts two forms: quoted text is looked up among body names, a bare word among the script's
// variables. The result may be a step that has no body, or a body that is no step, so body() and
// sketch() check further.
UUID Cursor::stepReference() {
    if (auto name = text()) {
        // Bodies of steps in timeline order first, so a name that several bodies share finds the
        // earliest step's; bodies that are no step's own (split pieces) after.
        const Project& project = runner.project;
        for (const Feature& f : project.features)
            if (auto it = project.bodies.find(f.id); it != project.bodies.end() && it->second.name == *name)
                return f.id;
        for (const auto& [id, info] : project.bodies)
            if (info.name == *name) return id;
        // The quoted text has already been consumed, so its line is that of the token before the
        // cursor.
        fail(at_ > 0 ? tokens_[at_ - 1].line : line, "There is no body named " + inQuotes(*name) + ".");
    }
    const Token* t = current();
    // Relies on fail not returning, since the next line reads the token.
    if (!t || !t->is<Token::Word>()) fail("Expected the name of a step or body" + found() + ".");
    const std::string& name = t->get<Token::Word>().text;
    const Value* v = runner.variable(name);
    // A variable that holds another kind of value, such as a number, is refused just like an
    // unknown name.
    if (!v || !std::holds_alternative<Value::Step>(v->value))
        fail(inQuotes(name) + " is not a step. Name a step first: " + name + " = extrude \u2026");
    // The word is consumed only once it is known to name a step.
    ++at_;
    return std::get<Value::Step>(v->value).id;
}

UUID Cursor::body() {
    const Token* t = current();
    // Line and name are taken before stepReference moves the cursor; afterwards the current token
    // is the one behind the reference.
    const int at = errorLine();
    const std::string name = referenceText(t);
    const UUID id = stepReference();
    // A step can be valid and still have no body, as with a sketch.
    if (!runner.project.bodies.count(id))
        fail(at, inQuotes(name) + " makes no body of its own; refer to the step that made the body.");
    return id;
}

UUID Cursor::sketch() {
    const int at = errorLine();
    const std::string name = referenceText(current());
    const UUID id = stepReference();
    const Feature* f = runner.project[id];
    // The null test matters because a quoted name may find a body that belongs to no step, such as
    // a split piece.
    if (!f || !f->operation.is<Sketch>()) fail(at, inQuotes(name) + " is not a sketch.");
    return id;
}

UUID Cursor::curve(const UUID& sketch) {
    const auto name = word();
    if (!name) fail("Expected the curve's name after the dot.");
    // Labels are kept per sketch, so the same curve name may stand in two sketches without a
    // clash.
    const auto labels = runner.labels.find(sketch);
    if (labels != runner.labels.end())
        if (auto it = labels->second.find(*name); it != labels->second.end()) return it->second;
    fail(tokens_[at_ - 1].line,
         "The sketch has no curve named " + inQuotes(*name) + ". Name it with: line \u2026 as " + *name);
}

CurveRef Cursor::path() {
    CurveRef ref{sketch(), {}};
    expectSymbol(".");
    // A path has at least one curve, and the sketch of the first one fixes the sketch for the
    // rest.
    ref.curves.push_back(curve(ref.sketch));
    while (acceptSymbol(",")) {
        const int at = errorLine();
        const UUID other = sketch();
        expectSymbol(".");
        // The curve is read before the sketches are compared, so an unknown curve name is reported
        // ahead of a mix of sketches.
        const UUID c = curve(other);
        if (other != ref.sketch) fail(at, "All curves of a path must be in one sketch.");
        ref.curves.push_back(c);
    }
    return ref;
}

std::vector<TolvaKernel::Vec2> Cursor::points() {
    std::vector<TolvaKernel::Vec2> out{point()};
    while (acceptSymbol(",")) out.push_back(point());
    return out;
}

Revolve::Axis Cursor::axis(const std::optional<UUID>& own) {
    if (accept("line")) {
        const UUID s = sketch();
        expectSymbol(".");
        const UUID c = curve(s);
        // A line in the step's own sketch is stored without the sketch, any other together with
        // it. The printer needs the same distinction to write the axis.
        return own && *own == s ? Revolve::Axis::line(c) : Revolve::Axis::sketchLine(s, c);
    }
    if (accept("edge")) {
        // Number and body are read in separate statements because the order in which call
        // arguments are evaluated is not fixed.
        const int n = index();
        expect("of");
        return Revolve::Axis::edge(body(), n);
    }
    if (accept("sketch")) {
        if (accept("x")) return Revolve::Axis::sketchX();
        expect("y");
        return Revolve::Axis::sketchY();
    }
    static const std::array<std::string_view, 3> letters = {"x", "y", "z"};
    // The position in the array is the axis number: x is 0, y is 1 and z is 2.
    for (int k = 0; k < 3; ++k)
        if (accept(letters[std::size_t(k)])) {
            expect("axis");
            return Revolve::Axis::world(k);
        }
    fail("Expected an axis: x axis, y axis, z axis, sketch x, line s.name or edge N of a body.");
}

FaceRef Cursor::face() {
    if (isFaceWord(current())) {
        // The word must be kept until the body after "of" is known, since finding a named face
        // takes the body's shape.
        const std::string word = *this->word();
        expect("of");
        const UUID b = body();
        return {b, namedFace(word, b)};
    }
    const int n = index();
    expect("of");
    return {body(), n};
}

// Words and numbers may be mixed: "top, 3" gives the index of the top face and then 2. Order and
// repeats are kept, unlike in edges().
std::vector<int64_t> Cursor::faces(const UUID& body) {
    std::vector<int64_t> out;
    do {
        if (isFaceWord(current())) {
            const std::string word = *this->word();
            out.push_back(namedFace(word, body));
        } else {
            out.push_back(index());
        }
    } while (acceptSymbol(","));
    return out;
}

int Cursor::namedFace(std::string_view word, const UUID& body) {
    // A named face needs real geometry, so the body's shape is requested here; a plain number
    // never gets this far.
    const TolvaKernel::ShapeRef shape = runner.geometry.shape(body, runner.project);
    if (!shape) fail("The body could not be built here, so it has no " + std::string(word) + " face.");
    const auto face = ScriptGeometry::face(word, *shape);
    if (face) return *face;
    if (word == "side") fail("The body has no round face outside.");
    if (word == "inside") fail("The body has no round hole.");
    fail("The body has no flat face at the " + std::string(word) + ".");
}

std::vector<int> Cursor::edges(const UUID& body) {
    std::vector<int> out;
    do {
        if (isEdgeWord(current())) {
            const int at = errorLine();
            const std::string word = *this->word();
            const TolvaKernel::ShapeRef shape = runner.geometry.shape(body, runner.project);
            if (!shape) fail(at, "The body could not be built here, so its edges cannot be found.");
            // One word can stand for many edges. A word that finds none is an error, so the step
            // does not go ahead with fewer edges than the script asked for.
            const std::vector<int> found = ScriptGeometry::edges(word, *shape);
            if (found.empty()) fail(at, "The body has no " + word + " edges.");
            out.insert(out.end(), found.begin(), found.end());
        } else {
            out.push_back(index());
        }
    } while (acceptSymbol(","));
    // Words and numbers may overlap, and unique removes only neighbours that are equal, so the
    // sort has to come first. "3, 1, 3" becomes 0 and 2.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

int Cursor::index() {
    const int at = errorLine();
    // The value comes from an expression and can be any double. The range test below is written as
    // a negation so that a value that is not a number fails it too, and 2.5 fails the comparison
    // with its floor.
    const double n = condition();
    // Beyond the largest index a record holds, a number names no face or edge of any body.
    if (!(n >= 1 && n <= double(INT_MAX)) || n != std::floor(n)) fail(at, "Faces and edges are counted from 1.");
    // By now n is whole and between 1 and INT_MAX, so the conversion loses nothing and the result
    // is never negative: 1 becomes 0.
    return int(n) - 1;
}

std::pair<int, double> Cursor::indexAt() {
    // Reads the "1 at 0.5" form that the printer writes for split overrides, giving index 0 and
    // 0.5.
    const int n = index();
    expect("at");
    return {n, number()};
}

double Cursor::radius() {
    // Both spellings give a radius: "d 10" and "r 5" each return 5.
    if (accept("d")) return number() / 2;
    expect("r");
    return number();
}

Fit Cursor::fit() {
    const int at = errorLine();
    const auto w = word();
    // A missing word and an unknown one end in the same message.
    const auto fit = w ? fitFromWord(*w) : std::nullopt;
    if (!fit) fail(at, "Expected a fit: exact, press, tight, slide, loose, inplace.");
    return *fit;
}

std::vector<UUID> Cursor::bodies() {
    std::vector<UUID> out{body()};
    while (acceptSymbol(",")) out.push_back(body());
    return out;
}

std::optional<UUID> Cursor::optionalSketch() {
    const Token* t = current();
    // Quoted text also counts as no sketch here; only a bare word can name one.
    if (!t || !t->is<Token::Word>()) return std::nullopt;
    // These words open the next clause, so they are left unread for the caller. A sketch that
    // bears one of these names cannot be referred to in this place.
    for (std::string_view w : {"face", "by", "around", "at"})
        if (t->isWord(w)) return std::nullopt;
    return sketch();
}

std::vector<TolvaKernel::Vec2> Cursor::profilePoints() {
    // Without "at" the list is empty; with it, at least one point must follow.
    if (!accept("at")) return {};
    return points();
}

std::vector<FaceRef> Cursor::faceRefs() {
    std::vector<FaceRef> out;
    // The word "face" is repeated for each face and drives the loop, so the comma between them is
    // optional. This takes in the text that Writer::faces produces.
    while (accept("face")) {
        out.push_back(face());
        acceptSymbol(",");
    }
    return out;
}

} // namespace TolvaCore::ScriptRun
