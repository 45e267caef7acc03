#include "kernel/core/Kernel.h"
#include "kernel/core/Parallel.h"
#include "kernel/modelling/Primitives.h"
#include "kernel/step/StepWriter.h"
#include "kernel/step/StepWriterInternal.h"

#include "Fixtures.h"
#include "ModellingFixtures.h"
#include "support/Gunzipped.h"
#include "support/StepBodies.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <clocale>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <numbers>
#include <optional>
#include <regex>
#include <sstream>
#include <thread>
#include <unistd.h>

using namespace TolvaKernel;
using TolvaKernel::testing::errorOf;

namespace {

// The instance numbers a record refers to, in order.
std::vector<std::size_t> references(const std::string& text) {
    std::vector<std::size_t> refs;
    for (std::size_t at = text.find('#'); at != std::string::npos; at = text.find('#', at + 1))
        refs.push_back(std::stoul(text.substr(at + 1)));
    return refs;
}

// A written file split into its lines and its instances (instance n is `records[n - 1]`, the text
// between "#n = " and ";").
struct Written {
    std::vector<std::string> lines;
    std::vector<std::string> records;

    explicit Written(const std::string& text) {
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
            const std::string prefix = "#" + std::to_string(records.size() + 1) + " = ";
            if (line.rfind(prefix, 0) == 0 && line.back() == ';')
                records.push_back(line.substr(prefix.size(), line.size() - prefix.size() - 1));
        }
    }
    int count(const std::string& entity) const {
        int n = 0;
        for (const std::string& r : records) n += r.rfind(entity + "(", 0) == 0;
        return n;
    }
    // The instance named by the k-th reference in text (counted from the end when k < 0).
    const std::string& target(const std::string& text, int k) const {
        const std::vector<std::size_t> refs = references(text);
        return records.at(refs.at(std::size_t(k < 0 ? int(refs.size()) + k : k)) - 1);
    }
    std::vector<std::string> all(const std::string& entity) const {
        std::vector<std::string> found;
        for (const std::string& r : records)
            if (r.rfind(entity + "(", 0) == 0) found.push_back(r);
        return found;
    }
};

Written written(const std::vector<StepWriter::Item>& items) { return Written(StepWriter::write(items)); }
Written writtenBody(const Body& body) { return written({{body, "Part", std::nullopt}}); }

Body unitCube() { return Fixtures::box({0, 0, 0}, {1, 1, 1}); }

// The cube with every face a mesh face, so that each triangle is written as a facet.
Body facetCube() {
    Body b = unitCube();
    for (Face& f : b.faces) f.surface = Surface::mesh();
    return b;
}

std::string solidFailure(const Body& body) {
    StepWriter::Output out;
    return TolvaKernel::testing::failure([&] { StepWriter::solid(out, body); });
}

