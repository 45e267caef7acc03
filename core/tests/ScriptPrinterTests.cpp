/*
 * Checks that a project printed as script text reads back as the same project. Some tests append
 * one hand-built operation to a small base project and compare the printed statement with literal
 * text. Others run a script, print the result, run the print over the first result and compare
 * both projects step by step as JSON, in which the ids of sketch entities give way to their
 * places. Values that the language has no words for are handled by changing the expected project
 * before that comparison, so each accepted difference is spelled out.
 */
#include "core/script/PartLibrary.h"
#include "core/script/ScriptParameters.h"
#include "core/script/ScriptPrinter.h"
#include "core/script/ScriptRunner.h"
#include "core/script/ScriptSyntax.h"
#include "core/tests/Failure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <numbers>
#include <sstream>

using namespace TolvaCore;
using TolvaKernel::Vec2;
using TolvaKernel::Vec3;

namespace {

// The step count covers features only: a project that holds just a smart object also prints "0
// steps".
const std::string header = "# 0 steps. Change a value and press Run; the part rebuilds.\n";

// Splits at line feeds. Blank lines between statements stay as empty strings, but the line feed
// that ends the text adds no extra entry, so `back()` on the result is the last statement. Empty
// text gives an empty vector, on which `back()` must not be called.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// A project with a box step "b", a sketch step "s" holding one line, and a smart object "o".
struct Base {
    Project project;
    // Filled from the run in the constructor, since the ids are not known beforehand. The expected
    // texts of the tests refer to them by the script names b, s and o, and to the line as s.c1.
    UUID b, s, line, object;

    Base() {
        // The object block makes no step, so features[0] is the box and features[1] the sketch,
        // although the object comes first in the text. Adding a step here shifts those indices and
        // the line number in the placeholder messages.
        project = ScriptRunner::run("object o\nend\n"
                                    "box 10, 10, 10 named \"b\"\n"
                                    "sketch on xy named \"s\"\n  line (0, 0) to (10, 0)\nend\n");
        b = project.features[0].id;
        s = project.features[1].id;
        line = project.features[1].operation.get<Sketch>().entities[0].id;
        object = project.objects()[0].id;
    }

    // The statement the printer writes for `operation` as the project's last step.
    std::string printed(FeatureOperation operation) const {
        // Works on a copy, so that each operation is printed after the same two steps and the
        // cases of a table do not affect one another.
        Project p = project;
        p.append(std::move(operation), "last");
        // Takes the last line only, so this suits operations that print as one line. A sketch
        // would give just its closing "end".
        const std::string last = lines(ScriptPrinter::script(p)).back();
        const std::string prefix = "last = ";
        EXPECT_EQ(last.substr(0, prefix.size()), prefix);
        // Keeps what stands between the two markers. For `last = ears b named "last"` the prefix
        // has 7 characters and the suffix is found at 13, so 6 characters remain: `ears b`. If the
        // suffix is absent, the count becomes huge and the rest of the line is returned, which
        // then shows in the failed comparison.
        return last.substr(prefix.size(), last.find(" named \"last\"") - prefix.size());
    }
};

// The imported steps and files that the every-command script names.
Project imports() {
    Project p;
    p.append(MeshImport::make("Part", {0, 0, 0, 1, 0, 0, 0, 1, 0}));
    p.append(StepImport{"Board", "board.step"});
    DataBody table;
    table.name = "Sales";
    table.file = "sales.csv";
    p.append(table);
    // The first two files belong to the steps above. terrain.png and lines.svg have no step here,
    // only a file that a script can name.
    p.attachments = {{"board.step", {1}}, {"sales.csv", {2}}, {"terrain.png", {3}}, {"lines.svg", {4}}};
    return p;
}

// Takes its folder from the QUARVEL_TEST_DATA macro of the build. A file that does not open gives
// empty text and no error here; the check for 32 different cases further down is what would notice
// it.
std::string everyCommand() {
    std::ifstream file(std::string(QUARVEL_TEST_DATA) + "/scripts/every_command.txt");
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Every number of a JSON value as a printed script holds it: rounded to 6 decimals.
void roundNumbers(Json& json) {
    // Only floating-point values are touched, so integers such as counts and indices stay exact.
    // Example: 12.3456789 times 1e6 is 12345678.9, which rounds to 12345679 and gives 12.345679.
    if (json.is_number_float()) json = std::round(json.get<double>() * 1e6) / 1e6;
    if (json.is_structured())
        for (Json& item : json) roundNumbers(item);
}

// Each step as JSON, with the ids of sketch entities replaced by their places, so that two runs of
// one text compare equal: entities and the curve references to them get new ids on every run.
// Scripts that compute their values compare `rounded` to the 6 decimals that a print keeps.
std::vector<std::string> steps(const Project& p, bool rounded = false) {
    // Collected over all sketches before any step is turned into text, because steps other than
    // the sketch itself refer to its curves. The first entity of the second step gets the place
    // "entity 1.0", which depends on order alone and so is equal in both runs.
    std::vector<std::pair<std::string, std::string>> places;
    for (std::size_t i = 0; i < p.features.size(); ++i)
        if (p.features[i].operation.is<Sketch>()) {
            const auto& entities = p.features[i].operation.get<Sketch>().entities;
            for (std::size_t j = 0; j < entities.size(); ++j)
                places.emplace_back(entities[j].id.string(), "entity " + std::to_string(i) + "." + std::to_string(j));
        }
    std::vector<std::string> out;
    // Iterates by value, because the sketch ids cleared below must not change the project being
    // compared, which is const.
    for (Feature f : p.features) {
        // Faces extruded or revolved without a sketch name a fresh sketch id that names no step.
        if (f.operation.is<Extrude>() && !p[f.operation.get<Extrude>().sketch]) f.operation.get<Extrude>().sketch = {};
        if (f.operation.is<Revolve>() && !p[f.operation.get<Revolve>().sketch]) f.operation.get<Revolve>().sketch = {};
        Json json = toJSON(f);
        // Has to happen on the JSON tree, before it becomes text: as strings, 0.30000000000000004
        // and 0.3 would differ.
        if (rounded) roundNumbers(json);
        // Ids are replaced in the finished text, so references at any depth are found without
        // knowing the fields of each operation. Each search resumes at the place just written,
        // which contains no id, so the loop below moves on and ends.
        std::string text = dumpJSON(json);
        for (const auto& [id, place] : places)
            for (std::size_t at = text.find(id); at != std::string::npos; at = text.find(id, at))
                text.replace(at, id.size(), place);
        out.push_back(std::move(text));
    }
    return out;
}

// Compares steps, smart objects and bodies. The rollback marker and the attached files are not
// looked at, so a test that cares about them has to compare them itself.
void expectSameSteps(const Project& actual, const Project& expected, bool rounded = false) {
    const auto a = steps(actual, rounded), e = steps(expected, rounded);
    // An ASSERT, because the loop indexes both vectors by one counter. It leaves only this helper;
    // the calling test goes on.
    ASSERT_EQ(a.size(), e.size());
    for (std::size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i], e[i]) << expected.features[i].name;
    EXPECT_EQ(actual.objects(), expected.objects());
    EXPECT_EQ(actual.bodies.size(), expected.bodies.size());
    // Looks bodies up by the ids of the expected project, so a run has to give bodies the same ids
    // and not just the same names. Together with the equal counts above, finding every expected id
    // means that the two sets of ids match.
    for (const auto& [id, info] : expected.bodies) {
        const auto found = actual.bodies.find(id);
        // The placeholder turns a missing body into a readable mismatch and avoids dereferencing
        // the end iterator.
        EXPECT_EQ(found == actual.bodies.end() ? "no body" : found->second.name, info.name);
    }
}

// Runs `script` over `previous`, prints the result and runs the print over it: both prints are the
// same text and both runs the same steps.
// `losses` turns the first run into what its print can say.
void expectRoundTrip(const std::string& script, const Project* previous, bool rounded = false,
                     const std::function<void(Project&)>& losses = {}) {
    // `previous` supplies what script text can only name, such as imported steps and attached
    // files. It may be null for scripts that need neither.
    const Project p1 = ScriptRunner::run(script, previous);
    const std::string t1 = ScriptPrinter::script(p1);
    // The print runs over p1 and not over `previous`, because p1 is the project whose steps and
    // body ids the result is compared with.
    const Project p2 = ScriptRunner::run(t1, &p1);
    // Checks that printing settles after one pass: numbers already rounded to 6 decimals and names
    // already made by the printer must come out unchanged the second time.
    EXPECT_EQ(ScriptPrinter::script(p2), t1);
    // The losses are applied to a copy after t1 was printed, so they change what is expected and
    // not what was printed or run.
    Project expected = p1;
    if (losses) losses(expected);
    expectSameSteps(p2, expected, rounded);
}

// A second pattern direction of a single row is not written; reading gives the next axis at 20.
void forgetSingleRows(Project& p) {
    // Also reaches circular patterns whose second count is below 2. Patterns with two or more rows
    // keep their direction and spacing, as those are written and must survive.
    for (Feature& f : p.features)
        if (f.operation.is<BodyPattern>() && f.operation.get<BodyPattern>().count2 < 2) {
            BodyPattern& pattern = f.operation.get<BodyPattern>();
            // The axis after the first one, in a circle: 0 gives 1, 1 gives 2 and 2 gives 0.
            // Clamping comes first, so an out-of-range 7 counts as 2 and gives 0, and -1 counts as
            // 0 and gives 1.
            pattern.direction2 = (std::clamp(pattern.direction1, 0, 2) + 1) % 3;
            pattern.spacing2 = BodyPattern{}.spacing2;
        }
}

// The default gear system with an edit; kept out of line, as GCC inlined into a long test warns
// falsely that the default output may be uninitialised.
[[gnu::noinline]] GearSystem gearSystem(const std::function<void(GearSystem&)>& edit) {
    GearSystem g;
    edit(g);
    return g;
}

// The k-th step (from 0) holding a `Record`.
template <class Record>
Record& nth(Project& p, int k) {
    // The counter drops only at steps that hold the wanted record, since `&&` skips the decrement
    // for others. nth<Split>(p, 2) is thus the third split, whatever stands between. The result
    // refers into the project, so assigning through it edits the step; it becomes invalid once the
    // feature list reallocates.
    for (Feature& f : p.features)
        if (f.operation.is<Record>() && k-- == 0) return f.operation.get<Record>();
    // Reached when the project has too few such steps. Throwing fails the test at once, where
    // returning some other step would let an edit land in the wrong place.
    throw std::out_of_range("no such step");
}

} // namespace

