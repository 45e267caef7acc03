/*
 * Builds the controls that edit a finished step of the timeline directly, without reopening its
 * command. inPlaceSection finds the step and hands its record to the builder for its kind, which
 * fills a Section with rows. Shown values come from a copy of the record, while each edit looks
 * the step up again by its id and changes the project's own record. Rows may thus outlive both the
 * copy and the builder, but not the editor.
 */
#include "app/panels/InPlaceSections.h"

#include <algorithm>

#include "app/editor/Editor.h"
#include "app/editor/ShownName.h"

namespace Quarvel {

using namespace TolvaCore;

namespace {

// The characters of a line's id that name it in the axis menu.
constexpr size_t lineIdShown = 4;

// Writes `change` into the step's record of type T; a step that is gone or changed its kind is
// left as it is.
template <class T>
void write(Editor& editor, const UUID& id, const std::function<void(T&)>& change) {
    // The step is found and its kind tested at the time of the edit, because it may have been
    // deleted or replaced since the control was built.
    editor.updateProject([&](Project& p) {
        p.update(id, [&](Feature& f) {
            if (f.operation.is<T>()) change(f.operation.get<T>());
        });
    });
}

// Writes into one step's record; light enough for every control's closure to hold.
template <class T>
struct Writer {
    // A plain pointer, since the writer is copied into callbacks that live longer than the
    // Section; the editor has to outlive them.
    Editor* editor;
    UUID id;
    void operator()(const std::function<void(T&)>& change) const { write<T>(*editor, id, change); }
};

// Collects the rows of one step while its builder runs. Callbacks must capture writer() or copies,
// never the Section itself, which is gone by the time they run.
template <class T>
struct Section {
    Editor& editor;
    UUID id;
    T record;
    InPlaceSection section;