TEST(StepWriter, NumbersAreCLocaleRealsWithAPoint) {
    const std::pair<double, const char*> cases[] = {
        {0.0, "0."},
        {-0.0, "0."},
        {1, "1."},
        {-2.5, "-2.5"},
        {0.1, "0.1"},
        {100, "100."},
        {1e-20, "1.E-20"},
        {1e20, "1.E+20"},
        {1.5e-7, "1.5E-07"},
        {123456789012345678.0, "1.23456789012346E+17"},
        {double(0.8f), "0.800000011920929"},
        {1.0 / 3, "0.333333333333333"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(StepWriter::number(value), text) << value;
}

TEST(StepWriter, AFileIsTheSameUnderADecimalCommaLocale) {
    const auto text = [] {
        Written file = written({{Fixtures::cylinder(2.5, 0.1, 12), "Rod", Vec3f{0.8f, 0.2f, 0.2f}}});
        file.lines.erase(file.lines.begin() + 3); // the time
        return file.lines;
    };
    const auto inC = text();
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "The locale de_DE.UTF-8 is not installed.";
    const auto withComma = text();
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(withComma, inC);
}

TEST(StepWriter, StringsEscapeQuotesAndGroupOtherCharacters) {
    const std::pair<const char*, const char*> cases[] = {
        {"", "''"},
        {"Box", "'Box'"},
        {"Bob's part", "'Bob''s part'"},
        {"a\\b", "'a\\\\b'"},
        {"W\xC3\xBCrfel", "'W\\X2\\00FC\\X0\\rfel'"},
        {"one\ntwo", "'one\\X2\\000A\\X0\\two'"},
        {"\xE2\x82\xAC", "'\\X2\\20AC\\X0\\'"},
        {"\xF0\x9F\x99\x82", "'\\X2\\D83DDE42\\X0\\'"}, // one group, two surrogate units
        {"\xC3\xA4\xE2\x82\xAC x\t\x7F", "'\\X2\\00E420AC\\X0\\ x\\X2\\0009007F\\X0\\'"}, // runs stay whole
        {"bad\xFF", "'bad\\X2\\FFFD\\X0\\'"},   // not UTF-8: a replacement character
        {"\xE2\x82", "'\\X2\\FFFDFFFD\\X0\\'"}, // cut short
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(StepWriter::string(text), expected) << text;
}

TEST(StepWriter, AnEmptyExportIsHeaderContextAndTrailer) {
    // The time is UTC whatever the local zone.
    const char* zone = std::getenv("TZ");
    const std::string savedZone = zone ? zone : "";
    setenv("TZ", "America/New_York", 1);
    tzset();
    const std::time_t before = std::time(nullptr);
    const Written file = written({});
    const std::time_t after = std::time(nullptr);
    zone ? setenv("TZ", savedZone.c_str(), 1) : unsetenv("TZ");
    tzset();

    ASSERT_EQ(file.lines.size(), 18u);
    EXPECT_EQ(file.lines[0], "ISO-10303-21;");
    EXPECT_EQ(file.lines[1], "HEADER;");
    EXPECT_EQ(file.lines[2], "FILE_DESCRIPTION(('Quarvel model'),'2;1');");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(file.lines[3], m,
                                 std::regex(R"(FILE_NAME\('model\.step','(\d{4})-(\d\d)-(\d\d)T(\d\d):(\d\d):(\d\d)Z',)"
                                            R"(\(''\),\(''\),'Quarvel','Quarvel',''\);)")))
        << file.lines[3];
    std::tm parts{};
    parts.tm_year = std::stoi(m[1]) - 1900;
    parts.tm_mon = std::stoi(m[2]) - 1;
    parts.tm_mday = std::stoi(m[3]);
    parts.tm_hour = std::stoi(m[4]);
    parts.tm_min = std::stoi(m[5]);
    parts.tm_sec = std::stoi(m[6]);
    const std::time_t stamped = timegm(&parts);
    EXPECT_GE(stamped, before);
    EXPECT_LE(stamped, after);
    EXPECT_EQ(file.lines[4], "FILE_SCHEMA(('AUTOMOTIVE_DESIGN { 1 0 10303 214 1 1 1 1 }'));");
    EXPECT_EQ(file.lines[5], "ENDSEC;");
    EXPECT_EQ(file.lines[6], "DATA;");
    EXPECT_EQ(file.lines[7], "#1 = APPLICATION_CONTEXT('core data for automotive mechanical design processes');");
    EXPECT_EQ(file.lines[9], "#3 = ( LENGTH_UNIT() NAMED_UNIT(*) SI_UNIT(.MILLI.,.METRE.) );");
    EXPECT_EQ(file.lines[13],
              "#7 = ( GEOMETRIC_REPRESENTATION_CONTEXT(3) GLOBAL_UNCERTAINTY_ASSIGNED_CONTEXT((#6)) "
              "GLOBAL_UNIT_ASSIGNED_CONTEXT((#3,#4,#5)) REPRESENTATION_CONTEXT('Context #1','3D Context with UNIT and "
              "UNCERTAINTY') );");
    EXPECT_EQ(file.lines[15], "#9 = PRODUCT_DEFINITION_CONTEXT('part definition',#1,'design');");
    EXPECT_EQ(file.lines[16], "ENDSEC;");
    EXPECT_EQ(file.lines[17], "END-ISO-10303-21;");
    EXPECT_EQ(file.records.size(), 9u);
}

TEST(StepWriter, OneItemHasItsProductPlacementSolidAndRepresentation) {
    const Written file = written({{unitCube(), "Box", std::nullopt}});
    const auto& r = file.records;
    ASSERT_GT(r.size(), 20u);
    EXPECT_EQ(r[9], "PRODUCT('Box','Box','',(#8))");
    EXPECT_EQ(r[10], "PRODUCT_RELATED_PRODUCT_CATEGORY('part',$,(#10))");
    EXPECT_EQ(r[11], "PRODUCT_DEFINITION_FORMATION('','',#10)");
    EXPECT_EQ(r[12], "PRODUCT_DEFINITION('design','',#12,#9)");
    EXPECT_EQ(r[13], "PRODUCT_DEFINITION_SHAPE('','',#13)");
    EXPECT_EQ(r[14], "CARTESIAN_POINT('',(0.,0.,0.))");
    EXPECT_EQ(r[15], "DIRECTION('',(0.,0.,1.))");
    EXPECT_EQ(r[16], "DIRECTION('',(1.,0.,0.))");
    EXPECT_EQ(r[17], "AXIS2_PLACEMENT_3D('',#15,#16,#17)");
    const std::string solid = "#" + std::to_string(r.size() - 2);
    EXPECT_EQ(r[r.size() - 3].rfind("MANIFOLD_SOLID_BREP('',#", 0), 0u);
    EXPECT_EQ(r[r.size() - 2], "ADVANCED_BREP_SHAPE_REPRESENTATION('Box',(#18," + solid + "),#7)");
    EXPECT_EQ(r[r.size() - 1], "SHAPE_DEFINITION_REPRESENTATION(#14,#" + std::to_string(r.size() - 1) + ")");
    EXPECT_EQ(file.count("MECHANICAL_DESIGN_GEOMETRIC_PRESENTATION_REPRESENTATION"), 0);
    EXPECT_EQ(file.count("STYLED_ITEM"), 0);
}

TEST(StepWriter, EveryInstanceRefersOnlyToEarlierOnes) {
    Body body = Fixtures::box({0, 0, 0}, {4, 4, 4});
    body.append(Fixtures::box({1, 1, 1}, {2, 2, 2}, true));
    const Written file = written({{body, "A", Vec3f{1, 0, 0}}, {Fixtures::cylinder(2, 3, 12), "B", Vec3f{0, 0, 1}}});
    const std::regex reference(R"(#(\d+))");
    for (std::size_t n = 0; n < file.records.size(); ++n)
        for (std::sregex_iterator it(file.records[n].begin(), file.records[n].end(), reference), end; it != end; ++it)
            EXPECT_LE(std::stoul((*it)[1]), n) << "#" << n + 1 << " = " << file.records[n];
    EXPECT_EQ(file.lines.size(), file.records.size() + 9); // every instance line is numbered in turn
}

TEST(StepWriter, ColoursEachSolidWithItsOwnChain) {
    Body twoCubes = unitCube();
    twoCubes.append(Fixtures::box({3, 0, 0}, {4, 1, 1}));
    const Written file = written({{twoCubes, "Red", Vec3f{0.8f, 0.2f, 0.2f}}});
    EXPECT_EQ(file.count("COLOUR_RGB"), 2);
    const auto styled = file.all("STYLED_ITEM");
    ASSERT_EQ(styled.size(), 2u);
    // The chain of the first solid follows it directly, each instance naming the one before.
    const auto& r = file.records;
    std::size_t colour = 0;
    while (r[colour].rfind("COLOUR_RGB(", 0) != 0) ++colour;
    EXPECT_EQ(r[colour - 1].rfind("MANIFOLD_SOLID_BREP(", 0), 0u);
    const std::string before = "#" + std::to_string(colour);
    const auto ref = [](std::size_t index) { return "#" + std::to_string(index + 1); };
    EXPECT_EQ(r[colour], "COLOUR_RGB('',0.800000011920929,0.200000002980232,0.200000002980232)");
    EXPECT_EQ(r[colour + 1], "FILL_AREA_STYLE_COLOUR(''," + ref(colour) + ")");
    EXPECT_EQ(r[colour + 2], "FILL_AREA_STYLE('',(" + ref(colour + 1) + "))");
    EXPECT_EQ(r[colour + 3], "SURFACE_STYLE_FILL_AREA(" + ref(colour + 2) + ")");
    EXPECT_EQ(r[colour + 4], "SURFACE_SIDE_STYLE('',(" + ref(colour + 3) + "))");
    EXPECT_EQ(r[colour + 5], "SURFACE_STYLE_USAGE(.BOTH.," + ref(colour + 4) + ")");
    EXPECT_EQ(r[colour + 6], "PRESENTATION_STYLE_ASSIGNMENT((" + ref(colour + 5) + "))");
    EXPECT_EQ(r[colour + 7], "STYLED_ITEM('color',(" + ref(colour + 6) + ")," + before + ")");
    // One presentation lists both styled items, last of all.
    std::vector<std::string> styledRefs;
    for (std::size_t n = 0; n < r.size(); ++n)
        if (r[n].rfind("STYLED_ITEM(", 0) == 0) styledRefs.push_back(ref(n));
    EXPECT_EQ(r.back(), "MECHANICAL_DESIGN_GEOMETRIC_PRESENTATION_REPRESENTATION('',(" + styledRefs[0] + "," +
                            styledRefs[1] + "),#7)");
}

TEST(StepWriter, ASecondItemReusesThePlacementsPointAndDirections) {
    const Written file = written({{unitCube(), "One", std::nullopt}, {unitCube(), "Two", std::nullopt}});
    const auto& r = file.records;
    std::size_t second = 0;
    while (r[second] != "PRODUCT('Two','Two','',(#8))") ++second;
    EXPECT_EQ(r[second + 4], "PRODUCT_DEFINITION_SHAPE('','',#" + std::to_string(second + 4) + ")");
    EXPECT_EQ(r[second + 5], "AXIS2_PLACEMENT_3D('',#15,#16,#17)");
    // The second cube sits where the first does: it adds vertices and edges but no points.
    EXPECT_EQ(file.count("CARTESIAN_POINT"), 8);
    EXPECT_EQ(file.count("VERTEX_POINT"), 16);
}

TEST(StepWriter, RefusesBodiesThatAreNotClosedSolids) {
    Body holed = unitCube();
    holed.tris.resize(holed.tris.size() - 3);
    holed.triFace.pop_back();
    Body nan = unitCube();
    nan.points[3].y = std::nan("");
    Body infinite = unitCube();
    infinite.points[0].x = -HUGE_VAL;
    const std::pair<Body, const char*> cases[] = {
        {Fixtures::square(), "Only solids can be written to STEP"},
        {holed, "Only solids can be written to STEP"},
        {Fixtures::box({0, 0, 0}, {1, 1, 1}, true), "Only solids can be written to STEP"}, // a void alone
        {nan, "A solid with a point that is not a finite number cannot be written to STEP."},
        {infinite, "A solid with a point that is not a finite number cannot be written to STEP."},
    };
    for (const auto& [body, message] : cases) {
        // An earlier, sound item does not make the export succeed in part.
        const KernelError e = errorOf([&] {
            StepWriter::write({{unitCube(), "Fine", std::nullopt}, {body, "Bad", std::nullopt}});
        });
        EXPECT_EQ(e, KernelError(KernelError::Kind::input, message));
    }
    // A point no triangle uses does not matter.
    Body spare = unitCube();
    spare.points.push_back({std::nan(""), 0, 0});
    EXPECT_EQ(writtenBody(spare).count("MANIFOLD_SOLID_BREP"), 1);
}

TEST(StepWriter, ACubeHasSixFacesTwelveEdgesEightVertices) {
    const Written file = writtenBody(unitCube());
    EXPECT_EQ(file.count("ADVANCED_FACE"), 6);
    EXPECT_EQ(file.count("EDGE_CURVE"), 12); // the diagonals inside the faces are not edges
    EXPECT_EQ(file.count("VERTEX_POINT"), 8);
    EXPECT_EQ(file.count("FACE_OUTER_BOUND"), 6);
    EXPECT_EQ(file.count("FACE_BOUND"), 0);
    EXPECT_EQ(file.count("ORIENTED_EDGE"), 24);
    EXPECT_EQ(file.count("MANIFOLD_SOLID_BREP"), 1);
    EXPECT_EQ(file.count("BREP_WITH_VOIDS"), 0);
    EXPECT_EQ(file.count("CARTESIAN_POINT"), 8); // the origin is a corner; planes start at corners
    for (const std::string& loop : file.all("EDGE_LOOP"))
        EXPECT_EQ(std::count(loop.begin(), loop.end(), '#'), 4) << loop;
    // Each edge runs along the lower-numbered of its faces: used once forwards, once backwards.
    int forwards = 0;
    for (const std::string& e : file.all("ORIENTED_EDGE")) forwards += e.ends_with(",.T.)");
    EXPECT_EQ(forwards, 12);
}

TEST(StepWriter, EdgeCurvesSpanTheirVerticesAlongTheirLine) {
    // An extra point in the middle of the cube's bottom front side, between the same two faces.
    Body body;
    body.points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}, {0.5, 0, 0}};
    StepBodies::addPolygon(body, {2, 3, 1, 8, 0}, {0, 0, -1}, true);
    StepBodies::addPolygon(body, {5, 4, 0, 8, 1}, {0, -1, 0}, true);
    StepBodies::addPolygon(body, {4, 5, 7, 6}, {0, 0, 1}, true);
    StepBodies::addPolygon(body, {2, 6, 7, 3}, {0, 1, 0}, true);
    StepBodies::addPolygon(body, {0, 4, 6, 2}, {-1, 0, 0}, true);
    StepBodies::addPolygon(body, {1, 3, 7, 5}, {1, 0, 0}, true);
    ASSERT_EQ(Shape(body).solidCount(), 1);
    const Written file = writtenBody(body);
    EXPECT_EQ(file.count("EDGE_CURVE"), 12);
    EXPECT_EQ(file.count("VERTEX_POINT"), 8);
    // The side through the extra point is one edge of length 1, like every other side; each line
    // starts where its edge does.
    for (const std::string& vector : file.all("VECTOR")) EXPECT_TRUE(vector.ends_with(",1.)")) << vector;
    for (const std::string& edge : file.all("EDGE_CURVE"))
        EXPECT_EQ(file.target(file.target(edge, -1), 0), file.target(file.target(edge, 0), 0)) << edge;
}

