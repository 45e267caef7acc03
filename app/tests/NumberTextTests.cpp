/*
 * Checks how numbers, axes and names are turned into the short texts the window shows. Most tests
 * walk a table of inputs and expected texts, with entries on both sides of each limit. Name
 * lengths are measured in characters, not bytes, and names are cut differently for showing and for
 * editing. The locale test changes a setting of the whole process, so it has to put it back before
 * other tests run.
 */
#include <gtest/gtest.h>

#include <clocale>

#include "app/commands/NumberText.h"
#include "app/editor/ShownName.h"

namespace Quarvel {
namespace {

using Axis = TolvaCore::Revolve::Axis;

TEST(NumberText, NumbersHaveAtMostTwoDecimalsAndNoGrouping) {
    // Rounding comes before trailing zeros are dropped: 1.999 becomes 2.00 and is shown as "2",
    // and 2.004 ends the same way.
    const std::pair<double, const char*> cases[] = {
        {0, "0"},     {2.5, "2.5"}, {3.0, "3"},           {321.678, "321.68"},
        {1.999, "2"}, {2.004, "2"}, {1000000, "1000000"}, {-12.5, "-12.5"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(formatNumber(value), text) << value;
}

TEST(NumberText, TheDecimalMarkIsTheUsersLocales) {
    // setlocale returns null and changes nothing when the locale isn't installed, so the test is
    // skipped instead of failing.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "The locale de_DE.UTF-8 is not installed (scripts/setup.sh generates it).";
    const std::string comma = formatNumber(12.5);
    const std::string million = formatNumber(1000000);
    // Both texts are made before this line and compared after it, so a failed comparison can't
    // leave the German locale set.
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(comma, "12,5");
    EXPECT_EQ(million, "1000000");
}

TEST(NumberText, AxisTitles) {
    const TolvaCore::UUID id = TolvaCore::UUID::random();
    // World axes outside 0 to 2 take the nearest one: 5 gives Z and -1 gives X.
    const std::pair<Axis, const char*> cases[] = {
        {Axis::world(0), "X axis"},       {Axis::world(1), "Y axis"},         {Axis::world(5), "Z axis"},
        {Axis::world(-1), "X axis"},      {Axis::line(id), "Sketch line"},    {Axis::sketchLine(id, id), "Sketch line"},
        {Axis::edge(id, 3), "Body edge"}, {Axis::sketchX(), "Sketch X axis"}, {Axis::sketchY(), "Sketch Y axis"},
    };
    for (const auto& [axis, title] : cases) EXPECT_EQ(axisTitle(axis), title) << title;
}

TEST(NumberText, LongNamesAreCutShort) {
    const std::string e = "\u00e9"; // two bytes, one character
    std::string full, longer, accents, cutAccents;
    // This gives 24 letters, a to x, the longest name shown whole. With one more, 23 are kept and
    // the ellipsis takes the 24th place.
    for (int i = 0; i < 24; ++i) full += char('a' + i);
    longer = full + "z";
    // These 25 accents take 50 bytes. The cut must fall after 23 whole characters, which is byte
    // 46.
    for (int i = 0; i < 25; ++i) accents += e;
    for (int i = 0; i < 23; ++i) cutAccents += e;
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"Extrude 1", "Extrude 1"},
        {full, full},
        {longer, full.substr(0, 23) + "\u2026"},
        {accents, cutAccents + "\u2026"},
        {"Long" + std::string(5 << 20, 'a'), "Long" + std::string(19, 'a') + "\u2026"},
    };
    for (const auto& [name, shown] : cases) EXPECT_EQ(shownName(name), shown) << shown;
}

// A field that edits a name starts from the name itself, unless it is longer than anybody types.
TEST(NumberText, EditedNamesAreWholeUpToAThousandCharacters) {
    const std::string typed = "Mounting bracket for the left side", longest(1000, 'a');
    // This has 1000 characters but 1001 bytes and must stay whole. One character more gives the
    // short form of 23 and an ellipsis, not the first thousand.
    const std::string accents = std::string(999, 'a') + "\u00e9";
    const std::string cut = std::string(23, 'a') + "\u2026";
    const std::pair<std::string, std::string> cases[] = {
        {typed, typed}, {longest, longest}, {accents, accents}, {longest + "a", cut}, {std::string(5 << 20, 'a'), cut},
    };
    for (const auto& [name, edited] : cases) EXPECT_EQ(editedName(name), edited) << name.size();
}

} // namespace
} // namespace Quarvel
