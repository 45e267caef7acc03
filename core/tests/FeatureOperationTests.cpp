#include <gtest/gtest.h>

#include "core/tests/Failure.h"

#include <cmath>

#include "core/document/FeatureOperation.h"

using namespace TolvaCore;

namespace {

const UUID a = *UUID::fromString("AAAAAAAA-0000-4000-8000-000000000001");
const UUID b = *UUID::fromString("BBBBBBBB-0000-4000-8000-000000000002");
const UUID c = *UUID::fromString("CCCCCCCC-0000-4000-8000-000000000003");

Extrude extrude(ResultMode mode) { return {a, {{1, 2}}, {{b, 3}}, -4.5, true, mode, c}; }

}  // namespace

TEST(FeatureOperation, DerivedProperties) {
    struct Case {
        FeatureOperation operation;
        std::string name;
        std::string symbol;
        std::optional<ResultMode> mode;
        bool createsBody;
    };
    Move move{{a}, {1, 2, 3}, {0, 0, 0}, {}, true};
    Move plainMove = move;
    plainMove.copy = false;
    BodyPattern circular{{a}, BodyPattern::Kind::circular};
    BodyPattern rectangular{{a}, BodyPattern::Kind::rectangular};
    rectangular.join = false;
    Emboss deboss;
    deboss.deboss = true;
    Emboss notInlay;
    notInlay.inlay = false;
    Emboss inlay;
    inlay.inlay = true;
    inlay.deboss = true;
    Primitive sphere{{Primitive::Kind::Sphere{3}}, PlaneRef::standard(StandardPlane::xy), {}, ResultMode::join, {}};
    Mirror mirror{{a}, std::nullopt, false};
    for (const Case& k : std::vector<Case>{
             {Sketch{}, "Sketch", "pencil.and.outline", std::nullopt, false},
             {extrude(ResultMode::cut), "Extrude", "square.stack.3d.up", ResultMode::cut, false},
             {extrude(ResultMode::newBody), "Extrude", "square.stack.3d.up", ResultMode::newBody, true},
             {sphere, "Sphere", "circle.circle", ResultMode::join, false},
             {FeatureOperation::fillet({a, {1}, 2}), "Fillet", "square.dashed.inset.filled", std::nullopt, false},
             {FeatureOperation::chamfer({a, {1}, 2}), "Chamfer", "skew", std::nullopt, false},
             {move, "Copy", "move.3d", std::nullopt, true},
             {plainMove, "Move", "move.3d", std::nullopt, false},
             {circular, "Circular Pattern", "square.grid.3x3", std::nullopt, false},
             {rectangular, "Rectangular Pattern", "square.grid.3x3", std::nullopt, true},
             {Combine{{}, {a}, ResultMode::join, false}, "Combine", "square.on.square.intersection.dashed", std::nullopt, false},
             {Combine{{}, {a}, ResultMode::intersect, false}, "Combine Intersect", "square.on.square.intersection.dashed", std::nullopt, false},
             {Combine{{}, {a}, ResultMode::cut, false}, "Combine Cut", "square.on.square.intersection.dashed", std::nullopt, false},
             {Split{}, "Split", "square.split.diagonal", std::nullopt, true},
             {Hole{}, "Hole", "circle.circle", std::nullopt, false},
             {Pipe{}, "Pipe", "point.topleft.down.to.point.bottomright.curvepath", ResultMode::newBody, true},
             {Sweep{}, "Sweep", "scribble.variable", ResultMode::newBody, true},
             {Loft{}, "Loft", "cone", ResultMode::newBody, true},
             {Rib{}, "Rib", "rectangle.portrait", std::nullopt, false},
             {deboss, "Deboss", "textformat", std::nullopt, false},
             {notInlay, "Emboss", "textformat", std::nullopt, false},
             {inlay, "Inlay", "textformat", std::nullopt, true},
             {Shell{}, "Shell", "cube.transparent", std::nullopt, false},
             {mirror, "Mirror", "arrow.left.and.right.righttriangle.left.righttriangle.right", std::nullopt, true},
             {MeshImport{"Scan", {}}, "Scan", "square.and.arrow.down", std::nullopt, true},
             {StepImport{"Motor", "motor.step"}, "Motor", "shippingbox", std::nullopt, true},
             {OffsetFaces{}, "Offset Face", "arrow.up.and.down.square", std::nullopt, false},
         }) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(k.operation.displayName(), k.name);
        EXPECT_EQ(k.operation.symbolName(), k.symbol);
        EXPECT_EQ(k.operation.resultMode(), k.mode);
        EXPECT_EQ(k.operation.createsBody(), k.createsBody);
    }
}

TEST(FeatureOperation, UsesFit) {
    Split split;
    EXPECT_FALSE(FeatureOperation(split).usesFit());
    split.connector = SplitConnector{};
    EXPECT_TRUE(FeatureOperation(split).usesFit());
    Split twist;
    twist.twist = TwistLock{};
    EXPECT_FALSE(FeatureOperation(twist).usesFit());
    twist.twist->fit = Fit::slide;
    EXPECT_TRUE(FeatureOperation(twist).usesFit());
    Hole hole;
    EXPECT_FALSE(FeatureOperation(hole).usesFit());
    hole.fit = Fit::loose;
    EXPECT_TRUE(FeatureOperation(hole).usesFit());
    EXPECT_FALSE(FeatureOperation(extrude(ResultMode::join)).usesFit());
}

TEST(FeatureOperation, JSONForm) {
    FeatureOperation hole = Hole::make(PlaneRef::standard(StandardPlane::xz, 1), {{1, 2}});
    Json j = toJSON(hole);
    ASSERT_EQ(j.size(), 1u);
    ASSERT_EQ(j["hole"].size(), 1u);
    EXPECT_TRUE(j["hole"].contains("_0"));
    EXPECT_EQ(decode<FeatureOperation>(j), hole);

    j["unknown"] = 1;
    j["hole"]["extra"] = 2;
    EXPECT_EQ(decode<FeatureOperation>(j), hole);

    for (const char* bad : {"{}", R"({"hole": {"_0": {}}, "sketch": {"_0": {}}})", R"({"Hole": {"_0": {}}})"})
        EXPECT_EQ(failureMessage([&] { decode<FeatureOperation>(Json::parse(bad)); }), "Invalid number of keys found, expected one.");
    EXPECT_EQ(failureMessage([] { decode<FeatureOperation>(Json::parse(R"({"hole": {}})")); }),
              "A required key is missing. (at hole._0)");
    EXPECT_EQ(failureMessage([] { decode<FeatureOperation>(Json::parse(R"({"hole": 3})")); }), "Expected an object. (at hole)");

    EdgeTreatment edges{a, {1, 2}, 0.5};
    Json fillet = toJSON(FeatureOperation::fillet(edges)), chamfer = toJSON(FeatureOperation::chamfer(edges));
    EXPECT_NE(FeatureOperation::fillet(edges), FeatureOperation::chamfer(edges));
    EXPECT_EQ(fillet["fillet"], chamfer["chamfer"]);
}

TEST(FeatureOperation, EqualityIsExact) {
    FeatureOperation nan = Extrude{a, {}, {}, NAN, false, ResultMode::join, {}};
    EXPECT_NE(nan, nan);
    Split split, moved;
    moved.apart = 5;
    EXPECT_NE(FeatureOperation(split), FeatureOperation(moved));
    EXPECT_EQ(toJSON(FeatureOperation(split)), toJSON(FeatureOperation(moved)));
    EXPECT_EQ(decode<FeatureOperation>(toJSON(FeatureOperation(moved))), FeatureOperation(split));
}
