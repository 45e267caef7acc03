/*
 * Checks the script language from single expressions up to whole runs, by comparing computed
 * numbers, the resulting projects and the exact error sentences. Expression tests go through
 * evaluate, which drives the tokenizer, a Cursor and a Runner by hand, while whole scripts go
 * through ScriptRunner::run and are judged by the steps, bodies and objects of the Project it
 * returns. Some runs get an earlier project as well, to show what carries over by id or is added
 * to. The last tests cover the variable names that ScriptNames derives from titles. No state is
 * shared between tests.
 */
#include "core/script/ScriptNames.h"
#include "core/script/ScriptRunInternal.h"
#include "core/script/ScriptRunner.h"
#include "core/tests/Failure.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace TolvaCore;
using ScriptRun::Cursor;
using ScriptRun::Runner;

namespace {

// Gives the error sentence of a whole run, so that a test can compare the line number and the
// wording together. The previous project and the adding flag go to run unchanged.
std::string failure(std::string_view script, const Project* previous = nullptr, bool adding = false) {
    return failureMessage([&] { ScriptRunner::run(script, previous, adding); });
}

// The value of one expression, read as a whole line in a run on `project`.
double evaluate(std::string_view expression, const std::string& setup = "", const Project* previous = nullptr) {
    Runner runner(previous);
    // Setup lines bypass the statement runner and are stored straight into the variables. Each
    // must have the form name = value, because the first token is taken as the name and the second
    // is skipped unread.
    for (const Statement& s : parseStatements(tokenize(setup))) {
        const auto& tokens = s.get<Statement::Line>().tokens;
        Cursor c(std::span<const Token>(tokens).subspan(2), 1, runner);
        runner.variables[tokens[0].get<Token::Word>().text] = c.value();
    }
    std::vector<Token> tokens = tokenize(expression);
    // With these two gone the cursor reaches its end right after the expression, which is the
    // state expectEnd asks for below.
    tokens.erase(tokens.end() - 2, tokens.end()); // newline and end
    Cursor cursor(tokens, 1, runner);
    // condition reads the whole grammar including comparisons, and, or and not. It stops at the
    // first token it cannot use, so expectEnd is needed to reject leftovers such as the second <
    // in 1 < 2 < 3.
    const double value = cursor.condition();
    cursor.expectEnd();
    return value;
}

std::string evaluationFailure(std::string_view expression, const std::string& setup = "") {
    return failureMessage([&] { evaluate(expression, setup); });
}

// The first primitive's box size of a script's result.
TolvaKernel::Vec3 boxSize(const Project& project) {
    // Looks at the first step and no other, so a script that makes several boxes is judged by the
    // one it makes first.
    return project.features.at(0).operation.get<Primitive>().kind.get<Primitive::Kind::Box>().size;
}

} // namespace

TEST(ScriptExpressions, EvaluateByTheGrammar) {
    // Powers group from the right, 2 ^ (3 ^ 2) = 2 ^ 9 = 512, and bind tighter than a leading
    // minus, so -2 ^ 2 is -4. The remainder takes the sign of the left side. Comparisons with
    // equality allow a small difference: 1 >= 1 + 1e-13 holds, yet the strict 1 < 1 + 1e-13 holds
    // too. not takes in the whole comparison, since (not 1) < 2 would give 1 instead of 0. and, or
    // and not yield 0 or 1, while a lone 5 stays 5. Angles are in degrees.
    const std::vector<std::pair<std::string, double>> cases = {
        {"1 + 2 * 3", 7},
        {"(1 + 2) * 3", 9},
        {"2 ^ 3 ^ 2", 512},
        {"-2 ^ 2", -4},
        {"2 ^ -1", 0.5},
        {"7 % 3", 1},
        {"-7 % 3", -1},
        {"7.5 % 2", 1.5},
        {"0.1 + 0.2 == 0.3", 1},
        {"1 <= 1 + 1e-13 and 1 >= 1 + 1e-13", 1},
        {"1 < 1 + 1e-13", 1},
        {"1 < 2 and 2 < 3", 1},
        {"not 0", 1},
        {"not 5", 0},
        {"not 1 < 2", 0},
        {"0 or 0", 0},
        {"0 or 7", 1},
        {"5 and 7", 1},
        {"5", 5},
        {"sin(30)", 0.5},
        {"cos(60)", 0.5},
        {"atan(1)", 45},
        {"round(2.5)", 3},
        {"round(-2.5)", -3},
        {"floor(-1.5)", -2},
        {"ceil(1.2)", 2},
        {"min(3, 1, 2)", 1},
        {"max(4)", 4},
        {"pi", 3.141592653589793},
        {"true + true", 2},
        {"fit", 0.2},
        {"t == \"a\"", 1},
        {"t != \"b\"", 1},
        {"t == \u201Ca\u201D", 1},
    };
    // The text t is set for every case, although just the last few read it. The tolerance absorbs
    // rounding, for example in sin(30).
    for (const auto& [expression, value] : cases)
        EXPECT_NEAR(evaluate(expression, "t = \"a\""), value, 1e-12) << expression;
}

