/*
 * Parses a formula into a tree of constant nodes and evaluates it for a list of values. The parser
 * descends by precedence from sum() through product() and power() to primary(), which climbs back
 * to sum() for parentheses and arguments. A variable is resolved to its index while parsing, so
 * values must later come in the order of the names given to parse(); a function keeps its name and
 * is looked up at evaluation. Bad text ends in Formula::Failure, whereas evaluation lets NaN and
 * infinity through for the caller to test.
 */
#include "core/formula/Formula.h"

#include "core/formula/Fractals.h"
#include "core/foundation/CNumber.h"
#include "core/foundation/Unicode.h"
#include "kernel/core/Basics.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace TolvaCore {

namespace {

constexpr double pi = 3.141592653589793;
constexpr double euler = 2.718281828459045;
// Bounds the work that a single fractal call in a formula can ask for.
constexpr int maxFractalIterations = 1000;

struct FunctionEntry {
    std::string_view name;
    int arity; // negative: at least -arity
};

// A name added here also needs a branch in applyFunction(); without one it would parse and then
// evaluate to NaN.
constexpr FunctionEntry functionTable[] = {
    {"sin", 1},  {"cos", 1},   {"tan", 1},   {"asin", 1},  {"acos", 1},       {"atan", 1},       {"atan2", 2},
    {"sinh", 1}, {"cosh", 1},  {"tanh", 1},  {"sqrt", 1},  {"abs", 1},        {"exp", 1},        {"ln", 1},
    {"log", 1},  {"log10", 1}, {"min", -2},  {"max", -2},  {"floor", 1},      {"ceil", 1},       {"round", 1},
    {"sign", 1}, {"pow", 2},   {"hypot", 2}, {"clamp", 3}, {"mandelbrot", 3}, {"mandelbulb", 5}, {"julia", 8}};

const FunctionEntry* findFunction(std::string_view name) {
    for (const auto& entry : functionTable)
        if (entry.name == name) return &entry;
    return nullptr;
}

using Unicode::Grapheme;
using Unicode::graphemes;
using Unicode::isLetter;
using Unicode::isNumeric;
using Unicode::isWhite;

// A NUL typed into the text would cut the sentence short wherever it is read as a C string.
std::string quoted(std::string_view s) {
    std::string out = "\u201C";
    for (const char c : s) out += c == '\0' ? std::string("\uFFFD") : std::string(1, c);
    return out + "\u201D";
}

using Node = Formula::Node;
using NodeRef = Formula::NodeRef;

NodeRef make(Node::Number n) { return std::make_shared<const Node>(Node{n}); }

class Parser {
public:
    // The names are held by reference, so the list must outlive the parser.
    Parser(std::string_view text, const std::vector<std::string>& variables)
        : chars_(graphemes(text)), variables_(variables) {}

    NodeRef formula() {
        NodeRef root = sum();
        skipWhite();
        // A complete sum may end before the text does: in "2 3" the 2 is parsed and the 3 is
        // reported here.
        if (pos_ < chars_.size()) fail("Did not understand " + quoted(rest()) + ".");
        return root;
    }

private:
    [[noreturn]] static void fail(const std::string& message) { throw Formula::Failure(message); }

    // Counts one level of nesting for as long as it lives, so a file cannot recurse without bound.
    struct Level {
        // A constructor that throws gets no destructor call, so the depth stays raised then, which
        // does not matter because the failure ends the parse.
        explicit Level(int& depth) : depth_(depth) {
            if (++depth_ > Formula::maxDepth) fail("The formula is nested too deeply.");
        }
        ~Level() { --depth_; }
        int& depth_;
    };

    void skipWhite() {
        while (pos_ < chars_.size() && isWhite(chars_[pos_].first)) ++pos_;
    }
    bool atEnd() const { return pos_ >= chars_.size(); }
    const std::string& peek() const { return chars_[pos_].text; }
    // After white space: whether the next character is one of `options` (taken when it is).
    bool take(std::initializer_list<std::string_view> options) {
        skipWhite();
        if (atEnd()) return false;
        if (std::find(options.begin(), options.end(), peek()) == options.end()) return false;
        ++pos_;
        return true;
    }
    std::string rest() const {
        std::string s;
        for (size_t i = pos_; i < chars_.size(); ++i) s += chars_[i].text;
        return s;
    }

    // The loop groups from the left, so 8 - 3 - 2 is (8 - 3) - 2 = 3. Recursing on the right side
    // instead would give 7.
    NodeRef sum() {
        NodeRef left = product();
        for (;;) {
            skipWhite();
            if (take({"+"}))
                left = binary('+', left, product());
            else if (take({"-", "\u2212"}))
                left = binary('-', left, product());
            else
                return left;
        }
    }

    // There is no implied multiplication: in "2x" the x is left over, and formula() refuses it.
    NodeRef product() {
        NodeRef left = power();
        for (;;) {
            if (take({"*", "\u00B7", "\u00D7"}))
                left = binary('*', left, power());
            else if (take({"/", "\u00F7"}))
                left = binary('/', left, power());
            else
                return left;
        }
    }

