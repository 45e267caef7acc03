/*
 * Checks what the mesh writers produce, byte for byte where the layout is fixed. Bodies go through
 * MeshFile::threeMF or MeshFile::stl into an archive or a binary file held in memory, and the
 * tests compare its XML entries, unpacked with Zip::read, or its raw bytes with expected values.
 * The overloads that take bytes read the result back, which shows that geometry survives the round
 * trip. MeshFile::weld is tested directly and also supplies the expected vertices for one round
 * trip. Two tests write temporary files for xmllint and admesh and skip themselves where the tool
 * is absent. The tests share no state and can run in any order.
 */
#include "core/exchange/MeshFile.h"
#include "core/exchange/Zip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>

#include "MeshFileTestSupport.h"

using namespace TolvaCore;
using TolvaKernel::Mesh;
using TolvaKernel::Vec3f;

namespace {

std::string text(const std::vector<uint8_t>& d) { return {d.begin(), d.end()}; }

// The search resumes one character after the last match, not after its end, so overlapping matches
// count too.
size_t occurrences(const std::string& haystack, const std::string& needle) {
    size_t n = 0;
    for (size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1)) ++n;
    return n;
}

// Keeps the order in which Zip::directory lists the entries, so comparing with a list pins the
// order as well as the names.
std::vector<std::string> names(const std::vector<uint8_t>& zip) {
    std::vector<std::string> out;
    for (const auto& item : Zip::directory(zip)) out.push_back(item.name);
    return out;
}

std::string model(const std::vector<uint8_t>& package) { return text(Zip::read(package).at("3D/3dmodel.model")); }

// Copies the bytes because a float in binary STL need not be aligned: the second triangle starts
// at offset 134. The file is little-endian, so this expects a little-endian host.
float readFloat(const std::vector<uint8_t>& d, size_t at) {
    float v;
    std::memcpy(&v, d.data() + at, 4);
    return v;
}

} // namespace

TEST(ThreeMFWriter, OneColouredCube) {
    const auto package = MeshFile::threeMF({{"Cube", {1, 0.5f, 0}, testsupport::cube(10)}}, {});
    EXPECT_EQ(names(package), (std::vector<std::string>{"[Content_Types].xml", "_rels/.rels", "3D/3dmodel.model"}));
    const std::string m = model(package);
    // Channels are scaled to 255 and truncated: 0.5 gives 127.5, hence 7F and not 80. The last FF
    // is the alpha, which the input does not carry.
    EXPECT_NE(m.find("<base name=\"Cube\" displaycolor=\"#FF7F00FF\"/>"), std::string::npos);
    // Object ids start at 2 because the material list holds id 1. pindex counts from 0 within that
    // list.
    EXPECT_NE(m.find("<object id=\"2\" name=\"Cube\" type=\"model\" pid=\"1\" pindex=\"0\"><mesh><vertices>"),
              std::string::npos);
    EXPECT_NE(m.find("<build><item objectid=\"2\"/></build>\n</model>"), std::string::npos);
    // The cube arrives with 24 positions, four for each of six faces; welding leaves its 8
    // corners.
    EXPECT_EQ(occurrences(m, "<vertex "), 8u);
    // The space after the tag name keeps the enclosing "<triangles>" out of the count.
    EXPECT_EQ(occurrences(m, "<triangle "), 12u);
    EXPECT_TRUE(
        m.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<model unit=\"millimeter\" xml:lang=\"en-US\" "
                      "xmlns=\"http://schemas.microsoft.com/3dmanufacturing/core/2015/02\">\n"
                      "<metadata name=\"Application\">Quarvel</metadata>\n<resources><basematerials id=\"1\">"));
    EXPECT_NE(m.find("<vertex x=\"10.0\" y=\"0.0\" z=\"0.0\"/>"), std::string::npos);
    // The weld keeps the cube closed: reading back gives the same twelve triangles.
    EXPECT_EQ(MeshFile::threeMF(package).size(), 12u * 9);
}

