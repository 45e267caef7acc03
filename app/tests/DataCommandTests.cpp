/*
 * Checks how the bytes of a table file become an open data body command. startDataBody reads the
 * table, chooses the cell size, gap and scale, and settles the names of the body and its
 * attachment; the tests then read the result back from the draft with draftRecord and
 * draftDataTable. Later tests edit, commit and reopen that draft, place it by a click and reset
 * its placement. The wording of the big model message is checked on plain values, without an
 * editor.
 */
#include <gtest/gtest.h>

#include "app/commands/CommandClick.h"
#include "app/commands/CommandHooks.h"
#include "app/features/DataCommand.h"
#include "app/tests/ViewSetup.h"

namespace Quarvel {
namespace {

using namespace CommandTests;

std::vector<uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

// A table of `rows` rows and `columns` columns of ones.
std::vector<uint8_t> table(int rows, int columns) {
    // The comma goes in front of every cell but the first of a row, so 2 rows by 3 columns give
    // "1,1,1\n1,1,1\n". The last row ends in a newline too, which must not count as one more row.
    std::string text;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) text += c ? ",1" : "1";
        text += "\n";
    }
    return bytesOf(text);
}

TEST(DataToBody, TheFirstCellFitsTheTable) {
    struct Case {
        int rows, columns;
        double cell, gap;
    };
    // The expected cells follow 150 divided by the longer side, kept between 0.5 and 20. So 150 /
    // 12 is 12.5, 150 / 7 would be over 21 and stops at 20, 150 / 160 is 0.9375 and comes out as
    // 0.9, and 1000 rows stay at 0.5. The cases with cells under 2 have no gap.
    const Case cases[] = {{12, 4, 12.5, 0.5}, {7, 1, 20, 0.5},  {1, 3, 20, 0.5},  {75, 1, 2, 0.5},
                          {100, 1, 1.5, 0},   {160, 1, 0.9, 0}, {300, 1, 0.5, 0}, {1000, 1, 0.5, 0}};
    for (const Case& c : cases) {
        CommandHarness h;
        auto editor = h.open();
        startDataBody(*editor, "t.csv", table(c.rows, c.columns));
        const DataBody& body = draftRecord<DataBody>(editor);
        EXPECT_DOUBLE_EQ(body.cell, c.cell) << c.rows << " × " << c.columns;
        EXPECT_EQ(body.gap, c.gap) << c.rows << " × " << c.columns;
        EXPECT_EQ(body.height, 40);
    }
}

TEST(DataToBody, TheFileIsKeptBesideOneOfTheSameName) {
    Project project;
    // The name is taken before the command starts, so the new file has to get another one and the
    // old attachment stays reachable.
    project.attachments["sales.csv"] = bytesOf("9");
    CommandHarness h;
    auto editor = h.open(project);
    // The values run from 1 to 4000, a spread for which the draft is expected to start with a log
    // scale.
    const auto bytes = bytesOf("1,2\n3,4000\n");
    startDataBody(*editor, "sales.csv", bytes);
    const auto& open = *editor->command.get();
    EXPECT_EQ(open.kind, Kind::data);
    // Three names come from one file name: the draft is numbered from 1, the record keeps the bare
    // stem, and the file gets 2 because "sales.csv" exists.
    EXPECT_EQ(open.draft->name, "sales 1");
    EXPECT_EQ(draftRecord<DataBody>(editor).name, "sales");
    EXPECT_EQ(draftRecord<DataBody>(editor).file, "sales 2.csv");
    EXPECT_TRUE(draftRecord<DataBody>(editor).logScale);
    ASSERT_TRUE(open.attachment);
    EXPECT_EQ(open.attachment->name, "sales 2.csv");
    EXPECT_EQ(open.attachment->data, bytes);
    ASSERT_TRUE(draftDataTable(*editor));
    EXPECT_EQ(draftDataTable(*editor)->rowCount(), 2u);
    EXPECT_TRUE(dataBodyEstimate(*editor));
}

TEST(DataToBody, AFileNameCanOnlyNameAnAttachmentInsideTheProject) {
    CommandHarness h;
    auto editor = h.open();
    // With ".csv" added this stem fills the name limit exactly. The case below makes it two bytes
    // too long, and the cut must come out of the stem so that the extension survives.
    const std::string longest(Project::attachmentNameBytes - std::string(".csv").size(), 't');
    using Case = std::pair<std::string, std::string>;
    // Folders and a leading dot are dropped, and a name with nothing left becomes "table". The
    // cases share one editor, so each start must also replace the draft of the one before.
    for (const auto& [file, kept] : {Case{"../../up/secret.csv", "secret.csv"}, Case{"..", "table"},
                                     Case{".hidden.csv", "hidden.csv"}, Case{longest + "tt.csv", longest + ".csv"}}) {
        startDataBody(*editor, file, bytesOf("1,2"));
        EXPECT_EQ(draftRecord<DataBody>(editor).file, kept) << file;
        EXPECT_TRUE(Project::isValidAttachmentName(draftRecord<DataBody>(editor).file)) << file;
    }
}