    // Every way into deeper nesting (parentheses, signs, powers, arguments) passes here.
    NodeRef power() {
        Level level(depth_);
        NodeRef base = signedOperand();
        // The exponent is a power again, so the operator groups from the right: 2^3^2 is 2^9 =
        // 512. It may also carry a sign, as in 2^-1.
        if (take({"^"})) return binary('^', base, power());
        return base;
    }

    NodeRef signedOperand() {
        // The minus covers the whole power behind it, so -2^2 is -(2^2) = -4, not 4.
        if (take({"-", "\u2212"})) return std::make_shared<const Node>(Node{Node::Unary{'-', power()}});
        if (take({"+"})) return primary();
        return primary();
    }

    NodeRef primary() {
        skipWhite();
        if (atEnd()) fail("The formula ends too early.");
        const Grapheme& g = chars_[pos_];
        if (g.text == "(") {
            ++pos_;
            NodeRef inner = sum();
            // sum() stops at the first character it cannot use, so a missing parenthesis shows up
            // here.
            if (!take({")"})) fail("A \u201C)\u201D is missing.");
            return inner;
        }
        if (g.text == "\u03C0") {
            ++pos_;
            return make({pi});
        }
        if (isNumeric(g.first) || g.text == ".") return number();
        if (isLetter(g.first) || g.text == "_") return name();
        fail("Did not understand " + quoted(g.text) + ".");
    }

    bool numericAt(size_t i) const { return i < chars_.size() && isNumeric(chars_[i].first); }

    NodeRef number() {
        std::string text;
        while (pos_ < chars_.size() && (isNumeric(chars_[pos_].first) || peek() == ".")) text += chars_[pos_++].text;
        // The e is taken only if a digit follows, directly or after a sign, since e is also a
        // constant. "2e-3" is read as 0.002, while "2e" ends the number at 2 and leaves the e to
        // the caller.
        if (pos_ < chars_.size() && (peek() == "e" || peek() == "E")) {
            const bool signedExponent =
                pos_ + 1 < chars_.size() && (chars_[pos_ + 1].text == "+" || chars_[pos_ + 1].text == "-");
            if (numericAt(pos_ + 1) || (signedExponent && numericAt(pos_ + 2))) {
                text += "e";
                ++pos_;
                if (signedExponent) text += chars_[pos_++].text;
                while (numericAt(pos_)) text += chars_[pos_++].text;
            }
        }
        // A literal that overflows to infinity is refused; evaluation may still make infinities.
        const std::optional<double> value =
            text.front() == '+' || text.front() == '-' ? std::nullopt : readCNumber(text);
        if (!value || !std::isfinite(*value)) fail(quoted(text) + " is not a number.");
        return make({*value});
    }

    NodeRef name() {
        std::string text = chars_[pos_++].text;
        while (pos_ < chars_.size() && (isLetter(chars_[pos_].first) || isNumeric(chars_[pos_].first) || peek() == "_"))
            text += chars_[pos_++].text;
        skipWhite();
        // A parenthesis, even after white space, makes the name a function. A parameter may
        // therefore share a function's name and is still found when no parenthesis follows.
        if (!atEnd() && peek() == "(") return call(text);
        // The given names come before the constants, so a parameter called e hides Euler's number;
        // among equal names the first wins.
        for (size_t i = 0; i < variables_.size(); ++i)
            if (variables_[i] == text) return std::make_shared<const Node>(Node{Node::Variable{int(i)}});
        if (text == "pi") return make({pi});
        if (text == "e") return make({euler});
        std::string list;
        for (const auto& v : variables_) list += v + ", ";
        fail(quoted(text) + " is not known. Use " + list + "pi, e or a parameter.");
    }

    NodeRef call(const std::string& name) {
        const FunctionEntry* entry = findFunction(name);
        if (!entry) fail("There is no function " + quoted(name) + ".");
        ++pos_; // "("
        std::vector<NodeRef> arguments;
        // An empty argument list is let through here, so that "sin()" is refused with the sentence
        // about the number of values.
        if (!take({")"})) {
            arguments.push_back(sum());
            while (take({","})) arguments.push_back(sum());
            if (!take({")"})) fail("A \u201C)\u201D is missing after " + name + "(\u2026).");
        }
        const int count = int(arguments.size());
        if (entry->arity > 0 && count != entry->arity)
            fail(name + " takes " + std::to_string(entry->arity) + " value" + (entry->arity == 1 ? "" : "s") + ".");
        // For min and max the entry is -2: one argument is refused, two or more are accepted.
        if (entry->arity < 0 && count < -entry->arity)
            fail(name + " takes at least " + std::to_string(-entry->arity) + " values.");
        return std::make_shared<const Node>(Node{Node::Call{name, std::move(arguments)}});
    }

