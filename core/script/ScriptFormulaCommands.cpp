// The function and flow-lines commands: bodies from formulas kept as text, with named parameters.
#include "core/script/ScriptRunInternal.h"

#include <algorithm>
#include <cmath>

namespace TolvaCore::ScriptRun {

namespace {

// "with" name value ["from" lo "to" hi], ...: a parameter without bounds takes those of the same
// parameter of the preset of the same name, else a span around its value.
void parameters(Cursor& c, std::vector<FunctionBody::Parameter>& into,
                const std::vector<FunctionBody::Parameter>* preset) {
    // Reads at least one parameter and one more after each comma. Entries are only appended, so a
    // second "with" in the same command adds to the list, and a repeated name gives a second
    // entry.
    do {
        const auto name = c.word();
        if (!name) c.fail("Expected a parameter's name after \u201cwith\u201d.");
        // The value is read inside the braces, after the name was taken. The two zeros are
        // placeholders, overwritten by the span right below.
        FunctionBody::Parameter p{*name, c.number(), 0, 0};
        // Twice the value's size, but at least 2, so that a value of 0 still gets a range. A value
        // of 3 runs from -3 to 9, and 0.5 runs from -1.5 to 2.5.
        const double span = 2 * std::max(std::abs(p.value), 1.0);
        p.min = p.value - span;
        p.max = p.value + span;
        if (c.accept("from")) {
            p.min = c.number();
            c.expect("to");
            p.max = c.number();
        } else if (preset) {
            // A preset without a parameter of this name changes nothing, and the span around the
            // value stays.
            const auto same = std::find_if(preset->begin(), preset->end(),
                                           [&](const FunctionBody::Parameter& q) { return q.name == p.name; });
            if (same != preset->end()) std::tie(p.min, p.max) = std::pair(same->min, same->max);
        }
        into.push_back(std::move(p));
    } while (c.acceptSymbol(","));
}

// Tries the side words in table order and takes the first that matches. An empty result means no
// side was written, and the caller then picks its own default.
std::optional<ThicknessSide> side(Cursor& c) {
    for (const auto& [side, word] : thicknessSideWords)
        if (c.accept(word)) return side;
    return std::nullopt;
}

} // namespace

// Reads at most one option and returns whether it did, so an option loop can call it again until
// it returns false. Only the argument belonging to the option read is changed.
bool placementOption(Cursor& c, PlaneRef& plane, TolvaKernel::Vec2& position) {
    if (c.accept("on")) {
        plane = c.plane();
        return true;
    }
    // "at" counts as a position only with a bracket after it. Otherwise the cursor goes back to
    // before "at", leaving the word for whatever reads next.
    const std::size_t start = c.position();
    if (c.accept("at")) {
        if (c.atSymbol("(")) {
            position = c.point();
            return true;
        }
        c.rewind(start);
    }
    return false;
}

// Works like placementOption: one option per call, and false leaves the body mode as it was. The
// side passed in applies only when "thickness" has no side word after its number.
bool bodyModeOption(Cursor& c, SurfaceBodyMode& body, ThicknessSide side) {
    if (c.accept("base"))
        body = {SurfaceBodyMode::Solid{c.number()}};
    else if (c.accept("thickness")) {
        const double thickness = c.number();
        // The function needs its namespace here because the parameter named side hides it.
        body = {SurfaceBodyMode::Thickness{thickness, ScriptRun::side(c).value_or(side)}};
    } else if (c.accept("surface"))
        body = {SurfaceBodyMode::Surface{}};
    else
        return false;
    return true;
}

namespace Commands {

// Name, kind, formulas and ranges come in this fixed order. The options after them may come in any
// order, and the result mode is read last.
FeatureOperation function(Cursor& c) {
    auto name = c.text();
    if (!name) c.fail("Write the function's name in quotes: function \"Waves\" z \"sin(x)\" \u2026");
    const std::pair<std::string_view, FunctionBody::Kind> kinds[] = {{"z", FunctionBody::Kind::graph},
                                                                     {"parametric", FunctionBody::Kind::parametric},
                                                                     {"implicit", FunctionBody::Kind::implicit}};
    const auto kind =
        std::find_if(std::begin(kinds), std::end(kinds), [&](const auto& k) { return c.atWord(k.first); });
    // The search only looks at the word, so a wrong one is still at the cursor when found() adds
    // it to the message. The matching word is taken just after.
    if (kind == std::end(kinds)) c.fail("Expected z, parametric or implicit" + c.found() + ".");
    c.accept(kind->first);

    // Kept before reading, because a wrong number of formulas shows only after the last one, when
    // the cursor has moved on.
    const int formulasLine = c.errorLine();
    std::vector<std::string> formulas;
    do {
        auto formula = c.text();
        if (!formula) c.fail("Write each formula in quotes.");
        formulas.push_back(std::move(*formula));
    } while (c.acceptSymbol(","));
    // The kind decides how many formulas are needed and what they are called. The count is checked
    // before the ranges are read, so a missing formula is reported as such and not as a bad range.
    const auto names = formulaNames(kind->second);
    if (formulas.size() != names.size()) {
        std::string list;
        for (const auto n : names) list += (list.empty() ? "" : ", ") + std::string(n);
        c.fail(formulasLine, std::string(title(kind->second)) + " takes " + std::to_string(names.size()) + " formula" +
                                 (names.size() == 1 ? "" : "s") + ": " + list + ".");
    }
    std::vector<TolvaKernel::Vec2> ranges;
    // Every variable of the kind needs its range, in the order rangeNames gives them, written as
    // the variable, the low end, "to" and the high end.
    for (const auto variable : rangeNames(kind->second)) {
        c.expect(variable);
        const double low = c.number();
        c.expect("to");
        ranges.push_back({low, c.number()});
    }

    // Built with no parameters and the default resolution; the options below then overwrite single
    // fields.
    FunctionBody f = FunctionBody::make(*name, kind->second, std::move(formulas), std::move(ranges), {}, false,
                                        FunctionBody{}.resolution, std::nullopt);
    // Looked up by the name written in the script, so a function named like a preset borrows that
    // preset's bounds for parameters given without "from".
    const auto preset = FunctionBody::preset(*name);
    const bool graph = kind->second == FunctionBody::Kind::graph;
    // Each pass reads one option. Writing an option again replaces the earlier value, except
    // "with", which adds parameters. The first word that no branch takes ends the loop.
    for (;;) {
        if (c.accept("with"))
            parameters(c, f.parameters, preset ? &preset->parameters : nullptr);
        else if (c.accept("log"))
            f.logScale = true;
        else if (c.accept("width"))
            f.width = c.number();
        else if (c.accept("height"))
            f.height = c.number();
        else if (c.accept("grid"))
            f.resolution = c.wholeNumber(false);
        else if (c.accept("inside"))
            f.body = {SurfaceBodyMode::Inside{}};
        else if (c.accept("clip"))
            f.clipToFace = true;
        else if (!bodyModeOption(c, f.body, graph ? ThicknessSide::below : ThicknessSide::both) &&
                 !placementOption(c, f.plane, f.position))
            break;
    }
    // Read once the options have stopped, so an option written after the result mode is not picked
    // up here.
    std::tie(f.mode, f.target) = c.resultMode(ResultMode::newBody);
    return f;
}

// The name, radius formula, height, line count and path formula are all required and come in this
// order; only what follows them is optional and free in order.
FeatureOperation flowLines(Cursor& c) {
    auto name = c.text();
    if (!name) c.fail("Write the name in quotes: flowlines \"Shade\" radius \"50\" \u2026");
    c.expect("radius");
    auto profile = c.text();
    if (!profile) c.fail("Write the radius formula in quotes: radius \"50 + 10*sin(pi*t)\"");
    c.expect("height");
    const double height = c.number();
    c.expect("lines");
    const int count = c.wholeNumber(false);
    c.expect("path");
    auto path = c.text();
    if (!path) c.fail("Write the path formula in quotes: path \"k * p * t\"");

    FlowLines f = FlowLines::make(*name, std::move(*profile), height, count, std::move(*path), true, {});
    const auto preset = FlowLines::preset(*name);
    for (;;) {
        // "one" commits to "one way", so any other word after it is an error.
        if (c.accept("one")) {
            c.expect("way");
            f.crossing = false;
        } else if (c.accept("phase"))
            f.phase = c.number();
        else if (c.accept("with"))
            parameters(c, f.parameters, preset ? &preset->parameters : nullptr);
        else if (c.accept("width"))
            f.lineWidth = c.number();
        else if (c.accept("thickness")) {
            // The side word must follow the number directly. Without it f.side keeps the value it
            // had, which may come from an earlier "thickness".
            f.thickness = c.number();
            if (c.accept("outward"))
                f.side = ThicknessSide::above;
            else if (c.accept("inward"))
                f.side = ThicknessSide::below;
            else if (c.accept("both"))
                f.side = ThicknessSide::both;
        } else if (c.accept("rims")) {
            // One number sets both rims, and a second one right after it replaces the top only:
            // "rims 2" gives 2 and 2, "rims 2 3" gives bottom 2 and top 3. The next token is
            // checked first, so that a following option word is left to the loop.
            f.rimBottom = f.rimTop = c.number();
            if (const Token* next = c.current(); next && next->is<Token::Number>()) f.rimTop = c.number();
        } else if (c.accept("detail"))
            f.detail = c.number();
        else if (!placementOption(c, f.plane, f.position))
            break;
    }
    std::tie(f.mode, f.target) = c.resultMode(ResultMode::newBody);
    return f;
}

} // namespace Commands

} // namespace TolvaCore::ScriptRun
