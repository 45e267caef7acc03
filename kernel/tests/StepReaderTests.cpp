// Small STEP files written out here: boxes of planar faces, products, assemblies, styles and the
// damaged files that must end in a sentence.
#include "kernel/core/Kernel.h"
#include "kernel/step/StepReader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <numbers>
#include <string>

using namespace TolvaKernel;

namespace {

// Entity records written with increasing numbers.
struct StepText {
    // Grows by one line per record, so records stand in the order they were added.
    std::string records;
    int next = 1;

    // Returns the new record's number for others to refer to. The argument is complete before the
    // call starts, so nested add() calls get lower numbers. C++ leaves the order of operands of +
    // open, so siblings built in one expression may be numbered either way; code that relies on
    // exact numbers uses separate statements.
    int add(const std::string& record) {
        records += "#" + std::to_string(next) + "=" + record + ";\n";
        return next++;
    }
    static std::string ref(int id) { return "#" + std::to_string(id); }
    // Writes six decimals, so differences below a millionth are lost. The decimal point makes
    // whole numbers read as reals.
    static std::string num(double v) { return std::to_string(v); }
    int point(const Vec3& p) { return add("CARTESIAN_POINT('',(" + num(p.x) + "," + num(p.y) + "," + num(p.z) + "))"); }
    int direction(const Vec3& d) { return add("DIRECTION('',(" + num(d.x) + "," + num(d.y) + "," + num(d.z) + "))"); }
    int placement(const Vec3& o, const Vec3& z, const Vec3& x) {
        return add("AXIS2_PLACEMENT_3D(''," + ref(point(o)) + "," + ref(direction(z)) + "," + ref(direction(x)) + ")");
    }

    // A closed shell of six planar faces, wound outward (or inward when asked), with shared edges.
    int boxShell(Vec3 lo, Vec3 hi, bool inward = false) {
        // lo must be below hi on each axis. Equal values would leave an edge without a direction,
        // and a swapped pair would turn the winding inside out.
        int vertices[8];
        Vec3 corners[8];
        // The bits of i choose the corner: 1 for x, 2 for y, 4 for z. Corner 5 is hi.x, lo.y,
        // hi.z.
        for (int i = 0; i < 8; ++i) {
            corners[i] = {i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z};
            vertices[i] = add("VERTEX_POINT(''," + ref(point(corners[i])) + ")");
        }
        // Corners run counter-clockwise seen from outside. For the first quad the step 0 to 2 is
        // +y and 0 to 1 is +x, and y × x = -z, which is outward at the bottom.
        const int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
        // Keyed by the lower and higher corner number, so two neighbouring faces find the same
        // edge. The 24 sides of the quads share 12 edge records, and this sharing is what closes
        // the shell.
        std::map<std::pair<int, int>, int> edges;
        std::string faces;
        for (const auto& q : quads) {
            std::string loop;
            // Going inward, the first quad is walked 0, 1, 3, 2 in place of 0, 2, 3, 1.
            for (int k = 0; k < 4; ++k) {
                // Inward faces walk their corners the other way round.
                const int a = inward ? q[(4 - k) % 4] : q[k], b = inward ? q[(3 - k) % 4] : q[(k + 1) % 4];
                const auto key = std::pair{std::min(a, b), std::max(a, b)};
                if (!edges.count(key)) {
                    const Vec3 d = corners[key.second] - corners[key.first];
                    const int vector = add("VECTOR(''," + ref(direction(normalize(d))) + "," + num(length(d)) + ")");
                    const int line = add("LINE(''," + ref(point(corners[key.first])) + "," + ref(vector) + ")");
                    // The edge runs from the lower corner to the higher, whichever face asks for
                    // it first.
                    edges[key] = add("EDGE_CURVE(''," + ref(vertices[key.first]) + "," + ref(vertices[key.second]) +
                                     "," + ref(line) + ",.T.)");
                }
                // The flag tells whether this face walks the edge along its own direction. Two
                // neighbours walk it opposite ways, so one writes .T. and the other .F.
                const int oriented =
                    add("ORIENTED_EDGE('',*,*," + ref(edges[key]) + (a == key.first ? ",.T.)" : ",.F.)"));
                loop += (loop.empty() ? "" : ",") + ref(oriented);
            }
            const int edgeLoop = add("EDGE_LOOP('',(" + loop + "))");
            const int bound = add("FACE_OUTER_BOUND(''," + ref(edgeLoop) + ",.T.)");
            // Taken from the quad as listed, so this is the outward normal even for an inward
            // shell. The sign is changed for the plane below, which lets the face keep .T. in both
            // cases.
            const Vec3 n = normalize(cross(corners[q[1]] - corners[q[0]], corners[q[3]] - corners[q[0]]));
            const Vec3 x = normalize(corners[q[1]] - corners[q[0]]);
            const int plane = add("PLANE(''," + ref(placement(corners[q[0]], inward ? -n : n, x)) + ")");
            const int face = add("ADVANCED_FACE('',(" + ref(bound) + ")," + ref(plane) + ",.T.)");
            faces += (faces.empty() ? "" : ",") + ref(face);
        }
        return add("CLOSED_SHELL('',(" + faces + "))");
    }
    // The name goes between quotes as it is, so an apostrophe in it would have to be doubled by
    // the caller.
    int box(Vec3 lo, Vec3 hi, const std::string& name = "") {
        return add("MANIFOLD_SOLID_BREP('" + name + "'," + ref(boxShell(lo, hi)) + ")");
    }