TEST(StepWriter, CurvedFacesAreWrittenFacetByFacet) {
    const int n = 10;
    const Written file = writtenBody(Fixtures::cylinder(2, 3, n));
    EXPECT_EQ(file.count("ADVANCED_FACE"), 2 * n + 2);
    // Side edges, facet diagonals and both rims: each shared side is one edge.
    EXPECT_EQ(file.count("EDGE_CURVE"), 4 * n);
    EXPECT_EQ(file.count("VERTEX_POINT"), 2 * n);
}

TEST(StepWriter, AHoleIsAnInnerBoundOfItsFace) {
    Body plate = Fixtures::box({0, 0, 0}, {30, 20, 5});
    // A square hole through the plate, its walls facing into it.
    Body hole = Fixtures::box({10, 5, 0}, {15, 10, 5}, true);
    Body body;
    body.points = plate.points;
    body.points.insert(body.points.end(), hole.points.begin(), hole.points.end());
    // Top and bottom as rings round the hole; the four outer sides; the hole's four walls.
    enum : std::uint32_t { o = 0, h = 8 };
    const auto ring = [&](std::uint32_t outer[4], std::uint32_t inner[4], const Vec3& normal) {
        const auto face = std::uint32_t(body.faces.size());
        for (int k = 0; k < 4; ++k) {
            const std::uint32_t a = outer[k], b = outer[(k + 1) % 4], c = inner[(k + 1) % 4], d = inner[k];
            for (const auto& t : {std::array<std::uint32_t, 3>{a, b, c}, std::array<std::uint32_t, 3>{a, c, d}}) {
                const Vec3 nn = cross(body.points[t[1]] - body.points[t[0]], body.points[t[2]] - body.points[t[0]]);
                if (dot(nn, normal) > 0)
                    body.tris.insert(body.tris.end(), {t[0], t[1], t[2]});
                else
                    body.tris.insert(body.tris.end(), {t[0], t[2], t[1]});
                body.triFace.push_back(face);
            }
        }
        body.faces.push_back({Surface::plane({body.points[outer[0]], normal, {1, 0, 0}}), false, std::nullopt});
    };
    std::uint32_t bottomOuter[4] = {o + 0, o + 1, o + 3, o + 2}, bottomInner[4] = {h + 0, h + 1, h + 3, h + 2};
    std::uint32_t topOuter[4] = {o + 4, o + 5, o + 7, o + 6}, topInner[4] = {h + 4, h + 5, h + 7, h + 6};
    ring(bottomOuter, bottomInner, {0, 0, -1});
    ring(topOuter, topInner, {0, 0, 1});
    for (int f = 2; f < 6; ++f) {
        const auto face = std::uint32_t(body.faces.size());
        for (int k = 0; k < 2; ++k) {
            const std::size_t t = std::size_t(2 * f + k);
            body.tris.insert(body.tris.end(), plate.tris.begin() + 3 * t, plate.tris.begin() + 3 * t + 3);
            body.triFace.push_back(face);
            body.tris.insert(body.tris.end(),
                             {hole.tris[3 * t] + h, hole.tris[3 * t + 1] + h, hole.tris[3 * t + 2] + h});
            body.triFace.push_back(face + 1);
        }
        body.faces.push_back(plate.faces[std::size_t(f)]);
        body.faces.push_back(hole.faces[std::size_t(f)]);
    }
    ASSERT_EQ(Shape(body).solidCount(), 1);
    ASSERT_DOUBLE_EQ(Shape(body).volume(), 30 * 20 * 5 - 5 * 5 * 5);
    const Written file = writtenBody(body);
    EXPECT_EQ(file.count("ADVANCED_FACE"), 10);
    EXPECT_EQ(file.count("FACE_BOUND"), 2);
    // The outer bound is the larger loop: its first edge is a side of the plate (length 30 or 20).
    for (const std::string& face : file.all("ADVANCED_FACE")) {
        if (std::count(face.begin(), face.end(), '#') != 3) continue; // two bounds and the plane
        const std::string& outer = file.target(face, 0);
        ASSERT_EQ(outer.rfind("FACE_OUTER_BOUND(", 0), 0u);
        const std::string& edge = file.target(file.target(file.target(outer, 0), 0), 0);
        const std::string& vector = file.target(file.target(edge, -1), -1);
        EXPECT_TRUE(vector.ends_with(",30.)") || vector.ends_with(",20.)")) << vector;
    }
}

