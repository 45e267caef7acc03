/*
 * Runs short scripts through ScriptRunner::run and compares the records in the resulting project,
 * or the exact failure text, with what is expected. Working scripts go through `last` or
 * `entities`, or the test keeps the Project itself when step ids have to be compared; failing
 * scripts go through `failure`, often from a table of script and message. A few checks also
 * regenerate geometry, to measure a volume or to learn which face index a word such as `top`
 * stands for. The line numbers inside the messages count the prefix a test puts in front of its
 * script, so adding a line to a shared prefix shifts the messages that depend on it.
 */
#include "core/regen/Regenerator.h"
#include "core/script/ScriptRunner.h"
#include "core/tests/Failure.h"
#include "core/tests/RegenFixtures.h"

#include <gtest/gtest.h>

using namespace TolvaCore;
using TolvaKernel::Vec2;
using TolvaKernel::Vec3;
using Geometry = SketchEntity::Geometry;

namespace {

// Hands `previous` on to the run so that the import commands can be tested for failure as well;
// other commands leave it null. The project a run returns is dropped, since the message is what
// counts here.
std::string failure(std::string_view script, const Project* previous = nullptr) {
    return failureMessage([&] { ScriptRunner::run(script, previous); });
}

// The operation of the last step a script appends, as a record.
template <class Record>
Record last(std::string_view script, const Project* previous = nullptr) {
    // Keeps the project in a local because the record is copied out of it before it is destroyed.
    // Ids in that record then point to steps the caller can no longer look up, which is why tests
    // that compare ids run the script themselves.
    const Project p = ScriptRunner::run(script, previous);
    // The script must append at least one step, because back() on an empty list is undefined.
    // Record must also be the type that the last command stores.
    return p.features.back().operation.get<Record>();
}

std::vector<SketchEntity> entities(std::string_view curves) {
    const Project p = ScriptRunner::run("s = sketch on xy\n" + std::string(curves) + "\nend");
    return p.features.at(0).operation.get<Sketch>().entities;
}

const std::string box = "b = box 10, 10, 10\n";

// The face of a 10 mm box facing `normal`, as the regeneration builds it.
int boxFace(Vec3 normal) {
    // Asks the built shape for the index instead of writing a number into the tests, so they don't
    // depend on the order in which the faces of a box are numbered. The result counts from 0, as
    // the face lists in the records do.
    const Project p = ScriptRunner::run(box);
    const auto state = RegenFixtures::run(p);
    return RegenFixtures::faceFacing(*state.shape(p.features[0].id), normal);
}

} // namespace

// Follows one script from text to solid: the script gives two steps, and the regenerator turns
// them into a body.
TEST(ScriptCommands, ASketchExtrudedBecomesABody) {
    const Project p = ScriptRunner::run("outline = sketch on xy\n"
                                        "  rect (0, 0) to (20, 10)\n"
                                        "end\n"
                                        "plate = extrude outline by 5\n");
    ASSERT_EQ(p.features.size(), 2u);
    // Steps get a numbered name of their kind; the script's own names `outline` and `plate` are
    // used for references and don't show up here.
    EXPECT_EQ(p.features[0].name, "Sketch 1");
    EXPECT_EQ(p.features[1].name, "Extrude 1");
    // A body is stored under the id of the step that made it, so the extrude's id finds both the
    // body's entry in the project and its regenerated shape.
    EXPECT_EQ(p.bodies.at(p.features[1].id).name, "Body 1");
    Regenerator regenerator;
    const RegenResult result = regenerator.evaluate(p);
    // Stops the test when there is no body, because the next line dereferences it.
    ASSERT_NE(result.body(p.features[1].id), nullptr);
    // The 20 by 10 rectangle extruded by 5 gives 20 * 10 * 5 = 1000.
    EXPECT_NEAR(result.body(p.features[1].id)->shape->volume(), 1000, 1e-6);
}

TEST(ScriptSketch, CurveLinesMakeEntities) {
    // Returns the geometry by value, since the vector from `entities` is gone after the call. It
    // looks at the first entity and does not check that there is just one.
    auto only = [](std::string_view line) { return entities(line).at(0).geometry; };
    EXPECT_EQ(only("line (0, 0) to (10, 0)"), (Geometry{Geometry::Line{{0, 0}, {10, 0}}}));
    // The record holds a radius, so `d 10` is halved to 5, while `r 3` below is stored as written.
    EXPECT_EQ(only("circle (0, 0) d 10"), (Geometry{Geometry::Circle{{0, 0}, 5}}));
    EXPECT_EQ(only("circle (1, 2) r 3"), (Geometry{Geometry::Circle{{1, 2}, 3}}));
    // The last field is the direction: an arc runs counterclockwise, stored as true, unless the
    // line ends in `cw`.
    EXPECT_EQ(only("arc (0, 0) from (1, 0) to (0, 1)"), (Geometry{Geometry::Arc{{0, 0}, {1, 0}, {0, 1}, true}}));
    EXPECT_EQ(only("arc (0, 0) from (1, 0) to (0, 1) cw"), (Geometry{Geometry::Arc{{0, 0}, {1, 0}, {0, 1}, false}}));
    EXPECT_EQ(only("curve (0, 0) (1, 1) (2, 1) (3, 0)"), (Geometry{Geometry::Bezier{{0, 0}, {1, 1}, {2, 1}, {3, 0}}}));
    // Commas between spline points are optional and can be mixed with plain spaces. The four
    // points of `curve` above take no commas; one there is an error.
    EXPECT_EQ(only("spline (0, 0) (1, 1), (2, 0)"), (Geometry{Geometry::Spline{{{0, 0}, {1, 1}, {2, 0}}}}));
    EXPECT_EQ(only("ellipse (0, 0) major (5, 0) minor 2"), (Geometry{Geometry::Ellipse{{0, 0}, {5, 0}, 2}}));
    EXPECT_EQ(only("point (3, 4)"), (Geometry{Geometry::Point{{3, 4}}}));
    // Rectangles, polygons and slots are split into separate entities and leave no record of the
    // whole shape, which is why `as` cannot name them.
    EXPECT_EQ(entities("rect (0, 0) to (10, 5)").size(), 4u);
    EXPECT_EQ(entities("polygon (0, 0) through (10, 0) sides 6").size(), 6u);
    EXPECT_EQ(entities("slot (0, 0) to (10, 0) r 2").size(), 4u);
    const SketchText text = only("text \"Hello\" at (0, 0) height 5 centred").get<SketchText>();
    // What the line leaves out is filled in: angle 0, the bold Helvetica font and no path to
    // follow.
    EXPECT_EQ(text, (SketchText{"Hello", {0, 0}, 5, 0, "Helvetica-Bold", std::nullopt, true}));
    const SketchText along =
        only("t = \"Hi\"\ntext t at (1, 2) font \"Futura\" angle 5 along (0, 0) (9, 0), (9, 9)").get<SketchText>();
    // Without `centred` the last field stays empty instead of becoming false, so a text that says
    // nothing about it can be told apart. The height left out here becomes 10, and the path takes
    // points with or without commas.
    EXPECT_EQ(along,
              (SketchText{"Hi", {1, 2}, 10, 5, "Futura", std::vector<Vec2>{{0, 0}, {9, 0}, {9, 9}}, std::nullopt}));
    // `construction` has to come before `as`; the reverse order is one of the failing lines tested
    // further down.
    const auto axis = entities("line (0, 0) to (1, 1) construction as axis");
    EXPECT_TRUE(axis.at(0).construction);
}

