/*
 * Builds the inspector's rows for a sketch step and turns what is typed in them back into edits of
 * the stored sketch. sketchSections summarises the step and, while the sketch is open, finds the
 * first selected curve that belongs to it and visits its geometry with CurveRows, which adds the
 * rows for that shape. On a change the callbacks fetch the entity again by its id through
 * storedEntity, alter one part and hand it back with replaceSketchEntity. They hold a bare pointer
 * to the editor, so the editor must outlive the rows.
 */
#include "app/panels/SketchSection.h"

#include <charconv>
#include <cmath>
#include <numbers>

#include "kernel/core/Vector.h"

namespace Quarvel {

using namespace TolvaCore;
using TolvaKernel::Vec2;
using Geometry = SketchEntity::Geometry;

namespace {

// Degrees in one radian: angles are multiplied by it to be shown and divided by it to be stored,
// so a typed 90 becomes pi / 2.
constexpr double degrees = 180 / std::numbers::pi;

// The entity with this id in the sketch step as the project holds it now.
std::optional<SketchEntity> storedEntity(const Editor& editor, const UUID& sketch, const UUID& entity) {
    // A step that is gone and a step of another kind both give none, and the callers then leave
    // the project as it is.
    const Feature* feature = editor.project.get()[sketch];
    if (!feature || !feature->operation.is<Sketch>()) return std::nullopt;
    // The entity is returned as a copy, so a caller can change it freely; nothing is stored until
    // it goes through replaceSketchEntity.
    for (const SketchEntity& each : feature->operation.get<Sketch>().entities)
        if (each.id == entity) return each;
    return std::nullopt;
}

// The rows of one curve; every write reads the entity as stored, changes one part of its
// geometry and stores it whole.
struct CurveRows {
    Editor& editor;
    UUID sketch;
    // A copy from the time the rows are built; writer takes only its id and reads the geometry
    // afresh when a value arrives.
    SketchEntity shown;
    const NumberStyle& style;
    std::vector<InPlaceRow> rows;

    // Turns a setter for one shape G into the callback of a number row. The ids are copied into
    // the callback because this CurveRows is a local of sketchSections and is gone by the time a
    // value is typed.
    template <class G>
    std::function<void(double)> writer(std::function<void(G&, double)> set) const {
        return [e = &editor, sketch = sketch, id = shown.id, set](double v) {
            std::optional<SketchEntity> entity = storedEntity(*e, sketch, id);
            if (!entity) return;
            // If the entity holds another shape than G by now, the setter is skipped and the
            // entity goes back as it was read.
            if (auto* g = std::get_if<G>(&entity->geometry.value)) set(*g, v);
            e->replaceSketchEntity(*entity);
        };
    }
    template <class G>
    void number(std::string title, double value, std::string unit, std::function<void(G&, double)> set) {
        rows.push_back(ValueRow{std::move(title), value, std::move(unit), true, writer<G>(std::move(set))});
    }
    // X and Y of a point: each write keeps the other coordinate as the rows showed it.
    template <class G>
    void point(const std::string& name, Vec2 value, Vec2 G::*field) {
        // The pointer to member lets the same two rows serve a point of any shape. With (3, 4)
        // shown, typing 5 for X stores (5, 4).
        number<G>(name + " X", value.x, "mm", [field, value](G& g, double x) { g.*field = {x, value.y}; });
        number<G>(name + " Y", value.y, "mm", [field, value](G& g, double y) { g.*field = {value.x, y}; });
    }