TEST(StepWriter, ACavityIsAVoidShell) {
    Body body = Fixtures::box({0, 0, 0}, {4, 4, 4});
    body.append(Fixtures::box({1, 1, 1}, {2, 2, 2}, true));
    const Written file = writtenBody(body);
    EXPECT_EQ(file.count("CLOSED_SHELL"), 2);
    const auto voids = file.all("ORIENTED_CLOSED_SHELL");
    ASSERT_EQ(voids.size(), 1u);
    EXPECT_TRUE(voids[0].ends_with(",.F.)")) << voids[0];
    const auto& r = file.records;
    std::size_t brep = 0;
    while (r[brep].rfind("BREP_WITH_VOIDS(", 0) != 0) ++brep;
    EXPECT_EQ(r[brep], "BREP_WITH_VOIDS(''," + ("#" + std::to_string(brep - 2)) + ",(#" + std::to_string(brep) + "))");
    EXPECT_EQ(r[brep - 1], "ORIENTED_CLOSED_SHELL('',*,#" + std::to_string(brep - 1) + ",.F.)");
    EXPECT_EQ(file.count("MANIFOLD_SOLID_BREP"), 0);
}

TEST(StepWriter, ASliverJoinsItsNeighboursFace) {
    // The cube's front bottom side split at its middle point m on the front face only: the front
    // triangle becomes two, and a flat triangle (0, 1, m) closes the gap to the bottom face. With m
    // `height` in front of the side, the triangle is a face of its own only when a reader can tell
    // it from a line (a STEP import gave such triangles, 1e-13 high). Whichever corner it is listed
    // from, a sliver joins the bottom facet across its long side: joined to a front triangle
    // across a short side, that face's outline would fold back along the long one.
    const struct {
        double height;
        bool joins;
    } cases[] = {{0, true}, {1e-9, true}, {1e-5, false}};
    for (const auto& c : cases) {
        std::optional<Written> first;
        for (const int turn : {0, 1, 2}) {
            SCOPED_TRACE(::testing::Message() << c.height << ", listed from corner " << turn);
            Body body = facetCube();
            body.points.push_back({0.5, -c.height, 0});
            const std::uint32_t m = 8;
            std::size_t front = 0;
            while (!(body.tris[3 * front] == 0 && body.tris[3 * front + 1] == 1)) ++front;
            const std::uint32_t apex = body.tris[3 * front + 2], face = body.triFace[front];
            body.tris[3 * front + 1] = m;
            std::array<std::uint32_t, 3> sliver{0, 1, m};
            std::ranges::rotate(sliver, sliver.begin() + turn);
            body.tris.insert(body.tris.end(), {m, 1, apex});
            body.tris.insert(body.tris.end(), sliver.begin(), sliver.end());
            body.triFace.insert(body.triFace.end(), {face, face});
            ASSERT_EQ(Shape(body).solidCount(), 1);
            const Written file = writtenBody(body);
            // Twelve facets and the split one, and the sliver's own when it has one.
            EXPECT_EQ(file.count("ADVANCED_FACE"), c.joins ? 13 : 14);
            if (!first) first = file;
            if (c.joins) {
                EXPECT_EQ(file.records, first->records);
            }
        }
    }
}