    // A part: product, definition and a shape representation holding the items.
    int product(const std::string& id, const std::string& name, const std::string& items) {
        const int p = add("PRODUCT('" + id + "','" + name + "','',())");
        const int formation = add("PRODUCT_DEFINITION_FORMATION('',''," + ref(p) + ")");
        // The next two records must follow directly: representationOf() finds the representation
        // as this number plus 2. Adding a record in between would make occurrences point at the
        // wrong one.
        const int definition = add("PRODUCT_DEFINITION('design',''," + ref(formation) + ",$)");
        const int shape = add("PRODUCT_DEFINITION_SHAPE('',''," + ref(definition) + ")");
        const int rep = add("SHAPE_REPRESENTATION('',(" + items + "),$)");
        add("SHAPE_DEFINITION_REPRESENTATION(" + ref(shape) + "," + ref(rep) + ")");
        // Assemblies link definitions, not products, so this is the number that occurrence()
        // needs.
        return definition;
    }
    // The representation of a part made by `product` (the record two after its definition).
    static int representationOf(int definition) { return definition + 2; }

    // Places `child` in `parent` moved by `offset`.
    void occurrence(int parent, int child, const Vec3& offset) {
        const int nauo = add("NEXT_ASSEMBLY_USAGE_OCCURRENCE('','','',#" + std::to_string(parent) + ",#" +
                             std::to_string(child) + ",$)");
        // Belongs to the occurrence rather than to a part, and so stands for this one use of the
        // child.
        const int shape = add("PRODUCT_DEFINITION_SHAPE('',''," + ref(nauo) + ")");
        // The transformation carries the first placement onto the second. The first sits at the
        // origin with the same axes, so the result is a plain move by the offset.
        const int from = placement({}, {0, 0, 1}, {1, 0, 0});
        const int to = placement(offset, {0, 0, 1}, {1, 0, 0});
        const int transform =
            add("ITEM_DEFINED_TRANSFORMATION(''," + std::string("''") + "," + ref(from) + "," + ref(to) + ")");
        // The child's representation comes first and the parent's second, matching the order of
        // the two placements.
        const int relation =
            add("(REPRESENTATION_RELATIONSHIP(''," + std::string("''") + "," + ref(representationOf(child)) + "," +
                ref(representationOf(parent)) + ")REPRESENTATION_RELATIONSHIP_WITH_TRANSFORMATION(" + ref(transform) +
                ")SHAPE_REPRESENTATION_RELATIONSHIP())");
        // Joins the placement to the occurrence it belongs to. The same child can then be placed
        // several times, each with its own pair of records.
        add("CONTEXT_DEPENDENT_SHAPE_REPRESENTATION(" + ref(relation) + "," + ref(shape) + ")");
    }