TEST(ScriptPrinter, NumbersReadBackAsTheNumbersWritten) {
    Project p;
    // Chosen around the sixth decimal: 0.1 + 0.2 is 0.30000000000000004 and prints as 0.3,
    // 2.0000004 rounds down to 2, 2.0000005 rounds up to 2.000001. Negative zero prints without
    // its sign, and 1e20 prints as all its digits with a closing point in place of an exponent.
    for (const double size : {0.1 + 0.2, 2.0000004, 2.0000005, -0.0, 1e20})
        p.append(Primitive{{Primitive::Kind::Sphere{size}}, PlaneRef::standard(StandardPlane::xy), {}});
    const std::vector<std::string> printed = lines(ScriptPrinter::script(p));
    const std::vector<std::string> expected = {"sphere_1 = sphere r 0.3", "sphere_2 = sphere r 2",
                                               "sphere_3 = sphere r 2.000001", "sphere_4 = sphere r 0",
                                               "sphere_5 = sphere r 100000000000000000000."};
    // Skips the header line. The spheres follow it directly, with no blank line.
    EXPECT_EQ(std::vector<std::string>(printed.begin() + 1, printed.end()), expected);
    // What is written reads back as the rounded number, the largest doubles included.
    for (const double value : {0.3, 2.000001, 1e20, 1e300, std::numeric_limits<double>::max()}) {
        // The tokens are compared with exact equality, so the written digits must lead back to the
        // very same double. An exponent form or too few digits would show here at 1e300 and at the
        // largest double.
        const std::vector<Token> tokens = tokenize(ScriptParameters::format(value));
        // Stops the test if the first token is no number, as the next line reads it as one.
        ASSERT_TRUE(tokens[0].is<Token::Number>()) << value;
        EXPECT_EQ(tokens[0].get<Token::Number>().value, value);
    }
}

TEST(ScriptPrinter, AnEmptyProjectIsItsHeaderLine) { EXPECT_EQ(ScriptPrinter::script(Project{}), header); }

TEST(ScriptPrinter, StepsAndObjectsGetScriptNamesObjectsFirst) {
    // Each name tests one rule. Script names are lower case, so "Base" and "base" collide and the
    // second gets _2. "If" would read as a keyword and gets an underscore. "3D text" starts with a
    // digit and gets the prefix step_, with the space turned into an underscore.
    Project p = ScriptRunner::run("box 1, 1, 1 named \"Base\"\nbox 1, 1, 1 named \"base\"\nbox 1, 1, 1 named \"If\"\n"
                                  "box 1, 1, 1 named \"3D text\"\nbox 1, 1, 1 named \"Plate\"\n");
    // Set after the run, yet the object gets the plain name `plate` and the box that was there
    // before becomes `plate_2`: objects are named before steps.
    p.smartObjects = std::vector<SmartObject>{{UUID::random(), "Plate", "box 1, 1, 1"}};
    const std::vector<std::string> printed = lines(ScriptPrinter::script(p));
    const std::vector<std::string> expected = {
        "# 5 steps. Change a value and press Run; the part rebuilds.",
        "",
        "object plate \"Plate\"",
        "  box 1, 1, 1",
        "end",
        "",
        "base = box 1, 1, 1 named \"Base\"",
        "base_2 = box 1, 1, 1 named \"base\"",
        "if_ = box 1, 1, 1 named \"If\"",
        "step_3d_text = box 1, 1, 1 named \"3D text\"",
        "plate_2 = box 1, 1, 1 named \"Plate\"",
    };
    EXPECT_EQ(printed, expected);
}

TEST(ScriptPrinter, SuffixesSayWhatDiffersFromTheDefaults) {
    // Covers `named`, `as` and `suppressed`, plus a reference. The name `a` is not kept: the print
    // derives box_2 from the step name "Box 2", and the fillet refers to that. The second and
    // third boxes have no `named` because their names are the ones a run gives by itself.
    Project p = ScriptRunner::run("a = box 1, 1, 1 named \"Box 2\"\nbox 1, 1, 1 as \"Lid\"\nbox 1, 1, 1 suppressed\n"
                                  "fillet a edges 1 r 1\n");
    // The marker line comes before the third step, after two live ones. It is a comment, so the
    // steps below it stay ordinary statements and run again with the rest.
    p.rollback = 2;
    EXPECT_EQ(lines(ScriptPrinter::script(p)), (std::vector<std::string>{
                                                   "# 4 steps. Change a value and press Run; the part rebuilds.",
                                                   "box_2 = box 1, 1, 1 named \"Box 2\"",
                                                   "box_1 = box 1, 1, 1 as \"Lid\"",
                                                   "# (steps below were rolled back in the timeline)",
                                                   "box_3 = box 1, 1, 1 suppressed",
                                                   "fillet_1 = fillet box_2 edges 1 r 1",
                                               }));
    p.rollback = 4; // the marker after the last step marks nothing
    EXPECT_EQ(ScriptPrinter::script(p).find("rolled back"), std::string::npos);
}

