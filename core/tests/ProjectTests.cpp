/*
 * Checks the Project document model through its public calls: naming of steps, bodies and
 * attachments, the rollback marker, library instances and copying. Most tests build a small
 * project with append, insert or make, apply one edit, then compare the resulting value. Step ids
 * tie the parts together, since bodies are keyed by the id of the step that makes them and library
 * instances list step ids. Tests with many inputs use case tables, and each case there starts from
 * a new project.
 */
#include <gtest/gtest.h>

#include "core/model/DocumentError.h"
#include "core/document/Project.h"

using namespace TolvaCore;

namespace {

// The id is random on each call, so two steps with the same name still count as different steps.
Feature step(const std::string& name, FeatureOperation operation = Sketch{}) {
    return Feature{UUID::random(), name, false, std::move(operation), std::nullopt};
}

std::vector<std::string> names(const Project& p) {
    std::vector<std::string> result;
    for (const Feature& f : p.features) result.push_back(f.name);
    return result;
}

Extrude newBodyExtrude() { return Extrude{UUID::random(), {}, {}, 5, false, ResultMode::newBody, std::nullopt}; }

// An emboss with this flag set gets its own body entry on append, which the palette test relies
// on.
Emboss inlay() {
    Emboss e;
    e.inlay = true;
    return e;
}

} // namespace

// A bare "Extrude" takes no number and "Extrude 1" takes 1, so the next name is "Extrude 2".
// Counting the two steps would have given 3.
TEST(Project, NextName) {
    Project p;
    EXPECT_EQ(p.nextName("Extrude"), "Extrude 1");
    p.insert(step("Extrude"));
    p.insert(step("Extrude 1"));
    EXPECT_EQ(p.nextName("Extrude"), "Extrude 2");
}

TEST(Project, AppendNamesStepsAndMakesBodies) {
    Project p;
    UUID sketch = p.append(Sketch{});
    UUID extrude = p.append(newBodyExtrude());
    // An explicit name replaces the numbered default, and a cut changes existing material, so this
    // step gets no body entry.
    UUID named = p.append(Extrude{UUID::random(), {}, {}, 5, false, ResultMode::cut, {}}, "Pocket");
    EXPECT_EQ(names(p), (std::vector<std::string>{"Sketch 1", "Extrude 1", "Pocket"}));
    EXPECT_EQ(p[extrude]->id, extrude);
    EXPECT_EQ(p.bodies.size(), 1u);
    // The body entry is found under the id of the step that made it, so append's return value
    // serves for both lookups.
    EXPECT_EQ(p.bodies.at(extrude), (BodyInfo{"Body 1", BodyInfo::palette()[0], false, std::nullopt}));
    EXPECT_FALSE(p.bodies.count(sketch));
    EXPECT_FALSE(p.bodies.count(named));
    EXPECT_EQ(p[UUID::random()], nullptr);
}

TEST(Project, InsertAndRemoveFollowTheRollbackMarker) {
    // Each case: steps A, B, C with a marker; an edit; the names and marker after it.
    struct Case {
        const char* what;
        // The number of leading steps that are active; with no value, all of them are.
        std::optional<int> marker;
        std::function<void(Project&)> edit;
        std::vector<std::string> names;
        std::optional<int> after;
    };
    // Looks the id up when the edit runs, because the ids are random and the project does not
    // exist yet when the table is built. The index is captured by value since the returned lambda
    // outlives this call.
    auto removeAt = [](size_t i) { return [i](Project& p) { p.remove(p.features[i].id); }; };
    // With marker 1, D goes in at index 1 and the marker moves to 2, so the new step is active.
    // With marker 2, removing index 0 or 1 lowers it to 1, so C stays inactive. Removing C itself
    // leaves two steps with nothing rolled back, and the marker is cleared.
    for (const Case& c : std::vector<Case>{
             {"insert before the marker", 1, [](Project& p) { p.insert(step("D")); }, {"A", "D", "B", "C"}, 2},
             {"insert without marker",
              std::nullopt,
              [](Project& p) { p.insert(step("D")); },
              {"A", "B", "C", "D"},
              std::nullopt},
             {"insert with marker at the end", 3, [](Project& p) { p.insert(step("D")); }, {"A", "B", "C", "D"}, 3},
             {"insert with negative marker", -1, [](Project& p) { p.insert(step("D")); }, {"A", "B", "C", "D"}, -1},
             {"remove before the marker", 2, removeAt(0), {"B", "C"}, 1},
             {"remove at the marker clears it", 2, removeAt(2), {"A", "B"}, std::nullopt},
             {"remove inside the active part", 2, removeAt(1), {"A", "C"}, 1},
             {"remove an unknown id", 2, [](Project& p) { p.remove(UUID::random()); }, {"A", "B", "C"}, 2},
             {"remove with negative marker", -5, removeAt(0), {"B", "C"}, std::nullopt},
         }) {
        SCOPED_TRACE(c.what);
        Project p = Project::make({step("A"), step("B"), step("C")});
        p.rollback = c.marker;
        c.edit(p);
        EXPECT_EQ(names(p), c.names);
        EXPECT_EQ(p.rollback, c.after);
    }
}

