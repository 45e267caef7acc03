#include "core/foundation/SafeFile.h"

#include "core/foundation/SafeFileInternal.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <limits>
#include <new>
#include <random>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "core/foundation/NumberFormat.h"
#include "kernel/core/Parallel.h"

namespace TolvaCore::SafeFile {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view savingPurpose = "saving";
constexpr std::string_view oldPurpose = "old";
/// Fresh names end in up to this many random digits.
constexpr uint64_t drawRange = 1'000'000'000;
/// Names drawn before giving up: each is taken only by a leftover or another program's save.
constexpr int maxDraws = 64;
/// Swaps tried while other programs keep putting an entry at the target in between.
constexpr int maxPlacings = 8;
constexpr mode_t writeBits = S_IWUSR | S_IWGRP | S_IWOTH;
constexpr std::string_view writeProtected = "it is write-protected";

// Reads go in pieces of this, the cancellation looked at between them.
constexpr size_t readPiece = size_t(16) << 20;
// What a file that grows as it is read added is read in pieces of this.
constexpr size_t growthPiece = 4096;

// A file descriptor closed when it goes.
struct Descriptor {
    explicit Descriptor(int fd) : fd(fd) {}
    ~Descriptor() { ::close(fd); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int fd;
};

fs::file_type typeOf(const fs::path& path) {
    std::error_code error;
    return fs::symlink_status(path, error).type();
}

void step() {
    if (!beforeStep) return;
    const int error = errno;
    beforeStep();
    errno = error;
}

// The names in `folder`, read whole before any of them changes.
std::vector<std::string> namesIn(const fs::path& folder, std::error_code& error) {
    std::vector<std::string> names;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error))
        names.push_back(entry->path().filename().string());
    return names;
}

// Removes the entry at `path`, a folder with all it holds; the first error number, or 0. A folder
// the user made read-only is opened up as it goes: it goes with the entry.
int removeTree(const fs::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return errno == ENOENT ? 0 : errno;
    if (S_ISDIR(info.st_mode)) {
        if ((info.st_mode & S_IRWXU) != S_IRWXU) {
            step();
            ::chmod(path.c_str(), (info.st_mode & ~S_IFMT) | S_IRWXU);
        }
        std::error_code error;
        int failed = 0;
        for (const std::string& name : namesIn(path, error))
            if (const int removal = removeTree(path / name); failed == 0) failed = removal;
        if (error) return error.value();
        if (failed != 0) return failed;
        step();
        return ::rmdir(path.c_str()) == 0 ? 0 : errno;
    }
    step();
    return ::unlink(path.c_str()) == 0 ? 0 : errno;
}

// Removes an entry set aside from `target`: one left would stay beside it.
void removeOrFail(const fs::path& entry, const fs::path& target) {
    if (const int failed = removeTree(entry)) throw Failure(target, failed);
}

// The name `sibling` draws beside `target` for `purpose` and `number`.
std::string drawnName(const fs::path& target, std::string_view purpose, uint64_t number) {
    const std::string suffix = "." + std::string(purpose) + "-" + std::to_string(number);
    return cutToBytes(target.filename().string(), maxNameBytes - suffix.size()) + suffix;
}

// Whether `name` is one `sibling` draws beside `target` for `purpose`.
bool isDrawnFor(const fs::path& target, std::string_view name, std::string_view purpose) {
    const size_t digits = name.size() - (name.find_last_not_of("0123456789") + 1);
    uint64_t number = 0;
    const char* end = name.data() + name.size();
    const auto read = std::from_chars(end - digits, end, number);
    return digits > 0 && read.ec == std::errc() && number < drawRange && name == drawnName(target, purpose, number);
}

// A name beside `target` that nothing uses yet, within the name limit however long the target's
// name is. Any answer but "not there" other than a taken name (a folder that cannot be entered)
// is the target's failure.
fs::path sibling(const fs::path& target, std::string_view purpose) {
    // Drawn afresh each time: a generator's state would be shared with a forked process.
    std::random_device random;
    for (int draw = 0; draw < maxDraws; ++draw) {
        const uint64_t number = (uint64_t(random()) << 32 | random()) % drawRange;
        const fs::path candidate = target.parent_path() / drawnName(target, purpose, number);
        struct stat info {};
        if (::lstat(candidate.c_str(), &info) == 0) continue;
        if (errno != ENOENT) throw Failure(target, errno);
        return candidate;
    }
    throw Failure(target, EEXIST);
}

