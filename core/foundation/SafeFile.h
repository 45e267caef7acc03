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
/// replaced whole, never merged into, and what stands at `path` is not changed before the swap:
/// at every instant `path` holds the old entry or the new one. The fresh name keeps within
/// `maxNameBytes`; a target name longer than that, a folder that cannot be entered or written, a
/// target without write permission and a folder inside the target that could not be read, or
/// emptied once the swap is made (a read-only one of the user's own is opened up as it goes),
/// fail before `fill` runs. When `fill`, the swap or the removal of the old entry fails, the
/// fresh entry is removed and the failure goes on to the caller, a file system failure as a
/// `Failure` naming `path`.
void replace(const std::filesystem::path& path, const std::function<void(const std::filesystem::path&)>& fill);
/// Replaces the file at `path` with one holding `bytes`, as above.
void replace(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);

/// Removes the fresh entries that replacements of `path` cut off midway (a crash, a power cut)
/// left beside it: only names `replace` draws for `path`. Another replacement of `path` under way
/// would lose its entry: the caller holds what keeps it from running meanwhile. Throws `Failure`
/// naming `path` when one cannot be removed.
void removeLeftovers(const std::filesystem::path& path);

/// Makes the folder `path`, writable to its maker while it is filled. Throws `Failure` naming it.
void makeFolder(const std::filesystem::path& path);
/// Puts at `to` what stands at `from`, leaving `from` as it is and taking no room: a file, link or
/// other entry that is no folder as a hard link to it, copied only where the file system refuses
/// a link; a folder made anew, its entries carried in turn and its mode that of `from` once it is
/// filled. Throws `Failure` naming the entry that could not be made.
void carry(const std::filesystem::path& from, const std::filesystem::path& to);
/// Gives the folder `to` the permissions of the folder `from`, once nothing more goes into it.
void copyMode(const std::filesystem::path& from, const std::filesystem::path& to);

} // namespace TolvaCore::SafeFile
