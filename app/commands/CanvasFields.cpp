/*
 * Builds the value labels shown in the view while a command is open. A builder reads the arrows
 * and view scale once per request, then picks a routine by the type of the draft's operation, or
 * by the kind of command when there is no draft. A label hangs at the tip of the arrow with its
 * key or at a point worked out from the geometry, shifted by an offset in view points. When the
 * arrow, plane, body or pick it depends on is absent, it is left out. Label frames and the usable
 * area tell whether a label fits the view.
 */
#include "app/commands/CanvasFields.h"

#include <algorithm>
#include <cmath>

#include "app/commands/CommandHooks.h"
#include "app/commands/CommandPreviews.h"
#include "app/commands/CommandStarts.h"
#include "app/commands/CommandsInternal.h"
#include "app/commands/DraftSetters.h"
#include "app/commands/Gizmos.h"
#include "app/commands/PlaneResolution.h"
#include "app/editor/Editor.h"
#include "core/formula/FlowLinesBodies.h"

namespace Quarvel {

using namespace TolvaCore;
using TolvaKernel::Plane;
using TolvaKernel::Vec2;
using TolvaKernel::Vec3;
using K = ValueKey;
using Fields = std::vector<CanvasField>;

namespace {

// The label's border stays this far from the tip of its arrow, and its alternatives stand this
// far out along the arrow, clear of it by the gap.
constexpr double tipGap = 64;
constexpr double besideArrow = 56;
constexpr double arrowGap = 10;
// Gaps between a label's border and the edge (fillet, chamfer) or corner (curve offset) it sizes.
constexpr double edgeGap = 16;
constexpr double cornerGap = 14;
// A screen direction is measured over a step worth this many points at the camera target, and
// needs to cover more than a point.
constexpr double directionProbe = 20;
constexpr double shortestDirection = 1;
// Spans of a graph's ranges are kept off zero by this much.
constexpr double tinySpan = 1e-9;
// The usable area keeps this margin on every side and leaves this strip on the right to panels.
constexpr double viewMargin = 8;
constexpr double panelStrip = 312;

const std::string mm = "mm";
const std::string degrees = "°";
const std::string times = "×";
const std::string count;

// Straight up the screen, for arrows that point at the viewer.
constexpr Vec2 up{0, -1};

Vec2 halfLabel() { return labelSize / 2; }

std::optional<Vec2> project(const Editor& editor, const Vec3& point) {
    return editor.camera->project(point, editor.viewSize);
}

// Projects the point and a second one a short step along the direction, and returns the unit
// vector between them on screen, y downwards. Nothing comes back for a zero vector, when either
// point has no place in the view, or when the direction runs so nearly towards the viewer that the
// step covers a point or less.
std::optional<Vec2> screenDirection(const Editor& editor, const Vec3& at, const Vec3& along, double scale) {
    const double length = TolvaKernel::length(along);
    // Written as a negated comparison so that a NaN length is rejected along with zero.
    if (!(length > 0)) return std::nullopt;
    const auto a = project(editor, at);
    const auto b = project(editor, at + along / length * directionProbe * scale);
    if (!a || !b) return std::nullopt;
    const Vec2 d = *b - *a;
    if (!(TolvaKernel::length(d) > shortestDirection)) return std::nullopt;
    return TolvaKernel::normalize(d);
}

// The offset that keeps a label's border `gap` points from its anchor in direction o.
Vec2 sideOffset(Vec2 o, double gap) {
    // The first two terms are how far the label reaches from its centre towards the anchor,
    // measured along o. If half a label were 40 by 15, o = (0.6, 0.8) and a gap of 16 would give
    // 24 + 12 + 16 = 52.
    return o * (halfLabel().x * std::abs(o.x) + halfLabel().y * std::abs(o.y) + gap);
}

CanvasField field(K key, const Vec3& anchor, std::string title, double value, const std::string& unit, Vec2 offset) {
    return {key, anchor, std::move(title), value, unit, offset, {}};
}

// The fields of one command, built against the arrows and view scale of this request.
struct Builder {
    // Both references must outlive the builder, and the editor has to stay declared before the
    // arrows and the scale, whose initialisers read it.
    const Editor& editor;
    const Command& command;
    std::vector<Gizmo> arrows = gizmos(editor);
    double scale = editor.viewScale();
    Fields fields;

