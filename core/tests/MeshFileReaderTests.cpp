/*
 * Checks how STL and 3MF meshes become a flat list of floats, nine for each triangle: x, y and z
 * of its three corners. MeshFile::triangles picks the reader by extension and refuses results of
 * fewer than four triangles, while MeshFile::stl and MeshFile::threeMF return whatever they find,
 * which is why single triangles are tested through those two. The helpers build binary and text
 * STL, model XML and the zip package around it, so most inputs can be read in the test itself;
 * damaged and oversized samples come from fixtures. Refusals are compared as whole sentences
 * through failure().
 */
#include "core/exchange/MeshFile.h"
#include "core/exchange/Zip.h"
#include "kernel/core/Parallel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "MeshFileTestSupport.h"

using namespace TolvaCore;
namespace fs = std::filesystem;

namespace {

// Takes the length from the view, so bytes that are not UTF-8 pass through unchanged and no
// terminating zero is added.
std::vector<uint8_t> bytes(std::string_view s) { return {s.begin(), s.end()}; }

// A file that cannot be opened gives an empty vector and no error, as the iterator on a failed
// stream is at its end from the start.
std::vector<uint8_t> fileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<uint8_t> fixture(const std::string& name) {
    return fileBytes(fs::path(QUARVEL_TEST_DATA) / "meshfile" / name);
}

// The failure sentence of a read, or "" when it reads.
std::string failure(const std::function<void()>& read) {
    // Catches just MeshFile::Failure. Any other exception, such as a cancellation, goes on to the
    // test and fails it, so an empty result means that the read really finished.
    try {
        read();
    } catch (const MeshFile::Failure& f) {
        // Checked on every refusal in these tests, so each sentence is also known to carry the
        // kind `unreadable`.
        EXPECT_EQ(f.kind(), MeshFile::Failure::Kind::unreadable);
        return f.what();
    }
    return "";
}

// A binary STL of `count` triangles, triangle t with corners (t, 0, 0), (t, 1, 0), (t, 0, 1).
std::vector<uint8_t> binaryStl(uint32_t count, std::string_view header = "binary") {
    // An 80-byte header, a 4-byte count, then 50 bytes for each triangle: 12 of normal, 36 of
    // corners and 2 of attributes. Normals and attributes stay zero.
    std::vector<uint8_t> d(84 + 50 * size_t(count), 0);
    // The header text must fit in 80 bytes, as a longer one would run into the count at offset 80.
    std::memcpy(d.data(), header.data(), header.size());
    std::memcpy(d.data() + 80, &count, 4);
    for (uint32_t t = 0; t < count; ++t) {
        const float corners[9] = {float(t), 0, 0, float(t), 1, 0, float(t), 0, 1};
        std::memcpy(d.data() + 84 + 50 * t + 12, corners, sizeof corners);
    }
    return d;
}

std::string textStl(int vertexLines, const std::string& indent = "  ", const std::string& lineEnd = "\n") {
    // Vertex v is (v, 15, -2), with 15 written as 1.5e1 so that exponents are read too. A facet
    // opens at every third vertex and closes after its third, so a number of lines that is not a
    // multiple of three leaves the last facet open: 11 lines make three triangles and two spare
    // corners.
    std::string s = "solid t" + lineEnd;
    for (int v = 0; v < vertexLines; ++v) {
        if (v % 3 == 0) s += "facet normal 0 0 1" + lineEnd + "outer loop" + lineEnd;
        // The indent goes before vertex lines alone, which lets a case change what precedes the
        // keyword without touching the other lines.
        s += indent + "vertex " + std::to_string(v) + " 1.5e1 -2" + lineEnd;
        if (v % 3 == 2) s += "endloop" + lineEnd + "endfacet" + lineEnd;
    }
    return s + "endsolid t" + lineEnd;
}

std::vector<uint8_t> package(const std::string& model, const std::string& name = "3D/3dmodel.model") {
    // The model is the second part of the zip. The test of damaged parts counts on this order when
    // it asks for central record 1.
    return Zip::write({{"[Content_Types].xml", bytes("<Types/>")}, {name, bytes(model)}});
}

// The start tag is left open on purpose: callers add attributes such as a unit, and then ">" or
// "/>" to close it.
const std::string head =
    "<?xml version=\"1.0\"?><model xmlns=\"http://schemas.microsoft.com/3dmanufacturing/core/2015/02\"";

// An object of one triangle (0,0,0), (1,0,0), (0,1,0), or with `extra` in its mesh.
std::string triangleObject(const std::string& id, const std::string& prefix = "") {
    // The prefix must include its colon, as "m:", because it is put directly before each element
    // name.
    return "<" + prefix + "object id=\"" + id + "\"><" + prefix + "mesh><" + prefix + "vertices><" + prefix +
           "vertex x=\"0\" y=\"0\" z=\"0\"/><" + prefix + "vertex x=\"1\" y=\"0\" z=\"0\"/><" + prefix +
           "vertex x=\"0\" y=\"1\" z=\"0\"/></" + prefix + "vertices><" + prefix + "triangles><" + prefix +
           "triangle v1=\"0\" v2=\"1\" v3=\"2\"/></" + prefix + "triangles></" + prefix + "mesh></" + prefix +
           "object>";
}

std::vector<float> read3MF(const std::string& model) { return MeshFile::threeMF(package(model)); }

// Objects 1 to 6: object 1 `triangles` copies of one triangle, each later one ten components of
// the one before, so that object 6 places object 1 100000 times.
std::string fannedOut(int triangles) {
    std::string objects = "<object id=\"1\"><mesh><vertices><vertex x=\"0\" y=\"0\" z=\"0\"/><vertex x=\"1\" y=\"0\" "
                          "z=\"0\"/><vertex x=\"0\" y=\"1\" z=\"0\"/></vertices><triangles>";
    for (int i = 0; i < triangles; ++i) objects += "<triangle v1=\"0\" v2=\"1\" v3=\"2\"/>";
    objects += "</triangles></mesh></object>";
    // Places multiply by ten at each level while the text grows by ten short elements: object 2
    // places object 1 10 times, object 3 places it 100 times, and object 6 reaches 100000.
    for (int level = 2; level <= 6; ++level) {
        objects += "<object id=\"" + std::to_string(level) + "\"><components>";
        for (int k = 0; k < 10; ++k) objects += "<component objectid=\"" + std::to_string(level - 1) + "\"/>";
        objects += "</components></object>";
    }
    return objects;
}

const std::vector<float> unitTriangle{0, 0, 0, 1, 0, 0, 0, 1, 0};

// Adds the offset to each corner in turn. It takes the list by value, so the shared unitTriangle
// is left as it was, and the length must be a multiple of three.
std::vector<float> moved(std::vector<float> t, float dx, float dy, float dz) {
    for (size_t i = 0; i < t.size(); i += 3) t[i] += dx, t[i + 1] += dy, t[i + 2] += dz;
    return t;
}

} // namespace