// With no bodies the package still has its three entries, and the model keeps an empty material
// list and an empty build.
TEST(ThreeMFWriter, FixedPartsAreExact) {
    const auto entries = Zip::read(MeshFile::threeMF({}, {}));
    EXPECT_EQ(text(entries.at("[Content_Types].xml")),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">\n"
              "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>\n"
              "<Default Extension=\"model\" ContentType=\"application/vnd.ms-package.3dmanufacturing-3dmodel+xml\"/>\n"
              "</Types>");
    EXPECT_EQ(text(entries.at("_rels/.rels")),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">\n"
              "<Relationship Target=\"/3D/3dmodel.model\" Id=\"rel0\" "
              "Type=\"http://schemas.microsoft.com/3dmanufacturing/2013/01/3dmodel\"/>\n"
              "</Relationships>");
    const std::string m = text(entries.at("3D/3dmodel.model"));
    EXPECT_NE(m.find("<resources><basematerials id=\"1\"></basematerials></resources>\n<build></build>\n</model>"),
              std::string::npos);
}

TEST(ThreeMFWriter, FilamentsAddTheSlicerConfiguration) {
    // The second argument gives filaments by body index. Base has none and falls back to 1, while
    // Lid gets 3.
    const auto two = std::vector<MeshFile::NamedMesh>{{"Base", {0, 0, 0}, testsupport::cube(10)},
                                                      {"Lid", {1, 1, 1}, testsupport::cube(5)}};
    const auto package = MeshFile::threeMF(two, {std::nullopt, 3});
    EXPECT_EQ(names(package),
              (std::vector<std::string>{"[Content_Types].xml", "_rels/.rels", "3D/3dmodel.model",
                                        "Metadata/model_settings.config", "Metadata/Slic3r_PE_model.config"}));
    const auto entries = Zip::read(package);
    EXPECT_EQ(
        text(entries.at("Metadata/model_settings.config")),
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<config>\n"
        "<object id=\"2\"><metadata key=\"name\" value=\"Base\"/><metadata key=\"extruder\" value=\"1\"/></object>\n"
        "<object id=\"3\"><metadata key=\"name\" value=\"Lid\"/><metadata key=\"extruder\" value=\"3\"/></object>\n"
        "</config>\n");
    // Triangle ids restart at 0 for each object, so both cubes span 0 to 11 for their twelve
    // triangles. The filament is given twice, once for the object and once for its volume.
    EXPECT_EQ(text(entries.at("Metadata/Slic3r_PE_model.config")),
              "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<config>\n"
              "<object id=\"2\" instances_count=\"1\"><metadata type=\"object\" key=\"name\" value=\"Base\"/>"
              "<metadata type=\"object\" key=\"extruder\" value=\"1\"/><volume firstid=\"0\" lastid=\"11\">"
              "<metadata type=\"volume\" key=\"extruder\" value=\"1\"/></volume></object>\n"
              "<object id=\"3\" instances_count=\"1\"><metadata type=\"object\" key=\"name\" value=\"Lid\"/>"
              "<metadata type=\"object\" key=\"extruder\" value=\"3\"/><volume firstid=\"0\" lastid=\"11\">"
              "<metadata type=\"volume\" key=\"extruder\" value=\"3\"/></volume></object>\n"
              "</config>\n");
    const std::string m = text(entries.at("3D/3dmodel.model"));
    EXPECT_NE(m.find("<object id=\"3\" name=\"Lid\" type=\"model\" pid=\"1\" pindex=\"1\">"), std::string::npos);
    EXPECT_NE(m.find("<build><item objectid=\"2\"/><item objectid=\"3\"/></build>"), std::string::npos);

    // A list without a single number counts as no filaments: neither configuration entry is
    // written.
    EXPECT_EQ(names(MeshFile::threeMF(two, {std::nullopt, std::nullopt})).size(), 3u);
    // Only an entry beyond the bodies: the parts are written, every body on filament 1.
    const auto beyond = Zip::read(MeshFile::threeMF(two, {std::nullopt, std::nullopt, 4}));
    ASSERT_EQ(beyond.size(), 5u);
    // Two bodies times two mentions each, object and volume, make 4.
    EXPECT_EQ(occurrences(text(beyond.at("Metadata/Slic3r_PE_model.config")), "key=\"extruder\" value=\"1\""), 4u);
}

