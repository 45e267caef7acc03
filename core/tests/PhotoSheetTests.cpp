#include "MapFileFixtures.h"
#include "core/exchange/PhotoOutlineInternal.h"

#include <gtest/gtest.h>

using namespace TolvaCore;
using namespace TolvaCore::PhotoOutline;
using TolvaKernel::Vec2;

namespace {

const std::string advice =
    "Lay the paper flat on a dark surface, the whole sheet in the photo, and take it from above.";

/// A photo of a dark surface with a sheet of paper whose corners are given in photo pixels
/// (bottom-left, bottom-right, top-right, top-left), lit a little unevenly.
Picture photo(int w, int h, const Quad& sheet, uint8_t paper = 235, uint8_t surface = 35) {
    Picture p{w, h, std::vector<uint8_t>(size_t(w) * h * 4, 255)};
    const Outline q{sheet.begin(), sheet.end()};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool on = contains(q, {x + 0.5, y + 0.5});
            const uint8_t v = on ? uint8_t(paper - 15 * x / w) : surface;
            uint8_t* px = p.rgba.data() + 4 * (size_t(y) * w + x);
            px[0] = v, px[1] = uint8_t(std::min(255, v + 10)), px[2] = v;
        }
    return p;
}

std::string failure(const Picture& p, const RectangleDetector* detector = nullptr) {
    try {
        sheet(p, detector);
    } catch (const Failure& f) {
        return f.what();
    }
    return "";
}

struct FixedDetector : RectangleDetector {
    std::vector<Quad> quads;
    bool fail = false;
    std::vector<Quad> detect(const Picture&, const Request&) const override {
        if (fail) throw std::runtime_error("no");
        return quads;
    }
};

} // namespace

TEST(PhotoSheet, TooSmallPhoto) {
    EXPECT_EQ(failure(Picture{63, 500, std::vector<uint8_t>(63 * 500 * 4)}), "The photo is too small. " + advice);
}

TEST(PhotoSheet, FlattensA4AndLetter) {
    const Quad a4Corners{Vec2{510, 950}, {1090, 960}, {1080, 160}, {520, 150}};
    const Sheet a = sheet(photo(1600, 1200, a4Corners));
    EXPECT_EQ(a.guess, Paper::a4);
    EXPECT_FALSE(a.landscape);
    EXPECT_EQ(a.width, 848);
    EXPECT_EQ(a.height, 1200);
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(a.corners[k].x * 1600, a4Corners[k].x, 3) << k;
        EXPECT_NEAR(a.corners[k].y * 1200, a4Corners[k].y, 3) << k;
    }
    // The paper fills the flattened picture: bright at the centre and near every edge.
    EXPECT_GT(a.pixels[size_t(600) * 848 + 424], 200);
    EXPECT_GT(a.pixels[size_t(10) * 848 + 10], 200);

    const Sheet l = sheet(photo(1600, 1200, {Vec2{290, 820}, {1110, 830}, {1100, 210}, {300, 200}}));
    EXPECT_EQ(l.guess, Paper::letter);
    EXPECT_TRUE(l.landscape);
    EXPECT_EQ(l.width, 1200);
    EXPECT_EQ(l.height, 927);
    // A square reads as Letter, the nearer of the two.
    EXPECT_EQ(sheet(photo(800, 800, {Vec2{200, 600}, {600, 600}, {600, 200}, {200, 200}})).guess, Paper::letter);
}

TEST(PhotoSheet, FallbackRefusesWhatIsNotASheet) {
    const std::string none = "No sheet of paper was found. " + advice;
    // Running off two borders, too small a share of the photo, too grey.
    EXPECT_EQ(failure(photo(800, 600, {Vec2{-50, 400}, {400, 400}, {400, -50}, {-50, -50}})), none);
    EXPECT_EQ(failure(photo(800, 600, {Vec2{100, 250}, {250, 250}, {250, 100}, {100, 100}})), none);
    EXPECT_EQ(failure(photo(800, 600, {Vec2{200, 500}, {500, 500}, {500, 100}, {200, 100}}, 140, 20)), none);
    // Running off one border is fine.
    EXPECT_NO_THROW(sheet(photo(800, 600, {Vec2{200, 650}, {550, 650}, {550, 100}, {200, 100}}), nullptr));
}