TEST(MeshImport, ChoosesTheReaderByExtension) {
    const auto stl = binaryStl(4);
    // Four triangles of nine floats give 36. Four is also the fewest that triangles() accepts, so
    // the file is as small as it can be.
    EXPECT_EQ(MeshFile::triangles(stl, "STL").size(), 36u);
    EXPECT_EQ(MeshFile::triangles(stl, "stl").size(), 36u);
    EXPECT_EQ(failure([&] { MeshFile::triangles(stl, "obj"); }), "Only STL and 3MF meshes can be imported.");
    // The extension decides and the contents are not used to guess: valid STL bytes named 3mf go
    // to the 3MF reader, which finds no zip.
    EXPECT_EQ(failure([&] { MeshFile::triangles(stl, "3mf"); }), "This file is not a 3MF (zip) package.");
}

TEST(MeshImport, FewerThanFourTrianglesIsNoMesh) {
    const std::string none = "The file has no triangles.";
    EXPECT_EQ(failure([] { MeshFile::triangles(binaryStl(0), "stl"); }), none);
    EXPECT_EQ(failure([] { MeshFile::triangles(binaryStl(3), "stl"); }), none);
    EXPECT_EQ(failure([] { MeshFile::triangles(binaryStl(4), "stl"); }), "");
    // Eleven vertex lines make three whole triangles, one short of the limit; the two corners left
    // over do not count as a fourth.
    EXPECT_EQ(failure([] { MeshFile::triangles(bytes(textStl(11)), "stl"); }), none);
    EXPECT_EQ(failure([] { MeshFile::triangles(package(head + "/>"), "3mf"); }), none);
}

