/*
 * Builds a project from a script by walking its parsed statements in order with one Runner, which
 * holds the growing project, a single flat set of variables and a statement budget. A statement
 * may run nested bodies through execute, and the id of the surrounding sketch travels down with
 * them to decide whether a plain line is a curve or a command. New steps go through appendStep,
 * which settles their ids against the previous project; carryOver runs last because it matches
 * bodies, parts and sketches by those ids. An error leaves as an exception, so the project is
 * handed out only after the last statement.
 */
#include "core/script/ScriptRunner.h"

#include "core/script/ScriptNames.h"
#include "core/script/ScriptRunInternal.h"
#include "kernel/core/Parallel.h"

#include <algorithm>
#include <cmath>

namespace TolvaCore {

namespace ScriptRun {

namespace {

// Counted afresh each time a repeat is entered, so nested repeats may multiply; their total work
// is bounded by the budget that the whole run shares.
constexpr int maxRepeatPasses = 10000;
constexpr int maxCallDepth = 12;
// A repeat reaches its end within this, so 0 to 1 step 0.1 makes 11 passes.
constexpr double repeatEndTolerance = 1e-9;

int firstLine(std::span<const Token> tokens) { return tokens.empty() ? 0 : tokens.front().line; }

// Leading blanks and tabs.
std::size_t indentation(const std::string& line) { return line.find_first_not_of(" \t"); }

} // namespace

Runner::Runner(const Project* previous) : previous(previous) {
    // Copied before the first statement and not in carryOver, so the fit is already in place while
    // the steps are being read.
    if (previous) project.fit = previous->fit;
}

// Gives the first free default name without claiming it; the name counts as taken once appendStep
// has stored the step. With "Box 1" and "Box 3" present, base "Box" gives "Box 2", and after that
// step is stored the next call gives "Box 4".
std::string Runner::nextName(const std::string& base) {
    // The counts differ when steps came in without appendStep, as when run copies a whole project
    // for adding. Only counts are compared, so this relies on no step being renamed or swapped
    // during a run.
    if (namedSteps_ != project.features.size()) {
        for (const Feature& f : project.features) stepNames_.insert(f.name);
        namedSteps_ = project.features.size();
    }
    // A reference into the map, so the search resumes at the number reached last time instead of
    // at 1.
    int& n = nextNumber_.try_emplace(base, 1).first->second;
    while (stepNames_.count(base + " " + std::to_string(n))) ++n;
    return base + " " + std::to_string(n);
}

// The pointer looks into the map: a later assignment to the name changes what it shows, and the
// erase at the end of a call can end it. Copy the value if it must outlast either, as call does.
const Value* Runner::variable(std::string_view name) const {
    auto it = variables.find(std::string(name));
    return it == variables.end() ? nullptr : &it->second;
}

void Runner::execute(const std::vector<Statement>& statements, const std::optional<UUID>& sketch) {
    for (const Statement& s : statements) {
        // A run on a worker stops here when the window no longer wants it; the statement budget
        // bounds loops, not the modelling that a statement asking for faces or edges does.
        TolvaKernel::checkCancelled();
        // Nested bodies draw on the same budget, so a repeat costs one for itself and one for each
        // statement of each pass.
        if (budget-- <= 0) throw ScriptError(s.line(), "The script runs too long (a loop that never ends?).");
        statement(s, sketch);
    }
}

void Runner::statement(const Statement& s, const std::optional<UUID>& sketch) {
    if (const auto* plain = std::get_if<Statement::Line>(&s.value)) {
        // Tried before curves and commands so that a define works both inside and outside a
        // sketch. False means the line was not a call, and it is then read again from its first
        // token.
        if (call(plain->tokens, sketch)) return;
        if (sketch)
            curve(plain->tokens, *sketch);
        else
            line(plain->tokens);
    } else if (const auto* block = std::get_if<Statement::Sketch>(&s.value)) {
        // The sketch id is passed through repeats, conditions and calls, so this also catches a
        // sketch block reached through a define called inside a sketch.
        if (sketch) throw ScriptError(block->line, "A sketch cannot be inside another sketch.");
        sketchBlock(*block);
    } else if (const auto* loop = std::get_if<Statement::RepeatLoop>(&s.value)) {
        repeat(*loop, sketch);
    } else if (const auto* condition = std::get_if<Statement::Condition>(&s.value)) {
        Cursor cursor(condition->test, condition->line, *this);
        const double test = cursor.condition();
        cursor.expectEnd();
        // Any value other than 0 takes the first branch. The branch has no scope of its own, so
        // variables set in it stay set afterwards.
        execute(test != 0 ? condition->then : condition->otherwise, sketch);
    } else if (const auto* define = std::get_if<Statement::Define>(&s.value)) {
        if (isCommandWord(define->name) || isFunctionName(define->name))
            throw ScriptError(define->line,
                              inQuotes(define->name) + " is already a command. Give the define another name.");
        // The name is known only once this statement has run, so a define must come before its
        // first call; a later define of the same name replaces it. Bodies look names up when
        // called, so one may use a define that follows it.
        functions[define->name] = define;
    } else if (const auto* block = std::get_if<Statement::Object>(&s.value)) {
        if (sketch) throw ScriptError(block->line, "An object cannot be inside a sketch.");
        object(*block);
    }
}

// The header is read once, before the first pass, so a body that changes a variable used in it
// does not move the end or the step.
void Runner::repeat(const Statement::RepeatLoop& loop, const std::optional<UUID>& sketch) {
    Cursor cursor(loop.header, loop.line, *this);
    cursor.expect("from");
    const double from = cursor.condition();
    cursor.expect("to");
    const double to = cursor.condition();
    // Without "step" the direction follows the bounds: 5 to 1 counts 5, 4, 3, 2, 1. A given step
    // that points away from the end, such as 1 to 5 step -1, makes no pass.
    double step = to >= from ? 1 : -1;
    if (cursor.accept("step")) step = cursor.condition();
    cursor.expectEnd();
    if (step == 0) throw ScriptError(loop.line, "The step of a repeat cannot be 0.");
    auto goesOn = [&](double v) { return step > 0 ? !(v > to + repeatEndTolerance) : !(v < to - repeatEndTolerance); };
    // A step that is not a number leaves the end unreachable; the pass limit stops it.
    int passes = 0;
    for (double v = from; goesOn(v); v += step) {
        if (++passes > maxRepeatPasses) throw ScriptError(loop.line, "This repeat goes round more than 10 000 times.");
        TolvaKernel::checkCancelled(); // a pass may hold no statement
        // Set from the counter on each pass, so assigning to it in the body does not change the
        // number of passes. It keeps its last value after the loop.
        variables[loop.variable] = {v};
        execute(loop.body, sketch);
    }
}

// Keeps the block's text as written, taken from the source lines and not from tokens, less the
// indentation its lines share.
void Runner::object(const Statement::Object& block) {
    std::vector<std::string> lines;
    for (int n = block.firstLine; n < block.endLine && n <= int(sourceLines.size()); ++n)
        lines.push_back(sourceLines[std::size_t(n - 1)]);
    std::size_t common = std::string::npos;
    for (const std::string& l : lines)
        if (indentation(l) != std::string::npos) common = std::min(common, indentation(l));
    if (common == std::string::npos) common = 0;
    std::string source;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& l = lines[i];
        if (i > 0) source += '\n';
        // With lines indented by 4 and 6, 4 is cut and 2 remain. A blank line may be shorter than
        // the common indentation, and its size then limits the cut, as substr throws when it
        // starts past the end.
        source += l.substr(std::min({common, indentation(l), l.size()}));
    }
    const std::string title = block.title.value_or(block.name);
    auto idOf = [&](const Project& p) -> std::optional<UUID> {
        for (const SmartObject& o : p.objects())
            if (o.name == title) return o.id;
        return std::nullopt;
    };
    // The previous project is asked first so that a re-run keeps the object's id. Two blocks of
    // one title share an id, and the later one replaces the earlier.
    std::optional<UUID> id = previous ? idOf(*previous) : std::nullopt;
    if (!id) id = idOf(project);
    if (!id) id = UUID::random();
    std::vector<SmartObject> objects = project.objects();
    std::erase_if(objects, [&](const SmartObject& o) { return o.id == *id; });
    objects.push_back({*id, title, std::move(source)});
    project.setObjects(std::move(objects));
    variables[block.name] = {Value::Object{*id}};
}

void Runner::line(std::span<const Token> tokens) {
    if (tokens.size() > 2 && tokens[0].is<Token::Word>() && tokens[1].isSymbol("=")) {
        const std::string& name = tokens[0].get<Token::Word>().text;
        const std::span<const Token> right = tokens.subspan(2);
        // A command word after "=" makes the name stand for the new step; anything else is read as
        // a value.
        if (right[0].is<Token::Word>() && isCommandWord(right[0].get<Token::Word>().text)) {
            const UUID id = command(right);
            variables[name] = {Value::Step{id}};
            return;
        }
        Cursor cursor(right, firstLine(tokens), *this);
        // Read to the end before the name is assigned, so "x = x + 1" still sees the old x.
        Value value = cursor.value();
        cursor.expectEnd();
        variables[name] = std::move(value);
        return;
    }
    command(tokens);
}

bool Runner::call(std::span<const Token> tokens, const std::optional<UUID>& sketch) {
    if (tokens.size() <= 2 || !tokens[0].is<Token::Word>() || !tokens[1].isSymbol("(")) return false;
    const std::string& name = tokens[0].get<Token::Word>().text;
    const auto found = functions.find(name);
    if (found == functions.end()) return false;
    const Statement::Define& function = *found->second;
    const int at = tokens[0].line;
    Cursor cursor(tokens.subspan(2), at, *this);
    std::vector<Value> arguments;
    if (!cursor.acceptSymbol(")")) {
        do arguments.push_back(cursor.value());
        while (cursor.acceptSymbol(","));
        cursor.expectSymbol(")");
    }
    cursor.expectEnd();
    const std::size_t n = function.parameters.size();
    if (arguments.size() != n) {
        std::string list;
        for (const std::string& p : function.parameters) list += (list.empty() ? "" : ", ") + p;
        throw ScriptError(at, name + " takes " + std::to_string(n) + " value" + (n == 1 ? "" : "s") + ": " + name +
                                  "(" + list + ")");
    }
    if (callDepth + 1 > maxCallDepth)
        throw ScriptError(at, name + " calls defines more than " + std::to_string(maxCallDepth) +
                                  " deep (or calls itself).");
    // Parameters live in the flat scope, so the values they hide are copied here and put back
    // after the body. All arguments were read before the first is assigned, so passing (b, a) to
    // parameters (a, b) swaps them. Other variables that the body sets stay set.
    std::vector<std::optional<Value>> saved;
    for (std::size_t i = 0; i < n; ++i) {
        const Value* old = variable(function.parameters[i]);
        saved.push_back(old ? std::optional<Value>(*old) : std::nullopt);
        variables[function.parameters[i]] = std::move(arguments[i]);
    }
    ++callDepth;
    auto restore = [&] {
        --callDepth;
        for (std::size_t i = 0; i < n; ++i) {
            if (saved[i])
                variables[function.parameters[i]] = std::move(*saved[i]);
            else
                variables.erase(function.parameters[i]);
        }
    };
    try {
        execute(function.body, sketch);
    } catch (...) {
        // Undoes the depth and the parameters on any exception, a cancellation included, then
        // passes it on.
        restore();
        throw;
    }
    restore();
    return true;
}

UUID Runner::appendStep(FeatureOperation operation, const StepNaming& naming, int line) {
    const std::string name = naming.name ? *naming.name : nextName(operation.displayName());
    UUID id = UUID::random();
    if (previous) {
        // Re-running a script over its own result keeps its steps' ids, and with them body colours.
        const auto same = std::find_if(previous->features.begin(), previous->features.end(),
                                       [&](const Feature& f) { return f.name == name; });
        // The id is reused only for a step of the same kind whose id is still free, so a second
        // step of the same name gets a new one. When adding, the previous steps are already in the
        // project and new steps get fresh ids.
        if (same != previous->features.end() && same->operation.kind() == operation.kind() && !project[same->id])
            id = same->id;
    }
    project.insert(Feature{id, name, naming.suppressed, std::move(operation), std::nullopt});
    // Adds the name only if the set was complete before this insert; otherwise the counts stay
    // different and nextName refills it.
    if (namedSteps_ + 1 == project.features.size()) {
        stepNames_.insert(name);
        ++namedSteps_;
    }
    if (naming.body) {
        // A body has the id of its step, so its entry can be looked up only after the insert.
        const auto body = project.bodies.find(id);
        if (body == project.bodies.end())
            throw ScriptError(line, "\u201Cas\u201D names a body, but this step makes no new body.");
        body->second.name = *naming.body;
    }
    return id;
}

} // namespace ScriptRun