TEST(ScriptSketch, RoundedRectanglesFitTheirRadius) {
    // The corners are given from upper right to lower left on purpose: the entities must still
    // start at the lower left and run counterclockwise.
    const auto round = entities("rect (10, 5) to (0, 0) round 1");
    ASSERT_EQ(round.size(), 8u);
    // The bottom side loses the radius at both ends: from 0 + 1 to 10 - 1. The corner arc that
    // follows has its centre at (9, 1), one radius in from both sides.
    EXPECT_EQ(round[0].geometry, (Geometry{Geometry::Line{{1, 0}, {9, 0}}}));
    EXPECT_EQ(round[1].geometry, (Geometry{Geometry::Arc{{9, 1}, {9, 0}, {10, 1}, true}}));
    // The radius shrinks to half the height; the sides of no length are left out.
    const auto capsule = entities("rect (0, 0) to (10, 4) round 5");
    ASSERT_EQ(capsule.size(), 6u);
    EXPECT_EQ(capsule[0].geometry, (Geometry{Geometry::Line{{2, 0}, {8, 0}}}));
    // With the right side gone, the upper right arc moves up to index 2 and starts at (10, 2),
    // where the lower right arc ends.
    EXPECT_EQ(capsule[2].geometry, (Geometry{Geometry::Arc{{8, 2}, {10, 2}, {8, 4}, true}}));
}

TEST(ScriptSketch, BadCurveLinesFailOnTheirLine) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"rect (0, 0) to (10, 0) round 1", "Line 2: A rounded rectangle needs a radius above 0."},
        {"rect (0, 0) to (10, 5) as r1", "Line 2: Only a single curve can be named (not a rectangle or polygon)."},
        {"circle (0, 0) 5", "Line 2: Expected \u201Cr\u201D but found 5.0."},
        {"circle (0, 0) r 0", "Line 2: A circle needs a size above 0."},
        {"spline (0, 0)", "Line 2: A spline needs two or more points."},
        {"w = 4\ntext w at (0, 0)", "Line 3: Write the text in quotes: text \"Hello\" at (0, 0)"},
        {"text \"a\" at (0, 0) font Arial", "Line 2: Write the font in quotes."},
        {"curve (0, 0), (1, 1), (2, 1), (3, 0)", "Line 2: Expected \u201C(\u201D but found \u201C,\u201D."},
        {"extrude s by 5", "Line 2: \u201Cextrude\u201D is not a curve. Use line, rect, circle, arc, curve, spline, "
                           "ellipse, polygon, slot, text or point."},
        {"(0, 0)", "Line 2: Expected a curve: line, rect, circle, arc, \u2026"},
        {"line (0, 0) to (1, 1) as axis construction",
         "Line 2: Did not understand the rest of the line but found \u201Cconstruction\u201D."},
        {"line (0, 0) to (1, 1) as \"axis\"", "Line 2: Name the curve after \u201Cas\u201D: as axis"},
        {"sketch on xy\n  end", "Line 2: A sketch cannot be inside another sketch."},
        {"polygon (0, 0) through (1, 0) sides 2", "Line 2: A polygon needs from 3 to 10 000 sides."},
        {"polygon (0, 0) through (1, 0) sides 1e6", "Line 2: A polygon needs from 3 to 10 000 sides."},
        {"polygon (0, 0) through (1, 0) sides 1e10", "Line 2: Expected a whole number of a sensible size here."},
    };
    // The script line is added to the assertion because the cases share one loop and a bare
    // failure would not tell which one broke.
    for (const auto& [line, message] : cases)
        EXPECT_EQ(failure("s = sketch on xy\n" + line + "\nend"), message) << line;
    // A sketch makes no body that `as` could name. The error belongs to the line that opens the
    // sketch, not to its `end`.
    EXPECT_EQ(failure("sketch on xy as \"Foot\"\nend"),
              "Line 1: \u201Cas\u201D names a body, but this step makes no new body.");
    // When the line runs out, the message says so instead of quoting a found word; `offset` needs
    // a number after it.
    EXPECT_EQ(failure("sketch on xz offset\nend"), "Line 1: Expected a number at the end of the line.");
    EXPECT_EQ(failure("sketch on top\nend"), "Line 1: Expected a plane: xy, xz, yz or face N of a body.");
}