    // An SI unit without a prefix. Lengths then read a thousand times larger, since the kernel
    // works in millimetres.
    void metres() {
        const int unit = add("(LENGTH_UNIT()NAMED_UNIT(*)SI_UNIT($,.METRE.))");
        add("(GEOMETRIC_REPRESENTATION_CONTEXT(3)GLOBAL_UNIT_ASSIGNED_CONTEXT((" + ref(unit) +
            "))REPRESENTATION_CONTEXT('',''))");
    }
    // Builds the chain of records from a colour up to the styled item, starting innermost since
    // each refers to the one before. The item can be a solid or its shell.
    void colour(int item, const std::string& colour, bool overriding = false) {
        const int fill = add("FILL_AREA_STYLE_COLOUR(''," + ref(add(colour)) + ")");
        const int area = add("FILL_AREA_STYLE('',(" + ref(fill) + "))");
        const int side = add("SURFACE_STYLE_FILL_AREA(" + ref(area) + ")");
        const int style = add("SURFACE_SIDE_STYLE('',(" + ref(side) + "))");
        const int usage = add("SURFACE_STYLE_USAGE(.BOTH.," + ref(style) + ")");
        const int assignment = add("PRESENTATION_STYLE_ASSIGNMENT((" + ref(usage) + "))");
        // An over-riding style takes one more argument, the style it replaces. It is written as
        // #1, a point in the test that uses it, so the result there doesn't depend on what that
        // reference names.
        add(std::string(overriding ? "OVER_RIDING_STYLED_ITEM" : "STYLED_ITEM") + "('',(" + ref(assignment) + ")," +
            ref(item) + (overriding ? ",#1)" : ")"));
    }

    std::string file() const {
        return "ISO-10303-21;\nHEADER;\nFILE_NAME('it''s /* not a comment','',(''),(''),'','','');\nENDSEC;\nDATA;\n" +
               records + "ENDSEC;\nEND-ISO-10303-21;\n";
    }
};

std::vector<StepReader::Solid> read(const std::string& text) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    return StepReader::read({bytes, text.size()}, Tolerance::standard());
}

// Returns the whole error so that its kind can be tested too. If nothing is thrown, the kind is
// kernel, which the callers here never expect.
KernelError failure(const std::string& text) {
    try {
        read(text);
    } catch (const KernelError& e) {
        return e;
    }
    return KernelError(KernelError::Kind::kernel, "no failure");
}

// Builds a shape from the body for the sake of its bounds.
Shape::Bounds boundsOf(const Body& body) { return Shape::make(body)->bounds(); }

} // namespace

TEST(StepReader, BoxOfPlanarFaces) {
    StepText s;
    s.box({0, 0, 0}, {10, 20, 30}, "Block");
    const auto solids = read(s.file());
    ASSERT_EQ(solids.size(), 1u);
    const auto shape = Shape::make(solids[0].body);
    EXPECT_TRUE(shape->isValid());
    EXPECT_EQ(shape->faceCount(), 6);
    EXPECT_NEAR(shape->volume(), 6000, 1e-9);
    EXPECT_EQ(solids[0].name, "Block"); // no product structure: the solid's own name
    EXPECT_FALSE(solids[0].color);
    // The carriers must stay exact planes and not become general surfaces.
    for (const Face& f : solids[0].body.faces) EXPECT_TRUE(f.surface.is<Plane>());

    StepText metres;
    metres.metres();
    metres.box({0, 0, 0}, {1, 2, 3});
    const auto scaled = read(metres.file());
    // 1 × 2 × 3 metres is 6 m³, or 6e9 mm³: the scale of 1000 enters three times.
    EXPECT_NEAR(Shape::make(scaled[0].body)->volume(), 6e9, 1e-3);
}

TEST(StepReader, VoidsFaceInward) {
    StepText s;
    const int outer = s.boxShell({0, 0, 0}, {10, 10, 10});
    const int inner = s.boxShell({2, 2, 2}, {8, 8, 8}); // written outward: read as a void
    s.add("BREP_WITH_VOIDS('Hollow'," + StepText::ref(outer) + ",(" + StepText::ref(inner) + "))");
    const auto solids = read(s.file());
    ASSERT_EQ(solids.size(), 1u);
    const auto shape = Shape::make(solids[0].body);
    EXPECT_TRUE(shape->isValid());
    EXPECT_EQ(shape->solidCount(), 1);
    // The inner shell is turned round and taken away: 10³ - 6³ = 784. Left outward it would add,
    // giving 1216.
    EXPECT_NEAR(shape->volume(), 1000 - 216, 1e-9);

    // Two separate lumps, one written inside out: both face outward.
    StepText lumps;
    const int a = lumps.boxShell({0, 0, 0}, {1, 1, 1});
    const int b = lumps.boxShell({5, 0, 0}, {6, 1, 1}, true);
    lumps.add("SHELL_BASED_SURFACE_MODEL('',(" + StepText::ref(a) + "," + StepText::ref(b) + "))");
    // Both shells land in one body. If the reversed cube stayed inside out, its signed volume
    // would cancel the other's and the sum would be 0 instead of 2.
    const auto two = Shape::make(read(lumps.file()).at(0).body);
    EXPECT_EQ(two->solidCount(), 2);
    EXPECT_NEAR(two->volume(), 2, 1e-9);
}