TEST(ScriptExpressions, FitFollowsTheProjectAndAVariable) {
    Project offset;
    // The project's setting is added to the default of 0.2 and the sum stops at zero: 0.2 - 0.5 =
    // -0.3 becomes 0, and 0.2 + 0.05 gives 0.25.
    offset.fit = FitSettings{-0.5};
    EXPECT_EQ(evaluate("fit", "", &offset), 0);
    offset.fit = FitSettings{0.05};
    EXPECT_NEAR(evaluate("fit", "", &offset), 0.25, 1e-12);
    EXPECT_EQ(evaluate("fit", "fit = 0.3"), 0.3);
    // "pi", "true" and "false" are read before variables.
    EXPECT_EQ(evaluate("true", "true = 5"), 1);
}

TEST(ScriptExpressions, FailuresNameTheLineAndTheProblem) {
    // Where the line simply stops, the message says so; otherwise it quotes the token it stumbled
    // over. A number is quoted in its printed form, so 3 shows up as 3.0. The words inf and nan
    // are reported as values that are not finite, not as variables that are not set.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"1 / 0", "Line 1: Division by zero."},
        {"1 % 0", "Line 1: Division by zero."},
        {"1 +", "Line 1: Expected a number at the end of the line."},
        {"1 + )", "Line 1: Expected a number but found \u201C)\u201D."},
        {"\"a\" + 1", "Line 1: Expected a number but found \u201Ca\u201D."},
        {"(1 + 2", "Line 1: Expected \u201C)\u201D at the end of the line."},
        {"y + 1", "Line 1: \u201Cy\u201D is not set. Set it first: y = 10"},
        {"t + 1", "Line 1: \u201Ct\u201D is a text, not a number. Compare it: t == \"\u2026\""},
        {"t == 3", "Line 1: Compare a text with a text in quotes but found 3.0."},
        {"min()", "Line 1: min needs values."},
        {"max()", "Line 1: max needs values."},
        {"sin(1, 2)", "Line 1: sin takes one value."},
        {"pi(2)",
         "Line 1: \u201Cpi\u201D is not a function. Use sin, cos, tan, sqrt, abs, round, floor, ceil, min or max."},
        {"1 < 2 < 3", "Line 1: Did not understand the rest of the line but found \u201C<\u201D."},
        {"inf", "Line 1: This value is not a finite number."},
        {"-nan", "Line 1: This value is not a finite number."},
    };
    for (const auto& [expression, message] : cases)
        EXPECT_EQ(evaluationFailure(expression, "t = \"a\""), message) << expression;
}

TEST(ScriptExpressions, NestingIsCappedInsteadOfOverflowingTheStack) {
    // Parentheses, minus signs and nots each recurse when parsed, so each needs to count towards
    // the limit. With 5000 of them, a kind that was not counted would recurse thousands of levels
    // deep.
    const std::string deep = std::string(5000, '(') + "1" + std::string(5000, ')');
    EXPECT_EQ(evaluationFailure(deep), "Line 1: This expression is nested more than 200 deep.");
    EXPECT_EQ(evaluationFailure(std::string(5000, '-') + "1"), "Line 1: This expression is nested more than 200 deep.");
    std::string nots;
    for (int i = 0; i < 5000; ++i) nots += "not ";
    EXPECT_EQ(evaluationFailure(nots + "1"), "Line 1: This expression is nested more than 200 deep.");
    // The cap must leave room for ordinary nesting: 100 parentheses still have to stay within the
    // 200 levels.
    EXPECT_EQ(evaluate(std::string(100, '(') + "1" + std::string(100, ')')), 1);
}