TEST(ScriptCommands, DispatchReadsNamingWordsAnywhere) {
    // The words `suppressed`, `named` and `as` may follow the command's own arguments in this
    // order or another, and they set the step's state, the step's name and the body's name.
    const Project p = ScriptRunner::run("box 1, 1, 1 suppressed named \"Peg\" as \"Body A\"\nbox 2, 2, 2");
    EXPECT_EQ(p.features[0].name, "Peg");
    EXPECT_TRUE(p.features[0].suppressed);
    EXPECT_EQ(p.bodies.at(p.features[0].id).name, "Body A");
    // A step with a name of its own does not use up a number: the second box is still Box 1.
    EXPECT_EQ(p.features[1].name, "Box 1");
    // Commands are case-sensitive, and a naming word cannot stand in for one. The box cases show
    // that `at` has to follow `on`, and that sizes need their commas. The last case joins into
    // `b`, so there is no new body for `as` to name.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Extrude by 5", "Line 1: \u201CExtrude\u201D is not a command."},
        {"5 + 1", "Line 1: \u201C5.0\u201D is not a command."},
        {"named \"x\"", "Line 1: \u201Cnamed\u201D is not a command."},
        {"box 10, 20, 30 at (5, 5) on xy", "Line 1: Did not understand the rest of the line but found \u201Con\u201D."},
        {"box 10, 20 30", "Line 1: Expected \u201C,\u201D but found 30.0."},
        {"b = box 1, 1, 1\nsplit b at z 5", "Line 2: Expected \u201Cwith\u201D but found \u201Cat\u201D."},
        {"gears 12", "Line 1: Write the name in quotes: gears \"Gearbox\" output 1/4 \u2026"},
        {"b = box 1, 1, 1\nbox 1, 1, 1 join into b as \"x\"",
         "Line 2: \u201Cas\u201D names a body, but this step makes no new body."},
    };
    for (const auto& [script, message] : cases) EXPECT_EQ(failure(script), message) << script;
}

TEST(ScriptCommands, BodyMakingCommandsFillTheirRecords) {
    // An extrude can name no sketch and still give a record: the lists stay empty and no error is
    // raised while the script is read.
    const Extrude bare = last<Extrude>("extrude by 5");
    EXPECT_TRUE(bare.profiles.empty() && bare.faces.empty());
    EXPECT_EQ(bare.distance, 5);
    // The sketch here has no curves, yet the profile points are accepted. The run stores them as
    // written and does not look for a closed region around them.
    const Project p =
        ScriptRunner::run(box + "s = sketch on xy\nend\nextrude s at (10, 10), (40, 10) by 5 symmetric cut into b");
    const Extrude e = p.features.back().operation.get<Extrude>();
    EXPECT_EQ(e, (Extrude{p.features[1].id, {{10, 10}, {40, 10}}, {}, 5, true, ResultMode::cut, p.features[0].id}));
    const Project onFaceProject = ScriptRunner::run(box + "extrude face 6 of b by 2 join");
    const Extrude onFace = onFaceProject.features.back().operation.get<Extrude>();
    // Scripts count faces from 1 and records from 0, so face 6 is stored as 5. The same shift
    // applies to edges.
    EXPECT_EQ(onFace.faces, (std::vector<FaceRef>{{onFaceProject.features[0].id, 5}}));
    EXPECT_EQ(onFace.mode, ResultMode::join);

    // Leaving out `by` gives a full turn, and the axes x, y and z are stored as 0, 1 and 2.
    const Revolve whole = last<Revolve>("s = sketch on xy\nend\nrevolve s around x axis");
    EXPECT_EQ(whole.angle, 360);
    EXPECT_EQ(whole.axis, Revolve::Axis::world(0));
    const Project own =
        ScriptRunner::run("s = sketch on xy\n  line (0, 0) to (0, 1) as a\nend\nrevolve s around line s.a by 90");
    const Revolve r = own.features.back().operation.get<Revolve>();
    // A line of the revolved sketch itself is stored by its entity id alone; a pattern, which has
    // no sketch of its own, needs the sketch's id as well.
    EXPECT_EQ(r.axis, Revolve::Axis::line(own.features[0].operation.get<Sketch>().entities[0].id));
    EXPECT_EQ(r.angle, 90);

    EXPECT_EQ(last<Primitive>("cylinder d 10 h 20").kind, (Primitive::Kind{Primitive::Kind::Cylinder{5, 20}}));
    EXPECT_EQ(last<Primitive>("torus 10, 2").kind, (Primitive::Kind{Primitive::Kind::Torus{10, 2}}));
    EXPECT_EQ(last<Primitive>("coil r 5 pitch 2 turns 3 section 1").kind,
              (Primitive::Kind{Primitive::Kind::Coil{5, 2, 3, 1}}));
    const Primitive sphere = last<Primitive>(box + "sphere r 4 on face 1 of b at (5, 5)");
    // The expected plane borrows the body id from the record under test, since `last` has dropped
    // the project. This therefore checks the kind of plane and the face index, not which body it
    // is.
    EXPECT_EQ(sphere.plane, PlaneRef::face(sphere.plane.get<PlaneRef::Face>().body, 0));
    EXPECT_EQ(sphere.position, (Vec2{5, 5}));
    EXPECT_EQ(last<Primitive>("box 1, 2, 3 on xz offset 4").plane, PlaneRef::standard(StandardPlane::xz, 4));
}

