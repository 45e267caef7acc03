/*
 * Checks the shapes and clearances that holes and splits derive from their settings, and the rules
 * for writing them to JSON and reading them back. Tests start from a default Hole, Split or
 * TwistLock and change a few fields, so many expected numbers rest on the defaults, such as the 5
 * mm bore. A fit, where one is set, takes the place of the stored clearance or widens the stored
 * diameters, with the printer's FitSettings added in. The last test pins down how the pieces of a
 * split get stable IDs.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/model/DocumentError.h"
#include "core/document/Hole.h"
#include "core/document/Split.h"

using namespace TolvaCore;
using TolvaKernel::Segment;
using TolvaKernel::Vec2;
using TolvaKernel::Vec3;

TEST(Hole, Fitted) {
    Hole hole;
    // Without a fit the sizes are taken as typed, and the exact fit ignores the printer's
    // adjustment as well.
    EXPECT_EQ(hole.fitted(FitSettings{0.3}), hole);
    hole.fit = Fit::exact;
    EXPECT_EQ(hole.fitted(FitSettings{-0.2}), hole);
    hole.fit = Fit::slide;
    Hole grown = hole.fitted(FitSettings{0.05});
    // The slide gap of 0.2 plus the adjustment of 0.05 is 0.25 a side, so both diameters, 5 and 9,
    // grow by 0.5. The depth does not change.
    EXPECT_DOUBLE_EQ(grown.diameter, 5.5);
    EXPECT_DOUBLE_EQ(grown.counterDiameter, 9.5);
    EXPECT_EQ(grown.depth, hole.depth);
    EXPECT_EQ(grown.fit, hole.fit);
}

TEST(Hole, RoofDirection) {
    // The argument is the hole's axis and the result is the upward direction across it. A vertical
    // hole has no such direction and needs no roof; the limit lies between 25 and 30 degrees from
    // vertical.
    EXPECT_EQ(Hole::roofDirection({1, 0, 0}), (Vec3{0, 0, 1}));
    EXPECT_EQ(Hole::roofDirection({0, 0, 1}), std::nullopt);
    auto tilted = [](double degrees) {
        double r = degrees * M_PI / 180;
        return Hole::roofDirection({std::sin(r), 0, std::cos(r)});
    };
    EXPECT_TRUE(tilted(30));
    EXPECT_FALSE(tilted(25));
}

TEST(Hole, RoofLoops) {
    Hole hole;
    EXPECT_EQ(hole.roofLoop(2), std::vector<Segment>{Segment::circle({0, 0}, 2)});
    hole.roof = Hole::Roof::teardrop;
    auto tear = hole.roofLoop(2);
    ASSERT_EQ(tear.size(), 3u);
    // The two 45 degree tangents of a circle of radius r meet at r * sqrt(2) above its centre.
    EXPECT_EQ(tear[1].get<Segment::Line>().b, (Vec2{0, 2 * 1.4142135623730951}));
    hole.roof = Hole::Roof::flat;
    auto flat = hole.roofLoop(2);
    ASSERT_EQ(flat.size(), 4u);
    // The flat roof cuts the same tangents at height r, which leaves a half width of r * (sqrt(2)
    // - 1), about 0.83 for r = 2.
    EXPECT_EQ(flat[2], Segment::line({2 * 0.41421356237309515, 2}, {-2 * 0.41421356237309515, 2}));
    EXPECT_TRUE(flat[0].get<Segment::Arc>().ccw);
}

TEST(Hole, Sections) {
    using Points = std::vector<Vec2>;
    Hole hole;
    Points simple = hole.section(10);
    ASSERT_EQ(simple.size(), 4u);
    // Points are radius and depth. The profile starts 1 mm above the face so that the cut passes
    // cleanly through it.
    EXPECT_EQ(simple[0], (Vec2{0, -1}));
    EXPECT_EQ(simple[2], (Vec2{2.5, 10}));
    // The cone adds 2.5 / tan(59 degrees) = 1.502 below the full depth, which is a 118 degree tip.
    EXPECT_NEAR(simple[3].y, 11.502, 1e-3);

    Hole through = hole;
    through.throughAll = true;
    EXPECT_EQ(through.section(30).back(), (Vec2{0, 30}));
    // From 179.9 degrees up the tip counts as flat and adds no point below the depth; at 179.8
    // there is still a very shallow cone.
    hole.tipAngle = 179.9;
    EXPECT_EQ(hole.section(10).back(), (Vec2{0, 10}));
    hole.tipAngle = 179.8;
    EXPECT_GT(hole.section(10).back().y, 10);

    Hole counterbore;
    counterbore.kind = Hole::Kind::counterbore;
    EXPECT_EQ(counterbore.section(10)[1], (Vec2{4.5, -1}));
    EXPECT_EQ(counterbore.section(10)[3], (Vec2{2.5, 3}));
    Hole sink;
    sink.kind = Hole::Kind::countersink;
    sink.counterDiameter = 2; // smaller than the bore: no sink at all
    Points narrow = sink.section(10);
    EXPECT_EQ(narrow[1], (Vec2{2.5, -1}));
    EXPECT_EQ(narrow[3], (Vec2{2.5, 0}));
}

TEST(Hole, ReadingRules) {
    Hole hole = Hole::make(PlaneRef::standard(StandardPlane::yz, 2), {{1, 2}, {3, 4}});
    hole.kind = Hole::Kind::nutTrap;
    hole.bridgeLayer = 0.2;
    hole.fit = Fit::tight;
    hole.fastener = Fastener{Fastener::Kind::socketHead, "M4"};
    hole.roof = Hole::Roof::teardrop;
    hole.target = UUID::random();
    Json j = toJSON(hole);
    EXPECT_EQ(decode<Hole>(j), hole);
    // A missing roof falls back to round, but the points are required.
    j.erase("roof");
    EXPECT_EQ(decode<Hole>(j).roof, Hole::Roof::round);
    j.erase("points");
    EXPECT_THROW(decode<Hole>(j), JsonError);
    Json plain = toJSON(Hole{});
    for (const char* absent : {"plane", "target", "bridgeLayer", "fit", "fastener"})
        EXPECT_FALSE(plain.contains(absent));
    EXPECT_EQ(title(Hole::Kind::nutTrap), "Nut trap");
    EXPECT_EQ(title(Hole::Roof::flat), "Flat roof");
}

TEST(Split, DefaultsFromAnEmptyObject) {
    Split fromEmpty = decode<Split>(Json::object());
    EXPECT_EQ(fromEmpty, Split{});
    // An explicit null reads the same as a missing key.
    Json nulls = Json::object();
    for (const char* key : {"body", "mode", "lock", "size", "placement", "overrides", "twist", "bed", "connector"})
        nulls[key] = nullptr;
    EXPECT_EQ(decode<Split>(nulls), Split{});
    EXPECT_EQ(Split{}.placement, Split::Placement::spacing(40));
    EXPECT_EQ(Split{}.clearance, 0.15);
}

TEST(Split, RoundTripDropsApartOnly) {
    Split split = Split::make(UUID::random(), PlaneRef::face(UUID::random(), 2, 1));
    split.mode = Split::Mode::wholeSketch;
    split.curves = CurveRef{UUID::random(), {UUID::random()}};
    split.extendOpenEnds = false;
    split.lock = Split::Lock::dovetail;
    split.size = 12;
    split.clearance = 0.25;
    split.clearanceOnLocksOnly = false;
    split.placement = Split::Placement::count(3);
    split.tabSide = Split::TabSide::right;
    split.minWall = 3;
    split.cornerRound = 0.75;
    split.overrides = {{1, 0.5, Split::LockOverride::Change::flip()}, {2, 3.5, Split::LockOverride::Change::move(7)}};
    split.twist = TwistLock{5, 45, 20, 0.3, false, false, 4, Fit::press};
    split.fit = Fit::loose;
    split.apart = 10;
    Split read = decode<Split>(parseJSON(dumpJSON(toJSON(split))));
    EXPECT_EQ(read.apart, 0);
    // The distance apart is not saved, so it is put back by hand to let one comparison cover the
    // remaining fields.
    read.apart = 10;
    EXPECT_EQ(read, split);
    EXPECT_FALSE(toJSON(split).contains("apart"));
}

TEST(Split, CaseObjects) {
    auto fails = [](const char* text, auto* tag) {
        try {
            fromJSON(Json::parse(text), tag);
        } catch (const JsonError& error) {
            return std::string(error.reason());
        }
        return std::string("no failure");
    };
    // These pointers stay null; their type alone picks the fromJSON overload.
    Split::Placement* placement = nullptr;
    Split::LockOverride::Change* change = nullptr;
    EXPECT_EQ(fails(R"({"spacing": {"_0": 40}, "count": {"_0": 3}})", placement),
              "Invalid number of keys found, expected one.");
    EXPECT_EQ(fails(R"({"turn": {}})", change), "Invalid number of keys found, expected one.");
    EXPECT_EQ(fails(R"({"move": {}})", change), "A required key is missing.");
    // Only known keys are counted, so the unknown one beside flip does no harm, while on its own
    // above it counted as none.
    EXPECT_EQ(decode<Split::LockOverride::Change>(Json::parse(R"({"flip": {}, "turn": {}})")),
              Split::LockOverride::Change::flip());
    TwistLock lock =
        decode<TwistLock>(Json::parse(R"({"lugs": 3, "turn": 30, "clearance": 0.2, "detent": true, "keyed": true})"));
    EXPECT_EQ(lock, TwistLock{});
    EXPECT_THROW(decode<TwistLock>(Json::parse(R"({"lugs": 3, "turn": 30, "clearance": 0.2, "keyed": true})")),
                 JsonError);
}

TEST(Split, Clearances) {
    Split split;
    // Without a fit the stored clearance applies and the printer's adjustment is ignored.
    EXPECT_EQ(split.clearanceFor(FitSettings{0.4}), 0.15);
    split.fit = Fit::slide;
    EXPECT_DOUBLE_EQ(split.clearanceFor(FitSettings{0}), 0.1);
    split.fit = Fit::exact;
    EXPECT_EQ(split.clearanceFor(FitSettings{0}), 0);
    split.fit = Fit::press;
    // A press fit with a negative adjustment would fall below zero, so the clearance stops at 0.
    EXPECT_EQ(split.clearanceFor(FitSettings{-0.2}), 0);
    TwistLock lock;
    EXPECT_EQ(lock.clearanceFor(FitSettings{0.1}), 0.2);
    lock.fit = Fit::slide;
    EXPECT_DOUBLE_EQ(lock.clearanceFor(FitSettings{0}), 0.2);
    EXPECT_EQ(Split::clearancePresets[1], (std::pair<std::string_view, double>{"Normal", 0.15}));
}

TEST(Split, PartIDs) {
    UUID feature = *UUID::fromString("12345678-9ABC-4DEF-8123-456789ABCDEF");
    UUID body = UUID::random();
    // The first piece keeps the body's own ID and the second takes the feature's, so references to
    // either stay valid.
    EXPECT_EQ(Split::partID(0, feature, body), body);
    EXPECT_EQ(Split::partID(1, feature, body), feature);
    // The index is mixed into the last two bytes by exclusive or: EF with 02 gives ED.
    EXPECT_EQ(Split::partID(2, feature, body).string(), "12345678-9ABC-4DEF-8123-456789F1CDED");
    // 258 is 0x0102. Its low byte equals that of 2, so the two IDs differ only in byte 14, which
    // takes the high byte.
    UUID two = Split::partID(2, feature, body), later = Split::partID(258, feature, body);
    for (size_t i = 0; i < 16; ++i) EXPECT_EQ(two.bytes[i] == later.bytes[i], i != 14) << i;
    // Two bytes hold at most 65535, so a larger index would repeat an earlier ID.
    EXPECT_THROW(Split::partID(65536, feature, body), DocumentError);
    EXPECT_THROW(Split::partID(-1, feature, body), DocumentError);
}