TEST(ScriptRunner, ValuesThatAreNotFiniteFailWhereAStepStoresThem) {
    EXPECT_EQ(failure("x = sqrt(-1)\nbox x, 1, 1"), "Line 2: This value is not a finite number.");
    // 2 ^ 2000 is beyond the range of a double, which ends near 2 ^ 1024, and so becomes infinity.
    EXPECT_EQ(failure("box 1, 1, 2 ^ 2000"), "Line 1: This value is not a finite number.");
    EXPECT_EQ(failure("box inf, 1, 1"), "Line 1: This value is not a finite number.");
    // A variable of that name is an ordinary value.
    EXPECT_EQ(boxSize(ScriptRunner::run("inf = 4\nbox inf, 1, 1")).x, 4);
    // Stored only in a variable, such a value is no error.
    EXPECT_TRUE(ScriptRunner::run("x = sqrt(-1)").features.empty());
}

TEST(ScriptRunner, RepeatsPassesAndLeavesTheVariable) {
    struct Case {
        std::string header;
        int passes;
        // The loop variable's value after the loop, empty when no pass runs and the variable is
        // therefore never set.
        std::optional<double> last;
    };
    // Without a step the loop runs towards its end value, so 3 to 1 counts down, whereas an
    // explicit step of 1 from 1 to 0 gives no pass. From 0 to 1 by 0.1 makes ten steps plus the
    // start, 11 passes, and the last must not be lost to rounding. 10000 passes is the most a loop
    // may make.
    const std::vector<Case> cases = {
        {"from 1 to 3", 3, 3},         {"from 3 to 1", 3, 1},           {"from 1 to 1", 1, 1},
        {"from 1 to 0 step 1", 0, {}}, {"from 0 to 1 step 0.1", 11, 1}, {"from 1 to 10000", 10000, 10000},
    };
    for (const Case& c : cases) {
        // The box carries the pass count out of the run. The added 1 keeps its size above zero
        // when the loop makes no pass, so three passes show as 4.
        const Project p = ScriptRunner::run("n = 0\nrepeat i " + c.header + "\n  n = n + 1\nend\nbox n + 1, 1, 1");
        EXPECT_EQ(boxSize(p).x, c.passes + 1) << c.header;
        if (c.last)
            EXPECT_NEAR(boxSize(ScriptRunner::run("repeat i " + c.header + "\nend\nbox i, 1, 1")).x, *c.last, 1e-9)
                << c.header;
        else
            EXPECT_EQ(failure("repeat i " + c.header + "\nend\nbox i, 1, 1"),
                      "Line 3: \u201Ci\u201D is not set. Set it first: i = 10");
    }
    // One pass above the limit fails on the line of the repeat itself, here the second.
    EXPECT_EQ(failure("x = 1\nrepeat i from 1 to 10001\nend"),
              "Line 2: This repeat goes round more than 10 000 times.");
    EXPECT_EQ(failure("repeat i from 1 to 2 step 0\nend"), "Line 1: The step of a repeat cannot be 0.");
    // Both loops stay within their own limit, but together they ask for 10000 * 10 = 100000
    // assignments. That needs a limit on the whole run, and the error names the inner line that
    // was running when it was reached.
    EXPECT_EQ(failure("repeat i from 1 to 10000\n  repeat j from 1 to 10\n    x = j\n  end\nend"),
              "Line 3: The script runs too long (a loop that never ends?).");
}

