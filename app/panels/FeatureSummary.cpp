/*
 * Turns one step of the timeline into label and value rows and buttons for the inspector.
 * `featureSummary` looks the step up, turns away the kinds edited in place and visits the
 * operation with a `Summarizer`, whose overload for that kind appends to a single summary.
 * Settings come from the step itself, while pieces, locks and gears are read from the layouts of
 * the editor's current result under the step's id, so their rows are left out when there is no
 * layout. Buttons run later than the summary is made, so they keep ids rather than pointers into
 * the project.
 */
#include "app/panels/FeatureSummary.h"

#include "app/commands/CommandHooks.h"
#include "app/commands/Commands.h"
#include "app/commands/NumberText.h"
#include "app/editor/Editor.h"
#include "app/editor/ShownName.h"
#include "core/print/BedGrid.h"

namespace Quarvel {

using namespace TolvaCore;

namespace {

// A triangle of a mesh import is nine 32-bit floats.
constexpr size_t bytesPerTriangle = 36;

std::string mm(double value) { return formatNumber(value) + " mm"; }
std::string count(size_t n) { return std::to_string(n); }

// The separator goes in front of a part, and only once there is text, so "1", "2", "3" with ", "
// give "1, 2, 3" with nothing to trim at the end.
std::string joined(const std::vector<std::string>& parts, const std::string& separator) {
    std::string text;
    for (const std::string& part : parts) text += (text.empty() ? "" : separator) + part;
    return text;
}

std::string result(bool join) { return join ? "Joined to the original" : "New body"; }

std::string bodyOrNone(const Editor& editor, const std::optional<UUID>& body) {
    return body ? editor.bodyName(*body) : "None";
}

// "Slide, 0.25 mm" under the project's offset, or the typed clearance.
std::string clearance(const Editor& editor, const std::optional<Fit>& fit, double typed, const std::string& after) {
    // Without a fit the typed number stands alone and `after` is dropped. With one the typed
    // number is ignored and the gap is read from the project's fit settings, so the row follows a
    // change of those settings.
    if (!fit) return mm(typed);
    return std::string(title(*fit)) + ", " + mm(editor.project->fitSettings().gap(*fit)) + after;
}

// The pointer leads into the map of the current result, so it must be used at once and not kept in
// a button: a new result may replace the map. Null means that the result has no layout for the
// step.
template <class T>
const T* find(const std::map<UUID, T>& layouts, const UUID& id) {
    const auto it = layouts.find(id);
    return it == layouts.end() ? nullptr : &it->second;
}

// The visitor for one step, used once. Its overloads return nothing and leave their rows in
// `summary`, in the order in which the inspector lists them. It holds references to the editor and
// the step, so it must not outlive the call that made it.
struct Summarizer {
    Editor& editor;
    const Feature& feature;
    FeatureSummary summary;

    void row(std::string label, std::string value) { summary.rows.push_back({std::move(label), std::move(value)}); }
    // The id is copied into the closure because `feature` is a reference into the project, which
    // may have changed by the time the button is pressed.
    void edit(const std::string& word) {
        button("Edit " + word, [id = feature.id](Editor& e) { editFeature(e, id); });
    }
    // The stored action takes no arguments, so the editor is bound here by reference: the editor
    // must outlive the summary. `act` is copied, which lets callers pass a temporary lambda.
    void button(std::string title, std::function<void(Editor&)> act) {
        summary.buttons.push_back({std::move(title), "", "", true, false, [&e = editor, act] { act(e); }});
    }

