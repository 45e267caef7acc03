/*
 * Checks map lines, which make a MapImport either from generated noise or from a file attached to
 * a previous project. Each helper supplies such a project through withFiles, because a line can
 * name only files that are already there. map returns the whole record, generated digs out the
 * noise settings, and failure returns the message of a line that does not run.
 */
#include "core/script/ScriptRunner.h"
#include "core/tests/Failure.h"

#include <gtest/gtest.h>

using namespace TolvaCore;
using TolvaKernel::Vec2;
using Generator = NoiseSettings::Generator;

namespace {

// A previous project holding the map files the lines name.
Project withFiles() {
    // The bytes are no real picture or drawing. The lines still run, so running one needs the
    // attachment to exist but does not decode it.
    Project p;
    p.attachments["hills.png"] = {1, 2, 3};
    p.attachments["lines.svg"] = {4};
    return p;
}

MapImport map(const std::string& words) {
    // The project is a named variable because the runner takes its address, which has to stay
    // valid for the whole run.
    const Project previous = withFiles();
    return ScriptRunner::run("map " + words, &previous).features.back().operation.get<MapImport>();
}

// std::get throws if the source is not generated noise, so this helper works only for lines that
// begin with "noise".
NoiseSettings generated(const std::string& words) {
    return std::get<MapImport::Source::Generated>(map("noise " + words).source.value).noise;
}

std::string failure(const std::string& script) {
    const Project previous = withFiles();
    return failureMessage([&] { ScriptRunner::run(script, &previous); });
}

} // namespace

TEST(ScriptMap, NoiseMapsAreNamedAfterGeneratorAndSeed) {
    const MapImport m = map("noise craters");
    // No seed is written, so the default seed 1 appears in the name.
    EXPECT_EQ(m.name, "Craters 1");
    EXPECT_EQ(m.values, MapImport::Values{MapImport::Values::Data{}});
    EXPECT_EQ(m.width, 100);
    EXPECT_EQ(m.body, SurfaceBodyMode{SurfaceBodyMode::Solid{2}});
    const NoiseSettings n = generated("craters");
    EXPECT_EQ(n, NoiseSettings::make({Generator::Craters{40, 1, 15}}, 1, 20));
    EXPECT_EQ(map("noise ridged seed 7").name, "Ridged 7");

    // Seeds are forced into an unsigned 32-bit number: negative ones become 0, ones too large
    // become 4294967295, and 2.5 rounds up to 3.
    const std::pair<std::string, uint32_t> seeds[] = {{"-5", 0}, {"5e12", 4294967295u}, {"2.5", 3}};
    for (const auto& [seed, expected] : seeds) EXPECT_EQ(generated("clouds seed " + seed).seed, expected) << seed;

    const NoiseSettings set = generated("cells size 30 octaves 4 rough 0.6 lacunarity 2.5 warp 1 offset (2, 3) "
                                        "tileable falloff 5 terraces 4 cracks jitter 0.5");
    // "cracks" and "jitter" are options of the cells generator and are stored inside it, while the
    // shared options go into the settings themselves.
    EXPECT_EQ(set.generator, Generator{(Generator::Cells{true, 0.5})});
    EXPECT_EQ(std::tuple(set.featureSize, set.octaves, set.roughness, set.lacunarity, set.warp),
              std::tuple(30.0, 4, 0.6, 2.5, 1.0));
    EXPECT_EQ(set.offset, (Vec2{2, 3}));
    EXPECT_TRUE(set.tileable);
    EXPECT_EQ(set.edgeFalloff, 5);
    EXPECT_EQ(set.terraces, 4);
    EXPECT_EQ(generated("craters count 5 radius 2 to 9").generator, Generator{(Generator::Craters{5, 2, 9})});
    // "cracks" ends the options of other noises; what follows belongs to the map.
    EXPECT_EQ(map("noise clouds cracks width 50").width, 50);
}

