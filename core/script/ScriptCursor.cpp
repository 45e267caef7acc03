// The token readers and the expression grammar: values are computed while the tokens are read.
#include "core/script/ScriptRunInternal.h"

#include <array>
#include <charconv>
#include <cmath>
#include <numbers>

namespace TolvaCore::ScriptRun {

namespace {

// Deepest nesting of parentheses, signs, powers and "not" in one expression, so that no script
// can exhaust the stack.
constexpr int maxExpressionDepth = 200;
// Whole numbers that a step takes (counts, sides, columns) stay below this.
constexpr double maxWholeNumber = 1e9;
// Slack for == and != between numbers, so that 0.1 + 0.2 == 0.3 holds although the two doubles
// differ by about 5.6e-17. It is absolute and does not grow with the size of the values.
constexpr double equalTolerance = 1e-9;
// Slack for <= and >= only; < and > compare exactly.
constexpr double orderTolerance = 1e-12;

// Has to agree with the branches in Cursor::function(), which does not consult this list.
constexpr std::array<std::string_view, 13> functionNames = {"sin", "cos",   "tan",   "asin", "acos", "atan", "sqrt",
                                                            "abs", "round", "floor", "ceil", "min",  "max"};

// The shortest text that reads back as the same number, always with a point or an exponent.
std::string numberText(double value) {
    // The shortest form of a double fits easily in 64 characters. to_chars writes no terminating
    // zero, so the string is built from the end pointer it returns.
    std::array<char, 64> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    std::string text(buffer.data(), result.ptr);
    // 5 becomes "5.0", while 0.25 and 1e+30 stay as they are. Without the finite check, "inf"
    // would turn into "inf.0".
    if (std::isfinite(value) && text.find_first_of(".e") == std::string::npos) text += ".0";
    return text;
}

} // namespace

// Used for error messages. A text comes back without its quotes, and a token of another kind gives
// an empty string.
std::string tokenText(const Token& token) {
    if (token.is<Token::Number>()) return numberText(token.get<Token::Number>().value);
    if (token.is<Token::Word>()) return token.get<Token::Word>().text;
    if (token.is<Token::Text>()) return token.get<Token::Text>().text;
    if (token.is<Token::Symbol>()) return token.get<Token::Symbol>().text;
    return {};
}

namespace {

// Counts one level of recursion for as long as it lives, and gives the level back on return or
// when an exception passes through. Level 200 is still accepted, level 201 throws.
struct Nesting {
    int& depth;
    Nesting(int& depth, int line) : depth(depth) {
        if (++depth > maxExpressionDepth) {
            // A constructor that throws gets no destructor call, so the count has to be undone
            // here by hand.
            --depth;
            throw ScriptError(line,
                              "This expression is nested more than " + std::to_string(maxExpressionDepth) + " deep.");
        }
    }
    ~Nesting() { --depth; }
    // A copy would lower the shared counter a second time.
    Nesting(const Nesting&) = delete;
};

} // namespace

bool isFunctionName(std::string_view word) {
    return std::find(functionNames.begin(), functionNames.end(), word) != functionNames.end();
}

std::string inQuotes(std::string_view text) { return "\u201C" + std::string(text) + "\u201D"; }

// The tokens are viewed, not copied, so they must outlive the cursor unless takeNaming() replaces
// them with its own list. The line number serves for errors once no token is left.
Cursor::Cursor(std::span<const Token> tokens, int line, Runner& runner) : runner(runner), line(line), tokens_(tokens) {}

bool Cursor::atWord(std::string_view word) const { return current() && current()->isWord(word); }
bool Cursor::atSymbol(std::string_view symbol) const { return current() && current()->isSymbol(symbol); }

// Moves on only when the word matches. A false result leaves the position untouched, which lets
// callers try one optional word after another.
bool Cursor::accept(std::string_view word) {
    if (!atWord(word)) return false;
    ++at_;
    return true;
}

bool Cursor::acceptSymbol(std::string_view symbol) {
    if (!atSymbol(symbol)) return false;
    ++at_;
    return true;
}

void Cursor::expect(std::string_view word) {
    if (!accept(word)) fail("Expected " + inQuotes(word) + found() + ".");
}

void Cursor::expectSymbol(std::string_view symbol) {
    if (!acceptSymbol(symbol)) fail("Expected " + inQuotes(symbol) + found() + ".");
}

std::optional<std::string> Cursor::word() {
    if (!current() || !current()->is<Token::Word>()) return std::nullopt;
    return tokens_[at_++].get<Token::Word>().text;
}

// Accepts a quoted text or a variable that holds one. On anything else, such as a variable holding
// a number, nothing is consumed and the caller can read it as an expression.
std::optional<std::string> Cursor::text() {
    const Token* t = current();
    if (!t) return std::nullopt;
    if (t->is<Token::Text>()) {
        ++at_;
        return t->get<Token::Text>().text;
    }
    if (t->is<Token::Word>())
        if (const Value* v = runner.variable(t->get<Token::Word>().text))
            if (const auto* s = std::get_if<std::string>(&v->value)) {
                ++at_;
                return *s;
            }
    return std::nullopt;
}

void Cursor::expectEnd() {
    if (!atEnd()) fail("Did not understand the rest of the line" + found() + ".");
}

std::string Cursor::found() const {
    const Token* t = current();
    if (!t) return " at the end of the line";
    if (t->is<Token::Number>()) return " but found " + tokenText(*t);
    return " but found " + inQuotes(tokenText(*t));
}

// Prefers the line of the token about to be read, and falls back to the cursor's own line at the
// end.
int Cursor::errorLine() const { return current() ? current()->line : line; }
void Cursor::fail(std::string message) const { throw ScriptError(errorLine(), std::move(message)); }
void Cursor::fail(int at, std::string message) const { throw ScriptError(at, std::move(message)); }

Value Cursor::value() {
    const std::size_t start = at_;
    // A text counts as the whole value only if the end, a comma or a closing parenthesis follows.
    // In size == "big", with size holding a text, the text is read first, "==" follows, and the
    // position is reset so that condition() reads the comparison.
    if (auto t = text(); t && (atEnd() || atSymbol(",") || atSymbol(")"))) return {std::move(*t)};
    at_ = start;
    return {condition()};
}

// The loosest level of the grammar. Below it come "and", "not", comparisons, sums, products,
// powers and single values, each level calling the next tighter one. Without "or" the number
// passes through unchanged, so 3 stays 3, while 3 or 0 gives 1.
double Cursor::condition() {
    const double first = conjunction();
    if (!atWord("or")) return first;
    bool any = first != 0;
    while (accept("or")) any = (conjunction() != 0) || any; // every operand is read and checked
    return any ? 1 : 0;
}

double Cursor::conjunction() {
    const double first = negation();
    if (!atWord("and")) return first;
    // In the loop the call stands left of &&, so later operands are still read when the result is
    // already false. Otherwise their tokens would be left over. 0 and 1/0 therefore still reports
    // the division.
    bool all = first != 0;
    while (accept("and")) all = (negation() != 0) && all;
    return all ? 1 : 0;
}

// Binds looser than a comparison: not 1 == 2 means not (1 == 2) and gives 1. Each "not" recurses,
// so each takes a nesting level.
double Cursor::negation() {
    if (!atWord("not")) return comparison();
    const Nesting nesting(depth_, errorLine());
    ++at_;
    return negation() == 0 ? 1 : 0;
}

// Tries a text comparison first, and rewinds to read numbers if no == or != follows the text. One
// comparison is read at most: in 1 < 2 < 3 the second "<" is left for the caller.
double Cursor::comparison() {
    const std::size_t start = at_;
    if (auto left = text()) {
        if (atSymbol("==") || atSymbol("!=")) {
            const bool equal = current()->isSymbol("==");
            ++at_;
            const auto right = text();
            if (!right) fail("Compare a text with a text in quotes" + found() + ".");
            // The inner result is matched against the wanted one: for "a" != "b" the texts differ,
            // so false == false gives 1.
            return (*left == *right) == equal ? 1 : 0;
        }
        at_ = start;
    }
    const double left = sum();
    static const std::array<std::string_view, 6> symbols = {"==", "!=", "<=", ">=", "<", ">"};
    for (std::string_view symbol : symbols) {
        if (!acceptSymbol(symbol)) continue;
        const double right = sum();
        bool holds = false;
        if (symbol == "==") holds = std::abs(left - right) < equalTolerance;
        if (symbol == "!=") holds = std::abs(left - right) >= equalTolerance;
        if (symbol == "<=") holds = !(left > right + orderTolerance);
        if (symbol == ">=") holds = !(left < right - orderTolerance);
        if (symbol == "<") holds = left < right;
        if (symbol == ">") holds = left > right;
        return holds ? 1 : 0;
    }
    return left;
}

// The loop groups from the left, so 10 - 3 - 2 is 5. Recursing on the right side would give 9.
double Cursor::sum() {
    double value = term();
    for (;;) {
        if (acceptSymbol("+"))
            value += term();
        else if (acceptSymbol("-"))
            value -= term();
        else
            return value;
    }
}

double Cursor::term() {
    double value = power();
    for (;;) {
        if (acceptSymbol("*")) {
            value *= power();
        } else if (atSymbol("/") || atSymbol("%")) {
            // The symbol is remembered before stepping past it, because both operators share the
            // zero check below.
            const bool divide = current()->isSymbol("/");
            ++at_;
            const double right = power();
            if (right == 0) fail("Division by zero.");
            // fmod keeps the sign of the left side, so -7 % 3 gives -1.
            value = divide ? value / right : std::fmod(value, right);
        } else {
            return value;
        }
    }
}

// A sign applies to the whole power after it, and powers group from the right: -2^2 is -4, 2^3^2
// is 2^9 = 512, and 2^-1 is 0.5. Parentheses and function arguments come back through here too, so
// this one guard also limits their depth.
double Cursor::power() {
    const Nesting nesting(depth_, errorLine());
    if (acceptSymbol("-")) return -power();
    if (acceptSymbol("+")) return power();
    const double base = primary();
    if (acceptSymbol("^")) return std::pow(base, power());
    return base;
}

double Cursor::primary() {
    const Token* t = current();
    // No token is left to take a line from, so the cursor's own line is given.
    if (!t) fail(line, "Expected a number at the end of the line.");
    if (t->is<Token::Number>()) {
        ++at_;
        return t->get<Token::Number>().value;
    }
    if (acceptSymbol("(")) {
        const double value = condition();
        expectSymbol(")");
        return value;
    }
    if (!t->is<Token::Word>()) fail("Expected a number" + found() + ".");
    const std::string& name = t->get<Token::Word>().text;
    // A word followed by "(" is a call, even if a variable has the same name. This is tested
    // before the constants and variables.
    if (at_ + 1 < tokens_.size() && tokens_[at_ + 1].isSymbol("(")) {
        at_ += 2;
        std::vector<double> arguments;
        // An empty list is let through, and function() reports the missing value under the
        // function's name.
        if (!acceptSymbol(")")) {
            do arguments.push_back(condition());
            while (acceptSymbol(","));
            expectSymbol(")");
        }
        return function(name, arguments);
    }
    // The constants come before the variable lookup, so a variable called "pi", "true" or "false"
    // is not read here.
    if (name == "pi") return ++at_, std::numbers::pi;
    if (name == "true") return ++at_, 1;
    if (name == "false") return ++at_, 0;
    // Here the variable wins: the project's fit setting is used only while the script has not set
    // "fit" itself.
    if (name == "fit" && !runner.variable(name)) return ++at_, runner.project.fitSettings().scriptValue();
    ++at_;
    return variableNumber(*t);
}

// The token has to be a word. Its own line goes into the errors because the caller has already
// stepped past it.
double Cursor::variableNumber(const Token& token) {
    const std::string& name = token.get<Token::Word>().text;
    const Value* v = runner.variable(name);
    // "inf" and "nan" are how numbers that are not finite print; they stand for no value.
    if (!v && (name == "inf" || name == "nan")) fail(token.line, "This value is not a finite number.");
    if (!v) fail(token.line, inQuotes(name) + " is not set. Set it first: " + name + " = 10");
    if (const double* number = std::get_if<double>(&v->value)) return *number;
    if (std::holds_alternative<Value::Step>(v->value)) fail(token.line, inQuotes(name) + " is a step, not a number.");
    if (std::holds_alternative<std::string>(v->value))
        fail(token.line, inQuotes(name) + " is a text, not a number. Compare it: " + name + " == \"\u2026\"");
    fail(token.line, inQuotes(name) + " is a smart object, not a number.");
}

double Cursor::function(const std::string& name, const std::vector<double>& arguments) {
    // Scripts give and get angles in degrees: sin(30) is 0.5 and asin(0.5) is 30.
    constexpr double degree = std::numbers::pi / 180;
    // Checks the count only once a name has matched, so an unknown name is reported as such
    // whatever its arguments.
    auto single = [&] {
        if (arguments.size() != 1) fail(name + " takes one value.");
        return arguments.front();
    };
    if (name == "min" || name == "max") {
        if (arguments.empty()) fail(name + " needs values.");
        return name == "min" ? *std::min_element(arguments.begin(), arguments.end())
                             : *std::max_element(arguments.begin(), arguments.end());
    }
    if (name == "sin") return std::sin(single() * degree);
    if (name == "cos") return std::cos(single() * degree);
    if (name == "tan") return std::tan(single() * degree);
    if (name == "asin") return std::asin(single()) / degree;
    if (name == "acos") return std::acos(single()) / degree;
    if (name == "atan") return std::atan(single()) / degree;
    // A negative argument gives NaN without an error here; number() and sumNumber() refuse it if
    // it is still the final result.
    if (name == "sqrt") return std::sqrt(single());
    if (name == "abs") return std::abs(single());
    if (name == "round") return std::round(single());
    if (name == "floor") return std::floor(single());
    if (name == "ceil") return std::ceil(single());
    fail(inQuotes(name) + " is not a function. Use sin, cos, tan, sqrt, abs, round, floor, ceil, min or max.");
}

double Cursor::finite(int at, double value) const {
    if (!std::isfinite(value)) fail(at, "This value is not a finite number.");
    return value;
}

double Cursor::number() {
    // Taken before reading, because afterwards the current token is the one behind the expression
    // and may carry another line.
    const int at = errorLine();
    return finite(at, condition());
}

// Stops before comparison symbols and the words "and" and "or", leaving them to the caller.
double Cursor::sumNumber() {
    const int at = errorLine();
    return finite(at, sum());
}

TolvaKernel::Vec2 Cursor::point() {
    expectSymbol("(");
    const double x = number();
    expectSymbol(",");
    const double y = number();
    expectSymbol(")");
    return {x, y};
}

TolvaKernel::Vec3 Cursor::triple() {
    const double x = number();
    expectSymbol(",");
    const double y = number();
    expectSymbol(",");
    return {x, y, number()};
}

TolvaKernel::Vec3 Cursor::point3D() {
    expectSymbol("(");
    const TolvaKernel::Vec3 p = triple();
    expectSymbol(")");
    return p;
}

double Cursor::rValue() {
    expect("r");
    return number();
}

int Cursor::wholeNumber(bool additive) {
    const double value = additive ? sum() : condition();
    // The range is tested before the cast, since converting a double that does not fit an int is
    // undefined behaviour. Negative numbers pass.
    if (!std::isfinite(value) || std::abs(value) > maxWholeNumber)
        fail(line, "Expected a whole number of a sensible size here.");
    // Fractions are rounded, not refused, with halves going away from zero: 2.5 gives 3 and -2.5
    // gives -3.
    return int(std::round(value));
}

PlaneRef Cursor::plane() {
    PlaneRef plane = PlaneRef::standard(StandardPlane::xy);
    if (accept("face")) {
        const FaceRef f = face();
        plane = PlaneRef::face(f.body, int(f.face));
    } else {
        const Token* t = current();
        const auto standard =
            t && t->is<Token::Word>() ? standardPlaneFromRaw(t->get<Token::Word>().text) : std::nullopt;
        if (!standard) fail("Expected a plane: xy, xz, yz or face N of a body.");
        // Stepped over only once the plane is known, so that the error above carries the line of
        // the offending token.
        ++at_;
        plane = PlaneRef::standard(*standard);
    }
    if (accept("offset")) {
        const double offset = number();
        // The offset applies to standard planes and face planes alike, so each alternative of the
        // variant needs an offset member.
        std::visit([&](auto& p) { p.offset = offset; }, plane.value);
    }
    return plane;
}

// Takes the naming words out of the whole line, wherever they stand, so that command readers do
// not meet them. If a word is repeated, the last one counts.
StepNaming Cursor::takeNaming() {
    StepNaming naming;
    std::vector<Token> kept;
    std::size_t position = at_;
    for (std::size_t i = 0; i < tokens_.size(); ++i) {
        const Token& t = tokens_[i];
        // Only a quoted text counts here, not a variable holding one. Without it "named" and "as"
        // stay in the line as ordinary words.
        const bool textFollows = i + 1 < tokens_.size() && tokens_[i + 1].is<Token::Text>();
        std::size_t taken = 0;
        if (t.isWord("named") && textFollows) {
            naming.name = tokens_[i + 1].get<Token::Text>().text;
            taken = 2;
        } else if (t.isWord("as") && textFollows) {
            naming.body = tokens_[i + 1].get<Token::Text>().text;
            taken = 2;
        } else if (t.isWord("suppressed")) {
            naming.suppressed = true;
            taken = 1;
        }
        if (taken == 0) {
            kept.push_back(t);
            continue;
        }
        // Removed tokens that lay before the cursor shift it back. With the cursor at 2 in named
        // "Lid" box, two tokens go and the position becomes 0, again at "box".
        if (i < at_) position -= std::min(taken, at_ - i);
        // The loop itself adds the last step.
        i += taken - 1;
    }
    // The old tokens are not read after this point. That matters on a second call, when the span
    // already views this same storage. The span has to be set again after the move.
    owned_ = std::move(kept);
    tokens_ = owned_;
    at_ = position;
    return naming;
}

// Without a mode word the caller's default stays, and at most one such word is read. "into" is
// independent of it, so a line may name a target body and keep the default mode.
std::pair<ResultMode, std::optional<UUID>> Cursor::resultMode(ResultMode mode) {
    static const std::pair<std::string_view, ResultMode> words[] = {{"new", ResultMode::newBody},
                                                                    {"join", ResultMode::join},
                                                                    {"cut", ResultMode::cut},
                                                                    {"intersect", ResultMode::intersect}};
    for (const auto& [word, m] : words)
        if (accept(word)) {
            mode = m;
            break;
        }
    std::optional<UUID> target;
    if (accept("into")) target = body();
    return {mode, target};
}

} // namespace TolvaCore::ScriptRun
