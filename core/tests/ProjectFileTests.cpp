#include <gtest/gtest.h>

#include "core/tests/Failure.h"
#include "core/tests/WriteFaults.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "core/model/DocumentError.h"
#include "core/document/ProjectFile.h"
#include "core/foundation/SafeFile.h"
#include "core/foundation/SafeFileInternal.h"

using namespace TolvaCore;
namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> bytes(const std::string& text) { return {text.begin(), text.end()}; }

// A fresh directory under the system's temporary folder, removed with the fixture.
struct TempDir {
    fs::path path = fs::temp_directory_path() / ("quarvel-test-" + UUID::random().string());
    TempDir() { fs::create_directories(path); }
    ~TempDir() { fs::remove_all(path); }
};

void writeText(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

const char* minimal = R"({"formatVersion": 1, "features": [], "bodies": []})";

} // namespace

TEST(SampleProject, BuiltSavedAndReadBackEqual) {
    Project sample = Project::sample();
    std::vector<std::string> names;
    for (const Feature& f : sample.activeFeatures()) names.push_back(f.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Base sketch", "Plate", "Screw holes", "Cut holes", "Boss",
                                               "Bore sketch", "Bore"}));
    ASSERT_EQ(sample.bodies.size(), 1u);
    const auto& [bodyId, info] = *sample.bodies.begin();
    EXPECT_EQ(bodyId, sample.features[1].id);
    EXPECT_EQ(info, (BodyInfo{"Bracket", {0.36f, 0.56f, 0.86f}, false, std::nullopt}));
    const Sketch& holes = sample.features[2].operation.get<Sketch>();
    EXPECT_EQ(holes.plane, PlaneRef::face(bodyId, 5, 0));
    EXPECT_EQ(holes.entities.size(), 4u);
    EXPECT_EQ(sample.features[4].operation.get<Primitive>().plane, PlaneRef::standard(StandardPlane::xy, 6));

    TempDir dir;
    ProjectFile::save(sample, dir.path / "Bracket.quarvel");
    EXPECT_EQ(ProjectFile::open(dir.path / "Bracket.quarvel"), sample);
    EXPECT_NE(Project::sample(), sample); // new ids on every call
}

TEST(ProjectFile, VersionAndMissingProject) {
    std::string newer = R"({"formatVersion": 2, "features": [], "bodies": []})";
    EXPECT_EQ(failureMessage([&] { ProjectFile::decode(newer); }),
              "This project was saved by a newer version of Quarvel (format 2).");
    // The version is checked before anything else is read.
    EXPECT_EQ(failureMessage([] { ProjectFile::decode(R"({"formatVersion": 7})"); }),
              "This project was saved by a newer version of Quarvel (format 7).");
    Project old = ProjectFile::decode(R"({"formatVersion": 0, "features": [], "bodies": []})");
    EXPECT_EQ(old.formatVersion, 0);
    EXPECT_NE(ProjectFile::encode(old).find("\"formatVersion\": 0"), std::string::npos);
    EXPECT_EQ(failureMessage([] { ProjectFile::decode(R"({"features": [], "bodies": []})"); }),
              "A required key is missing. (at formatVersion)");
    // A version before the first format is refused as a newer one is, before anything else is read;
    // one that is no whole number is no version at all.
    const std::pair<std::string, std::string> refused[] = {
        {R"({"formatVersion": -1, "features": [], "bodies": []})",
         "This project names a format no version of Quarvel wrote (format -1)."},
        {R"({"formatVersion": -2147483648})",
         "This project names a format no version of Quarvel wrote (format -2147483648)."},
        {R"({"formatVersion": 0.5, "features": [], "bodies": []})", "Expected a whole number. (at formatVersion)"},
        {R"({"formatVersion": "1", "features": [], "bodies": []})", "Expected a whole number. (at formatVersion)"},
    };
    for (const auto& [text, sentence] : refused)
        EXPECT_EQ(failureMessage([&] { ProjectFile::decode(text); }), sentence);

    EXPECT_EQ(failureMessage([] { ProjectFile::project({}); }), "This project package has no project.json.");
    TempDir dir;
    EXPECT_EQ(failureMessage([&] { ProjectFile::open(dir.path / "absent.quarvel"); }),
              "The project package “absent.quarvel” is no longer there: it was moved, renamed or deleted.");
    fs::create_directories(dir.path / "empty.quarvel" / "project.json"); // a folder, not a file
    EXPECT_EQ(failureMessage([&] { ProjectFile::open(dir.path / "empty.quarvel"); }),
              "This project package has no project.json.");
}

