// Writing exports: one file or one folder, always whole, never merged into what was there.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include <unistd.h>

#include "app/shell/ExportDocument.h"
#include "core/foundation/SafeFile.h"
#include "core/tests/WriteFaults.h"

namespace Quarvel {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// An empty folder of this process (test runs of several checkouts share the temporary folder),
// removed with the test.
struct FreshFolder {
    fs::path path;
    explicit FreshFolder(const std::string& name)
        : path(fs::temp_directory_path() / ("quarvel-export-" + std::to_string(::getpid()) + "-" + name)) {
        // An earlier run that died may have had the same process id, so its leftovers are cleared
        // first.
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~FreshFolder() {
        // The overload with an error code does not throw, which a destructor must not do; a folder
        // that cannot be removed is left behind.
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

// The folder's entries and their bytes.
std::map<std::string, Bytes> entries(const fs::path& folder) {
    // An entry that cannot be read counts as empty but keeps its name, so a stray file or folder
    // still spoils a comparison. Subfolders are not entered.
    std::map<std::string, Bytes> found;
    for (const auto& entry : fs::directory_iterator(folder))
        found[entry.path().filename().string()] = TolvaCore::SafeFile::read(entry.path()).value_or(Bytes{});
    return found;
}

// A list of files selects the folder form even when it is empty: folder({}) writes an empty
// folder, while ExportDocument{Bytes{}} writes an empty file.
ExportDocument folder(std::vector<TolvaCore::Exporter::File> files) { return {std::move(files)}; }

TEST(ExportDocument, WritesAFileOrAFolderOfFiles) {
    const FreshFolder fresh("write");
    const fs::path& dir = fresh.path;
    ExportDocument{Bytes{1, 2, 3}}.write(dir / "part.stl");
    EXPECT_EQ(TolvaCore::SafeFile::read(dir / "part.stl"), Bytes({1, 2, 3}));
    ExportDocument{Bytes{}}.write(dir / "empty.stl");
    // read() gives an optional, so this also asks that the file exists: a missing one would not
    // equal empty bytes.
    EXPECT_EQ(TolvaCore::SafeFile::read(dir / "empty.stl"), Bytes{});

    folder({}).write(dir / "none");
    EXPECT_TRUE(fs::is_directory(dir / "none"));
    EXPECT_TRUE(entries(dir / "none").empty());

    folder({{"a.stl", {1}}, {"b.stl", {2}}}).write(dir / "Bracket STL");
    EXPECT_EQ(entries(dir / "Bracket STL"), (std::map<std::string, Bytes>{{"a.stl", {1}}, {"b.stl", {2}}}));
    // The four are part.stl, empty.stl, none and Bracket STL; a temporary file left behind would
    // be a fifth.
    EXPECT_EQ(entries(dir).size(), 4u) << "nothing is left beside the exports";
}

TEST(ExportDocument, AFolderReplacesWhatStoodThereWhole) {
    const FreshFolder fresh("replace");
    const fs::path& dir = fresh.path;
    folder({{"old.stl", {9}}, {"a.stl", {9}}}).write(dir / "out");
    // old.stl has to go and a.stl has to change from 9 to 1, so the new folder takes the old one's
    // place and is not merged into it.
    folder({{"a.stl", {1}}}).write(dir / "out");
    EXPECT_EQ(entries(dir / "out"), (std::map<std::string, Bytes>{{"a.stl", {1}}}));

    // A file may also take the place of a folder of the same name.
    ExportDocument{Bytes{7}}.write(dir / "out");
    EXPECT_EQ(TolvaCore::SafeFile::read(dir / "out"), Bytes{7});
    EXPECT_EQ(entries(dir).size(), 1u);
}

TEST(ExportDocument, RefusesNamesThatWouldLoseOrEscapeAFileAndWritesNothing) {
    const FreshFolder fresh("names");
    const fs::path& dir = fresh.path;
    // This folder is the witness: each refusal has to come before the target is touched.
    folder({{"keep.stl", {5}}}).write(dir / "out");
    // The first case shows that names differing only in case count as the same, and that the
    // sentence quotes the later one.
    const struct {
        std::vector<TolvaCore::Exporter::File> files;
        std::string sentence;
    } cases[] = {
        {{{"Part.stl", {1}}, {"part.stl", {2}}}, "The export holds two files named “part.stl”."},
        {{{"../escape.stl", {1}}}, "The export holds “../escape.stl”, which is not a plain file name."},
        {{{"..", {1}}}, "The export holds “..”, which is not a plain file name."},
        {{{"", {1}}}, "The export holds “”, which is not a plain file name."},
    };
    for (const auto& c : cases) {
        try {
            folder(c.files).write(dir / "out");
            // Reached only when write() did not throw.
            ADD_FAILURE() << c.sentence;
        } catch (const ExportDocument::Failure& failure) {
            EXPECT_EQ(failure.what(), c.sentence);
        }
        EXPECT_EQ(entries(dir / "out"), (std::map<std::string, Bytes>{{"keep.stl", {5}}}));
    }
    // From inside out, the name would lead to dir itself, which the count below catches; this line
    // looks one level further up.
    EXPECT_FALSE(fs::exists(dir.parent_path() / "escape.stl"));
    EXPECT_EQ(entries(dir).size(), 1u);
}

// The sentence names the file the user chose, never a name drawn beside it, and the cause.
TEST(ExportDocument, AFailedWriteNamesTheChosenFileAndTheCauseAndLeavesNothing) {
    const FreshFolder fresh("fail");
    const fs::path& dir = fresh.path;
    ExportDocument{Bytes{7}}.write(dir / "good.3mf");
    // The first case fails on its missing folder. The other two hold 65536 bytes against a limit
    // of 4096, and the last one names the target and not the a.stl inside it.
    const struct {
        ExportDocument document;
        fs::path target;
        std::string sentence;
    } cases[] = {
        {{Bytes{1}},
         dir / "missing" / "part.stl",
         "The export could not be written to “part.stl”: No such file or directory."},
        {{Bytes(1 << 16, 1)}, dir / "good.3mf", "The export could not be written to “good.3mf”: File too large."},
        {folder({{"a.stl", Bytes(1 << 16, 1)}}), dir / "good.3mf",
         "The export could not be written to “good.3mf”: File too large."},
    };
    for (const auto& c : cases) {
        // A write that does not throw leaves this word, which matches no sentence and so fails the
        // comparison.
        std::string said = "written";
        {
            // The inner block lifts the limit again before the results are compared.
            const FileSizeLimit full(1 << 12);
            try {
                c.document.write(c.target);
            } catch (const ExportDocument::Failure& failure) {
                said = failure.what();
            }
        }
        EXPECT_EQ(said, c.sentence);
    }
    // The old export must still hold its 7 after two failed attempts to replace it.
    EXPECT_EQ(entries(dir), (std::map<std::string, Bytes>{{"good.3mf", {7}}}));
}

TEST(ExportDocument, ReadingGivesTheFileOrEmptyData) {
    const FreshFolder fresh("read");
    const fs::path& dir = fresh.path;
    ExportDocument{Bytes{4, 2}}.write(dir / "part.3mf");
    EXPECT_EQ(std::get<Bytes>(ExportDocument::read(dir / "part.3mf").content), Bytes({4, 2}));
    // A missing file and a folder both read as empty data without throwing; std::get would throw
    // if the result had the folder form.
    EXPECT_EQ(std::get<Bytes>(ExportDocument::read(dir / "absent").content), Bytes{});
    EXPECT_EQ(std::get<Bytes>(ExportDocument::read(dir).content), Bytes{});
}

} // namespace
} // namespace Quarvel