TEST(MeshImport, AReadingCancelledStops) {
    // Long enough to pass the readers' looks at the cancellation, which come every few thousand
    // triangles or lines.
    constexpr int triangles = 5000;
    struct Case {
        const char* name;
        std::vector<uint8_t> data;
        const char* extension;
    };
    // The inputs are built before the cancellation takes effect, so just the reading runs under
    // it. The 3MF model holds a single triangle, so its reader has to look at the cancellation
    // however short the model is.
    const Case cases[] = {
        {"binary STL", binaryStl(triangles), "stl"},
        {"text STL", bytes(textStl(3 * triangles)), "stl"},
        {"3MF", package(head + "><resources>" + triangleObject("1") + "</resources></model>"), "3mf"},
    };
    TolvaKernel::Cancellation stop;
    stop.cancel();
    // Points at stop, so it is declared after it and ends before it. All three reads run within
    // this one scope, each seeing the cancellation already set.
    const TolvaKernel::CancellationScope scope(&stop);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(MeshFile::triangles(c.data, c.extension), TolvaKernel::Cancelled);
    }
}

TEST(StlReader, BinaryIsKnownByItsLength) {
    // The header begins with "solid", as text STL does, yet the length is exactly 84 + 50 * 5 =
    // 334 bytes, and that decides for binary.
    const auto list = MeshFile::stl(binaryStl(5, "solid but binary"));
    ASSERT_EQ(list.size(), 45u);
    // Floats 36 to 44 are the fifth triangle, t = 4. Reading it right shows that the 50-byte
    // stride holds up to the end of the file.
    EXPECT_EQ(std::vector<float>(list.begin() + 36, list.end()), (std::vector<float>{4, 0, 0, 4, 1, 0, 4, 0, 1}));
    auto stray = binaryStl(5);
    stray.push_back(0);
    // One byte too many breaks the match of length and count, and a header without "solid" does
    // not pass as text either.
    EXPECT_EQ(failure([&] { MeshFile::stl(stray); }), "This is not an STL file that can be read.");
    auto strayWithSolid = binaryStl(5, "solid x");
    strayWithSolid.push_back(0);
    // With "solid" in the header the same misfit is taken for text. It has no vertex lines, so
    // stl() returns an empty list; the refusal for want of triangles belongs to triangles().
    EXPECT_TRUE(MeshFile::stl(strayWithSolid).empty());
}

TEST(StlReader, TextForms) {
    const struct {
        const char* what;
        std::string text;
        size_t triangles;
        // The y of the first corner, which shows that the numbers were split and read properly: 15
        // in the textStl() cases and 2 in the handwritten ones. It is not used where no triangle
        // is expected.
        float firstY;
    } cases[] = {
        {"spaces", textStl(12), 4, 15},
        {"no indent", textStl(12, ""), 4, 15},
        {"CR LF", textStl(12, "  ", "\r\n"), 4, 15},
        {"old Mac line ends", textStl(12, "  ", "\r"), 4, 15},
        {"line separators", textStl(12, " ", "\xE2\x80\xA8"), 4, 15},
        {"tabs are not separators", textStl(12, "\t"), 0, 0},
        {"thirteenth vertex dropped", textStl(13), 4, 15},
        {"leading blank lines", "\n \n" + textStl(12), 4, 15},
        {"extra pieces ignored", "solid\nvertex 1 2 3 4\nvertex 1 2 3\nvertex 1 2 3\n", 1, 2},
        {"Latin-1 name and line break", "solid \xE9t\xE9\x85vertex 1 2 3\x85vertex 1 2 3\nvertex +1 2 3\n", 1, 2},
    };
    for (const auto& c : cases) {
        const auto list = MeshFile::stl(bytes(c.text));
        ASSERT_EQ(list.size(), c.triangles * 9) << c.what;
        if (!list.empty()) {
            EXPECT_EQ(list[1], c.firstY) << c.what;
            // Checks the last z as well. 36 floats mark the four-triangle lists from textStl(),
            // whose z is -2; the handwritten cases hold one triangle and end in 3.
            EXPECT_EQ(list.back(), list.size() == 36 ? -2.0f : 3.0f) << c.what;
        }
    }
    // The opening word counts in lower case only, so this is not text STL, and its length does not
    // fit binary either.
    EXPECT_EQ(failure([] { MeshFile::stl(bytes("SOLID x\nvertex 1 2 3\n")); }),
              "This is not an STL file that can be read.");
    EXPECT_EQ(failure([] { MeshFile::stl(bytes("")); }), "This is not an STL file that can be read.");
}