TEST(StepWriter, AFlatFaceOfOnlyASliverLeavesNoFace) {
    // The cube of flat faces with its front bottom side split at its middle point m as above, the
    // sliver (0, 1, m) a flat face of its own: a STEP import gave such faces, a reader saw them as
    // faces without area whose outlines did not close.
    Body body = unitCube();
    body.points.push_back({0.5, 0, 0});
    const std::uint32_t m = 8;
    std::size_t front = 0;
    while (!(body.tris[3 * front] == 0 && body.tris[3 * front + 1] == 1)) ++front;
    const std::uint32_t apex = body.tris[3 * front + 2], face = body.triFace[front];
    body.tris[3 * front + 1] = m;
    body.tris.insert(body.tris.end(), {m, 1, apex, 0, 1, m});
    body.triFace.insert(body.triFace.end(), {face, std::uint32_t(body.faces.size())});
    body.faces.push_back({Surface::plane(Plane{{0, 0, 0}, {0, -1, 0}, {1, 0, 0}}), false, std::nullopt});
    ASSERT_EQ(Shape(body).solidCount(), 1);
    EXPECT_EQ(writtenBody(body).count("ADVANCED_FACE"), 6);
}

TEST(StepWriter, RefusesMeshesItCannotWrite) {
    Body wound = unitCube();
    std::swap(wound.tris[1], wound.tris[2]);
    EXPECT_EQ(errorOf([&] {
                  StepWriter::write({{wound, "Wound", std::nullopt}});
              }),
              KernelError(KernelError::Kind::input, "Only closed solids can be written to STEP"));

    Body holed = unitCube();
    holed.tris.resize(holed.tris.size() - 3);
    holed.triFace.pop_back();
    EXPECT_EQ(solidFailure(holed), "Only closed solids can be written to STEP");

    // A closed mesh of flat triangles only: none of them ever gets a face.
    Body flat;
    flat.points = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}};
    flat.tris = {0, 1, 2, 0, 3, 1, 1, 3, 2, 0, 2, 3};
    flat.triFace = {0, 0, 0, 0};
    flat.faces = {{Surface::mesh(), false, std::nullopt}};
    EXPECT_EQ(solidFailure(flat), "The solid has no faces to write");

    EXPECT_EQ(solidFailure(Fixtures::box({0, 0, 0}, {1, 1, 1}, true)), "Only solids can be written to STEP");
}