TEST(DataToBody, ATableThatCannotBeReadChangesNothing) {
    // The second table has 1001 × 1000 = 1,001,000 cells, one row over the limit.
    const std::pair<std::vector<uint8_t>, std::string> cases[] = {
        {{}, "The table is empty."},
        // More cells than any body is built from: refused by its size.
        {table(1001, 1000), "The table has more than 1000000 cells, too many to build a body from."},
    };
    for (const auto& [bytes, message] : cases) {
        CommandHarness h;
        auto editor = h.open();
        // An extrude is already open, so a failed read has something it could destroy. The same id
        // afterwards shows that the command was not replaced.
        begin(*editor, commandOf(Kind::extrude, Extrude{}));
        const UUID open = editor->command.get()->id;
        try {
            startDataBody(*editor, "table.csv", bytes);
            ADD_FAILURE() << "the table was read";
        } catch (const DataTable::Failure& failure) {
            EXPECT_EQ(std::string(failure.what()), message);
        }
        EXPECT_EQ(editor->command.get()->id, open);
    }
}

TEST(DataToBody, TheTableIsReadOnceAndNotAgainForEachEdit) {
    CommandHarness h;
    auto editor = h.open();
    startDataBody(*editor, "t.csv", table(3, 4));
    // Kept for comparison: changes of height and kind must leave the draft with this same table.
    const auto read = editor->command.get()->dataTable;
    ASSERT_TRUE(read);
    EXPECT_EQ(read->columnCount(), 4u);
    EXPECT_EQ(draftDataTable(*editor), read);
    setDataBodyHeight(*editor, 12);
    setDataBodyKind(*editor, DataBody::Kind::surface);
    EXPECT_EQ(draftDataTable(*editor), read);
    EXPECT_TRUE(dataBodyEstimate(*editor));

    // A stored step opened again reads its table once too.
    h.finishRegeneration();
    editor->commitCommand();
    // The command has to be gone here, or the checks below could be reading the old draft instead
    // of the stored step.
    ASSERT_FALSE(editor->command.get());
    h.finishRegeneration();
    editFeature(*editor, editor->project->features.back().id);
    const auto stored = draftDataTable(*editor);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->columnCount(), 4u);
    EXPECT_EQ(draftDataTable(*editor), stored);
}

TEST(DataToBody, BytesThatAreNotUTF8AreRepaired) {
    CommandHarness h;
    auto editor = h.open();
    // The bytes 0xff and 0xfe never occur in UTF-8. They fill a cell of the first row, and both
    // rows must still be counted.
    startDataBody(*editor, "odd.csv", {'1', ',', 0xff, 0xfe, '\n', '2', ',', '3'});
    EXPECT_EQ(editor->command.get()->kind, Kind::data);
    EXPECT_EQ(draftDataTable(*editor)->rowCount(), 2u);
}

TEST(DataToBody, ABigModelIsAnnouncedWithItsSizeAndTime) {
    struct Case {
        int64_t faces;
        double seconds;
        std::string faceText, timeText;
    };
    // Counts are exact up to 9999, grouped from 10 000, and here 123456 is rounded to thousands.
    // Seconds are rounded below the minute, so 59.6 still reads "60 s"; 90 s is 1.5 min and 150 s
    // is 2.5 min, and both halves round up.
    const Case cases[] = {{9999, 59.4, "9999", "59 s"},
                          {10000, 59.6, "10 000", "60 s"},
                          {123456, 90, "123 000", "2 min"},
                          {123456, 150, "123 000", "3 min"}};
    for (const Case& c : cases)
        EXPECT_EQ(bigModelEstimate(c.faces, "Hint.", c.seconds), "A big model: about " + c.faceText +
                                                                     " faces. Each change takes about " + c.timeText +
                                                                     " to build. Hint.");
    DataBody bars, surface;
    surface.kind = DataBody::Kind::surface;
    // The same face count on both sides of the limit: 1.9 s gives no warning, 2 s does. The hint
    // depends on the kind, since a surface cannot be advised to become one.
    EXPECT_EQ(bigModelWarning(bars, {5000, 1.9}), std::nullopt);
    EXPECT_EQ(bigModelWarning(bars, {5000, 2}),
              "A big model: about 5000 faces. Each change takes about 2 s to build. Bigger cells, or Surface, build "
              "faster.");
    EXPECT_EQ(bigModelWarning(surface, {5000, 2}),
              "A big model: about 5000 faces. Each change takes about 2 s to build. A smaller table builds faster.");
}

TEST(DataToBody, AFlatFaceClickJoinsTheBodyAndAnOriginPlaneKeepsTheJoin) {
    const auto r = ExtrudedRectangle::make();
    TopView o(r.project);
    startDataBody(*o.editor, "t.csv", table(3, 3));
    // The extruded rectangle must be built before the click, which needs a face to land on.
    o.h.finishRegeneration();
    commandClick(*o.editor, Vec2{400, 300}, false);
    const DataBody& placed = draftRecord<DataBody>(o.editor);
    ASSERT_TRUE(placed.plane.is<PlaneRef::Face>());
    EXPECT_EQ(placed.plane.get<PlaneRef::Face>().body, r.extrude);
    EXPECT_EQ(placed.mode, ResultMode::join);
    EXPECT_EQ(placed.target, r.extrude);

    // Only the plane changes here; the join and the target set by the click have to survive.
    commandHooks().placeDataBody(*o.editor, StandardPlane::xz);
    const DataBody& moved = draftRecord<DataBody>(o.editor);
    EXPECT_EQ(moved.plane, PlaneRef::standard(StandardPlane::xz));
    EXPECT_EQ(moved.mode, ResultMode::join);
    EXPECT_EQ(moved.target, r.extrude);

    // Mode and target are cleared together, so a new body is not left pointing at the one it
    // joined.
    resetDataBodyPlacement(*o.editor);
    EXPECT_EQ(draftRecord<DataBody>(o.editor).mode, ResultMode::newBody);
    EXPECT_EQ(draftRecord<DataBody>(o.editor).target, std::nullopt);
}

} // namespace
} // namespace Quarvel
