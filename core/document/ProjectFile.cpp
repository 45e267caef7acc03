#include "core/document/ProjectFile.h"

#include "core/foundation/JsonDismantling.h"
#include "core/foundation/SafeFile.h"
#include "core/model/DocumentError.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <new>
#include <system_error>

namespace TolvaCore::ProjectFile {

namespace fs = std::filesystem;

namespace {
constexpr const char* outOfMemory = "The project could not be opened: it needs more memory than is free.";
} // namespace

Failure::Failure(Kind kind, int version, const std::string& description)
    : std::runtime_error(description), kind_(kind), version_(version) {}

Failure Failure::newerFormat(int version) {
    return {Kind::newerFormat, version,
            "This project was saved by a newer version of Quarvel (format " + std::to_string(version) + ")."};
}

Failure Failure::unknownFormat(int version) {
    return {Kind::unknownFormat, version,
            "This project names a format no version of Quarvel wrote (format " + std::to_string(version) + ")."};
}

Failure Failure::missingProject() { return {Kind::missingProject, 0, "This project package has no project.json."}; }

Failure Failure::gone(const fs::path& package) {
    return {Kind::gone, 0,
            "The project package “" + package.filename().string() +
                "” is no longer there: it was moved, renamed or deleted."};
}

Failure Failure::unreadable(const fs::path& package, std::error_code error) {
    return {Kind::unreadable, 0,
            "The project package “" + package.filename().string() + "” cannot be read: " + error.message() + "."};
}

std::string encode(const Project& project) { return dumpJSON(toJSON(project)); }

Project decode(std::string_view text) {
    Json json = parseJSON(text);
    const Dismantling dismantling(json);
    int version = field<int>(json, "formatVersion");
    if (version > Project::currentFormatVersion) throw Failure::newerFormat(version);
    if (version < Project::firstFormatVersion) throw Failure::unknownFormat(version);
    try {
        return TolvaCore::decode<Project>(json);
    } catch (const JsonError&) {
        throw;
    } catch (const Json::exception&) {
        // Readers of other libraries may use nlohmann's throwing accessors.
        throw JsonError("The project file holds a value of the wrong kind.");
    }
}

namespace {
std::vector<uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }
} // namespace

Package wrapper(const Project& project, const std::optional<std::vector<uint8_t>>& thumbnail) {
    Package package;
    package.files[std::string(projectEntry)] = bytesOf(encode(project));
    if (thumbnail) package.files[std::string(thumbnailEntry)] = *thumbnail;
    if (!project.attachments.empty()) {
        auto& folder = package.folders[std::string(attachmentsEntry)];
        for (const auto& [name, bytes] : project.attachments) {
            if (!Project::isValidAttachmentName(name))
                throw DocumentError("The attachment “" + name +
                                    "” cannot be saved: its name is not a plain file name.");
            folder[name] = bytes;
        }
    }
    package.unreadable = project.unreadableAttachments;
    return package;
}