    void add(CanvasField f) { fields.push_back(std::move(f)); }

    // A label beyond the tip of the first arrow of `key`, with spots beside the arrow to fall back on.
    void atArrow(K key, std::string title, std::optional<double> shown = std::nullopt) {
        // No arrow with this key means no label, so callers can ask for labels without first
        // checking which arrows the command shows.
        const auto arrow = std::ranges::find_if(arrows, [&](const Gizmo& g) { return g.key == key; });
        if (arrow == arrows.end()) return;
        const Vec3 tip = arrow->tip();
        // An arrow pointing at the viewer has no direction on screen, so its label goes straight
        // up.
        const Vec2 u = screenDirection(editor, tip, arrow->arrowDirection(), scale).value_or(up);
        // Half the label's extent along the arrow and, on the next line, across it. Using the
        // extents keeps the gaps the same whichever way the arrow points.
        const double along = halfLabel().x * std::abs(u.x) + halfLabel().y * std::abs(u.y);
        const double across = halfLabel().x * std::abs(u.y) + halfLabel().y * std::abs(u.x) + arrowGap;
        CanvasField f = field(key, tip, std::move(title), shown.value_or(arrow->value), mm, u * (along + tipGap));
        // The two spots lie on either side of the arrow. For an arrow pointing up, u = (0, -1),
        // they come out as (across, -56) and (-across, -56), right and left of it.
        f.alternatives = {{besideArrow * u.x - across * u.y, besideArrow * u.y + across * u.x},
                          {besideArrow * u.x + across * u.y, besideArrow * u.y - across * u.x}};
        add(std::move(f));
    }

    std::optional<Plane> sketchPlane(const UUID& sketch) const {
        const auto plane = editor.result->sketchPlanes.find(sketch);
        if (plane == editor.result->sketchPlanes.end()) return std::nullopt;
        return plane->second;
    }

    // The angle label hangs at the end of the axis away from the profile, or at the near end when
    // only that one fits the view.
    void revolve(const Revolve& r) {
        // Until an axis is picked there is no line to hang the angle on, so the label waits for
        // the pick.
        if (!command.axisPicked) return;
        const auto line = axisPreview(editor, r.axis);
        if (!line) return;
        std::optional<Vec3> centre;
        // The profile is located by the mean of its picked points in the sketch plane. Without
        // points or a plane, the first picked face stands in, provided it is planar.
        if (const auto plane = sketchPlane(r.sketch); !r.profiles.empty() && plane) {
            Vec2 mean;
            for (Vec2 p : r.profiles) mean = mean + p;
            centre = plane->point(mean / double(r.profiles.size()));
        } else if (!r.faces.empty()) {
            // Picked faces and edges are looked up in baseResult, whereas the draft's own body is
            // found in result; a face number read against the wrong shape could name another face.
            const BodyResult* body = editor.baseResult->body(r.faces.front().body);
            if (body && body->shape)
                if (const auto face = body->shape->plane(int(r.faces.front().face))) centre = face->origin;
        }
        if (!centre) return;
        // When both ends are equally far, the second end counts as the far one.
        const bool firstFarther =
            TolvaKernel::distance(line->first, *centre) > TolvaKernel::distance(line->second, *centre);
        const Vec3 far = firstFarther ? line->first : line->second;
        const Vec3 near = firstFarther ? line->second : line->first;
        // The order is the preference: the far end is tried first, and it is also the fallback
        // when neither label fits.
        const Fields candidates{field(K::revolveAngle, far, "Angle", r.angle, degrees, {0, -34}),
                                field(K::revolveAngle, near, "Angle", r.angle, degrees, {0, -34})};
        const ViewRect area = usableArea(editor);
        const auto fits = std::ranges::find_if(candidates, [&](const CanvasField& f) {
            const auto frame = labelFrame(editor, f);
            return frame && area.contains(*frame);
        });
        add(fits != candidates.end() ? *fits : candidates.front());
    }