TEST(ScriptCommands, EdgeAndBodyCommandsFillTheirRecords) {
    const EdgeTreatment f = last<Fillet>(box + "fillet b edges top r 2");
    // `top` picks the four edges around the upper face of the box.
    EXPECT_EQ(f.edges.size(), 4u);
    EXPECT_EQ(f.value, 2);
    const EdgeTreatment longForm = last<Fillet>(box + "fillet b edges top radius 2");
    EXPECT_EQ(std::tie(longForm.edges, longForm.value), std::tie(f.edges, f.value));
    const EdgeTreatment c = last<Chamfer>(box + "chamfer b edges 3, 1, 3 distance 0.5");
    // Edge numbers are sorted, stripped of duplicates and shifted to count from 0: 3, 1, 3 becomes
    // 0, 2.
    EXPECT_EQ(c.edges, (std::vector<int>{0, 2}));
    EXPECT_EQ(c.value, 0.5);

    const Move m = last<Move>(box + "move b rotate (0, 0, 90) copy");
    // A move needs just one of its parts; the one left out stays zero, so this copy is turned
    // without being shifted.
    EXPECT_EQ(m.rotation, (Vec3{0, 0, 90}));
    EXPECT_EQ(m.translation, (Vec3{0, 0, 0}));
    EXPECT_TRUE(m.copy);

    const BodyPattern grid = last<BodyPattern>(box + "pattern b along x 4 every 10 and y 2 every 15");
    EXPECT_EQ(std::tie(grid.direction1, grid.count1, grid.spacing1, grid.direction2, grid.count2, grid.spacing2),
              std::make_tuple(0, 4, 10.0, 1, 2, 15.0));
    // Counts and distances may be sums: 2 + 1 gives 3 copies and 5 + 5 gives a spacing of 10.
    // Without `and`, the second direction has a count of 1 and so adds no further rows.
    const BodyPattern line = last<BodyPattern>(box + "pattern b along z 2 + 1 every 5 + 5");
    EXPECT_EQ(std::tie(line.direction1, line.count1, line.spacing1, line.direction2, line.count2),
              std::make_tuple(2, 3, 10.0, 0, 1));
    const BodyPattern round = last<BodyPattern>(box + "pattern b around z axis 8 over 180 new");
    EXPECT_EQ(round.kind, BodyPattern::Kind::circular);
    EXPECT_EQ(round.axis, Revolve::Axis::world(2));
    // `new` keeps the copies apart from the original by clearing `join`.
    EXPECT_EQ(std::tie(round.count, round.sweep, round.join), std::make_tuple(8, 180.0, false));

    // A single factor is spread over the three axes, while a triple scales each axis by its own
    // factor.
    EXPECT_EQ(last<Scale>(box + "scale b by 2").factors, (Vec3{2, 2, 2}));
    const Scale s = last<Scale>(box + "scale b by (1, 1, 0.5) about (0, 0, 10)");
    EXPECT_EQ(s.factors, (Vec3{1, 1, 0.5}));
    EXPECT_EQ(s.pivot, (Vec3{0, 0, 10}));

    const Project three =
        ScriptRunner::run("a = box 1, 1, 1\nb = box 2, 2, 2\nc = box 3, 3, 3\ncombine a with b, c cut keep");
    const Combine cm = three.features.back().operation.get<Combine>();
    EXPECT_EQ(cm.target, three.features[0].id);
    // Tools keep the order in which the script lists them, and the first body named is the target.
    // Without a mode word a combine joins, as checked below.
    EXPECT_EQ(cm.tools, (std::vector<UUID>{three.features[1].id, three.features[2].id}));
    EXPECT_EQ(cm.operation, ResultMode::cut);
    EXPECT_TRUE(cm.keepTools);
    EXPECT_EQ(last<Combine>(box + "a = box 1, 1, 1\ncombine a with b").operation, ResultMode::join);

    const Mirror mirror = last<Mirror>(box + "mirror b across yz");
    EXPECT_EQ(mirror.plane, PlaneRef::standard(StandardPlane::yz));
    EXPECT_TRUE(mirror.join);

    const Shell shell = last<Shell>(box + "shell b open top wall 1.2");
    // A word such as `top` ends up in the record as a plain face index, so the expected value
    // comes from the regenerated box.
    EXPECT_EQ(shell.openFaces, std::vector<int>{boxFace({0, 0, 1})});
    EXPECT_EQ(shell.thickness, 1.2);
    EXPECT_TRUE(last<Shell>(box + "shell b wall 2").openFaces.empty());
    // Numbers and words can be mixed in one list of faces, and the distance may be negative.
    const OffsetFaces offset = last<OffsetFaces>(box + "offsetface b faces 2, bottom by -1");
    EXPECT_EQ(offset.faces, (std::vector<int>{1, boxFace({0, 0, -1})}));
    EXPECT_EQ(offset.distance, -1);

    // An index of 0, a fraction and a number far too large share one message. 2 ^ 2000 is beyond
    // the range of a double and 1e300 beyond that of an int, so the check has to come before the
    // conversion, which C++ leaves undefined for such values. A plain box has no round faces, so
    // `inside` and `side` find nothing to pick.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"fillet b edges top d 2", "Line 2: Give the radius: \u2026 r 2"},
        {"chamfer b edges 1 r 1", "Line 2: Give the distance: \u2026 d 1"},
        {"move b copy by (1, 0, 0)", "Line 2: Did not understand the rest of the line but found \u201Cby\u201D."},
        {"pattern b along w 3 every 5", "Line 2: Expected x, y or z."},
        {"pattern b 3", "Line 2: Expected \u201Caround\u201D but found 3.0."},
        {"combine b with b new", "Line 2: Did not understand the rest of the line but found \u201Cnew\u201D."},
        {"fillet b edges 0 r 1", "Line 2: Faces and edges are counted from 1."},
        {"fillet b edges 1.5 r 1", "Line 2: Faces and edges are counted from 1."},
        {"fillet b edges 1e300 r 1", "Line 2: Faces and edges are counted from 1."},
        {"fillet b edges 2 ^ 2000 r 1", "Line 2: Faces and edges are counted from 1."},
        {"shell b open inside wall 1", "Line 2: The body has no round hole."},
        {"shell b open side wall 1", "Line 2: The body has no round face outside."},
    };
    for (const auto& [line, message] : cases) EXPECT_EQ(failure(box + line), message) << line;
}

