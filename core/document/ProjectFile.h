#pragma once
// The project package: a directory holding "project.json", an optional "thumbnail.png" and a
// "maps" folder of attachments. Turns a Project into JSON and a package and back.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "core/document/Project.h"

namespace TolvaCore::ProjectFile {

/// The ending of a package directory's name.
inline constexpr std::string_view packageSuffix = ".quarvel";
inline constexpr std::string_view projectEntry = "project.json";
inline constexpr std::string_view thumbnailEntry = "thumbnail.png";
inline constexpr std::string_view attachmentsEntry = "maps";
/// The largest project file read, in a package or alone; a larger one is refused by its size
/// before it is read. The largest projects the program makes are one holding a mesh import of the
/// most triangles an import may add (48 MB) and, from the Part Library, the spur gear (124 KB).
inline constexpr std::uintmax_t largestProjectFile = 256'000'000;

/// A failure of opening a package, with its description as `what()`.
class Failure : public std::runtime_error {
public:
    enum class Kind { newerFormat, unknownFormat, missingProject, gone, unreadable };
    static Failure newerFormat(int version);
    /// A version before the first format, which no version of the program wrote.
    static Failure unknownFormat(int version);
    static Failure missingProject();
    /// Nothing is at the package's path any more.
    static Failure gone(const std::filesystem::path& package);
    /// The package is there, but the system refuses to list it.
    static Failure unreadable(const std::filesystem::path& package, std::error_code error);
    Kind kind() const { return kind_; }
    /// The file's version, for `newerFormat` and `unknownFormat`.
    int version() const { return version_; }

private:
    Failure(Kind kind, int version, const std::string& description);
    Kind kind_;
    int version_;
};

/// A package in memory: files at the top and folders of files, and the attachments that were
/// there but could not be read, by name with the reason.
struct Package {
    std::map<std::string, SharedBytes> files;
    std::map<std::string, std::map<std::string, SharedBytes>> folders;
    std::map<std::string, std::string> unreadable;
    friend bool operator==(const Package&, const Package&) = default;
};

/// Pretty-printed JSON with sorted keys; the version is written as the project holds it.
std::string encode(const Project& project);
/// Reads the version first (newer than this program: `Failure::newerFormat`; before the first
/// format: `Failure::unknownFormat`), then the whole project; a malformed file throws JsonError. Attachments are empty.
Project decode(std::string_view json);

/// The package of a project, sharing its attachments' bytes. Throws DocumentError for an
/// attachment name that is not a plain file name, JsonError when a text cannot be written.
Package wrapper(const Project& project, const std::optional<std::vector<uint8_t>>& thumbnail = std::nullopt);
/// The project of a package, with its attachments, readable or not (entries that are no plain
/// file names skipped), moved out of the package.
Project project(Package package);

/// A file of a package that a project reads: under `name` at the top, or in `folder`.
struct PackageFile {
    std::string folder;
    std::string name;
    std::filesystem::path path;
};
/// The files a project reads from the package at `path`, in `Package`'s order, without reading
/// them: the project file when it is a regular file, and every entry of the attachments folder
/// named as an attachment that is no folder, readable or not. Throws `Failure::gone` when nothing
/// is at the path, `Failure::unreadable` when it cannot be listed and `Failure::missingProject`
/// when it is no directory.
std::vector<PackageFile> projectFiles(const std::filesystem::path& path);
/// Reads a package directory: the project file and the attachments. Symbolic links are not
/// followed: a linked project file counts as absent, a linked attachment as unreadable, as one
/// that is no regular file or that the system refuses to read. Throws as `projectFiles`, and
/// SafeFile::ReadFailure when the project file cannot be read or is larger than
/// `largestProjectFile`.
Package readPackage(const std::filesystem::path& path);
/// What a save does with the entries that the package it writes over holds and that are not the
/// project's.
enum class Others {
    /// Kept: the user's notes, pictures and exports stay in the package.
    kept,
    /// Dropped with the package, as Save As over another package says it will.
    dropped,
};

/// Writes the package beside `path`, then swaps it in, so that at every instant `path` holds the
/// old package or the new one, whole. With `Others::kept` the new package keeps what is not the
/// project's: every entry but the project file, the thumbnail and the attachments folder, and in
/// that folder the unreadable attachments and every entry that is no attachment, go over
/// unchanged, and so does an attachment whose bytes are the package's rather than being written
/// again; each as a hard link to the same file (a copy where the file system refuses a link), its
/// folders made anew in their modes, the old package left as it is until the new one stands. What
/// an earlier save cut off midway left beside `path` is removed first. Entries must be plain file
/// names, folders only "maps"; anything else is refused before a byte is written. Throws
/// DocumentError with a sentence on failure.
void writePackage(const Package& package, const std::filesystem::path& path, Others others = Others::kept);

/// Whether `path` is a package: a directory named with `packageSuffix` that holds `projectEntry`.
bool isPackage(const std::filesystem::path& path);
/// The outermost package `folder` is or lies inside, its links resolved; none where it lies in none.
std::optional<std::filesystem::path> outermostPackage(const std::filesystem::path& folder);
/// `folder`, or where it lies inside a package, the directory holding the outermost one: a package
/// is one item, never a place to save into.
std::filesystem::path outsidePackages(const std::filesystem::path& folder);

/// `project(readPackage(path))` (a package too large for the free memory ends in a
/// DocumentError), `seen` handed the package as read, and `writePackage(wrapper(project), path)`.
Project open(const std::filesystem::path& path, const std::function<void(const Package&)>& seen = {});
/// The project of a plain project file (a link followed to one), read as a package's project file is.
Project openFile(const std::filesystem::path& path);
void save(const Project& project, const std::filesystem::path& path);

} // namespace TolvaCore::ProjectFile
