#include <gtest/gtest.h>

#include "app/tests/EditorFixtures.h"

namespace Quarvel {
namespace {

using namespace Fixtures;
namespace Exporter = TolvaCore::Exporter;

TEST(EditorExport, OptionsStartFromTheRememberedChoices) {
    struct Case {
        std::map<std::string, Settings::Value> stored;
        Exporter::Format format;
        Exporter::Quality quality;
        bool filePerBody;
    };
    const Case cases[] = {
        {{}, Exporter::Format::threeMF, Exporter::Quality::normal, false},
        {{{"exportFormat", std::string("obj")},
          {"exportQuality", std::string("best")},
          {"exportFilePerBody", int64_t(1)}},
         Exporter::Format::threeMF,
         Exporter::Quality::normal,
         false},
        {{{"exportFormat", std::string("STL")}}, Exporter::Format::threeMF, Exporter::Quality::normal, false},
        {{{"exportFormat", std::string("stl")}, {"exportQuality", std::string("coarse")}, {"exportFilePerBody", true}},
         Exporter::Format::stl,
         Exporter::Quality::coarse,
         true},
    };
    for (const Case& c : cases) {
        Harness h;
        h.settings.values = c.stored;
        const auto options = h.make()->exportOptions({});
        EXPECT_EQ(options.format, c.format);
        EXPECT_EQ(options.quality, c.quality);
        EXPECT_EQ(options.filePerBody, c.filePerBody);
    }
}

TEST(EditorExport, SavedChoicesComeBackWithThePresetsOwnBodies) {
    Harness h;
    const auto sample = ExtrudedRectangle::make();
    auto editor = h.make(sample.project);
    editor->regenerate();
    h.finishRegeneration();
    editor->saveExportOptions(Exporter::Format::step, true, Exporter::Quality::fine);
    EXPECT_EQ(h.settings.string("exportFormat"), "step");
    EXPECT_EQ(h.settings.string("exportQuality"), "fine");

    const auto all = editor->exportOptions({});
    EXPECT_EQ(all, (Exporter::Options{Exporter::Format::step, {sample.extrude}, true, Exporter::Quality::fine}));
    EXPECT_EQ(editor->exportOptions(Exporter::Preset::one(sample.extrude)).bodies, std::set<UUID>{sample.extrude});
    EXPECT_TRUE(editor->exportOptions(Exporter::Preset::one(UUID::random())).bodies.empty());
}

TEST(EditorExport, AnExportWaitsForTheRunningRegeneration) {
    Harness h;
    const auto sample = ExtrudedRectangle::make();
    auto editor = h.make(sample.project);
    editor->regenerate();
    std::optional<Editor::ExportOutcome> outcome;
    editor->makeExportFiles({Exporter::Format::stl, {sample.extrude}}, "plate",
                            [&](Editor::ExportOutcome o) { outcome = std::move(o); });
    h.loop.advance(100ms);
    EXPECT_EQ(h.print.waiting(), 0u);
    h.finishRegeneration();
    h.loop.advance(20ms);
    ASSERT_EQ(h.print.waiting(), 1u);
    h.print.release();
    h.loop.runPosted();
    ASSERT_TRUE(outcome);
    EXPECT_FALSE(outcome->failure);
    ASSERT_EQ(outcome->files.size(), 1u);
    EXPECT_EQ(outcome->files[0].name, editor->bodyName(sample.extrude) + ".stl");
}

TEST(EditorExport, TheExportersSentenceComesBack) {
    Harness h;
    auto editor = h.make();
    std::optional<Editor::ExportOutcome> outcome;
    editor->makeExportFiles({}, "nothing", [&](Editor::ExportOutcome o) { outcome = std::move(o); });
    h.loop.runPosted();
    h.print.release();
    h.loop.runPosted();
    ASSERT_TRUE(outcome);
    EXPECT_TRUE(outcome->files.empty());
    EXPECT_EQ(outcome->failure, "Choose at least one body to export.");
}

} // namespace
} // namespace Quarvel