TEST(ProjectFile, OptionalPartsAndAttachments) {
    Project p = ProjectFile::decode(minimal);
    EXPECT_EQ(p, Project{});
    std::string text = ProjectFile::encode(p);
    for (const char* key : {"rollback", "sketchVisibility", "smartObjects", "fit", "libraryInstances"})
        EXPECT_EQ(text.find(key), std::string::npos) << key;

    p.smartObjects = std::vector<SmartObject>{};
    p.sketchVisibility = std::map<UUID, bool>{{UUID::random(), true}, {UUID::random(), false}};
    p.fit = FitSettings{0.05};
    p.attachments["terrain.png"] = {1, 2, 3};
    p.attachments["empty.csv"] = {};
    ProjectFile::Package package = ProjectFile::wrapper(p, std::vector<uint8_t>{9});
    EXPECT_TRUE(package.files.count("thumbnail.png"));
    EXPECT_EQ(package.folders.at("maps").size(), 2u);
    Json json =
        parseJSON(std::string(package.files.at("project.json").begin(), package.files.at("project.json").end()));
    EXPECT_EQ(json["smartObjects"], Json::array());
    EXPECT_EQ(json["sketchVisibility"].size(), 4u);
    EXPECT_EQ(ProjectFile::project(package), p);

    TempDir dir;
    fs::path path = dir.path / "p.quarvel";
    ProjectFile::writePackage(package, path);
    fs::create_directories(path / "maps" / "nested");
    writeText(path / "maps" / "nested" / "inner.png", "x");
    EXPECT_EQ(ProjectFile::open(path), p);
}

TEST(ProjectFile, AttachmentNamesAreRefusedOnReadAndWrite) {
    Project p = ProjectFile::decode(minimal);
    p.attachments["../escape.png"] = {1};
    EXPECT_THROW(ProjectFile::wrapper(p), DocumentError);

    ProjectFile::Package package;
    package.files["project.json"] = bytes(minimal);
    package.folders["maps"] = {{"ok.png", {1}}, {"../up.png", {2}}, {".hidden", {3}}, {"a/b.png", {4}}};
    EXPECT_EQ(ProjectFile::project(package).attachments, (std::map<std::string, SharedBytes>{{"ok.png", {1}}}));
}

TEST(ProjectFile, SymbolicLinksAreNotFollowed) {
    TempDir dir;
    fs::path outside = dir.path / "outside";
    fs::create_directories(outside);
    writeText(outside / "secret.txt", "secret");
    writeText(outside / "project.json", minimal);

    fs::path linkedProject = dir.path / "linked.quarvel";
    fs::create_directories(linkedProject);
    fs::create_symlink(outside / "project.json", linkedProject / "project.json");
    EXPECT_EQ(failureMessage([&] { ProjectFile::open(linkedProject); }), "This project package has no project.json.");

    fs::path package = dir.path / "p.quarvel";
    fs::create_directories(package / "maps");
    writeText(package / "project.json", minimal);
    fs::create_symlink(outside / "secret.txt", package / "maps" / "secret.txt");
    writeText(package / "maps" / "map.png", "png");
    EXPECT_EQ(ProjectFile::open(package).attachments, (std::map<std::string, SharedBytes>{{"map.png", bytes("png")}}));

    fs::path linkedMaps = dir.path / "q.quarvel";
    fs::create_directories(linkedMaps);
    writeText(linkedMaps / "project.json", minimal);
    fs::create_directory_symlink(outside, linkedMaps / "maps");
    EXPECT_TRUE(ProjectFile::open(linkedMaps).attachments.empty());
}

TEST(ProjectFile, FailedSaveKeepsTheOldPackage) {
    TempDir dir;
    fs::path path = dir.path / "p.quarvel";
    Project first = Project::sample();
    ProjectFile::save(first, path);

    Project bad = first;
    bad.attachments["../escape"] = {1};
    EXPECT_THROW(ProjectFile::save(bad, path), DocumentError);
    EXPECT_EQ(ProjectFile::open(path), first);

    // A package whose folder cannot be written: a file stands where a folder must go.
    ProjectFile::Package broken = ProjectFile::wrapper(first);
    broken.folders["project.json"] = {{"x", {1}}};
    EXPECT_THROW(ProjectFile::writePackage(broken, path), DocumentError);
    EXPECT_EQ(ProjectFile::open(path), first);
    // Nothing is left beside the package.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 1);

    Project second = Project::sample();
    ProjectFile::save(second, path);
    EXPECT_EQ(ProjectFile::open(path), second);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 1);
}