// A vertex line that does not read loses its own triangle; the triangles after it keep their corners.
TEST(StlReader, BadVertexLineSpoilsOnlyItsTriangle) {
    // The five triangles left stand at x = 0, 10, 30, 40 and 50, with a gap at 20. Had the reader
    // dropped the bad line alone, each later triangle would have borrowed a corner from the next
    // one and the corners after the gap would not match.
    const auto list = MeshFile::stl(fixture("bad-vertex-line.stl"));
    ASSERT_EQ(list.size(), 5u * 9);
    for (size_t t = 0; t < 5; ++t) {
        const float x = std::vector<float>{0, 10, 30, 40, 50}[t];
        EXPECT_EQ(std::vector<float>(list.begin() + 9 * t, list.begin() + 9 * t + 9),
                  (std::vector<float>{x, 0, 0, x + 1, 0, 0, x, 1, 0}))
            << t;
    }
}

TEST(StlReader, NonFiniteCoordinatesAreRefused) {
    const std::string sentence = "The file has coordinates that are not finite numbers.";
    EXPECT_EQ(failure([] { MeshFile::stl(bytes("solid\nvertex nan 0 0\nvertex 0 0 0\nvertex 1 1 1\n")); }), sentence);
    // 1e39 is a proper number but lies beyond the largest float, about 3.4e38, so it is not finite
    // once stored.
    EXPECT_EQ(failure([] { MeshFile::stl(bytes("solid\nvertex 1e39 0 0\nvertex 0 0 0\nvertex 1 1 1\n")); }), sentence);
    auto binary = binaryStl(4);
    const float inf = INFINITY;
    // Past the header and two triangles, then past the normal, then two floats on: the z of the
    // first corner of the third triangle.
    std::memcpy(binary.data() + 84 + 50 * 2 + 12 + 8, &inf, 4);
    EXPECT_EQ(failure([&] { MeshFile::stl(binary); }), sentence);
    // A NaN normal is never read.
    auto normal = binaryStl(4);
    const float nan = NAN;
    // Offset 84 is the first float of the first triangle's normal, which is not part of the
    // result.
    std::memcpy(normal.data() + 84, &nan, 4);
    EXPECT_EQ(MeshFile::stl(normal).size(), 36u);
}

TEST(ThreeMFReader, FindsTheModelPart) {
    const auto two =
        Zip::write({{"Metadata/extra.model", bytes(head + ">" + triangleObject("1") + "</model>")},
                    {"3D/3dmodel.model", bytes(head + "><resources>" + triangleObject("1") +
                                               "</resources><build><item objectid=\"1\" transform=\"1 0 0 0 1 "
                                               "0 0 0 1 5 0 0\"/></build></model>")}});
    // The package has two model parts and the other one comes first in the zip, so the part must
    // be chosen by its name and not by its place. The shift by 5, given by the last three numbers
    // of the transform, is in the right part alone and tells which one was read.
    EXPECT_EQ(MeshFile::threeMF(two), moved(unitTriangle, 5, 0, 0));
    // Without the usual name, another part ending in .model is taken, and the next case shows that
    // capitals in the name make no difference. With no such part the file is refused as having no
    // model.
    EXPECT_EQ(MeshFile::threeMF(package(head + ">" + triangleObject("1") + "</model>", "parts/part.model")),
              unitTriangle);
    EXPECT_EQ(MeshFile::threeMF(package(head + ">" + triangleObject("1") + "</model>", "3d/LOWER.MODEL")),
              unitTriangle);
    EXPECT_EQ(failure([] { MeshFile::threeMF(package("<model/>", "3D/3dmodel.xml")); }),
              "This 3MF file has no 3D model in it.");
    // The object element is not closed, so the XML is malformed. An empty part, below, gets the
    // same sentence.
    EXPECT_EQ(failure([] { MeshFile::threeMF(package(head + "><object></model>")); }),
              "The 3MF model could not be read.");
    EXPECT_EQ(failure([] { MeshFile::threeMF(package("")); }), "The 3MF model could not be read.");
}

