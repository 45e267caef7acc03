/*
 * Builds the rows for a generated landscape and reports each edit as a whole new settings value. A
 * callback holds its own copy of the settings shown, changes one part of it and passes the result
 * to `set`. Rows therefore have to be rebuilt after a change, because a callback from older rows
 * would bring back the older values of the other settings. The rows of the chosen generator sit
 * between the common ones and the group of finer settings.
 */
#include "app/fieldviews/NoiseFields.h"

#include <cmath>
#include <random>

#include "app/fieldviews/FieldValues.h"
#include "app/panels/SurfaceFieldEdits.h"
#include "app/commands/NumberText.h"
#include "kernel/core/Basics.h"

namespace Quarvel {

using namespace TolvaCore;
using Generator = NoiseSettings::Generator;

namespace {

// The largest uint32_t, so a seed clamped to it fits the cast.
constexpr double largestSeed = 4294967295.0;
constexpr uint32_t largestDiceSeed = 99999;
// Sliders store hundredths.
constexpr double sliderSteps = 100;
constexpr int64_t mostCraters = 500;

// Choosing a generator copies its entry whole, so the numbers here are the starting values of
// cells and craters, and earlier ones are lost on a switch. The picker's index is the position in
// this list.
const Generator generators[] = {{Generator::Clouds{}},
                                {Generator::Ridged{}},
                                {Generator::Billow{}},
                                {Generator::Cells{false, 1}},
                                {Generator::Craters{40, 1, 15}}};

// The row writing `edit` of the settings shown.
template <class Value>
std::function<void(Value)> setter(const NoiseSettings& noise, const SetNoise& set,
                                  void (*edit)(NoiseSettings&, Value)) {
    // `edit` is a plain function pointer, so the lambdas passed in must capture nothing. Callers
    // name Value themselves, since it cannot be deduced from a lambda.
    return [noise, set, edit](Value v) {
        NoiseSettings next = noise;
        edit(next, v);
        set(next);
    };
}

// A typed value written by the field edit of `row`.
std::function<void(double)> typed(const NoiseSettings& noise, const SetNoise& set, NoiseRow row) {
    return [noise, set, row](double v) {
        // When the field edit gives no settings back, `set` is not called and the landscape stays
        // as it was.
        if (const auto next = withNoiseValue(noise, row, v)) set(*next);
    };
}

// A slider position of 0.4567 becomes 45.67, rounds to 46 and is stored as 0.46.
double hundredths(double v) { return std::round(v * sliderSteps) / sliderSteps; }

// Cells and craters have settings of their own; the other generators get no rows here.
std::vector<PanelRow> generatorRows(const NoiseSettings& noise, const SetNoise& set) {
    std::vector<PanelRow> rows;
    if (noise.generator.is<Generator::Cells>()) {
        const auto cells = std::get<Generator::Cells>(noise.generator.value);
        rows.push_back(toggle({"Cracked plates (F2 − F1)", cells.cracks, "", [noise, set, cells](bool on) {
                                   NoiseSettings next = noise;
                                   // The value is replaced whole, so the jitter has to be carried
                                   // over from the cells shown.
                                   next.generator.value = Generator::Cells{on, cells.jitter};
                                   set(next);
                               }}));
    }
    if (noise.generator.is<Generator::Craters>()) {
        const auto craters = std::get<Generator::Craters>(noise.generator.value);
        const auto write = [noise, set](Generator::Craters next) {
            NoiseSettings settings = noise;
            settings.generator.value = next;
            set(settings);
        };
        rows.push_back(value({"Craters", double(craters.count), "", true, [write, craters](double v) {
                                  Generator::Craters next = craters;
                                  // Bounded to 1 to 500 with the fraction cut off: 12.9 gives 12
                                  // craters, and 0 gives 1.
                                  next.count = int(TolvaKernel::boundedInt(v, 1, mostCraters,
                                                                           TolvaKernel::RoundingRule::towardZero));
                                  write(next);
                              }}));
        // A minimum above the maximum stays as typed: the builder then takes the minimum.
        rows.push_back(range("Radius", {"Radius", craters.minRadius, craters.maxRadius, "mm",
                                        typed(noise, set, NoiseRow::craterMinRadius),
                                        typed(noise, set, NoiseRow::craterMaxRadius)}));
    }
    return rows;
}

} // namespace

uint32_t randomSeed() {
    // Seeded once, on the first call; later calls carry on the same sequence instead of opening
    // the random device again.
    static std::mt19937 draw{std::random_device{}()};
    return std::uniform_int_distribution<uint32_t>(1, largestDiceSeed)(draw);
}

std::vector<PanelRow> noiseFields(const NoiseSettings& noise, const SetNoise& set) {
    std::vector<std::string> titles;
    for (const Generator& g : generators) titles.emplace_back(title(g));
    const std::string current(title(noise.generator));
    // The match is on the title and not on the settings, so the titles of the list above must
    // differ from one another.
    const int selected = int(std::ranges::find(titles, current) - titles.begin());
    // A typed seed is clamped before it is cut to a whole number, because converting a double
    // outside the range of uint32_t is undefined. So -3 becomes 0 and 7.9 becomes 7.
    std::vector<PanelRow> rows{
        picker({"Generator", titles, selected, false,
                setter<int>(noise, set, [](NoiseSettings& n, int chosen) { n.generator = generators[chosen]; })}),
        value({"Seed", double(noise.seed), "", true,
               setter<double>(
                   noise, set,
                   [](NoiseSettings& n, double v) { n.seed = uint32_t(std::trunc(clamped(v, 0, largestSeed))); })}),
        button({"New Seed", "dice", "New seed", true, true,
                [noise, set] {
                    NoiseSettings next = noise;
                    // Drawn when the button is pressed, not when the rows are built, so pressing
                    // again on the same rows gives a new draw.
                    next.seed = randomSeed();
                    set(next);
                }}),
        value({"Feature size", noise.featureSize, "mm", true, typed(noise, set, NoiseRow::featureSize)}),
        slider({"Roughness", noise.roughness, 0.3, 0.8, formatNumber(noise.roughness),
                setter<double>(noise, set, [](NoiseSettings& n, double v) { n.roughness = hundredths(v); })}),
        slider({"Warp", noise.warp, 0, 1, formatNumber(noise.warp),
                setter<double>(noise, set, [](NoiseSettings& n, double v) { n.warp = hundredths(v); })}),
    };
    std::ranges::move(generatorRows(noise, set), std::back_inserter(rows));

    PanelRow more = group({"More"});
    std::vector<PanelRow> inMore{
        value(
            {"Octaves", double(noise.octaves), "", true,
             setter<double>(noise, set, [](NoiseSettings& n, double v) { n.octaves = int(roundedCount(v, 1, 10)); })}),
        value({"Lacunarity", noise.lacunarity, "", true, typed(noise, set, NoiseRow::lacunarity)}),
        value({"Edge falloff", noise.edgeFalloff, "", true, typed(noise, set, NoiseRow::edgeFalloff)}),
        value(
            {"Terraces", double(noise.terraces), "", true,
             setter<double>(noise, set, [](NoiseSettings& n, double v) { n.terraces = int(roundedCount(v, 0, 30)); })}),
        toggle({"Tileable", noise.tileable, "",
                setter<bool>(noise, set, [](NoiseSettings& n, bool on) { n.tileable = on; })}),
    };
    // The key ties these rows to their group and must be read before `more` is moved into the list
    // below. The group row goes in ahead of its members.
    for (PanelRow& row : inMore) row.group = more.key;
    rows.push_back(std::move(more));
    std::ranges::move(inMore, std::back_inserter(rows));
    return rows;
}

} // namespace Quarvel