// A save the disk cannot take, or over a package the user made read-only, names the package and
// the cause, and leaves the package as it was with nothing beside it.
TEST(ProjectFile, AFailedSaveNamesThePackageAndTheSystemsReason) {
    TempDir dir;
    const fs::path path = dir.path / "Keep.quarvel";
    const Project first = Project::sample();
    ProjectFile::save(first, path);
    Project large = first;
    large.attachments["big.step"] = std::vector<uint8_t>(1 << 16, 'x');
    const auto writable = fs::perms::owner_all;
    const auto readOnly = fs::perms::owner_read | fs::perms::owner_exec;
    const struct {
        fs::perms mode;
        rlim_t fileLimit;
        std::string sentence;
    } cases[] = {
        {writable, 4096, "The project could not be saved to “Keep.quarvel”: File too large."},
        {readOnly, RLIM_INFINITY, "The project could not be saved to “Keep.quarvel”: it is write-protected."},
    };
    for (const auto& c : cases) {
        fs::permissions(path, c.mode);
        std::string said;
        {
            const FileSizeLimit limit(c.fileLimit);
            said = failureMessage([&] { ProjectFile::save(large, path); });
        }
        EXPECT_EQ(said, c.sentence);
        fs::permissions(path, writable);
        EXPECT_EQ(ProjectFile::open(path), first);
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 1);
    }
}

TEST(ProjectFile, RollbackMarkerOutOfRangeReadsAsNone) {
    Project sample = Project::sample();
    for (int marker : {-1, 7, 100}) {
        Json json = toJSON(sample);
        json["rollback"] = marker;
        EXPECT_EQ(ProjectFile::decode(dumpJSON(json)).rollback, std::nullopt) << marker;
    }
    Json json = toJSON(sample);
    json["rollback"] = 3;
    EXPECT_EQ(ProjectFile::decode(dumpJSON(json)).rollback, 3);
}

TEST(ProjectFile, MalformedFilesFailWithASentence) {
    struct Case {
        std::string text, message;
    };
    Project sample = Project::sample();
    Json noDistance = toJSON(sample);
    noDistance["features"][1]["operation"]["extrude"]["_0"].erase("distance");
    Json oddBodies = toJSON(sample);
    oddBodies["bodies"].erase(1);
    Json twoCases = toJSON(sample);
    twoCases["features"][0]["operation"]["hole"] = Json::object();
    for (const Case& c : std::vector<Case>{
             {dumpJSON(noDistance), "A required key is missing. (at features[1].operation.extrude._0.distance)"},
             {dumpJSON(oddBodies), "A map must hold a value for every key. (at bodies)"},
             {dumpJSON(twoCases), "Invalid number of keys found, expected one. (at features[0].operation)"},
             {"{\"formatVersion\": 1, \"features\": [], \"bodies\": [], \"x\": \"\xFF\"}",
              "The file is not valid UTF-8 text."},
             {"[1, 2]", "Expected an object."},
             {"", "The file is not valid JSON (error near byte 1)."},
         })
        EXPECT_EQ(failureMessage([&] { ProjectFile::decode(c.text); }), c.message);
}