    void operator()(const Geometry::Point& g) { point("Point", g.p, &Geometry::Point::p); }
    void operator()(const Geometry::Line& g) {
        point("Start", g.a, &Geometry::Line::a);
        point("End", g.b, &Geometry::Line::b);
        // The length follows from the two end points, so it is a summary without a callback.
        rows.push_back(SummaryRow{"Length", formatFieldNumber(TolvaKernel::length(g.b - g.a), style) + " mm"});
    }
    void operator()(const Geometry::Circle& g) {
        using C = Geometry::Circle;
        point("Centre", g.center, &C::center);
        number<C>("Radius", g.radius, "mm", [](C& c, double v) { c.radius = std::max(v, minCurveRadius); });
        // Radius and diameter write the same field. The halving comes before the bound, so a typed
        // 0.001 is first 0.0005 and is then raised to a radius of 0.001.
        number<C>("Diameter", 2 * g.radius, "mm", [](C& c, double v) { c.radius = std::max(v / 2, minCurveRadius); });
    }
    void operator()(const Geometry::Arc& g) {
        point("Centre", g.center, &Geometry::Arc::center);
        point("Start", g.from, &Geometry::Arc::from);
        point("End", g.to, &Geometry::Arc::to);
    }
    void operator()(const Geometry::Bezier& g) {
        using B = Geometry::Bezier;
        point("Start", g.p0, &B::p0);
        point("Control 1", g.p1, &B::p1);
        point("Control 2", g.p2, &B::p2);
        point("End", g.p3, &B::p3);
    }
    void operator()(const Geometry::Ellipse& g) {
        using E = Geometry::Ellipse;
        point("Centre", g.center, &E::center);
        // The major axis is stored as one vector that carries both length and direction, so the
        // rows for radius and angle each change one of these and keep the other.
        const double major = TolvaKernel::length(g.major);
        number<E>("Major radius", major, "mm", [](E& e, double v) {
            // Scaling the vector keeps its angle: (3, 4) has length 5, and a typed 10 doubles it
            // to (6, 8).
            const double old = TolvaKernel::length(e.major);
            const double length = std::max(v, minCurveRadius);
            // A major axis without length has no direction to keep: it lies along x.
            e.major = old > 0 ? e.major * (length / old) : Vec2{length, 0};
        });
        number<E>("Minor radius", g.minor, "mm", [](E& e, double v) { e.minor = std::max(v, minCurveRadius); });
        // atan2 gives an angle from -180 to 180 degrees, and 0 for an axis without length; an axis
        // of (0, 2) shows 90.
        number<E>("Angle", std::atan2(g.major.y, g.major.x) * degrees, "°", [](E& e, double v) {
            // The length is read before the axis is overwritten, so the turn keeps it. An axis
            // without length stays at zero whatever angle is typed.
            const double length = TolvaKernel::length(e.major);
            e.major = Vec2{std::cos(v / degrees), std::sin(v / degrees)} * length;
        });
    }
    void operator()(const Geometry::Spline& g) {
        using S = Geometry::Spline;
        // Points are numbered from 1 in the titles and from 0 in the callbacks.
        for (size_t i = 0; i < g.points.size(); ++i) {
            const std::string name = "Point " + std::to_string(i + 1);
            const Vec2 value = g.points[i];
            number<S>(name + " X", value.x, "mm", [i, value](S& s, double x) {
                // The spline may have lost points since the rows were built, so an index past its
                // end writes nothing.
                if (i < s.points.size()) s.points[i] = {x, value.y};
            });
            number<S>(name + " Y", value.y, "mm", [i, value](S& s, double y) {
                if (i < s.points.size()) s.points[i] = {value.x, y};
            });
        }
    }
    void operator()(const SketchText& t) {
        // This row does not use writer, because it delivers a string and a merge key, and the key
        // has to reach replaceSketchEntity with the edit.
        rows.push_back(TextRow{"Text", t.string,
                               [e = &editor, sketch = sketch, id = shown.id](const std::string& text, MergeKey merge) {
                                   std::optional<SketchEntity> entity = storedEntity(*e, sketch, id);
                                   // The kind is checked first because std::get throws when the
                                   // entity holds another shape.
                                   if (!entity || !entity->geometry.is<SketchText>()) return;
                                   std::get<SketchText>(entity->geometry.value).string = text;
                                   e->replaceSketchEntity(*entity, merge);
                               }});
        const std::vector<std::string>& fonts = SketchText::fonts();
        // The selected index stays -1 when the stored font is not in the list.
        PickerRow font{"Font", {}, -1, false, {}};
        for (size_t i = 0; i < fonts.size(); ++i) {
            std::string label = fonts[i];
            // Only the label loses its hyphens. The choice comes back as an index into fonts, so
            // the name that is stored keeps them.
            std::ranges::replace(label, '-', ' ');
            font.options.push_back(label);
            if (fonts[i] == t.font) font.selected = int(i);
        }
        // writer deals in doubles, so the index travels as one and is cast back; a double holds
        // every int exactly.
        const auto setFont = writer<SketchText>([&fonts](SketchText& s, double i) { s.font = fonts[size_t(i)]; });
        font.choose = [setFont](int i) { setFont(i); };
        rows.push_back(std::move(font));
        number<SketchText>("Height", t.height, "mm",
                           [](SketchText& s, double v) { s.height = std::max(v, minTextHeight); });
        number<SketchText>("Angle", t.angle, "°", [](SketchText& s, double v) { s.angle = v; });
        point("Position", t.origin, &SketchText::origin);
    }
};

} // namespace

std::string planeText(const Editor& editor, const PlaneRef& plane) {
    // Faces are counted from 0 in the record and from 1 in the text, so face 4 reads "face 5".
    if (const auto* face = std::get_if<PlaneRef::Face>(&plane.value))
        return editor.bodyName(face->body) + " face " + std::to_string(face->face + 1);
    const auto& standard = std::get<PlaneRef::Standard>(plane.value);
    std::string text(title(standard.plane));
    if (standard.offset == 0) return text;
    // The shortest text that reads back as the same value, in the C locale; whole numbers keep ".0".
    char buffer[32];
    // to_chars writes no terminating zero, so the text is cut at the end pointer it returns. The
    // shortest form of a double fits well within 32 characters.
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, standard.offset).ptr;
    std::string offset(buffer, end);
    // A text with a point or an exponent is left alone, and the n catches "inf" and "nan". So "-3"
    // becomes "-3.0", while "12.5" and "1e+20" stay.
    if (offset.find_first_of(".en") == std::string::npos) offset += ".0";
    return text + " + " + offset + " mm";
}