TEST(ThreeMFWriter, NamesAreEscapedEverywhere) {
    // The name mixes markup characters, an apostrophe, text that already looks escaped and a
    // control character. The apostrophe stays, "&lt;" has its ampersand escaped again so that it
    // reads back literally, and \x01 is dropped because XML 1.0 cannot hold it.
    const auto package = MeshFile::threeMF({{"A & B <1> \"q\" it's &lt;\x01", {0, 0, 0}, testsupport::cube(1)}}, {2});
    const std::string escaped = "A &amp; B &lt;1&gt; &quot;q&quot; it's &amp;lt;";
    const auto entries = Zip::read(package);
    // Once on the material and once on the object.
    EXPECT_EQ(occurrences(text(entries.at("3D/3dmodel.model")), "name=\"" + escaped + "\""), 2u);
    EXPECT_EQ(occurrences(text(entries.at("Metadata/model_settings.config")), "value=\"" + escaped + "\""), 1u);
    EXPECT_EQ(occurrences(text(entries.at("Metadata/Slic3r_PE_model.config")), "value=\"" + escaped + "\""), 1u);
}

TEST(ThreeMFWriter, ColourText) {
    // Covers truncation and out-of-range input: 2 and infinity clamp to FF, -1 and minus infinity
    // to 00, and NaN also ends as 00.
    const struct {
        Vec3f color;
        const char* text;
    } cases[] = {
        {{1, 0.5f, 0}, "#FF7F00FF"},
        {{0, 0, 0}, "#000000FF"},
        {{0.5f, 0.5f, 0.5f}, "#7F7F7FFF"},
        {{1, 1, 1}, "#FFFFFFFF"},
        {{2, -1, NAN}, "#FF0000FF"}, // clamped into 0...1
        {{INFINITY, -INFINITY, 1.5f}, "#FF00FFFF"},
    };
    for (const auto& c : cases) {
        // An empty mesh is enough here, since the colour is written with the material and not with
        // the geometry.
        const std::string m = model(MeshFile::threeMF({{"c", c.color, Mesh{}}}, {}));
        EXPECT_NE(m.find(std::string("displaycolor=\"") + c.text + "\""), std::string::npos) << c.text;
    }
}

TEST(ThreeMFWriter, CoordinatesAreShortestFloatText) {
    Mesh mesh;
    mesh.positions = {{0.1f, -2.5f, 10}, {1e-7f, 3e20f, -0.0f}, {123456.79f, 0.00001f, 1}};
    mesh.indices = {0, 1, 2};
    const std::string m = model(MeshFile::threeMF({{"n", {0, 0, 0}, mesh}}, {}));
    // The text is the shortest that gives the same float again, so 0.1f is not written as
    // 0.100000001. Whole numbers keep a ".0".
    EXPECT_NE(m.find("<vertex x=\"0.1\" y=\"-2.5\" z=\"10.0\"/>"), std::string::npos) << m;
    EXPECT_NE(m.find("<vertex x=\"123456.79\" y=\"0.00001\" z=\"1.0\"/>"), std::string::npos) << m;
    // Very small and very large values switch to an exponent of at least two digits, while 0.00001
    // above is still written out. Negative zero keeps its sign.
    EXPECT_NE(m.find("<vertex x=\"1e-07\" y=\"3e+20\" z=\"-0.0\"/>"), std::string::npos) << m;
}

TEST(ThreeMFWriter, CoordinatesReadBackExactly) {
    // A fixed seed repeats the same coordinates on each run with a given standard library.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> coordinate(-500, 500);
    std::uniform_int_distribution<int> exponent(-30, 30);
    Mesh mesh;
    for (uint32_t i = 0; i < 300; ++i) {
        // A power of two from 2^-30 to 2^30. It multiplies x and divides z, so one mesh mixes tiny
        // and huge values and exercises both number notations.
        const float scale = std::ldexp(1.0f, exponent(rng));
        mesh.positions.push_back({coordinate(rng) * scale, coordinate(rng), coordinate(rng) / scale});
        mesh.indices.push_back(i);
    }
    // The writer welds before writing, so the welded mesh is what must come back, not the input
    // list.
    const auto welded = MeshFile::weld(mesh.positions, mesh.indices);
    // 300 indices make 100 triangles. None may collapse, or the offsets below would not line up.
    ASSERT_EQ(welded.triangles.size(), 100u);
    const auto read = MeshFile::threeMF(MeshFile::threeMF({{"r", {0, 0, 0}, mesh}}, {}));
    ASSERT_EQ(read.size(), 900u);
    for (size_t t = 0; t < 100; ++t)
        for (int k = 0; k < 3; ++k) {
            // Nine floats per triangle, three per corner: corner 1 of triangle 2 starts at 2 * 9 +
            // 1 * 3 = 21.
            const Vec3f p = welded.vertices[welded.triangles[t][k]];
            EXPECT_EQ(read[t * 9 + k * 3], p.x);
            EXPECT_EQ(read[t * 9 + k * 3 + 1], p.y);
            EXPECT_EQ(read[t * 9 + k * 3 + 2], p.z);
        }
}

