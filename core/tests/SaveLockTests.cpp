// Two programs saving in one folder take turns: the second looks at a package only once the
// first's write stands, so neither loses what the other wrote, and a save cut off lets its turn go.
#include <gtest/gtest.h>

#include "core/tests/WriteFaults.h"

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>

#include "core/document/ProjectFile.h"
#include "core/foundation/SafeFile.h"
#include "core/foundation/SaveLock.h"
#include "core/foundation/UUID.h"

namespace TolvaCore {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// A fresh folder under the system's temporary folder, removed with the fixture.
struct TempDir {
    fs::path path = fs::temp_directory_path() / ("quarvel-savelock-" + UUID::random().string());
    TempDir() { fs::create_directories(path); }
    ~TempDir() { fs::remove_all(path); }
};

// The lock for saving `entry`, waited for as a program does between its other work.
SaveLock takeWaiting(const fs::path& entry) {
    constexpr auto look = std::chrono::milliseconds(1);
    for (;;) {
        if (std::optional<SaveLock> lock = SaveLock::tryTake(entry)) return std::move(*lock);
        std::this_thread::sleep_for(look);
    }
}

// The exit status `run` gives in a child process, -1 where it did not end by itself.
int inChild(const std::function<int()>& run) {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(run());
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Whether another process takes the lock for saving `entry` at once.
bool takenElsewhere(const fs::path& entry) {
    return inChild([&] { return SaveLock::tryTake(entry) ? 1 : 0; }) == 1;
}

Bytes bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

} // namespace

// The lock is the folder's: held, it keeps every other program's save of the package, and of a
// name beside it not there yet (Save As), waiting; a save elsewhere goes on. Let go, or its
// process killed midway, the next save takes it.
TEST(SaveLock, ASaveWaitsWhileAnotherProgramSavesInTheFolder) {
    const TempDir dir;
    const fs::path keep = dir.path / "Keep.quarvel";
    fs::create_directories(keep);
    fs::create_directories(dir.path / "other");
    std::optional<SaveLock> held = SaveLock::tryTake(keep);
    ASSERT_TRUE(held);
    const struct {
        const char* what;
        fs::path entry;
        bool taken;
    } cases[] = {
        {"the package", keep, false},
        {"a new package beside it", dir.path / "New.quarvel", false},
        {"a package in another folder", dir.path / "other" / "Keep.quarvel", true},
    };
    for (const auto& c : cases) EXPECT_EQ(takenElsewhere(c.entry), c.taken) << c.what;
    held.reset();
    EXPECT_TRUE(takenElsewhere(keep)) << "let go";

    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t killed = ::fork();
    ASSERT_GE(killed, 0);
    if (killed == 0) {
        const SaveLock lock = takeWaiting(keep);
        const char taken = 't';
        if (::write(ready[1], &taken, 1) != 1) ::_exit(1);
        ::pause();
        ::_exit(0);
    }
    char taken = 0;
    ASSERT_EQ(::read(ready[0], &taken, 1), 1);
    ::close(ready[0]);
    ::close(ready[1]);
    EXPECT_FALSE(SaveLock::tryTake(keep)) << "held by the other program";
    ::kill(killed, SIGKILL);
    ::waitpid(killed, nullptr, 0);
    EXPECT_TRUE(SaveLock::tryTake(keep)) << "its program killed";
}

// A folder an ordinary user may write in but not read cannot be locked: its saves go on, unguarded,
// rather than waiting for ever.
TEST(SaveLock, AFolderThatCannotBeReadIsSavedInUnguarded) {
    const TempDir dir;
    const fs::path unlisted = dir.path / "unlisted";
    fs::create_directories(unlisted);
    fs::permissions(dir.path, fs::perms::others_exec, fs::perm_options::add);
    ::chmod(unlisted.c_str(), S_IWUSR | S_IXUSR | S_IWGRP | S_IXGRP | S_IWOTH | S_IXOTH);
    EXPECT_EQ(asOrdinaryUser([&] {
                  const std::optional<SaveLock> first = SaveLock::tryTake(unlisted / "Keep.quarvel");
                  const std::optional<SaveLock> second = SaveLock::tryTake(unlisted / "Keep.quarvel");
                  return std::string(first && second ? "both saves go on" : "a save waits");
              }),
              "both saves go on");
    ::chmod(unlisted.c_str(), S_IRWXU);
}

// Two programs each adding an attachment to one package, save after save: each reads the package
// and writes it back under the lock, so every attachment either added is there at the end, with
// the user's own files, and nothing is left beside the package.
TEST(SaveLock, TwoProgramsSavingOnePackageLoseNothing) {
    constexpr int rounds = 40;
    const TempDir dir;
    const fs::path keep = dir.path / "Keep.quarvel";
    Project start;
    start.attachments["start.txt"] = bytesOf("start");
    ProjectFile::save(start, keep);
    SafeFile::write(keep / "notes.txt", bytesOf("the user's notes"));
    fs::create_directory(keep / "refs");
    SafeFile::write(keep / "refs" / "photo.png", bytesOf("a picture"));

    const auto saveRounds = [&](char program) {
        for (int round = 0; round < rounds; ++round) {
            const SaveLock lock = takeWaiting(keep);
            Project project = ProjectFile::open(keep);
            const std::string name = program + std::to_string(round) + ".txt";
            project.attachments[name] = bytesOf(name);
            ProjectFile::save(project, keep);
        }
    };
    const pid_t other = ::fork();
    ASSERT_GE(other, 0);
    if (other == 0) {
        try {
            saveRounds('b');
        } catch (...) {
            ::_exit(1);
        }
        ::_exit(0);
    }
    saveRounds('a');
    int status = 0;
    ::waitpid(other, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    std::set<std::string> expected{"start.txt"};
    for (int round = 0; round < rounds; ++round)
        for (const char program : {'a', 'b'}) expected.insert(program + std::to_string(round) + ".txt");
    std::set<std::string> found;
    for (const auto& [name, bytes] : ProjectFile::open(keep).attachments) found.insert(name);
    EXPECT_EQ(found, expected);
    EXPECT_EQ(SafeFile::read(keep / "notes.txt"), bytesOf("the user's notes"));
    EXPECT_EQ(SafeFile::read(keep / "refs" / "photo.png"), bytesOf("a picture"));
    std::set<std::string> beside;
    for (const auto& entry : fs::directory_iterator(dir.path)) beside.insert(entry.path().filename().string());
    EXPECT_EQ(beside, std::set<std::string>{"Keep.quarvel"});
}

} // namespace TolvaCore