TEST(ScriptMap, FileMapsReadValuesNoiseAndOptions) {
    const MapImport grey = map("\"hills.png\"");
    // The map takes the file's name without its extension, while the source keeps the full name.
    EXPECT_EQ(grey.name, "hills");
    EXPECT_EQ(std::get<MapImport::Source::File>(grey.source.value).name, "hills.png");
    EXPECT_EQ(grey.values, MapImport::Values{MapImport::Values::Grey{false}});
    EXPECT_EQ(map("\"hills.png\" grey inverted").values, MapImport::Values{MapImport::Values::Grey{true}});
    // Without "tolerance" in the line, the last value falls back to 12; without "stepped", the
    // flag before it stays false.
    MapImport::ColourScale scale{{MapImport::ColourScale::Ramp::Preset{"Turbo"}}, 0, 100, false, 12};
    EXPECT_EQ(map("\"hills.png\" colours \"Turbo\" values 0 to 100").values,
              MapImport::Values{MapImport::Values::Scale{scale}});
    scale = {{MapImport::ColourScale::Ramp::Legend{{1, 2}, {3, 4}}}, -5, 5, true, 8};
    EXPECT_EQ(map("\"hills.png\" colours from (1, 2) to (3, 4) values -5 to 5 stepped tolerance 8").values,
              MapImport::Values{MapImport::Values::Scale{scale}});

    // After a file, "noise" does not replace the source. It adds noise on top, and "amount" gives
    // its strength.
    const MapImport m = map("\"hills.png\" data noise billow amount 0.3 crop (0, 0) to (5, 5) nodata -1 floor 2 "
                            "top 9 smooth 1 invert width 80 depth 60 scale 2 nolongitude exaggerate 3 grid 0.5 "
                            "globe r 50 shape circle on xz at (1, 1) cut");
    // An assertion that ends the test, because the next line reads through addNoise.
    ASSERT_TRUE(m.addNoise);
    EXPECT_EQ(m.addNoise->amount, 0.3);
    EXPECT_EQ(m.crop, (MapImport::Crop{{0, 0}, {5, 5}}));
    EXPECT_EQ(std::tuple(m.noDataValue, m.floor, m.clampTop), std::tuple(-1.0, 2.0, 9.0));
    EXPECT_EQ(m.smoothing, 1);
    EXPECT_TRUE(m.invert);
    EXPECT_EQ(std::tuple(m.width, m.depth, m.scale), std::tuple(80.0, 60.0, 2.0));
    EXPECT_FALSE(m.longitudeCorrection);
    EXPECT_EQ(m.height, MapImport::Height{MapImport::Height::Exaggeration{3}});
    EXPECT_EQ(m.spacing, 0.5);
    EXPECT_EQ(m.body, SurfaceBodyMode{(SurfaceBodyMode::Globe{50, 0})});
    EXPECT_EQ(m.shape, MapImport::Outline{MapImport::Outline::Circle{}});
    EXPECT_EQ(m.plane, PlaneRef::standard(StandardPlane::xz));
    EXPECT_EQ(m.position, (Vec2{1, 1}));
    EXPECT_EQ(m.mode, ResultMode::cut);
    // A bare thickness goes below the surface for a map.
    EXPECT_EQ(map("\"hills.png\" thickness 2").body,
              SurfaceBodyMode{(SurfaceBodyMode::Thickness{2, ThicknessSide::below})});

    const MapImport contours = map("\"lines.svg\" contours interval 5 terraces level 1 5 level 3 20");
    EXPECT_EQ(contours.name, "lines");
    EXPECT_EQ(contours.contourInterval, 5);
    EXPECT_TRUE(contours.terraces);
    // Levels are written from 1 and stored from 0, so level 3 has key 2. Level 2 is not written
    // and gets no entry, which is why a map is used here instead of a list.
    EXPECT_EQ(contours.contourLevels, (std::map<int64_t, double>{{0, 5}, {2, 20}}));
}

TEST(ScriptMap, AFileComesAlongFromThePreviousProject) {
    const Project previous = withFiles();
    const Project p = ScriptRunner::run("map \"hills.png\"", &previous);
    EXPECT_EQ(p.attachments.at("hills.png"), (std::vector<uint8_t>{1, 2, 3}));
    // Only files named by a line are carried over; the unused drawing stays behind.
    EXPECT_EQ(p.attachments.count("lines.svg"), 0u);
}

TEST(ScriptMap, BadLinesFailWithTheirSentence) {
    // A number after "noise" and an unknown word there have different sentences. "nan" is read as
    // a number and then refused for not being finite. Where several words would fit, as after
    // "shape", the message names the last one tried, "profile".
    const std::pair<std::string, std::string> cases[] = {
        {"map noise 3", "Line 1: Expected a noise: clouds, ridged, billow, cells or craters."},
        {"map noise hills", "Line 1: Expected clouds, ridged, billow, cells or craters, not \u201chills\u201d."},
        {"map clouds", "Line 1: Expected \u201cnoise\u201d but found \u201cclouds\u201d."},
        {"map noise clouds seed nan", "Line 1: This value is not a finite number."},
        {"map \"rocks.png\"",
         "Line 1: There is no map file \u201crocks.png\u201d in this project. Import it first (Generate \u2192 Import "
         "Map)."},
        {"map \"hills.png\" noise clouds 0.5", "Line 1: Expected \u201camount\u201d but found 0.5."},
        {"map \"hills.png\" globe 50", "Line 1: Expected \u201cr\u201d but found 50.0."},
        {"map \"hills.png\" shape star", "Line 1: Expected \u201cprofile\u201d but found \u201cstar\u201d."},
    };
    for (const auto& [line, message] : cases) EXPECT_EQ(failure(line), message) << line;
}
