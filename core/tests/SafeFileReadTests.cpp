#include <gtest/gtest.h>

#include "core/tests/Failure.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "core/foundation/SafeFile.h"
#include "core/foundation/UUID.h"

using namespace TolvaCore;
namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;
using Kind = SafeFile::ReadFailure::Kind;

struct TempDir {
    fs::path path = fs::temp_directory_path() / ("quarvel-read-" + UUID::random().string());
    TempDir() { fs::create_directories(path); }
    ~TempDir() { fs::remove_all(path); }
};

// A socket bound at `path`, closed with the fixture; its entry stays until the folder goes.
struct BoundSocket {
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    explicit BoundSocket(const fs::path& path) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << path;
    }
    ~BoundSocket() { ::close(fd); }
};

} // namespace

// Whatever stands at the path, the reading answers at once: the bytes of a regular file, or a
// sentence naming the file and what it is. A pipe with no writer, a device that never ends and a
// file whose size exceeds what its kind takes are never waited on or read.
TEST(SafeFileRead, ReadsRegularFilesOnlyAndAnswersAtOnce) {
    TempDir dir;
    constexpr std::uintmax_t largest = 1'000'000;
    std::ofstream(dir.path / "part.stl", std::ios::binary) << "solid";
    fs::create_symlink(dir.path / "part.stl", dir.path / "link.stl");
    ASSERT_EQ(::mkfifo((dir.path / "pipe.stl").c_str(), 0600), 0);
    fs::create_symlink(dir.path / "pipe.stl", dir.path / "to-pipe.stl");
    fs::create_symlink("/dev/zero", dir.path / "zero.stl");
    fs::create_directory(dir.path / "folder.stl");
    fs::create_symlink(dir.path / "gone.stl", dir.path / "dangling.stl");
    const BoundSocket socket(dir.path / "socket.stl");
    // Sparse: no byte of it is on disk.
    std::ofstream(dir.path / "huge.stl", std::ios::binary).close();
    fs::resize_file(dir.path / "huge.stl", 100'000'000'000);
    std::ofstream(dir.path / "full.stl", std::ios::binary).close();
    fs::resize_file(dir.path / "full.stl", largest);

    const std::string readable = "read";
    struct Case {
        const char* name;
        SafeFile::Link link;
        std::string answer;
        Kind kind = Kind::missing;
    } cases[] = {
        {"part.stl", SafeFile::Link::refused, readable},
        {"link.stl", SafeFile::Link::followed, readable},
        {"link.stl", SafeFile::Link::refused, "“link.stl” is a symbolic link, not a file.", Kind::notFile},
        {"pipe.stl", SafeFile::Link::followed, "“pipe.stl” is a named pipe, not a file.", Kind::notFile},
        {"to-pipe.stl", SafeFile::Link::followed, "“to-pipe.stl” is a named pipe, not a file.", Kind::notFile},
        {"zero.stl", SafeFile::Link::followed, "“zero.stl” is a device, not a file.", Kind::notFile},
        {"folder.stl", SafeFile::Link::followed, "“folder.stl” is a folder, not a file.", Kind::notFile},
        {"socket.stl", SafeFile::Link::followed, "“socket.stl” is a socket, not a file.", Kind::notFile},
        {"huge.stl", SafeFile::Link::followed,
         "The file “huge.stl” is too large: it holds 100 GB, and a file of its kind may hold at most 1 MB.",
         Kind::tooLarge},
        {"full.stl", SafeFile::Link::followed, readable},
        {"absent.stl", SafeFile::Link::followed, "The file “absent.stl” does not exist.", Kind::missing},
        {"dangling.stl", SafeFile::Link::followed, "The file “dangling.stl” does not exist.", Kind::missing},
    };
    for (const Case& c : cases) {
        try {
            const Bytes bytes = SafeFile::readFile(dir.path / c.name, largest, c.link);
            EXPECT_EQ(c.answer, readable) << c.name;
            EXPECT_EQ(bytes.size(), fs::file_size(dir.path / c.name)) << c.name;
        } catch (const SafeFile::ReadFailure& failure) {
            EXPECT_EQ(failure.what(), c.answer) << c.name;
            EXPECT_EQ(failure.kind(), c.kind) << c.name;
        }
    }
    EXPECT_EQ(SafeFile::readFile(dir.path / "part.stl", largest, SafeFile::Link::refused),
              Bytes({'s', 'o', 'l', 'i', 'd'}));
    // The reading without a limit takes only a plain file, and says none for anything else.
    EXPECT_EQ(SafeFile::read(dir.path / "part.stl"), Bytes({'s', 'o', 'l', 'i', 'd'}));
    for (const char* name : {"link.stl", "pipe.stl", "zero.stl", "folder.stl", "socket.stl", "absent.stl"})
        EXPECT_EQ(SafeFile::read(dir.path / name), std::nullopt) << name;
}

// A file that cannot be opened says the system's reason.
TEST(SafeFileRead, AFileThatCannotBeOpenedSaysWhy) {
    TempDir dir;
    const fs::path deep = dir.path / (std::string(300, 'a') + ".stl");
    EXPECT_EQ(failureMessage([&] { SafeFile::readFile(deep, 1, SafeFile::Link::followed); }),
              "The file “" + deep.filename().string() + "” could not be read: File name too long.");
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not hold for root";
    std::ofstream(dir.path / "locked.stl") << "x";
    fs::permissions(dir.path / "locked.stl", fs::perms::none);
    EXPECT_EQ(failureMessage([&] { SafeFile::readFile(dir.path / "locked.stl", 1, SafeFile::Link::followed); }),
              "The file “locked.stl” could not be read: Permission denied.");
}