Project project(Package package) {
    auto entry = package.files.find(std::string(projectEntry));
    if (entry == package.files.end()) throw Failure::missingProject();
    const auto& bytes = entry->second;
    Project result = decode(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    auto folder = package.folders.find(std::string(attachmentsEntry));
    if (folder != package.folders.end())
        for (auto& [name, data] : folder->second)
            if (Project::isValidAttachmentName(name)) result.attachments[name] = std::move(data);
    for (auto& [name, reason] : package.unreadable)
        if (Project::isValidAttachmentName(name) && !result.attachments.count(name))
            result.unreadableAttachments[name] = std::move(reason);
    return result;
}

namespace {

/// How much of a file is compared with the bytes it may hold at a time.
constexpr size_t comparedChunk = size_t(1) << 20;
/// Why an attachment that was opened was not read whole.
constexpr std::string_view tooLargeForMemory = "it needs more memory than is free";
std::string inputError() { return std::generic_category().message(EIO); }

// Entries become paths below the package: each must be a plain name, in a folder the format has.
void requireWithinPackage(const Package& package) {
    const auto requirePlain = [](const std::string& name) {
        if (!Project::isValidAttachmentName(name))
            throw DocumentError("The project could not be saved: “" + name + "” is not a plain file name.");
    };
    for (const auto& [name, bytes] : package.files) requirePlain(name);
    for (const auto& [folder, files] : package.folders) {
        if (folder != attachmentsEntry)
            throw DocumentError("The project could not be saved: a project package has no folder “" + folder + "”.");
        for (const auto& [name, bytes] : files) requirePlain(name);
    }
}

// Why the entry `file` of the attachments folder cannot be read as an attachment, or nothing when
// it can: it is opened without following a link or waiting on a device, and closed at once.
std::optional<std::string> unreadableReason(const fs::path& file) {
    std::error_code error;
    const fs::file_type type = fs::symlink_status(file, error).type();
    if (error) return error.message();
    switch (type) {
    case fs::file_type::regular: break;
    case fs::file_type::not_found: return std::generic_category().message(ENOENT);
    case fs::file_type::symlink: return "it is a symbolic link, and links in a package are not followed";
    default: return "it is not a regular file";
    }
    const int descriptor = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0) return std::generic_category().message(errno);
    ::close(descriptor);
    return std::nullopt;
}

// Whether `file` is a regular file holding exactly `bytes`, compared a chunk at a time.
bool holds(const fs::path& file, const SharedBytes& bytes) {
    std::error_code error;
    if (!SafeFile::isPlainFile(file) || fs::file_size(file, error) != bytes.size() || error) return false;
    const int descriptor = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0) return false;
    std::vector<uint8_t> chunk(std::min(comparedChunk, bytes.size()) + 1);
    size_t at = 0;
    for (;;) {
        const ssize_t got = ::read(descriptor, chunk.data(), chunk.size());
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0 || size_t(got) > bytes.size() - at ||
            std::memcmp(chunk.data(), bytes.data() + at, size_t(got)) != 0) {
            ::close(descriptor);
            return got == 0 && at == bytes.size();
        }
        at += size_t(got);
    }
}

// The names in `folder`, in order.
std::vector<std::string> entryNames(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::ranges::sort(names);
    return names;
}

// Whether an entry of the attachments folder stays as it is: it is no attachment, or one the
// project could not read. A readable attachment the package does not hold is the project's, gone
// from it.
bool keptAttachment(const Package& package, const std::string& name, const fs::path& file) {
    return !Project::isValidAttachmentName(name) || package.unreadable.count(name) || unreadableReason(file);
}

// Carries into `fresh` what the package at `path` holds that is not the project's.
void keepOthers(const Package& package, const fs::path& path, const fs::path& fresh) {
    if (!SafeFile::isPlainFolder(path)) return;
    const auto attachments = package.folders.find(std::string(attachmentsEntry));
    for (const std::string& name : entryNames(path)) {
        const fs::path entry = path / name;
        if (name == projectEntry || name == thumbnailEntry || package.files.count(name)) continue;
        if (name != attachmentsEntry) {
            SafeFile::carry(entry, fresh / name);
        } else if (!SafeFile::isPlainFolder(entry)) {
            if (attachments != package.folders.end())
                throw DocumentError("The project could not be saved: “" + name +
                                    "” in the package is not a folder, so the attachments have nowhere to go.");
            SafeFile::carry(entry, fresh / name);
        } else {
            for (const std::string& file : entryNames(entry)) {
                if (attachments != package.folders.end() && attachments->second.count(file)) continue;
                if (!keptAttachment(package, file, entry / file)) continue;
                if (!SafeFile::isPlainFolder(fresh / name)) SafeFile::makeFolder(fresh / name);
                SafeFile::carry(entry / file, fresh / name / file);
            }
            // Made writable to be filled, it keeps the mode the user gave the old one.
            if (SafeFile::isPlainFolder(fresh / name)) SafeFile::copyMode(entry, fresh / name);
        }
    }
}

} // namespace

std::vector<PackageFile> projectFiles(const fs::path& path) {
    std::error_code error;
    const fs::file_type type = fs::symlink_status(path, error).type();
    if (type == fs::file_type::not_found) throw Failure::gone(path);
    if (error) throw Failure::unreadable(path, error);
    if (type != fs::file_type::directory) throw Failure::missingProject();
    fs::directory_iterator entries(path, error);
    if (error) throw Failure::unreadable(path, error);
    // Only the project file and the attachments are read; the thumbnail and other entries are never used.
    std::vector<PackageFile> files;
    if (SafeFile::isPlainFile(path / projectEntry))
        files.push_back({"", std::string(projectEntry), path / projectEntry});
    const fs::path folder = path / attachmentsEntry;
    if (!SafeFile::isPlainFolder(folder)) return files;
    std::vector<std::string> names;
    // A folder among the attachments is none of them.
    for (const auto& entry : fs::directory_iterator(folder, error))
        if (std::string name = entry.path().filename().string();
            Project::isValidAttachmentName(name) && !SafeFile::isPlainFolder(entry.path()))
            names.push_back(std::move(name));
    std::ranges::sort(names);
    for (std::string& name : names) files.push_back({std::string(attachmentsEntry), name, folder / name});
    return files;
}