// Every folder inside a folder being replaced is read as its entries are carried over, and emptied
// once the new folder stands: one that cannot be read, or that holds entries and cannot be written
// while another user owns it (its owner is let in as it is emptied), fails, named by its path
// inside `target`.
void requireEmptiable(const fs::path& target) {
    std::vector<fs::path> pending{fs::path()};
    while (!pending.empty()) {
        const fs::path inside = std::move(pending.back());
        pending.pop_back();
        const fs::path folder = inside.empty() ? target : target / inside;
        const auto refusal = [&](std::string_view what, int error) {
            if (inside.empty()) return Failure(target, error);
            return Failure(target,
                           "its folder “" + inside.string() + "” " + std::string(what) + ": " + std::strerror(error));
        };
        std::error_code error;
        bool holds = false;
        for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
            holds = true;
            if (entry->symlink_status(error).type() == fs::file_type::directory)
                pending.push_back(inside / entry->path().filename());
        }
        if (error) throw refusal("cannot be read", error.value());
        if (inside.empty() || !holds || ::access(folder.c_str(), W_OK | X_OK) == 0) continue;
        const int denied = errno;
        struct stat info {};
        if (::lstat(folder.c_str(), &info) != 0 || info.st_uid != ::geteuid())
            throw refusal("cannot be changed", denied);
    }
}

// A name the file system can hold, and nothing at it that the user has kept from being changed:
// an old folder that cannot be emptied would stay beside the new one.
void requireReplaceable(const fs::path& target) {
    if (target.filename().string().size() > maxNameBytes) throw Failure(target, ENAMETOOLONG);
    struct stat info {};
    if (::lstat(target.c_str(), &info) != 0) {
        if (errno == ENOENT) return;
        throw Failure(target, errno);
    }
    if (S_ISLNK(info.st_mode)) return;
    if ((info.st_mode & writeBits) == 0) throw Failure(target, std::string(writeProtected));
    if (!S_ISDIR(info.st_mode)) return;
    if (::access(target.c_str(), W_OK) != 0) throw Failure(target, errno);
    requireEmptiable(target);
}

// Whether a rename failed only because an entry stands at the target.
bool isTaken(int error) { return error == ENOTEMPTY || error == EEXIST || error == EISDIR || error == ENOTDIR; }

// Whether the file system cannot swap two entries in one step.
bool cannotSwap(int error) { return error == EINVAL || error == ENOSYS || error == EXDEV; }

// Whether the file system refuses a hard link where a copy may do: across mounts, to a file
// another user owns, past the most links a file may have, or on a file system without links.
bool linkRefused(int error) { return error == EXDEV || error == EPERM || error == EMLINK || error == EOPNOTSUPP; }