TEST(ScriptPrinter, TextsEscapeWhatWouldEndThemAndReadBack) {
    // a, backslash, double quote, b; a line feed; a line feed written in the text as backslash n.
    const std::string names[] = {"a\\\"b", "two\nlines", "a\\nb", "\r\n"};
    // A backslash is doubled, a quote gets a backslash, and a line feed becomes backslash n.
    // Doubling keeps a real line feed apart from the two characters backslash and n, which print
    // as two backslashes and n. A carriage return goes through as it is.
    const std::string printed[] = {"\"a\\\\\\\"b\"", "\"two\\nlines\"", "\"a\\\\nb\"", "\"\r\\n\""};
    for (std::size_t i = 0; i < std::size(names); ++i) {
        Project p;
        p.append(Primitive{{Primitive::Kind::Sphere{1}}, PlaneRef::standard(StandardPlane::xy), {}}, names[i]);
        const std::string script = ScriptPrinter::script(p);
        // The search includes the line feed after the name, so the whole text has to stay on one
        // line and end the statement.
        EXPECT_NE(script.find(" named " + printed[i] + "\n"), std::string::npos) << script;
        // Runs without a previous project, so the name can come only from the printed text.
        EXPECT_EQ(ScriptRunner::run(script).features[0].name, names[i]);
    }
}

TEST(ScriptPrinter, OnlyReferencedCurvesAreNamedPerSketch) {
    // Each sketch has one curve that a later step uses and one that nothing uses. The used ones
    // have different names, a and b, to show that the print replaces both.
    const Project p = ScriptRunner::run("s = sketch on xy\n  line (0, 0) to (1, 0)\n  line (0, 0) to (0, 1) as a\nend\n"
                                        "t = sketch on xz\n  circle (0, 0) r 1\n  line (0, 0) to (5, 0) as b\nend\n"
                                        "pipe along t.b diameter 1\nrevolve s around line s.a\n");
    const std::string script = ScriptPrinter::script(p);
    // The line feed straight after the first line proves that an unused curve gets no `as`.
    // Numbering counts used curves only, so the second line is c1 and not c2.
    EXPECT_NE(script.find("  line (0, 0) to (1, 0)\n  line (0, 0) to (0, 1) as c1\n"), std::string::npos);
    // Numbering starts again in each sketch, so c1 occurs twice; references stay unambiguous
    // because they are written with the sketch name in front.
    EXPECT_NE(script.find("  circle (0, 0) r 1\n  line (0, 0) to (5, 0) as c1\n"), std::string::npos);
    EXPECT_NE(script.find("pipe_1 = pipe along sketch_2.c1 diameter 1\n"), std::string::npos);
    EXPECT_NE(script.find("revolve_1 = revolve sketch_1 around line sketch_1.c1\n"), std::string::npos);
}

TEST(ScriptPrinter, SketchLinesWriteEveryEntity) {
    using G = SketchEntity::Geometry;
    // This font and the angle 0 do not show in the expected line, while the text below has another
    // font, an angle, a path and centring, all of which are written.
    SketchText text = SketchText::make("A", {1, 2}, 5, 0, "Helvetica-Bold");
    SketchText turned = SketchText::make("B", {0, 0}, 4, 30, "Courier");
    turned.path = std::vector<Vec2>{{0, 0}, {5, 0}};
    turned.centred = true;
    const std::pair<G, std::string> cases[] = {
        {{G::Point{{1, 2}}}, "point (1, 2)"},
        {{G::Line{{0, 0}, {1.5, -2}}}, "line (0, 0) to (1.5, -2)"},
        {{G::Circle{{1, 1}, 2}}, "circle (1, 1) r 2"},
        {{G::Arc{{0, 0}, {1, 0}, {0, 1}, true}}, "arc (0, 0) from (1, 0) to (0, 1)"},
        {{G::Arc{{0, 0}, {1, 0}, {0, 1}, false}}, "arc (0, 0) from (1, 0) to (0, 1) cw"},
        {{G::Bezier{{0, 0}, {1, 1}, {2, 1}, {3, 0}}}, "curve (0, 0) (1, 1) (2, 1) (3, 0)"},
        {{G::Ellipse{{0, 0}, {3, 1}, 2}}, "ellipse (0, 0) major (3, 1) minor 2"},
        {{G::Spline{{{0, 0}, {1, 1}, {2, 0}}}}, "spline (0, 0) (1, 1) (2, 0)"},
        {{text}, "text \"A\" at (1, 2) height 5"},
        {{turned}, "text \"B\" at (0, 0) height 4 angle 30 font \"Courier\" along (0, 0) (5, 0) centred"},
    };
    // Each geometry gets a project of its own, marked as construction, so the suffix is checked
    // along with every kind.
    for (const auto& [geometry, line] : cases) {
        Project p;
        p.append(Sketch{PlaneRef::standard(StandardPlane::yz, -2), {SketchEntity{UUID::random(), geometry, true}}});
        const std::string script = ScriptPrinter::script(p);
        // Index 0 is the header and index 1 the blank line before the sketch, so the sketch starts
        // at 2 and its only entity is at 3.
        EXPECT_EQ(lines(script)[2], "sketch_1 = sketch on yz offset -2");
        EXPECT_EQ(lines(script)[3], "  " + line + " construction");
        const Project back = ScriptRunner::run(script);
        // Compares the geometry and not the whole entity, since a run gives the entity a new id.
        EXPECT_EQ(back.features[0].operation.get<Sketch>().entities[0].geometry, geometry) << line;
    }
}

TEST(ScriptPrinter, PlaceholdersStandForWhatCannotBeResolvedAndDoNotRead) {
    const Base base;
    BodyPattern aroundNothing{{base.b}, BodyPattern::Kind::circular};
    // The same line prints as s.c1 in a revolve of s. A pattern names no sketch beside its axis,
    // so here the line ends up as a placeholder.
    aroundNothing.axis = Revolve::Axis::line(base.line);
    // An id that matches no body prints as "missing body" and an absent one as "?", both quoted
    // where a body name belongs. A missing sketch or curve prints as a bare question mark. An
    // unknown object prints as the keyword `object`, which cannot be an object's name.
    const std::pair<FeatureOperation, std::string> cases[] = {
        {FeatureOperation::fillet({UUID::random(), {0}, 1}), "fillet \"missing body\" edges 1 r 1"},
        {aroundNothing, "pattern b around line \"missing body\".? 6"},
        {Shell{}, "shell \"?\" wall 2"},
        {Sweep{}, "sweep ? along "},
        {PlaceCopies::make(UUID::random(), {PlaceCopies::Placement::Points{{{0, 0, 0}}}}), "place object at (0, 0, 0)"},
    };
    // A bare "?" is no token at all; the rest name what is missing.
    const std::string messages[] = {
        "Line 7: There is no body named \u201Cmissing body\u201D.",
        "Line 7: Unexpected \u201C?\u201D.",
        "Line 7: There is no body named \u201C?\u201D.",
        "Line 7: Unexpected \u201C?\u201D.",
        "Line 7: Name an object made with: object peg \"Peg\" \u2026 end",
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(base.printed(cases[i].first), cases[i].second);
        Project p = base.project;
        p.smartObjects.reset();
        p.append(cases[i].first);
        EXPECT_EQ(failureMessage([&] { ScriptRunner::run(ScriptPrinter::script(p)); }), messages[i]) << cases[i].second;
    }
}

TEST(ScriptPrinter, SmartObjectsKeepTheirLinesIndented) {
    Project p;
    p.smartObjects =
        std::vector<SmartObject>{{UUID::random(), "Peg \"tall\"", "h = 5\n\nif h > 2\n  box 1, 1, h\nend\n"}};
    // Every source line moves in by two spaces, on top of its own indentation, while blank lines
    // stay empty. The source ends with a line feed, which shows as one more blank line before the
    // closing `end`.
    const std::string script = ScriptPrinter::script(p);
    EXPECT_EQ(script, "# 0 steps. Change a value and press Run; the part rebuilds.\n\n"
                      "object peg_tall \"Peg \\\"tall\\\"\"\n  h = 5\n\n  if h > 2\n    box 1, 1, h\n  end\n\nend\n\n");
    EXPECT_EQ(ScriptRunner::run(script).objects()[0].name, p.objects()[0].name);
}

