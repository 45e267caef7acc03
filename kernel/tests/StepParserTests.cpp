/*
 * Checks how STEP text becomes a table of entities keyed by record number, and how the values in
 * it are read. Small helpers wrap a fragment in an exchange file and return the table, the first
 * argument of a record, or the message of the failure. Broken structure must stop with an error
 * that names its place, while many malformed values are read leniently. The last test covers the
 * typed accessors used on parsed arguments.
 */
#include "kernel/core/KernelError.h"
#include "kernel/step/StepParser.h"

#include <gtest/gtest.h>

#include <string>

using namespace TolvaKernel;

namespace {

StepTable parse(const std::string& text) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    return StepParser({bytes, text.size()}).parse();
}

StepTable data(const std::string& records) {
    return parse("ISO-10303-21;\nHEADER;\nENDSEC;\nDATA;\n" + records + "\nENDSEC;\n");
}

// The kind is checked here as well, so each failure row also proves that the error counts as a
// file error.
std::string failure(const std::string& text) {
    try {
        parse(text);
    } catch (const KernelError& e) {
        EXPECT_EQ(e.kind, KernelError::Kind::io);
        return e.message;
    }
    return "no failure";
}

// Exactly 20 bytes long. Positions in the messages count from the start of the text, so changing
// this string shifts the expected numbers.
const std::string prefix = "ISO-10303-21;\nDATA;\n";

// Expects one simple entity; at() throws if the record or its argument is absent.
StepValue first(const std::string& value) { return data("#1=A(" + value + ");").at(1).parts[0].args.at(0); }

// Builds lists within lists, so nested(2) is "(())".
std::string nested(int lists) { return std::string(std::size_t(lists), '(') + std::string(std::size_t(lists), ')'); }

} // namespace

TEST(StepParser, FailuresNameTheirPlace) {
    const std::string notStep = "This is not a STEP file Quarvel can read (";
    const struct {
        std::string text, message;
    } cases[] = {
        {"\xEF\xBB\xBFISO-10303-21;DATA;", notStep + "no ISO-10303-21 header)."},
        {"iso-10303-21;DATA;", notStep + "no ISO-10303-21 header)."},
        {"ISO-10303-21;HEADER;ENDSEC;DATA ;ENDSEC;", notStep + "no DATA section)."},
        {prefix + "#1=A((1,2)", notStep + "file ends inside a list)."},
        {prefix + "#1=A('open", notStep + "file ends inside a list)."},
        {prefix + "word", notStep + "unexpected text in DATA at byte 20)."},
        {prefix + "#4 CARTESIAN_POINT('',(0.,0.,0.));", notStep + "missing = after #4)."},
        {prefix + "#5=CARTESIAN_POINT;", notStep + "expected ( at byte 38)."},
        {prefix + "#3=(A(1),B(2));", notStep + "bad complex entity #3)."},
        {prefix + "#1=A(1E400);", notStep + "number out of range at byte 25)."},
        {prefix + "#1=A(-2.5E+999);", notStep + "number out of range at byte 25)."},
        {prefix + "#1=A(1,,2);", notStep + "unexpected character at byte 27)."},
        {prefix + "#99999999999999999999=A();", notStep + "entity number too large at byte 39)."},
        {prefix + "#1=A(" + nested(64) + ");", notStep + "lists nested too deep at byte 88)."},
    };
    // "#1=A(" fills bytes 20 to 24, so the argument starts at 25. The record's own argument list
    // counts as one level, which makes the 64th inner bracket, at 25 + 63 = 88, the 65th. The long
    // entity number fails at byte 39, its 19th digit, where it passes the 64-bit limit.
    for (const auto& c : cases) EXPECT_EQ(failure(c.text), c.message) << c.text;
}

