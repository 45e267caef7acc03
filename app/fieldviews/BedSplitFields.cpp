/*
 * Builds the panel rows for splitting a body into pieces that fit the printer. The rows show a
 * snapshot of the draft, the print settings and the layout of the last result, while their
 * callbacks keep a reference to the editor and write through the setters of the split command. The
 * editor must therefore outlive the rows, and local values a callback needs are captured by copy.
 * Until a layout exists, automatic counts show as 1 and the note on the pieces is left out.
 */
#include "app/fieldviews/BedSplitFields.h"

#include "app/commands/NumberText.h"
#include "app/editor/Editor.h"
#include "app/features/SplitCommand.h"
#include "app/fieldviews/FieldValues.h"
#include "app/fieldviews/SplitFields.h"
#include "core/document/Fastener.h"
#include "core/print/PrinterProfile.h"

namespace Quarvel {

using namespace TolvaCore;
using Kind = SplitConnector::Kind;

namespace {

// Limits in mm for the typed values; sizes taken from a preset are written as they are.
constexpr double smallestPiece = 10, largestPiece = 2000;
// Used both for the pieces along one axis and for the connectors per cut face.
constexpr int64_t mostPieces = 12;
constexpr double smallestConnector = 1, largestConnector = 30, shallowest = 0.5, deepest = 40;
// A count per cut face switched on starts here.
constexpr int startingCount = 2;

struct Preset {
    std::string name;
    double d, depth;
};

// Brings pins and magnets to one shape, with a magnet's thickness as its depth. The order matters:
// the size picker finds a preset by its position in this list.
std::vector<Preset> presetsOf(Kind kind) {
    std::vector<Preset> out;
    if (kind == Kind::pin)
        for (const auto& pin : SplitConnector::pins()) out.push_back({std::string(pin.name), pin.d, pin.depth});
    else
        for (const auto& magnet : Fastener::magnets())
            out.push_back({std::string(magnet.name) + " mm", magnet.d, magnet.t});
    return out;
}

void editBed(Editor& editor, std::function<void(BedGrid&)> edit) { changeSplitBed(editor, edit); }

// `axis` is 0, 1 or 2 for X, Y and up, and indexes the titles, the grid and the layout alike.
std::vector<PanelRow> axisRows(Editor& editor, const BedGrid& grid, const std::optional<BedLayout>& layout, int axis) {
    static const char* const titles[] = {"Pieces along X", "Pieces along Y", "Pieces up"};
    static const char* const autoKeys[] = {"button:Auto X", "button:Auto Y", "button:Auto up"};
    // An empty count means automatic: typing a number fixes the count, and the Auto button empties
    // it again.
    const std::optional<int>& count = grid[axis];
    // The user's own count comes first, then the one the layout worked out, then 1. With no count
    // set and a layout of 3 by 2 by 1, the X row shows 3.
    const int shown = count ? *count : layout ? layout->counts[size_t(axis)] : 1;
    return {
        value({titles[axis], double(shown), "", true,
               [&editor, axis](double v) {
                   editBed(editor, [&](BedGrid& g) { g[axis] = int(roundedCount(v, 1, mostPieces)); });
               }}),
        {autoKeys[axis], ButtonRow{"Auto", "", "As few pieces as fit the printer", count.has_value(), true,
                                   [&editor, axis] { editBed(editor, [&](BedGrid& g) { g[axis] = std::nullopt; }); }}},
    };
}

void editConnector(Editor& editor, std::function<void(SplitConnector&)> edit) { changeSplitConnector(editor, edit); }

} // namespace

// The number of labels serves as the number of pieces, and connectors are named only when there
// are some. Four labels and six pins read as "4 pieces, each up to … mm, 6 pins."
std::string piecesCaption(const BedLayout& layout, Kind kind) {
    std::string text = std::to_string(layout.labels.size()) + " pieces, each up to " + sizeText(layout.largest) + " mm";
    if (layout.connectors >= 1)
        text += ", " + std::to_string(layout.connectors) + (kind == Kind::magnet ? " magnet pairs" : " pins");
    return text + ".";
}

// The gap lies on every side, so the hole grows by twice its size: a 5 mm pin with a gap of 0.1 mm
// gets a 5.2 mm hole.
std::string fitCaption(const SplitConnector& connector, const FitSettings& fits) {
    const double gap = fits.gap(connector.fit);
    const bool pin = connector.kind == Kind::pin;
    return formatNumber(gap) + " mm all round: a Ø " + formatNumber(connector.diameter + 2 * gap) + " mm " +
           (pin ? "hole" : "pocket") + ". " + std::string(hint(connector.fit)) + ".";
}

// The project is needed only for its fit settings, which give the gap in the caption. Without a
// connector the result is just the kind picker, from which one can be chosen.
std::vector<PanelRow> connectorFields(Editor& editor, const Project& project,
                                      const std::optional<SplitConnector>& connector) {
    // "None" takes position 0, so a kind sits one place after its enum value and the callback
    // subtracts 1. This needs allSplitConnectorKinds to be in enum order.
    std::vector<std::string> kinds{"None"};
    for (Kind kind : allSplitConnectorKinds) kinds.emplace_back(title(kind));
    std::vector<PanelRow> rows{
        picker({"Connectors", std::move(kinds), connector ? int(connector->kind) + 1 : 0, false, [&editor](int chosen) {
                    setSplitConnector(editor, chosen == 0 ? std::nullopt
                                                          : std::optional(allSplitConnectorKinds[size_t(chosen - 1)]));
                }})};
    if (!connector) return rows;
    const SplitConnector c = *connector;
    const bool pin = c.kind == Kind::pin;

    const std::vector<Preset> presets = presetsOf(c.kind);
    std::vector<std::string> sizes{"Custom"};
    int selected = 0;
    for (const Preset& preset : presets) {
        // The exact comparison works because choosing a preset stores these same numbers; any
        // other diameter or depth shows as "Custom". The size of the list before the push is the
        // position this preset is about to get.
        if (preset.d == c.diameter && preset.depth == c.depth) selected = int(sizes.size());
        sizes.push_back(preset.name);
    }
    // `presets` is captured by copy because the callback runs after this function has returned.
    rows.push_back(picker({"Size", std::move(sizes), selected, false, [&editor, presets](int chosen) {
                               if (chosen == 0) return; // "Custom" changes nothing
                               const Preset& preset = presets[size_t(chosen - 1)];
                               editConnector(editor, [&](SplitConnector& s) {
                                   s.diameter = preset.d;
                                   s.depth = preset.depth;
                               });
                           }}));
    rows.push_back(value({"Ø", c.diameter, "mm", true, [&editor](double v) {
                              editConnector(editor, [&](SplitConnector& s) {
                                  s.diameter = clamped(v, smallestConnector, largestConnector);
                              });
                          }}));
    // One field with two meanings: how far a pin reaches into each side, or how thick a magnet is.
    rows.push_back(value({pin ? "Depth each side" : "Thickness", c.depth, "mm", true, [&editor](double v) {
                              editConnector(editor,
                                            [&](SplitConnector& s) { s.depth = clamped(v, shallowest, deepest); });
                          }}));
    std::vector<std::string> fits;
    for (Fit fit : allFits) fits.emplace_back(title(fit));
    // The fit's enum value is used as its position, so allFits must be in enum order.
    rows.push_back(picker({"Fit", std::move(fits), int(c.fit), false, [&editor](int chosen) {
                               editConnector(editor, [&](SplitConnector& s) { s.fit = allFits[size_t(chosen)]; });
                           }}));
    rows.push_back(note("fit", {fitCaption(c, project.fitSettings())}));
    // Switching off forgets the number, so switching on again begins at the starting count and not
    // at the last one typed.
    rows.push_back(toggle({"Count per cut face", c.count.has_value(), "", [&editor](bool on) {
                               editConnector(editor, [&](SplitConnector& s) {
                                   s.count = on ? std::optional(startingCount) : std::nullopt;
                               });
                           }}));
    if (c.count)
        rows.push_back(
            value({"Per cut face", double(*c.count), "", true, [&editor](double v) {
                       editConnector(editor, [&](SplitConnector& s) { s.count = int(roundedCount(v, 1, mostPieces)); });
                   }}));
    // A pin sits in both pieces, so its length is twice the depth: 8 mm each side allows 16 mm.
    rows.push_back(note(
        "connector", {pin ? "Pins up to " + formatNumber(2 * c.depth) + " mm long. Glue them into one piece first."
                          : "Put the magnets in turned so they pull: mark one face of each before pressing them in."}));
    return rows;
}

std::vector<PanelRow> bedSplitFields(Editor& editor, const Command& command, const Split& split) {
    const PrintSettings settings = editor.printSettings().get();
    // A draft without a grid shows the printer's values without storing them. The first edit
    // stores them, since changeSplitBed starts from the same grid.
    const BedGrid grid = split.bed ? *split.bed : BedGrid::make(PrinterProfile::named(settings.printer));
    std::optional<BedLayout> layout;
    // Layouts are filed under the feature id of the draft, so there is none before a draft exists
    // or when the last result holds no layout for it.
    if (command.draft)
        if (const auto found = editor.result->bedLayouts.find(command.draft->id);
            found != editor.result->bedLayouts.end())
            layout = found->second;

    std::vector<std::string> printers;
    int selected = 0;
    for (const PrinterProfile& printer : PrinterProfile::all()) {
        // The setting goes through the same lookup as the grid above, so the picker and the grid
        // agree on the printer.
        if (printer.id == PrinterProfile::named(settings.printer).id) selected = int(printers.size());
        printers.push_back(printer.name);
    }
    std::vector<PanelRow> rows{picker({"Printer", std::move(printers), selected, false, [&editor](int chosen) {
                                           // `chosen` is a position in the full printer list,
                                           // which filled the picker in the same order.
                                           const PrinterProfile& printer = PrinterProfile::all()[size_t(chosen)];
                                           PrintSettings next = editor.printSettings().get();
                                           next.printer = printer.id;
                                           // The settings go first: for a draft without a grid,
                                           // changeSplitBed starts from the printer in the
                                           // settings, which must be the new one by then.
                                           editor.setPrintSettings(next);
                                           // Only the piece size follows the printer.
                                           editBed(editor, [&](BedGrid& g) { g.piece = BedGrid::make(printer).piece; });
                                       }})};
    const char* const pieceTitles[] = {"Piece X", "Piece Y", "Piece height"};
    for (int axis = 0; axis < 3; ++axis)
        rows.push_back(value({pieceTitles[axis], grid.piece[axis], "mm", true, [&editor, axis](double v) {
                                  // Changes one measure of the piece and leaves the other two and
                                  // the counts alone.
                                  editBed(editor,
                                          [&](BedGrid& g) { g.piece[axis] = clamped(v, smallestPiece, largestPiece); });
                              }}));
    for (int axis = 0; axis < 3; ++axis)
        std::ranges::move(axisRows(editor, grid, layout, axis), std::back_inserter(rows));
    std::ranges::move(connectorFields(editor, editor.project.get(), split.connector), std::back_inserter(rows));
    rows.push_back(toggle({"Labels on the cut faces", grid.labels,
                           "A1, A2… sunk into a cut face of each piece, so they go back together the right way",
                           [&editor](bool on) { editBed(editor, [&](BedGrid& g) { g.labels = on; }); }}));
    rows.push_back(showApartRow(editor, command));
    // The pin is only a stand-by for the wording when the split has no connector.
    if (layout)
        rows.push_back(note("pieces", {piecesCaption(*layout, split.connector ? split.connector->kind : Kind::pin)}));
    // A warning is shown only once a body is chosen, so a draft just begun shows none. A status
    // without a message gives an empty note.
    if (command.draft && split.body) {
        const FeatureStatus status = editor.status(command.draft->id);
        if (status.is<FeatureStatus::Warning>())
            rows.push_back(note("warning", {status.message().value_or(""), NoteRow::Style::warning}));
    }
    return rows;
}

} // namespace Quarvel
