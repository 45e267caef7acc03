#include "core/document/ProjectFile.h"

#include "core/foundation/JsonDismantling.h"
#include "core/foundation/SafeFile.h"
#include "core/model/DocumentError.h"

#include <new>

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
    return result;
}

namespace {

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

} // namespace

Package readPackage(const fs::path& path) {
    std::error_code error;
    const fs::file_type type = fs::symlink_status(path, error).type();
    if (type == fs::file_type::not_found) throw Failure::gone(path);
    if (error) throw Failure::unreadable(path, error);
    if (type != fs::file_type::directory) throw Failure::missingProject();
    fs::directory_iterator entries(path, error);
    if (error) throw Failure::unreadable(path, error);
    Package package;
    for (const auto& entry : entries) {
        std::string name = entry.path().filename().string();
        if (SafeFile::isPlainFile(entry.path())) {
            // Only the project file is read; the thumbnail and other entries are never used.
            if (name == projectEntry)
                package.files[name] = SafeFile::readFile(entry.path(), largestProjectFile, SafeFile::Link::refused);
        } else if (name == attachmentsEntry && SafeFile::isPlainFolder(entry.path())) {
            auto& folder = package.folders[name];
            for (const auto& file : fs::directory_iterator(entry.path(), error)) {
                std::string fileName = file.path().filename().string();
                if (Project::isValidAttachmentName(fileName) && SafeFile::isPlainFile(file.path()))
                    if (auto bytes = SafeFile::read(file.path())) folder[fileName] = std::move(*bytes);
            }
        }
    }
    return package;
}

void writePackage(const Package& package, const fs::path& path) {
    requireWithinPackage(package);
    try {
        SafeFile::replace(path, [&](const fs::path& fresh) {
            fs::create_directory(fresh);
            for (const auto& [name, bytes] : package.files) SafeFile::write(fresh / name, bytes);
            for (const auto& [folder, files] : package.folders) {
                fs::create_directory(fresh / folder);
                for (const auto& [name, bytes] : files) SafeFile::write(fresh / folder / name, bytes);
            }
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
