// Value lines: what the value fields show, and rewrites that leave the rest of every line alone.
#include "core/script/ScriptParameters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace TolvaCore;
using Kind = ScriptParameter::Kind;
using Range = ScriptParameter::Range;

namespace {

// ADD_FAILURE records the problem and carries on; the ASSERT macros cannot be used here because
// they need a function that returns void.
std::optional<ScriptParameter> only(std::string_view line) {
    const auto found = ScriptParameters::parse(line);
    if (found.size() > 1) ADD_FAILURE() << "more than one parameter in " << line;
    return found.empty() ? std::nullopt : std::optional(found[0]);
}

// The parameter of a line that must be a value line.
ScriptParameter parameter(std::string_view line) {
    const auto p = only(line);
    // The line is cut to 80 characters because some tests pass lines of millions, which would
    // flood the output.
    if (!p) ADD_FAILURE() << "no value line: " << line.substr(0, 80);
    // An empty parameter stands in for a missing one, so the caller's comparison fails normally
    // instead of reading an empty optional.
    return p.value_or(ScriptParameter{});
}

std::vector<std::string> names(std::string_view script) {
    std::vector<std::string> out;
    // Writes each parameter as name and line number, counted from 1, so "b@4" means b on the
    // fourth line.
    for (const auto& p : ScriptParameters::parse(script)) out.push_back(p.name + "@" + std::to_string(p.line));
    return out;
}

} // namespace

TEST(ScriptParameters, ReadsValueLines) {
    struct Case {
        std::string line;
        ScriptParameter expected;
    };
    // A number or toggle is kept in the value, with true as 1 and false as 0; a text or choice is
    // kept in the text, and its value stays 0. The label comes from the comment. When there is no
    // comment, or a range is all it holds, the name serves as label. A "#" inside quotes does not
    // begin a comment, and a number too large for a double becomes infinity.
    const std::vector<Case> cases = {
        {"w = 80          # Width (30 to 200)", {"w", Kind::number(), 80, "", "Width", Range{30, 200}, 1}},
        {"saucer = true   # Saucer", {"saucer", Kind::toggle(), 1, "", "Saucer", {}, 1}},
        {"lid = false", {"lid", Kind::toggle(), 0, "", "lid", {}, 1}},
        {"shape = \"D\"     # Shaft shape (D, round)",
         {"shape", Kind::choice({"D", "round"}), 0, "D", "Shaft shape", {}, 1}},
        {"posts = \"M2.5 insert\"   # Posts (M2.5 insert, M3 insert, M2.5 screw, M3 screw)",
         {"posts",
          Kind::choice({"M2.5 insert", "M3 insert", "M2.5 screw", "M3 screw"}),
          0,
          "M2.5 insert",
          "Posts",
          {},
          1}},
        // The line's own text joins the choices; empty pieces are dropped.
        {"s = \"ring\" # Shape (box, cup)", {"s", Kind::choice({"box", "cup", "ring"}), 0, "ring", "Shape", {}, 1}},
        {"s = \"box\" # Shape ( box, ,cup )", {"s", Kind::choice({"box", "cup"}), 0, "box", "Shape", {}, 1}},
        // No comma, or only one choice left: a text whose label is the whole comment.
        {"s = \"box\" # Shape (box)", {"s", Kind::text(), 0, "box", "Shape (box)", {}, 1}},
        {"s = \"box\" # Shape (box, )", {"s", Kind::text(), 0, "box", "Shape (box, )", {}, 1}},
        {"note = \"a # b\"", {"note", Kind::text(), 0, "a # b", "note", {}, 1}},
        {"pilot = 2.5     # Pilot hole \u00D8, 2.5 for M3 self-tapping (1.5 to 4)",
         {"pilot", Kind::number(), 2.5, "", "Pilot hole \u00D8, 2.5 for M3 self-tapping", Range{1.5, 4}, 1}},
        {"n = 5", {"n", Kind::number(), 5, "", "n", {}, 1}},
        {"n = 5 # (1 to 10)", {"n", Kind::number(), 5, "", "n", Range{1, 10}, 1}},
        {"  _a1 =-.5e1#tilt", {"_a1", Kind::number(), -5, "", "tilt", {}, 1}},
        {"big = 1e999", {"big", Kind::number(), std::numeric_limits<double>::infinity(), "", "big", {}, 1}},
    };
    for (const Case& c : cases) EXPECT_EQ(only(c.line), c.expected) << c.line;
}

