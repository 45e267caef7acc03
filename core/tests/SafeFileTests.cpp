// Replacing files and folders: whole or not at all, at once, with nothing left beside the target,
// and a sentence naming the target and the system's reason when it fails.
#include <gtest/gtest.h>

#include "core/tests/Failure.h"
#include "core/tests/WriteFaults.h"

#include <filesystem>
#include <set>
#include <string>

#include "core/foundation/SafeFile.h"
#include "core/foundation/SafeFileInternal.h"
#include "core/foundation/UUID.h"

namespace TolvaCore {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// A fresh folder under the system's temporary folder that others may pass through, removed with
// the fixture.
struct TempDir {
    // The random part keeps test runs that share the temporary folder apart. As a member
    // initialiser it is set before the constructor body creates the folder.
    fs::path path = fs::temp_directory_path() / ("quarvel-safefile-" + UUID::random().string());
    TempDir() {
        fs::create_directories(path);
        // Execute without read lets other users reach an entry whose name they know but not list
        // the folder. Setting the bits outright keeps the umask from deciding them, and the
        // permission test needs them to reach its subfolders as an ordinary user.
        fs::permissions(path, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    }
    ~TempDir() {
        std::error_code ignored;
        // Deleting an entry needs write permission on its folder, and some tests leave folders
        // without it. The iterator yields a folder before descending into it, so the rights are
        // back by the time its contents are listed.
        for (const auto& entry : fs::recursive_directory_iterator(path, ignored))
            fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(path, ignored);
    }
};

// Compared as a whole set, so one stray entry, hidden ones included, fails a test. Subfolders are
// named but not entered.
std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

// `times` counts pieces, not bytes: 85 times a three-byte character makes 255 bytes.
std::string repeated(std::string_view piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
}

// A package-like folder holding one file.
void fillFolder(const fs::path& fresh, const Bytes& bytes) {
    // Only the last level is created, so the parent must exist. A folder already there is no
    // error.
    fs::create_directory(fresh);
    SafeFile::write(fresh / "project.json", bytes);
}

// What cannot be read comes back as empty bytes, so a missing target fails the comparison with its
// expected byte instead of throwing.
Bytes contentOf(const fs::path& path, bool folder) {
    return SafeFile::read(folder ? path / "project.json" : path).value_or(Bytes{});
}

// The opening words handed to `Failure::sentence`, which adds the target's name and the system's
// reason.
constexpr std::string_view exportFailed = "The export could not be written";

// The limit counts bytes, not characters. Names just below it matter because the fresh entry's
// name is the target's plus a suffix, which has to be cut to fit.
TEST(SafeFile, NamesUpToTheLimitAreReplacedAndLongerOnesRefusedFirst) {
    const struct {
        std::string name;
        bool folder;
        bool fits;
    } cases[] = {
        {repeated("a", 240) + ".quarvel", true, true},  // 248 bytes
        {repeated("a", 243) + ".3mf", false, true},     // 247 bytes
        {repeated("a", 246) + ".stl", false, true},     // 250 bytes
        {repeated("a", 251) + ".stl", false, true},     // 255 bytes, the limit
        {repeated("界", 85), false, true},              // 255 bytes of three-byte characters
        {repeated("界", 82) + ".quarvel", true, true},  // 254 bytes
        {repeated("a", 252) + ".stl", false, false},    // 256 bytes
        {repeated("a", 250) + ".quarvel", true, false}, // 258 bytes
        {repeated("界", 86) + ".quarvel", true, false}, // 266 bytes
    };
    for (const auto& c : cases) {
        const TempDir dir;
        const fs::path target = dir.path / c.name;
        // Collects the name of each fresh entry offered to the callback. If it stays empty, the
        // refusal came before anything was built.
        std::vector<std::string> drawn;
        const auto replace = [&](const Bytes& bytes) {
            SafeFile::replace(target, [&](const fs::path& fresh) {
                drawn.push_back(fresh.filename().string());
                // A rename cannot cross file systems, so the fresh entry has to stand in the
                // target's own folder.
                EXPECT_EQ(fresh.parent_path(), dir.path) << c.name;
                c.folder ? fillFolder(fresh, bytes) : SafeFile::write(fresh, bytes);
            });
        };
        if (!c.fits) {
            EXPECT_EQ(failureMessage([&] { replace({1}); }),
                      "“" + c.name + "” could not be written: File name too long.");
            EXPECT_TRUE(drawn.empty()) << "nothing is written for " << c.name;
            EXPECT_TRUE(namesIn(dir.path).empty()) << c.name;
            continue;
        }
        // The first call finds nothing at the target and the second finds an entry, so both
        // situations are covered for each name.
        replace({1});
        replace({2}); // over the first
        EXPECT_EQ(contentOf(target, c.folder), Bytes{2}) << c.name;
        EXPECT_EQ(namesIn(dir.path), std::set<std::string>{c.name});
        for (const std::string& name : drawn) EXPECT_LE(name.size(), SafeFile::maxNameBytes) << name;
    }
}

TEST(SafeFile, AFolderThatCannotBeEnteredOrWrittenIsNamedWithItsCause) {
    const TempDir dir;
    const fs::path locked = dir.path / "locked", readOnly = dir.path / "read-only";
    fs::create_directory(locked);
    fs::create_directory(readOnly);
    // `locked` cannot even be entered, while `readOnly` can be entered and listed but takes no new
    // entry. Both must end in the same reason.
    fs::permissions(locked, fs::perms::none);
    fs::permissions(readOnly, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                  fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    const struct {
        fs::path target;
        bool folder;
    } cases[] = {
        {locked / "Part.3mf", false},
        {locked / "Keep.quarvel", true},
        {readOnly / "Part.3mf", false},
        {readOnly / "Keep.quarvel", true},
    };
    for (const auto& c : cases) {
        // Root passes over permission bits, so the attempt has to be made as an ordinary user for
        // the folders to refuse it.
        const std::string said = asOrdinaryUser([&] {
            return failureMessage([&] {
                try {
                    SafeFile::replace(c.target, [&](const fs::path& fresh) {
                        c.folder ? fillFolder(fresh, {1}) : SafeFile::write(fresh, {1});
                    });
                } catch (const SafeFile::Failure& failure) {
                    // Thrown again as a plain error so that `failureMessage` returns the sentence
                    // built from `exportFailed` rather than the failure's own message.
                    throw std::runtime_error(failure.sentence(exportFailed));
                }
            });
        });
        EXPECT_EQ(said,
                  "The export could not be written to “" + c.target.filename().string() + "”: Permission denied.");
    }
    // Listing `locked` needs its permissions back; `readOnly` kept its read bits.
    fs::permissions(locked, fs::perms::owner_all);
    EXPECT_TRUE(namesIn(locked).empty());
    EXPECT_TRUE(namesIn(readOnly).empty());
}

// Renaming over an entry needs write permission on the folder, not on the entry, so the system
// alone would let a protected file be replaced. The refusal therefore has to come from looking at
// the target itself, before the callback runs.
TEST(SafeFile, AWriteProtectedTargetIsKeptWithASentence) {
    const TempDir dir;
    const fs::path package = dir.path / "Keep.quarvel", file = dir.path / "Part.stl";
    fillFolder(package, {5});
    SafeFile::write(file, {6});
    const auto readOnly = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                          fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;
    fs::permissions(package, readOnly); // chmod a-w
    fs::permissions(file, readOnly);
    for (const auto& [target, folder] : {std::pair{package, true}, std::pair{file, false}}) {
        bool filled = false;
        // `target = target` gives the lambda its own copy, because before C++20 a structured
        // binding cannot be captured.
        EXPECT_EQ(failureMessage(
                      [&, target = target] { SafeFile::replace(target, [&](const fs::path&) { filled = true; }); }),
                  "“" + target.filename().string() + "” could not be written: it is write-protected.");
        EXPECT_FALSE(filled);
        EXPECT_EQ(contentOf(target, folder), Bytes{uint8_t(folder ? 5 : 6)});
    }
    EXPECT_EQ(namesIn(dir.path), (std::set<std::string>{"Keep.quarvel", "Part.stl"}));
}

TEST(SafeFile, AWriteThatDoesNotReachTheDiskSaysTheSystemsReasonAndKeepsTheOld) {
    try {
        // On Linux this device fails each write with "no space left", which gives a full disk
        // without filling one.
        SafeFile::write("/dev/full", {1, 2, 3});
        // Without this line a write that wrongly succeeds would pass unnoticed.
        ADD_FAILURE() << "a full device took the bytes";
    } catch (const SafeFile::Failure& failure) {
        EXPECT_EQ(failure.target(), "/dev/full");
        EXPECT_EQ(failure.reason(), "No space left on device");
    }

    const TempDir dir;
    const fs::path file = dir.path / "Part.stl", package = dir.path / "Keep.quarvel";
    SafeFile::write(file, {7});
    fillFolder(package, {7});
    constexpr rlim_t limit = 4096;
    // 12288 bytes against a limit of 4096, so the write cannot be completed.
    const Bytes large(3 * limit, 1);
    for (const auto& [target, folder] : {std::pair{file, false}, std::pair{package, true}}) {
        std::string said;
        {
            // The inner braces end this object's life before the results are read back and
            // checked.
            const FileSizeLimit full(limit);
            try {
                SafeFile::replace(target, [&, folder = folder](const fs::path& fresh) {
                    folder ? fillFolder(fresh, large) : SafeFile::write(fresh, large);
                });
            } catch (const SafeFile::Failure& failure) {
                said = failure.sentence(exportFailed);
            }
        }
        EXPECT_EQ(said, "The export could not be written to “" + target.filename().string() + "”: File too large.");
        EXPECT_EQ(contentOf(target, folder), Bytes{7});
    }
    EXPECT_EQ(namesIn(dir.path), (std::set<std::string>{"Keep.quarvel", "Part.stl"}));
}

TEST(SafeFile, PlacingByRenamesReplacesWhateverStoodThere) {
    const TempDir dir;
    const fs::path target = dir.path / "out", fresh = dir.path / "fresh";
    const auto file = [](const fs::path& at, uint8_t byte) { SafeFile::write(at, {byte}); };
    const auto folder = [](const fs::path& at, uint8_t byte) { fillFolder(at, {byte}); };
    using Make = std::function<void(const fs::path&, uint8_t)>;
    // Nothing, a file or a folder as the old entry, times a file or a folder as the new one. A
    // plain rename cannot put a file over a folder, a folder over a file, or anything over a
    // folder that still holds entries.
    const struct {
        std::optional<Make> old;
        Make made;
        bool folder;
    } cases[] = {
        {std::nullopt, file, false}, {std::nullopt, folder, true}, {file, file, false},
        {folder, folder, true},      {folder, file, false},        {file, folder, true},
    };
    for (const auto& c : cases) {
        if (c.old) (*c.old)(target, 1);
        c.made(fresh, 2);
        SafeFile::placeByRenames(fresh, target);
        EXPECT_EQ(contentOf(target, c.folder), Bytes{2});
        EXPECT_EQ(namesIn(dir.path), std::set<std::string>{"out"});
        // The next case must start from an empty folder; the second one expects nothing at the
        // target.
        fs::remove_all(target);
    }
}

// Two programs replacing one folder many times at once: each save either stands or says it
// failed, and nothing set aside or half-built stays beside the folder.
TEST(SafeFile, TwoProgramsReplacingOneFolderLeaveNothingBesideIt) {
    constexpr int rounds = 100;
    const TempDir dir;
    const fs::path target = dir.path / "Keep.quarvel";
    fillFolder(target, {0});
    // Swapping must let each save stand even when both programs collide. Placing by renames may
    // fail when the other program gets in between, so there only the final state is checked.
    const struct {
        const char* placing;
        bool everySaveStands;
        std::function<void(uint8_t)> save;
    } ways[] = {
        {"swapped", true,
         [&](uint8_t byte) { SafeFile::replace(target, [&](const fs::path& f) { fillFolder(f, {byte}); }); }},
        {"renamed", false,
         [&](uint8_t byte) {
             // The process id is read when the save runs, after the fork, so the two programs
             // never build in the same fresh folder.
             const fs::path fresh = dir.path / ("fresh-" + std::to_string(::getpid()));
             fillFolder(fresh, {byte});
             try {
                 SafeFile::placeByRenames(fresh, target);
             } catch (const SafeFile::Failure&) {
                 // After a failed placing, the fresh folder is the caller's to remove; left there,
                 // it would show up in the final listing. The failure goes on to `saveRounds` to
                 // be counted.
                 fs::remove_all(fresh);
                 throw;
             }
         }},
    };
    for (const auto& way : ways) {
        const auto saveRounds = [&](uint8_t byte) {
            int failed = 0;
            for (int round = 0; round < rounds; ++round) {
                try {
                    way.save(byte);
                } catch (const SafeFile::Failure&) {
                    ++failed;
                }
            }
            return failed;
        };
        const pid_t other = ::fork();
        ASSERT_GE(other, 0);
        // The child reports its failures as its exit status, which holds only eight bits:
        // uncapped, 256 would read as 0. `_exit` skips destructors, so the child does not delete
        // the folder the parent still uses.
        if (other == 0) ::_exit(std::min(saveRounds(2), 255));
        const int failed = saveRounds(1);
        int status = 0;
        ::waitpid(other, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        if (way.everySaveStands) {
            EXPECT_EQ(failed, 0) << way.placing;
            EXPECT_EQ(WEXITSTATUS(status), 0) << way.placing;
        }
        EXPECT_EQ(namesIn(dir.path), std::set<std::string>{"Keep.quarvel"}) << way.placing;
        // Either program may save last, but the package must be wholly one's. A 0 would mean that
        // no save stood.
        const Bytes last = contentOf(target, true);
        EXPECT_TRUE(last == Bytes{1} || last == Bytes{2}) << way.placing;
    }
}

// A replacement cut off midway leaves its fresh entry beside the target, the old entry or a
// half-built one; the next one of that target removes it, and nothing else: only the exact names
// the writer draws for the target go.
TEST(SafeFile, WhatACutOffReplacementLeftIsRemovedAndNothingElse) {
    const TempDir dir;
    const std::string keep = "Keep.quarvel", longName = repeated("a", 240) + ".quarvel"; // 248 bytes
    // The number has one to nine digits and no leading zero, and the target's name is cut just
    // enough for the whole to fit 255 bytes. For the 248-byte name, `.saving-123456789` takes 17
    // bytes and leaves 238; `.saving-1` takes 9 and leaves 246, which is 240 letters and `.quarv`.
    // So 238 letters with `.saving-1` is no name the writer would draw.
    const struct {
        std::string target, entry;
        bool removed;
    } cases[] = {
        {keep, "Keep.quarvel.saving-0", true},
        {keep, "Keep.quarvel.saving-999999999", true},
        {longName, repeated("a", 238) + ".saving-123456789", true}, // the target's name cut to fit
        {longName, repeated("a", 240) + ".quarv.saving-1", true},
        {longName, repeated("a", 238) + ".saving-1", false}, // cut for another number
        {keep, "Keep.quarvel.saving-0123", false},
        {keep, "Keep.quarvel.saving-1000000000", false},
        {keep, "Keep.quarvel.saving-", false},
        {keep, "Keep.quarvel.saving-12 notes", false},
        {keep, "Keep.quarvel.saving-12.saving-3", false},
        {keep, "Keep.quarvel.old-12", false},
        {keep, "Other.quarvel.saving-12", false},
        {keep, "Keep.saving-12", false},
    };
    // Both targets must survive their own cleanup; the loop adds each entry that is not to be
    // removed.
    std::set<std::string> kept{keep, longName};
    for (const auto& c : cases) {
        // A half-built package with a folder its owner made read-only.
        fillFolder(dir.path / c.entry, {1});
        fs::create_directory(dir.path / c.entry / "refs");
        SafeFile::write(dir.path / c.entry / "refs" / "photo.png", {2});
        // Deleting `photo.png` needs write permission on `refs`, so for an ordinary user the
        // cleanup has to restore it before removing the tree.
        fs::permissions(dir.path / c.entry / "refs", fs::perms::owner_read | fs::perms::owner_exec);
        if (!c.removed) kept.insert(c.entry);
    }
    fillFolder(dir.path / keep, {3});
    fillFolder(dir.path / longName, {4});
    for (const std::string& target : {keep, longName}) SafeFile::removeLeftovers(dir.path / target);
    EXPECT_EQ(namesIn(dir.path), kept);
}

} // namespace
} // namespace TolvaCore