    void primitive(const Primitive& p) {
        // The qualified name is required, since the local variable hides the function of the same
        // name inside its own initialiser.
        const auto plane = Quarvel::plane(editor, p.plane);
        if (!plane) return;
        // The same plane moved to the primitive's position, so the anchors below are measured from
        // there instead of from the origin of the chosen plane.
        const Plane q = Plane::make(plane->point(p.position), plane->normal, plane->xDir);
        const Vec2 below{0, 34}, above{0, -34};
        using Kind = Primitive::Kind;
        if (const auto* box = std::get_if<Kind::Box>(&p.kind.value)) {
            const Vec3 s = box->size;
            // Width and depth stand at the middles of two adjoining sides: a box 40 by 20 puts
            // them at (20, 0) and (0, 10).
            add(field(K::boxWidth, q.point({s.x / 2, 0}), "W", s.x, mm, below));
            add(field(K::boxDepth, q.point({s.x, s.y / 2}), "D", s.y, mm, below));
            atArrow(K::boxHeight, "H");
        } else if (const auto* cylinder = std::get_if<Kind::Cylinder>(&p.kind.value)) {
            add(field(K::diameter, q.point({cylinder->radius, 0}), "Ø", 2 * cylinder->radius, mm, below));
            atArrow(K::height, "H");
        } else if (const auto* sphere = std::get_if<Kind::Sphere>(&p.kind.value)) {
            add(field(K::diameter, q.origin + plane->normal * sphere->radius, "Ø", 2 * sphere->radius, mm, above));
        } else if (const auto* torus = std::get_if<Kind::Torus>(&p.kind.value)) {
            // The two labels take opposite sides of the ring so that they do not cover each other.
            // With major 30 and minor 5 the ring shows 60 at x = 30 and the tube 10 at x = -30.
            add(field(K::ringDiameter, q.point({torus->major, 0}), "Ring Ø", 2 * torus->major, mm, below));
            add(field(K::tubeDiameter, q.point({-torus->major, 0}), "Tube Ø", 2 * torus->minor, mm, below));
        } else if (const auto* coil = std::get_if<Kind::Coil>(&p.kind.value)) {
            add(field(K::diameter, q.point({coil->radius, 0}), "Ø", 2 * coil->radius, mm, below));
            atArrow(K::coilHeight, "Height");
        }
    }

    // The label stands beside the edge: to its right on screen, below it when the edge lies level.
    void edgeTreatment(const EdgeTreatment& t) {
        if (t.edges.empty()) return;
        const BodyResult* body = editor.baseResult->body(t.body);
        // The edge number is checked against the mesh before use, as the body may have fewer edges
        // than the number implies. Only the first edge carries a label, though the draft may list
        // several.
        if (!body || !body->mesh || t.edges.front() < 0 || t.edges.front() >= body->mesh->edgeCount()) return;
        std::vector<Vec3> points;
        for (const auto& p : body->mesh->edgePolyline(t.edges.front())) points.push_back({p.x, p.y, p.z});
        const auto middle = midpointAlong(points);
        if (!middle) return;
        // The direction runs from the first point of the edge to the last. A closed edge ends
        // where it began, so it has none and its label goes above the middle.
        const auto u = screenDirection(editor, *middle, points.back() - points.front(), scale);
        Vec2 o = up;
        // Of the two perpendiculars this takes the same one whichever way the edge runs: u = (0,
        // 1) and (0, -1) both give (1, 0), to the right, and u = (1, 0) and (-1, 0) both give (0,
        // 1), below.
        if (u) o = u->y > 0 || (u->y == 0 && u->x < 0) ? Vec2{u->y, -u->x} : Vec2{-u->y, u->x};
        add(field(K::edgeValue, *middle, command.kind == Command::Kind::fillet ? "R" : "D", t.value, mm,
                  sideOffset(o, edgeGap)));
    }

