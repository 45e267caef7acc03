#include <gtest/gtest.h>

#include <cmath>

#include "core/print/PrintTools.h"
#include "kernel/core/KernelError.h"

#include "Failure.h"
#include "PrintShapes.h"

using namespace TolvaCore;
using PrintShapes::box;
using PrintShapes::id;
using TolvaKernel::Mat3;
using TolvaKernel::Vec2;
using TolvaKernel::Vec3;

namespace {

void expectNear(const Vec3& a, const Vec3& b, double within, const std::string& what = {}) {
    EXPECT_NEAR(a.x, b.x, within) << what;
    EXPECT_NEAR(a.y, b.y, within) << what;
    EXPECT_NEAR(a.z, b.z, within) << what;
}

} // namespace

TEST(PrintTools, EulerAngles) {
    struct Case {
        const char* name;
        Mat3 rotation;
        Vec3 degrees;
    } cases[] = {
        {"identity", Mat3::identity(), {0, 0, 0}},
        {"quarter turn about z", Mat3::fromRows({0, -1, 0}, {1, 0, 0}, {0, 0, 1}), {0, 0, 90}},
        {"half turn about x", Mat3::fromRows({1, 0, 0}, {0, -1, 0}, {0, 0, -1}), {180, 0, 0}},
        {"quarter turn about y: gimbal lock", Mat3::fromRows({0, 0, 1}, {0, 1, 0}, {-1, 0, 0}), {0, 90, 0}},
        {"gimbal lock with a turn about x", Mat3::fromRows({0, 1, 0}, {0, 0, -1}, {-1, 0, 0}), {90, 90, 0}},
    };
    for (const auto& c : cases) expectNear(PrintTools::euler(c.rotation), c.degrees, 1e-9, c.name);
}

TEST(PrintTools, LayOnFacePutsTheFaceOnTheBed) {
    // Box faces: -x, +x, -y, +y, bottom, top.
    const auto block = box({1, 2, 3}, {10, 20, 30});
    const UUID body = id(3);
    const Move bottom = PrintTools::layOnFace(*block, 4, body);
    EXPECT_EQ(bottom.bodies, std::vector<UUID>{body});
    expectNear(bottom.rotation, {0, 0, 0}, 1e-12);
    expectNear(bottom.translation, {0, 0, -3}, 1e-12);
    expectNear(bottom.pivot, {6, 12, 18}, 1e-12);
    EXPECT_FALSE(bottom.copy);
    expectNear(PrintTools::layOnFace(*block, 5, body).rotation, {180, 0, 0}, 1e-9);

    // A quarter turn about y is read back through asin near 1, good to about 1e-8.
    for (int face = 0; face < 6; ++face) {
        const Move move = PrintTools::layOnFace(*block, face, body);
        const auto moved = TolvaKernel::Kernel::transform(*block, move.matrix());
        EXPECT_NEAR(moved->bounds().min.z, 0, 1e-9) << face;
        const auto props = moved->propsOfFace(face);
        expectNear(props->normal, {0, 0, -1}, 1e-7, std::to_string(face));
        EXPECT_NEAR(props->centre.z, 0, 1e-6) << face;
    }

    TolvaKernel::KernelError::Kind kind{};
    const auto message = failureMessage([&] {
        try {
            PrintTools::layOnFace(*block, 6, body);
        } catch (const TolvaKernel::KernelError& error) {
            kind = error.kind;
            throw;
        }
    });
    EXPECT_EQ(message, "That face is gone.");
    EXPECT_EQ(kind, TolvaKernel::KernelError::Kind::input);
}

TEST(PrintTools, ArrangeLaysRowsOnTheBed) {
    const std::vector<PrintTools::BodyBox> boxes{
        {id(1), {0, 0, 5}, {100, 50, 10}}, {id(2), {10, 10, 0}, {110, 90, 1}}, {id(3), {-20, 0, -2}, {100, 30, 0}}};
    const auto moves = PrintTools::arrange(boxes, {200, 200}, 5);
    ASSERT_TRUE(moves);
    // Rows at y 0, 85 and 140, 120 wide and 170 deep in all, centred.
    EXPECT_EQ(*moves, (std::map<UUID, Vec3>{{id(2), {-60 - 10, -85 - 10, 0}},
                                            {id(1), {-60 - 0, -85 + 85 - 0, -5}},
                                            {id(3), {-60 + 20, -85 + 140, 2}}}));

    const auto one = [](double width) {
        return PrintTools::arrange({{id(1), {0, 0, 0}, {width, 10, 10}}}, {200, 200}, 5);
    };
    EXPECT_FALSE(one(201));
    EXPECT_TRUE(one(200));
    EXPECT_EQ(PrintTools::arrange({}, {200, 200}, 5), (std::map<UUID, Vec3>{}));
    // Rows deeper than the bed do not fit either.
    EXPECT_FALSE(PrintTools::arrange({{id(1), {}, {150, 120, 1}}, {id(2), {}, {150, 100, 1}}}, {200, 200}, 5));
}

TEST(PrintTools, SharpCornersOfABox) {
    const auto block = box({-5, 0, 0}, {20, 20, 4});
    EXPECT_EQ(PrintTools::sharpCorners(*block, 100), (std::vector<Vec2>{{-5, 0}, {-5, 20}, {15, 0}, {15, 20}}));
    EXPECT_TRUE(PrintTools::sharpCorners(*block, 90).empty());
}

TEST(PrintTools, SharpCornersSkipTheInnerCornerOfAnL) {
    const auto ell =
        PrintShapes::prism(TolvaKernel::Plane::xy(), {{0, 0}, {30, 0}, {30, 10}, {10, 10}, {10, 30}, {0, 30}}, 2);
    EXPECT_EQ(PrintTools::sharpCorners(*ell, 100), (std::vector<Vec2>{{0, 0}, {0, 30}, {10, 30}, {30, 0}, {30, 10}}));
}