TEST(ThreeMFReader, Units) {
    const struct {
        const char* attribute;
        // Factor from the file's unit to millimetres. A missing unit, an unknown one, and "Inch"
        // with a capital all count as millimetres, so the names are matched exactly and a strange
        // unit does not stop the import.
        float scale;
    } cases[] = {{"", 1},
                 {" unit=\"micron\"", 0.001f},
                 {" unit=\"millimeter\"", 1},
                 {" unit=\"centimeter\"", 10},
                 {" unit=\"inch\"", 25.4f},
                 {" unit=\"foot\"", 304.8f},
                 {" unit=\"meter\"", 1000},
                 {" unit=\"Inch\"", 1},
                 {" unit=\"parsec\"", 1}};
    for (const auto& c : cases) {
        const auto list = read3MF(head + c.attribute + ">" + triangleObject("1") + "</model>");
        ASSERT_EQ(list.size(), 9u) << c.attribute;
        // Float 3 is the x of the second corner, which is 1 in the file, so it equals the factor
        // itself.
        EXPECT_EQ(list[3], c.scale) << c.attribute;
    }
}

TEST(ThreeMFReader, PrefixedElementsReadAsUnprefixed) {
    // The prefix is bound to an unrelated namespace, "x", so elements are matched by their local
    // names and the namespace is not checked.
    EXPECT_EQ(read3MF("<m:model xmlns:m=\"x\"><m:resources>" + triangleObject("1", "m:") +
                      "</m:resources><m:build><m:item objectid=\"1\"/></m:build></m:model>"),
              unitTriangle);
}

TEST(ThreeMFReader, TransformsPlaceItemsAndComponents) {
    const std::string objects = triangleObject("1") +
                                "<object id=\"2\"><components><component objectid=\"1\" transform=\"0 1 0 -1 0 0 0 0 1 "
                                "1 0 0\"/></components></object>";
    // The item moves by (10, 20, 30) after the component turns the triangle a quarter about z and
    // moves it by (1, 0, 0): the child's transform applies first.
    const auto placed = read3MF(head + "><resources>" + objects +
                                "</resources><build><item objectid=\"2\" transform=\"1 0 0 0 1 0 0 0 1 10 20 30\"/>"
                                "<item objectid=\"1\" transform=\"1 0 0 0 1 0 0 0 1 10 20\"/></build></model>");
    // A transform lists where the x, y and z axes go, then the shift. Corner (1, 0, 0) turns to
    // (0, 1, 0), the component moves it to (1, 1, 0) and the item to (11, 21, 30). With the item's
    // transform first, corner (0, 0, 0) would land at (-19, 10, 30) and not at (11, 20, 30).
    const std::vector<float> turned{11, 20, 30, 11, 21, 30, 10, 20, 30};
    std::vector<float> expected = turned;
    expected.insert(expected.end(), unitTriangle.begin(), unitTriangle.end()); // eleven numbers: untransformed
    EXPECT_EQ(placed, expected);

    // Without items every object is placed once, and a component also through its parent.
    EXPECT_EQ(read3MF(head + "><resources>" + objects + "</resources><build/></model>").size(), 2u * 9);
    // An object that is its own component is placed on sixteen levels.
    const auto self = read3MF(head + "><resources><object id=\"1\"><mesh><vertices><vertex x=\"0\" y=\"0\" z=\"0\"/>"
                                     "<vertex x=\"1\" y=\"0\" z=\"0\"/><vertex x=\"0\" y=\"1\" z=\"0\"/></vertices>"
                                     "<triangles><triangle v1=\"0\" v2=\"1\" v3=\"2\"/></triangles></mesh><components>"
                                     "<component objectid=\"1\" transform=\"1 0 0 0 1 0 0 0 1 0 0 1\"/></components>"
                                     "</object></resources><build><item objectid=\"1\"/></build></model>");
    // The depth limit is what ends the recursion. Each level adds 1 to z and one triangle, so the
    // sixteen levels lie at z = 0 to 15 and the last float is 15.
    ASSERT_EQ(self.size(), 16u * 9);
    EXPECT_EQ(self.back(), 15.0f);
}