    Writer<T> writer() const { return {&editor, id}; }
    void number(std::string title, double shown, std::string unit, std::function<void(T&, double)> set) {
        // The setter gets the live record, so two number fields of one step do not overwrite each
        // other's edits.
        section.rows.push_back(ValueRow{std::move(title), shown, std::move(unit), true,
                                        [w = writer(), set](double v) { w([&](T& r) { set(r, v); }); }});
    }
    // Unlike the rows, these bindings read the project on each call. The values in the copied
    // record serve only when the step is gone or has changed its kind.
    void resultMode() {
        Editor* e = &editor;
        const UUID step = id;
        // The pointer leads into the project and may not survive an edit, so callers use it at
        // once and don't keep it.
        const auto current = [e, step]() -> const T* {
            const Feature* f = e->project.get()[step];
            return f && f->operation.is<T>() ? &f->operation.get<T>() : nullptr;
        };
        section.mode =
            Binding<ResultMode>{[current, fallback = record.mode] { return current() ? current()->mode : fallback; },
                                [e, step](ResultMode m) { Quarvel::write<T>(*e, step, [&](T& r) { r.mode = m; }); }};
        section.target = Binding<std::optional<UUID>>{
            [current, fallback = record.target] { return current() ? current()->target : fallback; },
            [e, step](std::optional<UUID> t) { Quarvel::write<T>(*e, step, [&](T& r) { r.target = t; }); }};
    }
    // Every sketch step in timeline order, also suppressed and rolled back ones.
    void profilePicker(const UUID& chosen) {
        // Runs parallel to the options: the sketch at place i belongs to entry i, so both must be
        // filled together.
        std::vector<UUID> sketches;
        PickerRow row{"Profile", {}, -1, false, {}};
        for (const Feature& f : editor.project->features)
            if (f.operation.is<Sketch>()) {
                // The size before the push is the place this sketch is about to take. If the
                // chosen profile is not among the sketches, the selection stays at -1.
                if (f.id == chosen) row.selected = int(sketches.size());
                sketches.push_back(f.id);
                row.options.push_back(shownName(f.name));
            }
        row.choose = [w = writer(), sketches](int i) { w([&](T& r) { r.sketch = sketches[size_t(i)]; }); };
        section.rows.push_back(std::move(row));
    }
};

InPlaceSection extrude(Editor& editor, const UUID& id, const Extrude& record) {
    Section<Extrude> s{editor, id, record, {"Extrude"}};
    s.profilePicker(record.sketch);
    s.number("Distance", record.distance, "mm", [](Extrude& r, double v) { r.distance = v; });
    s.section.rows.push_back(ToggleRow{"Symmetric", record.symmetric, "",
                                       [w = s.writer()](bool on) { w([&](Extrude& r) { r.symmetric = on; }); }});
    // Flips the sign of the distance as it is in the project, not the one shown, so a second press
    // restores the first direction even without new rows.
    s.section.rows.push_back(ButtonRow{"Flip Direction", "", "", true, false,
                                       [w = s.writer()] { w([](Extrude& r) { r.distance = -r.distance; }); }});
    s.resultMode();
    // The move is spelled out because a member of a local is not moved by a plain return.
    return std::move(s.section);
}

// The axis menu has the two sketch axes first and then the lines of the profile sketch. The
// entries belong to the sketch the record had when the section was built.
InPlaceSection revolve(Editor& editor, const UUID& id, const Revolve& record) {
    using Axis = Revolve::Axis;
    Section<Revolve> s{editor, id, record, {"Revolve"}};
    s.profilePicker(record.sketch);
    std::vector<Axis> axes{Axis::sketchX(), Axis::sketchY()};
    PickerRow picker{"Axis", {"Sketch X axis", "Sketch Y axis"}, -1, false, {}};
    // The profile may be missing or no longer a sketch; then only the two fixed axes are offered.
    if (const Feature* sketch = editor.project.get()[record.sketch]; sketch && sketch->operation.is<Sketch>())
        for (const SketchEntity& entity : sketch->operation.get<Sketch>().entities)
            if (std::holds_alternative<SketchEntity::Geometry::Line>(entity.geometry.value)) {
                axes.push_back(Axis::line(entity.id));
                // Each option is added together with its axis, so the index fits both lists. Lines
                // whose ids start with the same four characters read alike but still choose
                // different axes.
                picker.options.push_back("Line " + entity.id.string().substr(0, lineIdShown));
            }
    // A world axis or a body edge is offered by the command only: nothing is selected for it.
    const auto selected = std::ranges::find(axes, record.axis);
    if (selected != axes.end()) picker.selected = int(selected - axes.begin());
    picker.choose = [w = s.writer(), axes](int i) { w([&](Revolve& r) { r.axis = axes[size_t(i)]; }); };
    s.section.rows.push_back(std::move(picker));
    s.number("Angle", record.angle, "°", [](Revolve& r, double v) { r.angle = v; });
    s.resultMode();
    return std::move(s.section);
}

InPlaceSection primitive(Editor& editor, const UUID& id, const Primitive& record) {
    using Kind = Primitive::Kind;
    Section<Primitive> s{editor, id, record, {std::string(record.kind.displayName())}};
    // Writes one part of the kind, keeping the kind's case.
    const auto size = [&]<class K>(std::string title, double shown, std::string unit, void (*set)(K&, double)) {
        s.number(std::move(title), shown, std::move(unit), [set](Primitive& r, double v) {
            // If the step has meanwhile become another kind, say a sphere instead of a box, the
            // edit is dropped and the kind is not switched back.
            if (auto* kind = std::get_if<K>(&r.kind.value)) set(*kind, v);
        });
    };
    if (const auto* box = std::get_if<Kind::Box>(&record.kind.value)) {
        // The plus sign turns the lambda into a function pointer, from which the compiler can
        // deduce the kind K; a bare lambda would not match the parameter.
        size(
            "Width", box->size.x, "mm", +[](Kind::Box& k, double v) { k.size.x = std::max(v, minInPlaceSize); });
        size(
            "Depth", box->size.y, "mm", +[](Kind::Box& k, double v) { k.size.y = std::max(v, minInPlaceSize); });
        size(
            "Height", box->size.z, "mm", +[](Kind::Box& k, double v) { k.size.z = std::max(v, minInPlaceSize); });
    } else if (const auto* cylinder = std::get_if<Kind::Cylinder>(&record.kind.value)) {
        // The record stores the radius and the field shows the diameter: typing 10 stores 5. The
        // lower limit applies to the radius, so the least diameter is twice minInPlaceSize.
        size(
            "Diameter", 2 * cylinder->radius, "mm",
            +[](Kind::Cylinder& k, double v) { k.radius = std::max(v / 2, minInPlaceSize); });
        size(
            "Height", cylinder->height, "mm",
            +[](Kind::Cylinder& k, double v) { k.height = std::max(v, minInPlaceSize); });
    } else if (const auto* sphere = std::get_if<Kind::Sphere>(&record.kind.value)) {
        size(
            "Diameter", 2 * sphere->radius, "mm",
            +[](Kind::Sphere& k, double v) { k.radius = std::max(v / 2, minInPlaceSize); });
    } else if (const auto* torus = std::get_if<Kind::Torus>(&record.kind.value)) {
        size(
            "Ring diameter", 2 * torus->major, "mm",
            +[](Kind::Torus& k, double v) { k.major = std::max(v / 2, minInPlaceSize); });
        size(
            "Tube diameter", 2 * torus->minor, "mm",
            +[](Kind::Torus& k, double v) { k.minor = std::max(v / 2, minInPlaceSize); });
    } else if (const auto* coil = std::get_if<Kind::Coil>(&record.kind.value)) {
        size(
            "Diameter", 2 * coil->radius, "mm",
            +[](Kind::Coil& k, double v) { k.radius = std::max(v / 2, minInPlaceSize); });
        // Turns are a count, so they have no unit and a minimum of their own.
        size(
            "Turns", coil->turns, "", +[](Kind::Coil& k, double v) { k.turns = std::max(v, minCoilTurns); });
        size(
            "Pitch", coil->pitch, "mm", +[](Kind::Coil& k, double v) { k.pitch = v; });
        size(
            "Section diameter", 2 * coil->section, "mm",
            +[](Kind::Coil& k, double v) { k.section = std::max(v / 2, minInPlaceSize); });
    }
    s.number("Position X", record.position.x, "mm", [](Primitive& r, double v) { r.position.x = v; });
    s.number("Position Y", record.position.y, "mm", [](Primitive& r, double v) { r.position.y = v; });
    s.resultMode();
    return std::move(s.section);
}

// Serves both fillet and chamfer, which each have a value, a body and a list of edges; only the
// label differs.
template <class T>
InPlaceSection edge(Editor& editor, const UUID& id, const T& record, std::string label) {
    Section<T> s{editor, id, record, {}};
    // The value is a radius or a distance: it keeps the least size the command allows.
    s.number(std::move(label), record.value, "mm", [](T& r, double v) { r.value = std::max(v, minInPlaceSize); });
    s.section.rows.push_back(
        SummaryRow{"Edges", std::to_string(record.edges.size()) + " on " + editor.bodyName(record.body)});
    // The selection is taken when the section is built, and both the button's state and its action
    // use this copy. A changed selection needs a new section.
    const std::vector<Pick::Edge> picked = editor.selectedEdges();
    s.section.rows.push_back(
        ButtonRow{"Use Selected Edges", "", "", !picked.empty(), false, [w = s.writer(), body = record.body, picked] {
                      std::vector<int> edges;
                      for (const Pick::Edge& e : picked)
                          if (e.body == body) edges.push_back(e.index);
                      // The button is enabled by any picked edge, also one on another body. When
                      // none lies on this step's body, the step keeps the edges it has rather than
                      // losing them all.
                      if (edges.empty()) return;
                      // The stored list does not depend on the order of clicking: picks 7, 2, 5
                      // are stored as 2, 5, 7. They replace the old edges and are not added to
                      // them.
                      std::ranges::sort(edges);
                      w([&](T& r) { r.edges = edges; });
                  }});
    return std::move(s.section);
}

} // namespace

// Gives none for an unknown id and for kinds without a builder here. A new kind needs its builder
// and a test in this chain.
std::optional<InPlaceSection> inPlaceSection(Editor& editor, const UUID& id) {
    const Feature* feature = editor.project.get()[id];
    if (!feature) return std::nullopt;
    const FeatureOperation& op = feature->operation;
    if (op.is<Extrude>()) return extrude(editor, id, op.get<Extrude>());
    if (op.is<Revolve>()) return revolve(editor, id, op.get<Revolve>());
    if (op.is<Primitive>()) return primitive(editor, id, op.get<Primitive>());
    if (op.is<Fillet>()) return edge(editor, id, op.get<Fillet>(), "Radius");
    if (op.is<Chamfer>()) return edge(editor, id, op.get<Chamfer>(), "Distance");
    return std::nullopt;
}

} // namespace Quarvel