namespace {

// Entry n - 1 is line n, which object relies on. Text after the last line feed counts as a line
// even when empty, so "a\n" gives two.
std::vector<std::string> sourceLines(std::string_view script) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = script.find('\n', start);
        std::string_view l = script.substr(start, end == std::string_view::npos ? end : end - start);
        if (!l.empty() && l.back() == '\r') l.remove_suffix(1); // CR LF ends a line like a line feed
        lines.emplace_back(l);
        if (end == std::string_view::npos) return lines;
        start = end + 1;
    }
}

// What a script that replaces `previous` keeps of it: body colours and settings, the library
// parts whose steps are all still there, the sketches' visibility, and the package's attachments
// it could not read, which stay the package's.
void carryOver(const Project& previous, Project& project) {
    project.unreadableAttachments = previous.unreadableAttachments;
    for (auto& [id, info] : project.bodies)
        if (auto old = previous.bodies.find(id); old != previous.bodies.end()) {
            info.color = old->second.color;
            info.hidden = old->second.hidden;
            info.filament = old->second.filament;
        }
    std::vector<LibraryInstance> parts = previous.libraryParts();
    std::erase_if(parts, [&](const LibraryInstance& part) {
        // A part that lost even one step is dropped whole.
        return !std::all_of(part.steps.begin(), part.steps.end(), [&](const UUID& s) { return project[s]; });
    });
    project.setLibraryParts(std::move(parts));
    if (previous.sketchVisibility) {
        std::map<UUID, bool> shown;
        for (const auto& [id, visible] : *previous.sketchVisibility)
            if (project[id]) shown[id] = visible;
        if (!shown.empty()) project.sketchVisibility = std::move(shown);
    }
}

} // namespace

Project ScriptRunner::run(std::string_view script, const Project* previous, bool adding) {
    ScriptRun::Runner runner(previous);
    if (adding && previous) {
        runner.project = *previous;
        const auto names = ScriptNames::variableNames(*previous);
        for (const Feature& f : previous->features) runner.variables[names.at(f.id)] = {ScriptRun::Value::Step{f.id}};
    }
    runner.sourceLines = sourceLines(script);
    // Must stay alive while execute runs, since the defines are kept as pointers into it. The
    // whole script is parsed first, so a syntax error stops it before any step is made.
    const std::vector<Statement> statements = parseStatements(tokenize(script));
    runner.execute(statements, std::nullopt);
    // Not needed when adding, where the run began with a full copy of the previous project.
    if (!adding && previous) carryOver(*previous, runner.project);
    return std::move(runner.project);
}

} // namespace TolvaCore
