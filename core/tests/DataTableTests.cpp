/*
 * Checks how DataTable::read turns text into rows of optional numbers with an optional header, and
 * when it refuses the text. Lists of literals go through read, and the rows and header, or the
 * message that failureMessage catches, are compared with the expected ones. Further tests check
 * the values derived from small tables, the cell limit given as a second argument, and a read that
 * starts under a raised cancellation.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/formula/DataTable.h"
#include "core/tests/Failure.h"
#include "kernel/core/Parallel.h"

using namespace TolvaCore;

namespace {

using Row = std::vector<std::optional<double>>;
// Marks a cell that is there but holds no number, so 1,,3 keeps three cells; a short row has fewer
// cells instead.
constexpr std::nullopt_t absent = std::nullopt;

struct Case {
    const char* text;
    std::vector<Row> rows;
    std::optional<std::vector<std::string>> header;
};

} // namespace

TEST(DataTable, ReadsSeparatorsLabelsAndHeaders) {
    // What a comma means depends on the rest of the text: 1;2,5 gives 1 and 2.5, while 1, 2, 3
    // gives three cells. An indented # does not start a comment, so # and note become titles,
    // spaces separate the cells, and the 1,2 below them reads as 1.2.
    const Case cases[] = {
        {"a,b\n1,2\n3,4", {{1, 2}, {3, 4}}, std::vector<std::string>{"a", "b"}},
        {"1;2,5\n3;4", {{1, 2.5}, {3, 4}}, std::nullopt},
        {"x\ty\n1,5\t2", {{1.5, 2}}, std::vector<std::string>{"x", "y"}},
        {"1, 2, 3", {{1, 2, 3}}, std::nullopt},
        {"  1   2  3  ", {{1, 2, 3}}, std::nullopt},
        {"1,,3", {{1, absent, 3}}, std::nullopt},
        {"1,2,", {{1, 2, absent}}, std::nullopt},
        {",2019,2020\nA,1,2\nB,3,4", {{1, 2}, {3, 4}}, std::vector<std::string>{"2019", "2020"}},
        {"Year,2019\nA,1\nB,2", {{1}, {2}}, std::vector<std::string>{"2019"}},
        {"5,1,2\nA,3,4\nB,5,6", {{1, 2}, {3, 4}, {5, 6}}, std::nullopt},
        {"# comment\n\n   \n1,2", {{1, 2}}, std::nullopt},
        {"  # note\n1,2", {{1.2}}, std::vector<std::string>{"#", "note"}},
        {"\"1\",2", {{1, 2}}, std::nullopt},
        {"\"1,5\",2", {{1, 5, 2}}, std::nullopt},
        {"inf,nan,1e999,1", {{absent, absent, absent, 1}}, std::nullopt},
        {"1,\n,,", {{1, absent}, {absent, absent, absent}}, std::nullopt},
        {"1 000,5;2", {{1000.5, 2}}, std::nullopt},
        {"1\r\n2\r3\v4\f5\u00856\u20287\u20298", {{1}, {2}, {3}, {4}, {5}, {6}, {7}, {8}}, std::nullopt},
        {"\u00A01,2\u3000", {{1, 2}}, std::nullopt},
        {"1,2,3\n4", {{1, 2, 3}, {4}}, std::nullopt},
        {"+1,-2,.5", {{1, -2, 0.5}}, std::nullopt},
    };
    for (const auto& c : cases) {
        const DataTable table = DataTable::read(c.text);
        EXPECT_EQ(table.rows, c.rows) << c.text;
        EXPECT_EQ(table.header, c.header) << c.text;
    }
}

TEST(DataTable, RefusesTextWithoutNumbers) {
    const std::pair<const char*, const char*> cases[] = {
        {"", "The table is empty."},
        {"# only a comment\n  \t\n", "The table is empty."},
        {"a,b,c", "The table has no numbers."},
        {"a,b\nc,d", "The table has no numbers."},
        {"\"\",\"\"\n,", "The table has no numbers."},
    };
    for (const auto& [text, message] : cases)
        EXPECT_EQ(failureMessage([&] { DataTable::read(text); }), message) << text;
}

TEST(DataTable, DerivedValues) {
    const DataTable ragged = DataTable::read("1,2,3\n4");
    EXPECT_EQ(ragged.rowCount(), 2u);
    EXPECT_EQ(ragged.columnCount(), 3u);
    EXPECT_EQ(DataTable::read("3,,-1,7").range(), std::make_pair(-1.0, 7.0));
    EXPECT_FALSE(DataTable{}.range());
    EXPECT_FALSE(DataTable::read("1,2,3").spansOrders(3));
    // The median cell is 1 and 5000 is more than 10^3 times that, so three orders are spanned.
    EXPECT_TRUE(DataTable::read("1,1,1,5000").spansOrders(3));
    EXPECT_FALSE(DataTable::read("-5,0,1,1000").spansOrders(3));
    // Measured from the smaller cell, 1001 would be over three orders away; measured from 1001
    // itself there is no spread.
    EXPECT_FALSE(DataTable::read("1,1001").spansOrders(3)); // the upper median of two is the larger
}

TEST(DataTable, ATableOfMoreCellsThanAllowedIsRefused) {
    // The count is rows times the longest row, so labels A to D with two columns claim 4 x 2 = 8
    // cells, although row D holds one number.
    const std::string tooMany = "The table has more than 6 cells, too many to build a body from.";
    const std::pair<const char*, std::string> cases[] = {
        {"1,2,3\n4,5,6", "no failure"},
        {"1,2,3\n4,5,6\n7", tooMany}, // a ragged row claims the longest
        {"1,2,3,4,5,6,7", tooMany},
        {"1\n2\n3\n4\n5\n6\n7", tooMany},
        {"# six\n# comments\n\n1\n2\n3\n4\n5\n6", "no failure"},
        // Titles and labels are not cells.
        {"a,b,c,d,e,f,g,h\n1,2\n3,4\n5,6", "no failure"},
        {"x,a,b\nA,1,2\nB,3,4\nC,5,6", "no failure"},
        {"x,a,b\nA,1,2\nB,3,4\nC,5,6\nD,7", tooMany},
    };
    for (const auto& [text, message] : cases)
        EXPECT_EQ(failureMessage([&] { DataTable::read(text, 6); }), message) << text;
}

TEST(DataTable, ReadingStopsWhenCancelled) {
    TolvaKernel::Cancellation cancel;
    cancel.cancel();
    // The cancellation is declared before the scope that points to it, so it outlives the scope,
    // and it is raised first so that the read finds it set.
    const TolvaKernel::CancellationScope scope(&cancel);
    std::string rows;
    for (int r = 0; r < 1000; ++r) rows += "1,2\n";
    EXPECT_THROW(DataTable::read(rows), TolvaKernel::Cancelled);
}