    void pattern(const BodyPattern& p) {
        const auto box = unionBounds(editor, p.bodies);
        if (!box) return;
        const Vec3 centre = (box->min + box->max) / 2;
        if (p.kind == BodyPattern::Kind::circular) {
            // On a chosen axis the labels stand at its end rather than amid the bodies.
            Vec3 at = centre;
            if (command.axisPicked)
                if (const auto line = axisPreview(editor, p.axis)) at = line->second;
            add(field(K::bodyCount, at, "Count", p.count, count, {0, -70}));
            add(field(K::bodySweep, at, "Angle", p.sweep, degrees, {0, -34}));
            return;
        }
        atArrow(K::bodySpacing1, "Spacing");
        atArrow(K::bodySpacing2, "Spacing 2");
        const auto axis = [](int index) {
            Vec3 a;
            a[std::clamp(index, 0, 2)] = 1;
            return a;
        };
        // The count includes the original, so the last copy is count - 1 steps away: 4 copies at a
        // spacing of 20 end 60 from the centre.
        Vec3 last = centre + axis(p.direction1) * (p.spacing1 * (p.count1 - 1));
        // When both directions are the same axis, the second step is left out of the anchor.
        if (p.direction2 != p.direction1) last = last + axis(p.direction2) * (p.spacing2 * (p.count2 - 1));
        add(field(K::bodyCount1, last, "Count", p.count1, count, {0, 56}));
        add(field(K::bodyCount2, last, "Count 2", p.count2, count, {0, 92}));
    }

    // Hangs a label over the largest corner of the box around the bodies; without a box there is
    // no label.
    void atBoxCorner(K key, const std::vector<UUID>& bodies, std::string title, double value, const std::string& unit) {
        if (const auto box = unionBounds(editor, bodies))
            add(field(key, box->max, std::move(title), value, unit, {0, -44}));
    }

    void hole(const Hole& h) {
        const auto plane = holePlane(editor);
        if (!plane || h.points.empty()) return;
        // The label stands at the first point only, however many holes the draft places.
        add(field(K::holeDiameter, plane->point(h.points.front()), "Ø", h.diameter, mm, {-100, 40}));
        atArrow(K::holeDepth, "Depth");
    }

    // Serves pipes and ribs: the label stands below the middle of the path and appears once a path
    // is chosen.
    void alongPath(const std::optional<CurveRef>& path, K key, std::string title, double value) {
        if (!path) return;
        if (const auto middle = curvesMidpoint(editor, *path))
            add(field(key, *middle, std::move(title), value, mm, {0, 52}));
    }

    void thread(const ScrewThread& t) {
        if (!t.body || !t.face) return;
        const BodyResult* body = editor.baseResult->body(*t.body);
        if (!body || !body->shape) return;
        const auto cylinder = body->shape->cylinder(int(*t.face));
        if (!cylinder) return;
        // An unset length means the whole cylinder and a longer one is cut to it: on a cylinder of
        // 20, unset and 30 both show 20, while 12 shows 12. The label then stands at that distance
        // from the cylinder's origin.
        const double length = t.length ? std::min(*t.length, cylinder->length) : cylinder->length;
        add(field(K::threadLength, cylinder->origin + cylinder->direction * length, "Length", length, mm, {110, -30}));
    }

    void function(const FunctionBody& f) {
        const auto plane = Quarvel::plane(editor, f.plane);
        if (!plane) return;
        // A graph keeps its ranges' proportion; one with fewer than two ranges is square.
        double aspect = 1;
        if (f.kind == FunctionBody::Kind::graph && f.ranges.size() >= 2) {
            // An empty or reversed range counts as the tiny span, which keeps the division below
            // away from zero.
            const auto span = [](Vec2 r) { return std::max(r.y - r.x, tinySpan); };
            aspect = span(f.ranges[1]) / span(f.ranges[0]);
        }
        // The middle of the edge on the low y side. Ranges 0 to 10 and 0 to 5 give an aspect of
        // 0.5, so a width of 40 puts the label 10 from the position.
        add(field(K::functionWidth, plane->point({f.position.x, f.position.y - f.width * aspect / 2}), "Width", f.width,
                  mm, {0, 40}));
        atArrow(K::functionHeight, "Height");
    }