TEST(ScriptPrintedStatements, BodyMakingAndModifyingSteps) {
    const Base base;
    const UUID b = base.b, s = base.s;
    // Starts from a default pattern of b, so each case states only the fields it tests.
    auto pattern = [&](auto edit) {
        BodyPattern p{{b}};
        edit(p);
        return FeatureOperation(p);
    };
    // Indices count from 0 in the project and from 1 in the text: {b, 3} is "face 4 of b".
    // Defaults are left out, such as a full turn of 360 or a cylinder's missing offset. Axis
    // numbers outside 0 to 2 are clamped, so 7 prints as z and -1 as x. Three equal scale factors
    // print as one number. An extrude with faces but no points leaves out its sketch. Empty lists
    // print as nothing, which leaves two spaces in "faces  by 1".
    const std::pair<FeatureOperation, std::string> cases[] = {
        {Extrude{s, {}, {}, 5}, "extrude s by 5"},
        {Extrude{s, {{1, 2}}, {{b, 0}}, -5, true, ResultMode::cut, b},
         "extrude s at (1, 2) face 1 of b by -5 symmetric cut into b"},
        {Extrude{s, {}, {{b, 0}, {b, 3}}, 2, false, ResultMode::join}, "extrude face 1 of b, face 4 of b by 2 join"},
        {Revolve{s, {{1, 1}}, {}, Revolve::Axis::line(base.line), 360}, "revolve s at (1, 1) around line s.c1"},
        {Revolve{s, {}, {}, Revolve::Axis::edge(b, 2), 180, ResultMode::intersect, b},
         "revolve s around edge 3 of b by 180 intersect into b"},
        {Revolve{s, {}, {}, Revolve::Axis::sketchX(), 360}, "revolve s around sketch x"},
        {Primitive{{Primitive::Kind::Box{{1, 2, 3}}}, PlaneRef::standard(StandardPlane::xy), {}}, "box 1, 2, 3"},
        {Primitive{{Primitive::Kind::Box{{1, 2, 3}}}, PlaneRef::standard(StandardPlane::xy, 5), {}},
         "box 1, 2, 3 on xy offset 5"},
        {Primitive{{Primitive::Kind::Cylinder{2, 3}}, PlaneRef::face(b, 1, -1), {0, 4}, ResultMode::join, b},
         "cylinder r 2 h 3 on face 2 of b offset -1 at (0, 4) join into b"},
        {Primitive{{Primitive::Kind::Sphere{2}}, PlaneRef::standard(StandardPlane::yz), {}}, "sphere r 2 on yz"},
        {Primitive{{Primitive::Kind::Torus{5, 1}}, PlaneRef::standard(StandardPlane::xy), {}}, "torus 5, 1"},
        {Primitive{{Primitive::Kind::Coil{5, 2, 3, 1}}, PlaneRef::standard(StandardPlane::xy), {}},
         "coil r 5 pitch 2 turns 3 section 1"},
        {FeatureOperation::fillet({b, {0, 4}, 1.5}), "fillet b edges 1, 5 r 1.5"},
        {FeatureOperation::chamfer({b, {2}, 0.5}), "chamfer b edges 3 d 0.5"},
        {Move{{b}}, "move b"},
        {Move{{b, s}, {1, 0, 0}, {0, 0, 90}, {1, 2, 3}, true},
         "move b, s by (1, 0, 0) rotate (0, 0, 90) about (1, 2, 3) copy"},
        {pattern([](BodyPattern& p) { p.direction1 = 7; }), "pattern b along z 3 every 20"},
        {pattern([](BodyPattern& p) { p.count2 = 2, p.direction1 = -1, p.join = false; }),
         "pattern b along x 3 every 20 and y 2 every 20 new"},
        {pattern([](BodyPattern& p) { p.kind = BodyPattern::Kind::circular, p.sweep = 90; }),
         "pattern b around z axis 6 over 90"},
        {pattern([](BodyPattern& p) { p.kind = BodyPattern::Kind::circular, p.axis = Revolve::Axis::world(9); }),
         "pattern b around z axis 6"},
        {Scale{{b}, {2, 2, 2}}, "scale b by 2"},
        {Scale{{b}, {2, 2, 3}, {0, 1, 0}}, "scale b by (2, 2, 3) about (0, 1, 0)"},
        {Combine{std::nullopt, {b}}, "combine \"?\" with b"},
        {Combine{b, {b, s}, ResultMode::cut, true}, "combine b with b, s cut keep"},
        {Combine{b, {b}, ResultMode::intersect}, "combine b with b intersect"},
        {Shell{b, {0, 2}, 1.5}, "shell b open 1, 3 wall 1.5"},
        {Mirror{{b}}, "mirror b across yz"},
        {Mirror{{b}, PlaneRef::standard(StandardPlane::xz, 2), false}, "mirror b across xz offset 2 new"},
        {OffsetFaces{}, "offsetface \"?\" faces  by 1"},
        {OffsetFaces{b, {1}, -0.5}, "offsetface b faces 2 by -0.5"},
    };
    for (const auto& [operation, text] : cases) EXPECT_EQ(base.printed(operation), text);
}

TEST(ScriptPrintedStatements, HolesThreadsAndPathSteps) {
    const Base base;
    const UUID b = base.b, s = base.s;
    // Prints as s.c1: naming the curve here makes it a referenced one.
    const CurveRef path{s, {base.line}};
    auto hole = [&](auto edit) {
        Hole h = Hole::make(PlaneRef::standard(StandardPlane::xz), {{1, 2}});
        edit(h);
        return FeatureOperation(h);
    };
    // Sets the size directly, so pairs of diameter and pitch that belong to no listed size can be
    // tried too. Index 2 prints as face 3.
    auto thread = [&](double diameter, double pitch, std::optional<ScrewThread::Standard> standard, auto edit) {
        ScrewThread t = ScrewThread::make(b, 2);
        t.size = {diameter, pitch, standard};
        edit(t);
        return FeatureOperation(t);
    };
    const auto none = [](auto&) {};
    using Std = ScrewThread::Standard;
    // A pitch is written only when the size alone does not give it: M6 implies 1 but not 0.75, M7
    // writes even 1, and jar 70 implies 6.35 but not 4. A fit replaces the clearance, so tight
    // hides 0.4, while 0.3 without a fit is written. A quarter inch is 6.35 mm and 20 turns per
    // inch make a pitch of 25.4 / 20 = 1.27, hence "1/4-20". A tip angle of 180 prints as flat and
    // 179.89 as a number.
    const std::pair<FeatureOperation, std::string> cases[] = {
        {Hole::make(std::nullopt, {}), "hole on xy at  diameter 5 depth 10"},
        {hole([](Hole& h) { h.throughAll = true; }), "hole on xz at (1, 2) diameter 5 through"},
        {hole([](Hole& h) { h.tipAngle = 180; }), "hole on xz at (1, 2) diameter 5 depth 10 flat"},
        {hole([](Hole& h) { h.tipAngle = 179.89; }), "hole on xz at (1, 2) diameter 5 depth 10 tip 179.89"},
        {hole([&](Hole& h) {
             // Many options at once, to pin the order in which they are written: shape, roof,
             // bridge, fit, fastener, target.
             h.points.push_back({3, 4});
             h.kind = Hole::Kind::counterbore, h.roof = Hole::Roof::teardrop, h.bridgeLayer = 0.2;
             h.fit = Fit::slide, h.fastener = Fastener::make(Fastener::Kind::socketHead), h.target = b;
         }),
         "hole on xz at (1, 2), (3, 4) diameter 5 depth 10 counterbore 9 by 3 teardrop bridge 0.2 fit slide for "
         "sockethead \"M3\" into b"},
        {hole([](Hole& h) { h.kind = Hole::Kind::countersink, h.roof = Hole::Roof::flat; }),
         "hole on xz at (1, 2) diameter 5 depth 10 countersink 9 at 90 flatroof"},
        {hole([](Hole& h) { h.kind = Hole::Kind::nutTrap; }), "hole on xz at (1, 2) diameter 5 depth 10 nut 9 by 3"},
        {thread(6, 1, std::nullopt, none), "thread face 3 of b M6"},
        {thread(6, 0.75, std::nullopt, none), "thread face 3 of b M6 pitch 0.75"},
        {thread(7, 1, std::nullopt, none), "thread face 3 of b M7 pitch 1"},
        {thread(2.5, 0.45, std::nullopt, [](ScrewThread& t) { t.fit = Fit::tight, t.clearance = 0.4, t.length = 8; }),
         "thread face 3 of b M2.5 fit tight length 8"},
        {thread(6, 1, std::nullopt, [](ScrewThread& t) { t.clearance = 0.3; }), "thread face 3 of b M6 clearance 0.3"},
        {ScrewThread{}, "thread face 1 of \"?\" M6"},
        {thread(27.4, 2.7, Std::bottle, none), "thread face 3 of b bottle"},
        {thread(6.35, 25.4 / 20, Std::unc, none), "thread face 3 of b unc \"1/4-20\""},
        {thread(69.85, 6.35, Std::jar, none), "thread face 3 of b jar 70"},
        {thread(69.85, 4, Std::jar, none), "thread face 3 of b jar 70 pitch 4"},
        {thread(50, 6.35, Std::jar, none), "thread face 3 of b jar 50"},
        {Pipe{}, "pipe along  diameter 6"},
        {Pipe{path, 4, 1, ResultMode::cut, b}, "pipe along s.c1 diameter 4 wall 1 cut into b"},
        {Sweep{}, "sweep ? along "},
        {Sweep{{{s, {1, 1}}, {UUID::random(), {2, 2}}}, path, ResultMode::join},
         "sweep s at (1, 1), (2, 2) along s.c1 join"},
        {Loft{{{s, {1, 1}}, {b, {0, 2}}}, true}, "loft s at (1, 1), b at (0, 2) ruled"},
        {Rib{path, 3, 4, b}, "rib along s.c1 thickness 3 depth 4 into b"},
        {Emboss{}, "emboss ? depth 1"},
        {Emboss{{{s, {1, 1}}}, 2, true, b}, "emboss s at (1, 1) depth 2 deboss into b"},
        {Emboss{{{s, {1, 1}}}, 2, true, std::nullopt, true}, "emboss s at (1, 1) depth 2 inlay"},
    };
    for (const auto& [operation, text] : cases) EXPECT_EQ(base.printed(operation), text);
}