TEST(Project, ActiveFeatures) {
    Project p = Project::make({step("A"), step("B"), step("C")});
    // A marker past the end, such as 7 with three steps, is held to the step count, and a negative
    // one counts as no marker. Marker 0 is valid and leaves nothing active.
    for (auto [marker, count] :
         std::vector<std::pair<std::optional<int>, size_t>>{{std::nullopt, 3}, {0, 0}, {2, 2}, {7, 3}, {-1, 3}}) {
        p.rollback = marker;
        EXPECT_EQ(p.activeFeatures().size(), count);
    }
}

TEST(Project, UpdateAddsBodyInformationOnlyWhenMissing) {
    Project p;
    UUID id = p.append(Extrude{UUID::random(), {}, {}, 5, false, ResultMode::cut, {}});
    Project before = p;
    // An unknown id leaves the project equal to its earlier copy, so callers may pass the id of a
    // step that is gone.
    p.update(UUID::random(), [](Feature& f) { f.name = "never"; });
    EXPECT_EQ(p, before);
    // Turning the cut into a new-body extrude makes update add the body entry that append had no
    // reason to make.
    p.update(id, [](Feature& f) { f.operation = Extrude{UUID::random(), {}, {}, 5, false, ResultMode::newBody, {}}; });
    ASSERT_TRUE(p.bodies.count(id));
    // A name set by hand has to survive later updates, so update may fill in a missing entry but
    // not rebuild an existing one.
    p.bodies[id].name = "Kept";
    p.update(id, [](Feature& f) { f.name = "Renamed"; });
    EXPECT_EQ(p.bodies[id].name, "Kept");
    // The entry stays although a sketch makes no body, so an entry in bodies does not prove that
    // its step currently makes one.
    p.update(id, [](Feature& f) { f.operation = Sketch{}; });
    EXPECT_TRUE(p.bodies.count(id));
}

TEST(Project, PaletteAndDefaultBodyNames) {
    Project p;
    std::vector<UUID> ids;
    for (int i = 0; i < 7; ++i) ids.push_back(p.append(newBodyExtrude()));
    // Colours repeat: the seventh body, at index 6, gets the first palette colour again.
    EXPECT_EQ(p.bodies[ids[6]].color, BodyInfo::palette()[0]);
    EXPECT_EQ(p.bodies[ids[1]].color, (TolvaKernel::Vec3f{0.89f, 0.55f, 0.27f}));
    EXPECT_EQ(p.bodies[ids[5]].color, (TolvaKernel::Vec3f{0.85f, 0.75f, 0.30f}));
    EXPECT_EQ(p.bodies[ids[6]].name, "Body 7");

    // Inlays are numbered apart from plain bodies, and the first carries no number: "Inlay", then
    // "Inlay 2".
    UUID first = p.append(inlay());
    UUID second = p.append(inlay());
    EXPECT_EQ(p.bodies[first], (BodyInfo{"Inlay", BodyInfo::inlayColor, false, 2}));
    EXPECT_EQ(p.bodies[second].name, "Inlay 2");

    Project gaps;
    gaps.bodies[UUID::random()] = {"Body 1", {}, false, {}};
    gaps.bodies[UUID::random()] = {"Body 3", {}, false, {}};
    // The lowest free number is used, not the highest plus one: 1 and 3 are taken, which gives 2.
    EXPECT_EQ(gaps.bodyName(), "Body 2");
    // Only names spelled exactly as the default take a number.
    for (const char* other : {"Body 02", "Body 2x", "Body +2", "Body ", "Body 99999999999999999999"})
        gaps.bodies[UUID::random()] = {other, {}, false, {}};
    // Parsing the numbers loosely would let "Body 02" or "Body +2" claim 2, and the twenty-digit
    // number does not fit in 64 bits.
    EXPECT_EQ(gaps.bodyName(), "Body 2");
    gaps.bodies[UUID::random()] = {"Body 2", {}, false, {}};
    EXPECT_EQ(gaps.bodyName(), "Body 4");
}