TEST(PhotoSheet, DetectorCandidates) {
    const Picture p = photo(1600, 1200, {Vec2{510, 950}, {1090, 960}, {1080, 160}, {520, 150}});
    FixedDetector failing;
    failing.fail = true;
    EXPECT_EQ(sheet(p, &failing).width, 848); // a failing detector leaves it to the fallback
    // A white picture and a candidate reaching past it: points outside the photo are black.
    Picture white{400, 300, std::vector<uint8_t>(400 * 300 * 4, 230)};
    FixedDetector wide;
    wide.quads = {{Vec2{-0.2, -0.2}, {1.2, -0.2}, {1.2, 1.2}, {-0.2, 1.2}}};
    const Sheet s = sheet(white, &wide);
    EXPECT_EQ(s.pixels[0], 0);
    EXPECT_EQ(s.pixels[size_t(s.height / 2) * s.width + s.width / 2], 230);
}

TEST(PhotoSheet, HalfwayBetweenTheTwoProportionsIsA4) {
    // On an even white picture no edge moves the corners, so the sides keep their exact lengths:
    // 512 pixels high and halfway between Letter's and A4's proportions across.
    const double halfway = (1.2941176470588234 + 1.4142857142857144) / 2;
    Picture white{2048, 2048, std::vector<uint8_t>(size_t(2048) * 2048 * 4, 230)};
    const double right = (1024 + 512 * halfway) / 2048;
    FixedDetector exact;
    exact.quads = {{Vec2{0.5, 0.5}, {right, 0.5}, {right, 0.75}, {0.5, 0.75}}};
    const Sheet s = sheet(white, &exact);
    EXPECT_EQ((s.corners[1].x - s.corners[0].x) * 2048 / 512, halfway);
    EXPECT_EQ(s.guess, Paper::a4);
    EXPECT_TRUE(s.landscape);
}

TEST(PhotoSheet, OurDetectorFindsThePaperInPerspective) {
    // A sheet seen at an angle on a surface darker towards the right, with dark objects on it, one
    // of them on its edge.
    const Quad truth{Vec2{470, 990}, {1130, 930}, {1050, 170}, {560, 130}};
    Picture p = photo(1600, 1200, truth);
    for (int y = 0; y < 1200; ++y)
        for (int x = 0; x < 1600; ++x) {
            uint8_t* px = p.rgba.data() + 4 * (size_t(y) * 1600 + x);
            const bool object = distance(Vec2{x + 0.5, y + 0.5}, {800, 500}) < 90 ||
                                (std::abs(x - 700) < 60 && std::abs(y - 800) < 120) ||
                                distance(Vec2{x + 0.5, y + 0.5}, {1090, 550}) < 25;
            if (object)
                px[0] = px[1] = px[2] = 40;
            else if (px[0] == 35)
                px[0] = px[1] = px[2] = uint8_t(60 - 40 * x / 1600);
        }
    const auto found = BrightRectangleDetector().detect(p, {});
    ASSERT_FALSE(found.empty());
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(found[0][k].x * 1600, truth[k].x, 10) << k;
        EXPECT_NEAR((1 - found[0][k].y) * 1200, truth[k].y, 10) << k;
    }
    const Sheet s = sheet(p);
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(s.corners[k].x * 1600, truth[k].x, 3) << k;
        EXPECT_NEAR(s.corners[k].y * 1200, truth[k].y, 3) << k;
    }
}