TEST(ScriptPrintedStatements, SplitsImportsAndFinishes) {
    const Base base;
    const UUID b = base.b, s = base.s;
    // The split is made without a plane and prints as "with xy" unless a case sets another cutter.
    auto split = [&](auto edit) {
        Split x = Split::make(b, std::nullopt);
        edit(x);
        return FeatureOperation(x);
    };
    const SplitConnector pins = SplitConnector::make(SplitConnector::Kind::pin);
    const SplitConnector magnets = SplitConnector::make(SplitConnector::Kind::magnet);
    const CurveRef curve{s, {base.line}};
    // The split mode decides which fields count. Only the curve and sketch forms write lock
    // options, a twist lock hides a connector, and a fit hides a clearance beside it.
    const std::pair<FeatureOperation, std::string> cases[] = {
        {split([](Split& x) { x.twist = TwistLock{}; }), "split b with xy twist"},
        {split([&](Split& x) {
             // The pins are set too but do not appear in the expected text, because the twist lock
             // wins.
             x.twist = TwistLock{4, 45, 8.0, 0.3, false, false, 2, std::nullopt}, x.connector = pins;
         }),
         "split b with xy twist lugs 4 turn 45 size 8 clearance 0.3 count 2 nodetent unkeyed"},
        {split([](Split& x) { x.twist = TwistLock{}, x.twist->fit = Fit::tight, x.twist->clearance = 0.3; }),
         "split b with xy twist fit tight"},
        {split([&](Split& x) { x.plane = PlaneRef::standard(StandardPlane::yz, 3), x.connector = pins; }),
         "split b with yz offset 3 pins 1.75 depth 6"},
        {split([&](Split& x) { x.connector = magnets, x.connector->fit = Fit::slide, x.connector->count = 4; }),
         "split b with xy magnets 6 by 2 fit slide count 4"},
        {split([&](Split& x) { x.connector = pins, x.connector->fit = Fit::tight; }),
         "split b with xy pins 1.75 depth 6 fit tight"},
        {split([&](Split& x) { x.mode = Split::Mode::curves, x.curves = curve, x.lock = Split::Lock::none; }),
         "split b with s.c1 lock none clearance 0.15"},
        {split([&](Split& x) {
             // A spacing of 40 leaves no trace in the text, while 30 in a later case prints as
             // "every 30".
             x.mode = Split::Mode::curves, x.curves = curve, x.placement = Split::Placement::spacing(40);
             x.fit = Fit::loose, x.clearanceOnLocksOnly = false, x.tabSide = Split::TabSide::right;
             x.minWall = 3, x.cornerRound = 1, x.extendOpenEnds = false;
             // Overrides keep the order they are stored in. The first number counts from 0 and
             // prints one higher, so {1, 15, flip} becomes "flip 2 at 15" and the move of {0, 10}
             // to 20 becomes "move 1 at 10 to 20".
             x.overrides = {{1, 15, Split::LockOverride::Change::flip()},
                            {0, 10, Split::LockOverride::Change::move(20)},
                            {2, 5, Split::LockOverride::Change::remove()},
                            {0, 7, Split::LockOverride::Change::add()}};
         }),
         "split b with s.c1 lock jigsaw size 10 fit loose whole tabs right wall 3 round 1 noextend flip 2 at 15 move 1 "
         "at "
         "10 to 20 remove 3 at 5 add 1 at 7"},
        {split([&](Split& x) {
             x.mode = Split::Mode::curves, x.curves = curve, x.placement = Split::Placement::count(3);
         }),
         "split b with s.c1 lock jigsaw size 10 clearance 0.15 count 3"},
        {split([&](Split& x) {
             // In this mode the chosen curve is ignored and just the sketch is named: "with s",
             // not "with s.c1".
             x.mode = Split::Mode::wholeSketch, x.curves = curve, x.placement = Split::Placement::spacing(30);
         }),
         "split b with s lock jigsaw size 10 clearance 0.15 every 30"},
        {split([&](Split& x) {
             // Bed mode without a bed prints as the whole-sketch form if a sketch is there. With
             // neither, as in the next case, it falls back to the plane.
             x.mode = Split::Mode::bed, x.curves = CurveRef{s, {}};
         }),
         "split b with s lock jigsaw size 10 clearance 0.15"},
        {split([](Split& x) { x.mode = Split::Mode::bed; }), "split b with xy"},
        {split([](Split& x) {
             // Cell counts that are not set are left out, so only z is written.
             x.mode = Split::Mode::bed, x.bed = BedGrid{{200, 200, 180}}, x.bed->z = 2;
         }),
         "split b with bed 200 by 200 by 180 z 2"},
        {split([&](Split& x) {
             x.mode = Split::Mode::bed, x.bed = BedGrid{{200, 200, 180}, 2, 3, std::nullopt, false};
             // The dovetail lock is not written, since the bed form has no lock words; the magnets
             // are.
             x.connector = magnets, x.lock = Split::Lock::dovetail;
         }),
         "split b with bed 200 by 200 by 180 x 2 y 3 nolabels magnets 6 by 2"},
        {MeshImport::make("Part \"A\"", {}), "mesh \"Part \\\"A\\\"\""},
        {StepImport{"Board", "board.step"}, "step \"Board\""},
        {SurfaceTexture{b}, "texture b faces  knurlDiamond depth 0.6 scale 3"},
        {SurfaceTexture{b, {0, 2}, TexturePattern::woodGrain, 0.4, 5, 30, 7, 2, true},
         "texture b faces 1, 3 woodGrain depth 0.4 scale 5 rotate 30 seed 7 margin 2 solid"},
        {SurfaceWaves{b}, "waves b at  amplitude 0.8 wavelength 8"},
        {SurfaceWaves{b, {1}, {{1, 2, 3}, {4, 5, 6}}, 0.5, 6, 30, 90, 1, true},
         "waves b faces 2 at (1, 2, 3), (4, 5, 6) amplitude 0.5 wavelength 6 decay 30 phase 90 margin 1 solid"},
        {BrimEars{b}, "ears b"},
        {BrimEars{std::nullopt, 12, 0.6, 80}, "ears \"?\" diameter 12 thick 0.6 sharper 80"},
    };
    for (const auto& [operation, text] : cases) EXPECT_EQ(base.printed(operation), text);
}

