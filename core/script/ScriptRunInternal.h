#pragma once
// The state of one script run and the cursor on one statement's tokens that every reader of the
// language works on. Shared by the runner, the expression and reference readers, the sketch
// blocks and the command readers; nothing outside the script runner uses it.
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

#include "core/document/Project.h"
#include "core/script/ScriptGeometry.h"
#include "core/script/ScriptSyntax.h"

namespace TolvaCore::ScriptRun {

/// A named value of a run: a number, a step (its id, also its body's id), a text or a smart object.
struct Value {
    struct Step {
        UUID id;
    };
    struct Object {
        UUID id;
    };
    std::variant<double, Step, std::string, Object> value;
};

/// The naming words of a step line.
struct StepNaming {
    std::optional<std::string> name;
    /// The name of the body the step makes.
    std::optional<std::string> body;
    bool suppressed = false;
};

/// Every first word of a command line.
bool isCommandWord(std::string_view word);
/// The built-in functions of expressions.
bool isFunctionName(std::string_view word);
/// A token as a message quotes it; numbers in their shortest form with a point ("3.0").
std::string tokenText(const Token& token);
/// “text” between typographic quotes.
std::string inQuotes(std::string_view text);

/// The state of one run; one flat scope of variables.
class Runner {
public:
    explicit Runner(const Project* previous);

    const Project* previous;
    Project project;
    std::unordered_map<std::string, Value> variables;
    /// The defines run so far, by name; they point into the parsed script, which outlives the run.
    std::unordered_map<std::string, const Statement::Define*> functions;
    int callDepth = 0;
    ScriptGeometry geometry;
    std::vector<std::string> sourceLines;
    /// Per sketch step: the curves named with "as".
    std::map<UUID, std::map<std::string, UUID>> labels;
    int budget = 100000;

    /// Runs statements; `sketch` is the sketch whose block they stand in.
    void execute(const std::vector<Statement>& statements, const std::optional<UUID>& sketch);
    /// Appends a step and gives its id, reusing the id of the previous project's step of that name.
    UUID appendStep(FeatureOperation operation, const StepNaming& naming, int line);

    const Value* variable(std::string_view name) const;

private:
    /// The step names of `project`, and per default name the lowest number not yet known to be
    /// taken: names are only added during a run, so the next default name is found in steps.
    std::unordered_set<std::string> stepNames_;
    std::size_t namedSteps_ = 0; // how many of the project's steps `stepNames_` holds
    std::unordered_map<std::string, int> nextNumber_;
    std::string nextName(const std::string& base);

    void statement(const Statement& statement, const std::optional<UUID>& sketch);
    void repeat(const Statement::RepeatLoop& loop, const std::optional<UUID>& sketch);
    void object(const Statement::Object& object);
    void line(std::span<const Token> tokens);
    bool call(std::span<const Token> tokens, const std::optional<UUID>& sketch);
    void sketchBlock(const Statement::Sketch& block);
    void curve(std::span<const Token> tokens, const UUID& sketch);
    /// Reads one command line, appends its step and gives the step's id.
    UUID command(std::span<const Token> tokens);
};

/// The reading position in one statement's tokens. Every reader either consumes what it read or
/// throws a `ScriptError` on the line of the token it stopped at (the statement's line at the end).
class Cursor {
public:
    Cursor(std::span<const Token> tokens, int line, Runner& runner);
    Cursor(const Cursor&) = delete;
    Cursor& operator=(const Cursor&) = delete;

    Runner& runner;
    const int line;

    // Tokens.
    const Token* current() const { return at_ < tokens_.size() ? &tokens_[at_] : nullptr; }
    bool atEnd() const { return at_ >= tokens_.size(); }
    std::size_t position() const { return at_; }
    void rewind(std::size_t position) { at_ = position; }
    bool atWord(std::string_view word) const;
    bool atSymbol(std::string_view symbol) const;
    bool accept(std::string_view word);
    bool acceptSymbol(std::string_view symbol);
    void expect(std::string_view word);
    void expectSymbol(std::string_view symbol);
    std::optional<std::string> word();
    /// A quoted text or a word whose variable holds a text.
    std::optional<std::string> text();
    void expectEnd();
    /// How the next token reads in a message: " but found “x”", " at the end of the line".
    std::string found() const;
    /// The line of the next token, or the statement's line at the end.
    int errorLine() const;
    [[noreturn]] void fail(std::string message) const;
    [[noreturn]] void fail(int line, std::string message) const;

