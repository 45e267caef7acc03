#pragma once
// Reading and replacing files and folders so that a failed write never leaves a half-written
// entry in place of a good one, nor anything beside it.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace TolvaCore::SafeFile {

/// The longest name of one entry, in bytes, that the file systems of a Linux desktop hold.
inline constexpr std::size_t maxNameBytes = 255;

/// `name` cut to at most `bytes` bytes, never inside a UTF-8 character.
std::string cutToBytes(std::string name, std::size_t bytes);

/// A write that failed: the entry the user named, and why.
class Failure : public std::runtime_error {
public:
    /// The system's reason for the error number `error`.
    Failure(std::filesystem::path target, int error);
    Failure(std::filesystem::path target, std::string reason);

    const std::filesystem::path& target() const { return target_; }
    /// "No space left on device", "it is write-protected".
    const std::string& reason() const { return reason_; }
    /// `failed` completed with the target's name and the reason: "The export could not be written
    /// to “Part.3mf”: No space left on device."
    std::string sentence(std::string_view failed) const;

private:
    std::filesystem::path target_;
    std::string reason_;
};

/// A file that was not read, with a sentence naming it and the cause as `what()`.
class ReadFailure : public std::runtime_error {
public:
    enum class Kind {
        /// Nothing is at the path.
        missing,
        /// A folder, pipe, socket, device or (where links are not followed) a link.
        notFile,
        /// Larger than the reader takes, or than the free memory holds.
        tooLarge,
        /// The system refused it (no permission, a name too long, an input error…).
        unreadable,
    };
    ReadFailure(Kind kind, const std::string& sentence) : std::runtime_error(sentence), kind_(kind) {}
    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

/// How a symbolic link at the path itself is taken.
enum class Link { followed, refused };

/// The bytes of the regular file at `path`, which may hold at most `largest` bytes. Reading never
/// waits on what is no file: a pipe, socket, device or folder is refused before it is opened, and
/// again from the opened descriptor should one have been put there meanwhile; a file too large is
/// refused by its size before a byte is read. The reading stops at the calling thread's
/// cancellation. Throws ReadFailure.
std::vector<uint8_t> readFile(const std::filesystem::path& path, std::uintmax_t largest, Link link);

/// The bytes of a regular file (a symbolic link is not followed), or none when it is no regular
/// file or cannot be read.
std::optional<std::vector<uint8_t>> read(const std::filesystem::path& path);

/// Whether `path` is a regular file or a folder itself, not a link to one.
bool isPlainFile(const std::filesystem::path& path);
bool isPlainFolder(const std::filesystem::path& path);

/// Writes `bytes` to a new or truncated file and puts them on disk; throws `Failure` naming
/// `path` when any of them did not get there.
void write(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);

/// Builds the new entry with `fill` at a fresh path beside `path`, then swaps it with what stood
/// at `path` (file or folder, removed once the new entry stands) in one step. A folder is thus
/// replaced whole, never merged into. The fresh name keeps within `maxNameBytes`; a target name
/// longer than that, a folder that cannot be entered or written and a target without write
/// permission fail before `fill` runs. When `fill` or the swap fails, the old entry stands,
/// `restore` moves what `fill` moved into the fresh entry back out, and the fresh entry is removed
/// (kept when `restore` answers that something stays in it, so that nothing is lost); the failure
/// goes on to the caller, a file system failure as a `Failure` naming `path`. Nothing is left
/// beside `path` either way, unless `restore` answered so.
void replace(const std::filesystem::path& path, const std::function<void(const std::filesystem::path&)>& fill,
             const std::function<bool()>& restore = {});
/// Replaces the file at `path` with one holding `bytes`, as above.
void replace(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);

} // namespace TolvaCore::SafeFile