TEST(ScriptPrintedStatements, GeneratedBodies) {
    const Base base;
    const UUID b = base.b, s = base.s;
    using P = PlaceCopies::Placement;
    // Equal spacings print once, as "every 10". The unequal 5 and 7 of `spaced` print as a pair.
    PlaceCopies grid = PlaceCopies::make(base.object, {P::Grid{PlaneRef::standard(StandardPlane::xz), 3, 2, {10, 10}}});
    // Entered with width first but printed with height first: the values come out in name order.
    grid.values = {{"width", 3}, {"height", 8}};
    grid.bindings = {{"h", "5 + d / 10"}, {"w", "i"}};
    grid.turn = 15, grid.mode = ResultMode::join, grid.target = b;
    PlaceCopies spaced = PlaceCopies::make(base.object, {P::Grid{PlaneRef::standard(StandardPlane::xy), 1, 4, {5, 7}}});
    DataBody surface;
    // Gap and diameter are both set on purpose. The surface prints neither, the bars only the gap
    // and the columns only the diameter.
    surface.name = "Sales", surface.kind = DataBody::Kind::surface, surface.gap = 2, surface.diameter = 9;
    DataBody columns = surface;
    columns.kind = DataBody::Kind::columns, columns.logScale = true, columns.missing = DataBody::Missing::zero;
    columns.plane = PlaneRef::standard(StandardPlane::xy, 1), columns.position = {2, 3}, columns.mode = ResultMode::cut;
    DataBody bars = surface;
    bars.kind = DataBody::Kind::bars;
    // Builds a plain graph of "x". Cases of the other kinds replace kind, formulas and ranges
    // through `edit`.
    auto function = [](std::vector<Vec2> ranges, auto edit) {
        FunctionBody f =
            FunctionBody::make("F", FunctionBody::Kind::graph, {"x"}, std::move(ranges), {}, false, 80, std::nullopt);
        edit(f);
        return FeatureOperation(f);
    };
    const auto none = [](auto&) {};
    constexpr double pi = std::numbers::pi;
    FlowLines flow = FlowLines::make("Vase", "30", 80, 8, "p * t", true, {});
    FlowLines flowSet = FlowLines::make("Shade", "50", 100, 12, "k * p", false, {{"k", 2, 0, 4}});
    // The top rim of 4 differs from the other rim of 3, so both are written; with equal rims, as
    // in `flow`, one number does.
    flowSet.phase = 10, flowSet.lineWidth = 2, flowSet.side = ThicknessSide::above, flowSet.rimTop = 4;
    flowSet.detail = 0.5, flowSet.plane = PlaneRef::standard(StandardPlane::yz), flowSet.position = {1, 2};
    // The size 12.5 and height 5 in the expected text are supplied by this call, as neither is
    // passed in.
    MapImport clouds = MapImport::generated(7, 50);
    MapImport grey = MapImport::make("t", {MapImport::Source::File{"t.png"}}, {MapImport::Values::Grey{false}});
    // A map has no word for this body, so it prints as "base 2".
    grey.body = {SurfaceBodyMode::Inside{}};
    MapImport contours = MapImport::make("c", {MapImport::Source::Contours{"c.svg"}}, {MapImport::Values::Data{}});
    // Keys count from 0 and print in ascending order, whatever the order here: key 0 is level 1
    // and key 2 is level 3.
    contours.contourLevels = {{2, 7}, {0, 3}};
    contours.scale = 25000;
    contours.width = 80;
    NoiseSettings craters = NoiseSettings::make({NoiseSettings::Generator::Craters{12, 2, 8}}, 5, 30);
    craters.octaves = 4, craters.offset = {1, 2}, craters.tileable = true, craters.terraces = 3;
    MapImport generated = MapImport::make("g", {MapImport::Source::Generated{craters}}, {MapImport::Values::Data{}});
    generated.body = {SurfaceBodyMode::Globe{40, 0}};
    generated.shape = {MapImport::Outline::Profile{{s, {1, 2}}}};
    // The pressure angle has no words in the language, so the expected text looks like that of a
    // default gear system.
    const GearSystem gears = gearSystem([](GearSystem& g) { g.pressureAngle = 25; });
    GearSystem laidOut = gearSystem([](GearSystem&) {});
    laidOut.name = "Box", laidOut.module = 1.5, laidOut.teeth = {10, 60},
    laidOut.input = {{5, 5}, 14, GearSystem::Turn::counter};
    // The second ratio, 2 over 1, prints as plain 2, and the values it leaves unset appear only as
    // "opposite".
    laidOut.outputs = {{GearRatio{3, 7}, GearSystem::Direction::same, Vec2{30, 0}, 2}, {GearRatio{2, 1}}};
    laidOut.axle = {GearSystem::Axle::Pin{5}}, laidOut.bore = {GearSystem::Bore::DShaft{1}};
    laidOut.frame = {GearSystem::Frame::None{}}, laidOut.plane = PlaneRef::standard(StandardPlane::xz);
    // Shafts and gears are numbered from 0 here and from 1 in the text, but layers are written as
    // they are. Gear {1, 1, 40, 0, true} is therefore shaft 2, layer 1, 40 teeth and idler, and
    // the mesh {0, 1} is "mesh 1 2".
    laidOut.layout = GearLayout{
        {{{0, 0}, true, {}}, {{30, 0}, false, {0, 1}}}, {{0, 1, 20, 0, false}, {1, 1, 40, 0, true}}, {{0, 1}}};
    // Range bounds that are multiples of pi/4 print as such, so 3 * pi / 4 keeps its exact value
    // when read. A tiny 1e-13 counts as the multiple 0 and prints as 0*pi, while a true 0 prints
    // as 0. The form goes as far as 64 quarters, 16*pi; 65 quarters print as the number 51.050881.
    // A graph writes its x and y ranges and leaves out a third.
    const std::pair<FeatureOperation, std::string> cases[] = {
        {grid, "place o grid on xz 3 by 2 every 10 set height 8, width 3 bind h \"5 + d / 10\" bind w \"i\" turn 15 "
               "join into b"},
        {spaced, "place o grid on xy 1 by 4 every 5, 7"},
        {PlaceCopies::make(base.object, {P::Surface{b, {0, 1}, 8, 0}}), "place o over b faces 1, 2 every 8"},
        {PlaceCopies::make(base.object, {P::Surface{b, {0}, 8, 2}}), "place o over b faces 1 every 8 inset 2"},
        {PlaceCopies::make(base.object, {P::Points{{{1, 2, 3}, {4, 5, 6}}}}), "place o at (1, 2, 3), (4, 5, 6)"},
        {surface, "data \"Sales\" surface cell 5 height 30 base 2"},
        {bars, "data \"Sales\" bars cell 5 gap 2 height 30 base 2"},
        {columns, "data \"Sales\" columns cell 5 height 30 base 2 diameter 9 log zero on xy offset 1 at (2, 3) cut"},
        {function({{-pi, pi}, {-10, 10}}, none),
         "function \"F\" z \"x\" x -pi to pi y -10 to 10 width 80 height 20 grid 80 base 2"},
        {function({{-pi / 2, 3 * pi / 4}, {0.785398163397448, 2 * pi}, {1, 2}}, none),
         "function \"F\" z \"x\" x -pi/2 to 3*pi/4 y pi/4 to 2*pi width 80 height 20 grid 80 base 2"},
        {function({{1e-13, 64 * pi / 4}, {65 * pi / 4, 0}}, none),
         "function \"F\" z \"x\" x 0*pi to 16*pi y 51.050881 to 0 width 80 height 20 grid 80 base 2"},
        {function({},
                  [&](FunctionBody& f) {
                      f.kind = FunctionBody::Kind::implicit, f.formulas = {"x^2-1"},
                      f.ranges = {{-1, 1}, {-1, 1}, {-1, 1}};
                      // The globe body of this function prints as "inside", the nearest thing the
                      // function statement can say.
                      f.parameters = {{"a", 3, -3, 9}, {"b", 1, 0, 2}}, f.logScale = true,
                      f.body = {SurfaceBodyMode::Globe{5, 1}};
                      f.clipToFace = true, f.plane = PlaneRef::face(b, 0), f.position = {1, 0},
                      f.mode = ResultMode::join, f.target = b;
                  }),
         "function \"F\" implicit \"x^2-1\" x -1 to 1 y -1 to 1 z -1 to 1 with a 3 from -3 to 9, b 1 from 0 to 2 log "
         "width "
         "80 grid 80 inside clip on face 1 of b at (1, 0) join into b"},
        {function({},
                  [](FunctionBody& f) {
                      f.kind = FunctionBody::Kind::parametric, f.formulas = {"u", "v", "0"};
                      f.body = {SurfaceBodyMode::Thickness{1.6, ThicknessSide::both}};
                  }),
         "function \"F\" parametric \"u\", \"v\", \"0\" width 80 grid 80 thickness 1.6 both"},
        {flow, "flowlines \"Vase\" radius \"30\" height 80 lines 8 path \"p * t\" width 2.4 thickness 1.6 both rims 3"},
        {flowSet,
         "flowlines \"Shade\" radius \"50\" height 100 lines 12 path \"k * p\" one way phase 10 with k 2 from 0 to 4 "
         "width 2 thickness 1.6 outward rims 3 4 detail 0.5 on yz at (1, 2)"},
        {clouds, "map noise clouds seed 7 size 12.5 width 50 height 5 grid 0.25 base 2"},
        {grey, "map \"t.png\" grey width 100 height 10 grid 0.25 base 2"},
        {contours, "map \"c.svg\" contours interval 10 level 1 3 level 3 7 scale 25000 height 10 grid 0.25 base 2"},
        {generated,
         "map noise craters count 12 radius 2 to 8 seed 5 size 30 octaves 4 offset (1, 2) tileable terraces 3 "
         "width 100 height 10 grid 0.25 globe r 40 shape profile s at (1, 2)"},
        {gears, "gears \"Gear System\" layers 2 input output 1/4 opposite"},
        {laidOut,
         "gears \"Box\" module 1.5 layers 2 teeth 10 to 60 input at (5, 5) teeth 14 counter output 3/7 same at "
         "(30, 0) layer 2 output 2 opposite pin 5 bore d 1 no plate on xz shaft 1 at (0, 0) input shaft 2 at "
         "(30, 0) output 1, 2 gear 1 shaft 1 layer 1 teeth 20 gear 2 shaft 2 layer 1 teeth 40 idler mesh 1 2"},
    };
    for (const auto& [operation, text] : cases) EXPECT_EQ(base.printed(operation), text);
}