    static NodeRef binary(char op, NodeRef left, NodeRef right) {
        return std::make_shared<const Node>(Node{Node::Binary{op, std::move(left), std::move(right)}});
    }

    std::vector<Grapheme> chars_;
    const std::vector<std::string>& variables_;
    size_t pos_ = 0;
    int depth_ = 0;
};

// Fractions are cut off and the result is kept from 1 to 1000: 12.9 gives 12, and 5000 gives 1000.
int fractalCount(double n) {
    return int(TolvaKernel::boundedInt(n, 1, maxFractalIterations, TolvaKernel::RoundingRule::towardZero));
}

// Reads its arguments without checking how many there are; call() has already compared the count
// with the table.
double applyFunction(std::string_view name, const std::vector<double>& a) {
    if (name == "sin") return std::sin(a[0]);
    if (name == "cos") return std::cos(a[0]);
    if (name == "tan") return std::tan(a[0]);
    if (name == "asin") return std::asin(a[0]);
    if (name == "acos") return std::acos(a[0]);
    if (name == "atan") return std::atan(a[0]);
    if (name == "atan2") return std::atan2(a[0], a[1]);
    if (name == "sinh") return std::sinh(a[0]);
    if (name == "cosh") return std::cosh(a[0]);
    if (name == "tanh") return std::tanh(a[0]);
    if (name == "sqrt") return std::sqrt(a[0]);
    if (name == "abs") return std::fabs(a[0]);
    if (name == "exp") return std::exp(a[0]);
    if (name == "ln" || name == "log") return std::log(a[0]);
    if (name == "log10") return std::log10(a[0]);
    if (name == "min" || name == "max") {
        double v = a[0];
        // Comparisons with NaN are false, so a NaN in first place stays and a later one is passed
        // over: min(NaN, 1) is NaN, min(1, NaN) is 1.
        for (size_t i = 1; i < a.size(); ++i)
            if (name == "min" ? a[i] < v : a[i] > v) v = a[i];
        return v;
    }
    if (name == "floor") return std::floor(a[0]);
    if (name == "ceil") return std::ceil(a[0]);
    if (name == "round") return std::round(a[0]);
    // NaN fails both comparisons and gives 0.
    if (name == "sign") return a[0] > 0 ? 1.0 : (a[0] < 0 ? -1.0 : 0.0);
    if (name == "pow") return std::pow(a[0], a[1]);
    if (name == "hypot") return std::hypot(a[0], a[1]);
    if (name == "clamp") {
        // The lower bound is applied first, so the upper one wins if they are swapped: clamp(5, 8,
        // 3) rises to 8 and ends at 3. A NaN value passes through.
        double v = a[0] <= a[1] ? a[1] : a[0];
        return a[2] < v ? a[2] : v;
    }
    if (name == "mandelbrot") return Fractals::mandelbrot(a[0], a[1], fractalCount(a[2]));
    if (name == "mandelbulb") return Fractals::mandelbulb(a[0], a[1], a[2], a[3], fractalCount(a[4]));
    if (name == "julia") return Fractals::julia(a[0], a[1], a[2], {a[3], a[4], a[5], a[6]}, fractalCount(a[7]));
    return std::nan("");
}

} // namespace

double Formula::Node::evaluate(std::span<const double> values) const {
    return std::visit(
        [&](const auto& n) -> double {
            using T = std::decay_t<decltype(n)>;
            if constexpr (std::is_same_v<T, Number>)
                return n.value;
            else if constexpr (std::is_same_v<T, Variable>)
                return size_t(n.index) < values.size() ? values[size_t(n.index)] : std::nan("");
            else if constexpr (std::is_same_v<T, Unary>)
                return -n.operand->evaluate(values);
            else if constexpr (std::is_same_v<T, Binary>) {
                // Both sides are evaluated whatever the operator. Dividing by zero gives an
                // infinity or NaN rather than an error.
                const double l = n.left->evaluate(values), r = n.right->evaluate(values);
                switch (n.op) {
                case '+': return l + r;
                case '-': return l - r;
                case '*': return l * r;
                case '/': return l / r;
                // This is the power, the one other operator the parser makes. A negative base with
                // a fractional exponent gives NaN, as in (-8)^0.5.
                default: return std::pow(l, r);
                }
            } else {
                std::vector<double> arguments;
                arguments.reserve(n.arguments.size());
                // Arguments are worked out afresh, into a new vector, for each evaluation of the
                // call.
                for (const auto& a : n.arguments) arguments.push_back(a->evaluate(values));
                return applyFunction(n.name, arguments);
            }
        },
        value);
}

Formula Formula::parse(std::string_view text, std::vector<std::string> variables) {
    // The parser reads the names through a reference, so the tree must be finished before the list
    // is moved into the result.
    NodeRef root = Parser(text, variables).formula();
    return Formula(std::move(root), std::move(variables));
}

} // namespace TolvaCore