TEST(StepReader, ProductsNameTheirSolids) {
    const struct {
        std::string id, name;
        int solids;
        // The product's name comes first, then its id, then "Part". A number from 1 is added when
        // the product holds more than one solid.
        std::vector<std::string> names;
    } cases[] = {
        {"P-7", "Bracket", 1, {"Bracket"}},
        {"P-100", "", 1, {"P-100"}},
        {"P-1", "Bracket", 2, {"Bracket 1", "Bracket 2"}},
        {"", "", 2, {"Part 1", "Part 2"}},
    };
    for (const auto& c : cases) {
        StepText s;
        std::string items;
        // Boxes one unit wide stand 30 apart so they don't touch. Each is named "own", a name that
        // must not show up once a product supplies one.
        for (int i = 0; i < c.solids; ++i)
            items += (items.empty() ? "" : ",") + StepText::ref(s.box({30.0 * i, 0, 0}, {30.0 * i + 1, 1, 1}, "own"));
        s.product(c.id, c.name, items);
        const auto solids = read(s.file());
        std::vector<std::string> names;
        for (const auto& solid : solids) names.push_back(solid.name);
        EXPECT_EQ(names, c.names) << c.id;
    }
}

TEST(StepReader, AssembliesPlaceTheirParts) {
    StepText s;
    s.metres();
    const int part = s.product("bolt", "Bolt", StepText::ref(s.box({0, 0, 0}, {1, 1, 1})));
    // The two assemblies have no items of their own; their content comes from the occurrences
    // below.
    const int sub = s.product("pair", "Pair", "");
    const int top = s.product("top", "Top", "");
    s.occurrence(sub, part, {0, 0, 0});
    s.occurrence(sub, part, {100, 0, 0});
    // Placed once, but the pair holds two bolts, so this move applies to both and the file yields
    // two solids.
    s.occurrence(top, sub, {0, 10, 0});
    const auto solids = read(s.file());
    ASSERT_EQ(solids.size(), 2u);
    EXPECT_EQ(solids[0].name, "Bolt");
    // Child placements first, then the parent's; the file is in metres.
    EXPECT_NEAR(boundsOf(solids[0].body).min.y, 10000, 1e-6);
    // The bolts are 100 metres apart in the pair, and the shared move by the parent cancels out:
    // 100 × 1000 = 100000.
    EXPECT_NEAR(boundsOf(solids[1].body).min.x - boundsOf(solids[0].body).min.x, 100000, 1e-6);
}

TEST(StepReader, Colours) {
    const struct {
        std::string colour;
        // Empty means the solid arrives without a colour. The component above 1 is passed on
        // unclamped, the name is matched whatever its case, and a triple with a missing component
        // is dropped whole.
        std::optional<Vec3f> expected;
    } cases[] = {
        {"COLOUR_RGB('',1.2,0.5,0.)", Vec3f{1.2f, 0.5f, 0}},
        {"COLOUR_RGB('',0.5,0.5)", std::nullopt},
        {"DRAUGHTING_PRE_DEFINED_COLOUR('Yellow')", Vec3f{1, 1, 0}},
        {"DRAUGHTING_PRE_DEFINED_COLOUR('orange')", std::nullopt},
    };
    for (const auto& c : cases) {
        StepText s;
        const int shell = s.boxShell({0, 0, 0}, {1, 1, 1});
        s.add("MANIFOLD_SOLID_BREP(''," + StepText::ref(shell) + ")");
        s.colour(shell, c.colour); // on the shell: colours the solid that owns it
        const auto solids = read(s.file());
        // at(0) also proves that an unreadable colour costs the solid its colour but not its
        // import.
        EXPECT_EQ(solids.at(0).color, c.expected) << c.colour;
    }
    StepText s;
    const int solid = s.box({0, 0, 0}, {1, 1, 1});
    s.colour(solid, "COLOUR_RGB('',0.,0.,1.)");
    s.colour(solid, "COLOUR_RGB('',0.,1.,0.)");
    EXPECT_EQ(read(s.file()).at(0).color, (Vec3f{0, 0, 1})); // the first plain style stays
    // Added to the same text, so the file now holds all three styles and the over-riding one wins
    // over the earlier two.
    s.colour(solid, "COLOUR_RGB('',1.,0.,0.)", true);
    EXPECT_EQ(read(s.file()).at(0).color, (Vec3f{1, 0, 0})); // an over-riding one replaces it
}

