// The map command: a generated landscape, a height or colour-scale map from a file kept in the
// project, or a relief from contour lines, with the noise form shared by generated and file maps.
#include "core/script/ScriptRunInternal.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>

namespace TolvaCore::ScriptRun {

namespace {

using Generator = NoiseSettings::Generator;

// Starting values for options the script leaves out: `noise clouds` alone gets seed 1 and feature
// size 20, which `seed` and `size` replace in noise().
constexpr double noiseFeatureSize = 20;
constexpr uint32_t noiseSeed = 1;
constexpr double cellJitter = 1;
constexpr Generator::Craters craterDefaults{40, 1, 15};
// The wall of a globe written without `wall`: `globe r 50` gives radius 50 and wall 0.
constexpr double globeWall = 0;

// Reads the noise's kind and then its options in any order. A word it does not know is left for
// the caller, which is how map() finds `amount` after the noise added to a file map.
NoiseSettings noise(Cursor& c) {
    // Taken before the word is read, because reading moves the cursor on and both errors below
    // concern that word.
    const int at = c.errorLine();
    const auto word = c.word();
    if (!word) c.fail(at, "Expected a noise: clouds, ridged, billow, cells or craters.");
    const std::pair<std::string_view, Generator> generators[] = {
        {"clouds", {Generator::Clouds{}}}, {"ridged", {Generator::Ridged{}}},
        {"billow", {Generator::Billow{}}}, {"cells", {Generator::Cells{false, cellJitter}}},
        {"craters", {craterDefaults}},
    };
    const auto found =
        std::find_if(std::begin(generators), std::end(generators), [&](const auto& g) { return g.first == *word; });
    if (found == std::end(generators))
        c.fail(at, "Expected clouds, ridged, billow, cells or craters, not " + inQuotes(*word) + ".");
    // The table entry supplies the generator with its starting settings; the options below then
    // change this copy.
    NoiseSettings n = NoiseSettings::make(found->second, noiseSeed, noiseFeatureSize);
    // These point into n's own generator, and one is null unless that kind was chosen. Writing
    // through them changes the returned settings, so n.generator must not be replaced while they
    // are in use.
    auto* cells = std::get_if<Generator::Cells>(&n.generator.value);
    auto* craters = std::get_if<Generator::Craters>(&n.generator.value);
    for (;;) {
        if (c.accept("seed")) {
            // A finite number (the reader refuses others), clamped to the seeds there are.
            const double seed = std::clamp(c.number(), 0.0, double(std::numeric_limits<uint32_t>::max()));
            // Rounding follows the clamp, so 2.6 becomes 3 and -5 becomes 0. The upper limit is a
            // whole number that a double holds exactly, so rounding cannot push the value past
            // what the cast can take.
            n.seed = uint32_t(std::round(seed));
        } else if (c.accept("size"))
            n.featureSize = c.number();
        else if (c.accept("octaves"))
            n.octaves = c.wholeNumber(false);
        else if (c.accept("rough"))
            n.roughness = c.number();
        else if (c.accept("lacunarity"))
            n.lacunarity = c.number();
        else if (c.accept("warp"))
            n.warp = c.number();
        else if (c.accept("offset"))
            n.offset = c.point();
        else if (c.accept("tileable"))
            n.tileable = true;
        else if (c.accept("falloff"))
            n.edgeFalloff = c.number();
        else if (c.accept("terraces"))
            n.terraces = c.wholeNumber(false);
        else if (c.accept("cracks")) {
            if (!cells) return n;
            cells->cracks = true;
        } else if (c.accept("jitter")) {
            if (!cells) return n;
            cells->jitter = c.number();
        } else if (craters && c.accept("count"))
            craters->count = c.wholeNumber(false);
        else if (craters && c.accept("radius")) {
            // Both ends are given together: `radius 2 to 8` sets minRadius to 2 and maxRadius to
            // 8.
            craters->minRadius = c.number();
            c.expect("to");
            craters->maxRadius = c.number();
        } else
            return n;
    }
}

MapImport::Values values(Cursor& c) {
    // `inverted` counts only directly after `grey`; the result of accept() is itself the flag.
    if (c.accept("grey")) return {MapImport::Values::Grey{c.accept("inverted")}};
    if (c.accept("data")) return {MapImport::Values::Data{}};
    // With no word for the values the map is read as plain grey. Nothing is consumed, so the next
    // word is still there for the `noise` check or options().
    if (!c.accept("colours")) return {MapImport::Values::Grey{false}};
    MapImport::ColourScale scale;
    // A quoted text selects a preset ramp; without one the ramp must be given as a legend between
    // two points.
    if (auto preset = c.text()) {
        scale.ramp = {MapImport::ColourScale::Ramp::Preset{std::move(*preset)}};
    } else {
        c.expect("from");
        const TolvaKernel::Vec2 from = c.point();
        c.expect("to");
        scale.ramp = {MapImport::ColourScale::Ramp::Legend{from, c.point()}};
    }
    // Both kinds of ramp need the numbers for their ends: `values 0 to 500` sets low to 0 and high
    // to 500.
    c.expect("values");
    scale.low = c.number();
    c.expect("to");
    scale.high = c.number();
    scale.stepped = c.accept("stepped");
    if (c.accept("tolerance")) scale.tolerance = c.number();
    return {MapImport::Values::Scale{scale}};
}

// Applies the options in script order, so a later one overwrites an earlier one. `height` and
// `exaggerate` write the same field, and the last of them decides. A word not listed is offered to
// bodyModeOption() and then placementOption(); the loop ends when both decline it.
void options(Cursor& c, MapImport& m) {
    for (;;) {
        if (c.accept("crop")) {
            // Kept in a local because `to` has to be read between the two points.
            const TolvaKernel::Vec2 from = c.point();
            c.expect("to");
            m.crop = MapImport::Crop{from, c.point()};
        } else if (c.accept("nodata"))
            m.noDataValue = c.number();
        else if (c.accept("floor"))
            m.floor = c.number();
        else if (c.accept("top"))
            m.clampTop = c.number();
        else if (c.accept("smooth"))
            m.smoothing = c.number();
        else if (c.accept("invert"))
            m.invert = true;
        else if (c.accept("width"))
            m.width = c.number();
        else if (c.accept("depth"))
            m.depth = c.number();
        else if (c.accept("scale"))
            m.scale = c.number();
        else if (c.accept("nolongitude"))
            m.longitudeCorrection = false;
        else if (c.accept("height"))
            m.height = {MapImport::Height::Range{c.number()}};
        else if (c.accept("exaggerate"))
            m.height = {MapImport::Height::Exaggeration{c.number()}};
        else if (c.accept("grid"))
            m.spacing = c.number();
        else if (c.accept("globe")) {
            c.expect("r");
            const double radius = c.number();
            m.body = {SurfaceBodyMode::Globe{radius, c.accept("wall") ? c.number() : globeWall}};
        } else if (c.accept("shape")) {
            if (c.accept("circle"))
                m.shape = {MapImport::Outline::Circle{}};
            else if (c.accept("data"))
                m.shape = {MapImport::Outline::Data{}};
            else if (c.accept("rectangle"))
                m.shape = {MapImport::Outline::Rectangle{}};
            else if (c.accept("face"))
                m.shape = {MapImport::Outline::Face{}};
            else {
                // The profile form comes last, so a missing or unknown shape word is handled by
                // this expect().
                c.expect("profile");
                const UUID sketch = c.sketch();
                c.expect("at");
                m.shape = {MapImport::Outline::Profile{{sketch, c.point()}}};
            }
        } else if (!bodyModeOption(c, m.body, ThicknessSide::below) && !placementOption(c, m.plane, m.position))
            return;
    }
}

// A file map needs its file among the project's attachments; a run from a previous project
// brings the file along from there.
void requireAttachment(Cursor& c, const std::string& file) {
    auto& attachments = c.runner.project.attachments;
    if (attachments.count(file)) return;
    // The previous project is consulted only when the file is not in this one yet, so an
    // attachment already present is not replaced. A file found in neither ends in the failure
    // below.
    if (const Project* previous = c.runner.previous)
        if (const auto it = previous->attachments.find(file); it != previous->attachments.end()) {
            attachments.emplace(file, it->second);
            return;
        }
    c.fail(c.line, "There is no map file " + inQuotes(file) +
                       " in this project. Import it first (Generate \u2192 Import Map).");
}

} // namespace

namespace Commands {

// Quoted text at the start decides the source: without it the map must be generated noise, with it
// the text is the file, read as contour lines after `contours` and through values() otherwise. The
// shared options and the result mode follow in each case.
FeatureOperation map(Cursor& c) {
    MapImport m;
    const auto file = c.text();
    if (!file) {
        c.expect("noise");
        const NoiseSettings n = noise(c);
        // A generated map has no file to be named after, so its name joins the generator's title
        // and the seed; with seed 7 it ends in " 7".
        m = MapImport::make(std::string(title(n.generator)) + " " + std::to_string(n.seed),
                            {MapImport::Source::Generated{n}}, {MapImport::Values::Data{}});
    } else {
        // Only the last extension is dropped, so "hill.v2.png" gives "hill.v2". The full text in
        // file remains the source and the attachment key.
        const std::string name = std::filesystem::path(*file).replace_extension().string();
        if (c.accept("contours")) {
            m = MapImport::make(name, {MapImport::Source::Contours{*file}}, {MapImport::Values::Data{}});
            // The contour words have a fixed order: interval, then terraces, then the levels.
            if (c.accept("interval")) m.contourInterval = c.number();
            m.terraces = c.accept("terraces");
            // Each `level` pairs an index with a number; giving the same index again replaces its
            // number.
            while (c.accept("level")) {
                const int level = c.index();
                m.contourLevels[level] = c.number();
            }
        } else {
            m = MapImport::make(name, {MapImport::Source::File{*file}}, values(c));
            if (c.accept("noise")) {
                const NoiseSettings n = noise(c);
                // Noise added to a file map must state its amount, which is read after the noise
                // options have ended.
                c.expect("amount");
                m.addNoise = MapImport::NoiseMix{n, c.number()};
            }
        }
    }
    // Runs after the source is settled, since make() assigns the whole record and would discard
    // options set earlier.
    options(c, m);
    std::tie(m.mode, m.target) = c.resultMode(ResultMode::newBody);
    // Generated maps have no file and skip this check. It comes after the parsing, so a mistake in
    // the command's wording is reported before a missing file.
    if (file) requireAttachment(c, *file);
    return m;
}

} // namespace Commands

} // namespace TolvaCore::ScriptRun