std::optional<SketchSections> sketchSections(Editor& editor, const UUID& id, const NumberStyle& style) {
    const Feature* feature = editor.project.get()[id];
    if (!feature || !feature->operation.is<Sketch>()) return std::nullopt;
    const Sketch& sketch = feature->operation.get<Sketch>();
    SketchSections sections;
    sections.sketch.header = "Sketch";
    auto& rows = sections.sketch.rows;
    rows.push_back(SummaryRow{"Plane", planeText(editor, sketch.plane)});
    // A sketch without an entry among the regions counts as having no closed profiles.
    const auto regions = editor.result->sketchRegions.find(id);
    rows.push_back(SummaryRow{
        "Closed profiles", std::to_string(regions == editor.result->sketchRegions.end() ? 0 : regions->second.size())});
    rows.push_back(SummaryRow{"Curves", std::to_string(sketch.entities.size())});
    const bool open = editor.mode->sketchID() == id;
    // The callback keeps the state the title was chosen from, so a click does what the button said
    // when it was built.
    rows.push_back(ButtonRow{open ? "Finish Sketch" : "Edit Sketch", "", "", true, false, [e = &editor, id, open] {
                                 if (open)
                                     e->leaveSketch();
                                 else
                                     e->enterSketch(id);
                             }});
    if (!open) return sections;
    const SketchEntity* shown = nullptr;
    // The first pick that is a curve of this sketch wins; other kinds of picks and curves of other
    // sketches are passed over.
    for (const Pick& pick : editor.selection.get()) {
        if (!pick.is<Pick::SketchEntity>()) continue;
        const UUID picked = pick.get<Pick::SketchEntity>().id;
        const auto found = std::ranges::find(sketch.entities, picked, &SketchEntity::id);
        if (found != sketch.entities.end()) {
            shown = &*found;
            break;
        }
    }
    if (!shown) return sections;
    CurveRows curve{editor, id, *shown, style, {}};
    // The visitor is passed as an lvalue, so the rows collect in this object and can be added to
    // and moved out below.
    std::visit(curve, shown->geometry.value);
    // Construction belongs to the entity and not to its geometry, so it is written here without
    // writer, whatever the shape.
    curve.rows.push_back(
        ToggleRow{"Construction", shown->construction, "", [e = &editor, id, entity = shown->id](bool on) {
                      std::optional<SketchEntity> stored = storedEntity(*e, id, entity);
                      if (!stored) return;
                      stored->construction = on;
                      e->replaceSketchEntity(*stored);
                  }});
    curve.rows.push_back(ButtonRow{"Delete Curve", "", "", true, false, [e = &editor] { e->deleteSelection(); }});
    sections.curve = InPlaceSection{"Curve", std::move(curve.rows), std::nullopt, std::nullopt};
    return sections;
}

} // namespace Quarvel