TEST(ThreeMFWriter, ModelAndConfigurationPassXmllint) {
    if (std::system("command -v xmllint >/dev/null 2>&1") != 0) GTEST_SKIP() << "xmllint is not installed";
    // Markup in both names, an empty mesh and a filament list bring the two configuration entries
    // and the edge cases into one package.
    const auto entries = Zip::read(MeshFile::threeMF(
        {{"A & B <1>", {1, 0.5f, 0}, testsupport::cube(10)}, {"Q\"uote", {0, 1, 0}, Mesh{}}}, {std::nullopt, 2}));
    for (const auto& [name, data] : entries) {
        const auto path = testsupport::tempPath("lint.xml");
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before xmllint opens the file.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
        EXPECT_EQ(std::system(("xmllint --noout '" + path.string() + "'").c_str()), 0) << name;
        std::filesystem::remove(path);
    }
}

TEST(Weld, RoundsToTheHundredThousandthOfAMillimetre) {
    const auto vertexCount = [](float a, float b) {
        // Without indices there are no triangles, yet the vertices are still returned, so their
        // number tells whether the two positions merged.
        return MeshFile::weld({{a, 0, 0}, {b, 0, 0}}, {}).vertices.size();
    };
    // In steps of 0.00001, 1.000004 is 100000.4 and rounds to 100000, the key of 1.0. The next
    // case, 1.00001, rounds to 100001 and stays apart.
    EXPECT_EQ(vertexCount(1.0f, 1.000004f), 1u);
    EXPECT_EQ(vertexCount(1.0f, 1.00001f), 2u);
    EXPECT_EQ(vertexCount(0.0f, -0.0f), 1u);
    EXPECT_EQ(vertexCount(NAN, NAN), 1u); // the same bits, one key; no undefined conversion
    // Multiplied by 100000 this fits no 64-bit integer, so such values need a key that is not a
    // rounded integer.
    EXPECT_EQ(vertexCount(3e38f, 3e38f), 1u);

    // The first position of a key is kept as it stands; later ones take its index.
    const auto welded = MeshFile::weld({{1.000004f, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {0, 2, 3, 1, 2, 0, 2, 3});
    EXPECT_EQ(welded.vertices, (std::vector<Vec3f>{{1.000004f, 0, 0}, {0, 1, 0}, {0, 0, 1}}));
    // The second triangle collapses (corners 1 and 0 weld); the trailing two indices make none.
    EXPECT_EQ(welded.triangles, (std::vector<std::array<uint32_t, 3>>{{0, 1, 2}}));
}

TEST(ThreeMFWriter, CollapsedTrianglesAndEmptyMeshes) {
    Mesh collapsing;
    // The last position is a tenth of a weld step from the first and merges with it, so the second
    // triangle becomes 0, 0, 2 and is dropped.
    collapsing.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0.000001f, 0, 0}};
    collapsing.indices = {0, 1, 2, 0, 3, 2};
    Mesh loose;
    loose.positions = {{0, 0, 0}, {1, 1, 1}};
    const auto entries =
        Zip::read(MeshFile::threeMF({{"a", {}, collapsing}, {"b", {}, Mesh{}}, {"c", {}, loose}}, {1, 1, 1}));
    const std::string m = text(entries.at("3D/3dmodel.model"));
    const std::string slicer = text(entries.at("Metadata/Slic3r_PE_model.config"));
    EXPECT_NE(slicer.find("<object id=\"2\" instances_count=\"1\">"), std::string::npos);
    // One triangle is left in the first body, so its last id is 0. The two bodies without
    // triangles also get 0 rather than -1.
    EXPECT_EQ(occurrences(slicer, "lastid=\"0\""), 3u);
    EXPECT_NE(m.find("pindex=\"1\"><mesh><vertices></vertices><triangles></triangles></mesh></object>"),
              std::string::npos);
    // Positions that no triangle uses are still written.
    EXPECT_NE(m.find("pindex=\"2\"><mesh><vertices><vertex x=\"0.0\" y=\"0.0\" z=\"0.0\"/><vertex x=\"1.0\" y=\"1.0\" "
                     "z=\"1.0\"/></vertices><triangles></triangles>"),
              std::string::npos);
}

