/*
 * Exercises the folder of a user's own script parts and the decoding of script text, against real
 * files in the test's temporary directory. A saved text gets its file name from its title line,
 * listing reads the folder back as parts whose ids are "mine/" plus the file name without
 * extension, and removal goes from such an id back to the file. Each folder is emptied before use,
 * so a test sees just the files it made.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/scripts/ScriptFiles.h"

namespace Quarvel {
namespace {

namespace fs = std::filesystem;
using TolvaCore::LibraryPart;

// Clears what an earlier run left but does not create the folder; write and the save make it when
// needed, so a test can also start with no folder at all.
fs::path freshFolder(const std::string& name) {
    const fs::path folder = fs::path(testing::TempDir()) / ("user-parts-" + name);
    fs::remove_all(folder);
    return folder;
}

void write(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

std::vector<std::string> ids(const std::vector<LibraryPart>& parts) {
    std::vector<std::string> out;
    for (const auto& part : parts) out.push_back(part.id);
    return out;
}

TEST(UserParts, SavesNeverOverwriteAndNamesComeFromTheTitle) {
    const fs::path folder = freshFolder("save");
    EXPECT_TRUE(userParts(folder).empty()) << "no folder yet";
    EXPECT_EQ(saveUserPart(folder, "box 1, 1, 1 on xy at (0, 0)\n"), "My part");
    EXPECT_EQ(saveUserPart(folder, "box 2, 2, 2 on xy at (0, 0)\n"), "My part 2");
    EXPECT_EQ(saveUserPart(folder, "# Hook/Rail bracket\nbox 1, 1, 1 on xy at (0, 0)\n"), "Hook-Rail bracket");
    // The tab becomes a hyphen like the slash above, and the name ends before the colon.
    EXPECT_EQ(saveUserPart(folder, "# Tab\there: a part\n"), "Tab-here");
    EXPECT_TRUE(fs::exists(folder / "Hook-Rail bracket.qvscript"));

    const auto parts = userParts(folder);
    EXPECT_EQ(ids(parts),
              (std::vector<std::string>{"mine/Hook-Rail bracket", "mine/My part", "mine/My part 2", "mine/Tab-here"}));
    EXPECT_EQ(parts[0].title, "Hook/Rail bracket");
    EXPECT_EQ(parts[0].group, LibraryPart::Group::mine);
    EXPECT_EQ(parts[1].source, "box 1, 1, 1 on xy at (0, 0)\n") << "the text byte for byte";
}

TEST(UserParts, ListsOnlyReadableScriptFilesInFileBrowserOrder) {
    const fs::path folder = freshFolder("list");
    write(folder / "Part 10.qvscript", "# x\n");
    write(folder / "part 2.qvscript", "");
    write(folder / "Part 1.qvscript", "");
    write(folder / "Bracket.qvscript", "box 1, 1, 1 on xy at (0, 0)\n");
    write(folder / "Notes.txt", "");
    write(folder / "Part.QVSCRIPT", "");
    // The literal is split because the hex escape would otherwise take the b as a further digit.
    write(folder / "Broken.qvscript", "a\xFF"
                                      "b");
    // One byte over the limit is enough to leave the file out.
    write(folder / "Huge.qvscript", std::string(maxUserPartBytes + 1, ' '));
    fs::create_directory(folder / "Folder.qvscript");
    fs::create_symlink(folder / "Bracket.qvscript", folder / "Link.qvscript");

    const auto parts = userParts(folder);
    // Case is ignored and digits compare as a number, so 2 comes before 10.
    EXPECT_EQ(ids(parts), (std::vector<std::string>{"mine/Bracket", "mine/Part 1", "mine/part 2", "mine/Part 10"}));
    EXPECT_EQ(parts[0].title, "Bracket");
}

TEST(UserParts, RemovingTouchesOnlyAPlainFileOfMine) {
    const fs::path folder = freshFolder("remove");
    const fs::path outside = freshFolder("remove-outside") / "Keep.qvscript";
    write(outside, "");
    write(folder / "Mine.qvscript", "");
    // The id would fit the file, but the group is not mine, so nothing may be deleted.
    const LibraryPart builtIn{"mine/Mine", "Mine", LibraryPart::Group::home, "", {}, ""};
    removeUserPart(folder, builtIn);
    EXPECT_TRUE(fs::exists(folder / "Mine.qvscript"));
    for (const std::string id : {"mine/../remove-outside/Keep", "mine/..", "mine/.", "mine/", "other/Mine"})
        removeUserPart(folder, LibraryPart{id, "", LibraryPart::Group::mine, "", {}, ""});
    EXPECT_TRUE(fs::exists(outside));
    EXPECT_TRUE(fs::exists(folder / "Mine.qvscript"));
    removeUserPart(folder, LibraryPart{"mine/Mine", "", LibraryPart::Group::mine, "", {}, ""});
    EXPECT_FALSE(fs::exists(folder / "Mine.qvscript"));
    removeUserPart(folder, LibraryPart{"mine/Mine", "", LibraryPart::Group::mine, "", {}, ""}); // gone: no trouble
}

TEST(ScriptFile, InvalidBytesReadAsReplacementCharacters) {
    EXPECT_EQ(scriptText("a\xFF"
                         "b"),
              "a\uFFFDb");
    EXPECT_EQ(scriptText(""), "");
    EXPECT_EQ(scriptText("w = 2 # \u00C4"), "w = 2 # \u00C4");
    // These are the first two bytes of a three-byte sequence, replaced together rather than one by
    // one.
    EXPECT_EQ(scriptText("\xE2\x82"), "\uFFFD") << "a cut sequence is one character";
    EXPECT_FALSE(isUTF8("a\xFF"));
    EXPECT_TRUE(isUTF8("\u00C4\n"));
}

} // namespace
} // namespace Quarvel
