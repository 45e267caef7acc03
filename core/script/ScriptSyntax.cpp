/*
 * Turns script text into tokens and the tokens into a tree of statements, without judging what a
 * command means. The tokenizer walks over graphemes, drops comments and white space, and marks
 * line ends except inside brackets. parseStatements then cuts the tokens into non-empty lines, and
 * the parser consumes these through one shared position, recursing for each nested block. An
 * opening line reads its body up to a closing word and then takes the "end" itself. Errors are
 * thrown as ScriptError with a line number, and the first one stops the work.
 */
#include "core/script/ScriptSyntax.h"

#include "core/foundation/CNumber.h"
#include "core/foundation/Unicode.h"

#include <algorithm>
#include <array>
#include <initializer_list>

namespace TolvaCore {

ScriptError::ScriptError(int line, std::string message)
    : std::runtime_error("Line " + std::to_string(line) + ": " + message), line(line), message(std::move(message)) {}

bool Token::isWord(std::string_view text) const { return is<Word>() && get<Word>().text == text; }
bool Token::isSymbol(std::string_view text) const { return is<Symbol>() && get<Symbol>().text == text; }

int Statement::line() const {
    // A plain line has no line field of its own, so it is answered here from its first token.
    if (const auto* plain = std::get_if<Line>(&value)) return plain->tokens.empty() ? 0 : plain->tokens.front().line;
    return std::visit(
        [](const auto& block) {
            // Picks the field at compile time for each kind of block; an alternative without one
            // would give 0.
            if constexpr (requires { block.line; }) return block.line;
            return 0;
        },
        value);
}

namespace {

using Unicode::Grapheme;

std::string quoted(std::string_view s) { return "\u201C" + std::string(s) + "\u201D"; }

// CR LF is one character to the segmenter; it ends a line like a line feed, so scripts saved with
// either line end read alike.
bool isLineFeed(const Grapheme& g) { return g.text == "\n" || g.text == "\r\n"; }
bool isNumericChar(const Grapheme& g) { return Unicode::isNumeric(g.first); }
bool isWordStart(const Grapheme& g) { return g.text == "_" || Unicode::isLetter(g.first); }
bool isWordChar(const Grapheme& g) { return isWordStart(g) || isNumericChar(g); }

// "!" is valid only as part of "!=": it is missing from the single characters below, so alone it
// is an error.
constexpr std::array<std::string_view, 4> twoCharacterSymbols = {"<=", ">=", "==", "!="};
constexpr std::string_view oneCharacterSymbols = "()[],=+-*/^%.:<>";

// Good for one run: the tokens are moved out at the end and the position is not reset.
class Tokenizer {
public:
    explicit Tokenizer(std::string_view text) : chars_(Unicode::graphemes(text)) {}

    std::vector<Token> run() {
        while (at_ < chars_.size()) step();
        // A last line without a line feed is closed like the others, so the final statement needs
        // no special case. An empty script gets only the end token.
        if (!tokens_.empty() && !tokens_.back().is<Token::Newline>()) append(Token::Newline{});
        append(Token::End{});
        return std::move(tokens_);
    }

private:
    // Never changes after construction, so the references to graphemes held while at_ moves on
    // stay valid.
    const std::vector<Grapheme> chars_;
    std::size_t at_ = 0;
    int line_ = 1;
    // Count of open "(" and "["; line feeds end a statement only while it is 0.
    int depth_ = 0;
    std::vector<Token> tokens_;

    const Grapheme* peek(std::size_t offset = 0) const {
        return at_ + offset < chars_.size() ? &chars_[at_ + offset] : nullptr;
    }
    bool peekIs(std::size_t offset, std::string_view text) const {
        const Grapheme* g = peek(offset);
        return g && g->text == text;
    }
    bool peekNumeric(std::size_t offset) const {
        const Grapheme* g = peek(offset);
        return g && isNumericChar(*g);
    }
    void append(Token::Kind kind) { tokens_.push_back(Token{std::move(kind), line_}); }

