#pragma once
// The document: the timeline of steps, the rollback marker, body information and the
// project-wide parts. A plain value; every edit goes through the operations below.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/document/FeatureOperation.h"
#include "core/foundation/SharedBytes.h"
#include "core/model/Fit.h"
#include "core/document/LibraryInstance.h"
#include "core/model/Anchor.h"
#include "core/model/SmartObject.h"

namespace TolvaCore {

/// One timeline step.
struct Feature {
    UUID id;
    std::string name;
    /// Skipped by regeneration.
    bool suppressed = false;
    FeatureOperation operation;
    /// Stored face and edge references that find the step's faces and edges again.
    std::optional<std::vector<Anchor>> anchors;
    friend bool operator==(const Feature&, const Feature&) = default;
};

/// Display information of one body.
struct BodyInfo {
    std::string name;
    /// Red, green, blue from 0 to 1.
    TolvaKernel::Vec3f color;
    bool hidden = false;
    /// The filament slot of a multi-material printer.
    std::optional<int> filament;

    /// The six default body colours.
    static const std::array<TolvaKernel::Vec3f, 6>& palette();
    /// The colour of an inlay body.
    static constexpr TolvaKernel::Vec3f inlayColor{0.95f, 0.95f, 0.93f};

    friend bool operator==(const BodyInfo&, const BodyInfo&) = default;
};

struct Project {
    static constexpr int currentFormatVersion = 1;
    /// The first format a project was written in: no file holds an earlier one.
    static constexpr int firstFormatVersion = 0;

    int formatVersion = currentFormatVersion;
    std::vector<Feature> features;
    /// Index of the first rolled-back step; absent when every step is active.
    std::optional<int> rollback;
    /// Keyed by the id of the step that made the body.
    std::map<UUID, BodyInfo> bodies;
    /// Per sketch step: shown or hidden by the user.
    std::optional<std::map<UUID, bool>> sketchVisibility;
    std::optional<std::vector<SmartObject>> smartObjects;
    std::optional<FitSettings> fit;
    std::optional<std::vector<LibraryInstance>> libraryInstances;
    /// Files kept in the package (height maps, data tables, STEP files), by plain file name.
    std::map<std::string, SharedBytes> attachments;
    /// Files of the package's attachments folder that are there but could not be read, by name,
    /// with the reason: the steps that use one say why, and saving keeps the file as it is.
    std::map<std::string, std::string> unreadableAttachments;

    static Project make(std::vector<Feature> features = {});
    /// The built-in bracket: seven steps and one body "Bracket". New ids on every call.
    static Project sample();

    /// The first step with this id, or null.
    const Feature* operator[](const UUID& id) const;
    std::optional<size_t> index(const UUID& id) const;
    /// The steps regeneration runs: all, or those before the marker.
    std::span<const Feature> activeFeatures() const;

    /// base, a space and the first N = 1, 2, ... that no step is named.
    std::string nextName(const std::string& base) const;
    /// Adds a step named `name` (else the next name of the operation's display name).
    UUID append(FeatureOperation operation, std::optional<std::string> name = std::nullopt);
    /// Puts the step before the first rolled-back step (or at the end) and gives its body, if it
    /// makes one, default information.
    UUID insert(Feature feature);
    /// Edits the first step with this id in place; a step that now makes a body gets default
    /// information when it has none.
    void update(const UUID& id, const std::function<void(Feature&)>& edit);
    /// Takes the step out with its body information; the marker follows.
    void remove(const UUID& id);

    /// A name under which a file can be attached without replacing another, readable or not
    /// ("terrain 2.png"), and which the package can hold: the file's own name without leading
    /// dots, cut to `attachmentNameBytes` at a character boundary, the extension kept.
    std::string attachmentName(const std::string& fileName) const;
    /// The longest file name, in bytes, of the file systems a package lives on.
    static constexpr size_t attachmentNameBytes = 255;
    /// A plain file name: no separator, not "." or "..", no leading dot, not empty.
    static bool isValidAttachmentName(std::string_view name);
    /// Stores the bytes under `attachmentName(fileName)` and gives that name. Throws
    /// DocumentError for a name that is not a plain file name.
    std::string addAttachment(const std::string& fileName, std::vector<uint8_t> bytes);

    /// The stored fit settings, or the defaults.
    FitSettings fitSettings() const;
    /// The smart objects as a plain list, and one of them by id; setting an empty list clears them.
    std::vector<SmartObject> objects() const;
    void setObjects(std::vector<SmartObject> objects);
    std::optional<SmartObject> object(const UUID& id) const;

    /// The library instances as a plain list; setting an empty list clears them.
    std::vector<LibraryInstance> libraryParts() const;
    void setLibraryParts(std::vector<LibraryInstance> parts);
    /// The latest placement that added this step and still has a step in the project.
    std::optional<LibraryInstance> libraryInstanceStep(const UUID& step) const;
    /// The placement whose step made this body (split pieces 0 to 31 included).
    std::optional<LibraryInstance> libraryInstanceBody(const UUID& body) const;

    /// Default information for the body of a new step.
    BodyInfo defaultBodyInfo(const FeatureOperation& operation) const;
    /// The operation's own body name, or absent when `bodyName()` applies.
    std::optional<std::string> defaultBodyName(const FeatureOperation& operation) const;
    /// "Body N" for the first N that no body is named.
    std::string bodyName() const;

    friend bool operator==(const Project&, const Project&) = default;
};

Json toJSON(const Feature& feature);
Feature fromJSON(const Json& json, Feature*);
Json toJSON(const BodyInfo& info);
BodyInfo fromJSON(const Json& json, BodyInfo*);
/// The project's JSON object; attachments, readable or not, are not part of it.
Json toJSON(const Project& project);
Project fromJSON(const Json& json, Project*);

} // namespace TolvaCore