TEST(ScriptRoundTrip, PrintedScriptsRunBackIntoTheSameSteps) {
    const Project sample = Project::sample();
    expectRoundTrip(ScriptPrinter::script(sample), &sample);
    // The script refers to an imported mesh, board and table, which text cannot carry, so it needs
    // this project as the previous one.
    const Project imported = imports();
    expectRoundTrip(everyCommand(), &imported);
    // A project holds steps and not loops or definitions, so the print has the results: for i = 2
    // the loop gives a box 20, 10, 2 at offset 20. Six steps come out, one box, three from the
    // loop and two pegs, and these are what is compared.
    const std::string loops =
        "w = 20\nb = box w, 10, 1\nrepeat i from 1 to 3\n  box w, 10, i on xy offset i * 10\nend\n"
        "define peg(x)\n  cylinder r 1 h 5 at (x, 0) join into b\nend\npeg(5)\npeg(15)\n";
    expectRoundTrip(loops, nullptr);
}

TEST(ScriptRoundTrip, EveryBuiltInPartPrintsBackIntoItsSteps) {
    for (const LibraryPart& part : PartLibrary::builtIn()) {
        // Adds the part's id to failures raised inside the shared helper, which otherwise would
        // not tell which part failed.
        SCOPED_TRACE(part.id);
        // Compared rounded, because parts compute sizes that may have more than 6 decimals, and
        // without the second direction of single-row patterns, which the print leaves out.
        expectRoundTrip(part.source, nullptr, true, forgetSingleRows);
    }
}

TEST(ScriptRoundTrip, TheSampleRunsBackIntoItsOwnSteps) {
    const Project sample = Project::sample();
    // The sample itself is compared here, not a project that already came from a script, so a loss
    // in the first print shows too. The comparison is unrounded.
    const Project back = ScriptRunner::run(ScriptPrinter::script(sample), &sample);
    expectSameSteps(back, sample);
}