TEST(StepWriter, PointsJoinedByAnEdgeBelowTheDistanceAccuracyBecomeOne) {
    // Point 8 doubles corner 0, `offset` away along x. The front triangle (0, 5, 4) is drawn from 8
    // instead, and two slivers fill the gap between 0 and 8; the first of them joins the facet
    // (8, 5, 4), so the short side 0–8 would lie between two faces. Readers take points closer than
    // the declared accuracy for one (a STEP import gave such slivers, 1e-12 long, and the reader
    // found no solid in our export of it).
    const struct {
        double offset;
        bool merged;
    } cases[] = {{0, true}, {1e-12, true}, {0.9e-6, true}, {2e-6, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offset);
        Body body = facetCube();
        body.points.push_back(body.points[0] + Vec3{c.offset, 0, 0});
        std::size_t t = 0;
        while (!(body.tris[3 * t] == 0 && body.tris[3 * t + 1] == 5 && body.tris[3 * t + 2] == 4)) ++t;
        const Body plain = body;
        body.tris[3 * t] = 8;
        body.tris.insert(body.tris.end(), {0, 8, 4, 0, 5, 8});
        body.triFace.insert(body.triFace.end(), {body.triFace[t], body.triFace[t]});
        ASSERT_EQ(Shape(body).solidCount(), 1);
        StepWriter::Output merged, reference;
        StepWriter::solid(merged, body);
        StepWriter::solid(reference, plain);
        EXPECT_EQ(merged.records == reference.records, c.merged);
    }
}