TEST(ScriptRunner, DefinesTakeTheirValuesAndRestoreThem) {
    // Inside the call x is 2 and y is 3. Parameters go away when the body ends, but made is an
    // ordinary assignment and outlives the call, so the last line can build a box from it.
    const Project p = ScriptRunner::run("define peg(x, y)\n"
                                        "  box x, y, 1\n"
                                        "  made = x\n"
                                        "end\n"
                                        "peg(2, 3)\n"
                                        "box made, 1, 1\n");
    ASSERT_EQ(p.features.size(), 2u);
    EXPECT_EQ(boxSize(p).y, 3);
    // There was no x before the call, so giving it back means that it is unset again, not left at
    // 1.
    EXPECT_EQ(failure("define peg(x, y)\nend\npeg(1, 2)\nbox x, 1, 1"),
              "Line 4: \u201Cx\u201D is not set. Set it first: x = 10");
    EXPECT_EQ(failure("define peg(x, y)\nend\npeg(1)"), "Line 3: peg takes 2 values: peg(x, y)");
    EXPECT_EQ(failure("define one(x)\nend\none()"), "Line 3: one takes 1 value: one(x)");
    EXPECT_EQ(failure("define f()\n  f()\nend\nf()"), "Line 2: f calls defines more than 12 deep (or calls itself).");
    EXPECT_EQ(failure("define box()\nend"),
              "Line 1: \u201Cbox\u201D is already a command. Give the define another name.");
    EXPECT_EQ(failure("define sqrt()\nend"),
              "Line 1: \u201Csqrt\u201D is already a command. Give the define another name.");
    // A define makes steps and has no value, so inside an expression its name is treated like any
    // unknown function.
    EXPECT_EQ(
        failure("define peg(x)\nend\nx = peg(1)"),
        "Line 3: \u201Cpeg\u201D is not a function. Use sin, cos, tan, sqrt, abs, round, floor, ceil, min or max.");
    // Twelve nested calls of different defines run.
    std::string chain;
    // Each define calls the next and f12 makes the box. That is exactly 12 calls deep, the most
    // that is allowed.
    for (int i = 1; i <= 12; ++i)
        chain += "define f" + std::to_string(i) + "()\n  " +
                 (i < 12 ? "f" + std::to_string(i + 1) + "()" : "box 1, 1, 1") + "\nend\n";
    EXPECT_EQ(ScriptRunner::run(chain + "f1()").features.size(), 1u);
    // A define that replaces itself while it runs finishes its own body first.
    const Project replaced =
        ScriptRunner::run("define f()\n  define f()\n    box 2, 2, 2\n  end\n  box 1, 1, 1\nend\nf()\nf()");
    // The first call swaps in the new body but still makes its own box of size 1. The second call
    // runs the new body and makes the box of size 2.
    ASSERT_EQ(replaced.features.size(), 2u);
    EXPECT_EQ(boxSize(replaced).x, 1);
    EXPECT_EQ(replaced.features[1].operation.get<Primitive>().kind.get<Primitive::Kind::Box>().size.x, 2);
    // A failing body still gives the parameters back before the error goes on.
    EXPECT_EQ(failure("x = 1\ndefine f(x)\n  box 0, 1, sqrt(-x)\nend\nf(1)"),
              "Line 3: This value is not a finite number.");
}

TEST(ScriptRunner, AssignmentsBindValuesAndSteps) {
    const Project p = ScriptRunner::run("b = box 10, 10, 10\nmove b by (1, 0, 0)");
    ASSERT_EQ(p.features.size(), 2u);
    // The variable b stands for the id of the step it was assigned, and the move stores that id.
    EXPECT_EQ(p.features[1].operation.get<Move>().bodies, std::vector<UUID>{p.features[0].id});
    EXPECT_EQ(failure("x = y + 1"), "Line 1: \u201Cy\u201D is not set. Set it first: y = 10");
    EXPECT_EQ(failure("x = \"abc\" + 1"), "Line 1: Expected a number but found \u201Cabc\u201D.");
    EXPECT_EQ(failure("b = box 1, 1, 1\nx = b"), "Line 2: \u201Cb\u201D is a step, not a number.");
    EXPECT_EQ(failure("object o\nend\nx = o + 1"), "Line 3: \u201Co\u201D is a smart object, not a number.");
    // Lines inside a block keep their number in the whole script, so the error says 3 although it
    // is the first line of the if.
    EXPECT_EQ(failure("x = 1\nif x > 0\n  box 1, 1\nend"), "Line 3: Expected \u201C,\u201D at the end of the line.");
}

TEST(ScriptRunner, ObjectBlocksKeepTheirSourceUnindented) {
    // The body is kept as text and adds no steps to the project. The indent of the block, two
    // spaces, comes off every line, so the box line goes from four spaces to two. The blank line
    // stays, and the end of the inner repeat must not close the object.
    const Project p = ScriptRunner::run("object peg \"Peg\"\n"
                                        "  h = 5\n"
                                        "\n"
                                        "  repeat i from 1 to 2\n"
                                        "    box 1, 1, h\n"
                                        "  end\n"
                                        "end\n");
    ASSERT_EQ(p.objects().size(), 1u);
    EXPECT_EQ(p.objects()[0].name, "Peg");
    EXPECT_EQ(p.objects()[0].source, "h = 5\n\nrepeat i from 1 to 2\n  box 1, 1, h\nend");
    EXPECT_TRUE(p.features.empty());
    // Scripts saved with CR LF line ends keep none of the carriage returns.
    EXPECT_EQ(ScriptRunner::run("object peg\r\n  h = 5\r\nend\r\n").objects()[0].source, "h = 5");
    EXPECT_EQ(failure("sketch on xy\n  object o\n  end\nend"), "Line 2: An object cannot be inside a sketch.");
    // Run again over its result, the object keeps its id.
    const Project again = ScriptRunner::run("object peg \"Peg\"\nend", &p);
    // The object is found again although its source is now empty, so a changed body does not cost
    // it its id.
    EXPECT_EQ(again.objects()[0].id, p.objects()[0].id);
}