// A project of all 32 cases, with the values that the language cannot write set in the project.
// What running its print gives back differs from it by exactly these losses.
TEST(ScriptRoundTrip, TheEveryCaseProjectLosesOnlyWhatTheLanguageCannotSay) {
    const Project imported = imports();
    const Project written = ScriptRunner::run(everyCommand(), &imported);
    std::set<FeatureOperation::Case> cases;
    // Collects the kinds in a set, so repeated kinds count once and the number below is that of
    // different cases.
    for (const Feature& f : written.features) cases.insert(f.operation.kind());
    EXPECT_EQ(cases.size(), 32u);

    // One accepted difference. `set` puts in a value that the language cannot express, and `read`
    // then turns the expected project into what comes back from the text.
    struct Loss {
        std::string what;
        std::function<void(Project&)> set;  // a value the project holds
        std::function<void(Project&)> read; // what reading its print gives instead
    };
    // The numbers passed to nth, like the plain feature index, depend on the order of steps in the
    // every-command text. Inserting a step of some kind there shifts the later ones of that kind,
    // and the entries here must follow.
    const Loss losses[] = {
        {"rollback marker", [](Project& p) { p.rollback = 3; }, [](Project& p) { p.rollback.reset(); }},
        {"anchors", [](Project& p) { p.features[2].anchors = std::vector<Anchor>{Anchor{}}; },
         [](Project& p) { p.features[2].anchors.reset(); }},
        {"values rounded to 6 decimals", [](Project& p) { nth<Extrude>(p, 0).distance = 12.3456789; },
         [](Project& p) { nth<Extrude>(p, 0).distance = 12.345679; }},
        {"a tip of 179.9 or more is flat", [](Project& p) { nth<Hole>(p, 1).tipAngle = 179.95; },
         [](Project& p) { nth<Hole>(p, 1).tipAngle = 180; }},
        {"clearance beside a fit", [](Project& p) { nth<ScrewThread>(p, 0).clearance = 0.35; },
         [](Project& p) { nth<ScrewThread>(p, 0).clearance = 0.2; }},
        {"twist clearance beside a fit", [](Project& p) { nth<Split>(p, 0).twist->clearance = 0.35; },
         [](Project& p) { nth<Split>(p, 0).twist->clearance = 0.2; }},
        {"lock options outside the curve form",
         [](Project& p) { nth<Split>(p, 2).lock = Split::Lock::dovetail, nth<Split>(p, 2).size = 7; },
         [](Project& p) { nth<Split>(p, 2).lock = Split::Lock::jigsaw, nth<Split>(p, 2).size = 10; }},
        {"a connector beside a twist lock",
         [](Project& p) { nth<Split>(p, 0).connector = SplitConnector::make(SplitConnector::Kind::pin); },
         [](Project& p) { nth<Split>(p, 0).connector.reset(); }},
        {"height off graphs", [](Project& p) { nth<FunctionBody>(p, 1).height = 33; },
         [](Project& p) { nth<FunctionBody>(p, 1).height = 20; }},
        {"data gap and diameter off their kinds, taken from the table's first step",
         [](Project& p) { nth<DataBody>(p, 1).diameter = 4, nth<DataBody>(p, 2).gap = 0.9; },
         [](Project& p) { nth<DataBody>(p, 1).diameter = 3, nth<DataBody>(p, 2).gap = 0.5; }},
        {"map width beside a scale", [](Project& p) { nth<MapImport>(p, 3).width = 120; },
         [](Project& p) { nth<MapImport>(p, 3).width = 100; }},
        {"map name", [](Project& p) { nth<MapImport>(p, 4).name = "Relief"; },
         [](Project& p) { nth<MapImport>(p, 4).name = "terrain"; }},
        {"globe is inside",
         [](Project& p) {
             nth<FunctionBody>(p, 2).body = {SurfaceBodyMode::Globe{20, 2}};
         },
         [](Project& p) { nth<FunctionBody>(p, 2).body = {SurfaceBodyMode::Inside{}}; }},
        {"inside is base 2", [](Project& p) { nth<MapImport>(p, 1).body = {SurfaceBodyMode::Inside{}}; },
         [](Project& p) { nth<MapImport>(p, 1).body = {SurfaceBodyMode::Solid{2}}; }},
        {"generator version",
         [](Project& p) {
             // std::get throws if the source is not a generated one, so a changed order of maps in
             // the script ends the test with an error.
             std::get<MapImport::Source::Generated>(nth<MapImport>(p, 0).source.value).noise.generatorVersion = 2;
         },
         [](Project& p) {
             std::get<MapImport::Source::Generated>(nth<MapImport>(p, 0).source.value).noise.generatorVersion = 1;
         }},
        {"pressure angle", [](Project& p) { nth<GearSystem>(p, 0).pressureAngle = 25; },
         [](Project& p) { nth<GearSystem>(p, 0).pressureAngle = 20; }},
        {"gear phases", [](Project& p) { nth<GearSystem>(p, 0).layout->gears[1].phase = 9; },
         [](Project& p) { nth<GearSystem>(p, 0).layout->gears[1].phase = 0; }},
        {"a range bound within 1e-12 quarter turns of a multiple of pi/4 is that multiple",
         [](Project& p) { nth<FunctionBody>(p, 2).ranges[2].y = 0.785398163397448; },
         [](Project& p) { nth<FunctionBody>(p, 2).ranges[2].y = std::numbers::pi / 4; }},
        {"ratio denominators over 100",
         [](Project& p) {
             // The closest ratio to 1/101 with a denominator of at most 100 is 1/100, which is
             // what the print holds.
             nth<GearSystem>(p, 4).outputs[0].ratio = {1, 101};
         },
         [](Project& p) {
             nth<GearSystem>(p, 4).outputs[0].ratio = {1, 100};
         }},
        {"an absent hole plane is xy", [](Project& p) { nth<Hole>(p, 1).plane.reset(); },
         [](Project& p) { nth<Hole>(p, 1).plane = PlaneRef::standard(StandardPlane::xy); }},
        {"a second pattern direction of one row",
         [](Project& p) { nth<BodyPattern>(p, 1).direction2 = 1, nth<BodyPattern>(p, 1).spacing2 = 42; },
         [](Project& p) { nth<BodyPattern>(p, 1).direction2 = 0, nth<BodyPattern>(p, 1).spacing2 = 20; }},
        {"an absent split plane is xy", [](Project& p) { nth<Split>(p, 1).plane.reset(); },
         [](Project& p) { nth<Split>(p, 1).plane = PlaneRef::standard(StandardPlane::xy); }},
        {"an absent mirror plane is yz", [](Project& p) { nth<Mirror>(p, 1).plane.reset(); },
         [](Project& p) { nth<Mirror>(p, 1).plane = PlaneRef::standard(StandardPlane::yz); }},
        {"deboss beside an inlay", [](Project& p) { nth<Emboss>(p, 1).deboss = true; },
         [](Project& p) { nth<Emboss>(p, 1).deboss = false; }},
        {"a smart object's own common indentation",
         [](Project& p) { (*p.smartObjects)[0].source = "  h = 5\n  box 2, 2, h"; },
         [](Project& p) { (*p.smartObjects)[0].source = "h = 5\nbox 2, 2, h"; }},
    };
    Project project = written, expected = written;
    // All losses are put into one project, so an entry must not overwrite a field that an earlier
    // entry relies on. Some share a step, such as the two for the second hole, but they set
    // different fields.
    for (const Loss& loss : losses) {
        loss.set(project);
        loss.set(expected);
        // Runs after `set` on the same project, so it needs to overwrite only the fields that come
        // back differently.
        loss.read(expected);
    }
    const Project back = ScriptRunner::run(ScriptPrinter::script(project), &project);
    // Compared on its own, since expectSameSteps does not look at the marker.
    EXPECT_EQ(back.rollback, expected.rollback);
    expectSameSteps(back, expected);
    // Guards against empty entries. If `set` wrote a value that the project already has, the loss
    // would prove nothing and yet the comparison above would pass, so each one alone must change
    // the project.
    for (const Loss& loss : losses) {
        Project one = written;
        loss.set(one);
        EXPECT_FALSE(one == written) << loss.what << " is not in the project";
    }
}

TEST(ScriptPrinter, NamesThatReadAsPlanesAreMadeOtherNames) {
    // A sketch named XY printed as "xy" made its curve split read as a split along the xy plane.
    const std::string script =
        "b = box 10, 10, 10\ns = sketch on xy named \"XY\"\n  line (0, 0) to (10, 10) as c\nend\n"
        "split b with s.c lock none clearance 0.2\n";
    expectRoundTrip(script, nullptr);
    // The round trip would accept any free name. This pins the actual one: an underscore is added,
    // as for keywords.
    EXPECT_NE(ScriptPrinter::script(ScriptRunner::run(script)).find("split_1 = split box_1 with xy_.c1 lock none"),
              std::string::npos);
}

TEST(ScriptPrinter, ContourLevelsBelowZeroReadBack) {
    // "level 1 -5" read as the level 1 - 5 and failed.
    Project files;
    // The map statement names this file, so it has to be attached before the script runs.
    files.attachments["coast.svg"] = {1};
    // The parentheses keep the minus from being read as a subtraction from the level number. The
    // second value rounds to zero at 6 decimals and must come out as a plain 0, with neither sign
    // nor parentheses.
    const Project p =
        ScriptRunner::run("map \"coast.svg\" contours level 1 (-5) level 2 (-0.0000001) level 3 4", &files);
    const std::string script = ScriptPrinter::script(p);
    EXPECT_NE(script.find(" contours interval 10 level 1 (-5) level 2 0 level 3 4 "), std::string::npos) << script;
    // Level numbers in the text count from 1 and the map keys from 0, so level 1 is stored under
    // 0.
    EXPECT_EQ(ScriptRunner::run(script, &p).features[0].operation.get<MapImport>().contourLevels,
              (std::map<int64_t, double>{{0, -5}, {1, 0}, {2, 4}}));
}

TEST(ScriptPrinter, TheLargestIndicesAFileCanHoldAreWrittenWithoutWrapping) {
    const Base base;
    Split split = Split::make(base.b, std::nullopt);
    split.mode = Split::Mode::curves, split.curves = CurveRef{base.s, {base.line}};
    // Adding 1 for the text must happen in a type wider than int: 2147483647 has to print as
    // 2147483648 and not turn negative.
    split.overrides = {{std::numeric_limits<int>::max(), 1, Split::LockOverride::Change::flip()}};
    // One more than the largest int64_t fits only an unsigned 64-bit number, 9223372036854775808.
    // These cases check the printed text only and do not run it.
    ScrewThread thread = ScrewThread::make(base.b, std::numeric_limits<int64_t>::max());
    const std::pair<FeatureOperation, std::string> cases[] = {
        {FeatureOperation::fillet({base.b, {std::numeric_limits<int>::max()}, 1}), "fillet b edges 2147483648 r 1"},
        {Extrude{base.s, {}, {{base.b, std::numeric_limits<int64_t>::max()}}, 1},
         "extrude face 9223372036854775808 of b by 1"},
        {thread, "thread face 9223372036854775808 of b M6"},
        {split, "split b with s.c1 lock jigsaw size 10 clearance 0.15 flip 2147483648 at 1"},
    };
    for (const auto& [operation, text] : cases) EXPECT_EQ(base.printed(operation), text);
}