TEST(ScriptParameters, RangeEndings) {
    struct Case {
        std::string ending;
        std::optional<Range> range;
    };
    // A range has to close the comment, though spaces may follow it. Its lower end must be less
    // than the upper one, each number needs a digit before the point, and exponents are not
    // accepted. Two dots separate the ends, three do not.
    const std::vector<Case> cases = {
        {"(1 to 10)", Range{1, 10}},
        {"(1\u201310)", Range{1, 10}},
        {"(1 - 10)", Range{1, 10}},
        {"(1..10)", Range{1, 10}},
        {"(-5 to 5)", Range{-5, 5}},
        {"( 0.5 to 2.5 )  ", Range{0.5, 2.5}},
        {"(1...10)", {}},
        {"(10 to 1)", {}},
        {"(5 to 5)", {}},
        {"(1e3 to 2e3)", {}},
        {"(1 to 10) mm", {}},
        {"(.5 to 1)", {}},
    };
    for (const Case& c : cases) {
        const auto p = only("x = 2 # Size " + c.ending);
        ASSERT_TRUE(p) << c.ending;
        EXPECT_EQ(p->range, c.range) << c.ending;
        // An ending that is not a range stays part of the label, without its trailing spaces. For
        // "(1 to 10) mm" the last other character is at index 11, so 12 characters are kept.
        EXPECT_EQ(p->label,
                  c.range ? "Size" : "Size " + std::string(c.ending.substr(0, c.ending.find_last_not_of(' ') + 1)))
            << c.ending;
    }
}

TEST(ScriptParameters, OnlyWholeLinesOfTheShapeAreValueLines) {
    // The value has to be a single plain literal that fills the line up to its comment.
    // Expressions, units, a leading plus, a second text or an unfinished exponent make it an
    // ordinary script line, which gets no value field.
    for (const char* line : {"x = 2 * w # Twice", "x = 5 mm", "x = +5", "x =", "x = 5.5.5", "1x = 5", "x = inf",
                             "x = \"open", "x = 1e", "x = \"a\" \"b\"", "x y = 5", "x == 5"})
        EXPECT_FALSE(only(line)) << line;
}

TEST(ScriptParameters, LongLinesAreReadWhole) {
    const std::size_t n = 2'000'000;
    const std::string longText(n, 'a'), spaces(n, ' ');
    EXPECT_EQ(parameter("s = \"" + longText + "\" # Note").text, longText);
    // Two million digits still have to round to the double nearest 5/9, so the digits may not be
    // cut off or summed up with growing error.
    EXPECT_EQ(parameter("w = 0." + std::string(n, '5')).value, 0.5555555555555556);
    EXPECT_EQ(parameter("w = 1" + spaces + "#" + spaces + "Width (1 to 2)").range, (Range{1, 2}));
    // The commas produce two million empty pieces. They are dropped, leaving a and b, which is
    // just enough for a choice.
    EXPECT_EQ(parameter("s = \"a\" # (" + std::string(n, ',') + "a, b)").kind, Kind::choice({"a", "b"}));
}

// Lines that fail late once took a retry for every way of splitting their digits or spaces; each of
// these took seconds to minutes.
TEST(ScriptParameters, NearMissesAreRefusedAtOnce) {
    const std::size_t n = 200'000;
    // The digits match up to the very last character, where the x spoils the line; the reader must
    // give up there without trying shorter runs of digits.
    EXPECT_FALSE(only("w = " + std::string(n, '7') + "x"));
    // A form feed is a line break inside the line, which the comment cannot run past.
    EXPECT_FALSE(only("w = 1 #" + std::string(n, ' ') + std::string(n, 'x') + "\f y"));
    // The text after the bracket means the list does not end the comment, so this is a plain text
    // and not a choice.
    EXPECT_EQ(parameter("s = \"a\" # (" + std::string(n, ',') + ")" + std::string(n, ' ') + "x").kind, Kind::text());
}

TEST(ScriptParameters, BlocksHideValueLines) {
    struct Case {
        std::string script;
        std::vector<std::string> found;
    };
    const std::vector<Case> cases = {
        {"repeat i from 1 to 3\n  a = 1\nend\nb = 2", {"b@4"}},
        {"if w > 2\n  a = 1\nelse\n  a = 2\nend\nb = 2", {"b@6"}},
        {"define f(x)\n  a = 1\nend\nb = 2", {"b@4"}},
        {"sketch on xy\n  a = 1\nend\nb = 2", {"b@4"}},
        {"s = sketch on xy\n  a = 1\nend\nb = 2", {"b@4"}},
        {"repeat\n  if x\n    a = 1\n  end\n  a = 2\nend\nb = 3", {"b@7"}},
        // A comment that begins with a block word opens nothing.
        {"# repeat this for every size\na = 1", {"a@2"}},
        {"a = 1 # repeat twice", {"a@1"}},
        // Objects are looked into; their end is absorbed at depth 0.
        {"object lid\n  a = 1\nend\nb = 2", {"a@2", "b@4"}},
        {"end\nend\na = 1", {"a@3"}},
        // Block words are matched exactly.
        {"Repeat\na = 1", {"a@2"}},
        // The first line of a name wins.
        {"w = 10\nw = 20\nh = 3", {"w@1", "h@3"}},
        {"\n\nw = 1\n", {"w@3"}},
    };
    for (const Case& c : cases) EXPECT_EQ(names(c.script), c.found) << c.script;
}