TEST(ScriptCommands, HolesReadTheirPartsInOrder) {
    // The parts of a hole are read in a fixed order: plane, points, diameter, depth or `through`,
    // then the options.
    const Project p = ScriptRunner::run(box + "hole on face 1 of b at (10, 10), (30, 10) diameter 3.2 through");
    const Hole h = p.features.back().operation.get<Hole>();
    EXPECT_EQ(h.plane, PlaneRef::face(p.features[0].id, 0));
    EXPECT_EQ(h.points, (std::vector<Vec2>{{10, 10}, {30, 10}}));
    EXPECT_TRUE(h.throughAll);
    // A through hole still carries a depth. It keeps the preset 10 and the tip angle of 118, and
    // `throughAll` is what marks it.
    EXPECT_EQ(std::tie(h.depth, h.kind, h.tipAngle), std::make_tuple(10.0, Hole::Kind::simple, 118.0));
    const Hole bore = last<Hole>("hole on xy at (0, 0) diameter 3 depth 8 counterbore 6 by 3 flat");
    // `flat` is stored as a tip angle of 180 and has no flag of its own.
    EXPECT_EQ(std::tie(bore.kind, bore.counterDiameter, bore.counterDepth, bore.tipAngle, bore.depth),
              std::make_tuple(Hole::Kind::counterbore, 6.0, 3.0, 180.0, 8.0));
    const Hole sink = last<Hole>("hole on xy at (0, 0) diameter 3 through countersink 6.5 at 82 tip 120");
    EXPECT_EQ(std::tie(sink.kind, sink.counterDiameter, sink.sinkAngle, sink.tipAngle),
              std::make_tuple(Hole::Kind::countersink, 6.5, 82.0, 120.0));
    const Hole nut = last<Hole>("hole on xz at (5, 5) diameter 3.4 through nut 6.4 by 2.5 teardrop bridge 0.2");
    // The bridge layer is optional, so the expected value has to be wrapped for the tuple types to
    // match.
    EXPECT_EQ(std::tie(nut.kind, nut.roof, nut.bridgeLayer),
              std::make_tuple(Hole::Kind::nutTrap, Hole::Roof::teardrop, std::optional<double>(0.2)));
    const Project fitted =
        ScriptRunner::run(box + "hole on xy at (0, 0) diameter 3 through fit slide for screw \"M3\" into b");
    const Hole screw = fitted.features.back().operation.get<Hole>();
    EXPECT_EQ(screw.fit, Fit::slide);
    EXPECT_EQ(screw.fastener, (Fastener{Fastener::Kind::screw, "M3"}));
    EXPECT_EQ(screw.target, fitted.features[0].id);
    // Fit names are read without regard to case, unlike the fastener words: `for Sockethead` is
    // among the failures below.
    EXPECT_EQ(last<Hole>("hole on xy at (0, 0) diameter 3 through flatroof fit Loose").fit, Fit::loose);

    const std::string hole = "hole on xy at (0, 0) diameter 3 through ";
    // The first case has the right parts in the wrong order: `fit` must come before `for`. `flat`
    // after `teardrop` fails in the same way, as a leftover on the line.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"for screw \"M3\" fit slide", "Line 1: Did not understand the rest of the line but found \u201Cfit\u201D."},
        {"for bolt", "Line 1: Expected what the hole is for: screw, sockethead, selftapping, insert, nut, magnet."},
        {"for Sockethead \"M3\"",
         "Line 1: Expected what the hole is for: screw, sockethead, selftapping, insert, nut, magnet."},
        {"for insert", "Line 1: Give the size in quotes: for insert \"M3 \u00D7 5.7\""},
        {"teardrop flat", "Line 1: Did not understand the rest of the line but found \u201Cflat\u201D."},
        {"fit snug", "Line 1: Expected a fit: exact, press, tight, slide, loose, inplace."},
    };
    for (const auto& [rest, message] : cases) EXPECT_EQ(failure(hole + rest), message) << rest;
    // With neither `depth` nor `through` given, the message asks for `depth`.
    EXPECT_EQ(failure("hole on xy at (0, 0) diameter 3"), "Line 1: Expected \u201Cdepth\u201D at the end of the line.");
}