TEST(StlWriter, BinaryLayout) {
    // With no meshes the file is an 80-byte header and a 4-byte triangle count of zero.
    EXPECT_EQ(MeshFile::stl(std::vector<Mesh>{}), [] {
        std::vector<uint8_t> empty(84, 0);
        std::memcpy(empty.data(), "Quarvel", 7);
        return empty;
    }());

    Mesh two;
    two.positions = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {1, 0, 0}};
    two.indices = {0, 1, 2, 0, 1, 3}; // the second is a line: written with a zero normal
    const auto data = MeshFile::stl(std::vector<Mesh>{two});
    // 84 bytes of header and count, then 50 for each of two triangles.
    ASSERT_EQ(data.size(), 184u);
    // The explicit length keeps the zero byte, at which the string constructor would otherwise
    // stop.
    EXPECT_EQ(std::string(data.begin(), data.begin() + 8), std::string("Quarvel\0", 8));
    EXPECT_TRUE(std::all_of(data.begin() + 7, data.begin() + 80, [](uint8_t b) { return b == 0; }));
    EXPECT_EQ(data[80], 2);
    // Each record starts with the normal, followed by the three corners: twelve floats.
    const std::vector<float> first{0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 2, 0};
    const std::vector<float> second{0, 0, 0, 0, 0, 0, 2, 0, 0, 1, 0, 0};
    for (size_t k = 0; k < 12; ++k) {
        EXPECT_EQ(readFloat(data, 84 + 4 * k), first[k]) << k;
        EXPECT_EQ(readFloat(data, 134 + 4 * k), second[k]) << k;
    }
    // The first record's floats end at 84 + 48 = 132; its two attribute bytes fill the gap before
    // the second record at 134.
    EXPECT_EQ(data[132], 0);
    EXPECT_EQ(data[133], 0);
}

TEST(StlWriter, WeldsEveryMeshAndReadsBack) {
    const auto data = MeshFile::stl(std::vector<Mesh>{testsupport::cube(10), testsupport::cube(1)});
    EXPECT_EQ(data.size(), 84u + 50 * 24);
    // The span selects the overload that reads bytes; a vector of meshes selects the writer.
    const auto read = MeshFile::stl(std::span<const uint8_t>(data));
    EXPECT_EQ(read.size(), 24u * 9);
    // Signed volumes add up even though the cubes overlap at the origin: 1000 + 1. A triangle
    // wound the wrong way would change the sum.
    EXPECT_DOUBLE_EQ(testsupport::volume(read), 1001.0);
}

TEST(StlWriter, AdmeshReadsTheCube) {
    if (std::system("command -v admesh >/dev/null 2>&1") != 0) GTEST_SKIP() << "admesh is not installed";
    const auto path = testsupport::tempPath("cube.stl");
    const auto data = MeshFile::stl(std::vector<Mesh>{testsupport::cube(10)});
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
    const auto report = path.string() + ".txt";
    ASSERT_EQ(std::system(("admesh '" + path.string() + "' > '" + report + "' 2>&1").c_str()), 0);
    std::ifstream in(report);
    const std::string out((std::istreambuf_iterator<char>(in)), {});
    std::smatch facets, volume;
    // Two numbers follow the label, and both are captured for comparison. The matches point into
    // the report text, which must outlive them.
    ASSERT_TRUE(std::regex_search(out, facets, std::regex(R"(Number of facets\s*:\s*(\d+)\s+(\d+))"))) << out;
    EXPECT_EQ(facets[1], "12");
    EXPECT_EQ(facets[2], "12"); // nothing repaired
    ASSERT_TRUE(std::regex_search(out, volume, std::regex(R"(Volume\s*:\s*([0-9.]+))"))) << out;
    EXPECT_NEAR(std::stod(volume[1]), 1000.0, 1e-3);
    std::filesystem::remove(path);
    std::filesystem::remove(report);
}