// A project file larger than any project can be is refused by its size before a byte is read, in
// a package and alone; one whose values would take more memory than a file may is refused before
// it is parsed. A 1 GB project.json took 6 GB and ended the program.
TEST(ProjectFile, ATooLargeProjectIsRefusedBeforeItIsRead) {
    TempDir dir;
    const fs::path package = dir.path / "Huge.quarvel";
    fs::create_directories(package);
    writeText(package / "project.json", "");
    fs::resize_file(package / "project.json", 1'000'000'000); // sparse, as is every large file here
    writeText(dir.path / "Huge.json", "");
    fs::resize_file(dir.path / "Huge.json", 100'000'000'000);
    // Eleven million empty objects in 33 MB of text: a map each.
    std::string objects = R"({"formatVersion": 1, "features": [], "bodies": [], "x": [{})";
    for (int i = 0; i < 11'000'000; ++i) objects += ",{}";
    objects += "]}";
    writeText(dir.path / "Objects.json", objects);
    EXPECT_EQ(failureMessage([&] { ProjectFile::open(package); }),
              "The file “project.json” is too large: it holds 1 GB, and a file of its kind may hold at most 256 MB.");
    EXPECT_EQ(failureMessage([&] { ProjectFile::openFile(dir.path / "Huge.json"); }),
              "The file “Huge.json” is too large: it holds 100 GB, and a file of its kind may hold at most 256 MB.");
    EXPECT_EQ(failureMessage([&] { ProjectFile::openFile(dir.path / "Objects.json"); }),
              "The file holds too many values to read: they would take 1.1 GB of memory, more than the 1 GB a file "
              "may take.");
}

// Memory running out while a project is read ends in a sentence, never the program: the half-built
// value was taken apart by nlohmann's destructor, which takes memory itself, and the program
// ended. Run in a child whose address space ends a little above what it holds.
TEST(ProjectFile, MemoryRunningOutWhileReadingIsASentence) {
    // The child runs the test again alone, free of the threads other tests left.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TempDir dir;
    // Three million lists of a number: 12 MB, over 200 MB parsed, within every limit.
    std::string lists = R"({"formatVersion": 1, "features": [], "bodies": [], "x": [[0])";
    for (int i = 0; i < 3'000'000; ++i) lists += ",[0]";
    lists += "]}";
    const fs::path file = dir.path / "Lists.json";
    writeText(file, lists);
    lists = {};
    const auto readWithinLittleMemory = [&] {
        constexpr rlim_t headroom = 160'000'000;
        std::ifstream statm("/proc/self/statm");
        rlim_t pages = 0;
        statm >> pages;
        const rlimit limit{pages * rlim_t(::sysconf(_SC_PAGESIZE)) + headroom, RLIM_INFINITY};
        ::setrlimit(RLIMIT_AS, &limit);
        const std::string said = failureMessage([&] { ProjectFile::openFile(file); });
        std::fprintf(stderr, "%s\n", said.c_str());
        std::_Exit(said == "The project could not be opened: it needs more memory than is free." ? 0 : 1);
    };
    EXPECT_EXIT(readWithinLittleMemory(), testing::ExitedWithCode(0), "");
}

// Entry names reach the file system as paths: none may place a file or folder outside the package,
// and a refused package leaves the saved one as it was.
TEST(ProjectFile, WritePackageKeepsEveryEntryInsideThePackage) {
    TempDir dir;
    const fs::path path = dir.path / "projects" / "p.quarvel";
    fs::create_directories(path.parent_path());
    const Project saved = Project::sample();
    ProjectFile::save(saved, path);
    const fs::path absolute = dir.path / "absolute";

    for (const std::string& name : {std::string("../x"), std::string("a/b"), absolute.string(), std::string()}) {
        const std::string notPlain = "The project could not be saved: “" + name + "” is not a plain file name.";
        ProjectFile::Package asFile = ProjectFile::wrapper(saved), asFolder = asFile, inFolder = asFile;
        asFile.files[name] = {1};
        asFolder.folders[name] = {{"x", {1}}};
        inFolder.folders["maps"][name] = {1};
        const std::pair<const ProjectFile::Package&, std::string> cases[] = {
            {asFile, notPlain},
            {asFolder, "The project could not be saved: a project package has no folder “" + name + "”."},
            {inFolder, notPlain}};
        for (const auto& [package, message] : cases)
            EXPECT_EQ(failureMessage([&] { ProjectFile::writePackage(package, path); }), message) << name;
    }
    // A file where the attachments folder goes fails only while writing, and is rolled back too.
    ProjectFile::Package clash = ProjectFile::wrapper(saved);
    clash.files["maps"] = {1};
    clash.folders["maps"] = {{"x.png", {1}}};
    EXPECT_THROW(ProjectFile::writePackage(clash, path), DocumentError);

    const auto names = [](const fs::path& folder) {
        std::set<std::string> found;
        for (const auto& entry : fs::directory_iterator(folder)) found.insert(entry.path().filename().string());
        return found;
    };
    EXPECT_EQ(names(dir.path), std::set<std::string>{"projects"});
    EXPECT_EQ(names(path.parent_path()), std::set<std::string>{"p.quarvel"});
    EXPECT_EQ(names(path), std::set<std::string>{"project.json"});
    EXPECT_EQ(ProjectFile::open(path), saved);
}

// A file panel offered inside a package would save into it: it starts beside the package instead.
TEST(ProjectFile, OutsidePackagesLeavesEveryPackageAFolderLiesIn) {
    TempDir dir;
    const fs::path part = dir.path / "part.quarvel";
    fs::create_directories(part / "maps");
    writeText(part / "project.json", minimal);
    // A package inside a package leaves by the outer one.
    fs::create_directories(part / "inner.quarvel");
    writeText(part / "inner.quarvel" / "project.json", minimal);
    // Named as a package, but holding no project.
    fs::create_directories(dir.path / "empty.quarvel");
    // Links into a package, and one to a plain folder, which is left as named.
    fs::create_directory_symlink(part, dir.path / "Shortcut");
    fs::create_directory_symlink(part / "maps", dir.path / "Maps");
    fs::create_directory_symlink(dir.path / "empty.quarvel", dir.path / "Plain");
    const std::pair<fs::path, fs::path> cases[] = {
        {part, dir.path},
        {part.string() + "/", dir.path},
        {part / "maps", dir.path},
        {part / "maps" / ".." / "maps", dir.path},
        {part / "inner.quarvel", dir.path},
        {dir.path, dir.path},
        {dir.path / "empty.quarvel", dir.path / "empty.quarvel"},
        {dir.path / "missing.quarvel", dir.path / "missing.quarvel"},
        {dir.path / "Shortcut", dir.path},
        {dir.path / "Shortcut" / "Inner", dir.path},
        {dir.path / "Maps", dir.path},
        {dir.path / "Plain", dir.path / "Plain"},
    };
    for (const auto& [folder, outside] : cases) EXPECT_EQ(ProjectFile::outsidePackages(folder), outside) << folder;
}

namespace {

// Every entry below `folder` by its path inside it, links not followed.
std::set<std::string> entriesBelow(const fs::path& folder) {
    std::set<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        found.insert(entry.path().lexically_relative(folder).string());
    return found;
}

std::string textOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

struct stat statOf(const fs::path& path) {
    struct stat found {};
    ::lstat(path.c_str(), &found);
    return found;
}

} // namespace

// A package is a folder people put notes, pictures and exports into: a save writes the project's
// own entries and links every other one over as it is, attachments the project could not read
// included; the only entries it drops are an old thumbnail and an attachment the project dropped.
TEST(ProjectFile, SavingKeepsWhatIsNotTheProjects) {
    TempDir dir;
    const fs::path path = dir.path / "Keep.quarvel";
    Project project = ProjectFile::decode(minimal);
    project.attachments["terrain.png"] = {1, 2};
    project.attachments["dropped.png"] = {3};
    ProjectFile::save(project, path);
    writeText(path / "thumbnail.png", "an old picture");
    writeText(path / "notes.txt", "notes");
    writeText(path / "Copy.3mf", "export");
    fs::create_directories(path / "refs");
    writeText(path / "refs" / "photo.png", "photo");
    writeText(path / "maps" / ".hidden", "hidden");
    writeText(path / "maps" / "cyl.step", "solid");
    fs::permissions(path / "maps" / "cyl.step", fs::perms::none);
    fs::create_symlink(dir.path / "elsewhere.step", path / "maps" / "linked.step");
    fs::create_directory(path / "maps" / "folder.step");
    ASSERT_EQ(::mkfifo((path / "maps" / "pipe.step").c_str(), 0600), 0);
    // The user's own package, saved by that user, for whom a file of mode 000 cannot be read as it
    // can by the superuser.
    ASSERT_TRUE(ownedByOrdinaryUser(dir.path));
    const ino_t notes = statOf(path / "notes.txt").st_ino, photo = statOf(path / "refs" / "photo.png").st_ino;

    EXPECT_EQ(asOrdinaryUser([&] {
                  return failureMessage([&] {
                      Project read = ProjectFile::open(path);
                      read.attachments.erase("dropped.png");
                      ProjectFile::save(read, path);
                  });
              }),
              "no failure");
    const std::set<std::string> kept = {"project.json",     "notes.txt",
                                        "Copy.3mf",         "refs",
                                        "refs/photo.png",   "maps",
                                        "maps/terrain.png", "maps/.hidden",
                                        "maps/cyl.step",    "maps/linked.step",
                                        "maps/folder.step", "maps/pipe.step"};
    EXPECT_EQ(entriesBelow(path), kept);
    // Linked, not copied.
    EXPECT_EQ(statOf(path / "notes.txt").st_ino, notes);
    EXPECT_EQ(statOf(path / "refs" / "photo.png").st_ino, photo);
    EXPECT_EQ(textOf(path / "refs" / "photo.png"), "photo");
    EXPECT_EQ(fs::read_symlink(path / "maps" / "linked.step"), dir.path / "elsewhere.step");
    EXPECT_EQ(fs::symlink_status(path / "maps" / "cyl.step").permissions(), fs::perms::none);
    // Read as the superuser, who may read the file of mode 000.
    EXPECT_EQ(ProjectFile::open(path).attachments,
              (std::map<std::string, SharedBytes>{{"cyl.step", bytes("solid")}, {"terrain.png", {1, 2}}}));
    EXPECT_EQ(entriesBelow(dir.path).size(), kept.size() + 1) << "nothing beside the package";
}

// An attachment that is there but cannot be read is told apart from one that is missing, with the
// reason; no later import takes its name.
TEST(ProjectFile, AttachmentsThatCannotBeReadKeepTheirNameAndReason) {
    TempDir dir;
    const fs::path path = dir.path / "p.quarvel";
    fs::create_directories(path / "maps");
    writeText(path / "project.json", minimal);
    writeText(path / "maps" / "read.png", "png");
    writeText(path / "maps" / "cyl.step", "solid");
    fs::permissions(path / "maps" / "cyl.step", fs::perms::none);
    fs::create_symlink(path / "maps" / "read.png", path / "maps" / "linked.png");
    // A folder is no attachment at all.
    fs::create_directory(path / "maps" / "folder.step");
    ASSERT_EQ(::mkfifo((path / "maps" / "pipe.step").c_str(), 0600), 0);
    const std::string said = asOrdinaryUser([&] {
        std::string found;
        const Project read = ProjectFile::open(path);
        for (const auto& [name, data] : read.attachments) found += name + " read\n";
        for (const auto& [name, reason] : read.unreadableAttachments) found += name + ": " + reason + "\n";
        return found + read.attachmentName("linked.png");
    });
    EXPECT_EQ(said, "read.png read\n"
                    "cyl.step: Permission denied\n"
                    "linked.png: it is a symbolic link, and links in a package are not followed\n"
                    "pipe.step: it is not a regular file\n"
                    "linked 2.png");
}

// A save that fails after carrying entries over into the new package leaves the package as it
// was, and nothing beside it.
TEST(ProjectFile, AFailedSaveAfterCarryingLeavesThePackageAsItWas) {
    TempDir dir;
    const fs::path path = dir.path / "p.quarvel";
    ProjectFile::save(ProjectFile::decode(minimal), path);
    writeText(path / "a note.txt", "note");
    // Where the attachments must go stands the user's file: it is found after the note moved.
    writeText(path / "maps", "mine");
    const std::set<std::string> before = entriesBelow(path);
    const ino_t note = statOf(path / "a note.txt").st_ino;

    Project attached = ProjectFile::decode(minimal);
    attached.attachments["terrain.png"] = {1};
    EXPECT_EQ(failureMessage([&] { ProjectFile::save(attached, path); }),
              "The project could not be saved: “maps” in the package is not a folder, so the attachments have "
              "nowhere to go.");
    EXPECT_EQ(entriesBelow(path), before);
    EXPECT_EQ(statOf(path / "a note.txt").st_ino, note);
    EXPECT_EQ(textOf(path / "maps"), "mine");
    EXPECT_EQ(entriesBelow(dir.path).size(), before.size() + 1) << "nothing beside the package";
}

// An attachment the package holds already goes over as the same file, so a save costs no
// rewrite of it and a sparse file stays sparse; one whose bytes changed is written.
TEST(ProjectFile, AnUnchangedAttachmentIsNotWrittenAgain) {
    constexpr uintmax_t holeSize = uintmax_t(64) << 20;
    TempDir dir;
    const fs::path path = dir.path / "p.quarvel";
    Project project = ProjectFile::decode(minimal);
    project.attachments["other.png"] = {1};
    ProjectFile::save(project, path);
    const fs::path sparse = path / "maps" / "sparse.bin";
    writeText(sparse, "");
    fs::resize_file(sparse, holeSize);
    const struct stat before = statOf(sparse);

    Project read = ProjectFile::open(path);
    read.features.push_back(Project::sample().features.front());
    ProjectFile::save(read, path);
    const struct stat after = statOf(sparse);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_blocks, before.st_blocks);
    EXPECT_EQ(ProjectFile::open(path), read);

    // Changed bytes of the same size are written.
    std::vector<uint8_t> changed(holeSize, 0);
    changed.back() = 1;
    read.attachments["sparse.bin"] = std::move(changed);
    ProjectFile::save(read, path);
    EXPECT_EQ(ProjectFile::open(path), read);
}

// A package and the project it came from hold one copy of each attachment between them.
TEST(ProjectFile, PackagesShareTheAttachmentsBytes) {
    Project project = ProjectFile::decode(minimal);
    project.attachments["terrain.png"] = {1, 2, 3};
    const uint8_t* bytes = project.attachments.at("terrain.png").data();
    ProjectFile::Package package = ProjectFile::wrapper(project);
    EXPECT_EQ(package.folders.at("maps").at("terrain.png").data(), bytes);
    EXPECT_EQ(ProjectFile::project(std::move(package)).attachments.at("terrain.png").data(), bytes);
}

namespace {

// Every entry below `folder` with its bytes, "folder" for a folder and the target for a link.
std::map<std::string, std::string> contentsBelow(const fs::path& folder) {
    std::map<std::string, std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = entry.path().lexically_relative(folder).string();
        found[name] = entry.is_symlink()        ? "-> " + fs::read_symlink(entry.path()).string()
                      : entry.is_regular_file() ? textOf(entry.path())
                                                : "folder";
    }
    return found;
}

std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

// While it lives, the safe writer calls `hook` before each step that changes the file system.
struct StepHook {
    explicit StepHook(std::function<void()> hook) { SafeFile::beforeStep = std::move(hook); }
    ~StepHook() { SafeFile::beforeStep = nullptr; }
    StepHook(const StepHook&) = delete;
    StepHook& operator=(const StepHook&) = delete;
};

// The user's package: the project with two attachments, notes and a reference picture beside it.
Project keepPackage(const fs::path& path) {
    Project project = ProjectFile::decode(minimal);
    project.attachments["cylinder.step"] = bytes("solid");
    project.attachments["terrain.png"] = bytes("old terrain");
    ProjectFile::save(project, path);
    writeText(path / "notes.txt", "notes");
    fs::create_directories(path / "refs" / "old");
    writeText(path / "refs" / "photo.png", "photo");
    writeText(path / "refs" / "old" / "draft.png", "draft");
    return ProjectFile::open(path);
}

} // namespace

