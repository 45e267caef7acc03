/*
 * Builds the panel of a gear train and sorts many of its edits by what they do to a stored layout:
 * dropLayout is for changes to the train, such as teeth, outputs or layers, and respace for sizes
 * and fits. gearSystemFields asks for the layout once and lists input, outputs, gears, simulation
 * and printing from it. The selected shaft, the output waiting for its axle and the spin live on
 * the editor. Rows address outputs, gears and shafts by index, so an output's edits look the draft
 * up again before they write.
 */
#include "app/fieldviews/GearSystemFields.h"

#include <cmath>
#include <limits>

#include "app/commands/NumberText.h"
#include "app/editor/Editor.h"
#include "app/features/GearCommand.h"
#include "app/features/GearSpin.h"
#include "app/fieldviews/FieldValues.h"

namespace Quarvel {

using namespace TolvaCore;
using Axle = GearSystem::Axle;
using Direction = GearSystem::Direction;

namespace {

// Limits in mm for a typed diameter, shared by the printed pin and the hole for a rod.
constexpr double fewestPinDiameter = 1, mostPinDiameter = 20;
// A new printed pin or rod starts at this diameter.
constexpr double startAxleDiameter = 5;
// "Set" without a layout to read the input gear from.
constexpr int startInputTeeth = 20;
// A layout gives an output's speed within this.
constexpr double ratioMatch = 1e-9;
constexpr auto speedHint = "Type a speed like 1/4, 0.25, 4:1 or x3.";
constexpr auto shaftHint = "Click a gear to change its teeth or layer, drag it round the gear that drives it.";
constexpr auto printingNote = "Every gear is a body of its own, printed face down. The bore is the axle plus the "
                              "fit's gap; the pins stand 1 mm proud of the top gear.";
// The order is that of the axle variant's alternatives: the variant's index selects the title, and
// the switch in printingRows counts the same way. A change of order has to be made in all three.
constexpr const char* axleTitles[] = {"Printed pin", "Hole for a rod", "M3 screw", "1.75 mm filament",
                                      "2.85 mm filament"};

// An edit that changes the train: a stored layout goes, and so does the shaft selection.
void dropLayout(Editor& editor, const std::function<void(GearSystem&)>& change) {
    // The false is the counterpart of the true in respace. The selection goes too, because it is
    // an index into the layout's shafts and could name a different shaft in the next layout.
    changeGearSystem(editor, false, change);
    editor.selectedShaft = std::nullopt;
}

// An edit of output `index`; none once that output is gone (a field left after its removal).
void editOutput(Editor& editor, int index, const std::function<void(GearSystem::Output&)>& change) {
    // The index is checked against the draft as it is now, not against the system the row was
    // built from. On a miss the function returns before dropLayout, so a stale field costs neither
    // the layout nor the selection.
    const auto system = draftGearSystem(editor);
    if (!system || index < 0 || size_t(index) >= system->outputs.size()) return;
    dropLayout(editor, [&](GearSystem& g) { change(g.outputs[size_t(index)]); });
}

// Outputs share the same row titles, so their keys would clash in one list; a prefix such as
// "Output 1 " or "Output 2 " keeps them apart.
std::vector<PanelRow> prefixed(const std::string& prefix, std::vector<PanelRow> rows) {
    for (PanelRow& row : rows) row.key = prefix + row.key;
    return rows;
}

void append(std::vector<PanelRow>& rows, std::vector<PanelRow> more) {
    std::ranges::move(more, std::back_inserter(rows));
}

// The text is also the row's key, so two headings in one list need different texts.
PanelRow heading(const std::string& text) { return note(text, {text, NoteRow::Style::heading}); }

// "1, 2": output numbers counted from 1.
std::string outputNumbers(const GearLayout::Shaft& shaft) {
    std::string text;
    // Outputs are stored from 0, so a shaft with outputs 0 and 2 reads "1, 3".
    for (int output : shaft.outputs) text += (text.empty() ? "" : ", ") + std::to_string(output + 1);
    return text;
}

// The role a shaft plays in the summary: input, output, an idler as its first gear, or none.
std::string summaryRole(const GearLayout& layout, int shaft) {
    // The tests run in order of rank: an input shaft that also carries an output is called "input"
    // only. The list of gears is tested for being empty before front() is read.
    const GearLayout::Shaft& s = layout.shafts[size_t(shaft)];
    if (s.isInput) return "input";
    if (!s.outputs.empty()) return "output " + outputNumbers(s);
    const std::vector<int> gears = layout.gearsOn(shaft);
    if (!gears.empty() && layout.gears[size_t(gears.front())].idler) return "idler";
    return "";
}

// Stricter than the test in summaryRole: the idler must be the shaft's one and only gear. The
// heading and the "Remove Idler" button depend on this, so a shaft that carries a second gear
// beside an idler is not offered for removal.
bool isIdlerShaft(const GearLayout& layout, int shaft) {
    const std::vector<int> gears = layout.gearsOn(shaft);
    return gears.size() == 1 && layout.gears[size_t(gears.front())].idler;
}

// Shafts are counted from 0 in the layout and from 1 in the text, so index 1 reads "Shaft 2".
// Input outranks output, and output outranks idler.
std::string shaftHeading(const GearLayout& layout, int shaft) {
    const GearLayout::Shaft& s = layout.shafts[size_t(shaft)];
    std::string text = "Shaft " + std::to_string(shaft + 1);
    if (s.isInput) return text + " — input";
    if (!s.outputs.empty()) return text + " — output " + outputNumbers(s);
    if (isIdlerShaft(layout, shaft)) return text + " — idler";
    return text;
}

// "Any", then the layers 1…count; nothing past "Any" for a count below 1.
std::vector<std::string> layerOptions(int count) {
    // "Any" takes index 0, which makes a layer's number its own index: layer 3 is option 3. The
    // layer picker of an output relies on this both when it selects and when it stores.
    std::vector<std::string> options{"Any"};
    for (int layer = 1; layer <= count; ++layer) options.push_back(layerTitle(layer));
    return options;
}

// An absent tooth count means "Auto", and the row for the number shows only when there is one.
// Switching to "Set" starts from the first gear of the layout, so a train that shows 24 teeth
// there starts at 24; without a layout or gears it starts at 20.
std::vector<PanelRow> inputRows(Editor& editor, const GearSystem& gears, const std::optional<GearLayout>& layout) {
    // "Set" takes the input gear of the layout shown now.
    const int shownTeeth = layout && !layout->gears.empty() ? layout->gears.front().teeth : startInputTeeth;
    std::vector<PanelRow> rows{
        heading("Input"),
        value({"Axle X", gears.input.position.x, "mm", true, [&editor](double x) { setGearInputX(editor, x); }}),
        value({"Axle Y", gears.input.position.y, "mm", true, [&editor](double y) { setGearInputY(editor, y); }}),
        picker({"Turns",
                {"Clockwise", "Counter"},
                int(gears.input.turn),
                true,
                [&editor](int chosen) { setGearInputTurn(editor, gearTurnWords[chosen].first); },
                {},
                true}),
        picker({"Teeth",
                {"Auto", "Set"},
                gears.input.teeth ? 1 : 0,
                true,
                [&editor, shownTeeth](int chosen) {
                    // shownTeeth was copied when the rows were built, so it is still at hand
                    // although this edit drops the layout it was read from.
                    dropLayout(editor, [&](GearSystem& g) {
                        g.input.teeth = chosen == 1 ? std::optional(shownTeeth) : std::nullopt;
                    });
                }}),
    };
    if (gears.input.teeth)
        rows.push_back(value({"Input teeth", double(*gears.input.teeth), "", true, [&editor](double v) {
                                  dropLayout(editor, [&](GearSystem& g) {
                                      // The limits are read from the system being edited, so they
                                      // are its current ones. Rounding comes first: 12.5 becomes
                                      // 13 and is then held to the range.
                                      g.input.teeth = int(roundedCount(v, g.teeth.first, g.teeth.second));
                                  });
                              }}));
    return rows;
}

// `layout` is the train on show, while `gears.layout` is the one stored in the draft. The summary
// and the shaft rows describe the first; "Recreate" is offered only when the second exists.
std::vector<PanelRow> layoutRows(Editor& editor, const GearSystem& gears, const GearLayout& layout) {
    std::vector<PanelRow> rows{heading("Gears"), note("summary", {gearsSummary(layout)})};
    // The selection is kept on the editor apart from the layout, so it is checked against this
    // layout's shafts before it serves as an index. An index that no longer fits falls back to the
    // hint.
    const auto shaft = editor.selectedShaft.get();
    if (shaft && *shaft >= 0 && size_t(*shaft) < layout.shafts.size())
        append(rows, gearShaftRows(editor, gears, layout, *shaft));
    else
        rows.push_back(note("shaft hint", {shaftHint}));
    if (gears.layout)
        rows.push_back(button({"Recreate", "arrow.clockwise", "", true, true,
                               [&editor] {
                                   // The selection is cleared along with the layout, as in
                                   // dropLayout, because the new one may number its shafts
                                   // differently.
                                   resetGearLayout(editor);
                                   editor.selectedShaft = std::nullopt;
                               },
                               "Edited by hand"}));
    const std::vector<std::string> problems = gearProblems(editor);
    // The number in the key keeps two problems with the same sentence apart.
    for (size_t i = 0; i < problems.size(); ++i)
        rows.push_back(note("problem " + std::to_string(i + 1),
                            {problems[i], NoteRow::Style::warning, "exclamationmark.triangle.fill"}));
    return rows;
}

// The editor holds one spin, and it may belong to another feature. Only a spin of this draft shows
// "Pause" while it runs and the "Turn" slider while it is paused; the speed row shows the rate of
// whichever spin there is, or the starting rate without one.
std::vector<PanelRow> spinRows(Editor& editor, const Command& command) {
    const auto& spin = editor.gearSpin.get();
    const bool ours = spin && command.draft && spin->feature == command.draft->id;
    const bool running = ours && !spin->paused;
    std::vector<PanelRow> rows{
        heading("Simulate"),
        button({running ? "Pause" : "Play", running ? "pause.fill" : "play.fill", "", true, false,
                [&editor] { toggleGearSpin(editor); }}),
        value({"Input speed", spin ? spin->rpm : startSpinRPM, "rpm", true,
               [&editor](double rpm) {
                   // A typed speed never sets a standing spin moving.
                   if (!editor.gearSpin.get()) {
                       // With no spin yet, one is started and paused at once, so that the speed
                       // set below has a spin to go to.
                       toggleGearSpin(editor);
                       pauseGearSpin(editor);
                   }
                   setGearSpinRPM(editor, rpm);
               }}),
    };
    if (ours && spin->paused) {
        // The position is a fraction of one turn: 0.25 is shown as 90°, and the slider hands a
        // fraction back, not degrees.
        const double turns = gearSpinTurns(editor);
        rows.push_back(slider({"Turn", turns, 0, 1, formatNumber(turns * 360) + "°",
                               [&editor](double fraction) { setGearSpinTurns(editor, fraction); }}));
    }
    return rows;
}

// Sizes change with the printing options: a stored layout is respaced.
void respace(Editor& editor, const std::function<void(GearSystem&)>& change) { changeGearSystem(editor, true, change); }

// Lists the fit, axle, bore and frame. The pickers take the index of the held alternative as their
// selection, and the number rows appear only for alternatives that have a number, such as a pin's
// diameter or a plate's margin.
std::vector<PanelRow> printingRows(Editor& editor, const GearSystem& gears) {
    std::vector<std::string> fits;
    for (Fit fit : allFits) fits.emplace_back(title(fit));
    std::vector<PanelRow> rows{
        heading("Printing"),
        picker({"Fit", std::move(fits), int(gears.fit), false,
                [&editor](int chosen) { respace(editor, [&](GearSystem& g) { g.fit = allFits[size_t(chosen)]; }); }}),
        picker({"Axle",
                {std::begin(axleTitles), std::end(axleTitles)},
                int(gears.axle.value.index()),
                false,
                [&editor](int chosen) {
                    respace(editor, [&](GearSystem& g) {
                        // Looked up before the axle is replaced: choosing "Printed pin" again
                        // keeps the pin's diameter, while coming from another axle starts at 5 mm.
                        // The pointer looks into g.axle, so the diameter is copied into the new
                        // pin before the assignment overwrites it.
                        const auto* pin = std::get_if<Axle::Pin>(&g.axle.value);
                        switch (chosen) {
                        case 0: g.axle = {Axle::Pin{pin ? pin->diameter : startAxleDiameter}}; break;
                        case 1: g.axle = {Axle::Hole{startAxleDiameter}}; break;
                        case 2: g.axle = {Axle::ScrewM3{}}; break;
                        case 3: g.axle = {Axle::Filament175{}}; break;
                        // Stands for index 4, the last title.
                        default: g.axle = {Axle::Filament285{}}; break;
                        }
                    });
                }}),
    };
    // Pin and rod share this row; `make` wraps the number in the right alternative. It is captured
    // by value because the callback outlives this call. A typed 25 is stored as 20 and 0.4 as 1.
    const auto diameterRow = [&](const char* title, double diameter, auto make) {
        rows.push_back(value({title, diameter, "mm", true, [&editor, make](double v) {
                                  respace(editor, [&](GearSystem& g) {
                                      g.axle = {make(clamped(v, fewestPinDiameter, mostPinDiameter))};
                                  });
                              }}));
    };
    // The variant holds one alternative at a time, so at most one of the two diameter rows is
    // added, and a screw or filament gets none.
    if (const auto* pin = std::get_if<Axle::Pin>(&gears.axle.value))
        diameterRow("Pin Ø", pin->diameter, [](double d) { return Axle::Pin{d}; });
    if (const auto* hole = std::get_if<Axle::Hole>(&gears.axle.value))
        diameterRow("Rod Ø", hole->diameter, [](double d) { return Axle::Hole{d}; });
    // The options must follow the order of the bore variant's alternatives, since its index is the
    // selection.
    rows.push_back(
        picker({"Bore", {"Round", "D shaft", "Hex"}, int(gears.bore.value.index()), false, [&editor](int chosen) {
                    setGearBore(editor, chosen);
                }}));
    if (const auto* d = std::get_if<GearSystem::Bore::DShaft>(&gears.bore.value))
        rows.push_back(value(
            {"Flat to far side", d->flat, "mm", true, [&editor](double flat) { setGearBoreFlat(editor, flat); }}));
    rows.push_back(
        picker({"Frame", {"None", "Base plate"}, gears.frame.isPlate() ? 1 : 0, false, [&editor](int chosen) {
                    setGearBasePlate(editor, chosen == 1);
                }}));
    if (const auto* plate = std::get_if<GearSystem::Frame::Plate>(&gears.frame.value)) {
        // Thickness and margin are set together, so each row passes the other number as it was
        // shown. The plate is copied because `plate` points into `gears`, which the callbacks must
        // not rely on later.
        const GearSystem::Frame::Plate shown = *plate;
        rows.push_back(value({"Plate", shown.thickness, "mm", true,
                              [&editor, shown](double v) { setGearPlateThickness(editor, v, shown.margin); }}));
        rows.push_back(value({"Margin", shown.margin, "mm", true,
                              [&editor, shown](double v) { setGearPlateMargin(editor, v, shown.thickness); }}));
    }
    rows.push_back(note("printing", {printingNote}));
    return rows;
}

} // namespace

// A good speed is returned in the ratio's own wording, not as typed. FormulaDraft compares
// readings on leaving the field, so another spelling that comes out as the same text applies
// nothing.
TextReading readGearSpeed(const std::string& typed) {
    if (const auto ratio = GearRatio::parse(typed)) return {ratio->text(), ""};
    return {std::nullopt, speedHint};
}

std::string layerTitle(int layer) { return std::to_string(layer); }

// Four gears read "4 gears on 3 shafts — 1: 12 t (input) · 2: 36/12 t · 3: 36 t (output 1)". A
// slash parts gears on the same shaft, in the order gearsByLayer gives them, and a shaft without a
// role has no brackets.
std::string gearsSummary(const GearLayout& layout) {
    std::string text =
        std::to_string(layout.gears.size()) + " gears on " + std::to_string(layout.shafts.size()) + " shafts — ";
    for (size_t s = 0; s < layout.shafts.size(); ++s) {
        std::string teeth;
        for (int g : gearsByLayer(layout, int(s)))
            teeth += (teeth.empty() ? "" : "/") + std::to_string(layout.gears[size_t(g)].teeth);
        const std::string role = summaryRole(layout, int(s));
        text += (s == 0 ? "" : " · ") + std::to_string(s + 1) + ": " + teeth + " t" +
                (role.empty() ? "" : " (" + role + ")");
    }
    return text;
}

// `index` must be a valid output of `gears`; it is not checked here. `motion` is how the layout
// turns this output, if it does, and `active` means the output is waiting for a click, which shows
// a prompt in place of the axle's coordinates.
std::vector<PanelRow> gearOutputRows(Editor& editor, const GearSystem& gears, int index, bool active,
                                     const std::optional<GearLayout::Motion>& motion) {
    const GearSystem::Output& output = gears.outputs[size_t(index)];
    const std::string name = "Output " + std::to_string(index + 1);
    // Both speed and sense have to agree, with sense 1 for the same way and -1 for opposite. A
    // wanted 1/4 the same way matches a ratio within 1e-9 of 0.25 and sense 1; with sense -1 it is
    // a mismatch. The tolerance allows for rounding in the layout's ratio. Without a motion there
    // is no verdict, so the text gets neither mark.
    const bool mismatch = motion && (std::abs(motion->ratio - output.ratio.value()) > ratioMatch ||
                                     motion->sense != (output.direction == Direction::same ? 1 : -1));
    const std::string check = !motion ? "" : mismatch ? " — not now" : " ✓";
    std::vector<PanelRow> rows{
        button({"Remove", "minus.circle", "Remove " + name, true, true,
                [&editor, index] {
                    const auto system = draftGearSystem(editor);
                    // The removal does not pass through editOutput and needs its own test: erasing
                    // with the index of an output already gone would be undefined.
                    if (!system || size_t(index) >= system->outputs.size()) return;
                    dropLayout(editor, [&](GearSystem& g) { g.outputs.erase(g.outputs.begin() + index); });
                },
                name}),
        note("ratio", {output.ratio.spoken() + check, mismatch ? NoteRow::Style::warning : NoteRow::Style::caption}),
        entry({"Speed", output.ratio.text(), "1/4", "× input", readGearSpeed,
               [&editor, index](const std::string& typed) {
                   // The callback gets text, not a ratio, so it is parsed again; text that gives
                   // no ratio changes nothing.
                   if (const auto ratio = GearRatio::parse(typed))
                       editOutput(editor, index, [&](GearSystem::Output& o) { o.ratio = *ratio; });
               }}),
        picker({"Direction",
                {"Same way", "Opposite"},
                int(output.direction),
                true,
                [&editor, index](int chosen) {
                    editOutput(editor, index,
                               [&](GearSystem::Output& o) { o.direction = allGearDirections[size_t(chosen)]; });
                },
                {},
                true}),
        // "Axle here" shows only once a click in the view has placed the axle.
        picker({"Axle",
                {"Axle anywhere", "Axle here"},
                output.position ? 1 : 0,
                true,
                [&editor, index](int chosen) {
                    // The two choices differ in timing: "Axle here" only hands the output to
                    // selectAxleOutput and stores no position yet, while "Axle anywhere" removes a
                    // placed axle at once.
                    if (chosen == 1)
                        selectAxleOutput(editor, index);
                    else
                        editOutput(editor, index, [](GearSystem::Output& o) { o.position = std::nullopt; });
                },
                {},
                true}),
    };
    if (active) {
        rows.push_back(note("axle", {"Click in the view where the axle goes.", NoteRow::Style::accent}));
    } else if (output.position) {
        // Copied for the callbacks: each writes a whole position, with the other coordinate as it
        // was when the rows were built.
        const TolvaKernel::Vec2 at = *output.position;
        rows.push_back(value({"Axle X", at.x, "mm", true, [&editor, index, at](double x) {
                                  editOutput(editor, index, [&](GearSystem::Output& o) { o.position = {x, at.y}; });
                              }}));
        rows.push_back(value({"Axle Y", at.y, "mm", true, [&editor, index, at](double y) {
                                  editOutput(editor, index, [&](GearSystem::Output& o) { o.position = {at.x, y}; });
                              }}));
        rows.push_back(button({"Click where it goes", "cursorarrow.click", "", true, true,
                               [&editor, index] { selectAxleOutput(editor, index); }}));
    }
    // An output without a wish counts as 0, the index of "Any". When the train has 3 layers and
    // the output still asks for layer 5, the selection is -1 and not an index past the end of the
    // list.
    const int layer = output.layer.value_or(0);
    rows.push_back(picker(
        {"Layer", layerOptions(gears.layers), layer <= gears.layers ? layer : -1, false, [&editor, index](int chosen) {
             editOutput(editor, index,
                        [&](GearSystem::Output& o) { o.layer = chosen == 0 ? std::nullopt : std::optional(chosen); });
         }}));
    return prefixed(name + " ", std::move(rows));
}

// `shaft` must be a valid index into the layout's shafts; layoutRows checks it before calling. The
// rows act on gears by their index in the layout, so a gear's number in a key is not its place on
// the shaft.
std::vector<PanelRow> gearShaftRows(Editor& editor, const GearSystem& gears, const GearLayout& layout, int shaft) {
    std::vector<PanelRow> rows{note("shaft", {shaftHeading(layout, shaft), NoteRow::Style::heading})};
    const std::vector<int> onShaft = gearsByLayer(layout, shaft);
    for (int g : onShaft) {
        const GearLayout::Gear& gear = layout.gears[size_t(g)];
        // The layer joins the title only when the shaft carries several gears, whose tooth rows
        // would otherwise read the same.
        const std::string teeth = onShaft.size() < 2 ? "Teeth" : "Teeth (layer " + std::to_string(gear.layer) + ")";
        // The command keeps the teeth to its own range.
        rows.push_back(value(
            {teeth, double(gear.teeth), "", true, [&editor, g](double v) {
                 setGearTeeth(editor, g,
                              int(roundedCount(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max())));
             }}));
        // A gear left above a lowered layer count still finds its layer.
        std::vector<std::string> layers;
        for (int l = 1; l <= std::max(gears.layers, gear.layer); ++l) layers.push_back(layerTitle(l));
        // This list has no "Any", so the index is the layer less one: layer 3 is option 2, and
        // option 2 is stored as layer 3.
        PanelRow layer = picker({"Layer", std::move(layers), gear.layer - 1, false,
                                 [&editor, g](int chosen) { setGearLayer(editor, g, chosen + 1); }});
        // Each gear on the shaft adds a layer picker with the same title, so the gear's number
        // goes in front of the key. The shaft prefix is added to it at the end.
        layer.key = "gear " + std::to_string(g + 1) + " " + layer.key;
        rows.push_back(std::move(layer));
    }
    if (const auto angle = gearInputAngle(editor, shaft))
        rows.push_back(note("angle", {formatNumber(*angle) + "° from the gear that drives it; drag it round."}));
    // The idler goes in before the shaft's entry gear, so a shaft without one, having nothing to
    // put it before, gets no button.
    if (layout.entryGear(shaft))
        rows.push_back(button({"Add Idler Before It", "plus.circle", "", true, false,
                               [&editor, shaft] { addGearIdler(editor, shaft); }}));
    if (isIdlerShaft(layout, shaft))
        rows.push_back(button(
            {"Remove Idler", "minus.circle", "", true, false, [&editor, shaft] { removeGearIdler(editor, shaft); }}));
    return prefixed("shaft ", std::move(rows));
}

// The layout is asked for once, so the input, output and gear rows describe the same train. It may
// be absent: the input then falls back to its starting teeth, the outputs show no verdict and the
// gear section is left out, while everything needed to edit the system stays.
std::vector<PanelRow> gearSystemFields(Editor& editor, const Command& command, const GearSystem& gears) {
    const auto layout = gearLayout(editor);
    std::vector<PanelRow> rows{
        selection({"Stand on", planeLabel(editor, gears.plane), false, command.activeField == Command::Field::plane,
                   [&editor] {
                       editor.command.modify([](std::optional<Command>& c) {
                           if (c) c->activeField = Command::Field::plane;
                       });
                   },
                   [&editor] { setGearPlane(editor, PlaneRef::standard(StandardPlane::xy)); }}),
        value({"Layers", double(gears.layers), "", true,
               [&editor](double v) {
                   // A new layer count drops the layout, while module and width below only respace
                   // it: they change the gears' sizes, not which gears there are.
                   dropLayout(editor, [&](GearSystem& g) {
                       g.layers = int(roundedCount(v, GearSystem::layersRange.first, GearSystem::layersRange.second));
                   });
               }}),
        value({"Module", gears.module, "mm", true,
               [&editor](double v) {
                   respace(editor, [&](GearSystem& g) {
                       // Module and width are lengths and are clamped without rounding, unlike the
                       // layer count above.
                       g.module = clamped(v, GearSystem::moduleRange.first, GearSystem::moduleRange.second);
                   });
               }}),
        value({"Width", gears.width, "mm", true,
               [&editor](double v) {
                   respace(editor, [&](GearSystem& g) {
                       g.width = clamped(v, GearSystem::widthRange.first, GearSystem::widthRange.second);
                   });
               }}),
    };
    append(rows, inputRows(editor, gears, layout));
    rows.push_back(button({"Add", "plus", "", true, false,
                           [&editor] {
                               // Adding an output changes the train without passing through
                               // dropLayout here, so the shaft selection is cleared separately.
                               addGearOutput(editor);
                               editor.selectedShaft = std::nullopt;
                           },
                           "Outputs"}));
    // There has to be one entry per output, because the loop below reads motions[i] unchecked. The
    // number of outputs is therefore passed along, and without a layout a list of that many empty
    // motions takes its place.
    const auto motions = layout ? layout->outputMotions(int(gears.outputs.size()))
                                : std::vector<std::optional<GearLayout::Motion>>(gears.outputs.size());
    const auto axleOutput = editor.gearAxleOutput.get();
    for (size_t i = 0; i < gears.outputs.size(); ++i) {
        // Both conditions are needed: the output's index counts only while points are the active
        // field. With no output chosen the comparison of the empty optional with an int is false.
        const bool active = command.activeField == Command::Field::points && axleOutput == int(i);
        append(rows, gearOutputRows(editor, gears, int(i), active, motions[i]));
    }
    if (layout) append(rows, layoutRows(editor, gears, *layout));
    if (command.draft) {
        // Only a warning adds a row here; other states of the feature are passed over.
        const FeatureStatus status = editor.status(command.draft->id);
        if (status.is<FeatureStatus::Warning>())
            rows.push_back(note(
                "warning", {status.message().value_or(""), NoteRow::Style::warning, "exclamationmark.triangle.fill"}));
    }
    // These two sections are added with or without a layout, since they read the spin and the
    // system's own settings.
    append(rows, spinRows(editor, command));
    append(rows, printingRows(editor, gears));
    return rows;
}

} // namespace Quarvel
