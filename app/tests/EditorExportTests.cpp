/*
 * Checks how the editor remembers export choices and how it makes export files. Choices pass
 * through the settings as strings and a flag, while the bodies come from the preset. Making files
 * takes several steps that a test drives by hand: any running regeneration ends, a job is queued
 * on the print analyzer, the test releases it, and the loop then delivers the outcome to the
 * continuation.
 */
#include <gtest/gtest.h>

#include <malloc.h>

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
    // A stored value counts only if it matches exactly. Unknown names, "STL" in capitals and an
    // integer 1 in place of a bool all fall back to the defaults: 3MF, normal quality, one file.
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

    // An empty preset takes in the bodies of the finished regeneration, here one. A preset for an
    // id without a body gives an empty set, not all bodies.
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
    // Advancing runs posted work and fires due timers, so the waiting export can notice that the
    // regeneration has ended and queue its job.
    h.loop.advance(20ms);
    ASSERT_EQ(h.print.waiting(), 1u);
    h.print.release();
    h.loop.runPosted();
    ASSERT_TRUE(outcome);
    EXPECT_FALSE(outcome->failure);
    ASSERT_EQ(outcome->files.size(), 1u);
    // A lone body's file is named after the body; the base name "plate" does not appear.
    EXPECT_EQ(outcome->files[0].name, editor->bodyName(sample.extrude) + ".stl");
}

TEST(EditorExport, TheFilesComeBackWithoutACopy) {
    // A file may be as large as memory allows: the bytes made away from the main thread are the
    // ones the continuation takes, with no second copy beside them.
    const auto heapInUse = [] {
        const struct mallinfo2 heap = mallinfo2();
        // Both counts are needed: malloc usually maps very large blocks separately, and those show
        // in hblkhd, not in uordblks.
        return heap.uordblks + heap.hblkhd;
    };
    Harness h;
    TolvaCore::Project project;
    const UUID ball = project.append(TolvaCore::Primitive{{TolvaCore::Primitive::Kind::Sphere{50}},
                                                          TolvaCore::PlaneRef::standard(TolvaCore::StandardPlane::xy),
                                                          {0, 0},
                                                          TolvaCore::ResultMode::newBody,
                                                          std::nullopt});
    auto editor = h.make(project);
    editor->regenerate();
    h.finishRegeneration();
    size_t before = 0, atHandOver = 0;
    std::optional<Editor::ExportOutcome> outcome;
    editor->makeExportFiles({Exporter::Format::stl, {ball}, false, Exporter::Quality::fine}, "ball",
                            [&](Editor::ExportOutcome o) {
                                atHandOver = heapInUse();
                                outcome = std::move(o);
                            });
    h.loop.runPosted();
    // release() takes the front of the queue without looking, so a job must be waiting.
    ASSERT_EQ(h.print.waiting(), 1u);
    h.print.release();
    // Taken after the job ran, so the file's bytes are already counted and only the hand-over can
    // add to them.
    before = heapInUse();
    h.loop.runPosted();
    ASSERT_TRUE(outcome);
    ASSERT_EQ(outcome->files.size(), 1u);
    const size_t bytes = outcome->files[0].data.size();
    // The file must be large enough for a copy to stand out from small allocations. At 2,000,000
    // bytes the limit below allows growth of under 1,000,000, while a copy would add the full
    // 2,000,000.
    ASSERT_GT(bytes, 1000000u);
    EXPECT_LT(atHandOver, before + bytes / 2);
}

TEST(EditorExport, TheExportersSentenceComesBack) {
    Harness h;
    auto editor = h.make();
    std::optional<Editor::ExportOutcome> outcome;
    editor->makeExportFiles({}, "nothing", [&](Editor::ExportOutcome o) { outcome = std::move(o); });
    // A refused export takes the same route through the analyzer's queue, and its failure arrives
    // as text in the outcome, not as an exception.
    h.loop.runPosted();
    h.print.release();
    h.loop.runPosted();
    ASSERT_TRUE(outcome);
    EXPECT_TRUE(outcome->files.empty());
    EXPECT_EQ(outcome->failure, "Choose at least one body to export.");
}

} // namespace
} // namespace Quarvel
