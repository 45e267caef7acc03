/*
 * Pins down the formula language: how text is read, what it evaluates to and which sentence
 * explains a refusal. Formula::parse turns text and a list of variable names into a tree, and
 * evaluate then takes the values in the same order as the names. Bad text fails while parsing,
 * whereas arithmetic without a result passes through as infinity or NaN. The last test compares
 * the fractal functions called directly with the same functions called from a formula, where the
 * iteration count is first brought into range.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "core/formula/Formula.h"
#include "core/formula/Fractals.h"
#include "core/tests/Failure.h"

using namespace TolvaCore;

namespace {

double value(const std::string& text, std::vector<std::string> names = {}, std::vector<double> values = {}) {
    return Formula::parse(text, std::move(names)).evaluate(values);
}

// The default names matter to the expected text, because the message for an unknown name lists the
// variables that may be used.
std::string parseFailure(const std::string& text, std::vector<std::string> names = {"x", "y"}) {
    return failureMessage([&] { Formula::parse(text, names); });
}

} // namespace

TEST(Formula, EvaluatesWithPrecedenceAndAssociativity) {
    // Powers group from the right, so 2^3^2 is 2^9 = 512, and bind tighter than a leading minus,
    // so -2^2 is -4. Halves round away from zero. With its limits swapped, clamp(0.5, 1, 0) first
    // rises to 1 and then falls to the upper limit 0. A number too small for a double, such as
    // 1e-999, becomes 0, while one too large is refused further down.
    const std::pair<const char*, double> cases[] = {{"2+3×4", 14},
                                                    {"2+3*4", 14},
                                                    {"(2+3)×4", 20},
                                                    {"2^3^2", 512},
                                                    {"-2^2", -4},
                                                    {"2×-3", -6},
                                                    {"--2", 2},
                                                    {"2\u22121", 1},
                                                    {"6÷3×2", 4},
                                                    {"6·2", 12},
                                                    {"8-3-2", 3},
                                                    {"8/4/2", 1},
                                                    {"2^-1", 0.5},
                                                    {"min(3, 1, 2)", 1},
                                                    {"clamp(5, 0, 1)", 1},
                                                    {"clamp(0.5, 1, 0)", 0},
                                                    {"sin (0)", 0},
                                                    {"log(e)", 1},
                                                    {"ln(e)", 1},
                                                    {"log10(1000)", 3},
                                                    {"round(2.5)", 3},
                                                    {"round(-2.5)", -3},
                                                    {"sign(-0)", 0},
                                                    {"1e3", 1000},
                                                    {"1E-3", 0.001},
                                                    {".5", 0.5},
                                                    {"5.", 5},
                                                    {"1e-999", 0},
                                                    {"atan2(1, 0)", M_PI / 2},
                                                    {"hypot(3, 4)", 5},
                                                    {" \n 1 + \t 2 ", 3},
                                                    {"+2", 2},
                                                    {"pow(2, 10)", 1024},
                                                    {"mandelbrot(0, 0, 50)", 1},
                                                    {"mandelbulb(0, 0, 0, 8, 10)", -0.01},
                                                    {"julia(0, 0, 0, 0, 0, 0, 0, 5)", -0.01}};
    for (const auto& [text, expected] : cases) EXPECT_NEAR(value(text), expected, 1e-12) << text;
    EXPECT_EQ(value("1/0"), std::numeric_limits<double>::infinity());
    EXPECT_TRUE(std::isnan(value("sqrt(-1)")));
    // The order of the arguments decides what NaN does. A later value replaces the current one
    // only if a comparison holds, and comparisons with NaN fail: a leading NaN stays, and a later
    // one is passed over.
    EXPECT_TRUE(std::isnan(value("min(sqrt(-1), 1)")));
    EXPECT_EQ(value("max(1, sqrt(-1))"), 1);
}

TEST(Formula, ReadsVariablesBeforeConstants) {
    EXPECT_EQ(value("x * y + x2", {"x", "y", "x2"}, {2, 3, 4}), 10);
    // A variable named like a constant hides it, but the sign π stays the constant even when the
    // list holds that name.
    EXPECT_EQ(value("e", {"e"}, {7}), 7);
    EXPECT_NEAR(value("π", {"π"}, {7}), M_PI, 1e-15);
    EXPECT_EQ(value("x²", {"x²"}, {5}), 5);
    EXPECT_EQ(value("_a", {"_a"}, {5}), 5);
    // Fewer values than variables read as NaN instead of past the list.
    EXPECT_TRUE(std::isnan(value("x + y", {"x", "y"}, {1})));
    const Formula f = Formula::parse("x - y", {"x", "y"});
    EXPECT_EQ(f.variables(), (std::vector<std::string>{"x", "y"}));
    // Stops the test here if the root is another kind of node, since std::get on the wrong
    // alternative throws.
    ASSERT_TRUE(std::holds_alternative<Formula::Node::Binary>(f.root().value));
    EXPECT_EQ(std::get<Formula::Node::Binary>(f.root().value).op, '-');
    // Typographic signs are turned into their ASCII operators while parsing, so code walking the
    // tree needs to handle only '-' and '*'.
    EXPECT_EQ(std::get<Formula::Node::Binary>(Formula::parse("2\u22121", {}).root().value).op, '-');
    EXPECT_EQ(std::get<Formula::Node::Binary>(Formula::parse("2×1", {}).root().value).op, '*');
}

TEST(Formula, RefusesTextWithOneSentence) {
    // What gets quoted depends on where parsing stops. After a complete expression the whole rest
    // is quoted, as in "y + 1"; where a value was expected, only the offending sign is, as in
    // "2**3". An exponent without digits is not part of the number, so "2e+" reads 2 and leaves
    // "e+". A name followed by a bracket is looked up as a function, even if it is a variable.
    const std::pair<const char*, const char*> cases[] = {
        {"", "The formula ends too early."},
        {"   ", "The formula ends too early."},
        {"1 +", "The formula ends too early."},
        {"sin(", "The formula ends too early."},
        {"(1", "A \u201C)\u201D is missing."},
        {"2x", "Did not understand \u201Cx\u201D."},
        {"2(x+1)", "Did not understand \u201C(x+1)\u201D."},
        {"2π", "Did not understand \u201Cπ\u201D."},
        {"2 pi", "Did not understand \u201Cpi\u201D."},
        {"x y + 1", "Did not understand \u201Cy + 1\u201D."},
        {"+-2", "Did not understand \u201C-\u201D."},
        {"2**3", "Did not understand \u201C*\u201D."},
        {"2e", "Did not understand \u201Ce\u201D."},
        {"2e+", "Did not understand \u201Ce+\u201D."},
        {"1.5.2", "\u201C1.5.2\u201D is not a number."},
        {".", "\u201C.\u201D is not a number."},
        {"1e999", "\u201C1e999\u201D is not a number."},
        {"sinx", "\u201Csinx\u201D is not known. Use x, y, pi, e or a parameter."},
        {"foo(1)", "There is no function \u201Cfoo\u201D."},
        {"x(1)", "There is no function \u201Cx\u201D."},
        {"sqrt(2", "A \u201C)\u201D is missing after sqrt(\u2026)."},
        {"sin()", "sin takes 1 value."},
        {"atan2(1)", "atan2 takes 2 values."},
        {"min(1)", "min takes at least 2 values."},
        {"sin(x", "A \u201C)\u201D is missing after sin(\u2026)."},
    };
    for (const auto& [text, message] : cases) EXPECT_EQ(parseFailure(text), message) << text;
    // Found by fuzzing: a NUL in the quoted rest cut the sentence short.
    EXPECT_EQ(parseFailure(std::string("2\xB4\0\x06", 4)), "Did not understand \u201C\uFFFD\uFFFD\x06\u201D.");
    EXPECT_EQ(parseFailure("z", {}), "\u201Cz\u201D is not known. Use pi, e or a parameter.");
}

TEST(Formula, RefusesNestingDeeperThanTheLimit) {
    // Each nested level costs stack in a recursive parser, so input this long must be stopped by a
    // count and not by its end. That is why the message is about nesting and not about ending too
    // early.
    const std::string deep(100000, '(');
    EXPECT_EQ(parseFailure(deep), "The formula is nested too deeply.");
    EXPECT_EQ(parseFailure(std::string(100000, '-') + "1"), "The formula is nested too deeply.");
    std::string powers = "2";
    // Because powers group from the right, a chain of them nests as deeply as brackets do,
    // although it looks flat.
    for (int i = 0; i < 1000; ++i) powers += "^2";
    EXPECT_EQ(parseFailure(powers), "The formula is nested too deeply.");
    std::string calls;
    for (int i = 0; i < 1000; ++i) calls += "abs(";
    EXPECT_EQ(parseFailure(calls), "The formula is nested too deeply.");
    // Guards the accepted side of the limit: one bracket fewer than maxDepth must still parse and
    // evaluate.
    const int allowed = Formula::maxDepth - 1;
    EXPECT_EQ(value(std::string(allowed, '(') + "1" + std::string(allowed, ')')), 1);
}

TEST(Fractals, FollowTheirEscapeRules) {
    EXPECT_NEAR(Fractals::mandelbrot(2, 2, 50), 0.0252, 1e-4);
    EXPECT_EQ(Fractals::mandelbrot(0, 0, 50), 1);
    EXPECT_EQ(Fractals::mandelbrot(0, 0, 0), 1);
    // The point lies outside from the start, so the distance estimate 0.5 · r · ln r / dr is taken
    // with r = 3 and dr still 1, about 1.648.
    EXPECT_NEAR(Fractals::mandelbulb(3, 0, 0, 8, 10), 0.5 * 3 * std::log(3.0), 1e-12);
    // A point that does not escape gets a small negative number and one outside a positive number,
    // so F = 0 separates the two.
    EXPECT_EQ(Fractals::julia(0, 0, 0, {0, 0, 0, 0}, 10), -0.01);
    EXPECT_GT(Fractals::julia(3, 0, 0, {0, 0, 0, 0}, 10), 0);
    // Counts in formulas are rounded toward zero and kept in 1...1000.
    EXPECT_EQ(value("mandelbrot(2, 2, 0)"), Fractals::mandelbrot(2, 2, 1));
    // Converting NaN to an integer is undefined in C++, so it has to be replaced before the cast;
    // it counts as 1.
    EXPECT_EQ(value("mandelbrot(2, 2, sqrt(-1))"), Fractals::mandelbrot(2, 2, 1));
    // The set ends at 0.25 on the real axis. A point just beyond it escapes slowly, which makes it
    // a useful probe for the iteration limit.
    EXPECT_EQ(value("mandelbrot(0.26, 0, 5000)"), Fractals::mandelbrot(0.26, 0, 1000));
    EXPECT_EQ(value("mandelbrot(0.26, 0, 50.9)"), Fractals::mandelbrot(0.26, 0, 50));
}