TEST(ScriptParameters, CarriageReturnLineFeedEndsALine) {
    EXPECT_EQ(names("# Box\r\nw = 80 # Width\r\nh = 5\r\n"), (std::vector<std::string>{"w@2", "h@3"}));
    // A lone carriage return at the end of a line is white space after the comment.
    EXPECT_EQ(parameter("w = 80 # Width\r").label, "Width");
    // The comment lines at the top are joined with one space, and no carriage return is left
    // between them.
    EXPECT_EQ(ScriptParameters::description("# Box\r\n# Open\r\nw = 1"), "Box Open");
}

TEST(ScriptParameters, ApplyRewritesOnlyTheValue) {
    struct Case {
        std::map<std::string, double> values;
        std::string script;
        std::string expected;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // Numbers are written by the same rules as format, so 1/3 becomes 0.333333 and -0.0 becomes 0.
    // A toggle is true for a finite value other than zero, even -2. Unknown names and texts are
    // left alone. Of two lines with one name only the first changes, and the h inside the "repeat"
    // block is passed over in favour of the later one.
    const std::vector<Case> cases = {
        {{{"w", 12.5}}, "w   =  80   # Width (30 to 200)", "w   =  12.5   # Width (30 to 200)"},
        {{{"w", 5}}, "w = 10\nw = 20\n", "w = 5\nw = 20\n"},
        {{{"on", 0}}, "on = true # On", "on = false # On"},
        {{{"on", -2}}, "on=false", "on=true"},
        {{{"s", 3}}, "s = \"box\"", "s = \"box\""},
        {{{"q", 3}}, "w = 1", "w = 1"},
        {{}, "w = 1\r\n\n", "w = 1\r\n\n"},
        {{{"w", 1.0 / 3}, {"h", -0.0}},
         "\tw=.5e1\nrepeat\n h = 1\nend\nh = 2 #x",
         "\tw=0.333333\nrepeat\n h = 1\nend\nh = 0 #x"},
        // Every line keeps its own ending.
        {{{"a", 2}, {"b", 3}}, "a = 1\r\nb = 1\nc = 1\r\n", "a = 2\r\nb = 3\nc = 1\r\n"},
        // A value that would not read back leaves the line as it was.
        {{{"w", inf}, {"h", std::nan("")}, {"on", inf}}, "w = 1\nh = 2\non = true", "w = 1\nh = 2\non = true"},
    };
    for (const Case& c : cases) EXPECT_EQ(ScriptParameters::apply(c.values, c.script), c.expected) << c.script;
}

TEST(ScriptParameters, ApplyTextsRewritesTextsAndChoices) {
    struct Case {
        std::map<std::string, std::string> texts;
        std::string script;
        std::string expected;
    };
    // Double quotes inside the new text become single ones, since they would otherwise end the
    // value early. A new text need not be among the listed choices: "cone" is written although the
    // comment offers box and cup. Numbers and toggles are not touched here, even if the text would
    // suit them.
    const std::vector<Case> cases = {
        {{{"s", "say \"hi\""}}, "s = \"x\"  # Say", "s = \"say 'hi'\"  # Say"},
        {{{"s", "cone"}}, "s = \"box\" # Shape (box, cup)\r\n", "s = \"cone\" # Shape (box, cup)\r\n"},
        {{{"w", "7"}, {"on", "true"}}, "w = 1\non = false", "w = 1\non = false"},
        // A line break would split the value line.
        {{{"s", "two\nlines\r\nhere"}}, "s = \"\"\nt = 1", "s = \"two lines here\"\nt = 1"},
    };
    for (const Case& c : cases) {
        const std::string out = ScriptParameters::applyTexts(c.texts, c.script);
        EXPECT_EQ(out, c.expected) << c.script;
        // Reading the result again must find as many parameters as before, which shows that no
        // value line was broken or split by its new text.
        EXPECT_EQ(ScriptParameters::parse(out).size(), ScriptParameters::parse(c.script).size()) << c.script;
    }
}

TEST(ScriptParameters, Format) {
    struct Case {
        double value;
        std::string text;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // At most six decimals are kept and closing zeros dropped, so 0.1 + 0.2 prints as 0.3.
    // Whatever rounds to zero loses its sign as well. At a magnitude of 1e15 the form changes: the
    // point stays even without decimals, while 999999999999999 has none. Infinity and not-a-number
    // become words, and the sign of the latter is dropped.
    const std::vector<Case> cases = {
        {10, "10"},
        {2.5, "2.5"},
        {0.1 + 0.2, "0.3"},
        {0.0000004, "0"},
        {-0.0000004, "0"},
        {-0.0, "0"},
        {1.23456789, "1.234568"},
        {-3.0000001, "-3"},
        {-2.25, "-2.25"},
        {0.000001, "0.000001"},
        {999999999999999, "999999999999999"},
        {1e15, "1000000000000000."},
        {-1e15 - 0.5, "-1000000000000000.5"},
        // Scaling by a million would overflow here.
        {std::numeric_limits<double>::max(),
         "1797693134862315708145274237317043567980705675258449965989174768031572607800285387605895586327668781715404589"
         "5351438246423432132688946418276846754670353751698604991057655128207624549009038932894407586850845513394230458"
         "3236903222948165808559332123348274797826204144723168738177180919299881250404026184124858368."},
        {inf, "inf"},
        {-inf, "-inf"},
        {std::nan(""), "nan"},
        {-std::nan(""), "nan"},
    };
    for (const Case& c : cases) EXPECT_EQ(ScriptParameters::format(c.value), c.text) << c.value;
}

TEST(ScriptParameters, DescriptionAndTitle) {
    struct Case {
        std::string script;
        std::string description;
        std::optional<std::string> title;
    };
    // This text has 52 characters, so the title, limited to 40, stops inside "shelf".
    const std::string long50 = "A bracket that holds two rails and a shelf with room";
    // The description covers just the comment lines at the top and ends at the first line of
    // another kind. An empty comment line adds an empty piece, hence the two spaces before
    // "Prints". The title stops at punctuation, as in "Box", but skips punctuation at the start.
    // Spaces left at the end by the cut are removed: with the wide gap, 40 characters end in four
    // spaces and 36 remain.
    const std::vector<Case> cases = {
        {"# Box: an open box.\n#\n# Prints flat.\nw = 1", "Box: an open box.  Prints flat.", "Box"},
        {"  #  Hook  \n\n# not this", "Hook", "Hook"},
        {"w = 1\n# Late", "", std::nullopt},
        {"", "", std::nullopt},
        {"#\n#", "", std::nullopt},
        {"# ...!", "...!", "...!"},
        {"# ? Why not", "? Why not", "Why not"},
        {"# " + long50, long50, "A bracket that holds two rails and a she"},
        {"# A bracket that holds two rails and a     wide shelf", "A bracket that holds two rails and a     wide shelf",
         "A bracket that holds two rails and a"},
        {"# 3 steps. Change a value and press Run; the part rebuilds.",
         "3 steps. Change a value and press Run; the part rebuilds.", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ScriptParameters::description(c.script), c.description) << c.script;
        EXPECT_EQ(ScriptParameters::title(c.script), c.title) << c.script;
    }
}

TEST(ScriptParameters, TitleCountsUserPerceivedCharacters) {
    // "e" with a combining acute accent is one character of three bytes.
    std::string accented;
    // 45 characters make 90 code points and 135 bytes. Cutting at 40 code points would keep only
    // 20 of them, and cutting at 40 bytes would split one apart.
    for (int i = 0; i < 45; ++i) accented += "e\u0301";
    std::string forty;
    for (int i = 0; i < 40; ++i) forty += "e\u0301";
    EXPECT_EQ(ScriptParameters::title("# " + accented), forty);
}

TEST(ScriptParameters, IsWhole) {
    struct Case {
        double value;
        std::optional<Range> range;
        bool whole;
    };
    // The value and both ends of the range must be whole. Without a range, even 3 does not count,
    // and 2 does not either when the range starts at 0.5. Infinity is refused although it has no
    // fraction.
    const std::vector<Case> cases = {
        {3, Range{1, 10}, true},
        {3, {}, false},
        {2, Range{0.5, 4}, false},
        {2.5, Range{1, 10}, false},
        {std::numeric_limits<double>::infinity(), Range{1, 10}, false},
    };
    for (const Case& c : cases) {
        // The fields go by position, and only the value and the range vary; the rest stays fixed,
        // so a differing result comes from those two.
        ScriptParameter p{"n", Kind::number(), c.value, "", "n", c.range, 1};
        EXPECT_EQ(p.isWhole(), c.whole) << c.value;
    }
}