TEST(Project, OperationsNameTheirBodies) {
    Project p;
    UUID bodyId = p.append(newBodyExtrude());
    p.bodies[bodyId].name = "Case";
    Split split = Split::make(bodyId, std::nullopt);
    EXPECT_EQ(p.defaultBodyName(split), std::nullopt); // plane mode
    split.mode = Split::Mode::curves;
    // The name is derived from the body being split, "Case", with 2 for the second piece; an id
    // without a body entry gives no name.
    EXPECT_EQ(p.defaultBodyName(split), "Case 2");
    split.body = UUID::random();
    EXPECT_EQ(p.defaultBodyName(split), std::nullopt);

    SmartObject knob{UUID::random(), "Knob", "box 1 1 1"};
    PlaceCopies copies;
    copies.object = knob.id;
    // Copies are named after their smart object, which must be found in the project by id, so
    // there is no name until the list is set.
    EXPECT_EQ(p.defaultBodyName(copies), std::nullopt);
    p.smartObjects = std::vector<SmartObject>{knob};
    EXPECT_EQ(p.defaultBodyName(copies), "Knob");

    DataBody data;
    data.name = "";
    // An empty name is returned as it is, which differs from having no default name.
    EXPECT_EQ(p.defaultBodyName(data), "");
}

TEST(Project, AttachmentNames) {
    Project p;
    EXPECT_EQ(p.attachmentName("terrain.png"), "terrain.png");
    p.attachments["terrain.png"] = {1};
    p.attachments["terrain 2.png"] = {2};
    p.attachments["heights"] = {3};
    // The number goes before the extension, and 2 is already held, so 3 is next. A name without an
    // extension gets it at the end.
    EXPECT_EQ(p.attachmentName("terrain.png"), "terrain 3.png");
    EXPECT_EQ(p.attachmentName("heights"), "heights 2");
    EXPECT_EQ(p.attachmentName("other.csv"), "other.csv");
    // The returned name may differ from the one passed in, so callers must keep it to find the
    // data again.
    EXPECT_EQ(p.addAttachment("terrain.png", {9}), "terrain 3.png");
    EXPECT_EQ(p.attachments.at("terrain 3.png"), std::vector<uint8_t>{9});
}

// Whatever file an import names, its attachment is one the package can hold and replaces none.
TEST(Project, AttachmentNamesAreOnesAPackageCanHold) {
    const size_t limit = Project::attachmentNameBytes;
    // Together with ".step" this fills the limit exactly, so adding " 2" forces two bytes out of
    // the stem.
    const std::string longStem(limit - std::string(".step").size(), 'a');
    // 259 bytes, of which 86 three-byte characters: the cut falls inside one.
    std::string wide = "a";
    for (int i = 0; i < 86; ++i) wide += "\u5DDD";
    // One byte plus 84 whole characters is 253 bytes. An 85th would end at byte 256, past the
    // limit, while " 2" brings the cut name to 255 and still fits.
    const std::string cut = wide.substr(0, 1 + 84 * 3);
    struct Case {
        std::string file;
        // Names already attached before the import, which the result must avoid.
        std::vector<std::string> held;
        std::string named;
    } cases[] = {
        {".hid.step", {}, "hid.step"},
        {"..step", {}, "step"},
        {"...", {}, "attachment"},
        {"..\\up\\cyl.step", {}, "cyl.step"},
        {"maps/cyl.step", {"cyl.step"}, "cyl 2.step"},
        {longStem + ".step", {}, longStem + ".step"},
        {longStem + ".step", {longStem + ".step"}, longStem.substr(2) + " 2.step"},
        {wide, {}, cut},
        {wide, {cut}, cut + " 2"},
        // An extension as long as a name is cut with it.
        {"a." + std::string(limit, 'x'), {}, "a." + std::string(limit - 2, 'x')},
    };
    // Directories are dropped at either kind of slash and leading dots are stripped; if nothing
    // remains, as with "...", the name becomes "attachment".
    for (const Case& c : cases) {
        Project p;
        for (const std::string& held : c.held) p.attachments[held] = {1};
        const std::string named = p.attachmentName(c.file);
        EXPECT_EQ(named, c.named) << c.file;
        EXPECT_LE(named.size(), limit) << c.file;
        EXPECT_TRUE(Project::isValidAttachmentName(named)) << c.file;
    }
}