    void operator()(const Move& m) {
        row("Bodies", count(m.bodies.size()));
        row("Translation",
            joined({formatNumber(m.translation.x), formatNumber(m.translation.y), formatNumber(m.translation.z)},
                   ", ") +
                " mm");
        row("Rotation", joined({formatNumber(m.rotation.x) + "°", formatNumber(m.rotation.y) + "°",
                                formatNumber(m.rotation.z) + "°"},
                               ", "));
        edit("Move");
    }
    void operator()(const BodyPattern& p) {
        row("Bodies", count(p.bodies.size()));
        // A rectangular pattern has two counts and two spacings, as in "3 × 2" and "10, 15 mm".
        // The other kinds have one count spread over a sweep around an axis, as in "6 over 360°".
        const bool grid = p.kind == BodyPattern::Kind::rectangular;
        if (grid) {
            row("Instances", std::to_string(p.count1) + " × " + std::to_string(p.count2));
            row("Spacing", formatNumber(p.spacing1) + ", " + formatNumber(p.spacing2) + " mm");
        } else {
            row("Instances", std::to_string(p.count) + " over " + formatNumber(p.sweep) + "°");
            row("Axis", axisTitle(p.axis));
        }
        row("Result", result(p.join));
        edit("Pattern");
    }
    void operator()(const Scale& s) {
        row("Bodies", count(s.bodies.size()));
        // With a uniform scale the x factor stands for all three, so 2, 2, 2 reads "2×" while 1,
        // 2, 1 reads "1, 2, 1".
        row("Factor",
            s.isUniform()
                ? formatNumber(s.factors.x) + "×"
                : joined({formatNumber(s.factors.x), formatNumber(s.factors.y), formatNumber(s.factors.z)}, ", "));
        edit("Scale");
    }
    void operator()(const Combine& c) {
        row("Target", bodyOrNone(editor, c.target));
        row("Tools", count(c.tools.size()));
        row("Operation", std::string(title(c.operation)));
        row("Keep tools", c.keepTools ? "Yes" : "No");
        edit("Combine");
    }
    void operator()(const Split& s) {
        using Mode = Split::Mode;
        row("Body", bodyOrNone(editor, s.body));
        row("Split with", std::string(title(s.mode)));
        // The pieces are known only from the result. The number in front is the count of labels,
        // not a product of the three counts in the brackets, so the two need not agree.
        if (s.mode == Mode::bed)
            if (const BedLayout* bed = find(editor.result->bedLayouts, feature.id)) {
                row("Pieces", count(bed->labels.size()) + " (" + std::to_string(bed->counts[0]) + " × " +
                                  std::to_string(bed->counts[1]) + " × " + std::to_string(bed->counts[2]) + ")");
                row("Biggest", sizeText(bed->largest) + " mm");
            }
        // A connector can be stored while the mode makes no use of it, so the row is limited to a
        // bed split and to a plane split without twist.
        if (s.connector && (s.mode == Mode::bed || (s.mode == Mode::plane && !s.twist)))
            row("Connectors", std::string(title(s.connector->kind)) + ", Ø " + mm(s.connector->diameter) + ", " +
                                  std::string(title(s.connector->fit)));
        // Locks and clearance belong to the two modes that cut along a sketch, so the others end
        // here. Each way out adds the edit button exactly once; a row for all modes must go above
        // this line.
        if (s.mode != Mode::curves && s.mode != Mode::wholeSketch) return edit("Split");
        row("Lock", s.lock == Split::Lock::none ? "None" : std::string(title(s.lock)) + ", " + mm(s.size));
        row("Clearance", clearance(editor, s.fit, s.clearance, "") + (s.clearanceOnLocksOnly ? "" : ", whole cut"));
        // Locks marked as not valid are in the layout too but are left out of the count: five
        // locks with one of them not valid read "4".
        if (const SplitLayout* layout = find(editor.result->splitLayouts, feature.id))
            row("Locks", count(size_t(std::ranges::count_if(layout->locks, &SplitLock::valid))));
        edit("Split");
    }
    void operator()(const Hole& h) {
        row("Holes", count(h.points.size()) + " × " + std::string(title(h.kind)));
        if (h.fastener) row("For", h.fastener->title());
        row("Diameter", mm(h.diameter));
        // The "Diameter" row keeps the step's own diameter. This one adds the diameter after the
        // fit is applied with the project's settings, so the two can differ.
        if (h.fit)
            row("Fit",
                std::string(title(*h.fit)) + ": drilled Ø " + mm(h.fitted(editor.project->fitSettings()).diameter));
        row("Depth", h.throughAll ? "Through all" : mm(h.depth));
        edit("Hole");
    }
    void operator()(const Pipe& p) {
        row("Diameter", mm(p.diameter));
        // A wall of zero means a pipe without a bore, hence "Solid" rather than "0 mm".
        row("Wall", p.wall > 0 ? mm(p.wall) : "Solid");
        edit("Pipe");
    }
    void operator()(const Sweep& s) {
        row("Profiles", count(s.profiles.size()));
        // One noun for every count, as the path reads in the command panel.
        row("Path", countLabel(s.path ? s.path->curves.size() : 0, "curve"));
        edit("Sweep");
    }
    void operator()(const Loft& l) {
        row("Profiles", count(l.profiles.size()));
        edit("Loft");
    }
    void operator()(const Rib& r) {
        row("Thickness", mm(r.thickness));
        row("Depth", mm(r.depth));
        edit("Rib");
    }
    void operator()(const Emboss& e) {
        row("Profiles", count(e.profiles.size()));
        row("Depth", mm(e.depth));
        edit(e.deboss ? "Deboss" : "Emboss");
    }
    void operator()(const Shell& s) {
        row("Open faces", count(s.openFaces.size()));
        row("Wall", mm(s.thickness));
        edit("Shell");
    }
    void operator()(const Mirror& m) {
        row("Bodies", count(m.bodies.size()));
        row("Result", result(m.join));
        edit("Mirror");
    }
    void operator()(const ScrewThread& t) {
        const ScrewThread::Size& size = t.size;
        // The name alone is enough only for a size of a standard other than metric whose pitch is
        // still that of its entry. Metric sizes, sizes without a standard or an entry, and changed
        // pitches get the pitch as well, as in " × 1.25". The test of `size.entry()` must come
        // before it is dereferenced.
        const bool catalogued = size.standard && *size.standard != ScrewThread::Standard::metric && size.entry() &&
                                size.entry()->size.pitch == size.pitch;
        row("Size", catalogued ? size.name() : size.name() + " × " + formatNumber(size.pitch));
        row("Clearance", clearance(editor, t.fit, t.clearance, " a flank"));
        edit("Thread");
    }
    void operator()(const OffsetFaces& o) {
        row("Faces", count(o.faces.size()));
        row("Distance", mm(o.distance));
        edit("Offset Face");
    }
    // Whole division: 3600 bytes are 100 triangles, and a remainder too short for a triangle is
    // not counted.
    void operator()(const MeshImport& m) { row("Triangles", count(m.triangles.size() / bytesPerTriangle)); }
    void operator()(const StepImport& s) { row("File", s.file); }
    void operator()(const SurfaceTexture& t) {
        row("Pattern", std::string(title(t.pattern)));
        row("Depth", mm(t.depth));
        row("Repeat", mm(t.scale));
        edit("Texture");
    }
    void operator()(const SurfaceWaves& w) {
        row("Drops", count(w.drops.size()));
        row("Height", mm(w.amplitude));
        row("Wavelength", mm(w.wavelength));
        edit("Waves");
    }
    void operator()(const PlaceCopies& p) {
        // The step stores only the object's id, so the name is looked up each time and follows a
        // renaming. An id the project lacks shows a dash.
        const auto object = editor.project->object(p.object);
        row("Object", object ? shownName(object->name) : "–");
        // Only notes in the editor which object is to be edited; nothing is opened here.
        button("Edit Object…", [object = p.object](Editor& e) { e.objectToEdit = object; });
        edit("Placement");
    }
    void operator()(const DataBody& d) {
        row("Table", d.file);
        row("As", std::string(title(d.kind)));
        edit("Data");
    }
    void operator()(const BrimEars& b) {
        row("Ears", formatNumber(b.diameter) + " mm × " + mm(b.thickness));
        edit("Brim Ears");
    }
    void operator()(const FunctionBody& f) {
        using Kind = FunctionBody::Kind;
        row("Function", std::string(title(f.kind)));
        const std::vector<std::string_view> names = formulaNames(f.kind);
        // Names and formulas are paired by position. The shorter list sets the end, so a record
        // with fewer formulas than its kind has names is not read past its end.
        for (size_t i = 0; i < std::min(names.size(), f.formulas.size()); ++i)
            row(std::string(names[i]), f.formulas[i]);
        row("Size", f.kind == Kind::graph ? formatNumber(f.width) + " × " + mm(f.height) : mm(f.width));
        row("Body", std::string(title(f.body)));
        edit("Function");
    }
    void operator()(const MapImport& m) {
        using Source = MapImport::Source;
        // The alternatives are tried in turn, and a source that is none of these three adds no
        // row. A new kind of source needs its own branch to be shown.
        if (const auto* file = std::get_if<Source::File>(&m.source.value))
            row("File", file->name);
        else if (const auto* contours = std::get_if<Source::Contours>(&m.source.value))
            row("Contours", contours->name + ", every " + formatNumber(m.contourInterval));
        else if (const auto* generated = std::get_if<Source::Generated>(&m.source.value))
            row("Generated",
                std::string(title(generated->noise.generator)) + ", seed " + std::to_string(generated->noise.seed));
        using Values = MapImport::Values;
        if (const auto* grey = std::get_if<Values::Grey>(&m.values.value))
            row("Values", grey->inverted ? "Grey, inverted" : "Grey");
        else
            row("Values", m.values.is<Values::Data>() ? "Data" : "Colour scale");
        row("Width", mm(m.width));
        using Height = MapImport::Height;
        // `std::get` throws when the variant holds something else, so this relies on the height
        // being either a range or an exaggeration. A third alternative needs a branch before the
        // last one.
        if (const auto* range = std::get_if<Height::Range>(&m.height.value))
            row("Height", mm(range->millimetres));
        else
            row("Exaggeration", "×" + formatNumber(std::get<Height::Exaggeration>(m.height.value).factor));
        row("Body", std::string(title(m.body)));
        edit("Map");
    }
    void operator()(const FlowLines& f) {
        row("r", f.profile);
        row("Turn", f.path);
        row("Lines", std::to_string(f.count) + (f.crossing ? " × 2, crossing" : ""));
        row("Line", formatNumber(f.lineWidth) + " × " + mm(f.thickness));
        row("Height", mm(f.height));
        edit("Flow Lines");
    }
    void operator()(const GearSystem& g) {
        row("Layers", std::to_string(g.layers));
        row("Module", mm(g.module) + ", " + mm(g.width) + " wide");
        for (size_t i = 0; i < g.outputs.size(); ++i)
            row("Output " + std::to_string(i + 1),
                g.outputs[i].ratio.spoken() + ", " +
                    (g.outputs[i].direction == GearSystem::Direction::same ? "same way" : "opposite"));
        // A layout stored in the step wins over the one worked out in the result, so gears edited
        // by hand are counted as edited. With neither, the row is left out.
        const GearLayout* layout = g.layout ? &*g.layout : find(editor.result->gearLayouts, feature.id);
        if (layout)
            row("Gears", count(layout->gears.size()) + " on " + count(layout->shafts.size()) + " shafts" +
                             (g.layout ? ", edited by hand" : ""));
        const auto& spin = editor.gearSpin.get();
        // The editor holds one spin at a time, which may belong to another step. Only the step
        // that owns it gets Stop. While it is paused the step shows Play and Stop; a step that
        // does not own it shows Play alone.
        const bool mine = spin && spin->feature == feature.id;
        const bool turning = mine && !spin->paused;
        summary.spin.push_back({turning ? "Pause" : "Play", turning ? "pause.fill" : "play.fill", "", true, false,
                                [&e = editor, id = feature.id] { commandHooks().toggleGearSpin(e, id); }});
        if (mine)
            summary.spin.push_back(
                {"Stop", "stop.fill", "", true, false, [&e = editor] { commandHooks().stopGearSpin(e); }});
        edit("Gear System");
    }
    // Edited in place: no summary.
    template <class Other>
    void operator()(const Other&) {}
};

} // namespace

std::optional<FeatureSummary> featureSummary(Editor& editor, const UUID& id) {
    const Feature* feature = editor.project.get()[id];
    if (!feature) return std::nullopt;
    const auto& op = feature->operation;
    // These kinds must be named here: without this test they would fall to the visitor's catch-all
    // template and return an empty summary instead of none. The same happens to a new kind that
    // gets neither an overload nor a place in this list.
    if (op.is<Sketch>() || op.is<Extrude>() || op.is<Revolve>() || op.is<Primitive>() || op.is<Fillet>() ||
        op.is<Chamfer>())
        return std::nullopt;
    Summarizer summarizer{editor, *feature, {}};
    std::visit(summarizer, op.value);
    // A member of a local is not moved by itself on return, so without `std::move` the rows and
    // buttons would be copied.
    return std::move(summarizer.summary);
}

} // namespace Quarvel