// The loops of a file whose oriented edges do not run end to start, around.
int openLoops(const Written& file) {
    int open = 0;
    for (const std::string& loop : file.all("EDGE_LOOP")) {
        std::vector<std::pair<std::size_t, std::size_t>> ends; // start and end vertex of each edge
        for (const std::size_t oriented : references(loop)) {
            const std::string& use = file.records.at(oriented - 1);
            const std::vector<std::size_t> vertices = references(file.target(use, 0));
            const bool same = use.ends_with(".T.)");
            ends.emplace_back(vertices.at(same ? 0 : 1), vertices.at(same ? 1 : 0));
        }
        for (std::size_t k = 0; k < ends.size(); ++k)
            if (ends[k].second != ends[(k + 1) % ends.size()].first) {
                ++open;
                break;
            }
    }
    return open;
}

// The edges of a file that are not used by exactly two oriented edges: in a closed solid each
// edge lies between two faces.
int edgesNotBetweenTwoFaces(const Written& file) {
    std::map<std::size_t, int> uses;
    for (const std::string& oriented : file.all("ORIENTED_EDGE")) ++uses[references(oriented).at(0)];
    return int(std::ranges::count_if(uses, [](const auto& use) { return use.second != 2; }));
}

TEST(StepWriter, EdgesThatJoinedPointsLayOnOneKeepTheirOwnFaces) {
    // The front triangle (0, 5, 4) drawn from point 8, 0.56e-6 from corner 0 and joined to it, and
    // a thin blade (0, 8, 4, c) standing out of the front face between them: once 8 is 0, the side
    // 0–4 is the edge of four triangles, two each way. Paired by their ends alone, one edge lay
    // between all four faces (a STEP import of a real part gave such edges, and there the faces'
    // outlines stayed open). Each pair keeps an edge of its own.
    constexpr double offset = 5e-7;
    Body body = facetCube();
    body.points.push_back({offset / 2, 0, offset});
    body.points.push_back({0.1, -0.3, 0.5});
    const std::uint32_t m = 8, c = 9;
    std::size_t t = 0;
    while (!(body.tris[3 * t] == 0 && body.tris[3 * t + 1] == 5 && body.tris[3 * t + 2] == 4)) ++t;
    body.tris[3 * t] = m;
    body.tris.insert(body.tris.end(), {0, 5, m, 0, m, c, m, 4, c, 4, 0, c});
    body.triFace.insert(body.triFace.end(), 4, body.triFace[t]);
    ASSERT_EQ(Shape(body).solidCount(), 1);
    const Written file = writtenBody(body);
    // The cube's twelve facets and the blade's two sides.
    EXPECT_EQ(file.count("ADVANCED_FACE"), 14);
    EXPECT_EQ(openLoops(file), 0);
    EXPECT_EQ(edgesNotBetweenTwoFaces(file), 0);
}