// Puts `fresh` at `target`; afterwards `fresh` holds what stood at the target, or nothing.
void place(const fs::path& fresh, const fs::path& target) {
    for (int attempt = 0; attempt < maxPlacings; ++attempt) {
        step();
        if (::renameat2(AT_FDCWD, fresh.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0) return;
        if (errno == ENOENT) {
            step();
            if (::renameat2(AT_FDCWD, fresh.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return;
        }
        if (errno == EEXIST) continue; // another program put an entry there meanwhile
        if (cannotSwap(errno)) return placeByRenames(fresh, target);
        throw Failure(target, errno);
    }
    throw Failure(target, EBUSY);
}

void make(const fs::path& folder, mode_t mode) {
    step();
    if (::mkdir(folder.c_str(), mode) != 0) throw Failure(folder, errno);
}

void setMode(const fs::path& folder, mode_t mode) {
    step();
    if (::chmod(folder.c_str(), mode & ~S_IFMT) != 0) throw Failure(folder, errno);
}

} // namespace

std::function<void()> beforeStep;

Failure::Failure(fs::path target, int error) : Failure(std::move(target), std::string(std::strerror(error))) {}

Failure::Failure(fs::path target, std::string reason)
    : std::runtime_error("“" + target.filename().string() + "” could not be written: " + reason + "."),
      target_(std::move(target)), reason_(std::move(reason)) {}

std::string Failure::sentence(std::string_view failed) const {
    return std::string(failed) + " to “" + target_.filename().string() + "”: " + reason_ + ".";
}

std::string cutToBytes(std::string name, std::size_t bytes) {
    constexpr unsigned char continuationMask = 0xC0, continuation = 0x80;
    if (name.size() <= bytes) return name;
    while (bytes > 0 && (static_cast<unsigned char>(name[bytes]) & continuationMask) == continuation) --bytes;
    name.resize(bytes);
    return name;
}

bool isPlainFile(const fs::path& path) { return typeOf(path) == fs::file_type::regular; }

bool isPlainFolder(const fs::path& path) { return typeOf(path) == fs::file_type::directory; }

std::vector<uint8_t> readFile(const fs::path& path, std::uintmax_t largest, Link link) {
    using Kind = ReadFailure::Kind;
    const std::string name = "“" + path.filename().string() + "”";
    const auto refusal = [&](int error) {
        if (error == ENOENT) return ReadFailure(Kind::missing, "The file " + name + " does not exist.");
        // O_NOFOLLOW's answer for a link put in place after the look.
        if (error == ELOOP && link == Link::refused)
            return ReadFailure(Kind::notFile, name + " is a symbolic link, not a file.");
        return ReadFailure(Kind::unreadable,
                           "The file " + name + " could not be read: " + std::generic_category().message(error) + ".");
    };
    const auto requireFile = [&](mode_t mode) {
        if (S_ISREG(mode)) return;
        const char* what = S_ISDIR(mode)                    ? "a folder"
                           : S_ISFIFO(mode)                 ? "a named pipe"
                           : S_ISSOCK(mode)                 ? "a socket"
                           : S_ISCHR(mode) || S_ISBLK(mode) ? "a device"
                           : S_ISLNK(mode)                  ? "a symbolic link"
                                                            : "no regular file";
        throw ReadFailure(Kind::notFile, name + " is " + what + ", not a file.");
    };
    const auto tooLarge = [&](std::uintmax_t size) {
        return ReadFailure(Kind::tooLarge, "The file " + name + " is too large: it holds " + formatSize(size) +
                                               ", and a file of its kind may hold at most " + formatSize(largest) +
                                               ".");
    };

    // Looked at before it is opened: opening a device or a pipe may wait, or do something.
    struct stat seen {};
    if ((link == Link::followed ? ::stat(path.c_str(), &seen) : ::lstat(path.c_str(), &seen)) != 0)
        throw refusal(errno);
    requireFile(seen.st_mode);
    const int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | (link == Link::refused ? O_NOFOLLOW : 0);
    int opened;
    while ((opened = ::open(path.c_str(), flags)) < 0 && errno == EINTR) {}
    if (opened < 0) throw refusal(errno);
    const Descriptor file{opened};
    // What was opened is what is read: the path may name something else by now.
    struct stat held {};
    if (::fstat(file.fd, &held) != 0) throw refusal(errno);
    requireFile(held.st_mode);
    if (std::uintmax_t(held.st_size) > largest) throw tooLarge(std::uintmax_t(held.st_size));

    // Reads into `into` until `size` bytes came or the file ended; the count read.
    const auto readInto = [&](uint8_t* into, size_t size) {
        size_t done = 0;
        while (done < size) {
            const ssize_t count = ::read(file.fd, into + done, std::min(size - done, readPiece));
            if (count < 0 && errno == EINTR) continue;
            if (count < 0) throw refusal(errno);
            if (count == 0) break;
            done += size_t(count);
            TolvaKernel::checkCancelled();
        }
        return done;
    };
    std::vector<uint8_t> bytes;
    try {
        // One block of the file's size, then what a file growing meanwhile added, within the bound.
        bytes.resize(size_t(held.st_size));
        bytes.resize(readInto(bytes.data(), bytes.size()));
        if (bytes.size() == size_t(held.st_size)) {
            std::array<uint8_t, growthPiece> more;
            for (size_t count; (count = readInto(more.data(), more.size())) > 0;) {
                if (bytes.size() + count > largest) throw tooLarge(bytes.size() + count);
                bytes.insert(bytes.end(), more.begin(), more.begin() + count);
            }
        }
    } catch (const std::bad_alloc&) {
        throw ReadFailure(Kind::tooLarge,
                          "The file " + name + " is too large to read: it needs more memory than is free.");
    }
    return bytes;
}

std::optional<std::vector<uint8_t>> read(const fs::path& path) {
    try {
        return readFile(path, std::numeric_limits<std::uintmax_t>::max(), Link::refused);
    } catch (const ReadFailure&) {
        return std::nullopt;
    }
}

void write(const fs::path& path, const std::vector<uint8_t>& bytes) {
    step();
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (file < 0) throw Failure(path, errno);
    int error = 0;
    for (std::size_t done = 0; done < bytes.size() && error == 0;) {
        const ssize_t n = ::write(file, bytes.data() + done, bytes.size() - done);
        if (n > 0)
            done += std::size_t(n);
        else if (n == 0)
            error = EIO;
        else if (errno != EINTR)
            error = errno;
    }
    // On disk before the file takes another's place: some file systems find a full disk only as
    // they write back. A device that keeps nothing says EINVAL.
    if (error == 0 && ::fsync(file) != 0 && errno != EINVAL) error = errno;
    if (::close(file) != 0 && error == 0 && errno != EINTR) error = errno;
    if (error != 0) throw Failure(path, error);
}

void placeByRenames(const fs::path& fresh, const fs::path& target) {
    for (int attempt = 0; attempt < maxPlacings; ++attempt) {
        // A file over a file, or anything where nothing stands, goes in one step.
        step();
        if (std::rename(fresh.c_str(), target.c_str()) == 0) return;
        if (!isTaken(errno)) throw Failure(target, errno);
        const fs::path old = sibling(target, oldPurpose);
        step();
        if (std::rename(target.c_str(), old.c_str()) != 0) {
            if (errno == ENOENT) continue; // another program moved it meanwhile
            throw Failure(target, errno);
        }
        step();
        if (std::rename(fresh.c_str(), target.c_str()) == 0) return removeOrFail(old, target);
        const int error = errno;
        // The old entry goes back, unless another program put a newer one in its place meanwhile.
        step();
        if (std::rename(old.c_str(), target.c_str()) != 0 && typeOf(target) != fs::file_type::not_found)
            removeOrFail(old, target);
        if (!isTaken(error)) throw Failure(target, error);
    }
    throw Failure(target, EBUSY);
}

void replace(const fs::path& path, const std::function<void(const fs::path&)>& fill) {
    requireReplaceable(path);
    const fs::path fresh = sibling(path, savingPurpose);
    // Once the new entry stands, what is at `fresh` is the old one: removed as a half-built one is.
    const auto discard = [&] { removeTree(fresh); };
    try {
        fill(fresh);
        place(fresh, path);
        removeOrFail(fresh, path);
    } catch (const Failure& failure) {
        discard();
        throw Failure(path, failure.reason());
    } catch (const fs::filesystem_error& failure) {
        discard();
        throw Failure(path, failure.code().value());
    } catch (...) {
        discard();
        throw;
    }
}

void replace(const fs::path& path, const std::vector<uint8_t>& bytes) {
    replace(path, [&bytes](const fs::path& fresh) { write(fresh, bytes); });
}

void removeLeftovers(const fs::path& path) {
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    std::error_code unlisted;
    std::vector<std::string> leftovers = namesIn(folder, unlisted);
    // A folder that cannot be listed shows none; the replacement says what keeps it from writing there.
    std::erase_if(leftovers, [&](const std::string& name) { return !isDrawnFor(path, name, savingPurpose); });
    for (const std::string& name : leftovers) removeOrFail(folder / name, path);
}

void makeFolder(const fs::path& path) { make(path, S_IRWXU | S_IRWXG | S_IRWXO); }

void carry(const fs::path& from, const fs::path& to) {
    struct stat info {};
    if (::lstat(from.c_str(), &info) != 0) throw Failure(from, errno);
    if (S_ISDIR(info.st_mode)) {
        // Only its maker may look in while it is filled; it takes the old folder's mode once full.
        make(to, S_IRWXU);
        std::error_code error;
        for (const std::string& name : namesIn(from, error)) carry(from / name, to / name);
        if (error) throw Failure(from, error.value());
        return setMode(to, info.st_mode);
    }
    step();
    // Without following a link: a link is carried as itself.
    if (::linkat(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), 0) == 0) return;
    const int refused = errno;
    if (!linkRefused(refused)) throw Failure(to, refused);
    std::error_code error;
    if (S_ISREG(info.st_mode))
        fs::copy_file(from, to, error);
    else if (S_ISLNK(info.st_mode))
        fs::copy_symlink(from, to, error);
    else
        error.assign(refused, std::generic_category());
    if (error) throw Failure(to, error.value());
}

void copyMode(const fs::path& from, const fs::path& to) {
    struct stat info {};
    if (::lstat(from.c_str(), &info) != 0) throw Failure(from, errno);
    setMode(to, info.st_mode);
}

} // namespace TolvaCore::SafeFile
