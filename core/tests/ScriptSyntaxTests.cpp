/*
 * Checks how a script becomes tokens and then nested statements. Small builders make the expected
 * tokens, tables pair each script with its tokens or its failure message, and the parser tests go
 * through the tokenizer first, so they depend on both stages. Line numbers run through all of it:
 * they start at 1, are carried by tokens and statements, and end up in the messages.
 */
#include "core/script/ScriptSyntax.h"
#include "core/tests/Failure.h"

#include <gtest/gtest.h>

using namespace TolvaCore;

namespace {

Token num(double v, int line = 1) { return {Token::Number{v}, line}; }
Token word(std::string w, int line = 1) { return {Token::Word{std::move(w)}, line}; }
Token sym(std::string s, int line = 1) { return {Token::Symbol{std::move(s)}, line}; }
Token text(std::string s, int line = 1) { return {Token::Text{std::move(s)}, line}; }
Token newline(int line = 1) { return {Token::Newline{}, line}; }
Token end(int line = 1) { return {Token::End{}, line}; }

std::vector<Statement> parse(std::string_view script) { return parseStatements(tokenize(script)); }
// Runs both stages and drops the parsed result, so the message can come from the tokenizer as well
// as from the parser.
std::string parseFailure(std::string_view script) {
    return failureMessage([&] { parse(script); });
}

} // namespace

TEST(ScriptSyntax, TokenizesEachKind) {
    struct Case {
        std::string script;
        std::vector<Token> tokens;
    };
    const std::vector<Case> cases = {
        {"", {end()}},
        {"# only a comment\n\n   \n", {end(4)}},
        {"x = 1 # note", {word("x"), sym("="), num(1), newline(), end()}},
        {"f(1,\n2)", {word("f"), sym("("), num(1), sym(","), num(2, 2), sym(")", 2), newline(2), end(2)}},
        {".5 5.", {num(0.5), num(5), newline(), end()}},
        {"1e3 1E-3 2.5e+4", {num(1000), num(0.001), num(25000), newline(), end()}},
        {"1e", {num(1), word("e"), newline(), end()}},
        {"2mm", {num(2), word("mm"), newline(), end()}},
        {"a <= b", {word("a"), sym("<="), word("b"), newline(), end()}},
        {"a =< b", {word("a"), sym("="), sym("<"), word("b"), newline(), end()}},
        {"\u201Cmixed\"", {text("mixed"), newline(), end()}},
        {R"("say \"hi\"\n")", {text("say \"hi\"\n"), newline(), end()}},
        {"\"# kept\"", {text("# kept"), newline(), end()}},
        {"h\u00F6he_2 = 3", {word("h\u00F6he_2"), sym("="), num(3), newline(), end()}},
        {"a\r\nb", {word("a"), newline(), word("b", 2), newline(2), end(2)}},
        {"[a\n]\nb", {sym("["), word("a"), sym("]", 2), newline(2), word("b", 3), newline(3), end(3)}},
    };
    for (const Case& c : cases) EXPECT_EQ(tokenize(c.script), c.tokens) << c.script;
}

TEST(ScriptSyntax, TokenizingFailuresNameTheLine) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"x = 1\ny = 1.2.3", "Line 2: \u201C1.2.3\u201D is not a number."},
        {"x = \u0663", "Line 1: \u201C\u0663\u201D is not a number."},
        {"!x", "Line 1: Unexpected \u201C!\u201D."},
        {"a;", "Line 1: Unexpected \u201C;\u201D."},
        {"\n\"open\nx\"", "Line 2: A text in quotes is not closed."},
        {"\"open \\", "Line 1: A text in quotes is not closed."},
    };
    for (const auto& [script, message] : cases) EXPECT_EQ(failureMessage([&] { tokenize(script); }), message) << script;
}

TEST(ScriptSyntax, ErrorsCompareByLineAndMessage) {
    const ScriptError error(3, "A circle needs a size above 0.");
    EXPECT_EQ(error.errorDescription(), "Line 3: A circle needs a size above 0.");
    EXPECT_EQ(error, ScriptError(3, "A circle needs a size above 0."));
    EXPECT_NE(error, ScriptError(4, "A circle needs a size above 0."));
}