    void step() {
        const Grapheme& c = chars_[at_];
        if (c.text == "#") {
            while (at_ < chars_.size() && !isLineFeed(chars_[at_])) ++at_;
        } else if (isLineFeed(c)) {
            // Blank lines, comment lines and line feeds within brackets add no token. The line
            // count below still goes up, so later errors name the right line.
            if (depth_ == 0 && !tokens_.empty() && !tokens_.back().is<Token::Newline>()) append(Token::Newline{});
            ++line_;
            ++at_;
        } else if (Unicode::isWhite(c.first)) {
            ++at_;
        } else if (isNumericChar(c) || (c.text == "." && peekNumeric(1))) {
            // Tested before words, so a word cannot begin with a digit, though it may contain
            // some: "M2.5" becomes the word M2 and the number .5.
            number();
        } else if (isWordStart(c)) {
            std::string word;
            while (at_ < chars_.size() && isWordChar(chars_[at_])) word += chars_[at_++].text;
            append(Token::Word{std::move(word)});
        } else if (c.text == "\"" || c.text == "\u201C") {
            text();
        } else {
            symbol(c);
        }
    }

    void number() {
        std::string text;
        while (at_ < chars_.size() && (isNumericChar(chars_[at_]) || chars_[at_].text == "."))
            text += chars_[at_++].text;
        if (peekIs(0, "e") || peekIs(0, "E")) {
            // The "e" belongs to the number only if a digit follows, with or without a sign.
            // "2e-3" is one number, while "2e" is the number 2 and the word e.
            const bool signedExponent = (peekIs(1, "+") || peekIs(1, "-")) && peekNumeric(2);
            if (signedExponent || peekNumeric(1)) {
                text += chars_[at_++].text;
                if (signedExponent) text += chars_[at_++].text;
                while (at_ < chars_.size() && isNumericChar(chars_[at_])) text += chars_[at_++].text;
            }
        }
        // The collected text holds only digits, points and an exponent, so no "inf" or sign slips in.
        const std::optional<double> value = readCNumber(text);
        // The loop above takes points freely, so a text such as "1.2.3" is collected whole and
        // refused here instead of falling into two numbers.
        if (!value) throw ScriptError(line_, quoted(text) + " is not a number.");
        append(Token::Number{*value});
    }

    void text() {
        const int startLine = line_;
        ++at_;
        std::string content;
        for (;;) {
            // A text has to end on its own line. Tested before each character, this also catches a
            // script that stops inside the quotes.
            if (at_ >= chars_.size() || isLineFeed(chars_[at_]))
                throw ScriptError(startLine, "A text in quotes is not closed.");
            const Grapheme& c = chars_[at_++];
            // Either closing form ends the text, whichever one opened it.
            if (c.text == "\"" || c.text == "\u201D") break;
            // A backslash makes the next character literal, so \" does not close the text; only \n
            // is translated. At the end of a line the backslash is kept and the next pass reports
            // the open text.
            if (c.text == "\\" && at_ < chars_.size() && !isLineFeed(chars_[at_])) {
                const Grapheme& escaped = chars_[at_++];
                content += escaped.text == "n" ? "\n" : escaped.text;
            } else {
                content += c.text;
            }
        }
        append(Token::Text{std::move(content)});
    }