TEST(ThreeMFReader, PassesOverWhatItCannotUse) {
    const auto list = read3MF(head + "><resources><object id=\"1\"><mesh><vertices>"
                                     "<vertex x=\"1\" y=\"abc\" z=\" 2\"/><vertex x=\"+2\" y=\"3e0\"/><vertex/>"
                                     "</vertices><triangles><triangle v1=\"a\" v2=\"1\" v3=\"2\"/>"
                                     "<triangle v1=\"0\" v2=\"1\"/><triangle v1=\"0\" v2=\"+1\" v3=\"2\"/></triangles>"
                                     "</mesh></object><unknown/></resources><build><item objectid=\"9\"/>"
                                     "<item objectid=\"1\"/><item/></build></model>");
    // One triangle is left of three: a corner "a" and a missing v3 drop theirs, while "+1" reads
    // as 1. Coordinates that are missing or do not read become 0, as with "abc" and the " 2" with
    // its leading blank. The item naming object 9 and the one naming none place nothing, and the
    // unknown element is ignored.
    EXPECT_EQ(list, (std::vector<float>{1, 0, 0, 2, 3, 0, 0, 0, 0}));
}

TEST(ThreeMFReader, RefusesTrianglesWithMissingCorners) {
    EXPECT_EQ(failure([] { MeshFile::threeMF(fixture("missing-vertex.3mf")); }),
              "This 3MF file has a triangle whose corner is not among its vertices.");
    // -1 reads as a number but names no vertex, so the whole file is refused. That differs from a
    // corner that is not a number, which loses just its own triangle.
    const std::string negative = head +
                                 "><resources><object id=\"1\"><mesh><vertices><vertex x=\"0\" y=\"0\" z=\"0\"/>"
                                 "</vertices><triangles><triangle v1=\"0\" v2=\"0\" v3=\"-1\"/></triangles></mesh>"
                                 "</object></resources></model>";
    // Any sentence will do here; what matters is that the read does not return a list.
    EXPECT_NE(failure([&] { read3MF(negative); }), "");
}

TEST(ThreeMFReader, RefusesNonFiniteCoordinates) {
    const std::string sentence = "The file has coordinates that are not finite numbers.";
    EXPECT_EQ(failure([] { MeshFile::threeMF(fixture("infinite-coordinate.3mf")); }), sentence);
    // The vertices themselves are finite and the shift is not, so the check has to cover
    // coordinates after they are placed.
    EXPECT_EQ(failure([] {
                  read3MF(head + ">" + triangleObject("1") +
                          "<build><item objectid=\"1\" transform=\"1 0 0 0 "
                          "1 0 0 0 1 nan 0 0\"/></build></model>");
              }),
              sentence);
}

TEST(ThreeMFReader, RefusesBuildsThatFanOutTooFar) {
    // Two limits apply here. This one counts placements, whatever the objects hold. The model
    // below places object 1 100000 times, under that limit, and is stopped by its triangles:
    // 100000 * 1000 at 36 bytes each, which is 3600 MB.
    EXPECT_EQ(failure([] { MeshFile::threeMF(fixture("component-fan-out.3mf")); }),
              "This 3MF file places its objects more than 1000000 times, too many to import.");
    // 1000 triangles placed 10^5 times through five levels of ten components.
    EXPECT_EQ(failure([&] {
                  read3MF(head + "><resources>" + fannedOut(1000) +
                          "</resources><build><item objectid=\"6\"/></build></model>");
              }),
              "This file would add 100000000 triangles (3600 MB) to the project; an import may add at most 1000000 "
              "triangles (36 MB).");
}

