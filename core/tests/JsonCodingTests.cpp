/*
 * Fixes the JSON form of stored values and the sentences that reading bad input produces. Values
 * go through toJSON and dumpJSON to text and come back through parseJSON and then decode, field or
 * fromJSON; Sample takes that way as a small record. Failures are compared word for word,
 * including the path to the faulty value, so rewording a message breaks these tests.
 */
#include <gtest/gtest.h>

#include "core/tests/Failure.h"

#include <cmath>

#include "core/foundation/Json.h"

using namespace TolvaCore;
using TolvaKernel::Vec3;
using TolvaKernel::Vec3f;

namespace {

// A tiny record in the style every stored record follows.
struct Sample {
    double size = 0;
    std::optional<UUID> target;
    std::vector<Vec3> points;
    friend bool operator==(const Sample&, const Sample&) = default;
};

Json toJSON(const Sample& s) {
    Json j = Json::object();
    // The qualification is needed: inside this namespace the toJSON for Sample hides the ones from
    // TolvaCore, and a double brings no namespace of its own to the lookup.
    j["size"] = TolvaCore::toJSON(s.size);
    putOptional(j, "target", s.target);
    j["points"] = TolvaCore::toJSON(s.points);
    return j;
}

// The pointer only selects the overload by its type and is never read, so callers pass null. The
// braces fill the members in the order of their declaration.
Sample fromJSON(const Json& j, Sample*) {
    return {field<double>(j, "size"), optionalField<UUID>(j, "target"), field<std::vector<Vec3>>(j, "points")};
}

} // namespace

TEST(UUID, TextFormRoundTripsAndIsUpperCase) {
    auto id = UUID::fromString("0a1b2c3d-4e5f-6789-abcd-ef0123456789");
    ASSERT_TRUE(id);
    EXPECT_EQ(id->string(), "0A1B2C3D-4E5F-6789-ABCD-EF0123456789");
    EXPECT_EQ(UUID::fromString(id->string()), id);
    // All but the empty text are 36 characters long, so a length check alone would accept them.
    // They have misplaced hyphens, a letter that is no hex digit, or braces.
    for (const char* bad : {"", "0A1B2C3D4E5F-6789-ABCD-EF0123456789-", "0A1B2C3D-4E5F-6789-ABCD-EF012345678G",
                            "0A1B2C3D-4E5F-6789-ABCDE-F0123456789", "{0A1B2C3D-4E5F-6789-ABCD-EF01234567}"})
        EXPECT_FALSE(UUID::fromString(bad)) << bad;
}

TEST(UUID, RandomIdsAreVersion4AndDistinct) {
    UUID a = UUID::random(), b = UUID::random();
    EXPECT_NE(a, b);
    EXPECT_EQ(a.string()[14], '4');
    // The character at 19 holds the variant, whose top bits are 10 in binary, which leaves 8, 9, A
    // and B.
    EXPECT_NE(std::string("89AB").find(a.string()[19]), std::string::npos);
}

TEST(JsonCoding, NonFiniteNumbersAreWords) {
    EXPECT_EQ(toJSON(INFINITY), Json("inf"));
    EXPECT_EQ(toJSON(-INFINITY), Json("-inf"));
    EXPECT_EQ(toJSON(NAN), Json("nan"));
    EXPECT_EQ(decode<double>(Json("inf")), INFINITY);
    EXPECT_EQ(decode<double>(Json("-inf")), -INFINITY);
    // NaN is unequal to itself, so comparing the decoded value would fail even when it is right.
    EXPECT_TRUE(std::isnan(decode<double>(Json("nan"))));
    EXPECT_THROW(decode<double>(Json("Inf")), JsonError);
}

