// The printed statements of generated bodies: placed copies of smart objects, data and function
// bodies, flow lines, maps and gear systems.
#include "core/script/ScriptPrinterInternal.h"

#include <cmath>
#include <numbers>

namespace TolvaCore::ScriptPrint {

namespace {

// A range bound this close to a multiple of a quarter turn is written with pi.
constexpr double piMultipleTolerance = 1e-12;
// Counted in quarter turns of pi/4, so the limit is 16 pi. Larger bounds are written as plain
// numbers.
constexpr double largestPiQuarters = 64;
// A setting equal to its usual value is left out of the text. These constants must therefore agree
// with what the reader assumes for a missing word, or a printed script would read back with other
// values.
constexpr double usualFlowDetail = 0.8;
constexpr double usualColourTolerance = 12;
constexpr double usualJitter = 1;
constexpr double usualBase = 2; // an "inside" map body is read back as a solid on this base
// Default-constructed, so changing a default member value in these types also changes which words
// get printed.
const NoiseSettings usualNoise{};
const GearSystem usualGears{};

// 0, a multiple of pi/4 as "pi", "-pi/2", "3*pi/4", or the number.
std::string rangeBound(double bound) {
    // Zero is also a multiple of pi/4 and would come out below as "0*pi", so it is handled first.
    if (bound == 0) return number(bound);
    const double q = bound / std::numbers::pi * 4;
    const double k = std::round(q);
    // The test is written as a negation so that NaN and infinity fail it too and go to number().
    // It also keeps the cast to an integer below within range.
    if (!(std::abs(q - k) < piMultipleTolerance && std::abs(q) <= largestPiQuarters)) return number(bound);
    // Starts from n quarters of pi and halves both parts while n is even: 6/4 becomes 3/2 and
    // prints "3*pi/2", 8/4 becomes 2/1 and prints "2*pi", and -4/4 prints "-pi".
    long long n = static_cast<long long>(k), d = 4;
    while (d > 1 && n % 2 == 0) n /= 2, d /= 2;
    std::string out = n == 1 ? "pi" : n == -1 ? "-pi" : std::to_string(n) + "*pi";
    return d == 1 ? out : out + "/" + std::to_string(d);
}

// The first parameter opens the clause and later ones follow commas: " with a 2 from 0 to 5, b 1
// from 0 to 3". An empty list prints nothing, so callers can append the result without a test.
std::string parameters(const std::vector<FunctionBody::Parameter>& parameters) {
    std::string out;
    for (const FunctionBody::Parameter& p : parameters)
        out += (out.empty() ? " with " : ", ") + p.name + " " + number(p.value) + " from " + number(p.min) + " to " +
               number(p.max);
    return out;
}

// The thickness side of a function or map body; flow lines have words of their own.
std::string bodyMode(const SurfaceBodyMode& body) {
    // Inside and Globe match none of these tests and would yield an empty string, so both callers
    // deal with them before calling.
    if (body.is<SurfaceBodyMode::Solid>()) return " base " + number(body.get<SurfaceBodyMode::Solid>().base);
    if (body.is<SurfaceBodyMode::Thickness>()) {
        const auto& t = body.get<SurfaceBodyMode::Thickness>();
        return " thickness " + number(t.thickness) + " " + std::string(rawValue(t.side));
    }
    if (body.is<SurfaceBodyMode::Surface>()) return " surface";
    return {};
}

// Writes the generator word, then the settings of that generator, then those shared by all
// generators. It serves both a map made of noise and noise added to a map, and starts without a
// space because the callers write "noise " first.
std::string noise(const NoiseSettings& n) {
    using G = NoiseSettings::Generator;
    std::string out;
    if (n.generator.is<G::Cells>()) {
        const auto& cells = std::get<G::Cells>(n.generator.value);
        // Cracks and jitter belong to cells alone, so they are written here, ahead of the shared
        // settings.
        out = "cells";
        if (cells.cracks) out += " cracks";
        if (cells.jitter != usualJitter) out += " jitter " + number(cells.jitter);
    } else if (n.generator.is<G::Craters>()) {
        const auto& craters = std::get<G::Craters>(n.generator.value);
        out = "craters count " + std::to_string(craters.count) + " radius " + number(craters.minRadius) + " to " +
              number(craters.maxRadius);
    } else {
        // The last name covers every generator not tested before it, so a new one would print as
        // "billow" until it gets a test.
        out = n.generator.is<G::Clouds>() ? "clouds" : n.generator.is<G::Ridged>() ? "ridged" : "billow";
    }
    // Seed and size are written even at their defaults; the settings after them appear only when
    // they differ from the value that is left out.
    out += " seed " + std::to_string(n.seed) + " size " + number(n.featureSize);
    if (n.octaves != usualNoise.octaves) out += " octaves " + std::to_string(n.octaves);
    if (n.roughness != usualNoise.roughness) out += " rough " + number(n.roughness);
    if (n.lacunarity != usualNoise.lacunarity) out += " lacunarity " + number(n.lacunarity);
    // From here on the value left out is a plain 0 or false rather than one taken from usualNoise.
    if (n.warp != 0) out += " warp " + number(n.warp);
    if (n.offset.x != 0 || n.offset.y != 0) out += " offset " + point(n.offset);
    if (n.tileable) out += " tileable";
    if (n.edgeFalloff != 0) out += " falloff " + number(n.edgeFalloff);
    if (n.terraces != 0) out += " terraces " + std::to_string(n.terraces);
    return out;
}

std::string mapSource(const MapImport& m) {
    using S = MapImport::Source;
    // Generated noise and contours return from their own branches, so the value clauses further
    // down are written for file sources.
    if (const auto* generated = std::get_if<S::Generated>(&m.source.value)) return "noise " + noise(generated->noise);
    if (const auto* contours = std::get_if<S::Contours>(&m.source.value)) {
        std::string out = literal(contours->name) + " contours interval " + number(m.contourInterval);
        if (m.terraces) out += " terraces";
        // The level number is read as an expression, so a height below 0 written bare after it
        // would be subtracted from it; in parentheses it stands alone.
        for (const auto& [key, height] : m.contourLevels) {
            // Looks at the printed text and not at the number, so the parentheses follow the sign
            // that is really written. Left bare, "level 3 -5" would read as level -2; it is
            // printed as "level 3 (-5)".
            const std::string text = number(height);
            out += " level " + oneBased(key) + " " + (text.front() == '-' ? "(" + text + ")" : text);
        }
        return out;
    }
    // A source that is neither noise nor contours has to be a file here; std::get throws for
    // anything else.
    std::string out = literal(std::get<S::File>(m.source.value).name);
    using V = MapImport::Values;
    // Says how the file's pixels become heights: grey levels, data, or a colour scale.
    if (const auto* grey = std::get_if<V::Grey>(&m.values.value)) {
        out += grey->inverted ? " grey inverted" : " grey";
    } else if (m.values.is<V::Data>()) {
        out += " data";
    } else {
        const MapImport::ColourScale& scale = std::get<V::Scale>(m.values.value).scale;
        using R = MapImport::ColourScale::Ramp;
        // The ramp is either a named preset or a legend given by its two end points in the
        // picture.
        if (const auto* preset = std::get_if<R::Preset>(&scale.ramp.value))
            out += " colours " + literal(preset->name);
        else
            out += " colours from " + point(std::get<R::Legend>(scale.ramp.value).from) + " to " +
                   point(std::get<R::Legend>(scale.ramp.value).to);
        // The value span is written for presets and legends alike, since the ramp itself holds
        // only colours or points.
        out += " values " + number(scale.low) + " to " + number(scale.high);
        if (scale.stepped) out += " stepped";
        if (scale.tolerance != usualColourTolerance) out += " tolerance " + number(scale.tolerance);
    }
    if (m.addNoise) out += " noise " + noise(m.addNoise->noise) + " amount " + number(m.addNoise->amount);
    return out;
}

// An outline of none of the kinds tested here adds no words, so the caller can append the result
// as it is.
std::string mapOutline(const Writer& w, const MapImport::Outline& shape) {
    using O = MapImport::Outline;
    if (const auto* profile = std::get_if<O::Profile>(&shape.value))
        return " shape profile " + w.body(profile->profile.sketch) + " at " + point(profile->profile.point);
    if (shape.is<O::Circle>()) return " shape circle";
    if (shape.is<O::Data>()) return " shape data";
    if (shape.is<O::Face>()) return " shape face";
    return {};
}

// A denominator of 1 is dropped: 3/1 prints "3" and 3/2 prints "3/2".
std::string ratio(const GearRatio& r) {
    return r.den == 1 ? std::to_string(r.num) : std::to_string(r.num) + "/" + std::to_string(r.den);
}

std::string axle(const GearSystem::Axle& a) {
    using A = GearSystem::Axle;
    // A pin equal to the default axle prints nothing. The other kinds of axle have no such test
    // and always write their words, so an axle clause is missing only for the default.
    if (const auto* pin = std::get_if<A::Pin>(&a.value))
        return usualGears.axle == a ? "" : " pin " + number(pin->diameter);
    if (const auto* hole = std::get_if<A::Hole>(&a.value)) return " hole " + number(hole->diameter);
    if (a.is<A::ScrewM3>()) return " screw";
    return a.is<A::Filament175>() ? " filament 1.75" : " filament 2.85";
}

// Shafts come first, then gears, then meshes, because gears refer to shafts by number and meshes
// to gears. The numbers are positions in the lists counted from 1, so reordering a list without
// adapting the stored indices would change what they point to. A gear's layer is written as
// stored.
std::string layout(const GearLayout& layout) {
    std::string out;
    for (std::size_t i = 0; i < layout.shafts.size(); ++i) {
        const GearLayout::Shaft& s = layout.shafts[i];
        out += " shaft " + std::to_string(i + 1) + " at " + point(s.position) + (s.isInput ? " input" : "");
        if (!s.outputs.empty()) out += " output " + indexList(s.outputs);
    }
    for (std::size_t i = 0; i < layout.gears.size(); ++i) {
        const GearLayout::Gear& g = layout.gears[i];
        out += " gear " + std::to_string(i + 1) + " shaft " + oneBased(g.shaft) + " layer " + std::to_string(g.layer) +
               " teeth " + std::to_string(g.teeth) + (g.idler ? " idler" : "");
    }
    // The driving gear is written before the driven one; swapping them would turn the mesh around.
    for (const GearLayout::Mesh& m : layout.meshes) out += " mesh " + oneBased(m.driver) + " " + oneBased(m.driven);
    return out;
}

} // namespace

std::string statement(const Writer& w, const PlaceCopies& p) {
    using P = PlaceCopies::Placement;
    std::string out = "place " + w.objectName(p.object);
    // Three kinds of placement are told apart here: listed points, a grid on a plane, and a
    // surface, which is the one left for the last branch.
    if (const auto* points = std::get_if<P::Points>(&p.placement.value)) {
        out += " at ";
        for (std::size_t i = 0; i < points->points.size(); ++i) out += (i ? ", " : "") + vector(points->points[i]);
    } else if (const auto* grid = std::get_if<P::Grid>(&p.placement.value)) {
        out += " grid on " + w.plane(grid->plane) + " " + std::to_string(grid->columns) + " by " +
               std::to_string(grid->rows) + " every " + number(grid->spacing.x);
        // One number stands for both directions when the spacings are equal: 10 and 10 print
        // "every 10", while 10 and 15 print "every 10, 15".
        if (grid->spacing.y != grid->spacing.x) out += ", " + number(grid->spacing.y);
    } else {
        const P::Surface& surface = std::get<P::Surface>(p.placement.value);
        out += " over " + w.body(surface.body) + " faces " + indexList(surface.faces) + " every " +
               number(surface.spacing);
        if (surface.inset > 0) out += " inset " + number(surface.inset);
    }
    std::string values;
    // The word "set" is written before the first value only; with no values the clause disappears.
    // Bindings repeat "bind" for each one instead.
    for (const auto& [name, value] : p.values) values += (values.empty() ? " set " : ", ") + name + " " + number(value);
    out += values;
    for (const PlaceCopies::Binding& b : p.bindings) out += " bind " + b.value + " " + literal(b.formula);
    if (p.turn != 0) out += " turn " + number(p.turn);
    return out + w.mode(p.mode, p.target);
}

std::string statement(const Writer& w, const DataBody& d) {
    std::string out = "data " + literal(d.name) + " " + std::string(rawValue(d.kind)) + " cell " + number(d.cell);
    // The gap is written for bars and the diameter for columns; other kinds leave these fields
    // unprinted even when they hold a value.
    if (d.kind == DataBody::Kind::bars) out += " gap " + number(d.gap);
    out += " height " + number(d.height) + " base " + number(d.base);
    if (d.kind == DataBody::Kind::columns) out += " diameter " + number(d.diameter);
    if (d.logScale) out += " log";
    // Only the choice of zero for missing data has a word; the other choice is the unwritten one.
    if (d.missing == DataBody::Missing::zero) out += " zero";
    return out + w.placedOn(d.plane) + position(d.position) + w.mode(d.mode, d.target);
}

std::string statement(const Writer& w, const FunctionBody& f) {
    using K = FunctionBody::Kind;
    std::string out = "function " + literal(f.name) + " ";
    // The kind decides more than this word: it also picks the range names below and whether a
    // height is written.
    out += f.kind == K::graph ? "z " : f.kind == K::parametric ? "parametric " : "implicit ";
    for (std::size_t i = 0; i < f.formulas.size(); ++i) out += (i ? ", " : "") + literal(f.formulas[i]);
    const auto names = rangeNames(f.kind);
    // Pairs names with ranges by position and stops at the shorter list, so surplus ranges are not
    // printed and missing ones are not read past the end.
    for (std::size_t i = 0; i < names.size() && i < f.ranges.size(); ++i)
        out += " " + std::string(names[i]) + " " + rangeBound(f.ranges[i].x) + " to " + rangeBound(f.ranges[i].y);
    out += parameters(f.parameters);
    if (f.logScale) out += " log";
    out += " width " + number(f.width);
    // Height belongs to a graph; the other kinds are sized by the width alone.
    if (f.kind == K::graph) out += " height " + number(f.height);
    out += " grid " + std::to_string(f.resolution);
    // A globe is read back as the solid inside.
    out += f.body.is<SurfaceBodyMode::Inside>() || f.body.is<SurfaceBodyMode::Globe>() ? " inside" : bodyMode(f.body);
    if (f.clipToFace) out += " clip";
    return out + w.placedOn(f.plane) + position(f.position) + w.mode(f.mode, f.target);
}

std::string statement(const Writer& w, const FlowLines& f) {
    std::string out = "flowlines " + literal(f.name) + " radius " + literal(f.profile) + " height " + number(f.height) +
                      " lines " + std::to_string(f.count) + " path " + literal(f.path);
    // Crossing lines are the unwritten case, so the words appear when crossing is off.
    if (!f.crossing) out += " one way";
    if (f.phase != 0) out += " phase " + number(f.phase);
    out += parameters(f.parameters);
    out += " width " + number(f.lineWidth) + " thickness " + number(f.thickness);
    // The flow lines' own words for the side: below is "inward", above "outward", and whatever
    // remains is "both".
    out += f.side == ThicknessSide::below ? " inward" : f.side == ThicknessSide::above ? " outward" : " both";
    // Equal rims share one number: 2 and 2 print "rims 2", while 2 and 3 print "rims 2 3", bottom
    // first.
    out += " rims " + number(f.rimBottom) + (f.rimBottom == f.rimTop ? "" : " " + number(f.rimTop));
    if (f.detail != usualFlowDetail) out += " detail " + number(f.detail);
    return out + w.placedOn(f.plane) + position(f.position) + w.mode(f.mode, f.target);
}

std::string statement(const Writer& w, const MapImport& m) {
    std::string out = "map " + mapSource(m);
    if (m.crop) out += " crop " + point(m.crop->from) + " to " + point(m.crop->to);
    // No-data value, floor, top and depth are optional and tested for presence, not for 0, so a
    // floor of exactly 0 is still printed.
    if (m.noDataValue) out += " nodata " + number(*m.noDataValue);
    if (m.floor) out += " floor " + number(*m.floor);
    if (m.clampTop) out += " top " + number(*m.clampTop);
    if (m.smoothing != 0) out += " smooth " + number(m.smoothing);
    if (m.invert) out += " invert";
    // A scale takes the place of the width; exactly one of the two is written.
    out += m.scale ? " scale " + number(*m.scale) : " width " + number(m.width);
    if (m.depth) out += " depth " + number(*m.depth);
    if (!m.longitudeCorrection) out += " nolongitude";
    using H = MapImport::Height;
    // The height is given either in millimetres or as an exaggeration factor, with a different
    // word for each.
    out += m.height.is<H::Range>() ? " height " + number(std::get<H::Range>(m.height.value).millimetres)
                                   : " exaggerate " + number(std::get<H::Exaggeration>(m.height.value).factor);
    out += " grid " + number(m.spacing);
    // Globe is tested ahead of the general thickness words because bodyMode has none for it. Its
    // wall is written only when greater than 0.
    if (const auto* globe = std::get_if<SurfaceBodyMode::Globe>(&m.body.value))
        out += " globe r " + number(globe->radius) + (globe->wall > 0 ? " wall " + number(globe->wall) : "");
    else if (m.body.is<SurfaceBodyMode::Inside>())
        out += " base " + number(usualBase); // the map reader has no word for the solid inside
    else
        out += bodyMode(m.body);
    out += mapOutline(w, m.shape) + w.placedOn(m.plane) + position(m.position);
    return out + w.mode(m.mode, m.target);
}

std::string statement(const Writer& w, const GearSystem& g) {
    std::string out = "gears " + literal(g.name);
    if (g.module != usualGears.module) out += " module " + number(g.module);
    if (g.width != usualGears.width) out += " width " + number(g.width);
    // The layer count is written even at its default, unlike module, width, gap and teeth around
    // it.
    out += " layers " + std::to_string(g.layers);
    if (g.layerGap != usualGears.layerGap) out += " gap " + number(g.layerGap);
    if (g.teeth != usualGears.teeth)
        out += " teeth " + std::to_string(g.teeth.first) + " to " + std::to_string(g.teeth.second);
    // The bare word is written even when nothing follows it, because it opens the input's own
    // clauses: position, teeth and turn.
    out += " input";
    if (g.input.position.x != 0 || g.input.position.y != 0) out += " at " + point(g.input.position);
    if (g.input.teeth) out += " teeth " + std::to_string(*g.input.teeth);
    if (g.input.turn == GearSystem::Turn::counter) out += " counter";
    // Each output repeats its word and always states its direction. A position or layer follows
    // only when one was set, so a missing one stays open in the text.
    for (const GearSystem::Output& o : g.outputs) {
        out += " output " + ratio(o.ratio) + (o.direction == GearSystem::Direction::opposite ? " opposite" : " same");
        if (o.position) out += " at " + point(*o.position);
        if (o.layer) out += " layer " + std::to_string(*o.layer);
    }
    if (g.fit != usualGears.fit) out += " fit " + std::string(word(g.fit));
    out += axle(g.axle);
    using B = GearSystem::Bore;
    // Only the D-shaped and hex bores have words; any other bore prints nothing.
    if (const auto* d = std::get_if<B::DShaft>(&g.bore.value)) out += " bore d " + number(d->flat);
    if (g.bore.is<B::Hex>()) out += " bore hex";
    using F = GearSystem::Frame;
    // Three cases: a plate equal to the default prints nothing, another plate prints thickness and
    // margin, and a frame that is no plate prints "no plate".
    if (const auto* plate = std::get_if<F::Plate>(&g.frame.value)) {
        if (g.frame != usualGears.frame)
            out += " plate " + number(plate->thickness) + " margin " + number(plate->margin);
    } else {
        out += " no plate";
    }
    if (g.plane != usualGears.plane) out += " on " + w.plane(g.plane);
    // A stored layout goes last, after everything it was made for, and is skipped when there is
    // none.
    if (g.layout) out += layout(*g.layout);
    return out;
}

} // namespace TolvaCore::ScriptPrint