// What an import adds is kept in the project and read again at every opening: counted before any
// triangle is made, 1000000 triangles are the most, from nested components or from an STL.
TEST(MeshImport, AddsAtMostAMillionTriangles) {
    // 10 triangles placed 100000 times through five levels of ten components, and one more.
    const std::string model =
        head + "><resources>" + fannedOut(10) + triangleObject("7") + "</resources><build><item objectid=\"6\"/>";
    // Exactly the limit, 10 * 100000, still passes. Object 7 is among the resources but not in the
    // build, so it adds nothing until a case below places it.
    EXPECT_EQ(read3MF(model + "</build></model>").size(), 1'000'000u * 9);

    // The megabytes are the triangles times 36 bytes in millions, cut to whole numbers. That is
    // why one triangle too many reads as 36 MB, the same figure as the limit.
    const auto sentence = [](const std::string& count, const std::string& megabytes) {
        return "This file would add " + count + " triangles (" + megabytes +
               " MB) to the project; an import may add at most 1000000 triangles (36 MB).";
    };
    const struct {
        const char* what;
        // Held as a function so that building and reading run inside failure(), where the refusal
        // is caught; the 50 MB binary STL is also not made before its turn.
        std::function<std::vector<float>()> read;
        std::string message;
    } cases[] = {
        {"one triangle more", [&] { return read3MF(model + "<item objectid=\"7\"/></build></model>"); },
         sentence("1000001", "36")},
        // 1.9 KB: 100 triangles placed 100000 times.
        {"nested components", [] { return MeshFile::threeMF(fixture("components-1e7-triangles.3mf")); },
         sentence("10000000", "360")},
        {"binary STL", [] { return MeshFile::stl(binaryStl(1'000'001)); }, sentence("1000001", "36")},
    };
    for (const auto& c : cases) EXPECT_EQ(failure([&] { c.read(); }), c.message) << c.what;
}

// A model part that is there but cannot be unpacked says what is wrong with it.
TEST(ThreeMFReader, ADamagedModelPartIsReportedAsDamaged) {
    const std::string sizes =
        "This 3MF file's model is damaged: its data does not match the sizes the package records for it.";
    // Packs a sound model and lets the case spoil it. `central` is where the model's record starts
    // in the zip's central directory. The 300 blanks lengthen the part without changing its
    // meaning.
    const auto damaged = [](const std::function<void(std::vector<uint8_t>&, size_t central)>& damage) {
        auto zip =
            package(head + "><resources>" + triangleObject("1") + std::string(300, ' ') + "</resources></model>");
        damage(zip, testsupport::centralRecord(zip, 1));
        return zip;
    };
    using testsupport::get32;
    using testsupport::set16;
    using testsupport::set32;
    // Offsets within a central record: 10 is the method, 20 the packed size, 24 the unpacked size,
    // 28 the length of the name and 42 the place of the local header. Each built case changes one
    // thing, so each sentence has a single cause.
    const struct {
        const char* what;
        std::vector<uint8_t> file;
        std::string message;
    } cases[] = {
        {"stated 10 bytes unpacked", fixture("model-size-understated.3mf"), sizes},
        {"stated 4 GB unpacked", fixture("model-size-4-gb.3mf"), sizes},
        {"packed size past the end of the file",
         damaged([](auto& z, size_t c) { set32(z, c + 20, uint32_t(z.size())); }), sizes},
        {"stated one byte more", damaged([](auto& z, size_t c) { set32(z, c + 24, get32(z, c + 24) + 1); }), sizes},
        {"broken stream", damaged([](auto& z, size_t c) {
             // The local header is 30 bytes plus the name, and the packed data follows. The 1
             // added leaves the first byte of the stream as it was, and the loop then spoils four
             // bytes after it while all recorded sizes still agree. This counts on a local header
             // without an extra field.
             const size_t start = get32(z, c + 42) + 30 + (z[c + 28] | z[c + 29] << 8) + 1;
             for (size_t i = start; i < start + 4; ++i) z[i] = 0xFF;
         }),
         "This 3MF file's model is damaged: its packed data is broken or cut short."},
        {"unknown method", damaged([](auto& z, size_t c) { set16(z, c + 10, 14); }),
         "This 3MF file's model is packed by a method that cannot be read; only stored or deflated parts can."},
    };
    for (const auto& c : cases) EXPECT_EQ(failure([&] { MeshFile::threeMF(c.file); }), c.message) << c.what;
}

TEST(ThreeMFReader, RefusesModelsThatUnpackFarBeyondTheFile) {
    // 80 MB of the model's own text packed into some 80 KB: refused before it is unpacked.
    std::string model = head + "><resources>" + triangleObject("1") + "</resources>";
    // Blanks between elements are valid XML and the build that follows is complete, so the model
    // has nothing wrong but its size, and the refusal can come from that alone.
    model.resize(80 << 20, ' ');
    EXPECT_EQ(failure([&] { read3MF(model + "<build><item objectid=\"1\"/></build></model>"); }),
              "This 3MF file's model unpacks to far more than the file's size, too much to import.");
}