TEST(JsonCoding, FloatsAreWrittenShortest) {
    // Widened to double, 0.36f would print as 0.36000001430511475. The shortest text that reads
    // back as the same float is written instead.
    EXPECT_EQ(dumpJSON(toJSON(Vec3f{0.36f, 0.56f, 0.86f})), "[\n  0.36,\n  0.56,\n  0.86\n]");
    EXPECT_EQ(decode<Vec3f>(toJSON(Vec3f{0.1f, 1e-30f, 3.4e38f})), (Vec3f{0.1f, 1e-30f, 3.4e38f}));
}

// A number written as 2.0 is still whole. Fractions, booleans and values outside the target type
// are refused, not cut down: 2^63 is just one more than an int64_t can hold.
TEST(JsonCoding, WholeNumbers) {
    EXPECT_EQ(decode<int>(Json(2.0)), 2);
    EXPECT_THROW(decode<int>(Json(2.5)), JsonError);
    EXPECT_THROW(decode<int>(Json(int64_t(1) << 40)), JsonError);
    EXPECT_THROW(decode<int64_t>(Json(uint64_t(1) << 63)), JsonError);
    EXPECT_THROW(decode<int>(Json(true)), JsonError);
}

TEST(JsonCoding, UUIDKeyedMapsAreFlatArrays) {
    UUID a = *UUID::fromString("00000000-0000-4000-8000-000000000001");
    UUID b = *UUID::fromString("00000000-0000-4000-8000-000000000002");
    std::map<UUID, bool> map{{a, true}, {b, false}};
    Json j = toJSON(map);
    ASSERT_EQ(j.size(), 4u);
    EXPECT_EQ((decode<std::map<UUID, bool>>(j)), map);
    // Keys and values take turns in the array, so three entries leave the last key without a
    // value.
    j.erase(3);
    EXPECT_THROW((decode<std::map<UUID, bool>>(j)), JsonError);
}

TEST(JsonCoding, LowerCaseUUIDReadsAndWritesUpperCase) {
    UUID id = decode<UUID>(Json("abcdef00-0000-4000-8000-00000000000f"));
    EXPECT_EQ(toJSON(id), Json("ABCDEF00-0000-4000-8000-00000000000F"));
}

TEST(JsonCoding, KeysAreSortedAtEveryLevel) {
    Json j = Json::object();
    // Inserted against the alphabet here and in the inner object, so insertion order would show in
    // the text.
    j["zeta"] = 1;
    j["alpha"] = caseObject("inner", Json{{"b", 1}, {"a", 2}});
    EXPECT_EQ(dumpJSON(j),
              "{\n  \"alpha\": {\n    \"inner\": {\n      \"a\": 2,\n      \"b\": 1\n    }\n  },\n  \"zeta\": 1\n}");
}

TEST(JsonCoding, OptionalFieldsAndRoundTrip) {
    Sample empty{1.5, std::nullopt, {}};
    Json j = toJSON(empty);
    EXPECT_FALSE(j.contains("target"));
    EXPECT_EQ(fromJSON(parseJSON(dumpJSON(j)), (Sample*)nullptr), empty);
    Sample full{INFINITY, UUID::random(), {{1, 2, 3}}};
    EXPECT_EQ(fromJSON(parseJSON(dumpJSON(toJSON(full))), (Sample*)nullptr), full);
    // Null reads as absent; unknown keys are ignored.
    j["target"] = nullptr;
    j["unknown"] = 3;
    EXPECT_EQ(fromJSON(j, (Sample*)nullptr), empty);
}

TEST(JsonCoding, FailuresNameTheirPath) {
    Json list = Json::array({toJSON(Sample{1, {}, {{1, 2, 3}}}), toJSON(Sample{2, {}, {{1, 2, 3}}})});
    list[1]["points"].push_back(Json::array({4, 5}));
    EXPECT_EQ(failureMessage([&] { decode<std::vector<Sample>>(list); }),
              "Expected an array of 3 numbers. (at [1].points[1])");
    // The short point in the second item is still there, but reading stops at the first failure,
    // which is now in item 0.
    list[0].erase("size");
    Json wrapped = Json{{"items", list}};
    EXPECT_EQ(failureMessage([&] { field<std::vector<Sample>>(wrapped, "items"); }),
              "A required key is missing. (at items[0].size)");
    EXPECT_EQ(failureMessage([&] {
                  field<UUID>(Json{{"id", "nope"}}, "id");
              }),
              "Expected an identifier (UUID). (at id)");
}

