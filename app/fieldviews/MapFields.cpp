/*
 * Turns a map import into the rows of its panel, and turns edits in those rows back into changes
 * of the map held by the editor. mapFields joins the groups of rows in display order, choosing
 * some by the kind of source, and the rows carry callbacks that go through updateMap or a more
 * specific setter instead of touching the map they were built from. Two pieces of state outlive a
 * single build: the legend calibration in progress and the last contour drawing read. Calibration
 * runs in a fixed order: startLegendPick arms it, the first click on the picture gives the low
 * end, and the second writes the ramp and ends it.
 */
#include "app/fieldviews/MapFields.h"

#include <algorithm>

#include "app/commands/GeneratedCommands.h"
#include "app/commands/NumberText.h"
#include "app/commands/TypedValues.h"
#include "app/editor/Editor.h"
#include "app/fieldviews/FunctionFields.h"
#include "app/fieldviews/NoiseFields.h"
#include "app/panels/SurfaceFieldEdits.h"
#include "core/maps/ColourScale.h"
#include "core/maps/ContourMap.h"
#include "core/maps/MapPreviews.h"

namespace Quarvel {

using namespace TolvaCore;
using TolvaKernel::Vec2;
using Source = MapImport::Source;
using Values = MapImport::Values;
using Scale = MapImport::ColourScale;

namespace {

// Points.
constexpr double pictureWidth = 272, pictureHeight = 160;
// Pixels on the preview's longer side.
constexpr int previewSize = 256;
// The contour rows listed at most; the other loops still follow the interval.
constexpr size_t listedContours = 40;

// Used in two places: when "Colour scale" is chosen, and when a legend is completed on a map whose
// values are not yet a colour scale. A change here alters both.
const Scale startingScale{{Scale::Ramp::Preset{"Viridis"}}, 0, 100, false, 12};

struct BodyOption {
    std::string title;
    SurfaceBodyMode mode;
};
// Choosing an entry copies its whole mode into the map, so sizes typed for the former body are
// replaced by these. The titles must equal what title() gives for the same mode, because bodyRows
// finds the current entry by comparing the two.
const BodyOption bodyOptions[] = {{"Solid on base", {SurfaceBodyMode::Solid{2}}},
                                  {"Thickness", {SurfaceBodyMode::Thickness{1.6, ThicknessSide::below}}},
                                  {"Surface only", {SurfaceBodyMode::Surface{}}},
                                  {"Globe", {SurfaceBodyMode::Globe{50, 0}}}};

// The order matters: the picker hands back an index into this list, and valuesRows tests for the
// colour scale as index 3. The titles must match title() of the same values, or the current entry
// is not found.
const std::vector<std::pair<std::string, Values>>& valueOptions() {
    static const std::vector<std::pair<std::string, Values>> options{{"Grey", {Values::Grey{false}}},
                                                                     {"Grey, inverted", {Values::Grey{true}}},
                                                                     {"Data", {Values::Data{}}},
                                                                     {"Colour scale", {Values::Scale{startingScale}}}};
    return options;
}

// The row is captured by value but the editor by reference, so the editor must outlive the rows
// that hold this callback.
std::function<void(double)> mapValue(Editor& editor, MapRow row) {
    return [&editor, row](double v) { setMapValue(editor, row, v); };
}

// The calibration in progress and the command it belongs to.
struct LegendState {
    // Ties the pick to one command. legendPick compares this id with the open command's, so a pick
    // left over from an earlier command reads as empty without having to be cleared.
    UUID command;
    LegendPick pick;
};
LegendState& legendState() {
    static LegendState state;
    return state;
}
// The open command's calibration, started afresh for another command; announced as a change of
// the command so that the panel shows the caption.
void setLegend(Editor& editor, LegendPick pick) {
    // Without an open command there is no id to file the pick under, so the call does nothing.
    if (!editor.command.get()) return;
    legendState() = {editor.command.get()->id, pick};
    editor.command.modify([](std::optional<Command>&) {});
}

MapBodies::Attachments attachmentsOf(const Editor& editor) { return editor.projectWithDraft().attachments; }

// Builds the preview with its click handler, the line of a calibrated legend and the caption for
// the next click. Without a thumbnail there are no rows at all, so the caption is left out too.
std::vector<PanelRow> pictureRows(Editor& editor, const MapImport& map) {
    const auto preview = MapBodies::thumbnail(map, attachmentsOf(editor), previewSize);
    if (!preview) return {};
    const Vec2 shown = pictureSize(preview->width, preview->height);
    // Legend points are kept in pixels of the source picture, neither of the reduced preview nor
    // of the panel, so both sizes are needed to convert clicks one way and the drawn line the
    // other.
    const Vec2 source{double(preview->sourceWidth), double(preview->sourceHeight)};
    PictureRow picture{std::make_shared<const std::vector<uint8_t>>(preview->rgba),
                       preview->width,
                       preview->height,
                       shown.x,
                       shown.y,
                       std::nullopt,
                       [&editor, shown, source](Vec2 at) { setLegendPoint(editor, rasterPoint(at, shown, source)); }};
    if (const auto* scale = std::get_if<Values::Scale>(&map.values.value))
        if (const auto* legend = std::get_if<Scale::Ramp::Legend>(&scale->scale.ramp.value)) {
            // The inverse of rasterPoint: with a source 1024 wide shown 272 wide, a legend end at
            // x = 512 is drawn at 136.
            const auto toShown = [&](Vec2 p) { return Vec2{p.x * shown.x / source.x, p.y * shown.y / source.y}; };
            picture.line = std::pair{toShown(legend->from), toShown(legend->to)};
        }
    std::vector<PanelRow> rows{{"picture", std::move(picture)}};
    const LegendPick pick = legendPick(editor);
    if (pick.picking)
        rows.push_back(note(
            "legend", {pick.start ? "Now click its high end." : "Click the low end of the legend on the picture."}));
    return rows;
}

std::vector<PanelRow> valuesRows(Editor& editor, const MapImport& map) {
    const auto& options = valueOptions();
    std::vector<std::string> titles;
    for (const auto& option : options) titles.push_back(option.first);
    // The index of the current title; a title missing from the list would give the list's size,
    // one past the last entry.
    const int selected = int(std::ranges::find(titles, std::string(title(map.values))) - titles.begin());
    std::vector<PanelRow> rows{picker({"Values", titles, selected, false, [&editor](int chosen) {
                                           updateMap(editor, [&](MapImport& m) {
                                               // A colour scale chosen again stays as it is.
                                               if (chosen == 3 && m.values.is<Values::Scale>()) return;
                                               // Replaces the values whole. Going from a colour
                                               // scale to "Grey" and back therefore starts again
                                               // from startingScale, not from the low, high and
                                               // tolerance typed before.
                                               m.values = valueOptions()[size_t(chosen)].second;
                                           });
                                       }})};
    const auto* scale = std::get_if<Values::Scale>(&map.values.value);
    if (!scale) return rows;
    const Scale& s = scale->scale;
    std::vector<MenuEntry> ramps{
        {"From the Legend…", MenuEntry::Role::plain, "", [&editor] { startLegendPick(editor); }}, MenuEntry::divider()};
    for (const ColourRamps::Preset& preset : ColourRamps::presets())
        ramps.push_back({preset.name, MenuEntry::Role::plain, "", [&editor, name = preset.name] {
                             // Only the ramp changes; low, high, stepping and tolerance stay. The
                             // kind of values is checked again here because the callback works on
                             // the map as it is at the click, not as it was when the menu was
                             // built.
                             updateMap(editor, [&](MapImport& m) {
                                 if (auto* scale = std::get_if<Values::Scale>(&m.values.value))
                                     scale->scale.ramp.value = Scale::Ramp::Preset{name};
                             });
                         }});
    const auto* preset = std::get_if<Scale::Ramp::Preset>(&s.ramp.value);
    rows.push_back({"menu:Ramp", MenuRow{preset ? preset->name : "Legend", std::nullopt, std::move(ramps)}});
    rows.push_back(toggle({"Stepped", s.stepped, "", [&editor](bool on) { setMapStepped(editor, on); }}));
    // Low and high are stored as typed, even crossed.
    rows.push_back(
        range("Values", {"Values", s.low, s.high, "", mapValue(editor, MapRow::low), mapValue(editor, MapRow::high)}));
    rows.push_back(value({"Tolerance", s.tolerance, "ΔE", true, mapValue(editor, MapRow::tolerance)}));
    rows.push_back(note("shading", {"Maps with shading or shadows give wrong heights."}));
    return rows;
}

std::vector<PanelRow> fileRows(Editor& editor, const std::string& name) {
    return {note("file", {name}), button({"Choose…", "", "", true, true, [&editor] { editor.mapFileRequest = true; }})};
}

// Adds rows as far as the drawing allows: the file, interval and surface rows are there in any
// case, while the list of contours needs an attachment of that name that reads as a contour
// drawing.
std::vector<PanelRow> contourRows(Editor& editor, const MapImport& map, const std::string& name) {
    std::vector<PanelRow> rows = fileRows(editor, name);
    rows.push_back(value({"Interval", map.contourInterval, "", true, mapValue(editor, MapRow::contourInterval)}));
    rows.push_back(picker({"Surface", {"Smooth", "Terraces"}, map.terraces ? 1 : 0, true, [&editor](int chosen) {
                               setMapTerraces(editor, chosen == 1);
                           }}));
    // Held in a local so that the iterator found below, and the bytes it points to, stay valid
    // while the drawing is read.
    const MapBodies::Attachments attachments = attachmentsOf(editor);
    const auto file = attachments.find(name);
    if (file == attachments.end()) return rows;
    const auto contours = contourMapOf(file->second);
    if (!contours) return rows;
    const std::vector<double> levels = contours->levels(map.contourInterval, map.contourLevels);
    // The title counts all levels, not just the rows below it: a drawing with 55 levels shows
    // "Contours (55)" above 40 rows.
    PanelRow list{"group:Contours", GroupRow{"Contours (" + std::to_string(levels.size()) + ")"}};
    // Copied before the header row is moved away, since the contour rows need it as their group.
    const std::string key = list.key;
    rows.push_back(std::move(list));
    for (size_t i = 0; i < levels.size() && i < listedContours; ++i) {
        // Labels count from 1 but contourLevels is keyed from 0, so typing into "Contour 1" stores
        // its level under key 0.
        PanelRow row = value({"Contour " + std::to_string(i + 1), levels[i], "", true, [&editor, i](double v) {
                                  updateMap(editor, [&](MapImport& m) { m.contourLevels[int64_t(i)] = v; });
                              }});
        row.group = key;
        rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace

// Keeps one result, matched by comparing the full bytes, so unchanged data is not parsed again and
// edited data under the same name is. A null result means the data could not be read as a contour
// drawing and is remembered like any other; asking for two drawings in turn reads each one again.
std::shared_ptr<const ContourMap> contourMapOf(const std::vector<uint8_t>& svg) {
    struct Read {
        std::vector<uint8_t> svg;
        std::shared_ptr<const ContourMap> map;
    };
    // The rows are built again on every change; a drawing of many pieces takes a while to read.
    static std::optional<Read> last;
    if (last && last->svg == svg) return last->map;
    std::shared_ptr<const ContourMap> map;
    try {
        map = std::make_shared<const ContourMap>(ContourMap::fromSVG(svg));
    } catch (const TolvaKernel::Cancelled&) {
        // Leaves before `last` is set, so an interrupted reading is not remembered as a failure:
        // the former entry stays and the next call tries again. This handler has to come before
        // the general one for that to hold.
        throw;
    } catch (const std::exception&) {
        // Not a contour drawing: remembered as such.
    }
    last = Read{svg, map};
    return map;
}

namespace {

std::vector<PanelRow> generatedRows(Editor& editor, const NoiseSettings& noise) {
    return noiseFields(noise, [&editor](const NoiseSettings& next) {
        updateMap(editor, [&](MapImport& m) {
            // Each edit replaces the noise settings as a whole and renames the map after generator
            // and seed, so a seed of 7 gives a name ending in " 7". Save Image passes that name
            // on.
            m.source.value = Source::Generated{next};
            m.name = std::string(title(next.generator)) + " " + std::to_string(next.seed);
        });
    });
}

// "Floor" or "Top": a toggle (on at 0) and, while it is on, the value beside it.
std::vector<PanelRow> limitRows(const std::string& title, const std::optional<double>& limit,
                                const std::function<void(std::optional<double>)>& set) {
    // An absent limit differs from a limit of 0, which does apply. Switching off discards the
    // number, so switching on again starts from 0. The callbacks copy `set`, because the reference
    // passed in may be gone by the time a row is used.
    std::vector<PanelRow> rows{
        toggle({title, limit.has_value(), "", [set](bool on) { set(on ? std::optional(0.0) : std::nullopt); }})};
    if (limit)
        rows.push_back({"value:" + title + " value", ValueRow{"", *limit, "", true, [set](double v) { set(v); }}});
    return rows;
}

std::vector<PanelRow> adjustRows(Editor& editor, const MapImport& map) {
    std::vector<PanelRow> rows = limitRows("Floor", map.floor, [&editor](auto v) { setMapFloor(editor, v); });
    std::ranges::move(limitRows("Top", map.clampTop, [&editor](auto v) { setMapTop(editor, v); }),
                      std::back_inserter(rows));
    rows.push_back(value({"Smoothing", map.smoothing, "cells", true, mapValue(editor, MapRow::smoothing)}));
    rows.push_back(toggle({"Invert (high becomes low)", map.invert, "",
                           [&editor](bool on) { updateMap(editor, [&](MapImport& m) { m.invert = on; }); }}));
    PanelRow adjust = group({"Adjust"});
    // The group's key has to be copied into the rows before the header itself is moved to the
    // front of the list.
    for (PanelRow& row : rows) row.group = adjust.key;
    rows.insert(rows.begin(), std::move(adjust));
    return rows;
}

std::vector<PanelRow> sizeRows(Editor& editor, const MapImport& map) {
    const bool generated = map.source.is<Source::Generated>();
    std::vector<PanelRow> rows{
        value({"Width", map.width, "mm", true, [&editor](double v) { setValue(editor, v, ValueKey::mapWidth); }})};
    // Until a depth of its own is set, the row shows the width: a map 100 mm wide without a depth
    // reads 100 here.
    if (generated)
        rows.push_back(value({"Depth", map.depth.value_or(map.width), "mm", true, mapValue(editor, MapRow::depth)}));
    const bool exaggeration = map.height.is<MapImport::Height::Exaggeration>();
    rows.push_back({"picker:Height kind",
                    PickerRow{"", {"Height range", "Exaggeration"}, exaggeration ? 1 : 0, true, [&editor](int chosen) {
                                  setMapExaggerated(editor, chosen == 1);
                              }}});
    // The branch must agree with the kind actually held, because std::get throws on any other. A
    // further kind of height would need its own branch here, as the last one takes everything that
    // is not an exaggeration to be a range.
    if (exaggeration)
        rows.push_back(value({"× E", std::get<MapImport::Height::Exaggeration>(map.height.value).factor, "", true,
                              mapValue(editor, MapRow::exaggeration)}));
    else
        rows.push_back(value({"Height", std::get<MapImport::Height::Range>(map.height.value).millimetres, "mm", true,
                              [&editor](double v) { setValue(editor, v, ValueKey::mapHeight); }}));
    rows.push_back(value({"Grid", map.spacing, "mm", true, mapValue(editor, MapRow::grid)}));
    if (map.source.is<Source::File>())
        rows.push_back(toggle({"Correct longitude (lat/long maps)", map.longitudeCorrection, "",
                               [&editor](bool on) { setMapLongitudeCorrection(editor, on); }}));
    return rows;
}

// Shows the body picker followed by the values that belong to the current kind of body alone, so
// choosing another kind changes which rows appear.
std::vector<PanelRow> bodyRows(Editor& editor, const MapImport& map) {
    std::vector<std::string> titles;
    for (const BodyOption& option : bodyOptions) titles.push_back(option.title);
    // A body the menu does not offer (the solid inside) is shown by its title and changes nothing.
    const std::string current(title(map.body));
    const int selected = int(std::ranges::find(titles, current) - titles.begin());
    // With the four offered bodies, an unlisted one gets index 4 and its title is appended there,
    // so the picker has something to show as selected.
    if (selected == int(titles.size())) titles.push_back(current);
    std::vector<PanelRow> rows{picker({"Body", std::move(titles), selected, false, [&editor](int chosen) {
                                           // Catches the appended title: index 4 has no entry in
                                           // bodyOptions, and reading it would run past the array.
                                           if (size_t(chosen) >= std::size(bodyOptions)) return;
                                           updateMap(editor, [&](MapImport& m) { m.body = bodyOptions[chosen].mode; });
                                       }})};
    const auto setBody = [&editor](BodyModeRow row) {
        return [&editor, row](double v) { setMapBodyValue(editor, row, v); };
    };
    const SurfaceBodyMode& body = map.body;
    if (body.is<SurfaceBodyMode::Solid>())
        rows.push_back(
            value({"Base", body.get<SurfaceBodyMode::Solid>().base, "mm", true, setBody(BodyModeRow::base)}));
    if (body.is<SurfaceBodyMode::Thickness>()) {
        const auto wall = body.get<SurfaceBodyMode::Thickness>();
        rows.push_back(value({"Thickness", wall.thickness, "mm", true, setBody(BodyModeRow::thickness)}));
        rows.push_back(sidePicker(wall.side, [&editor](ThicknessSide side) { setMapSide(editor, side); }));
    }
    if (body.is<SurfaceBodyMode::Globe>()) {
        const auto globe = body.get<SurfaceBodyMode::Globe>();
        // A wall kept from a larger radius stays until the wall is typed again.
        rows.push_back(value({"Radius", globe.radius, "mm", true, setBody(BodyModeRow::globeRadius)}));
        rows.push_back(value({"Wall", globe.wall, "mm", true, setBody(BodyModeRow::globeWall)}));
    }
    if (body.is<SurfaceBodyMode::Surface>())
        rows.push_back(note("surface", {"A surface has no volume: give it a thickness to print it."}));
    return rows;
}

// Offers the outlines as a picker. Most choices are applied at once, while a profile only moves
// the command on to its profile field.
PanelRow shapeRow(Editor& editor, const MapImport& map) {
    using Outline = MapImport::Outline;
    // The callback below keeps its own copy of this list, so a chosen index means the same outline
    // that was shown, even if the plane has since changed and the face entry would no longer be
    // added.
    std::vector<Outline> outlines{{Outline::Rectangle{}}, {Outline::Circle{}}, {Outline::Data{}}, {Outline::Profile{}}};
    if (map.plane.is<PlaneRef::Face>()) outlines.push_back({Outline::Face{}});
    std::vector<std::string> titles;
    for (const Outline& outline : outlines) titles.emplace_back(title(outline));
    const int selected = int(std::ranges::find(titles, std::string(title(map.shape))) - titles.begin());
    return picker({"Shape", std::move(titles), selected, false, [&editor, outlines](int chosen) {
                       const Outline& outline = outlines[size_t(chosen)];
                       // A profile is picked in the view; the outline changes once it is.
                       if (!outline.is<Outline::Profile>()) return setMapOutline(editor, outline);
                       if (editor.command.get())
                           editor.command.modify(
                               [](std::optional<Command>& c) { c->activeField = Command::Field::profiles; });
                   }});
}

} // namespace

// Fits a picture into 272 by 160 points, keeping its proportions. 1024 by 512 has aspect 2: the
// width is min(320, 272) = 272 and the height min(136, 160) = 136. A square becomes 160 by 160.
// The height is raised to at least 1 so that an empty picture does not divide by zero.
Vec2 pictureSize(int width, int height) {
    const double aspect = double(width) / std::max(height, 1);
    return {std::min(pictureHeight * aspect, pictureWidth), std::min(pictureWidth / aspect, pictureHeight)};
}

// Scales each axis on its own: a click at (136, 68) on a picture shown 272 by 136 from a 1024 by
// 512 source gives (512, 256).
Vec2 rasterPoint(Vec2 at, Vec2 shown, Vec2 source) { return {at.x / shown.x * source.x, at.y / shown.y * source.y}; }

// Gives an empty pick when no command is open or when the stored one belongs to another command,
// so callers need not check either.
LegendPick legendPick(const Editor& editor) {
    const auto& open = editor.command.get();
    if (!open || open->id != legendState().command) return {};
    return legendState().pick;
}

// Starting again in the middle of a calibration drops the low end already clicked.
void startLegendPick(Editor& editor) { setLegend(editor, {true, std::nullopt}); }

// Takes every click on the preview and ignores those made while no calibration runs. The first
// click is stored as the start and the map stays untouched; the second writes both ends into the
// ramp.
void setLegendPoint(Editor& editor, Vec2 point) {
    const LegendPick pick = legendPick(editor);
    if (!pick.picking) return;
    if (!pick.start) return setLegend(editor, {true, point});
    updateMap(editor, [&](MapImport& m) {
        Scale scale = startingScale;
        // An existing colour scale keeps its low, high, stepping and tolerance and gets only a new
        // ramp; for other values the map is switched to a colour scale with the starting settings.
        if (const auto* current = std::get_if<Values::Scale>(&m.values.value)) scale = current->scale;
        scale.ramp.value = Scale::Ramp::Legend{*pick.start, point};
        m.values.value = Values::Scale{scale};
    });
    // Ends the calibration, so later clicks on the picture no longer move the legend.
    setLegend(editor, {});
}

std::vector<PanelRow> mapFields(Editor& editor, const Command& command, const MapImport& map) {
    const bool generated = map.source.is<Source::Generated>();
    std::vector<PanelRow> rows{
        {"picker:Source", PickerRow{"", {"File", "Generated"}, generated ? 1 : 0, true, [&editor](int chosen) {
                                        // Choosing "File" only raises the request for one and
                                        // leaves the map's source alone here; a request already
                                        // raised is not raised again.
                                        if (chosen == 1)
                                            generateLandscape(editor);
                                        else if (!editor.mapFileRequest.get())
                                            editor.mapFileRequest = true;
                                    }}}};
    const auto add = [&rows](std::vector<PanelRow> more) { std::ranges::move(more, std::back_inserter(rows)); };
    add(pictureRows(editor, map));
    // The source holds one kind at a time, so just one of these three groups is added. Values are
    // offered for a picture file only; contours take their heights from the levels and generated
    // maps from the noise.
    if (const auto* file = std::get_if<Source::File>(&map.source.value)) {
        add(fileRows(editor, file->name));
        add(valuesRows(editor, map));
    }
    if (const auto* contours = std::get_if<Source::Contours>(&map.source.value))
        add(contourRows(editor, map, contours->name));
    if (const auto* noise = std::get_if<Source::Generated>(&map.source.value)) add(generatedRows(editor, noise->noise));
    add(adjustRows(editor, map));
    add(sizeRows(editor, map));
    add(bodyRows(editor, map));
    rows.push_back(shapeRow(editor, map));
    rows.push_back(planeRow(editor, command, "On", planeLabel(editor, map.plane),
                            [&editor] { placeGeneratedBody(editor, originPlane()); }));
    add(targetRows(editor, map.mode, map.target));
    rows.push_back(button(
        {"Save Image…", "square.and.arrow.down",
         "The heights as a 16-bit grey PNG, to use elsewhere or edit and import back", true, true, [&editor, map] {
             // The map is the copy captured when the row was built, while the attachments are
             // looked up at the click. The PNG is made before the assignment, so if that throws,
             // imageToSave keeps its former value.
             try {
                 editor.imageToSave = ImageToSave{map.name, MapBodies::png(map, attachmentsOf(editor))};
             } catch (const std::exception&) {
                 // A map that cannot be prepared saves nothing; its failure shows on the draft.
             }
         }}));
    return rows;
}

} // namespace Quarvel