// Text comes out as UTF-8: a surrogate pair joins into one character, while a lone half or a stray
// byte becomes U+FFFD. Unknown escapes stay as written. An integer too large for its type gives 0,
// though a real too large is an error.
TEST(StepParser, ReadsValuesOfEveryKind) {
    const struct {
        std::string text;
        StepValue value;
    } cases[] = {
        {"'It''s'", {StepValue::String{"It's"}}},
        {"'C:\\\\dir'", {StepValue::String{"C:\\dir"}}},
        {"'\\X\\E9t\\X\\E9'", {StepValue::String{"\xC3\xA9t\xC3\xA9"}}},
        {"'\\X2\\00E9\\X0\\t\\X2\\00E9\\X0\\'", {StepValue::String{"\xC3\xA9t\xC3\xA9"}}},
        {"'\\X2\\D83DDE00\\X0\\'", {StepValue::String{"\xF0\x9F\x98\x80"}}},
        {"'\\X2\\D83D\\X0\\'", {StepValue::String{"\xEF\xBF\xBD"}}},
        {"'\\X4\\0001F600\\X0\\'", {StepValue::String{"\xF0\x9F\x98\x80"}}},
        {"'\\S\\A'", {StepValue::String{"\\S\\A"}}},
        {"'\\X\\G1'", {StepValue::String{"\\X\\G1"}}},
        {"'a\xFFz'", {StepValue::String{"a\xEF\xBF\xBDz"}}},
        {"\"0A1F\"", {StepValue::String{"0A1F"}}},
        {"1.", {StepValue::Real{1.0}}},
        {"-2.", {StepValue::Real{-2.0}}},
        {"1.E-06", {StepValue::Real{0.000001}}},
        {"+3.5e2", {StepValue::Real{350.0}}},
        {"1.2.3", {StepValue::Real{0.0}}},
        {"1E-400", {StepValue::Real{0.0}}},
        {"-5", {StepValue::Int{-5}}},
        {"+7", {StepValue::Int{7}}},
        {"99999999999999999999", {StepValue::Int{0}}},
        {"-", {StepValue::Int{0}}},
        {".Fixed.", {StepValue::Enumeration{"Fixed"}}},
        {"#12", {StepValue::Ref{12}}},
        {"$", {StepValue::Null{}}},
        {"*", {StepValue::Derived{}}},
        {"(1 2,)", {StepValue::List{{{StepValue::Int{1}}, {StepValue::Int{2}}}}}},
        {"length_measure ( 2.5 )", {StepValue::Typed{"LENGTH_MEASURE", {{StepValue::Real{2.5}}}}}},
    };
    for (const auto& c : cases) EXPECT_EQ(first(c.text), c.value) << c.text;
}

TEST(StepParser, ReadsTheDataSection) {
    // Comments and blank lines before the header; a DATA; inside a header string and an apostrophe
    // inside a header comment are passed over.
    const StepTable table = parse("/* lead */\n ISO-10303-21;\nHEADER;\n/* Bob's file */\nFILE_NAME('DATA;');\n"
                                  "ENDSEC;\nDATA;\n#12=(LENGTH_UNIT()NAMED_UNIT(*)SI_UNIT(.MILLI.,.METRE.));\n"
                                  "#7=cartesian_point('',(0.,0.,0.))#8=A()#8=B(1);ENDSEC;#9=C();");
    // Three entries from four records: #8 is written twice and #9 comes after ENDSEC. The missing
    // semicolon after #7 doesn't stop the reading.
    ASSERT_EQ(table.size(), 3u);
    const StepEntity& unit = table.at(12);
    // A complex entity keeps its parts in the order written, each with its own arguments.
    ASSERT_EQ(unit.parts.size(), 3u);
    EXPECT_EQ(unit.parts[0].type, "LENGTH_UNIT");
    EXPECT_TRUE(unit.parts[0].args.empty());
    EXPECT_EQ(unit.parts[1].args.at(0), StepValue{StepValue::Derived{}});
    EXPECT_EQ(unit.parts[2].args.at(1), StepValue{StepValue::Enumeration{"METRE"}});
    EXPECT_EQ(table.at(7).parts[0].type, "CARTESIAN_POINT");
    EXPECT_EQ(table.at(8).parts[0].type, "B"); // the later instance wins
    EXPECT_TRUE(parse("ISO-10303-21;DATA;ENDSEC;").empty());
    // 64 lists open at once are read.
    EXPECT_EQ(data("#1=A(" + nested(63) + ");").size(), 1u);
}

TEST(StepParser, Accessors) {
    const StepTable table =
        data("#1=A(.T.,.F.,.U.,(#1,'x',#2),LENGTH_MEASURE(MEASURE(2.5)),POSITIVE(),(1.9,-3,1E9,$));");
    const auto& a = table.at(1).parts[0].args;
    EXPECT_EQ(a[0].boolean(), true);
    EXPECT_EQ(a[1].boolean(), false);
    // Unknown is neither true nor false, so callers have to handle an empty result.
    EXPECT_EQ(a[2].boolean(), std::nullopt);
    // The string between the references is skipped, so positions in the result needn't match the
    // list.
    EXPECT_EQ(a[3].refs(), (std::vector<std::int64_t>{1, 2}));
    // Typed wrappers are opened at each level until a number is found; an empty one yields
    // nothing.
    EXPECT_EQ(a[4].number(), 2.5);
    EXPECT_EQ(a[5].number(), std::nullopt);
    // Fractions are cut off, 1.9 to 1, and results are held within -1 to 10000, which bounds
    // counts taken from a file. The $ is left out.
    EXPECT_EQ(a[6].ints(), (std::vector<int>{1, -1, 10000}));
    EXPECT_EQ(a[6].doubles(), (std::vector<double>{1.9, -3, 1e9}));
    EXPECT_TRUE(table.at(1).has("A"));
    // A null pointer means the entity has no part of that type.
    EXPECT_EQ(table.at(1).args("B"), nullptr);
}