TEST(StepReader, BadInputEndsInASentence) {
    const std::string damaged = "This STEP file is damaged (";
    // A box shell without its first face: open, so no closed solid.
    StepText open;
    open.add("SHELL_BASED_SURFACE_MODEL('',(" + StepText::ref(open.boxShell({0, 0, 0}, {1, 1, 1})) + "))");
    std::string openText = open.file();
    // The searched text is 17 characters long, so this is the start of the first face reference.
    // The erase takes that reference and its comma, leaving a well-formed list of five faces.
    const std::size_t faces = openText.find("CLOSED_SHELL('',(") + 17;
    openText.erase(faces, openText.find(',', faces) + 1 - faces);

    // An oriented edge that refers to itself, and a chain of 100,000 oriented edges.
    StepText cycle;
    // The references are written out by hand and rely on add() counting from #1, so these calls
    // must keep their order. The plane's #99 doesn't exist, yet the expected message is about the
    // edge.
    cycle.add("ORIENTED_EDGE('',*,*,#1,.T.)");
    cycle.add("EDGE_LOOP('',(#1))");
    cycle.add("FACE_OUTER_BOUND('',#2,.T.)");
    cycle.add("PLANE('',#99)");
    cycle.add("ADVANCED_FACE('',(#3),#4,.T.)");
    cycle.add("CLOSED_SHELL('',(#5))");
    cycle.add("MANIFOLD_SOLID_BREP('',#6)");
    std::string chain = "#1=EDGE_LOOP('',(#10));#2=FACE_OUTER_BOUND('',#1,.T.);#3=ADVANCED_FACE('',(#2),#4,.T.);"
                        "#5=CLOSED_SHELL('',(#3));#6=MANIFOLD_SOLID_BREP('',#5);";
    // The last edge refers to #100010, which isn't defined. The depth cap stops the walk at #75,
    // long before that.
    for (int i = 10; i < 100010; ++i)
        chain += "#" + std::to_string(i) + "=ORIENTED_EDGE('',*,*,#" + std::to_string(i + 1) + ",.T.);";

    const struct {
        std::string text;
        // io is for text that can't be read as STEP or whose records are damaged; input is for a
        // readable file with nothing in it to import.
        KernelError::Kind kind;
        std::string message;
    } cases[] = {
        {"", KernelError::Kind::io, "The file is empty."},
        {"ISO-10303-21;HEADER;ENDSEC;DATA;ENDSEC;", KernelError::Kind::input,
         "The STEP file has no closed solids (only surfaces or curves)."},
        {"ISO-10303-21;HEADER;ENDSEC;", KernelError::Kind::io,
         "This is not a STEP file Quarvel can read (no DATA section)."},
        {openText, KernelError::Kind::input, "The STEP file has no closed solids (only surfaces or curves)."},
        {cycle.file(), KernelError::Kind::io, damaged + "edge #1 refers to itself)."},
        {"ISO-10303-21;DATA;" + chain, KernelError::Kind::io, damaged + "references nested too deep at #75)."},
        // A face that lists itself as its bound: the sentence names the face, never a number not in the file.
        {"ISO-10303-21;DATA;#1=MANIFOLD_SOLID_BREP('',#2);#2=CLOSED_SHELL('',(#3));#3=ADVANCED_FACE('',(#3),#4,.T.);"
         "#4=PLANE('',#5);#5=AXIS2_PLACEMENT_3D('',#6,$,$);#6=CARTESIAN_POINT('',(0.,0.,0.));",
         KernelError::Kind::io, damaged + "bound #3 names no loop)."},
    };
    for (const auto& c : cases) {
        const KernelError e = failure(c.text);
        EXPECT_EQ(e.kind, c.kind) << c.message;
        EXPECT_EQ(e.message, c.message);
    }
}