TEST(JsonCoding, CaseObjectsNeedExactlyOneCaseKey) {
    // A key outside the accepted list is ignored as long as exactly one accepted key is present.
    EXPECT_EQ(caseKey(Json{{"standard", Json::object()}, {"other", 1}}, {"standard", "face"}), "standard");
    for (Json bad : {Json::object(), Json{{"standard", 1}, {"face", 1}}, Json{{"other", 1}}})
        EXPECT_EQ(failureMessage([&] {
                      caseKey(bad, {"standard", "face"});
                  }),
                  "Invalid number of keys found, expected one.");
}

TEST(JsonCoding, WordsAreExact) {
    enum class Kind { a, b };
    static constexpr std::pair<Kind, std::string_view> words[] = {{Kind::a, "alpha"}, {Kind::b, "beta"}};
    EXPECT_EQ(toWord(Kind::b, words), Json("beta"));
    EXPECT_EQ(fromWord<Kind>(Json("alpha"), words), Kind::a);
    EXPECT_EQ(failureMessage([&] { fromWord<Kind>(Json("Alpha"), words); }), "“Alpha” is not a known value.");
}

TEST(JsonCoding, Base64IsStrict) {
    std::vector<uint8_t> bytes{0, 1, 2, 253, 254, 255, 7};
    EXPECT_EQ(base64Encode(bytes), "AAEC/f7/Bw==");
    EXPECT_EQ(base64Decode("AAEC/f7/Bw=="), bytes);
    EXPECT_EQ(base64Decode(""), std::vector<uint8_t>{});
    EXPECT_EQ(base64Decode("TWE="), (std::vector<uint8_t>{'M', 'a'}));
    // Missing or misplaced padding, a foreign character and a line break are refused. So are
    // "Bx==" and "TWF=", whose last letter sets bits that belong to no byte; accepting them would
    // give the same bytes more than one text.
    for (const char* bad : {"AAEC/f7/Bw", "AAEC/f7/Bw=", "AA=C", "AAEC/f7/Bx==", "A-EC", "AAEC\n", "====", "TWF="})
        EXPECT_FALSE(base64Decode(bad)) << bad;
}

TEST(JsonCoding, BadTextIsASentence) {
    struct Case {
        std::string text, message;
    };
    // The first text has a lead byte without its continuation, the second a surrogate encoded as
    // UTF-8. The third is valid UTF-8 and fails only in the parser, at the closing quote where the
    // other half of the pair is due. The fourth ends too early, so the position is one past its 6
    // bytes.
    for (const Case& c : std::vector<Case>{
             {"{\"name\": \"\xC3\x28\"}", "The file is not valid UTF-8 text."},
             {"{\"name\": \"\xED\xA0\x80\"}", "The file is not valid UTF-8 text."},
             {"{\"name\": \"\\ud800\"}", "The file is not valid JSON (error near byte 17)."},
             {"{\"a\": ", "The file is not valid JSON (error near byte 7)."},
             {std::string(600, '[') + std::string(600, ']'), "The file is nested too deeply to read."},
         })
        EXPECT_EQ(failureMessage([&] { parseJSON(c.text); }), c.message);
    // A depth of 500 still reads while 600 does not. The size is 1 because the outermost array
    // holds just the next one.
    EXPECT_EQ(parseJSON(std::string(500, '[') + std::string(500, ']')).size(), 1u);
    EXPECT_EQ(failureMessage([&] { dumpJSON(Json("\xFF")); }), "A text to be saved is not valid UTF-8.");
}