TEST(ThreeMFReader, LoadsNothingFromOutsideThePart) {
    // The outside file holds a complete object, so loading it would show: this model has no build,
    // every object would then be placed, and the list would hold two triangles.
    const auto outside = testsupport::tempPath("outside.xml");
    std::ofstream(outside) << triangleObject("7");
    const std::string model = "<?xml version=\"1.0\"?><!DOCTYPE model [<!ENTITY outside SYSTEM \"file://" +
                              outside.string() + "\">]><model><resources>" + triangleObject("1") +
                              "&outside;</resources></model>";
    // The entity is passed over without failing the read, and the object inside the part is still
    // imported.
    EXPECT_EQ(read3MF(model), unitTriangle);
    fs::remove(outside);

    std::string laughs = "<?xml version=\"1.0\"?><!DOCTYPE model [<!ENTITY a0 \"lol\">";
    // Each entity stands for ten of the one before, so a11 would unfold to 10^11 copies of "lol",
    // some 300 GB, from a few hundred bytes of text. The read must end in a refusal without
    // unfolding it.
    for (int i = 1; i < 12; ++i)
        laughs += "<!ENTITY a" + std::to_string(i) + " \"" + [&] {
            std::string s;
            for (int k = 0; k < 10; ++k) s += "&a" + std::to_string(i - 1) + ";";
            return s;
        }() + "\">";
    laughs += "]><model><metadata>&a11;</metadata></model>";
    EXPECT_EQ(failure([&] { read3MF(laughs); }), "The 3MF model could not be read.");
}

// Files from other programs, as Debian packages them; skipped when the package is not installed.
TEST(MeshImport, ReadsRealFiles) {
    const fs::path root = "/usr/share/openscad";
    if (!fs::exists(root / "testdata")) GTEST_SKIP() << "openscad-testing-data is not installed";
    const struct {
        const char* path;
        // Zero where a failure is expected, since the list is then left empty.
        size_t triangles;
        const char* failure;
    } cases[] = {
        {"testdata/scad/3D/features/import.stl", 46, ""},
        {"testdata/scad/3D/features/import_bin.stl", 46, ""},
        {"testdata/scad/3D/features/import_bin_solid.stl", 46, ""},
        {"testdata/scad/3D/features/import.3mf", 36, ""},
        {"regression/stlexport/stl-export-expected.stl", 28, ""},
        {"testdata/scad/misc/bad-stl-pcbvicebar.stl", 260, ""},
        {"testdata/scad/misc/bad-stl-tardis.stl", 3636, ""},
        {"testdata/scad/misc/bad-stl-wing.stl", 842, ""},
        {"testdata/stl/adns2610_dev_circuit_inv.stl", 900, ""},
        {"testdata/stl/invalidvertex.stl", 13, ""}, // one "vertex 0 0 blah" loses its triangle only
        {"testdata/stl/toomanyvertices.stl", 13, ""},
        {"testdata/stl/empty.stl", 0, "This is not an STL file that can be read."},
        {"testdata/stl/empty2.stl", 0, "The file has no triangles."},
        {"testdata/stl/unparseable.stl", 0, "The file has no triangles."},
        {"regression/3mfexport/3mf-export-expected.3mf", 0, "This file is not a 3MF (zip) package."},
    };
    for (const auto& c : cases) {
        const fs::path path = root / c.path;
        // Passes over files that the installed package does not include, so a different selection
        // of files does not fail the test.
        if (!fs::exists(path)) continue;
        std::vector<float> list;
        // The extension comes with its dot, which substr(1) removes, so ".stl" is passed as "stl".
        // A refused read throws before the assignment, and the list keeps its empty state for the
        // size check below.
        EXPECT_EQ(failure([&] { list = MeshFile::triangles(fileBytes(path), path.extension().string().substr(1)); }),
                  c.failure)
            << c.path;
        EXPECT_EQ(list.size(), c.triangles * 9) << c.path;
    }
    // The same mesh as text and as binary.
    const auto text = MeshFile::stl(fileBytes(root / "testdata/scad/3D/features/import.stl"));
    const auto binary = MeshFile::stl(fileBytes(root / "testdata/scad/3D/features/import_bin.stl"));
    ASSERT_EQ(text.size(), binary.size());
    // Compared by volume and with a tolerance, because coordinates written as decimal text need
    // not give the same floats as the binary file.
    EXPECT_NEAR(testsupport::volume(text), testsupport::volume(binary), 1e-3);
}