TEST(StepReader, DoublingAssemblyMeetsItsBudget) {
    // Levels that each place the next twice. 31 levels: 2^31 placements of one box would be built
    // without the triangle budget; the walk is kept per product and level, so refusing takes no
    // time. 17 levels: 131,072 boxes, within the triangle budget, but each a solid holding its
    // own copy of the box.
    const struct {
        int levels;
        // 2^17 = 131,072 boxes at two triangles a face make 1,572,864 triangles, below that limit
        // but above 100,000 solids. 31 levels pass both limits and the message names triangles, so
        // that budget is checked first.
        std::string message;
    } cases[] = {{31, "This STEP file is too large to import (more than 10000000 triangles)."},
                 {17, "This STEP file is too large to import (more than 100000 solids)."}};
    for (const auto& c : cases) {
        StepText s;
        int child = s.product("leaf", "Leaf", StepText::ref(s.box({0, 0, 0}, {1, 1, 1})));
        for (int level = 0; level < c.levels; ++level) {
            const int parent = s.product("level", "", "");
            s.occurrence(parent, child, {0, 0, 0});
            s.occurrence(parent, child, {2, 0, 0});
            // The new level becomes the child of the next, so the number of boxes doubles each
            // time round while the text grows by the same few records.
            child = parent;
        }
        const KernelError e = failure(s.file());
        EXPECT_EQ(e.kind, KernelError::Kind::input) << c.levels;
        EXPECT_EQ(e.message, c.message);
    }
}

TEST(StepReader, CylinderOfCirclesAndASeam) {
    // Read as binary so that the bytes reach the parser unchanged. If the file can't be opened the
    // text is empty, and read() throws.
    std::ifstream in(std::filesystem::path(QUARVEL_TEST_DATA) / "step" / "cylinder.step", std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const auto solids = read(text);
    ASSERT_EQ(solids.size(), 1u);
    const auto shape = Shape::make(solids[0].body);
    EXPECT_TRUE(shape->isValid());
    // The round side and two flat ends.
    EXPECT_EQ(shape->faceCount(), 3);
    EXPECT_TRUE(solids[0].body.faces[0].surface.is<Surface::Cylinder>());
    // Radius 5 and height 10 give about 785.4. The curved side is made of flat triangles, hence
    // the 1 % allowance.
    EXPECT_NEAR(shape->volume(), std::numbers::pi * 25 * 10, std::numbers::pi * 25 * 10 * 0.01);
    EXPECT_EQ(solids[0].name, "Cylinder");
    EXPECT_EQ(solids[0].color, (Vec3f{0.8f, 0.2f, 0.2f}));
}

TEST(StepReader, FacesMetresAcrossAreFilledToTheirSize) {
    // The cylinder of 5 × 10 with its unit read as metres: a fill to the standard chord took
    // seconds and 150,000 triangles, before the rest of the file was even looked at.
    const std::filesystem::path data = std::filesystem::path(QUARVEL_TEST_DATA) / "step";
    const auto text = [&](const char* name) {
        std::ifstream in(data / name, std::ios::binary);
        return std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    };
    std::string metres = text("cylinder.step");
    const std::string millimetres = "SI_UNIT(.MILLI.,.METRE.)";
    // Changes the first match. If the unit isn't found, find() gives npos and replace() throws, so
    // the test can't quietly run in millimetres.
    metres.replace(metres.find(millimetres), millimetres.size(), "SI_UNIT($,.METRE.)");
    const auto solids = read(metres);
    ASSERT_EQ(solids.size(), 1u);
    const auto shape = Shape::make(solids[0].body);
    EXPECT_TRUE(shape->isValid());
    // The radius of 5 metres is 5000 mm, squared 25e6, and the height is 10e3 mm.
    const double volume = std::numbers::pi * 25e6 * 10e3;
    EXPECT_NEAR(shape->volume(), volume, volume * 0.01);
    // Three indices make one triangle. The limit proves that the chord grows with the face, while
    // the volume check above keeps it from growing too coarse.
    EXPECT_LT(solids[0].body.tris.size() / 3, 30000u);

    // The file as a fuzzer left it: that cylinder, its other faces missing.
    const KernelError e = failure(text("damaged-metre-cylinder.step"));
    EXPECT_EQ(e.kind, KernelError::Kind::io);
    EXPECT_EQ(e.message, "This STEP file is damaged (face #32).");
}

TEST(StepReader, ImportGivesNewShapes) {
    StepText s;
    s.box({0, 0, 0}, {10, 20, 30});
    const std::string text = s.file();
    // Goes through the public entry, which hands back finished shapes where the reader gives
    // bodies. It receives a view of the bytes, so the text is kept in a named variable during the
    // call.
    const auto solids = Kernel::importSTEP({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
    ASSERT_EQ(solids.size(), 1u);
    EXPECT_NEAR(solids[0].shape->volume(), 6000, 1e-9);
}