    void map(const MapImport& m) {
        if (!m.body.is<SurfaceBodyMode::Globe>())
            if (const BodyResult* body = editor.result->body(command.draft->id); body && body->shape) {
                // The anchor comes from the bounds of the body built for this draft, so the width
                // label is absent until that body has a shape. A globe gets no width label.
                const auto b = body->shape->bounds();
                add(field(K::mapWidth, {(b.min.x + b.max.x) / 2, b.min.y, b.min.z}, "Width", m.width, mm, {0, 40}));
            }
        atArrow(K::mapHeight, "Height");
    }

    void flowLines(const FlowLines& f) {
        const auto plane = Quarvel::plane(editor, f.plane);
        if (!plane) return;
        // Without a radius the label falls back to the position itself.
        const double r = FlowLinesBodies::radius(f, 0).value_or(0);
        add(field(K::flowCount, plane->point({f.position.x, f.position.y - r}), "Lines", f.count, count, {0, 40}));
        atArrow(K::flowHeight, "Height");
    }

    void curveEdit() {
        if (!command.pattern || command.curves.empty() || !command.editing) return;
        const auto plane = sketchPlane(*command.editing);
        const auto centre = pickedCurvesCenter(editor);
        if (!plane || !centre) return;
        const SketchPattern& p = *command.pattern;
        const Vec2 c = *centre;
        switch (p.kind) {
        case SketchPattern::Kind::move:
            atArrow(K::curvesX, "X");
            atArrow(K::curvesY, "Y");
            // Follows the moved curves: their picked centre plus the offset so far.
            add(field(K::curvesAngle, plane->point(c + p.offset), "Rotate", p.angle, degrees, {-96, 44}));
            return;
        case SketchPattern::Kind::rectangular: {
            atArrow(K::spacingX, "X spacing");
            atArrow(K::spacingY, "Y spacing");
            // Anchored at the last copy, counting the original: 3 columns at a spacing of 10 put
            // it 20 along x from the centre.
            const Vec3 last = plane->point(c + Vec2{(p.countX - 1) * p.spacing.x, (p.countY - 1) * p.spacing.y});
            add(field(K::countX, last, "X count", p.countX, count, {0, 44}));
            add(field(K::countY, last, "Y count", p.countY, count, {0, 80}));
            return;
        }
        case SketchPattern::Kind::circular: {
            const Vec3 at = plane->point(p.center);
            add(field(K::patternCount, at, "Count", p.count, count, {0, 40}));
            add(field(K::patternSweep, at, "Angle", p.sweep, degrees, {0, 76}));
            return;
        }
        case SketchPattern::Kind::offset: {
            if (!command.stepBefore) return;
            // The bounds are taken from stepBefore, so the picked curves are measured as they are
            // in that state.
            const auto box = sketchCurveBounds(command.curves, *command.stepBefore);
            if (!box) return;
            const Vec3 corner = plane->point({box->second.x, box->first.y});
            // Pointing from the centre of the curves through the corner puts the label outside
            // them. Unlike at an arrow there is no upward fallback: without a screen direction the
            // label is dropped.
            const auto u = screenDirection(editor, corner, corner - plane->point(c), scale);
            if (!u) return;
            add(field(K::offsetDistance, corner, "Offset", p.distance, mm, sideOffset(*u, cornerGap)));
            return;
        }
        }
    }

    // Commands without fields of their own: a curve edit's, else the offset of a new sketch's plane.
    void byKind() {
        if (command.kind == Command::Kind::sketchModify)
            curveEdit();
        else
            atArrow(K::sketchOffset, "Offset");
    }