TEST(Project, AttachmentNamesMustBePlainFileNames) {
    Project p;
    // Unlike attachmentName, which repairs such input, addAttachment refuses it with an exception
    // and stores nothing.
    for (const char* bad : {"", ".", "..", ".hidden", "../escape.png", "maps/x.png", "a\\b.png", "/etc/passwd"}) {
        EXPECT_FALSE(Project::isValidAttachmentName(bad)) << bad;
        EXPECT_THROW(p.addAttachment(bad, {1}), DocumentError) << bad;
    }
    EXPECT_TRUE(p.attachments.empty());
    EXPECT_TRUE(Project::isValidAttachmentName("terrain 2.png"));
    // Two dots inside a name are harmless; it is a leading dot or a slash that rules a name out.
    EXPECT_TRUE(Project::isValidAttachmentName("a..b"));
}

TEST(Project, LibraryInstances) {
    Project p = Project::make({step("A"), step("B")});
    UUID a = p.features[0].id, b = p.features[1].id, gone = UUID::random();
    LibraryInstance first{UUID::random(), "bolt", "Bolt", "", {0, 0}, {a, b}};
    LibraryInstance second{UUID::random(), "nut", "Nut", "", {1, 1}, {b}};
    LibraryInstance removed{UUID::random(), "old", "Old", "", {2, 2}, {gone}};
    p.setLibraryParts({first, second, removed});
    // Step b is listed by both instances and the later one wins, while a belongs to the first
    // alone. An id whose step is not in the project finds nothing, even though an instance lists
    // it.
    EXPECT_EQ(p.libraryInstanceStep(b), second);
    EXPECT_EQ(p.libraryInstanceStep(a), first);
    EXPECT_EQ(p.libraryInstanceStep(gone), std::nullopt);

    UUID cut = UUID::random();
    Feature split = step("Split", Split::make(cut, std::nullopt));
    p.insert(split);
    LibraryInstance splitter{UUID::random(), "split", "Split", "", {0, 0}, {split.id}};
    p.setLibraryParts({splitter});
    EXPECT_EQ(p.libraryInstanceBody(split.id), splitter); // piece 1 carries the step's id
    EXPECT_EQ(p.libraryInstanceBody(Split::partID(2, split.id, cut)), splitter);
    EXPECT_EQ(p.libraryInstanceBody(Split::partID(31, split.id, cut)), splitter);
    // A piece's id is matched back to its split step for numbers up to 31; piece 32 is no longer
    // recognised.
    EXPECT_EQ(p.libraryInstanceBody(Split::partID(32, split.id, cut)), std::nullopt);

    p.setLibraryParts({});
    // An empty list is stored as no value, yet libraryParts still returns an empty list, so
    // readers need not tell the two apart.
    EXPECT_EQ(p.libraryInstances, std::nullopt);
    EXPECT_TRUE(p.libraryParts().empty());
}

TEST(Project, CopiesAndEditsShareAMeshImportsTriangles) {
    // A mesh may hold a million triangles, and a project is copied on every edit.
    Project p;
    const UUID mesh = p.append(MeshImport::make("Scan", {0, 0, 0, 1, 0, 0, 0, 1, 0}));
    // The buffer's address shows whether storage is shared, which comparing contents could not.
    const auto triangles = [&](const Project& project) {
        return project[mesh]->operation.get<MeshImport>().triangles.data();
    };
    const uint8_t* held = triangles(p);
    // Renaming the step, changing its body entry and adding another step all leave the triangles
    // alone, so none may cause a copy of them.
    const std::function<void(Project&)> edits[] = {
        [](Project&) {},
        [&](Project& copy) { copy.update(mesh, [](Feature& f) { f.name = "Renamed"; }); },
        [&](Project& copy) { copy.bodies.at(mesh).name = "Ball"; },
        [](Project& copy) { copy.append(Sketch{}); },
    };
    for (const auto& edit : edits) {
        Project copy = p;
        edit(copy);
        EXPECT_EQ(triangles(copy), held);
    }
    // Read back from its file, the mesh is the same, held apart.
    const Project read = decode<Project>(parseJSON(dumpJSON(toJSON(p))));
    // Decoding fills a new buffer, so the addresses differ while the projects still compare equal
    // by content.
    EXPECT_NE(triangles(read), held);
    EXPECT_EQ(read, p);
}

TEST(Project, FitSettingsDefault) {
    Project p;
    EXPECT_EQ(p.fitSettings(), FitSettings{});
    // Once set, the project's own value is returned in place of the defaults.
    p.fit = FitSettings{-0.1};
    EXPECT_EQ(p.fitSettings().offset, -0.1);
}