TEST(ScriptRunner, RunningOverItsOwnResultKeepsIdsAndColours) {
    const std::string script = "a = box 10, 10, 10\nb = cylinder r 3 h 5\nc = box 1, 1, 1 named \"Lid\"\n";
    Project first = ScriptRunner::run(script);
    first.bodies[first.features[1].id].color = {0.1f, 0.2f, 0.3f};
    first.bodies[first.features[1].id].hidden = true;
    // One entry belongs to a step that the second run makes again and one to an id that no step
    // has. The library parts below are paired in the same way, so after the second run one of each
    // is left.
    first.sketchVisibility = std::map<UUID, bool>{{first.features[0].id, false}, {UUID::random(), true}};
    first.setLibraryParts({{UUID::random(), "part", "Part", "", {}, {first.features[2].id}},
                           {UUID::random(), "gone", "Gone", "", {}, {UUID::random()}}});
    first.fit = FitSettings{0.1};
    // The added fourth step must not disturb the matching of the three before it.
    const Project second = ScriptRunner::run(script + "box 2, 2, 2", &first);
    ASSERT_EQ(second.features.size(), 4u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(second.features[size_t(i)].id, first.features[size_t(i)].id);
    EXPECT_EQ(second.bodies.at(first.features[1].id), first.bodies.at(first.features[1].id));
    EXPECT_EQ(second.libraryParts().size(), 1u);
    EXPECT_EQ(second.sketchVisibility->size(), 1u);
    EXPECT_EQ(second.fit, first.fit);
    // An id is not taken over by a step of another kind.
    const Project other = ScriptRunner::run("extrude by 1 named \"Box 1\"", &first);
    EXPECT_NE(other.features[0].id, first.features[0].id);
}

TEST(ScriptRunner, AddingBindsTheExistingStepsByTheirPrintedNames) {
    Project base = ScriptRunner::run("box 10, 10, 10 named \"Base plate\"\nsphere r 2");
    // Objects are named before steps, so the object takes base_plate and the box of the same title
    // becomes base_plate_2. The script below relies on exactly these names.
    base.smartObjects = std::vector<SmartObject>{{UUID::random(), "Base plate", ""}};
    const Project added = ScriptRunner::run("move base_plate_2, sphere_1 by (0, 0, 5)", &base, true);
    ASSERT_EQ(added.features.size(), 3u);
    EXPECT_EQ(added.features[2].operation.get<Move>().bodies,
              (std::vector<UUID>{base.features[0].id, base.features[1].id}));
    EXPECT_EQ(added.objects(), base.objects());
}

TEST(ScriptNames, NameStepsAsTheyPrint) {
    ScriptNames names;
    // The order of the cases matters, because names already given are remembered: base is taken
    // when the second title arrives, so that one becomes base_2. Words of the language get an
    // underscore at the end. Names that would start with a digit or be empty get step_ in front,
    // so the empty title collides with the one made from dashes and becomes step__2. Runs of
    // spaces shrink to one underscore, and letters outside ASCII are lowercased as well.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Base", "base"}, {"base", "base_2"}, {"If", "if_"},        {"3D text", "step_3d_text"}, {"--", "step_"},
        {"", "step__2"},  {"box_1", "box_1"}, {"Box 1", "box_1_2"}, {"Größe Ø", "größe_ø"},      {"Σ-Plate", "σ_plate"},
        {"at", "at_"},    {"face", "face_"},  {"by", "by_"},        {"around", "around_"},       {"  a  b  ", "a_b"},
        {"2", "step_2"},  {"XY", "xy_"},      {"yz", "yz_"},
    };
    // A fresh id makes each title count as a new step.
    for (const auto& [title, name] : cases) EXPECT_EQ(names.name(UUID::random(), title), name) << title;
}

TEST(ScriptNames, ObjectsAreNamedBeforeSteps) {
    Project p = ScriptRunner::run("box 1, 1, 1 named \"Plate\"");
    p.smartObjects = std::vector<SmartObject>{{UUID::random(), "Plate", ""}};
    // The step came into the project first, yet the object gets the plain name and the step the
    // numbered one.
    const auto names = ScriptNames::variableNames(p);
    EXPECT_EQ(names.at(p.objects()[0].id), "plate");
    EXPECT_EQ(names.at(p.features[0].id), "plate_2");
}
