#pragma once
// The lexical and block structure of the script language: a script text becomes tokens, the tokens
// a tree of statements. Nothing here knows what a command means.
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace TolvaCore {

/// The one error of everything that reads or runs a script: a sentence about a 1-based line.
/// `what()` is the text shown to the user, "Line 3: A circle needs a size above 0.".
struct ScriptError : std::runtime_error {
    ScriptError(int line, std::string message);

    int line = 0;
    std::string message;

    std::string errorDescription() const { return what(); }
    friend bool operator==(const ScriptError& a, const ScriptError& b) {
        return a.line == b.line && a.message == b.message;
    }
};

/// One lexical unit of a script with the line it was read on.
struct Token {
    struct Number {
        double value = 0;
        friend bool operator==(const Number&, const Number&) = default;
    };
    struct Word {
        std::string text;
        friend bool operator==(const Word&, const Word&) = default;
    };
    struct Text {
        std::string text;
        friend bool operator==(const Text&, const Text&) = default;
    };
    struct Symbol {
        std::string text;
        friend bool operator==(const Symbol&, const Symbol&) = default;
    };
    struct Newline {
        friend bool operator==(const Newline&, const Newline&) = default;
    };
    struct End {
        friend bool operator==(const End&, const End&) = default;
    };
    using Kind = std::variant<Number, Word, Text, Symbol, Newline, End>;

    Kind kind;
    int line = 1;

    template <class T>
    bool is() const {
        return std::holds_alternative<T>(kind);
    }
    template <class T>
    const T& get() const {
        return std::get<T>(kind);
    }
    /// A word whose text is `text`.
    bool isWord(std::string_view text) const;
    /// A symbol whose text is `text`.
    bool isSymbol(std::string_view text) const;

    friend bool operator==(const Token&, const Token&) = default;
};

/// One parsed statement: an ordinary line, or a block owning the statements of its body.
struct Statement {
    struct Line {
        std::vector<Token> tokens;
        friend bool operator==(const Line&, const Line&) = default;
    };
    struct Sketch {
        std::optional<std::string> name;
        std::vector<Token> header; // the tokens after the word "sketch"
        std::vector<Statement> body;
        int line = 0;
        friend bool operator==(const Sketch&, const Sketch&) = default;
    };
    struct RepeatLoop {
        std::string variable;
        std::vector<Token> header; // from "from" on
        std::vector<Statement> body;
        int line = 0;
        friend bool operator==(const RepeatLoop&, const RepeatLoop&) = default;
    };
    struct Condition {
        std::vector<Token> test;
        std::vector<Statement> then;
        std::vector<Statement> otherwise;
        int line = 0;
        friend bool operator==(const Condition&, const Condition&) = default;
    };
    struct Define {
        std::string name;
        std::vector<std::string> parameters;
        std::vector<Statement> body;
        int line = 0;
        friend bool operator==(const Define&, const Define&) = default;
    };
    /// The body is kept as source lines (firstLine to endLine - 1), not as statements.
    struct Object {
        std::string name;
        std::optional<std::string> title;
        int firstLine = 0;
        int endLine = 0;
        int line = 0;
        friend bool operator==(const Object&, const Object&) = default;
    };
    std::variant<Line, Sketch, RepeatLoop, Condition, Define, Object> value;

    template <class T>
    bool is() const {
        return std::holds_alternative<T>(value);
    }
    template <class T>
    const T& get() const {
        return std::get<T>(value);
    }
    /// The line of the statement: its opening line, or a plain line's first token (0 without tokens).
    int line() const;

    friend bool operator==(const Statement&, const Statement&) = default;
};

/// The tokens of `text`, ending with a newline (unless the script is empty) and `end`.
/// Throws `ScriptError`.
std::vector<Token> tokenize(std::string_view text);

/// The statements of tokens from `tokenize`. Throws `ScriptError`.
std::vector<Statement> parseStatements(const std::vector<Token>& tokens);

/// Deepest nesting of blocks a script may have, so that no script can exhaust the stack.
constexpr int maxScriptBlockDepth = 200;

} // namespace TolvaCore
