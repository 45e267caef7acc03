/*
 * Turns one record of tool settings into a changed copy of a sketch, and reads and writes that
 * record as JSON. For move, rectangular and circular, motions lists the rotations and
 * translations, and apply turns each into a point map for SketchEntity::Geometry::transformed.
 * Offset has no motions and goes to SketchEdit::offset instead. The input sketch is never changed,
 * so a tool can apply new settings to the same starting sketch again and again.
 */
#include "core/sketch/SketchPattern.h"

#include "core/sketch/SketchEdit.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace TolvaCore {

using TolvaKernel::Vec2;

namespace {

// Serves both reading and writing, so a new kind needs just one entry here for the two directions
// to agree.
constexpr std::pair<SketchPattern::Kind, std::string_view> kindWords[] = {
    {SketchPattern::Kind::move, "move"},
    {SketchPattern::Kind::rectangular, "rectangular"},
    {SketchPattern::Kind::circular, "circular"},
    {SketchPattern::Kind::offset, "offset"},
};

constexpr double degree = std::numbers::pi / 180;

} // namespace

SketchPattern SketchPattern::make(Kind kind) {
    SketchPattern p;
    p.kind = kind;
    return p;
}

// Move gives exactly one motion even when nothing would change; apply relies on that when it takes
// the front of the list.
std::vector<SketchPattern::Motion> SketchPattern::motions() const {
    std::vector<Motion> out;
    switch (kind) {
    case Kind::move: out.push_back({angle * degree, offset}); break;
    case Kind::rectangular: {
        // A count of 0 or less acts as 1, which leaves only the originals. The upper bounds keep a
        // mistyped count from making an endless run of copies.
        const int rows = std::clamp(countY, 1, 1000), columns = std::clamp(countX, 1, 1000);
        // Row by row, leaving out the cell 0,0 where the originals stand. Three columns, one row
        // and spacing (10,10) give (10,0) and (20,0).
        for (int i = 0; i < rows; ++i)
            for (int j = 0; j < columns; ++j)
                if (i != 0 || j != 0) out.push_back({0, {spacing.x * j, spacing.y * i}});
        break;
    }
    case Kind::circular: {
        const int m = std::clamp(count, 1, 3600);
        // A single instance is the original itself; leaving here also keeps m - 1 below from being
        // zero.
        if (m == 1) break;
        // Whole turns spread the copies evenly; otherwise the last copy lands on the sweep.
        const double step = std::fmod(std::fabs(sweep), 360) < 1e-9 ? sweep / m : sweep / (m - 1);
        // Six instances over 360 degrees step by 60, giving 60 to 300, so no copy lands on the
        // original. Four over 90 degrees step by 30, giving 30, 60 and 90. A negative sweep turns
        // the other way.
        for (int k = 1; k < m; ++k) out.push_back({step * k * degree, {0, 0}});
        break;
    }
    case Kind::offset: break;
    }
    return out;
}

Sketch SketchPattern::apply(const Sketch& sketch, const std::set<UUID>& ids) const {
    std::vector<SketchEntity> selection;
    for (const SketchEntity& e : sketch.entities)
        if (ids.count(e.id)) selection.push_back(e);
    // Ids not found in the sketch are ignored; if none is found, the sketch comes back as it was.
    if (selection.empty()) return sketch;
    Sketch out = sketch;
    if (kind == Kind::offset) {
        const auto curves = SketchEdit::offset(selection, distance);
        out.entities.insert(out.entities.end(), curves.begin(), curves.end());
        return out;
    }
    auto mapOf = [this](const Motion& m) {
        const double c = std::cos(m.angle), s = std::sin(m.angle);
        // Captures c, s and m by value because the returned map outlives this call. With centre
        // (1,0) and a quarter turn, (2,0) has d = (1,0), which turns to (0,1) and lands on (1,1)
        // before the translation.
        return [=, this](Vec2 p) {
            const Vec2 d = p - center;
            return center + Vec2{d.x * c - d.y * s, d.x * s + d.y * c} + m.translation;
        };
    };
    // A plain move changes the entities in place, so they keep their ids and their position in the
    // list.
    if (kind == Kind::move && !copy) {
        const auto map = mapOf(motions().front());
        for (SketchEntity& e : out.entities)
            if (ids.count(e.id)) e.geometry = e.geometry.transformed(map);
        return out;
    }
    for (const Motion& m : motions()) {
        const auto map = mapOf(m);
        // Copies are taken from the selection made at the start, so each motion applies to the
        // originals and not to earlier copies, and out.entities can grow safely during the loop.
        for (const SketchEntity& e : selection) {
            SketchEntity copied = SketchEntity::make(e.geometry.transformed(map));
            // make always starts with construction off, so the flag has to be carried over by
            // hand.
            copied.construction = e.construction;
            out.entities.push_back(std::move(copied));
        }
    }
    return out;
}

Json toJSON(SketchPattern::Kind kind) { return toWord(kind, kindWords); }

SketchPattern::Kind fromJSON(const Json& json, SketchPattern::Kind*) {
    return fromWord<SketchPattern::Kind>(json, kindWords);
}

// Angle and sweep are written in degrees, as stored. The keys must match those in fromJSON below.
Json toJSON(const SketchPattern& p) {
    Json j = Json::object();
    j["kind"] = toJSON(p.kind);
    j["copy"] = toJSON(p.copy);
    j["offset"] = toJSON(p.offset);
    j["angle"] = toJSON(p.angle);
    j["countX"] = toJSON(p.countX);
    j["countY"] = toJSON(p.countY);
    j["spacing"] = toJSON(p.spacing);
    j["count"] = toJSON(p.count);
    j["sweep"] = toJSON(p.sweep);
    j["center"] = toJSON(p.center);
    j["distance"] = toJSON(p.distance);
    return j;
}

// Reads fields of every kind, whichever kind is set, so settings of the other tools survive a
// round trip.
SketchPattern fromJSON(const Json& json, SketchPattern*) {
    SketchPattern p;
    p.kind = field<SketchPattern::Kind>(json, "kind");
    p.copy = field<bool>(json, "copy");
    p.offset = field<Vec2>(json, "offset");
    p.angle = field<double>(json, "angle");
    p.countX = field<int>(json, "countX");
    p.countY = field<int>(json, "countY");
    p.spacing = field<Vec2>(json, "spacing");
    p.count = field<int>(json, "count");
    p.sweep = field<double>(json, "sweep");
    p.center = field<Vec2>(json, "center");
    p.distance = field<double>(json, "distance");
    return p;
}

} // namespace TolvaCore