    void build() {
        if (!command.draft) return byKind();
        const auto& value = command.draft->operation.value;
        // Extrude passes the draft's own distance to be shown in place of the value its arrow
        // carries.
        if (const auto* r = std::get_if<Extrude>(&value)) return atArrow(K::extrudeDistance, "Distance", r->distance);
        if (std::get_if<Move>(&value)) {
            atArrow(K::moveX, "X");
            atArrow(K::moveY, "Y");
            return atArrow(K::moveZ, "Z");
        }
        if (std::get_if<Emboss>(&value)) return atArrow(K::embossDepth, "Depth");
        if (std::get_if<OffsetFaces>(&value)) return atArrow(K::faceOffset, "Distance");
        if (const auto* r = std::get_if<Revolve>(&value)) return revolve(*r);
        if (const auto* r = std::get_if<Primitive>(&value)) return primitive(*r);
        if (const auto* r = draftEdgeTreatment(command)) return edgeTreatment(*r);
        if (const auto* r = std::get_if<BodyPattern>(&value)) return pattern(*r);
        if (const auto* r = std::get_if<Scale>(&value))
            return atBoxCorner(K::scaleFactor, r->bodies, "Scale", r->factors.x, times);
        if (const auto* r = std::get_if<Shell>(&value)) {
            if (r->body) atBoxCorner(K::shellThickness, {*r->body}, "Wall", r->thickness, mm);
            return;
        }
        if (const auto* r = std::get_if<Hole>(&value)) return hole(*r);
        if (const auto* r = std::get_if<Pipe>(&value)) return alongPath(r->path, K::pipeDiameter, "Ø", r->diameter);
        if (const auto* r = std::get_if<Rib>(&value)) {
            alongPath(r->path, K::ribThickness, "Thickness", r->thickness);
            return atArrow(K::ribDepth, "Depth");
        }
        if (const auto* r = std::get_if<ScrewThread>(&value)) return thread(*r);
        if (const auto* r = std::get_if<FunctionBody>(&value)) return function(*r);
        if (const auto* r = std::get_if<MapImport>(&value)) return map(*r);
        if (const auto* r = std::get_if<FlowLines>(&value)) return flowLines(*r);
        if (std::get_if<GearSystem>(&value)) {
            // The hook's list replaces the builder's fields as a whole, so nothing should be added
            // before this point for gears.
            fields = commandHooks().gearCanvasFields(editor);
            return;
        }
        // Other operations end up here and get a label only if an arrow with the sketch offset key
        // exists.
        byKind();
    }
};

} // namespace

bool ViewRect::contains(const ViewRect& r) const {
    // Edges count as inside, so a label lying flush with the border of the area still fits.
    return r.left() >= left() && r.right() <= right() && r.top() >= top() && r.bottom() <= bottom();
}

bool ViewRect::contains(Vec2 p) const { return p.x >= left() && p.x <= right() && p.y >= top() && p.y <= bottom(); }

bool ViewRect::intersects(const ViewRect& r) const {
    // Strict comparisons: rectangles that merely share an edge do not intersect.
    return r.left() < right() && left() < r.right() && r.top() < bottom() && top() < r.bottom();
}

// The origin moves by the amount once and the size grows by it twice, so the centre stays: 100 by
// 20 at (10, 10) grown by 5 is 110 by 30 at (5, 5).
ViewRect ViewRect::grown(double by) const { return {origin - Vec2{by, by}, size + Vec2{2 * by, 2 * by}}; }

std::vector<CanvasField> canvasFields(const Editor& editor) {
    const auto& open = editor.command.get();
    if (!open) return {};
    Builder builder{editor, *open};
    builder.build();
    // The move is explicit because a member of a local object would otherwise be copied on return.
    return std::move(builder.fields);
}

std::optional<ViewRect> labelFrame(const Editor& editor, const CanvasField& field) {
    const auto p = project(editor, field.anchor);
    if (!p) return std::nullopt;
    // Anchor plus offset is the label's centre, so half a label is taken off to reach the top left
    // corner.
    return ViewRect{*p + field.offset - halfLabel(), labelSize};
}

ViewRect usableArea(const Editor& editor) {
    const ViewSize view = editor.viewSize;
    // A view 800 by 600 leaves 472 by 584. In a narrow view the width stops shrinking at one
    // label, so the area can still hold one across.
    return {{viewMargin, viewMargin},
            {std::max(view.width - 2 * viewMargin - panelStrip, labelSize.x), view.height - 2 * viewMargin}};
}

} // namespace Quarvel