TEST(StepWriter, EveryOutlineOfAnImportedPartCloses) {
    const std::vector<std::uint8_t> bytes = TolvaKernel::testing::gunzipped("step/frame.step.gz");
    const auto solids = Kernel::importSTEP(bytes);
    ASSERT_EQ(solids.size(), 1u);
    const Written file = written({{solids[0].shape->body(), solids[0].name, std::nullopt}});
    EXPECT_EQ(openLoops(file), 0);
    EXPECT_EQ(edgesNotBetweenTwoFaces(file), 0);
}

TEST(StepWriter, AFaceWhoseOutlineTouchesItselfIsWrittenFacetByFacet) {
    const Written file = writtenBody(StepBodies::dentedBlock());
    // The top face's six triangles, the dent's three walls and five sides.
    EXPECT_EQ(file.count("ADVANCED_FACE"), 14);
    EXPECT_EQ(file.count("FACE_BOUND"), 0);
}

TEST(StepWriter, ExportWritesTheFileWholeOrNotAtAll) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("step-export-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::filesystem::path target = folder / "part.step";
    const ShapeRef box = Kernel::box({10, 20, 30}, Plane::xy());
    Kernel::exportSTEP({{box, "Box", Vec3f{0.8f, 0.2f, 0.2f}}}, target);
    std::ifstream in(target);
    std::stringstream text;
    text << in.rdbuf();
    const Written file(text.str());
    EXPECT_EQ(file.records[9], "PRODUCT('Box','Box','',(#8))");
    EXPECT_EQ(file.lines.back(), "END-ISO-10303-21;");

    // A failing writer leaves the earlier file as it was.
    const ShapeRef open = Shape::make(Fixtures::square());
    EXPECT_EQ(errorOf([&] {
                  Kernel::exportSTEP({{open, "Open"}}, target);
              }),
              KernelError(KernelError::Kind::input, "Only solids can be written to STEP"));
    std::ifstream again(target);
    std::stringstream kept;
    kept << again.rdbuf();
    EXPECT_EQ(kept.str(), text.str());

    // Failed writes name the system's reason and leave nothing behind.
    EXPECT_EQ(errorOf([&] {
                  Kernel::exportSTEP({{box, "Box"}}, folder / "missing" / "part.step");
              }),
              KernelError(KernelError::Kind::io, "The STEP file could not be written: No such file or directory"));
    std::filesystem::create_directory(folder / "taken.step");
    const KernelError e = errorOf([&] { Kernel::exportSTEP({{box, "Box"}}, folder / "taken.step"); });
    EXPECT_EQ(e.kind, KernelError::Kind::io);
    EXPECT_EQ(e.message, "The STEP file could not be written: Is a directory");
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"part.step", "taken.step"}));
    std::filesystem::remove_all(folder);
}

// The text goes to the file as it is made; cancelled once the file is begun, the export leaves
// neither the target nor the part it had written.
TEST(StepWriter, ExportCancelledWhileWritingLeavesNothing) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("step-cancel-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    // About ten megabytes of text: writing goes on well after its first piece reaches the file.
    const ShapeRef sphere = Shape::make(sphereBody(20, Plane::xy(), Tolerance{100, 2 * std::numbers::pi / 160}));
    Cancellation cancel;
    std::atomic<bool> done{false};
    std::thread canceller([&] {
        while (!done && std::filesystem::is_empty(folder)) std::this_thread::yield();
        cancel.cancel();
    });
    bool cancelled = false;
    try {
        const CancellationScope scope(&cancel);
        Kernel::exportSTEP({{sphere, "Sphere"}}, folder / "part.step");
    } catch (const Cancelled&) {
        cancelled = true;
    }
    done = true;
    canceller.join();
    EXPECT_TRUE(cancelled);
    EXPECT_TRUE(std::filesystem::is_empty(folder));
    std::filesystem::remove_all(folder);
}

} // namespace