    void symbol(const Grapheme& c) {
        if (const Grapheme* next = peek(1)) {
            const std::string pair = c.text + next->text;
            // Pairs go first, otherwise "<=" would come out as "<" and "=".
            if (std::find(twoCharacterSymbols.begin(), twoCharacterSymbols.end(), pair) != twoCharacterSymbols.end()) {
                append(Token::Symbol{pair});
                at_ += 2;
                return;
            }
        }
        // The size is in bytes, so a character outside ASCII is refused before its first byte is
        // looked up.
        if (c.text.size() != 1 || oneCharacterSymbols.find(c.text[0]) == std::string_view::npos)
            throw ScriptError(line_, "Unexpected " + quoted(c.text) + ".");
        if (c.text == "(" || c.text == "[") ++depth_;
        // A stray closing bracket must not take the depth below 0, or no later line feed would
        // count as the end of a line.
        if ((c.text == ")" || c.text == "]") && depth_ > 0) --depth_;
        append(Token::Symbol{c.text});
        ++at_;
    }
};

using Lines = std::vector<std::vector<Token>>;

// Expects lines that hold at least one token each, as parseStatements builds them; first tokens
// are read without a check.
class Parser {
public:
    explicit Parser(Lines lines) : lines_(std::move(lines)) {}

    std::vector<Statement> run() {
        std::vector<Statement> statements = block({}, 0);
        return statements;
    }

private:
    // Constant, so the token reference a statement holds survives the nested blocks parsed
    // meanwhile.
    const Lines lines_;
    std::size_t at_ = 0;

    bool closes(const std::vector<Token>& line, std::initializer_list<std::string_view> words) const {
        // A closing word must stand alone. "else if x" closes nothing and is reported by
        // statement() as an "else" without a block.
        if (line.size() != 1) return false;
        return std::any_of(words.begin(), words.end(), [&](std::string_view w) { return line[0].isWord(w); });
    }

    // Stops in front of the closing line without consuming it, or at the end of the script; the
    // caller finds out which. At the top level `closing` is empty, so all lines are read.
    std::vector<Statement> block(std::initializer_list<std::string_view> closing, int depth) {
        std::vector<Statement> statements;
        while (at_ < lines_.size() && !closes(lines_[at_], closing)) statements.push_back(statement(depth));
        return statements;
    }

    // A body block one level deeper than the statement opening it.
    std::vector<Statement> body(int openingLine, int depth, std::initializer_list<std::string_view> closing) {
        // Depth 0 is the top level. 200 nested blocks are accepted, and the 201st fails at its
        // opening line.
        if (depth + 1 > maxScriptBlockDepth)
            throw ScriptError(openingLine,
                              "Blocks are nested more than " + std::to_string(maxScriptBlockDepth) + " deep.");
        return block(closing, depth + 1);
    }

    // Consumes the "end" of a block or fails with `message` at the opening line; the line of the
    // "end" is returned.
    int closeBlock(int openingLine, std::string_view kind) {
        if (at_ >= lines_.size() || !lines_[at_][0].isWord("end"))
            throw ScriptError(openingLine, "This " + std::string(kind) + " has no \u201Cend\u201D.");
        return lines_[at_++][0].line;
    }