    // Values.
    /// A text when one stands alone before the end, "," or ")"; else a full expression.
    Value value();
    /// A full expression (or, and, not, comparisons, sums...).
    double condition();
    /// Terms joined by "+" and "-" only.
    double sum();
    /// A full expression that a step stores: it must be finite.
    double number();
    /// A sum that a step stores: it must be finite.
    double sumNumber();
    /// "(" number "," number ")".
    TolvaKernel::Vec2 point();
    /// number "," number "," number.
    TolvaKernel::Vec3 triple();
    /// "(" number "," number "," number ")".
    TolvaKernel::Vec3 point3D();
    /// "r" and a number.
    double rValue();
    /// A sum (additive) or full expression, finite, at most 1e9, rounded half away from zero.
    int wholeNumber(bool additive);
    PlaneRef plane();
    /// Takes "named" text, "as" text and "suppressed" out of the tokens wherever they stand.
    StepNaming takeNaming();
    /// new, join, cut or intersect (else `mode`), then "into" and a body.
    std::pair<ResultMode, std::optional<UUID>> resultMode(ResultMode mode);

    // References.
    UUID stepReference();
    UUID body();
    UUID sketch();
    UUID curve(const UUID& sketch);
    CurveRef path();
    std::vector<TolvaKernel::Vec2> points();
    Revolve::Axis axis(const std::optional<UUID>& own);
    /// N "of" B or a face word "of" B (after the word "face").
    FaceRef face();
    std::vector<int64_t> faces(const UUID& body);
    int namedFace(std::string_view word, const UUID& body);
    std::vector<int> edges(const UUID& body);
    /// A face or edge number counted from 1, as an index from 0.
    int index();
    std::pair<int, double> indexAt();
    /// "d" and a diameter (halved), or "r" and a radius.
    double radius();
    Fit fit();
    std::vector<UUID> bodies();
    /// A sketch name, when the next token is a word other than face, by, around and at.
    std::optional<UUID> optionalSketch();
    /// "at" and points, or none.
    std::vector<TolvaKernel::Vec2> profilePoints();
    /// Items "face" N "of" B, with optional commas between them.
    std::vector<FaceRef> faceRefs();

private:
    std::vector<Token> owned_;
    std::span<const Token> tokens_;
    std::size_t at_ = 0;
    int depth_ = 0;

    double conjunction();
    double negation();
    double comparison();
    double term();
    double power();
    double primary();
    double function(const std::string& name, const std::vector<double>& arguments);
    double variableNumber(const Token& token);
    double finite(int line, double value) const;
    void enter();
};

/// "on" and a plane, or "at" and a point when "(" follows it; false (nothing consumed) otherwise.
bool placementOption(Cursor& cursor, PlaneRef& plane, TolvaKernel::Vec2& position);
/// "base" V, "thickness" V [below, above or both; else `side`] or "surface"; false otherwise.
bool bodyModeOption(Cursor& cursor, SurfaceBodyMode& body, ThicknessSide side);

/// The readers of command lines: each reads the arguments after its command word and gives the
/// step's operation; the dispatcher checks the rest of the line and appends the step.
namespace Commands {
FeatureOperation extrude(Cursor& cursor);
FeatureOperation revolve(Cursor& cursor);
FeatureOperation box(Cursor& cursor);
FeatureOperation cylinder(Cursor& cursor);
FeatureOperation sphere(Cursor& cursor);
FeatureOperation torus(Cursor& cursor);
FeatureOperation coil(Cursor& cursor);
FeatureOperation fillet(Cursor& cursor);
FeatureOperation chamfer(Cursor& cursor);
FeatureOperation move(Cursor& cursor);
FeatureOperation pattern(Cursor& cursor);
FeatureOperation scale(Cursor& cursor);
FeatureOperation combine(Cursor& cursor);
FeatureOperation mirror(Cursor& cursor);
FeatureOperation shell(Cursor& cursor);
FeatureOperation offsetFace(Cursor& cursor);
FeatureOperation hole(Cursor& cursor);
FeatureOperation pipe(Cursor& cursor);
FeatureOperation sweep(Cursor& cursor);
FeatureOperation loft(Cursor& cursor);
FeatureOperation rib(Cursor& cursor);
FeatureOperation emboss(Cursor& cursor);
FeatureOperation mesh(Cursor& cursor);
FeatureOperation step(Cursor& cursor);
FeatureOperation data(Cursor& cursor);
FeatureOperation texture(Cursor& cursor);
FeatureOperation waves(Cursor& cursor);
FeatureOperation ears(Cursor& cursor);
FeatureOperation place(Cursor& cursor);
FeatureOperation split(Cursor& cursor);
FeatureOperation thread(Cursor& cursor);
FeatureOperation function(Cursor& cursor);
FeatureOperation flowLines(Cursor& cursor);
FeatureOperation gears(Cursor& cursor);
FeatureOperation map(Cursor& cursor);
} // namespace Commands

} // namespace TolvaCore::ScriptRun