TEST(PhotoSheet, OurDetectorPassesOverWhatIsNotAPage) {
    struct Case {
        std::string name;
        Picture picture;
        size_t found;
    };
    auto disc = [](double radius) {
        Picture p = photo(800, 600, {Vec2{0, 0}, {0, 0}, {0, 0}, {0, 0}});
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 800; ++x)
                if (distance(Vec2{x + 0.5, y + 0.5}, {400, 300}) < radius)
                    for (int c = 0; c < 3; ++c) p.rgba[4 * (size_t(y) * 800 + x) + c] = 230;
        return p;
    };
    const std::vector<Case> cases{
        {"a dark surface", photo(800, 600, {Vec2{0, 0}, {0, 0}, {0, 0}, {0, 0}}), 0},
        {"a disc", disc(250), 0},
        {"a strip", photo(800, 600, {Vec2{100, 330}, {700, 330}, {700, 270}, {100, 270}}), 0},
        {"a card under a fifth of the picture", photo(800, 600, {Vec2{350, 350}, {450, 350}, {450, 250}, {350, 250}}),
         0},
        {"a kite", photo(800, 600, {Vec2{400, 550}, {700, 300}, {400, 50}, {100, 300}}), 1},
        {"a sheet", photo(800, 600, {Vec2{250, 500}, {550, 500}, {550, 80}, {250, 80}}), 1},
    };
    for (const Case& c : cases) EXPECT_EQ(BrightRectangleDetector().detect(c.picture, {}).size(), c.found) << c.name;
    // The request's own limits: a kite has no corner near a right angle once the tolerance is tight.
    RectangleDetector::Request tight;
    tight.cornerTolerance = 5;
    EXPECT_TRUE(BrightRectangleDetector().detect(cases[4].picture, tight).empty());
}

TEST(PhotoSheet, OurDetectorFindsThePaperWhereTheFallbackCannot) {
    // A bright wall across the top of the photo is the largest bright region and runs off three
    // borders: the fallback gives up, the detector passes over the wall's long strip.
    const Quad truth{Vec2{600, 1100}, {1000, 1100}, {1000, 540}, {600, 540}};
    Picture p = photo(1600, 1200, truth);
    for (size_t k = 0; k < size_t(1600) * 250 * 4; ++k) p.rgba[k] = 250;
    EXPECT_EQ(failure(p), "No sheet of paper was found. " + advice);
    const Sheet s = sheet(p);
    EXPECT_EQ(s.guess, Paper::a4);
    EXPECT_NEAR(s.corners[3].x * 1600, 600, 3);
    EXPECT_NEAR(s.corners[3].y * 1200, 540, 3);
}

TEST(PhotoSheet, DegenerateCornersAndOtsu) {
    try {
        homography({Vec2{5, 5}, {5, 5}, {5, 5}, {5, 5}});
        FAIL();
    } catch (const Failure& f) {
        EXPECT_EQ(std::string(f.what()), "The paper's corners could not be used. " + advice);
    }
    EXPECT_EQ(otsuThreshold(std::vector<uint8_t>(10, 77)), 128);
    std::vector<uint8_t> two(10, 20);
    two.resize(20, 200);
    EXPECT_EQ(otsuThreshold(two), 20);
}

TEST(PhotoSheet, DiscInAPhotoFileTracesToItsArea) {
    // A 2000 × 1500 JPEG of an A4 sheet 1000 pixels high (about 3.4 pixels per mm) with a dark disc
    // 40 mm across at its centre, read at 1600 pixels as the photo-outline command does.
    const Quad corners{Vec2{638, 1188}, {1363, 1200}, {1350, 200}, {650, 188}};
    const Picture p = photo(2000, 1500, corners);
    const double radius = 20 * 1000 / 297.0;
    MapFileFixtures::Bytes rgb;
    for (int y = 0; y < 1500; ++y)
        for (int x = 0; x < 2000; ++x) {
            const uint8_t* px = p.rgba.data() + 4 * (size_t(y) * 2000 + x);
            const bool disc = distance(Vec2{x + 0.5, y + 0.5}, {1000, 694}) <= radius;
            for (int c = 0; c < 3; ++c) rgb.push_back(disc ? 30 : px[c]);
        }
    const Picture read = image(MapFileFixtures::jpeg(2000, 1500, 3, rgb), 1600);
    ASSERT_EQ(read.width, 1600);
    const Traced t = trace(sheet(read), {});
    ASSERT_EQ(t.outlines.size(), 1u);
    EXPECT_GT(signedArea(t.outlines[0]), 0);
    EXPECT_NEAR(signedArea(t.outlines[0]), M_PI * 400, M_PI * 400 * 0.05);
}