TEST(ScriptCommands, PathCommandsNameCurvesOfOneSketch) {
    const std::string sketches = box +
                                 "s = sketch on xy\n  line (0, 0) to (9, 0) as a\n  line (9, 0) to (9, 9) as b\nend\n"
                                 "p = sketch on xz\n  line (0, 0) to (0, 9) as path\nend\n";
    const Project pipe = ScriptRunner::run(sketches + "pipe along s.a, s.b diameter 4 wall 0.8 cut into b");
    const auto& lines = pipe.features[1].operation.get<Sketch>().entities;
    // The path is stored as the sketch's id plus the ids of its lines in the order given, and
    // `into b` must find the box, not the line of that name.
    EXPECT_EQ(pipe.features.back().operation.get<Pipe>(),
              (Pipe{CurveRef{pipe.features[1].id, {lines[0].id, lines[1].id}}, 4, 0.8, ResultMode::cut,
                    pipe.features[0].id}));
    // Without `wall` the thickness is 0.
    EXPECT_EQ(last<Pipe>(sketches + "pipe along s.a diameter 4").wall, 0);
    const Project sweep = ScriptRunner::run(sketches + "sweep s at (0, 0) along p.path");
    const Sweep sw = sweep.features.back().operation.get<Sweep>();
    EXPECT_EQ(sw.profiles, (std::vector<ProfileRef>{{sweep.features[1].id, {0, 0}}}));
    EXPECT_EQ(sw.path->sketch, sweep.features[2].id);
    // Leaving out `at` gives an empty list of profiles, not a point at the origin.
    EXPECT_TRUE(last<Sweep>(sketches + "sweep s along p.path").profiles.empty());
    const Project loft = ScriptRunner::run(sketches + "loft s at (0, 0), p at (1, 1), s at (2, 2) ruled");
    const Loft l = loft.features.back().operation.get<Loft>();
    // One sketch may supply several sections of a loft, and their order is kept because it sets
    // the order in which they are joined.
    EXPECT_EQ(l.profiles,
              (std::vector<ProfileRef>{
                  {loft.features[1].id, {0, 0}}, {loft.features[2].id, {1, 1}}, {loft.features[1].id, {2, 2}}}));
    EXPECT_TRUE(l.ruled);
    const Rib rib = last<Rib>(sketches + "rib along s.a thickness 1.5 depth 8 into b");
    EXPECT_EQ(std::tie(rib.thickness, rib.depth), std::make_tuple(1.5, 8.0));
    EXPECT_TRUE(rib.target);
    const Emboss inlay = last<Emboss>(sketches + "emboss s at (5, 5) depth 0.6 deboss inlay");
    EXPECT_TRUE(inlay.deboss);
    // `inlay` has three states: it is true when written and empty, not false, when left out, as
    // the next check shows.
    EXPECT_EQ(inlay.inlay, true);
    EXPECT_EQ(last<Emboss>(sketches + "emboss s depth 1").inlay, std::nullopt);

    // After the dot the next word is taken as a curve name even if it is a keyword, so `s.
    // diameter 4` looks for a curve called diameter. The loft case shows that its sections need
    // commas between them.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"pipe along s.a, p.path diameter 4", "Line 9: All curves of a path must be in one sketch."},
        {"pipe along s.c diameter 4",
         "Line 9: The sketch has no curve named \u201Cc\u201D. Name it with: line \u2026 as c"},
        {"pipe along s. diameter 4",
         "Line 9: The sketch has no curve named \u201Cdiameter\u201D. Name it with: line \u2026 as diameter"},
        {"pipe along s.(1) diameter 4", "Line 9: Expected the curve's name after the dot."},
        {"pipe along b.a diameter 4", "Line 9: \u201Cb\u201D is not a sketch."},
        {"loft s at (0, 0) p at (0, 0)", "Line 9: Did not understand the rest of the line but found \u201Cp\u201D."},
        {"revolve s around sketch z", "Line 9: Expected \u201Cy\u201D but found \u201Cz\u201D."},
        {"revolve s around w",
         "Line 9: Expected an axis: x axis, y axis, z axis, sketch x, line s.name or edge N of a body."},
    };
    for (const auto& [line, message] : cases) EXPECT_EQ(failure(sketches + line), message) << line;
    // The same axis read for a pattern names the other sketch's line.
    const Project pattern = ScriptRunner::run(sketches + "pattern b around line s.a 4");
    EXPECT_EQ(
        pattern.features.back().operation.get<BodyPattern>().axis,
        Revolve::Axis::sketchLine(pattern.features[1].id, pattern.features[1].operation.get<Sketch>().entities[0].id));
    // Edges given as an axis are counted from 1 too, so edge 2 is stored as 1.
    const Project edge = ScriptRunner::run(sketches + "revolve s around edge 2 of b");
    EXPECT_EQ(edge.features.back().operation.get<Revolve>().axis, Revolve::Axis::edge(edge.features[0].id, 1));
}

TEST(ScriptReferences, NamesResolveToStepsAndBodies) {
    // Two bodies are called Base, and `j` joins into the first without making a body. A quoted
    // name, given directly or through a variable, must find the first of the two.
    const Project p = ScriptRunner::run("a = box 10, 10, 10 as \"Base\"\n"
                                        "j = box 1, 1, 1 join into a\n"
                                        "c = box 2, 2, 2 as \"Base\"\n"
                                        "name = \"Base\"\n"
                                        "move \"Base\" by (1, 0, 0)\n"
                                        "move name by (1, 0, 0)\n");
    // The assignment to `name` adds no step, so the two moves are steps 3 and 4 after the three
    // boxes.
    EXPECT_EQ(p.features[3].operation.get<Move>().bodies, std::vector<UUID>{p.features[0].id});
    EXPECT_EQ(p.features[4].operation.get<Move>().bodies, std::vector<UUID>{p.features[0].id});
    const std::string steps = "a = box 10, 10, 10\nj = box 1, 1, 1 join into a\nx = 3\n";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"move j by (1, 0, 0)",
         "Line 4: \u201Cj\u201D makes no body of its own; refer to the step that made the body."},
        {"move \"Lid\" by (1, 0, 0)", "Line 4: There is no body named \u201CLid\u201D."},
        {"move x by (1, 0, 0)", "Line 4: \u201Cx\u201D is not a step. Name a step first: x = extrude \u2026"},
        {"move 3 by (1, 0, 0)", "Line 4: Expected the name of a step or body but found 3.0."},
        {"move a,", "Line 4: Expected the name of a step or body at the end of the line."},
        {"extrude j by 1", "Line 4: \u201Cj\u201D is not a sketch."},
    };
    for (const auto& [line, message] : cases) EXPECT_EQ(failure(steps + line), message) << line;
    // A step that makes no body is still a step where a step is wanted.
    EXPECT_EQ(ScriptRunner::run(steps + "s = sketch on face 1 of a\nend").features.size(), 3u);
}