Package readPackage(const fs::path& path) {
    Package package;
    for (const PackageFile& file : projectFiles(path)) {
        if (file.folder.empty()) {
            package.files[file.name] = SafeFile::readFile(file.path, largestProjectFile, SafeFile::Link::refused);
            continue;
        }
        try {
            package.folders[file.folder][file.name] =
                SafeFile::readFile(file.path, std::numeric_limits<std::uintmax_t>::max(), SafeFile::Link::refused);
        } catch (const SafeFile::ReadFailure& failure) {
            // Kept, as one that could not be opened: the next save must not drop it.
            package.unreadable[file.name] = failure.kind() == SafeFile::ReadFailure::Kind::tooLarge
                                                ? std::string(tooLargeForMemory)
                                                : unreadableReason(file.path).value_or(inputError());
        }
    }
    return package;
}

void writePackage(const Package& package, const fs::path& path, Others others) {
    requireWithinPackage(package);
    const bool keep = others == Others::kept;
    try {
        SafeFile::removeLeftovers(path);
        // The package at `path` is only read until the new one takes its place: what goes over
        // unchanged is linked, never moved, so that a save cut off anywhere leaves it whole.
        SafeFile::replace(path, [&](const fs::path& fresh) {
            SafeFile::makeFolder(fresh);
            for (const auto& [name, bytes] : package.files) SafeFile::write(fresh / name, bytes);
            for (const auto& [folder, files] : package.folders) {
                SafeFile::makeFolder(fresh / folder);
                // A file that holds the bytes already goes over as it is: neither written again
                // nor made to take more room than it does.
                for (const auto& [name, bytes] : files)
                    if (keep && holds(path / folder / name, bytes))
                        SafeFile::carry(path / folder / name, fresh / folder / name);
                    else
                        SafeFile::write(fresh / folder / name, bytes);
            }
            if (keep) keepOthers(package, path, fresh);
        });
    } catch (const SafeFile::Failure& failure) {
        throw DocumentError(failure.sentence("The project could not be saved"));
    }
}

bool isPackage(const fs::path& path) {
    std::error_code error;
    return path.filename().string().ends_with(packageSuffix) && fs::is_directory(path, error) &&
           fs::exists(path / projectEntry, error);
}

std::optional<fs::path> outermostPackage(const fs::path& folder) {
    // Through a link a folder lies inside a package its path does not name: the path as the file
    // system resolves it counts.
    std::error_code error;
    fs::path at = fs::weakly_canonical(folder, error);
    if (error) at = folder.lexically_normal();
    std::optional<fs::path> outermost;
    for (; at.has_relative_path(); at = at.parent_path())
        if (at.has_filename() && isPackage(at)) outermost = at;
    return outermost;
}

fs::path outsidePackages(const fs::path& folder) {
    if (std::optional<fs::path> package = outermostPackage(folder)) return package->parent_path();
    fs::path outside = folder.lexically_normal();
    // A trailing separator names the folder before it.
    if (!outside.has_filename() && outside.has_relative_path()) outside = outside.parent_path();
    return outside;
}

Project open(const fs::path& path, const std::function<void(const Package&)>& seen) {
    try {
        Package package = readPackage(path);
        if (seen) seen(package);
        return project(std::move(package));
    } catch (const std::bad_alloc&) {
        throw DocumentError(outOfMemory);
    }
}

Project openFile(const fs::path& path) {
    try {
        const std::vector<uint8_t> bytes = SafeFile::readFile(path, largestProjectFile, SafeFile::Link::followed);
        return decode(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    } catch (const std::bad_alloc&) {
        throw DocumentError(outOfMemory);
    }
}

void save(const Project& project, const fs::path& path) { writePackage(wrapper(project), path); }

} // namespace TolvaCore::ProjectFile
