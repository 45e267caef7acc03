// The printed statements of the steps that make bodies from sketches, primitives and faces, and of
// the steps that change or combine bodies built before.
#include "core/script/ScriptPrinterInternal.h"

#include <algorithm>

namespace TolvaCore::ScriptPrint {

namespace {

// A sketch with its interior points, unless only faces are extruded or revolved.
std::string sketchAndFaces(const Writer& w, const UUID& sketch, const std::vector<Vec2>& profiles,
                           const std::vector<FaceRef>& faces) {
    std::string out;
    // With neither profiles nor faces the sketch is still named, so the statement keeps its
    // source.
    if (!profiles.empty() || faces.empty()) out += " " + w.body(sketch) + atPoints(profiles);
    return out + w.faces(faces);
}

// Compares exactly, so even a tiny component counts as non-zero and gets its clause printed.
bool isZero(const Vec3& v) { return v.x == 0 && v.y == 0 && v.z == 0; }

// Fillet and chamfer differ in just two words: the command, and the word before the value, "r" or
// "d". A value of 2 ends the statement in "r 2" or "d 2".
std::string edgeTreatment(const Writer& w, std::string_view command, const EdgeTreatment& t,
                          std::string_view valueWord) {
    return std::string(command) + " " + w.body(t.body) + " edges " + indexList(t.edges) + " " + std::string(valueWord) +
           " " + number(t.value);
}

// Adds the direction to 'x': 0, 1, 2 give x, y, z. Clamping keeps the result a valid axis letter,
// so -1 prints as x and 5 as z.
std::string letter(int direction) { return std::string(1, char('x' + std::clamp(direction, 0, 2))); }

} // namespace

std::string statement(const Writer& w, const Extrude& e) {
    // The order of the pieces is the word order of the statement: source, distance, "symmetric",
    // then mode and target.
    return "extrude" + sketchAndFaces(w, e.sketch, e.profiles, e.faces) + " by " + number(e.distance) +
           (e.symmetric ? " symmetric" : "") + w.mode(e.mode, e.target);
}

std::string statement(const Writer& w, const Revolve& r) {
    std::string out =
        "revolve" + sketchAndFaces(w, r.sketch, r.profiles, r.faces) + " around " + w.axis(r.axis, r.sketch);
    // A full turn is implied by leaving the clause out; 180 prints " by 180".
    if (r.angle != 360) out += " by " + number(r.angle);
    return out + w.mode(r.mode, r.target);
}

std::string statement(const Writer& w, const Primitive& p) {
    using K = Primitive::Kind;
    const K& k = p.kind;
    std::string out;
    if (k.is<K::Box>()) {
        const Vec3& s = k.get<K::Box>().size;
        out = "box " + number(s.x) + ", " + number(s.y) + ", " + number(s.z);
    } else if (k.is<K::Cylinder>()) {
        out = "cylinder r " + number(k.get<K::Cylinder>().radius) + " h " + number(k.get<K::Cylinder>().height);
    } else if (k.is<K::Sphere>()) {
        out = "sphere r " + number(k.get<K::Sphere>().radius);
    } else if (k.is<K::Torus>()) {
        out = "torus " + number(k.get<K::Torus>().major) + ", " + number(k.get<K::Torus>().minor);
    } else {
        // Whatever the tests above did not match is taken as a coil, so a new kind of primitive
        // needs its own branch before this one.
        const K::Coil& c = k.get<K::Coil>();
        out = "coil r " + number(c.radius) + " pitch " + number(c.pitch) + " turns " + number(c.turns) + " section " +
              number(c.section);
    }
    // Plane, position and mode are shared by all the shapes and follow the shape's own sizes.
    return out + w.placedOn(p.plane) + position(p.position) + w.mode(p.mode, p.target);
}

std::string statement(const Writer& w, const Fillet& f) { return edgeTreatment(w, "fillet", f, "r"); }

std::string statement(const Writer& w, const Chamfer& c) { return edgeTreatment(w, "chamfer", c, "d"); }

// Each vector clause is dropped when all three components are 0. The pivot is tested on its own,
// so it is printed even when there is no rotation.
std::string statement(const Writer& w, const Move& m) {
    std::string out = "move " + w.bodies(m.bodies);
    if (!isZero(m.translation)) out += " by " + vector(m.translation);
    if (!isZero(m.rotation)) out += " rotate " + vector(m.rotation);
    if (!isZero(m.pivot)) out += " about " + vector(m.pivot);
    return out + (m.copy ? " copy" : "");
}

std::string statement(const Writer& w, const BodyPattern& p) {
    std::string out = "pattern " + w.bodies(p.bodies);
    if (p.kind == BodyPattern::Kind::circular) {
        // No sketch is passed for the axis here, unlike in a revolve. The count is always written,
        // the sweep only when it is not 360.
        out += " around " + w.axis(p.axis, std::nullopt) + " " + std::to_string(p.count);
        if (p.sweep != 360) out += " over " + number(p.sweep);
    } else {
        out += " along " + letter(p.direction1) + " " + std::to_string(p.count1) + " every " + number(p.spacing1);
        // A second count below 2 adds no row, so its direction and spacing are left out: counts 3
        // and 1 along x at spacing 20 print "along x 3 every 20".
        if (p.count2 >= 2)
            out += " and " + letter(p.direction2) + " " + std::to_string(p.count2) + " every " + number(p.spacing2);
    }
    // Joining is the unwritten case; "new" marks copies that are not joined, as it does for a
    // mirror.
    return out + (p.join ? "" : " new");
}

std::string statement(const Writer& w, const Scale& s) {
    // A uniform scale writes factors.x alone for all three axes; otherwise the whole vector is
    // written.
    std::string out =
        "scale " + w.bodies(s.bodies) + " by " + (s.isUniform() ? number(s.factors.x) : vector(s.factors));
    if (!isZero(s.pivot)) out += " about " + vector(s.pivot);
    return out;
}

std::string statement(const Writer& w, const Combine& c) {
    std::string out = "combine " + w.body(c.target) + " with " + w.bodies(c.tools);
    // Only intersect and cut have a word. Any other operation prints as a plain "combine ... with
    // ...", so a further mode would need its own word here.
    if (c.operation == ResultMode::intersect) out += " intersect";
    if (c.operation == ResultMode::cut) out += " cut";
    return out + (c.keepTools ? " keep" : "");
}

std::string statement(const Writer& w, const Shell& s) {
    std::string out = "shell " + w.body(s.body);
    // The clause is skipped for an empty list, since "open" with nothing after it would have no
    // face to name.
    if (!s.openFaces.empty()) out += " open " + indexList(s.openFaces);
    return out + " wall " + number(s.thickness);
}

std::string statement(const Writer& w, const Mirror& m) {
    return "mirror " + w.bodies(m.bodies) + " across " + w.plane(m.plane, StandardPlane::yz) + (m.join ? "" : " new");
}

std::string statement(const Writer& w, const OffsetFaces& o) {
    return "offsetface " + w.body(o.body) + " faces " + indexList(o.faces) + " by " + number(o.distance);
}

} // namespace TolvaCore::ScriptPrint