TEST(ScriptCommands, ImportsCopyTheStepOfThePreviousProject) {
    // Stands in for the project a script is run against. The extrude called Bracket is there to
    // show that a step of another kind does not match an import by name.
    Project previous;
    previous.append(MeshImport::make("part.stl", {0, 0, 0, 1, 0, 0, 0, 1, 0}), "Lid");
    previous.append(Extrude{UUID::random()}, "Bracket");
    previous.append(StepImport{"Board", "board.step"});
    DataBody table{"Sales", "sales.csv"};
    // Sets a mode and a target on the old table so that the checks below can prove they are not
    // carried over into the new step.
    table.mode = ResultMode::cut;
    table.target = UUID::random();
    previous.append(table);
    previous.attachments = {{"board.step", {1, 2}}, {"sales.csv", {3}}};

    // An imported mesh is found by the name of its step or, as in the next line, by the name of
    // its file.
    EXPECT_EQ(last<MeshImport>("mesh \"Lid\"", &previous).name, "part.stl");
    // The nine coordinates given above come back as 36 elements, four for each, so the mesh data
    // has been copied along with the name.
    EXPECT_EQ(last<MeshImport>("mesh \"part.stl\"", &previous).triangles.size(), 36u);
    const Project board = ScriptRunner::run("step \"Board\"", &previous);
    EXPECT_EQ(board.attachments.at("board.step"), (std::vector<uint8_t>{1, 2}));
    // Attachments come along for the imports a script uses; the table's file stays behind because
    // the script does not mention it.
    EXPECT_EQ(board.attachments.count("sales.csv"), 0u);
    const DataBody bars = last<DataBody>("data \"Sales\" bars cell 4 gap 1 height 50 log on xz at (10, 0)", &previous);
    EXPECT_EQ(std::tie(bars.cell, bars.gap, bars.height, bars.logScale), std::make_tuple(4.0, 1.0, 50.0, true));
    EXPECT_EQ(bars.plane, PlaneRef::standard(StandardPlane::xz));
    EXPECT_EQ(bars.position, (Vec2{10, 0}));
    // The import supplies the table, while the mode and target start afresh: the old cut into
    // another body must not leak into this step.
    EXPECT_EQ(bars.mode, ResultMode::newBody);
    EXPECT_EQ(bars.target, std::nullopt);
    EXPECT_EQ(last<DataBody>("data \"Sales\" surface cell 2 + 2 zero", &previous).cell, 4);

    // A name that is not in quotes and a name that is not found are different errors. Bracket
    // exists but is no mesh, and Lid exists but is no STEP file, so both count as not found.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"mesh Part", "Line 1: Write the mesh's name in quotes: mesh \"Part\""},
        {"mesh \"Bracket\"", "Line 1: There is no imported mesh \u201CBracket\u201D in this project. Import it first "
                             "(Create \u2192 Import Mesh)."},
        {"step \"Lid\"", "Line 1: There is no imported STEP file \u201CLid\u201D in this project. Import it first "
                         "(File \u2192 Import STEP)."},
        {"step board", "Line 1: Write the STEP file's name in quotes: step \"Board\""},
        {"data \"Sales 2\"", "Line 1: There is no table \u201CSales 2\u201D in this project. Import it first "
                             "(Generate \u2192 Data to 3D)."},
        {"data 5", "Line 1: Write the table's name in quotes: data \"Sales\""},
        {"data \"Sales\" cell 4 and 5", "Line 1: Did not understand the rest of the line but found \u201Cand\u201D."},
    };
    for (const auto& [line, message] : cases) EXPECT_EQ(failure(line, &previous), message) << line;
    // With no previous project at all, the message is the same as for a name that is not in it.
    EXPECT_EQ(failure("mesh \"Part\""), "Line 1: There is no imported mesh \u201CPart\u201D in this project. Import it "
                                        "first (Create \u2192 Import Mesh).");
}

