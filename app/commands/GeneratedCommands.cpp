/*
 * Opens and edits the draft of a function body or a map relief. A start reads the selection, lets
 * placeFunction or placeMap fit the record to a selected plane or face, settles the target, leaves
 * an open sketch and hands the record to beginGenerated, which wraps it in a Feature and opens the
 * command. Later edits go through the draft helpers, so they work on whatever command is open.
 * Target and placement are tied together: a face placement joins that face's body, and the
 * command's targetChosen and activeField have to follow each change of target.
 */
#include "app/commands/GeneratedCommands.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <random>

#include "app/commands/CommandStarts.h"
#include "app/commands/CommandsInternal.h"
#include "app/editor/Editor.h"
#include "core/maps/MapRaster.h"
#include "core/maps/MapRasterCache.h"

namespace Quarvel {

using namespace TolvaCore;
using TolvaKernel::Vec2;
using Kind = Command::Kind;
using Field = Command::Field;

namespace {

// Sizes taken from a face are kept to tenths of a millimetre.
constexpr double tenths = 10;
// A function body fitted to a face is at least this wide, and any resized relief this high, mm.
constexpr double minimumFittedWidth = 1;
constexpr double minimumHeight = 0.1;
// Spans and aspects are kept off zero by this much.
constexpr double tinySpan = 1e-9;
// The extent of a map whose grid cannot be learnt: square.
constexpr Vec2 unknownExtent{1, 1};
// A new map file is read this wide and this finely; a new landscape is this wide.
constexpr double startWidth = 100;
constexpr double startSpacing = 0.4;
// Elevation files without a georeference are shown at true height, with one raised tenfold.
constexpr double plainExaggeration = 1;
constexpr double georefExaggeration = 10;
// A map moved from a globe onto a face stands on a base this thick, mm.
constexpr double faceBase = 2;
// Generated landscapes draw their seeds from this range; the noise's features are a quarter of
// the map's width.
constexpr uint32_t firstSeed = 1, lastSeed = 99999;
constexpr double featureShare = 0.25;

// Rounding down keeps a fitted function inside its face, and rounding up lets a map cover it:
// 12.37 floors to 12.3, while 12.32 goes up to 12.4.
double floorTenth(double v) { return std::floor(v * tenths) / tenths; }
double ceilTenth(double v) { return std::ceil(v * tenths) / tenths; }
double roundTenth(double v) { return std::round(v * tenths) / tenths; }
// Kept at least `low`, also when not a number.
double atLeast(double v, double low) { return v > low ? v : low; }

// The generator is seeded once, on the first call, and then carries on its sequence. Both ends of
// the seed range can be drawn.
uint32_t randomSeed() {
    static std::mt19937 generator{std::random_device{}()};
    return std::uniform_int_distribution<uint32_t>(firstSeed, lastSeed)(generator);
}

std::string lowered(std::string text) {
    // The character is taken as unsigned because tolower is undefined for negative values, which
    // bytes above 127 would be where char is signed.
    std::ranges::transform(text, text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// The file name's extension, lower-cased and without its dot, and the name without it.
std::string extensionOf(const std::string& name) {
    // The path's extension still has its dot, so "Relief.TIF" gives ".TIF" and then "tif". The
    // empty case is kept apart because substr(1) throws on an empty string.
    const std::string dotted = std::filesystem::path(name).extension().string();
    return lowered(dotted.empty() ? dotted : dotted.substr(1));
}
std::string stemOf(const std::string& name) { return std::filesystem::path(name).stem().string(); }

// Through the shared cache, where a reading away from the window's thread may have put it.
std::shared_ptr<const MapRaster> readRaster(const std::vector<uint8_t>& data, const std::string& name) {
    try {
        // A failure ends as a null raster, which the callers treat the same way as a raster that
        // holds no data.
        return MapRasterCache::shared().raster(name, data);
    } catch (const std::exception&) {
        // The map builder reads the file again and reports what is wrong with it.
        return nullptr;
    }
}

// The extent of the map's grid, from the field the map would be built from.
Vec2 mapExtent(const MapImport& map, const MapBodies::Attachments& attachments) {
    try {
        // A row of n grid points spans n - 1 steps: 101 points at a spacing of 0.4 reach 40, not
        // 40.4. The field is prepared here just to learn its size.
        const HeightField field = MapBodies::prepare(map, attachments).field;
        return {(field.nx - 1) * field.spacing.x, (field.ny - 1) * field.spacing.y};
    } catch (const std::exception&) {
        // placeMap uses nothing but the ratio of the two sides, so a map that cannot be prepared
        // is fitted as if it were square.
        return unknownExtent;
    }
}

// A record moved off the face whose body it joined becomes a new body again.
template <class Record>
void leaveOldFace(Record& record, const PlaneRef& old) {
    // Both tests matter: a record that cuts or intersects, or that joins some other body, keeps
    // its mode and target when it moves. This is needed just for places without a face rectangle,
    // since a face placement overwrites both fields.
    if (old.is<PlaneRef::Face>() && record.mode == ResultMode::join &&
        record.target == old.get<PlaneRef::Face>().body) {
        record.mode = ResultMode::newBody;
        record.target = std::nullopt;
    }
}

// The placement face and its rectangle when `on` is a flat face with one.
std::optional<std::pair<UUID, FaceRect>> placementFace(const Editor& editor, const PlaneRef& on) {
    if (!on.is<PlaneRef::Face>()) return std::nullopt;
    const auto& face = on.get<PlaneRef::Face>();
    const auto rect = faceRect(editor, face.body, int(face.face));
    if (!rect) return std::nullopt;
    return std::pair{face.body, *rect};
}

// Takes the first selected body as the target when the record has none; a target is joined.
template <class Record>
void takeSelectedTarget(const Editor& editor, Record& record) {
    // A target set earlier by a face placement stays, so the face's own body wins over the rest of
    // the selection.
    if (!record.target) {
        const auto bodies = selectedBodyIDs(editor);
        if (!bodies.empty()) record.target = bodies.front();
    }
    if (record.target) record.mode = ResultMode::join;
}

// Opens the command with its first question already settled. With a target the user goes straight
// to the centre; without one the target field comes first, as long as there is a visible body to
// pick.
void beginGenerated(Editor& editor, Kind kind, FeatureOperation operation, const std::string& name, bool hasTarget,
                    std::optional<CommandAttachment> attachment) {
    Command command;
    command.kind = kind;
    command.modeLocked = true;
    command.attachment = std::move(attachment);
    if (hasTarget) {
        command.targetChosen = true;
        command.activeField = Field::center;
    } else {
        // With no visible body there is nothing to pick, so the choice counts as made and the
        // result stays a new body.
        const bool visible = hasVisibleBody(editor);
        command.targetChosen = !visible;
        command.activeField = visible ? Field::target : Field::center;
    }
    command.draft = Feature{UUID::random(), editor.project->nextName(name), false, std::move(operation), std::nullopt};
    begin(editor, std::move(command));
}

} // namespace

// Walks the selection in its own order and takes the first usable pick, be it a flat face or an
// origin plane.
std::optional<PlaneRef> selectedPlane(const Editor& editor) {
    for (const Pick& pick : editor.selection.get()) {
        if (pick.is<Pick::Face>()) {
            const auto& face = pick.get<Pick::Face>();
            const BodyResult* body = editor.result->body(face.body);
            // A face that has no plane, or whose body is gone from the result, does not end the
            // search; the next pick is tried.
            if (body && body->shape && body->shape->plane(face.index)) return PlaneRef::face(face.body, face.index);
        } else if (pick.is<Pick::OriginPlane>()) {
            return PlaneRef::standard(pick.get<Pick::OriginPlane>().plane);
        }
    }
    return std::nullopt;
}

// Measures the face by its mesh: each triangle corner is turned into the plane's own coordinates,
// and the smallest and largest values give the rectangle. It is therefore aligned to the plane's x
// and y directions, not to the face's longest edge.
std::optional<FaceRect> faceRect(const Editor& editor, const UUID& bodyID, int face) {
    // The body in baseResult comes first, and result is asked when it is absent there. The face
    // index is applied to whichever body was found, so shape and mesh must come from the same one.
    const BodyResult* body = editor.baseResult->body(bodyID);
    if (!body) body = editor.result->body(bodyID);
    if (!body || !body->shape || !body->mesh) return std::nullopt;
    const auto plane = body->shape->plane(face);
    const TolvaKernel::Mesh& mesh = *body->mesh;
    // The index has to be checked before the loop, which reads the entries for this face and the
    // one after it.
    if (!plane || face < 0 || face >= mesh.faceCount()) return std::nullopt;
    // The bounds start inside out, so the first corner replaces both. A face without triangles
    // leaves them that way and fails the test after the loop.
    Vec2 lo{INFINITY, INFINITY}, hi{-INFINITY, -INFINITY};
    // A face's triangles lie in one run that stops before the next face's start, with three
    // indices each: triangle 7 uses indices 21 to 23.
    for (uint32_t t = mesh.faceTriangleStart[size_t(face)]; t < mesh.faceTriangleStart[size_t(face) + 1]; ++t) {
        for (int corner = 0; corner < 3; ++corner) {
            const uint32_t index = mesh.indices[size_t(t) * 3 + size_t(corner)];
            // An index beyond the positions is left out of the measurement instead of being read.
            if (index >= mesh.positions.size()) continue;
            const auto& p = mesh.positions[index];
            const Vec2 local = plane->local({p.x, p.y, p.z});
            lo = {std::min(lo.x, local.x), std::min(lo.y, local.y)};
            hi = {std::max(hi.x, local.x), std::max(hi.y, local.y)};
        }
    }
    // An empty face, or one with no extent along either direction, gives no rectangle, so later
    // divisions by the size's proportions have something to work with.
    if (!(hi.x > lo.x && hi.y > lo.y)) return std::nullopt;
    // Corners at (10, 0) and (30, 8) give the centre (20, 4) and the size 20 by 8.
    return FaceRect{(lo + hi) / 2, hi - lo};
}

// Works on its own copy of the record and returns it, so the caller decides where it is stored. On
// a plane without a face rectangle the size is left alone.
FunctionBody placeFunction(const Editor& editor, FunctionBody function, const PlaneRef& on) {
    const PlaneRef old = function.plane;
    function.plane = on;
    // The position belonged to the old plane's coordinates, so it goes back to the origin; a face
    // then replaces it with its centre.
    function.position = {};
    const auto face = placementFace(editor, on);
    if (!face) {
        leaveOldFace(function, old);
        return function;
    }
    const auto& [body, rect] = *face;
    function.position = rect.centre;
    const bool graph = function.kind == FunctionBody::Kind::graph;
    // A graph keeps the proportion of its y range to its x range; one with fewer than two
    // ranges has no proportion to keep.
    double aspect = 1;
    if (graph && function.ranges.size() >= 2) {
        const Vec2 x = function.ranges[0], y = function.ranges[1];
        // Ranges of -5 to 5 and 0 to 5 give 0.5. The lower limit keeps an x range without span
        // from dividing by zero.
        aspect = (y.y - y.x) / std::max(x.y - x.x, tinySpan);
    }
    // The width is the largest at which both sides fit. On a face 60 by 20 with an aspect of 0.5,
    // the y side allows 20 / 0.5 = 40 and the x side 60, so the width is 40 and the depth 20.
    const double width = atLeast(floorTenth(std::min(rect.size.y / aspect, rect.size.x)), minimumFittedWidth);
    // The height shrinks or grows with the width, so this must run before the width is
    // overwritten: a height of 10 at a width of 80 becomes 5 at 40.
    function.height = atLeast(roundTenth(function.height * width / function.width), minimumHeight);
    function.width = width;
    function.clipToFace = graph;
    function.mode = ResultMode::join;
    function.target = body;
    return function;
}

// Fits a map to a face in the opposite sense to placeFunction: the map is made large enough to
// cover the face and the outline trims it, where a function is made small enough to fit.
MapImport placeMap(const Editor& editor, MapImport map, const PlaneRef& on, const MapBodies::Attachments& attachments) {
    const PlaneRef old = map.plane;
    map.plane = on;
    map.position = {};
    const auto face = placementFace(editor, on);
    if (!face) {
        // An outline that follows the face has nothing to follow on a bare plane, so it becomes a
        // rectangle.
        if (map.shape.is<MapImport::Outline::Face>()) map.shape.value = MapImport::Outline::Rectangle{};
        leaveOldFace(map, old);
        return map;
    }
    const auto& [body, rect] = *face;
    // Kept for the height below, which is scaled by the new width over this one.
    const double oldWidth = map.width;
    map.position = rect.centre;
    map.scale = std::nullopt;
    if (map.source.is<MapImport::Source::Generated>()) {
        // A generated landscape has no proportions of its own to keep, so width and depth follow
        // the two sides of the face separately.
        map.width = ceilTenth(rect.size.x);
        map.depth = ceilTenth(rect.size.y);
    } else {
        // The map covers the face; the face outline cuts it to the face.
        const Vec2 extent = mapExtent(map, attachments);
        // An extent of 200 by 100 gives 0.5. On a face 60 by 40 the width is then the larger of 60
        // and 40 / 0.5, so 80, and the map's 80 by 40 covers the face. The outer limit keeps the
        // next division away from zero.
        const double aspect = std::max(extent.y / std::max(extent.x, tinySpan), tinySpan);
        map.width = ceilTenth(std::max(rect.size.x, rect.size.y / aspect));
    }
    // Just a height given as a range is in millimetres and has to follow the width: 5 mm at a
    // width of 100 becomes 4 mm at 80. An exaggeration is left as it is.
    if (auto* range = std::get_if<MapImport::Height::Range>(&map.height.value))
        range->millimetres = atLeast(roundTenth(range->millimetres * map.width / oldWidth), minimumHeight);
    if (map.body.is<SurfaceBodyMode::Globe>()) map.body.value = SurfaceBodyMode::Solid{faceBase};
    map.shape.value = MapImport::Outline::Face{};
    map.mode = ResultMode::join;
    map.target = body;
    return map;
}

void beginFunctionBody(Editor& editor, const FunctionBody& preset) {
    const auto plane = selectedPlane(editor);
    FunctionBody function = plane ? placeFunction(editor, preset, *plane) : preset;
    // Comes after the placement, so selected bodies are asked just when no face has supplied a
    // target.
    takeSelectedTarget(editor, function);
    if (editor.mode->sketchID()) editor.leaveSketch();
    // The target and name are read before the call because the record is moved into it, and the
    // order in which arguments are evaluated is not fixed.
    const bool hasTarget = function.target.has_value();
    const std::string name = function.name;
    beginGenerated(editor, Kind::function, std::move(function), name, hasTarget, std::nullopt);
}

void beginMapImport(Editor& editor, const std::optional<std::string>& name, const std::vector<uint8_t>& data) {
    const auto plane = selectedPlane(editor);
    MapImport map;
    std::optional<CommandAttachment> attachment;
    if (name) {
        // The draft refers to the file by this kept name, and the attachment below carries the
        // bytes under the same name, so the two must stay equal.
        const std::string kept = editor.project->attachmentName(*name);
        const std::string extension = extensionOf(*name);
        if (extension == "svg") {
            map = MapImport::make(stemOf(*name), {MapImport::Source::Contours{kept}}, {MapImport::Values::Data{}});
        } else {
            map = MapImport::make(stemOf(*name), {MapImport::Source::File{kept}}, {MapImport::Values::Grey{false}});
        }
        // Other extensions are not read here and stay grey pictures. Even these formats switch to
        // data values just when the raster says it holds data.
        if (extension == "hgt" || extension == "asc" || extension == "tif" || extension == "tiff")
            if (const auto raster = readRaster(data, *name); raster && raster->isData) {
                map.values.value = MapImport::Values::Data{};
                // A single value below zero removes the floor; otherwise the floor is 0.
                const bool belowZero = std::ranges::any_of(raster->values, [](double v) { return v < 0; });
                map.floor = belowZero ? std::nullopt : std::optional(0.0);
                map.height.value =
                    MapImport::Height::Exaggeration{raster->georef ? georefExaggeration : plainExaggeration};
            }
        // Must be set before the placement, which scales a height range by the change from this
        // width.
        map.width = startWidth;
        map.spacing = startSpacing;
        attachment = CommandAttachment{kept, data};
    } else {
        map = MapImport::generated(randomSeed(), startWidth);
    }
    if (plane) {
        // The new file is added to a copy, so the fitting can read it while the project's own
        // attachments stay unchanged.
        MapBodies::Attachments attachments = editor.project->attachments;
        if (attachment) attachments[attachment->name] = attachment->data;
        map = placeMap(editor, std::move(map), *plane, attachments);
    }
    takeSelectedTarget(editor, map);
    if (editor.mode->sketchID()) editor.leaveSketch();
    const bool hasTarget = map.target.has_value();
    const std::string base = map.name;
    beginGenerated(editor, Kind::map, std::move(map), base, hasTarget, std::move(attachment));
}

// Refits the open draft to a clicked place and then brings the target question into line with the
// result. Any other kind of draft is left untouched.
void placeGeneratedBody(Editor& editor, const PlaneRef& on) {
    const auto& open = editor.command.get();
    if (!open) return;
    const auto before = draftTarget(editor);
    if (const auto* map = draftAs<MapImport>(*open)) {
        // The record is fitted completely before the edit stores it, with attachments that come
        // from the project including its draft.
        const MapImport placed = placeMap(editor, *map, on, editor.projectWithDraft().attachments);
        updateMap(editor, [&](MapImport& m) { m = placed; });
    } else if (const auto* function = draftAs<FunctionBody>(*open)) {
        const FunctionBody placed = placeFunction(editor, *function, on);
        updateFunction(editor, [&](FunctionBody& f) { f = placed; });
    } else {
        return;
    }
    const auto after = draftTarget(editor);
    // Landing on a face settles the target. Losing the target by leaving a face opens the question
    // again if a visible body exists. With no target before or after, the earlier answer stands,
    // so a user who chose a new body is not asked again.
    editor.command.modify([&](std::optional<Command>& c) {
        if (after)
            c->targetChosen = true;
        else if (before)
            c->targetChosen = !hasVisibleBody(editor);
        c->activeField = c->targetChosen ? Field::center : Field::target;
    });
}

void setGeneratedTarget(Editor& editor, const std::optional<UUID>& body) {
    // Clearing the body makes a new one. Choosing a body turns a new-body record into a join, but
    // a cut or intersect keeps its mode and merely changes the body it works on.
    const auto choose = [&](auto& record) {
        record.target = body;
        if (!body)
            record.mode = ResultMode::newBody;
        else if (record.mode != ResultMode::cut && record.mode != ResultMode::intersect)
            record.mode = ResultMode::join;
    };
    modifyDraftOperation(editor, [&](FeatureOperation& operation) {
        if (auto* map = recordOf<MapImport>(operation)) choose(*map);
        if (auto* function = recordOf<FunctionBody>(operation)) choose(*function);
    });
    // The edit below dereferences the command, so it must not run without one.
    if (!editor.command.get()) return;
    editor.command.modify([](std::optional<Command>& c) {
        // Choosing no body is an answer too, so the target counts as chosen either way.
        c->targetChosen = true;
        c->activeField = Field::center;
    });
}

// None can mean no open command, a draft of another kind or a draft that makes a new body; callers
// cannot tell these apart.
std::optional<UUID> draftTarget(const Editor& editor) {
    const auto& open = editor.command.get();
    if (!open) return std::nullopt;
    if (const auto* map = draftAs<MapImport>(*open)) return map->target;
    if (const auto* function = draftAs<FunctionBody>(*open)) return function->target;
    return std::nullopt;
}

void updateFunction(Editor& editor, const std::function<void(FunctionBody&)>& edit) {
    updateDraft<FunctionBody>(editor, edit);
}

void updateMap(Editor& editor, const std::function<void(MapImport&)>& edit) { updateDraft<MapImport>(editor, edit); }

void generateLandscape(Editor& editor) {
    updateMap(editor, [](MapImport& map) {
        // A fresh seed is drawn on each call. A map 100 wide gets features of size 25; its width,
        // height and outline stay.
        map.source.value = MapImport::Source::Generated{
            NoiseSettings::make({NoiseSettings::Generator::Clouds{}}, randomSeed(), map.width * featureShare)};
        map.values.value = MapImport::Values::Data{};
    });
}

void setMapOutline(Editor& editor, const MapImport::Outline& outline) {
    updateMap(editor, [&](MapImport& map) { map.shape = outline; });
}

void loadMapRaster(Editor& editor, bool svg, const std::string& attachment, const std::string& name,
                   const std::vector<uint8_t>& data) {
    // Read once before the edit, under the file's own name and not the attachment name.
    const auto raster = readRaster(data, name);
    updateMap(editor, [&](MapImport& map) {
        if (svg)
            map.source.value = MapImport::Source::Contours{attachment};
        else
            map.source.value = MapImport::Source::File{attachment};
        map.name = stemOf(name);
        // A crop made for the former file does not carry over to the new one.
        map.crop = std::nullopt;
        // A data raster switches the values to data. A file without data, or one that could not be
        // read, moves a map off data values to grey, while a map already on some other kind of
        // values keeps its settings.
        if (raster && raster->isData)
            map.values.value = MapImport::Values::Data{};
        else if (map.values.is<MapImport::Values::Data>())
            map.values.value = MapImport::Values::Grey{false};
    });
}

} // namespace Quarvel
