// The split command (plane, bed and curve splits with their locks and connectors) and the thread
// command with its sizes from the thread catalogue.
#include "core/foundation/Unicode.h"
#include "core/script/ScriptRunInternal.h"

#include <charconv>
#include <cmath>

namespace TolvaCore::ScriptRun {

namespace {

// A metric diameter matches a table row this closely; a catalogue diameter a little more loosely.
constexpr double metricMatch = 1e-9;
constexpr double catalogueMatch = 1e-6;

// Pins or magnets joining the pieces, or none (nothing consumed).
std::optional<SplitConnector> connector(Cursor& c) {
    SplitConnector s;
    if (c.accept("pins")) {
        // The assignment replaces the whole value, so "depth" has to be read after it. Pins begin
        // with a slide fit and magnets with a press fit, and a later "fit" overrides either.
        s = {SplitConnector::Kind::pin, c.number(), 6, Fit::slide, std::nullopt};
        if (c.accept("depth")) s.depth = c.number();
    } else if (c.accept("magnets")) {
        s.kind = SplitConnector::Kind::magnet;
        s.diameter = c.number();
        c.expect("by");
        s.depth = c.number();
        s.fit = Fit::press;
    } else {
        // Not an error: bedOptions tries a connector as the last choice of its loop and stops when
        // this comes back empty.
        return std::nullopt;
    }
    // A repeated option replaces the earlier one. The first other word ends the loop and stays for
    // the caller, so in "pins 4 count 2 x 3" the "x 3" goes back to bedOptions.
    for (;;) {
        if (c.accept("fit"))
            s.fit = c.fit();
        else if (c.accept("count"))
            s.count = c.wholeNumber(false);
        else
            return s;
    }
}

// Each option may be left out and then keeps the default of TwistLock; their order is free. The
// detent and the key can only be switched off here.
TwistLock twist(Cursor& c) {
    TwistLock t;
    for (;;) {
        if (c.accept("lugs"))
            t.lugs = c.wholeNumber(false);
        else if (c.accept("turn"))
            t.turn = c.number();
        else if (c.accept("size"))
            t.size = c.number();
        else if (c.accept("clearance"))
            t.clearance = c.number();
        else if (c.accept("fit"))
            t.fit = c.fit();
        else if (c.accept("count"))
            t.count = c.wholeNumber(false);
        else if (c.accept("nodetent"))
            t.detent = false;
        else if (c.accept("unkeyed"))
            t.keyed = false;
        else
            return t;
    }
}

// "bed" X "by" Y "by" Z, then counts per axis, "nolabels" and connectors in any order. The bed
// split used to be written " nolabel", so that word is read as well.
void bedOptions(Cursor& c, Split& s) {
    // Filled locally and stored in the split once the options end, while a connector goes straight
    // into s. "bed 200 by 200 by 180 x 2" gives piece.x 200 and x 2.
    BedGrid grid;
    grid.piece.x = c.number();
    c.expect("by");
    grid.piece.y = c.number();
    c.expect("by");
    grid.piece.z = c.number();
    for (;;) {
        if (c.accept("x"))
            grid.x = c.wholeNumber(false);
        else if (c.accept("y"))
            grid.y = c.wholeNumber(false);
        else if (c.accept("z"))
            grid.z = c.wholeNumber(false);
        else if (c.accept("nolabels") || c.accept("nolabel"))
            grid.labels = false;
        else if (auto joint = connector(c))
            s.connector = joint;
        else
            break;
    }
    s.bed = grid;
}

// The length of the word table comes from its type, so a new entry is accepted without a change
// here. The choices in `message` are written by hand at the call and have to follow the table.
template <class Case, std::size_t n>
Case chosen(Cursor& c, const std::pair<Case, std::string_view> (&words)[n], const std::string& message) {
    const int at = c.errorLine();
    if (const auto w = c.word())
        for (const auto& [value, text] : words)
            if (*w == text) return value;
    // Reached by a missing word as well as an unknown one. There is no value to return, so this
    // relies on c.fail not coming back.
    c.fail(at, message);
}

void curveOptions(Cursor& c, Split& s) {
    // For the changes that need nothing beyond the edge and the index. "move" has a target after
    // "to" and is read on its own below.
    auto override = [&](Split::LockOverride::Change change) {
        const auto [edge, at] = c.indexAt();
        s.overrides.push_back({edge, at, change});
    };
    // "every" and "count" both write the placement, so the later of the two wins.
    for (;;) {
        if (c.accept("lock"))
            s.lock = chosen(c, Split::lockWords, "Expected a lock: none, jigsaw or dovetail.");
        else if (c.accept("size"))
            s.size = c.number();
        else if (c.accept("clearance"))
            s.clearance = c.number();
        else if (c.accept("fit"))
            s.fit = c.fit();
        else if (c.accept("whole"))
            s.clearanceOnLocksOnly = false;
        else if (c.accept("every"))
            s.placement = Split::Placement::spacing(c.number());
        else if (c.accept("count"))
            s.placement = Split::Placement::count(c.wholeNumber(false));
        else if (c.accept("tabs"))
            s.tabSide = chosen(c, Split::tabSideWords, "Expected left, right or alternate.");
        else if (c.accept("wall"))
            s.minWall = c.number();
        else if (c.accept("round"))
            s.cornerRound = c.number();
        else if (c.accept("noextend"))
            s.extendOpenEnds = false;
        else if (c.accept("flip"))
            override(Split::LockOverride::Change::flip());
        else if (c.accept("remove"))
            override(Split::LockOverride::Change::remove());
        else if (c.accept("add"))
            override(Split::LockOverride::Change::add());
        else if (c.accept("move")) {
            const auto [edge, at] = c.indexAt();
            c.expect("to");
            s.overrides.push_back({edge, at, Split::LockOverride::Change::move(c.number())});
        } else
            return;
    }
}

std::optional<double> numberText(std::string_view text) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text has to be the number: "1/4-20" stops at the slash and gives nothing instead
    // of 1. from_chars also reads "inf", so a caller that needs a finite value checks for it.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// A catalogue size of a standard other than metric.
ScrewThread::Size catalogueSize(Cursor& c, ScrewThread::Standard standard) {
    // Lets `entries` refer to an empty list that outlives this call when the catalogue has nothing
    // for the standard.
    static const std::vector<ScrewThread::Entry> none;
    const auto found = ScrewThread::entries().find(standard);
    const auto& entries = found == ScrewThread::entries().end() ? none : found->second;
    const std::string title(TolvaCore::title(standard));
    const int at = c.errorLine();
    if (const auto text = c.text()) {
        const std::string wanted = Unicode::lowercased(*text);
        // A quoted size may be the code or the name, in upper or lower case.
        for (const auto& entry : entries)
            if (Unicode::lowercased(entry.code) == wanted || Unicode::lowercased(entry.name) == wanted)
                return entry.size;
        std::string codes;
        for (const auto& entry : entries) codes += (codes.empty() ? "\"" : ", \"") + entry.code + "\"";
        c.fail(at, inQuotes(*text) + " is not a " + title + " size. Sizes: " + codes + ".");
    }
    // No size written: the end of the line counts as well, so "bottle" alone takes its only size.
    if (c.atEnd() || c.atWord("pitch") || c.atWord("clearance") || c.atWord("fit") || c.atWord("length")) {
        // With several sizes, or none, there is no single choice to fall back on, and the message
        // shows the first code as an example.
        if (entries.size() == 1) return entries.front().size;
        c.fail(at, "Give the " + title + " size: \u2026 " + std::string(word(standard)) + " \"" +
                       (entries.empty() ? std::string() : entries.front().code) + "\"");
    }
    // A bare number is tried as a code first, then as a diameter. A row with code "70" is
    // therefore found by 70 even if its measured diameter differs.
    const double n = c.number();
    for (const auto& entry : entries)
        if (!entry.code.empty() && entry.code.front() != ' ' && entry.code.front() != '\t')
            if (numberText(entry.code) == n) return entry.size;
    for (const auto& entry : entries)
        if (std::abs(entry.size.diameter - n) < catalogueMatch) return entry.size;
    // No row fits, so the number becomes the diameter of a free size. The pitch starts at 0
    // because standardPitch() is asked of a size that already exists.
    ScrewThread::Size size = ScrewThread::Size::make(n, 0, standard);
    size.pitch = size.standardPitch();
    return size;
}

ScrewThread::Size threadSize(Cursor& c) {
    const int at = c.errorLine();
    const Token* token = c.current();
    const std::string wrong = "Give the size: \u2026 M6, or unc \"1/4-20\", unf, pipe \"G1/2\", bottle, jar 70";
    if (!token || !token->is<Token::Word>()) c.fail(at, wrong);
    const std::string text = *c.word();
    if (const auto standard = threadStandardFromRaw(Unicode::lowercased(text));
        standard && *standard != ScrewThread::Standard::metric)
        return catalogueSize(c, *standard);
    if (text.front() != 'M' && text.front() != 'm') c.fail(at, wrong);
    double diameter = 0;
    if (text.size() > 1) {
        const auto number = numberText(std::string_view(text).substr(1));
        // The finite test is needed because "Minf" would otherwise pass as a number.
        if (!number || !std::isfinite(*number)) c.fail(at, inQuotes(text) + " is not a thread size like M6.");
        diameter = *number;
        // "M2.5" reaches the reader as the word M2 and the number .5.
        if (const Token* next = c.current(); next && next->is<Token::Number>()) {
            const double fraction = next->get<Token::Number>().value;
            // A number of 1 or more cannot be the rest of a split decimal and stays unread.
            if (fraction > 0 && fraction < 1) {
                // Moves forward, despite the name: the position is set one token further, past the
                // fraction.
                c.rewind(c.position() + 1);
                diameter += fraction;
            }
        }
    } else {
        // The letter stood alone, as in "M 8", so the diameter is the next number.
        diameter = c.number();
    }
    // Returns the table row itself, not the sum read above: 1 plus .6 may miss 1.6 by a rounding
    // error, which the tolerance absorbs.
    for (const auto& row : ScrewThread::Size::metric())
        if (std::abs(row.diameter - diameter) < metricMatch) return row;
    // A diameter without a row gets a sixth of itself as pitch, so 9 would give 1.5.
    return {diameter, diameter / 6, std::nullopt};
}

} // namespace

namespace Commands {

FeatureOperation split(Cursor& c) {
    const UUID body = c.body();
    c.expect("with");
    if (c.atWord("xy") || c.atWord("xz") || c.atWord("yz") || c.atWord("face")) {
        Split s = Split::make(body, c.plane());
        if (c.accept("twist"))
            s.twist = twist(c);
        else
            s.connector = connector(c);
        return s;
    }
    Split s = Split::make(body, std::nullopt);
    const std::size_t start = c.position();
    // "bed" can also be the name of a sketch. It is taken as one when it ends the line or is
    // followed by "." or "lock"; the rewind below then lets c.sketch() read the word again.
    if (c.accept("bed") && !c.atEnd() && !c.atSymbol(".") && !c.atWord("lock")) {
        s.mode = Split::Mode::bed;
        bedOptions(c, s);
        return s;
    }
    c.rewind(start);
    const UUID sketch = c.sketch();
    s.mode = Split::Mode::wholeSketch;
    // The curve list stays empty for a whole sketch; the mode tells the two cases apart.
    s.curves = CurveRef{sketch, {}};
    if (c.acceptSymbol(".")) {
        s.mode = Split::Mode::curves;
        s.curves->curves.push_back(c.curve(sketch));
        while (c.acceptSymbol(",")) {
            const int at = c.errorLine();
            const UUID other = c.sketch();
            c.expectSymbol(".");
            const UUID curve = c.curve(other);
            // The split holds one sketch for all its curves, so a curve of another sketch could
            // not be represented.
            if (other != sketch) c.fail(at, "All curves of a split must be in one sketch.");
            s.curves->curves.push_back(curve);
        }
    }
    curveOptions(c, s);
    return s;
}

FeatureOperation thread(Cursor& c) {
    c.expect("face");
    const FaceRef face = c.face();
    ScrewThread t = ScrewThread::make(face.body, face.face);
    // Sets the size as a whole, pitch included, so "pitch" has to come after it. The options below
    // are read once each in this fixed order, all optional.
    t.size = threadSize(c);
    if (c.accept("pitch")) t.size.pitch = c.number();
    if (c.accept("clearance")) t.clearance = c.number();
    if (c.accept("fit")) t.fit = c.fit();
    if (c.accept("length")) t.length = c.number();
    return t;
}

} // namespace Commands

} // namespace TolvaCore::ScriptRun
