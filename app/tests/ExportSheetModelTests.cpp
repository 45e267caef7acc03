// The export sheet without a window: its status line, the pickers the options call for, the
// preparations that a change of options makes stale, and the names the file exporter proposes.
#include <gtest/gtest.h>

#include <deque>

#include "app/panels/ExportSheetModel.h"

namespace Quarvel {
namespace {

namespace Exporter = TolvaCore::Exporter;
using TolvaCore::UUID;

// Replaces the usual size wording with the exact number, so 245000 reads <245000> and a wrong
// total shows at once.
std::string bytes(uint64_t n) { return "<" + std::to_string(n) + ">"; }

// The contents are zeros, since these tests look only at a file's name and size.
Exporter::File file(std::string name, size_t size) { return {std::move(name), std::vector<uint8_t>(size)}; }

/// A sheet whose preparations wait until the test finishes them, in any order.
struct Sheet {
    // Oldest first. Nothing is ever taken out, so the size is the number of preparations started
    // so far. The model already starts one while it is constructed, so this queue must be declared
    // before the model and thereby exist first.
    std::deque<std::pair<Exporter::Options, std::function<void(Editor::ExportOutcome)>>> pending;
    // Counts the model's change notices, and is declared before the model for the same reason.
    int changes = 0;
    ExportSheetModel model;

