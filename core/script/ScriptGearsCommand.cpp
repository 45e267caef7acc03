// The gears command: a gear system with its outputs, sizes, axles, bores, frame and an optional
// fixed layout of shafts, gears and meshes.
#include "core/script/ScriptRunInternal.h"

#include <algorithm>

namespace TolvaCore::ScriptRun {

namespace {

// Shaft, gear and output numbers are counted from 1 and bounded, so a line cannot make a huge list.
constexpr int maxListNumber = 1000;
constexpr int outputRatioDenominator = 100;
// Filament thinner than this is 1.75 mm filament, else 2.85 mm.
constexpr double filamentBetween = 2.5;

// Turns a number as written into a list index: 1 becomes 0 and 1000 becomes 999. The line is noted
// before the number is read, so the range error is reported where the number stands.
int listIndex(Cursor& c) {
    const int at = c.errorLine();
    const int n = c.wholeNumber(false);
    if (n < 1 || n > maxListNumber)
        c.fail(at, "Shaft, gear and output numbers run from 1 to " + std::to_string(maxListNumber) + ".");
    return n - 1;
}

template <class Entry>
Entry& entry(std::vector<Entry>& list, int index, const Entry& fill) {
    // Numbers may come in any order and leave gaps: asking for index 2 of an empty list makes
    // three entries, all copies of fill. The returned reference lasts only until the list next
    // grows, so callers assign through it at once.
    if (std::size_t(index) >= list.size()) list.resize(std::size_t(index) + 1, fill);
    return list[std::size_t(index)];
}

// Changes only what is written, so a second "input" keeps the earlier values it does not name. The
// parts are read in the order position, teeth, turn.
void input(Cursor& c, GearSystem::Input& in) {
    if (c.accept("at")) in.position = c.point();
    if (c.accept("teeth")) in.teeth = c.wholeNumber(false);
    if (c.accept("clockwise"))
        in.turn = GearSystem::Turn::clockwise;
    else if (c.accept("counter"))
        in.turn = GearSystem::Turn::counter;
}

GearSystem::Output output(Cursor& c) {
    GearSystem::Output out;
    out.ratio = GearRatio::fraction(c.number(), outputRatioDenominator);
    // Opposite is the default, and the word itself is optional; it is still taken on the next line
    // so that it does not stop "at" and "layer" from being read.
    out.direction = c.accept("same") ? GearSystem::Direction::same : GearSystem::Direction::opposite;
    if (out.direction == GearSystem::Direction::opposite) c.accept("opposite");
    if (c.accept("at")) out.position = c.point();
    if (c.accept("layer")) out.layer = c.wholeNumber(false);
    return out;
}

// No value is returned after the last line, so this relies on fail never returning.
GearSystem::Bore bore(Cursor& c) {
    if (c.accept("round")) return {GearSystem::Bore::Round{}};
    if (c.accept("d")) return {GearSystem::Bore::DShaft{c.number()}};
    if (c.accept("hex")) return {GearSystem::Bore::Hex{}};
    c.fail("Bore: round, d <flat> or hex.");
}

} // namespace

namespace Commands {

// Reads settings in any order until the end of the command. A repeated setting replaces the
// earlier one, while outputs and meshes add up. Shafts and gears are stored by their number, so
// writing the same number again overwrites that entry.
FeatureOperation gears(Cursor& c) {
    auto name = c.text();
    if (!name) c.fail("Write the name in quotes: gears \"Gearbox\" output 1/4 \u2026");
    GearSystem g;
    g.name = std::move(*name);
    // Drops any outputs a new GearSystem starts with, leaving only those written in the command.
    g.outputs.clear();
    GearLayout layout;
    // Set by the first shaft, gear or mesh. Without one, the collected layout is dropped and
    // g.layout keeps its default.
    bool laidOut = false;
    const GearLayout::Gear gearFill{0, 1, 12, 0, false};
    while (!c.atEnd()) {
        if (c.accept("module"))
            g.module = c.number();
        else if (c.accept("width"))
            g.width = c.number();
        else if (c.accept("layers"))
            g.layers = c.wholeNumber(false);
        else if (c.accept("gap"))
            g.layerGap = c.number();
        else if (c.accept("teeth")) {
            const int low = c.wholeNumber(false);
            c.expect("to");
            // The upper end is raised to the lower one if needed, so "teeth 20 to 12" gives 20 to
            // 20 and the range is never reversed.
            g.teeth = {low, std::max(low, c.wholeNumber(false))};
        } else if (c.accept("input"))
            input(c, g.input);
        else if (c.accept("output"))
            g.outputs.push_back(output(c));
        else if (c.accept("fit"))
            g.fit = c.fit();
        else if (c.accept("pin"))
            g.axle = {GearSystem::Axle::Pin{c.number()}};
        else if (c.accept("hole"))
            g.axle = {GearSystem::Axle::Hole{c.number()}};
        else if (c.accept("screw"))
            g.axle = {GearSystem::Axle::ScrewM3{}};
        else if (c.accept("filament")) {
            // The number only picks one of two sizes: 1.75 is below 2.5 and gives the thin one,
            // while 2.5 itself already gives the thick one.
            if (c.number() < filamentBetween)
                g.axle = {GearSystem::Axle::Filament175{}};
            else
                g.axle = {GearSystem::Axle::Filament285{}};
        } else if (c.accept("bore"))
            g.bore = bore(c);
        else if (c.accept("plate")) {
            const double thickness = c.number();
            // The margin is 6 unless "margin" and a number follow the thickness.
            g.frame = {GearSystem::Frame::Plate{thickness, c.accept("margin") ? c.number() : 6}};
        } else if (c.accept("no")) {
            c.expect("plate");
            g.frame = {GearSystem::Frame::None{}};
        } else if (c.accept("on"))
            g.plane = c.plane();
        else if (c.accept("shaft")) {
            const int n = listIndex(c);
            c.expect("at");
            // Braces evaluate from left to right, so the point is read before "input" is tried.
            // The outputs are added afterwards, because they are a list of their own.
            GearLayout::Shaft shaft{c.point(), c.accept("input"), {}};
            if (c.accept("output")) do
                    shaft.outputs.push_back(listIndex(c));
                while (c.acceptSymbol(","));
            entry(layout.shafts, n, GearLayout::Shaft{}) = std::move(shaft);
            laidOut = true;
        } else if (c.accept("gear")) {
            const int n = listIndex(c);
            // Starts from the same values that fill the gaps between gear numbers; the parts read
            // below replace them.
            GearLayout::Gear gear = gearFill;
            c.expect("shaft");
            gear.shaft = listIndex(c);
            c.expect("layer");
            gear.layer = c.wholeNumber(false);
            c.expect("teeth");
            gear.teeth = c.wholeNumber(false);
            gear.idler = c.accept("idler");
            entry(layout.gears, n, gearFill) = gear;
            laidOut = true;
        } else if (c.accept("mesh")) {
            // The driver is read first: "mesh 1 2" stores driver 0 and driven 1.
            const int driver = listIndex(c);
            layout.meshes.push_back({driver, listIndex(c)});
            laidOut = true;
        } else
            c.fail("Unexpected " + inQuotes(tokenText(*c.current())) +
                   " in gears. Expected module, width, layers, input, output, fit, pin, hole, plate\u2026");
    }
    // Checked only after the whole command is read, so a gear may name a shaft that is written
    // later.
    if (laidOut) {
        const auto shafts = int(layout.shafts.size()), gears = int(layout.gears.size());
        // Indices from listIndex are never negative, so only the upper end needs a test. With two
        // shafts, a gear on shaft 3 has index 2 and is refused. Numbers skipped below the highest
        // one count as present, since entry filled them.
        const bool pointsOutside =
            std::any_of(layout.gears.begin(), layout.gears.end(), [&](const auto& g) { return g.shaft >= shafts; }) ||
            std::any_of(layout.meshes.begin(), layout.meshes.end(),
                        [&](const auto& m) { return m.driver >= gears || m.driven >= gears; });
        if (pointsOutside) c.fail(c.line, "The gears' layout points at a shaft or gear that is not there.");
        g.layout = std::move(layout);
    }
    return g;
}

} // namespace Commands

} // namespace TolvaCore::ScriptRun
