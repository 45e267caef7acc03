/*
 * Turns a project into script text: smart objects first, then the steps in timeline order. One
 * Writer holds the project, the names given so far and the labels of curves, and the statement
 * functions read it without changing it. Curve labels must be complete before the first step is
 * printed, because a sketch block shows labels that only later steps ask for. Step names, in
 * contrast, are given as each line is reached, so a reference to something not yet named falls
 * back to a quoted body name or a placeholder. The finished lines are collected in a list and
 * joined at the end.
 */
#include "core/script/ScriptPrinter.h"

#include "core/script/ScriptPrinterInternal.h"

#include <algorithm>
#include <set>
#include <type_traits>

namespace TolvaCore {

namespace ScriptPrint {

namespace {

// Text in this font prints no font clause, so the name must match the font the reader gives to
// text without one.
constexpr std::string_view defaultFont = "Helvetica-Bold";
constexpr std::string_view missingBody = "missing body";
constexpr std::string_view unnamedObject = "object";

// `base`, a space and the smallest N from 1 that `used` does not hold.
std::string firstFree(const std::string& base, const std::set<std::string>& used) {
    // With base "Body" and "Body 1" and "Body 3" in use, the result is "Body 2". The set is
    // finite, so the loop ends.
    for (int n = 1;; ++n)
        if (std::string name = base + " " + std::to_string(n); !used.count(name)) return name;
}

std::string joined(const std::vector<Vec2>& points, std::string_view separator) {
    std::string out;
    // A printed point is never empty, so an empty result marks the first point, which gets no
    // separator.
    for (const Vec2& p : points) out += (out.empty() ? "" : std::string(separator)) + point(p);
    return out;
}

std::string geometry(const SketchEntity::Geometry& g) {
    using G = SketchEntity::Geometry;
    if (g.is<G::Point>()) return "point " + point(g.get<G::Point>().p);
    if (g.is<G::Line>()) return "line " + point(g.get<G::Line>().a) + " to " + point(g.get<G::Line>().b);
    if (g.is<G::Circle>())
        return "circle " + point(g.get<G::Circle>().center) + " r " + number(g.get<G::Circle>().radius);
    if (g.is<G::Arc>()) {
        const G::Arc& a = g.get<G::Arc>();
        // Counterclockwise is the unmarked direction; only the other one gets a word.
        return "arc " + point(a.center) + " from " + point(a.from) + " to " + point(a.to) + (a.ccw ? "" : " cw");
    }
    if (g.is<G::Bezier>()) {
        const G::Bezier& b = g.get<G::Bezier>();
        return "curve " + point(b.p0) + " " + point(b.p1) + " " + point(b.p2) + " " + point(b.p3);
    }
    if (g.is<G::Ellipse>()) {
        const G::Ellipse& e = g.get<G::Ellipse>();
        return "ellipse " + point(e.center) + " major " + point(e.major) + " minor " + number(e.minor);
    }
    // Points of a spline are parted by spaces, not commas, as are those of a text's path below.
    if (g.is<G::Spline>()) return "spline " + joined(g.get<G::Spline>().points, " ");
    // Text is what remains once every kind above has been ruled out. A new kind of geometry needs
    // its own test before this line, or it would be taken for text.
    const SketchText& t = g.get<SketchText>();
    std::string out = "text " + literal(t.string) + " at " + point(t.origin) + " height " + number(t.height);
    if (t.angle != 0) out += " angle " + number(t.angle);
    if (t.font != defaultFont) out += " font " + literal(t.font);
    if (t.path) out += " along " + joined(*t.path, " ");
    // An unset flag counts as not centred, so unset and false print alike.
    if (t.centred.value_or(false)) out += " centred";
    return out;
}

} // namespace

std::string point(const Vec2& p) { return "(" + number(p.x) + ", " + number(p.y) + ")"; }

std::string vector(const Vec3& v) { return "(" + number(v.x) + ", " + number(v.y) + ", " + number(v.z) + ")"; }

std::string atPoints(const std::vector<Vec2>& points) { return points.empty() ? "" : " at " + joined(points, ", "); }

std::string position(const Vec2& p) { return p.x == 0 && p.y == 0 ? "" : " at " + point(p); }

std::string literal(std::string_view text) {
    std::string out = "\"";
    // Backslash and quote each gain a backslash in front, so a"b is written as "a\"b". Other
    // characters pass through byte by byte, which leaves multi-byte UTF-8 text intact.
    for (const char c : text) {
        if (c == '\\' || c == '"')
            out += {'\\', c};
        else if (c == '\n')
            out += "\\n"; // a raw line feed would end the line inside the quotes
        else
            out += c;
    }
    return out + "\"";
}

std::string entity(const SketchEntity& e, const std::optional<std::string>& label) {
    std::string out = geometry(e.geometry);
    // The label comes after "construction", at the very end of the line.
    if (e.construction) out += " construction";
    if (label) out += " as " + *label;
    return out;
}

void Writer::labelCurves() {
    auto name = [&](const UUID& sketch, const UUID& entity) {
        auto& names = labels[sketch];
        // C++17 evaluates the right side of an assignment first, so the size is taken before the
        // new key is inserted: the first curve sees 0 and becomes c1, the second c2. A curve that
        // is referred to again keeps its first label.
        if (!names.count(entity)) names[entity] = "c" + std::to_string(names.size() + 1);
    };
    auto path = [&](const std::optional<CurveRef>& ref) {
        if (ref)
            for (const UUID& c : ref->curves) name(ref->sketch, c);
    };
    auto axis = [&](const Revolve::Axis& a, const std::optional<UUID>& sketch) {
        // A bare line belongs to the step's own sketch. Without one there is nothing to file the
        // label under, so none is made and the axis later prints "?".
        if (a.is<Revolve::Axis::Line>() && sketch) name(*sketch, a.get<Revolve::Axis::Line>().line);
        if (a.is<Revolve::Axis::SketchLine>())
            name(a.get<Revolve::Axis::SketchLine>().sketch, a.get<Revolve::Axis::SketchLine>().line);
    };
    // Timeline order fixes the numbers. Suppressed and rolled-back steps count too, since they are
    // printed like the rest.
    for (const Feature& f : project.features) {
        const FeatureOperation& op = f.operation;
        if (op.is<Revolve>()) axis(op.get<Revolve>().axis, op.get<Revolve>().sketch);
        // A pattern passes no sketch of its own, so only a line that carries its sketch gets a
        // label here.
        if (op.is<BodyPattern>()) axis(op.get<BodyPattern>().axis, std::nullopt);
        // Only the curves mode refers to single curves; a whole-sketch split names just the sketch
        // and needs no labels.
        if (op.is<Split>() && op.get<Split>().mode == Split::Mode::curves) path(op.get<Split>().curves);
        if (op.is<Pipe>()) path(op.get<Pipe>().path);
        if (op.is<Sweep>()) path(op.get<Sweep>().path);
        if (op.is<Rib>()) path(op.get<Rib>().path);
    }
}

std::string Writer::statement(const FeatureOperation& operation) const {
    // The overload is chosen by the type of the stored record, so a new kind of step needs its own
    // statement function before this compiles.
    return std::visit(
        [&](const auto& record) -> std::string {
            // This has to be decided at compile time, because there is no statement overload for a
            // sketch that the other branch could call.
            if constexpr (std::is_same_v<std::decay_t<decltype(record)>, Sketch>)
                return {};
            else
                return ScriptPrint::statement(*this, record);
        },
        operation.value);
}

std::string Writer::body(const UUID& id) const {
    // Names are given while printing proceeds, so a step further down is not found here yet. Its
    // body is then quoted by name, and an id that is neither a name nor a body gives the
    // placeholder.
    if (const auto it = names.all().find(id); it != names.all().end()) return it->second;
    if (const auto it = project.bodies.find(id); it != project.bodies.end()) return literal(it->second.name);
    return literal(missingBody);
}

std::string Writer::body(const std::optional<UUID>& id) const { return id ? body(*id) : literal("?"); }

std::string Writer::bodies(const std::vector<UUID>& ids) const {
    std::string out;
    for (const UUID& id : ids) out += (out.empty() ? "" : ", ") + body(id);
    return out;
}

std::string Writer::objectName(const UUID& id) const {
    const auto it = names.all().find(id);
    return it == names.all().end() ? std::string(unnamedObject) : it->second;
}

std::string Writer::plane(const PlaneRef& plane) const {
    // Face index 2 of a step named b, with an offset of 5, reads "face 3 of b offset 5".
    std::string out = plane.is<PlaneRef::Standard>() ? std::string(rawValue(plane.get<PlaneRef::Standard>().plane))
                                                     : "face " + oneBased(plane.get<PlaneRef::Face>().face) + " of " +
                                                           body(plane.get<PlaneRef::Face>().body);
    if (plane.offset() != 0) out += " offset " + number(plane.offset());
    return out;
}

std::string Writer::plane(const std::optional<PlaneRef>& plane, StandardPlane absent) const {
    return plane ? this->plane(*plane) : std::string(rawValue(absent));
}

std::string Writer::placedOn(const PlaneRef& plane) const {
    return plane == PlaneRef::standard(StandardPlane::xy) ? "" : " on " + this->plane(plane);
}

std::string Writer::faces(const std::vector<FaceRef>& faces) const {
    std::string out;
    // The leading space is part of the result, so a caller can append it directly, and an empty
    // list adds nothing.
    for (const FaceRef& f : faces)
        out += (out.empty() ? " face " : ", face ") + oneBased(f.face) + " of " + body(f.body);
    return out;
}

std::string Writer::curve(const UUID& sketch, const UUID& entity) const {
    std::string out = body(sketch) + ".";
    // Looks up without inserting: an entity that labelCurves did not reach stays unlabelled and
    // ends in "?".
    if (const auto s = labels.find(sketch); s != labels.end())
        if (const auto e = s->second.find(entity); e != s->second.end()) return out + e->second;
    return out + "?";
}

std::string Writer::path(const std::optional<CurveRef>& path) const {
    std::string out;
    // The sketch is repeated before each curve, as Cursor::path expects a sketch and a dot for
    // every one.
    if (path)
        for (const UUID& c : path->curves) out += (out.empty() ? "" : ", ") + curve(path->sketch, c);
    return out;
}

std::string Writer::axis(const Revolve::Axis& axis, const std::optional<UUID>& sketch) const {
    using A = Revolve::Axis;
    // The clamp keeps the letter within x to z whatever number the record holds: 5 is written as
    // z, -1 as x.
    if (axis.is<A::World>()) return std::string(1, char('x' + std::clamp(axis.get<A::World>().axis, 0, 2))) + " axis";
    if (axis.is<A::SketchX>()) return "sketch x";
    if (axis.is<A::SketchY>()) return "sketch y";
    if (axis.is<A::SketchLine>())
        return "line " + curve(axis.get<A::SketchLine>().sketch, axis.get<A::SketchLine>().line);
    // A line of the own sketch; without one, an id that names nothing stands in for it.
    if (axis.is<A::Line>()) return "line " + curve(sketch.value_or(UUID::random()), axis.get<A::Line>().line);
    // An edge is what remains after the tests above, so another kind of axis needs its own test
    // before this line.
    const A::Edge& edge = axis.get<A::Edge>();
    return "edge " + oneBased(edge.index) + " of " + body(edge.body);
}

std::string Writer::mode(ResultMode mode, const std::optional<UUID>& target) const {
    // A new body is the silent case. The target is written independently of it, so a new body with
    // a target still prints " into" and its name.
    std::string out = mode == ResultMode::newBody ? "" : " " + std::string(rawValue(mode));
    if (target) out += " into " + body(*target);
    return out;
}

} // namespace ScriptPrint

std::string ScriptPrinter::script(const Project& project) {
    using namespace ScriptPrint;
    Writer w(project);
    std::vector<std::string> out;
    out.push_back("# " + std::to_string(project.features.size()) +
                  " steps. Change a value and press Run; the part rebuilds.");
    // Must run before any sketch is printed, since the blocks below look their labels up in the
    // finished map.
    w.labelCurves();

    // Objects are named before the steps, so a step that refers to one finds its name already
    // given.
    const std::vector<SmartObject> objects = project.objects();
    for (const SmartObject& object : objects) {
        out.push_back("");
        out.push_back("object " + w.names.name(object.id, object.name) + " " + literal(object.name));
        std::size_t start = 0;
        // Cuts the source at line feeds and indents each piece, leaving blank ones bare. "a\n\nb"
        // gives three lines, the middle one empty; a source that ends in a line feed, or is empty,
        // gives a blank line before "end".
        for (;;) {
            const std::size_t end = object.source.find('\n', start);
            const std::string piece = object.source.substr(start, end == std::string::npos ? end : end - start);
            out.push_back(piece.empty() ? "" : "  " + piece);
            if (end == std::string::npos) break;
            start = end + 1;
        }
        out.push_back("end");
    }
    if (!objects.empty()) out.push_back("");

    std::set<std::string> stepNames, bodyNames;
    for (std::size_t i = 0; i < project.features.size(); ++i) {
        const Feature& f = project.features[i];
        // The marker goes in front of the first rolled-back step, so a rollback of 2 puts it after
        // two steps. It is only a comment: the steps below it are still printed. A rollback equal
        // to the number of steps prints no marker.
        if (project.rollback && std::size_t(*project.rollback) == i)
            out.push_back("# (steps below were rolled back in the timeline)");
        const std::string name = w.names.name(f.id, f.name);
        std::string suffix;
        // A name is written only if it is not the one counted out by default. Where the display
        // name is Extrude and "Extrude 1" is taken, a step called "Extrude 2" needs no clause, but
        // "Lid" does.
        if (f.name != firstFree(f.operation.displayName(), stepNames)) suffix += " named " + literal(f.name);
        // Added after the comparison; added before, the step's own name would count as taken and
        // every step would print a "named" clause.
        stepNames.insert(f.name);
        if (f.operation.createsBody())
            if (const auto info = project.bodies.find(f.id); info != project.bodies.end()) {
                // Bodies are counted apart from steps and always from the base "Body", whatever
                // kind of step made them.
                if (info->second.name != firstFree("Body", bodyNames)) suffix += " as " + literal(info->second.name);
                bodyNames.insert(info->second.name);
            }
        if (f.suppressed) suffix += " suppressed";

        if (!f.operation.is<Sketch>()) {
            out.push_back(name + " = " + w.statement(f.operation) + suffix);
            continue;
        }
        const Sketch& sketch = f.operation.get<Sketch>();
        out.push_back("");
        out.push_back(name + " = sketch on " + w.plane(sketch.plane) + suffix);
        // Absent for a sketch whose curves no step refers to; its lines then carry no "as" clause.
        const auto labels = w.labels.find(f.id);
        for (const SketchEntity& e : sketch.entities) {
            std::optional<std::string> label;
            if (labels != w.labels.end())
                if (const auto it = labels->second.find(e.id); it != labels->second.end()) label = it->second;
            out.push_back("  " + entity(e, label));
        }
        out.push_back("end");
    }

    std::string text;
    for (const std::string& line : out) text += line + "\n";
    return text;
}

} // namespace TolvaCore