// The expected line numbers below count the lines of this script from 1, so adding or removing a
// line means changing them too.
TEST(ScriptSyntax, ParsesBlocks) {
    const std::vector<Statement> statements = parse("w = 10\n"
                                                    "outline = sketch on xy\n"
                                                    "  rect (0, 0) to (w, 5)\n"
                                                    "end\n"
                                                    "if w > 0\n"
                                                    "  repeat i from 1 to 3\n"
                                                    "    box 1, 1, 1\n"
                                                    "  end\n"
                                                    "else\n"
                                                    "  5 = sketch on xz\n"
                                                    "  end\n"
                                                    "end\n"
                                                    "define peg(x, y,)\n"
                                                    "end\n"
                                                    "object peg \"Peg\" extra\n"
                                                    "  box 1, 1, 1\n"
                                                    "end\n");
    ASSERT_EQ(statements.size(), 5u);
    // A plain line keeps its tokens as they are, without the Newline that ended it.
    EXPECT_EQ(statements[0], (Statement{Statement::Line{{word("w"), sym("="), num(10)}}}));

    const auto& sketch = statements[1].get<Statement::Sketch>();
    EXPECT_EQ(sketch.name, "outline");
    // The name, the equals sign and the word sketch are taken out; the header holds just what
    // follows them.
    EXPECT_EQ(sketch.header, (std::vector<Token>{word("on", 2), word("xy", 2)}));
    ASSERT_EQ(sketch.body.size(), 1u);
    EXPECT_EQ(sketch.body[0].line(), 3);
    EXPECT_EQ(statements[1].line(), 2);

    const auto& condition = statements[2].get<Statement::Condition>();
    EXPECT_EQ(condition.test, (std::vector<Token>{word("w", 5), sym(">", 5), num(0, 5)}));
    ASSERT_EQ(condition.then.size(), 1u);
    const auto& loop = condition.then[0].get<Statement::RepeatLoop>();
    EXPECT_EQ(loop.variable, "i");
    // The four tokens are from, 1, to and 3; the loop variable is stored apart from them.
    EXPECT_EQ(loop.header.size(), 4u);
    EXPECT_TRUE(loop.header[0].isWord("from"));
    ASSERT_EQ(condition.otherwise.size(), 1u);
    // The line "5 = sketch on xz" still opens a sketch, but 5 is no word, so the sketch stays
    // without a name.
    EXPECT_EQ(condition.otherwise[0].get<Statement::Sketch>().name, std::nullopt);

    const auto& define = statements[3].get<Statement::Define>();
    EXPECT_EQ(define.name, "peg");
    // The comma after y is accepted and adds no empty parameter.
    EXPECT_EQ(define.parameters, (std::vector<std::string>{"x", "y"}));

    const auto& object = statements[4].get<Statement::Object>();
    EXPECT_EQ(object.name, "peg");
    // The surplus word after the title does not stop the parser or change the title.
    EXPECT_EQ(object.title, "Peg");
    EXPECT_EQ(object.line, 15);
    EXPECT_EQ(object.firstLine, 16);
    EXPECT_EQ(object.endLine, 17);

    EXPECT_TRUE(parse("# nothing\n\n").empty());
    EXPECT_TRUE(parse("define f()\nend").at(0).get<Statement::Define>().parameters.empty());
}

TEST(ScriptSyntax, ParsingFailuresNameTheLine) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"end", "Line 1: \u201Cend\u201D without a block to close."},
        {"sketch on xy\n  end sketch\nend", "Line 2: \u201Cend\u201D without a block to close."},
        {"if x\n  a\nelse if y\n  b\nend\nend", "Line 3: \u201Celse\u201D without a block to close."},
        {"x = 1\nsketch on xy\n  rect (0, 0) to (1, 1)", "Line 2: This sketch has no \u201Cend\u201D."},
        {"repeat i from 1 to 2", "Line 1: This repeat has no \u201Cend\u201D."},
        {"if x", "Line 1: This if has no \u201Cend\u201D."},
        {"define f()", "Line 1: This define has no \u201Cend\u201D."},
        {"object o\n  repeat i from 1 to 2", "Line 2: This repeat has no \u201Cend\u201D."},
        {"object o\n", "Line 1: This object has no \u201Cend\u201D."},
        {"repeat 3\nend", "Line 1: Write it as: repeat i from 1 to 10"},
        {"object \"Peg\"\nend", "Line 1: Write it as: object peg \"Peg\""},
        {"define f\nend", "Line 1: Write it as: define peg(x, y)"},
        {"define f(x, y\nend", "Line 1: Write it as: define peg(x, y)"},
        {"define f(x x)\nend", "Line 1: Name each value once, separated by commas: define peg(x, y)"},
        {"define f(x, x)\nend", "Line 1: Name each value once, separated by commas: define peg(x, y)"},
        {"define f(,)\nend", "Line 1: Name each value once, separated by commas: define peg(x, y)"},
    };
    for (const auto& [script, message] : cases) EXPECT_EQ(parseFailure(script), message) << script;
}

TEST(ScriptSyntax, DeepBlockNestingFailsInsteadOfOverflowing) {
    std::string script;
    for (int i = 0; i < 1000; ++i) script += "if x\n";
    EXPECT_EQ(parseFailure(script), "Line 201: Blocks are nested more than 200 deep.");

    std::string fits;
    for (int i = 0; i < maxScriptBlockDepth; ++i) fits += "if x\n";
    for (int i = 0; i < maxScriptBlockDepth; ++i) fits += "end\n";
    // Exactly the allowed depth still parses, and as the blocks lie inside each other just one
    // statement is left at the top.
    EXPECT_EQ(parse(fits).size(), 1u);
}
