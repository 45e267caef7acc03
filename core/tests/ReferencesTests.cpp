/*
 * Pins down how references to planes, faces, curves and sketch profiles are written, read back and
 * compared. The JSON tests decode literal text as well as the output of toJSON, so a change to a
 * stored key or value word fails here even when writing and reading still agree. Bad input is
 * checked by the exact sentence of the failure, including the path to the value where the failure
 * has one.
 */
#include <gtest/gtest.h>

#include "core/tests/Failure.h"

#include "core/model/PlaneRef.h"
#include "core/model/References.h"
#include "core/model/ResultMode.h"

using namespace TolvaCore;

namespace {
const UUID body = *UUID::fromString("11111111-2222-4333-8444-555555555555");
} // namespace

TEST(References, EnumerationWordsAndTitles) {
    std::vector<std::string> titles;
    for (ResultMode m : allResultModes) titles.emplace_back(title(m));
    EXPECT_EQ(titles, (std::vector<std::string>{"New body", "Join", "Cut", "Intersect"}));
    EXPECT_EQ(rawValue(ResultMode::newBody), "newBody");
    EXPECT_EQ(resultModeFromRaw("intersect"), ResultMode::intersect);
    // Lookup goes by the raw word and case counts: "Join" is a title, not a raw word, so it gives
    // no value.
    EXPECT_EQ(resultModeFromRaw("Join"), std::nullopt);
    EXPECT_EQ(title(StandardPlane::yz), "YZ");
    EXPECT_EQ(standardPlaneFromRaw("XY"), std::nullopt);
    // With these directions the cross product of normal and xDir is +Z for both upright planes:
    // (0, -1, 0) × (1, 0, 0) = (0, 0, 1).
    EXPECT_EQ(plane(StandardPlane::xz).normal, (TolvaKernel::Vec3{0, -1, 0}));
    EXPECT_EQ(plane(StandardPlane::xz).xDir, (TolvaKernel::Vec3{1, 0, 0}));
    EXPECT_EQ(plane(StandardPlane::yz).normal, (TolvaKernel::Vec3{1, 0, 0}));
    EXPECT_EQ(plane(StandardPlane::yz).xDir, (TolvaKernel::Vec3{0, 1, 0}));
}

TEST(References, PlaneRefJSON) {
    EXPECT_EQ(decode<PlaneRef>(Json::parse(R"({"standard": {"_0": "xy", "offset": 0}})")),
              PlaneRef::standard(StandardPlane::xy, 0));
    // An unknown key beside the case name is ignored, while two known case names, as in the last
    // failure below, are rejected.
    EXPECT_EQ(decode<PlaneRef>(Json::parse(R"({"standard": {"_0": "xz", "offset": 1}, "other": 3})")),
              PlaneRef::standard(StandardPlane::xz, 1));
    EXPECT_EQ(failureMessage([] { decode<PlaneRef>(Json::parse(R"({"standard": {"_0": "xy"}})")); }),
              "A required key is missing. (at standard.offset)");
    EXPECT_EQ(failureMessage([] { decode<PlaneRef>(Json::parse(R"({"standard": {"_0": "XY", "offset": 0}})")); }),
              "“XY” is not a known value. (at standard._0)");
    EXPECT_EQ(failureMessage([] { decode<PlaneRef>(Json::parse(R"({"standard": {}, "face": {}})")); }),
              "Invalid number of keys found, expected one.");
    PlaneRef face = PlaneRef::face(body, 5, -2.5);
    Json j = toJSON(face);
    EXPECT_EQ(j,
              Json::parse(R"({"face": {"body": "11111111-2222-4333-8444-555555555555", "face": 5, "offset": -2.5}})"));
    EXPECT_EQ(decode<PlaneRef>(j), face);
}

TEST(References, EqualityAndHashing) {
    EXPECT_EQ(PlaneRef::standard(StandardPlane::xy, 0), PlaneRef::standard(StandardPlane::xy, -0.0));
    EXPECT_NE(PlaneRef::standard(StandardPlane::xy, 0), PlaneRef::face(UUID{}, 0, 0));
    // 0.0 and -0.0 compare equal but differ in their bits, so the hash has to bring them together.
    // Equality has no tolerance: 1 and 1.0000000001 are different points.
    ProfileRef a{body, {0, 1}}, b{body, {-0.0, 1}}, c{body, {1, 2}}, d{body, {1.0000000001, 2}};
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::hash<ProfileRef>{}(a), std::hash<ProfileRef>{}(b));
    EXPECT_NE(c, d);
    EXPECT_NE(std::hash<ProfileRef>{}(c), std::hash<ProfileRef>{}(d));
    UUID x = UUID::random(), y = UUID::random();
    // The order of the curves is part of the reference.
    EXPECT_NE((CurveRef{body, {x, y}}), (CurveRef{body, {y, x}}));
}

TEST(References, RecordsRoundTrip) {
    FaceRef face{body, 7};
    EXPECT_EQ(decode<FaceRef>(toJSON(face)), face);
    CurveRef none{body, {}};
    EXPECT_EQ(toJSON(none)["curves"], Json::array());
    EXPECT_EQ(decode<CurveRef>(toJSON(none)), none);
    ProfileRef profile{body, {1.5, -2}};
    EXPECT_EQ(decode<ProfileRef>(toJSON(profile)), profile);
    Json bad = toJSON(profile);
    bad["point"] = Json::array({1, 2, 3});
    EXPECT_EQ(failureMessage([&] { decode<ProfileRef>(bad); }), "Expected an array of 2 numbers. (at point)");
}