    Statement statement(int depth) {
        const std::vector<Token>& tokens = lines_[at_++];
        const Token& first = tokens[0];
        const int line = first.line;
        // The form "base = sketch ...": the name is token 0 and the header starts at token 3,
        // against token 1 without a name.
        const bool namedSketch = tokens.size() > 2 && tokens[1].isSymbol("=") && tokens[2].isWord("sketch");
        if (first.isWord("sketch") || namedSketch) {
            Statement::Sketch sketch;
            if (!first.isWord("sketch") && first.is<Token::Word>()) sketch.name = first.get<Token::Word>().text;
            sketch.header.assign(tokens.begin() + (first.isWord("sketch") ? 1 : 3), tokens.end());
            sketch.body = body(line, depth, {"end"});
            closeBlock(line, "sketch");
            sketch.line = line;
            return {std::move(sketch)};
        }
        if (!first.is<Token::Word>()) return {Statement::Line{tokens}};
        const std::string& word = first.get<Token::Word>().text;
        if (word == "repeat") {
            // Also makes begin() + 2 valid below. The header itself is not checked here, so it may
            // be empty.
            if (tokens.size() < 2 || !tokens[1].is<Token::Word>())
                throw ScriptError(line, "Write it as: repeat i from 1 to 10");
            Statement::RepeatLoop loop{tokens[1].get<Token::Word>().text, {tokens.begin() + 2, tokens.end()}};
            loop.body = body(line, depth, {"end"});
            closeBlock(line, "repeat");
            loop.line = line;
            return {std::move(loop)};
        }
        if (word == "object") {
            if (tokens.size() < 2 || !tokens[1].is<Token::Word>())
                throw ScriptError(line, "Write it as: object peg \"Peg\"");
            Statement::Object object{tokens[1].get<Token::Word>().text};
            if (tokens.size() > 2 && tokens[2].is<Token::Text>()) object.title = tokens[2].get<Token::Text>().text;
            body(line, depth, {"end"}); // checked for its syntax only; the runner reads the source lines
            object.endLine = closeBlock(line, "object");
            object.firstLine = line + 1;
            object.line = line;
            return {std::move(object)};
        }
        if (word == "define") return define(tokens, depth);
        if (word == "if") {
            Statement::Condition condition{{tokens.begin() + 1, tokens.end()}};
            condition.then = body(line, depth, {"else", "end"});
            // The "else" body ends only at "end", so a second "else" reaches statement() and
            // fails.
            if (at_ < lines_.size() && lines_[at_][0].isWord("else")) {
                ++at_;
                condition.otherwise = body(line, depth, {"end"});
            }
            closeBlock(line, "if");
            condition.line = line;
            return {std::move(condition)};
        }
        // A closing word gets here when no open block accepts it at this place or when other
        // tokens follow it.
        if (word == "end" || word == "else") throw ScriptError(line, quoted(word) + " without a block to close.");
        return {Statement::Line{tokens}};
    }

    Statement define(const std::vector<Token>& tokens, int depth) {
        const int line = tokens[0].line;
        // Four tokens is the shortest form, "define peg()", for which the loop below runs zero
        // times.
        if (tokens.size() < 4 || !tokens[1].is<Token::Word>() || !tokens[2].isSymbol("(") ||
            !tokens.back().isSymbol(")"))
            throw ScriptError(line, "Write it as: define peg(x, y)");
        Statement::Define define{tokens[1].get<Token::Word>().text};
        for (std::size_t i = 3; i + 1 < tokens.size(); ++i) {
            // Names and commas alternate from token 3 on: in "define peg(x, y)" x is 3, the comma
            // 4 and y 5. The closing bracket at 6 is left out by the loop's bound.
            const bool wordPosition = (i - 3) % 2 == 0;
            const Token& t = tokens[i];
            const bool fits =
                wordPosition ? t.is<Token::Word>() && std::find(define.parameters.begin(), define.parameters.end(),
                                                                t.get<Token::Word>().text) == define.parameters.end()
                             : t.isSymbol(",");
            if (!fits) throw ScriptError(line, "Name each value once, separated by commas: define peg(x, y)");
            if (wordPosition) define.parameters.push_back(t.get<Token::Word>().text);
        }
        define.body = body(line, depth, {"end"});
        closeBlock(line, "define");
        define.line = line;
        return {std::move(define)};
    }
};

} // namespace

std::vector<Token> tokenize(std::string_view text) { return Tokenizer(text).run(); }

std::vector<Statement> parseStatements(const std::vector<Token>& tokens) {
    // Starts with one open line, so back() is valid from the first token on.
    Lines lines(1);
    for (const Token& token : tokens) {
        if (token.is<Token::End>()) break;
        if (token.is<Token::Newline>()) {
            // An empty line stays open for the next tokens, which keeps the parser's rule that no
            // line is empty.
            if (!lines.back().empty()) lines.emplace_back();
        } else {
            lines.back().push_back(token);
        }
    }
    // The newline after the last statement leaves an empty line behind; for an empty script this
    // removes the only one.
    if (lines.back().empty()) lines.pop_back();
    return Parser(std::move(lines)).run();
}

} // namespace TolvaCore