// A save cut off at any of its steps, by the program ending there (a crash, a power cut) or by the
// step failing, leaves the package whole: the old one or the new one, each with every attachment
// and every entry the user put in it. The next save removes what the cut-off one left beside it.
TEST(ProjectFile, ASaveCutOffAtAnyStepLeavesThePackageWhole) {
    // Far more than a save of this package takes: a save that never ends fails the test.
    constexpr int mostSteps = 200;
    enum class Cut { killed, failed };
    for (const Cut cut : {Cut::killed, Cut::failed}) {
        bool finished = false;
        int step = 1;
        for (; step <= mostSteps && !finished; ++step) {
            const std::string round =
                (cut == Cut::killed ? "killed before step " : "failed at step ") + std::to_string(step);
            TempDir dir;
            const fs::path path = dir.path / "Keep.quarvel";
            const Project old = keepPackage(path);
            Project changed = old;
            changed.features.push_back(Project::sample().features.front());
            changed.attachments["terrain.png"] = bytes("new terrain");
            const std::map<std::string, std::string> before = contentsBelow(path);
            std::map<std::string, std::string> after = before;
            after["project.json"] = ProjectFile::encode(changed);
            after["maps/terrain.png"] = "new terrain";

            int reached = 0;
            if (cut == Cut::killed) {
                const pid_t child = ::fork();
                ASSERT_GE(child, 0);
                if (child == 0) {
                    const StepHook hook([&] {
                        if (++reached == step) ::raise(SIGKILL);
                    });
                    const std::string said = failureMessage([&] { ProjectFile::save(changed, path); });
                    ::_exit(said == "no failure" ? 0 : 1);
                }
                int status = 0;
                ::waitpid(child, &status, 0);
                finished = WIFEXITED(status);
                ASSERT_TRUE(finished ? WEXITSTATUS(status) == 0 : WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
                    << round;
            } else {
                std::string said;
                {
                    const StepHook hook([&] {
                        if (++reached == step) throw SafeFile::Failure(path, EIO);
                    });
                    said = failureMessage([&] { ProjectFile::save(changed, path); });
                }
                finished = reached < step;
                EXPECT_EQ(said, finished ? "no failure"
                                         : "The project could not be saved to “Keep.quarvel”: Input/output error.")
                    << round;
                EXPECT_EQ(namesIn(dir.path), std::set<std::string>{"Keep.quarvel"}) << round;
            }
            const std::map<std::string, std::string> found = contentsBelow(path);
            EXPECT_TRUE(found == before || found == after) << round;
            if (finished) {
                EXPECT_EQ(found, after) << round;
            }
            const Project opened = ProjectFile::open(path);
            EXPECT_TRUE(opened == old || opened == changed) << round;

            ProjectFile::save(changed, path);
            EXPECT_EQ(contentsBelow(path), after) << round;
            EXPECT_EQ(namesIn(dir.path), std::set<std::string>{"Keep.quarvel"}) << round << ": nothing beside";
        }
        EXPECT_TRUE(finished) << "a save took more than " << mostSteps << " steps";
        // Making, writing, linking, swapping and removing: each step was cut once.
        EXPECT_GT(step, 10);
    }
}

// A folder inside a package that its owner made read-only keeps its mode through a save; one the
// saver cannot open up, being another user's, is named with the reason before anything is
// written. Either way nothing is left beside the package.
TEST(ProjectFile, AReadOnlyFolderInsideAPackageKeepsItsModeOrIsNamedFirst) {
    // The superuser stands for the other user.
    const bool superuser = ::geteuid() == 0;
    const fs::perms readOnly = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                               fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;
    const std::string refused = "The project could not be saved to “Keep.quarvel”: its folder ";
    const struct {
        std::string folder;
        fs::perms mode;
        bool saversOwn;
        std::string said;
    } cases[] = {
        {"refs", readOnly, true, "no failure"},
        {"maps", readOnly, true, "no failure"},
        {"refs/old", readOnly, true, "no failure"},
        {"refs/old", fs::perms::none, true, refused + "“refs/old” cannot be read: Permission denied."},
        {"refs", readOnly, false, refused + "“refs” cannot be changed: Permission denied."},
        {"maps", readOnly, false, refused + "“maps” cannot be changed: Permission denied."},
        {"refs/old", readOnly, false, refused + "“refs/old” cannot be changed: Permission denied."},
    };
    for (const auto& c : cases) {
        if (!c.saversOwn && !superuser) continue; // only the superuser makes another user's folder
        const std::string name = c.folder + (c.saversOwn ? ", the saver's" : ", another user's");
        TempDir dir;
        const fs::path path = dir.path / "Keep.quarvel";
        keepPackage(path);
        ASSERT_TRUE(ownedByOrdinaryUser(dir.path));
        if (!c.saversOwn) {
            ASSERT_EQ(::chown((path / c.folder).c_str(), 0, 0), 0);
        }
        fs::permissions(path / c.folder, c.mode);
        const std::map<std::string, std::string> before = contentsBelow(path);

        EXPECT_EQ(asOrdinaryUser([&] {
                      return failureMessage([&] {
                          Project read = ProjectFile::open(path);
                          read.features.push_back(Project::sample().features.front());
                          ProjectFile::save(read, path);
                      });
                  }),
                  c.said)
            << name;
        const bool saved = c.said == "no failure";
        std::map<std::string, std::string> after = contentsBelow(path);
        EXPECT_EQ(after.at("project.json") != before.at("project.json"), saved) << name;
        after["project.json"] = before.at("project.json");
        EXPECT_EQ(after, before) << name;
        EXPECT_EQ(fs::symlink_status(path / c.folder).permissions(), c.mode) << name;
        EXPECT_EQ(namesIn(dir.path), std::set<std::string>{"Keep.quarvel"}) << name << ": nothing beside";
    }
}
