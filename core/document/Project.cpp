/*
 * Edits and queries a project: its timeline of steps, the display info of its bodies, its
 * attachments, smart objects and placed library parts. The steps, the body entries and the
 * rollback marker belong together, so steps should be added, changed and removed through the
 * methods here, which adjust the other two. New steps go in at the marker, and a step that makes a
 * body gets a default name and colour on the way. Lookups search the lists linearly by id and
 * report a missing id as null or absent. The end of the file builds a sample project and handles
 * the JSON form.
 */
#include "core/document/Project.h"

#include "core/model/BodyPalette.h"

#include <algorithm>
#include <charconv>
#include <set>

#include "core/foundation/SafeFile.h"
#include "core/model/DocumentError.h"

namespace TolvaCore {

using TolvaKernel::Vec2;
using TolvaKernel::Vec3f;

namespace {

// The name of an attachment whose file name is all dots.
constexpr std::string_view unnamedAttachment = "attachment";

} // namespace

const std::array<Vec3f, 6>& BodyInfo::palette() { return bodyPalette(); }

Project Project::make(std::vector<Feature> features) {
    Project project;
    project.features = std::move(features);
    return project;
}

const Feature* Project::operator[](const UUID& id) const {
    for (const Feature& f : features)
        if (f.id == id) return &f;
    return nullptr;
}

std::optional<size_t> Project::index(const UUID& id) const {
    for (size_t i = 0; i < features.size(); ++i)
        if (features[i].id == id) return i;
    return std::nullopt;
}

namespace {
// The marker as an index into `count` steps: a negative marker counts as none.
std::optional<size_t> markerIndex(const std::optional<int>& rollback) {
    if (!rollback || *rollback < 0) return std::nullopt;
    return size_t(*rollback);
}

// Lists kept optional in the file are stored absent rather than empty.
template <class T>
void storeList(std::optional<std::vector<T>>& field, std::vector<T> list) {
    if (list.empty())
        field.reset();
    else
        field = std::move(list);
}
} // namespace

// The marker is the number of active steps: 2 means the first two. One past the end is clamped.
// The span looks into `features` itself, so it must not be kept across an insertion or removal.
std::span<const Feature> Project::activeFeatures() const {
    auto marker = markerIndex(rollback);
    size_t count = marker ? std::min(*marker, features.size()) : features.size();
    return {features.data(), count};
}

// Finds the lowest free number, counting names of suppressed and rolled-back steps too: with "Hole
// 1" and "Hole 3" present, "Hole" gives "Hole 2".
std::string Project::nextName(const std::string& base) const {
    std::set<std::string> names;
    for (const Feature& f : features) names.insert(f.name);
    for (size_t n = 1;; ++n) {
        std::string name = base + " " + std::to_string(n);
        if (!names.count(name)) return name;
    }
}

// The step lands at the rollback marker when one is set, not necessarily at the end. A name passed
// in is used as it is, without a check for duplicates.
UUID Project::append(FeatureOperation operation, std::optional<std::string> name) {
    // The default name is taken from the operation before the next line moves it away.
    std::string stepName = name ? std::move(*name) : nextName(operation.displayName());
    return insert(Feature{UUID::random(), std::move(stepName), false, std::move(operation), std::nullopt});
}

UUID Project::insert(Feature feature) {
    // Copied now, because `feature` is moved into the list below.
    UUID id = feature.id;
    auto marker = markerIndex(rollback);
    size_t at = features.size();
    if (marker && *marker < features.size()) {
        at = *marker;
        // Moving the marker past the new step makes it the last active one: with 5 steps and
        // marker 2, the step gets index 2 and the marker becomes 3.
        rollback = int(*marker + 1);
    }
    features.insert(features.begin() + std::ptrdiff_t(at), std::move(feature));
    // Looked up after the insertion, which may have moved the list's storage.
    const FeatureOperation& operation = features[at].operation;
    // An entry already stored under this id keeps its name and colour. The right side is evaluated
    // before `bodies[id]` adds the entry, so the new body is not yet counted when its colour is
    // picked.
    if (operation.createsBody() && !bodies.count(id)) bodies[id] = defaultBodyInfo(operation);
    return id;
}

// Edits the stored step in place; with an unknown id `edit` is not called. An edit can turn the
// step into one that makes a body, so the entry is checked again afterwards. If it stops making
// one, the old entry stays.
void Project::update(const UUID& id, const std::function<void(Feature&)>& edit) {
    auto i = index(id);
    if (!i) return;
    edit(features[*i]);
    const FeatureOperation& operation = features[*i].operation;
    if (operation.createsBody() && !bodies.count(id)) bodies[id] = defaultBodyInfo(operation);
}

void Project::remove(const UUID& id) {
    auto i = index(id);
    if (!i) return;
    features.erase(features.begin() + std::ptrdiff_t(*i));
    bodies.erase(id);
    auto marker = markerIndex(rollback);
    if (!marker) {
        rollback.reset();
        return;
    }
    // Removing a step before the marker shifts it down so that the same remaining steps stay
    // active: marker 3 becomes 2 when index 1 goes. Removing one at or after the marker leaves it
    // alone.
    size_t m = *i < *marker ? *marker - 1 : *marker;
    // A marker equal to the number of steps holds nothing back, so it is cleared: with 3 steps and
    // marker 2, removing the last leaves 2 steps and no marker.
    if (m >= features.size())
        rollback.reset();
    else
        rollback = int(m);
}

std::string Project::attachmentName(const std::string& fileName) const {
    // The name after any separator, unhidden: every import makes a name the package can hold.
    std::string name = fileName.substr(fileName.find_last_of("/\\") + 1);
    std::erase(name, '\0');
    // For a name of dots alone the search gives npos, and the erase then empties the whole name.
    name.erase(0, name.find_first_not_of('.'));
    if (name.empty()) name = unnamedAttachment;
    // The leading dots are gone, so a dot found here has text before it and the stem is not empty.
    // Just the last extension counts: "a.tar.gz" splits into "a.tar" and ".gz".
    const size_t dot = name.rfind('.');
    std::string extension = dot == std::string::npos ? "" : name.substr(dot);
    // An extension that would leave the name little room is cut with it.
    if (extension.size() > attachmentNameBytes / 2) extension.clear();
    // Computed after the extension may have been cleared, in which case the stem is the whole
    // name.
    const std::string stem = name.substr(0, name.size() - extension.size());
    for (size_t n = 1;; ++n) {
        const std::string number = n == 1 ? "" : " " + std::to_string(n);
        // The number's bytes are reserved before the stem is cut, so a longer number shortens the
        // stem instead of exceeding the limit. "dir/.photo.png" gives "photo.png", or "photo
        // 2.png" if that is taken.
        std::string candidate =
            SafeFile::cutToBytes(stem, attachmentNameBytes - extension.size() - number.size()) + number + extension;
        // Names of unreadable attachments count as taken too, so a new file does not get the name
        // of one of them.
        if (!attachments.count(candidate) && !unreadableAttachments.count(candidate)) return candidate;
    }
}

bool Project::isValidAttachmentName(std::string_view name) {
    // Attachments become files in the package: a name must not reach outside its folder or hide.
    return !name.empty() && name.front() != '.' && name.find('/') == std::string_view::npos &&
           name.find('\\') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

// A name with a separator or leading dot is refused here, though `attachmentName` would have
// trimmed it. The returned name can differ from `fileName`, being numbered or cut, so callers must
// refer to the attachment by the result.
std::string Project::addAttachment(const std::string& fileName, std::vector<uint8_t> bytes) {
    if (!isValidAttachmentName(fileName))
        throw DocumentError("“" + fileName + "” cannot be kept in the project: use a plain file name.");
    std::string name = attachmentName(fileName);
    attachments[name] = std::move(bytes);
    return name;
}

FitSettings Project::fitSettings() const { return fit.value_or(FitSettings{}); }

// Returns a copy; changes to it reach the project through `setObjects`.
std::vector<SmartObject> Project::objects() const { return smartObjects.value_or(std::vector<SmartObject>{}); }

void Project::setObjects(std::vector<SmartObject> objects) { storeList(smartObjects, std::move(objects)); }

std::optional<SmartObject> Project::object(const UUID& id) const {
    if (smartObjects)
        for (const SmartObject& o : *smartObjects)
            if (o.id == id) return o;
    return std::nullopt;
}

std::vector<LibraryInstance> Project::libraryParts() const {
    return libraryInstances.value_or(std::vector<LibraryInstance>{});
}

void Project::setLibraryParts(std::vector<LibraryInstance> parts) { storeList(libraryInstances, std::move(parts)); }

// Searches the newest placement first. The placement counts while at least one of its steps is
// still in the timeline, which need not be the step asked for.
std::optional<LibraryInstance> Project::libraryInstanceStep(const UUID& step) const {
    auto parts = libraryParts();
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
        const auto& steps = it->steps;
        bool names = std::find(steps.begin(), steps.end(), step) != steps.end();
        bool alive = std::any_of(steps.begin(), steps.end(), [&](const UUID& s) { return (*this)[s] != nullptr; });
        if (names && alive) return *it;
    }
    return std::nullopt;
}

// A body made by a step carries that step's id, so the step lookup comes first. Failing that, the
// body may be a piece cut by one of the placement's splits: the ids of pieces 0 to 31 are derived
// again and compared.
std::optional<LibraryInstance> Project::libraryInstanceBody(const UUID& body) const {
    if (auto instance = libraryInstanceStep(body)) return instance;
    auto parts = libraryParts();
    for (auto it = parts.rbegin(); it != parts.rend(); ++it)
        for (const UUID& step : it->steps) {
            const Feature* feature = (*this)[step];
            if (!feature || !feature->operation.is<Split>()) continue;
            UUID cutBody = feature->operation.get<Split>().body.value_or(step);
            for (int piece = 0; piece < 32; ++piece)
                if (Split::partID(piece, step, cutBody) == body) return *it;
        }
    return std::nullopt;
}

// Absent means that the operation suggests no name, and the caller falls back to a numbered one.
// Inlays alone are numbered against the existing names.
std::optional<std::string> Project::defaultBodyName(const FeatureOperation& operation) const {
    auto named = [&](const std::string& name) {
        return std::any_of(bodies.begin(), bodies.end(), [&](const auto& entry) { return entry.second.name == name; });
    };
    if (operation.is<Emboss>() && operation.get<Emboss>().isInlay()) {
        if (!named("Inlay")) return "Inlay";
        for (size_t n = 2;; ++n)
            if (!named("Inlay " + std::to_string(n))) return "Inlay " + std::to_string(n);
    }
    if (operation.is<PlaceCopies>()) {
        if (auto smart = object(operation.get<PlaceCopies>().object)) return smart->name;
        return std::nullopt;
    }
    if (operation.is<DataBody>()) return operation.get<DataBody>().name;
    if (operation.is<Split>()) {
        const Split& split = operation.get<Split>();
        if (split.mode == Split::Mode::plane || !split.body) return std::nullopt;
        auto entry = bodies.find(*split.body);
        if (entry == bodies.end()) return std::nullopt;
        // The piece is named after the body it was cut from: "Lid" gives "Lid 2".
        return entry->second.name + " 2";
    }
    return std::nullopt;
}

std::string Project::bodyName() const {
    // One pass over the names: the first free number is at most one past the number of bodies,
    // so scripts that make thousands of bodies do not search the names once per number.
    constexpr std::string_view prefix = "Body ";
    // With k bodies, at least one number from 1 to k + 1 is free. Index 0 goes unused, so k + 2
    // slots suffice and the search below stops inside the vector.
    std::vector<bool> taken(bodies.size() + 2, false);
    for (const auto& [id, info] : bodies) {
        if (!info.name.starts_with(prefix)) continue;
        const std::string_view digits = std::string_view(info.name).substr(prefix.size());
        size_t n = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
        // Accepts just the form this function writes: "Body 01" and "Body 2a" do not occupy a
        // number. Empty digits fail the parse first, so `front()` is not reached for them.
        const bool plain = error == std::errc() && end == digits.data() + digits.size() && digits.front() != '0';
        // Numbers beyond the vector cannot be the first free one and are ignored. "Body 1", "Body
        // 3" and "Lid" lead to "Body 2".
        if (plain && n < taken.size()) taken[n] = true;
    }
    size_t n = 1;
    while (taken[n]) ++n;
    return std::string(prefix) + std::to_string(n);
}

BodyInfo Project::defaultBodyInfo(const FeatureOperation& operation) const {
    std::string name = defaultBodyName(operation).value_or(bodyName());
    if (operation.is<Emboss>() && operation.get<Emboss>().isInlay()) return {name, BodyInfo::inlayColor, false, 2};
    // Colours repeat after six: with 6 bodies present, the seventh takes the first colour again.
    return {name, BodyInfo::palette()[bodies.size() % 6], false, std::nullopt};
}

// ---------------------------------------------------------------------------------------------
// The sample: a plate with four screw holes and a boss with a bore.

Project Project::sample() {
    using Geometry = SketchEntity::Geometry;
    auto line = [](Vec2 a, Vec2 b) { return SketchEntity::make({Geometry::Line{a, b}}); };
    auto circle = [](Vec2 center, double radius) { return SketchEntity::make({Geometry::Circle{center, radius}}); };
    auto step = [](std::string name, FeatureOperation operation) {
        return Feature{UUID::random(), std::move(name), false, std::move(operation), std::nullopt};
    };
    auto xy = [](double offset) { return PlaneRef::standard(StandardPlane::xy, offset); };

    Project project;
    // The order of insertion matters: later steps refer to the ids returned by earlier ones.
    UUID base = project.insert(step("Base sketch", Sketch{xy(0),
                                                          {line({-30, -20}, {30, -20}), line({30, -20}, {30, 20}),
                                                           line({30, 20}, {-30, 20}), line({-30, 20}, {-30, -20})}}));
    UUID plate = project.insert(step("Plate", Extrude{base, {}, {}, 6, false, ResultMode::newBody, std::nullopt}));
    project.bodies[plate].name = "Bracket";
    UUID holes = project.insert(step("Screw holes", Sketch{PlaneRef::face(plate, 5, 0),
                                                           {circle({-20, -10}, 2.5), circle({20, -10}, 2.5),
                                                            circle({-20, 10}, 2.5), circle({20, 10}, 2.5)}}));
    // The depth of 6 matches the plate's thickness, with the sign reversed.
    project.insert(step("Cut holes", Extrude{holes, {}, {}, -6, false, ResultMode::cut, std::nullopt}));
    project.insert(
        step("Boss", Primitive{{Primitive::Kind::Cylinder{8, 18}}, xy(6), {0, 0}, ResultMode::join, std::nullopt}));
    // The boss starts at height 6 and is 18 tall, so its top is at 24; the 30 mm cut from there is
    // longer than boss and plate together.
    UUID bore = project.insert(step("Bore sketch", Sketch{xy(24), {circle({0, 0}, 4)}}));
    project.insert(step("Bore", Extrude{bore, {}, {}, -30, false, ResultMode::cut, std::nullopt}));
    return project;
}

// ---------------------------------------------------------------------------------------------
// JSON

Json toJSON(const LibraryInstance& i) {
    return {{"id", toJSON(i.id)},         {"part", toJSON(i.part)},         {"title", toJSON(i.title)},
            {"source", toJSON(i.source)}, {"position", toJSON(i.position)}, {"steps", toJSON(i.steps)}};
}

LibraryInstance fromJSON(const Json& j, LibraryInstance*) {
    return {field<UUID>(j, "id"),           field<std::string>(j, "part"),
            field<std::string>(j, "title"), field<std::string>(j, "source"),
            field<Vec2>(j, "position"),     field<std::vector<UUID>>(j, "steps")};
}

Json toJSON(const Feature& f) {
    Json j = {{"id", toJSON(f.id)},
              {"name", toJSON(f.name)},
              {"suppressed", toJSON(f.suppressed)},
              {"operation", toJSON(f.operation)}};
    putOptional(j, "anchors", f.anchors);
    return j;
}

// The fields must stay in the order of Feature's members, which the braces fill by position.
Feature fromJSON(const Json& j, Feature*) {
    return {field<UUID>(j, "id"), field<std::string>(j, "name"), field<bool>(j, "suppressed"),
            field<FeatureOperation>(j, "operation"), optionalField<std::vector<Anchor>>(j, "anchors")};
}

Json toJSON(const BodyInfo& b) {
    Json j = {{"name", toJSON(b.name)}, {"color", toJSON(b.color)}, {"hidden", toJSON(b.hidden)}};
    putOptional(j, "filament", b.filament);
    return j;
}

BodyInfo fromJSON(const Json& j, BodyInfo*) {
    return {field<std::string>(j, "name"), field<Vec3f>(j, "color"), field<bool>(j, "hidden"),
            optionalField<int>(j, "filament")};
}

// The attachments are not written here, so this JSON alone does not hold the whole project.
Json toJSON(const Project& p) {
    Json j = {
        {"formatVersion", toJSON(p.formatVersion)}, {"features", toJSON(p.features)}, {"bodies", toJSON(p.bodies)}};
    putOptional(j, "rollback", p.rollback);
    putOptional(j, "sketchVisibility", p.sketchVisibility);
    putOptional(j, "smartObjects", p.smartObjects);
    putOptional(j, "fit", p.fit);
    putOptional(j, "libraryInstances", p.libraryInstances);
    return j;
}

Project fromJSON(const Json& j, Project*) {
    Project p;
    p.formatVersion = field<int>(j, "formatVersion");
    // Read before the marker, whose range check needs the number of steps.
    p.features = field<std::vector<Feature>>(j, "features");
    p.rollback = optionalField<int>(j, "rollback");
    // A marker that stands before the first step or after the last means every step is active.
    if (p.rollback && (*p.rollback < 0 || size_t(*p.rollback) >= p.features.size())) p.rollback.reset();
    p.bodies = field<std::map<UUID, BodyInfo>>(j, "bodies");
    p.sketchVisibility = optionalField<std::map<UUID, bool>>(j, "sketchVisibility");
    p.smartObjects = optionalField<std::vector<SmartObject>>(j, "smartObjects");
    p.fit = optionalField<FitSettings>(j, "fit");
    p.libraryInstances = optionalField<std::vector<LibraryInstance>>(j, "libraryInstances");
    return p;
}

} // namespace TolvaCore