TEST(ScriptCommands, FinishesTakeOptionsInAnyOrder) {
    const int top = boxFace({0, 0, 1});
    const SurfaceTexture t = last<SurfaceTexture>(box + "texture b faces top knurlDiamond depth 0.4 solid");
    EXPECT_EQ(t.faces, std::vector<int64_t>{top});
    // `solid` sets `realGeometry`, and the scale left out becomes 3.
    EXPECT_EQ(std::tie(t.depth, t.scale, t.realGeometry), std::make_tuple(0.4, 3.0, true));
    const SurfaceTexture dots =
        last<SurfaceTexture>(box + "texture b faces top dots seed 7 scale 2 scale 4 rotate 5 margin 2");
    // An option given twice takes its last value: `scale 2 scale 4` leaves 4.
    EXPECT_EQ(std::tie(dots.pattern, dots.seed, dots.scale, dots.rotation, dots.margin),
              std::make_tuple(TexturePattern::dots, 7, 4.0, 5.0, 2.0));
    const std::string patterns =
        "Line 2: Name the pattern: knurlDiamond, knurlStraight, ribs, hexagons, voronoi, bricks, "
        "weave, carbon, scales, dots, waves, woodGrain, leather, stone, hammered, sand";
    // Pattern names are case-sensitive. A misspelt name and a missing one give the same message,
    // which lists the names to choose from.
    EXPECT_EQ(failure(box + "texture b faces 1, 2 KnurlDiamond"), patterns);
    EXPECT_EQ(failure(box + "texture b faces top"), patterns);

    const SurfaceWaves w = last<SurfaceWaves>(box + "waves b at (0, 0, 10), (20, 0, 10) amplitude 0.5");
    EXPECT_EQ(w.drops, (std::vector<Vec3>{{0, 0, 10}, {20, 0, 10}}));
    // Waves may leave out the faces, which gives an empty list, but the drop points after `at` are
    // required, as the failure below shows.
    EXPECT_TRUE(w.faces.empty());
    EXPECT_EQ(w.amplitude, 0.5);
    const SurfaceWaves all =
        last<SurfaceWaves>(box + "waves b faces top at (0, 0, 10) wavelength 5 decay 20 phase 90 margin 1 solid");
    EXPECT_EQ(std::tie(all.wavelength, all.decay, all.phase, all.margin, all.realGeometry),
              std::make_tuple(5.0, 20.0, 90.0, 1.0, true));
    EXPECT_EQ(failure(box + "waves b amplitude 1"), "Line 2: Expected \u201Cat\u201D but found \u201Camplitude\u201D.");

    const BrimEars plain = last<BrimEars>(box + "ears b");
    // These are the values an ear gets when the line says nothing more.
    EXPECT_EQ(std::tie(plain.diameter, plain.thickness, plain.sharperThan), std::make_tuple(10.0, 0.4, 100.0));
    const BrimEars set = last<BrimEars>(box + "ears b thick 0.3 diameter 8 sharper 90");
    EXPECT_EQ(std::tie(set.diameter, set.thickness, set.sharperThan), std::make_tuple(8.0, 0.3, 90.0));
    // The option is spelt `thick`; the longer word is left over and reported, although the field
    // is called thickness.
    EXPECT_EQ(failure(box + "ears b thickness 0.3"),
              "Line 2: Did not understand the rest of the line but found \u201Cthickness\u201D.");
}

TEST(ScriptCommands, PlaceReadsPlacementsAndValues) {
    const std::string peg = box + "object peg \"Peg\"\n  box h, 1, 1\nend\n";
    const Project points = ScriptRunner::run(peg + "place peg at (0, 0, 0), (20, 0, 0)");
    const PlaceCopies p = points.features.back().operation.get<PlaceCopies>();
    EXPECT_EQ(p.object, points.objects().at(0).id);
    EXPECT_EQ(p.placement.get<PlaceCopies::Placement::Points>().points, (std::vector<Vec3>{{0, 0, 0}, {20, 0, 0}}));
    // Without `set` the map stays empty, so the step records no value that differs from the
    // object's own.
    EXPECT_TRUE(p.values.empty());
    EXPECT_EQ(p.mode, ResultMode::newBody);
    const auto grid = last<PlaceCopies>(peg + "place peg grid on xy 2 + 2 by 3 every 10, 15")
                          .placement.get<PlaceCopies::Placement::Grid>();
    // Columns and rows accept sums, here 2 + 2 = 4, and two spacings separated by a comma go to
    // the two directions in turn.
    EXPECT_EQ(std::tie(grid.columns, grid.rows, grid.spacing), std::make_tuple(4, 3, Vec2{10, 15}));
    EXPECT_EQ(last<PlaceCopies>(peg + "place peg grid on xy 4 by 3 every 10")
                  .placement.get<PlaceCopies::Placement::Grid>()
                  .spacing,
              (Vec2{10, 10}));
    const auto over = last<PlaceCopies>(peg + "place peg over b faces top every 8 inset 2")
                          .placement.get<PlaceCopies::Placement::Surface>();
    EXPECT_EQ(over.faces, std::vector<int64_t>{boxFace({0, 0, 1})});
    EXPECT_EQ(std::tie(over.spacing, over.inset), std::make_tuple(8.0, 2.0));
    // `set` may be repeated and adds to the same map. The later value of `h` replaces the first,
    // so 8 becomes 10, while `d` stays 3.
    EXPECT_EQ(last<PlaceCopies>(peg + "place peg at (0, 0, 0) set h 8, d 3 set h 10").values,
              (std::map<std::string, double>{{"d", 3}, {"h", 10}}));
    const Project bound = ScriptRunner::run(peg + "place peg at (0, 0, 0) bind h \"5 + d / 10\" turn 45 join into b");
    const PlaceCopies b = bound.features.back().operation.get<PlaceCopies>();
    // A binding keeps its formula as text and does not work it out during the run, which is why
    // the script has to put it in quotes.
    EXPECT_EQ(b.bindings, (std::vector<PlaceCopies::Binding>{{"h", "5 + d / 10"}}));
    EXPECT_EQ(std::tie(b.turn, b.mode, b.target),
              std::make_tuple(45.0, ResultMode::join, std::optional(bound.features[0].id)));

    // A number after `bind h` is refused because a formula in quotes is required there. In the
    // last case neither `at` nor `grid` follows the object's name, so `over` is what the message
    // asks for.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"place peg at (0, 0, 0) set 8", "Line 5: Write the value's name: set h 8"},
        {"place peg at (0, 0, 0) bind h 5", "Line 5: Write it as: bind h \"5 + d / 10\""},
        {"place b at (0, 0, 0)", "Line 5: Name an object made with: object peg \"Peg\" \u2026 end"},
        {"place peg grid on xy 4 3 every 10", "Line 5: Expected \u201Cby\u201D but found 3.0."},
        {"place peg b faces top every 8", "Line 5: Expected \u201Cover\u201D but found \u201Cb\u201D."},
    };
    for (const auto& [line, message] : cases) EXPECT_EQ(failure(peg + line), message) << line;
}
