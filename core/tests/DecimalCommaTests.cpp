// Files written and read while the user's locale writes numbers with a decimal comma hold the
// same bytes, and give back the same values, as under the C locale.
#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>

#include "core/document/ProjectFile.h"
#include "core/exchange/MeshFile.h"
#include "core/gears/GearRatio.h"
#include "core/sketch/SVGDrawing.h"
#include "core/tests/MeshFileTestSupport.h"

using namespace TolvaCore;
namespace fs = std::filesystem;

namespace {

constexpr const char* commaLocale = "de_DE.UTF-8";

std::vector<uint8_t> bytes(const std::string& text) { return {text.begin(), text.end()}; }

std::string fileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// setlocale changes the whole process, so the fixture returns to the C locale after each pair of
// runs, and again in TearDown, which also runs when a test ends early at a failed assertion.
class DecimalComma : public ::testing::Test {
protected:
    void SetUp() override {
        // setlocale returns null and changes nothing when the locale is not installed. Without the
        // skip, both runs would use the C locale and agree without testing anything.
        if (!std::setlocale(LC_ALL, commaLocale))
            GTEST_SKIP() << "The locale " << commaLocale << " is not installed (scripts/setup.sh generates it).";
        // The locale's name does not prove that it writes a comma, so the decimal mark itself is
        // checked.
        ASSERT_STREQ(std::localeconv()->decimal_point, ",");
        std::setlocale(LC_ALL, "C");
    }
    void TearDown() override { std::setlocale(LC_ALL, "C"); }

    // What `run` gives under the C locale, then under the decimal-comma locale.
    template <class Run>
    static auto underBoth(Run run) {
        std::setlocale(LC_ALL, "C");
        // Both results are held by value, so tests can compare them after the C locale is back.
        auto inC = run();
        std::setlocale(LC_ALL, commaLocale);
        auto withComma = run();
        std::setlocale(LC_ALL, "C");
        return std::pair{inC, withComma};
    }
};

} // namespace

TEST_F(DecimalComma, ProjectPackage) {
    const Project sample = Project::sample();
    const fs::path folder = testsupport::tempPath("decimal-comma");
    fs::create_directories(folder);
    // Numbers the packages, so the second run writes Bracket1.quarvel and cannot read back what
    // the first run left in Bracket0.quarvel.
    int saves = 0;
    const auto [inC, withComma] = underBoth([&] {
        const fs::path package = folder / ("Bracket" + std::to_string(saves++) + ".quarvel");
        ProjectFile::save(sample, package);
        const Project read = ProjectFile::open(package);
        return std::pair{fileText(package / ProjectFile::projectEntry), read};
    });
    // The file text and the projects are already in memory, so the folder can go before the
    // comparisons.
    fs::remove_all(folder);
    EXPECT_EQ(withComma.first, inC.first);
    // Two equal texts could both be wrong; finding 0.36 shows that the number is written with a
    // point.
    EXPECT_NE(inC.first.find("0.36"), std::string::npos) << "the body colour is written in full";
    EXPECT_EQ(inC.second, sample);
    EXPECT_EQ(withComma.second, sample);
}

TEST_F(DecimalComma, SVGDrawing) {
    const std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 20.5 10.25" width="41mm" )"
                            R"(height="20.5mm"><path d="M 1.5 2.25 L 10.75 2.25 C 12.5 3.5 14.25 6.125 8.5 9.75 Z"/>)"
                            R"(<circle cx="15.5" cy="5.25" r="2.75"/></svg>)";
    const auto [inC, withComma] = underBoth([&] {
        Json geometries = Json::array();
        for (const SketchEntity& entity : SVGDrawing::fromData(bytes(svg)).entities)
            geometries.push_back(toJSON(entity.geometry));
        return dumpJSON(geometries);
    });
    EXPECT_EQ(withComma, inC);
    // The drawing is 41 mm wide for 20.5 units, a scale of 2, so the radius of 2.75 becomes 5.5.
    EXPECT_NE(inC.find("5.5"), std::string::npos) << inC; // the circle's radius in millimetres
}

TEST_F(DecimalComma, MeshFiles) {
    TolvaKernel::Mesh part = testsupport::cube(2.5f);
    // The offsets put fractions into the coordinates, since whole numbers have no decimal mark
    // that a locale could change.
    for (auto& p : part.positions) p = {p.x + 0.125f, p.y + 0.36f, p.z + 1e-4f};
    const std::string textSTL = "solid t\nfacet normal 0 0 1\nouter loop\nvertex 0.5 1.25 -2.75\n"
                                "vertex 3.5e-1 1.5 0.0625\nvertex 1 2 3\nendloop\nendfacet\nendsolid t\n";
    const auto [inC, withComma] = underBoth([&] {
        const std::vector<uint8_t> package = MeshFile::threeMF({{"Part", {0.36f, 0.5f, 0.25f}, part}}, {});
        // Gives the package's bytes, what is read back from them, and what is read from the text
        // STL, so that writing and reading are compared separately.
        return std::tuple{package, MeshFile::threeMF(package), MeshFile::stl(bytes(textSTL))};
    });
    EXPECT_EQ(std::get<0>(withComma), std::get<0>(inC));
    EXPECT_EQ(std::get<1>(withComma), std::get<1>(inC));
    EXPECT_EQ(std::get<2>(withComma), std::get<2>(inC));
    // Index 1 is the y of the first vertex. A reader that stopped at the point would give 1
    // instead of 1.25.
    EXPECT_EQ(std::get<2>(inC)[1], 1.25f);
}

TEST_F(DecimalComma, TypedGearRatios) {
    // Covers hexadecimal, exponent, point, comma and a:b forms. With both 2.5 and 2,5 in the list,
    // a parser that followed the locale's decimal mark would treat them differently in the two
    // runs.
    for (const char* typed : {"0x10", "0x1.8", "1e2", "2.5", "2,5", "1.5:1"}) {
        const auto [inC, withComma] = underBoth([&] { return GearRatio::parse(typed); });
        ASSERT_TRUE(inC) << typed;
        EXPECT_EQ(withComma, inC) << typed;
    }
}