    // Both callbacks capture this, so a Sheet must stay where it was built: a copy's model would
    // still report to the original.
    explicit Sheet(Exporter::Options start)
        : model(
              std::move(start),
              [this](const Exporter::Options& options, std::function<void(Editor::ExportOutcome)> done) {
                  pending.emplace_back(options, std::move(done));
              },
              [this] { ++changes; }) {}
};

// Follows the status from a missing choice of bodies through the preparation to its outcome.
TEST(ExportSheetModel, StatusLine) {
    const UUID a = UUID::random(), b = UUID::random();
    struct Case {
        const char* name;
        std::set<UUID> bodies;
        std::optional<Editor::ExportOutcome> outcome;
        // Its flag is set for the two messages that stand in the way of an export, the missing
        // body and the exporter's failure, and left unset for the others.
        ExportStatus status;
    };
    // For several files the sizes are added up: 3 × 400000 gives 1200000. The long name has 240
    // characters before its extension; the first 23 are kept, followed by an ellipsis and the
    // whole extension, so the format stays readable.
    const Case cases[] = {
        {"no body", {}, std::nullopt, {"Choose at least one body to export.", true}},
        {"preparing", {a}, std::nullopt, {"Preparing…"}},
        {"one file", {a}, Editor::ExportOutcome{{file("Bracket.3mf", 245000)}, {}}, {"Bracket.3mf, <245000>"}},
        // A body's name of megabytes makes a file name as long as file names may be.
        {"one file of a long name",
         {a},
         Editor::ExportOutcome{{file("Long" + std::string(236, 'a') + ".3mf", 10)}, {}},
         {"Long" + std::string(19, 'a') + "\u2026.3mf, <10>"}},
        {"a folder",
         {a, b},
         Editor::ExportOutcome{{file("A.stl", 400000), file("B.stl", 400000), file("C.stl", 400000)}, {}},
         {"3 files in a folder, <1200000>"}},
        {"the exporter failed",
         {a},
         Editor::ExportOutcome{{}, "The body could not be meshed."},
         {"The body could not be meshed.", true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sheet sheet(Exporter::Options{Exporter::Format::threeMF, c.bodies});
        // Nothing is prepared without a body.
        ASSERT_EQ(sheet.pending.size(), c.bodies.empty() ? 0u : 1u);
        // A case with an outcome must name at least one body. Otherwise the queue is empty and
        // front() has nothing to refer to.
        if (c.outcome) sheet.pending.front().second(*c.outcome);
        EXPECT_EQ(sheet.model.status(bytes), c.status);
        // Files are there only after a success: neither a running preparation nor a failed one
        // leaves any.
        EXPECT_EQ(sheet.model.files().has_value(), c.outcome && !c.outcome->failure);
    }
}

// Each change of options starts a new preparation, and only the result of the latest may reach the
// sheet, whatever order they finish in.
TEST(ExportSheetModel, AChangeDuringAPreparationDropsItsResult) {
    const UUID a = UUID::random(), b = UUID::random();
    // Starts the first preparation, for both bodies; removing one of them below starts the second.
    Sheet sheet(Exporter::Options{Exporter::Format::stl, {a, b}});
    sheet.model.setBody(b, false);
    ASSERT_EQ(sheet.pending.size(), 2u);
    EXPECT_EQ(sheet.pending.back().first.bodies, std::set<UUID>{a});
    // The stale preparation finishes first and leaves no trace.
    const int changes = sheet.changes;
    sheet.pending.front().second({{file("Both.stl", 10)}, {}});
    EXPECT_FALSE(sheet.model.files());
    EXPECT_EQ(sheet.changes, changes);
    EXPECT_EQ(sheet.model.status(bytes).text, "Preparing…");
    // The latest preparation is still accepted after the stale one was turned away.
    sheet.pending.back().second({{file("A.stl", 5)}, {}});
    EXPECT_EQ(sheet.model.status(bytes).text, "A.stl, <5>");
    // Switching the body back prepares again from nothing.
    sheet.model.setBody(b, true);
    EXPECT_FALSE(sheet.model.files());
    EXPECT_EQ(sheet.pending.size(), 3u);
    // Options equal to those in force prepare nothing.
    sheet.model.setOptions(sheet.model.options());
    EXPECT_EQ(sheet.pending.size(), 3u);
}

TEST(ExportSheetModel, PickersAndTheSTLRemarkFollowTheOptions) {
    const UUID a = UUID::random(), b = UUID::random();
    struct Case {
        Exporter::Format format;
        std::set<UUID> bodies;
        bool filePerBody;
        bool files, remark, quality;
    };
    // The choice of one file per body appears from two bodies on, in every format listed, even if
    // the option was set before. The remark needs STL, several bodies and a single file, all at
    // once. Quality is offered for the mesh formats and not for STEP.
    const Case cases[] = {
        {Exporter::Format::stl, {a}, false, false, false, true},
        {Exporter::Format::stl, {a}, true, false, false, true},
        {Exporter::Format::stl, {a, b}, false, true, true, true},
        {Exporter::Format::stl, {a, b}, true, true, false, true},
        {Exporter::Format::threeMF, {a, b}, false, true, false, true},
        {Exporter::Format::step, {a, b}, false, true, false, false},
    };
    for (const Case& c : cases) {
        Sheet sheet(Exporter::Options{c.format, c.bodies, c.filePerBody});
        SCOPED_TRACE(Exporter::title(c.format) + " " + std::to_string(c.bodies.size()) +
                     (c.filePerBody ? " per body" : ""));
        EXPECT_EQ(sheet.model.offersFilePerBody(), c.files);
        EXPECT_EQ(sheet.model.warnsOfMergedSTL(), c.remark);
        EXPECT_EQ(sheet.model.offersQuality(), c.quality);
    }
}

TEST(ExportSheetModel, BodiesWithoutInformationAreGreyBodies) {
    const UUID known = UUID::random(), hidden = UUID::random(), unknown = UUID::random();
    TolvaCore::Project project;
    project.bodies[known] = {"Bracket", {1, 0, 0}};
    // The third value hides the body. It is still listed, with the flag passed on to its row.
    project.bodies[hidden] = {"Lid", {0, 0, 1}, true};
    TolvaCore::RegenResult result;
    // The rows must come out in this order, with the body the project does not know in first
    // place.
    for (const UUID& id : {unknown, known, hidden}) result.bodies.push_back({id});
    EXPECT_EQ(exportBodyRows(result, project), (std::vector<ExportBodyRow>{
                                                   {unknown, "Body", {0.7f, 0.7f, 0.7f}, false},
                                                   {known, "Bracket", {1, 0, 0}, false},
                                                   {hidden, "Lid", {0, 0, 1}, true},
                                               }));
}

// The target consists of a name, an extension and whether it is a folder.
TEST(ExportTarget, OneFileKeepsItsNameAndSeveralGoIntoAFolder) {
    struct Case {
        std::vector<Exporter::File> files;
        Exporter::Format format;
        std::string baseName;
        ExportTarget target;
    };
    // A single file is named after itself, not after the base name: Lid.step gives Lid even though
    // the base is Bracket. Several files take the base name plus the format's title, as in Bracket
    // STL, and a folder has no extension.
    const Case cases[] = {
        {{file("Bracket.3mf", 1)}, Exporter::Format::threeMF, "Bracket", {"Bracket", "3mf", false}},
        {{file("Lid.step", 1)}, Exporter::Format::step, "Bracket", {"Lid", "step", false}},
        {{file("A.stl", 1), file("B.stl", 1)}, Exporter::Format::stl, "Bracket", {"Bracket STL", "", true}},
        {{file("A.stl", 1), file("B.stl", 1)}, Exporter::Format::stl, "Untitled", {"Untitled STL", "", true}},
        {{file("A.3mf", 1), file("B.3mf", 1)}, Exporter::Format::threeMF, "Box v2", {"Box v2 3MF", "", true}},
        // A name that is all extension keeps it.
        {{file(".stl", 1)}, Exporter::Format::stl, "Bracket", {".stl", "stl", false}},
    };
    for (const Case& c : cases) EXPECT_EQ(exportTarget(c.files, c.format, c.baseName), c.target) << c.target.name;
}

} // namespace
} // namespace Quarvel
