/*
 * Supplies what a split record needs besides its geometry: display titles, the gap per cut face,
 * body ids for the pieces, and JSON in both directions. Writing and reading mirror each other, so
 * a key changed in one toJSON must change in its fromJSON too. The record nests: a split holds a
 * placement and lock overrides, and each override holds a change, with an overload pair for each
 * level. Only the split level fills in defaults for absent keys; the nested records read their
 * fields without one.
 */
#include "core/document/Split.h"

#include "core/model/DocumentError.h"

namespace TolvaCore {

std::string_view title(Split::Mode mode) {
    switch (mode) {
    case Split::Mode::plane: return "Plane";
    case Split::Mode::curves: return "Sketch curve";
    case Split::Mode::wholeSketch: return "Whole sketch";
    case Split::Mode::bed: return "Bed";
    }
    // Reached only by a value outside the four modes, such as a cast integer; the title is then
    // empty.
    return {};
}

std::string_view title(Split::Lock lock) {
    switch (lock) {
    case Split::Lock::none: return "None";
    case Split::Lock::jigsaw: return "Jigsaw";
    case Split::Lock::dovetail: return "Dovetail";
    }
    return {};
}

std::string_view title(Split::TabSide side) {
    switch (side) {
    case Split::TabSide::alternate: return "Alternate";
    case Split::TabSide::left: return "Left";
    case Split::TabSide::right: return "Right";
    }
    return {};
}

// Fields not passed in keep the defaults of their declarations, so the mode is a plane cut.
Split Split::make(std::optional<UUID> body, std::optional<PlaneRef> plane) {
    Split split;
    split.body = body;
    split.plane = std::move(plane);
    return split;
}

double Split::clearanceFor(const FitSettings& settings) const {
    // Without a fit the stored clearance counts per face already and is not halved; with one, the
    // stored value is ignored. A fit gap of 0.3 gives 0.15 here.
    if (!fit) return clearance;
    // The fit's gap is shared between the two faces of the cut.
    return settings.gap(*fit) / 2;
}

UUID Split::partID(int n, const UUID& feature, const UUID& body) {
    // The number must fit in the two bytes mixed in below: 65,538 would leave the same low 16 bits
    // as 2 and so give the same id.
    if (n < 0 || n > 0xFFFF) throw DocumentError("A step can make at most 65,535 parts.");
    if (n == 0) return body;
    UUID id = feature;
    if (n == 1) return id;
    // From piece 2 on, this fixed change goes with the number, high byte first: n = 258 changes
    // byte 14 by 1 and byte 15 by 2. XOR with different numbers gives different results, so one
    // step's pieces stay distinct, and the same inputs give the same id on every run.
    id.bytes[13] ^= 0x5A;
    id.bytes[14] ^= uint8_t(n >> 8);
    id.bytes[15] ^= uint8_t(n);
    return id;
}

Json toJSON(const Split::Placement& p) {
    if (p.is<Split::Placement::Spacing>())
        return caseObject("spacing", {{"_0", toJSON(p.get<Split::Placement::Spacing>().distance)}});
    // Whatever is not a spacing is written as a count, so a third kind of placement would need its
    // own branch before this line.
    return caseObject("count", {{"_0", toJSON(p.get<Split::Placement::Count>().count)}});
}

// The unnamed pointer carries no data; it selects the overload, since C++ cannot overload on the
// return type alone. The expected form is one case key holding its value under "_0", as in
// {"count": {"_0": 3}}.
Split::Placement fromJSON(const Json& j, Split::Placement*) {
    std::string key = caseKey(j, {"spacing", "count"});
    const Json& p = j[key];
    return inKey(key, [&] {
        return key == "spacing" ? Split::Placement::spacing(field<double>(p, "_0"))
                                : Split::Placement::count(field<int>(p, "_0"));
    });
}

Json toJSON(const Split::LockOverride::Change& c) {
    using C = Split::LockOverride::Change;
    if (c.is<C::Flip>()) return caseObject("flip");
    if (c.is<C::Remove>()) return caseObject("remove");
    if (c.is<C::Add>()) return caseObject("add");
    // Only a move carries a value, its "to" position; the other changes are written as a bare
    // case.
    return caseObject("move", {{"to", toJSON(c.get<C::MoveTo>().to)}});
}

Split::LockOverride::Change fromJSON(const Json& j, Split::LockOverride::Change*) {
    using C = Split::LockOverride::Change;
    std::string key = caseKey(j, {"flip", "remove", "add", "move"});
    const Json& p = j[key];
    return inKey(key, [&] {
        // Flip, remove and add read nothing from the payload, so this is the only check it gets in
        // those cases.
        expectObject(p);
        if (key == "flip") return C::flip();
        if (key == "remove") return C::remove();
        if (key == "add") return C::add();
        return C::move(field<double>(p, "to"));
    });
}

Json toJSON(const Split::LockOverride& o) {
    return {{"edge", toJSON(o.edge)}, {"at", toJSON(o.at)}, {"change", toJSON(o.change)}};
}

Split::LockOverride fromJSON(const Json& j, Split::LockOverride*) {
    // Values go in by position, so this order has to follow the members of LockOverride.
    return {field<int>(j, "edge"), field<double>(j, "at"), field<Split::LockOverride::Change>(j, "change")};
}

Json toJSON(const Split& s) {
    Json j = {{"mode", toJSON(s.mode)},           {"extendOpenEnds", toJSON(s.extendOpenEnds)},
              {"lock", toJSON(s.lock)},           {"size", toJSON(s.size)},
              {"clearance", toJSON(s.clearance)}, {"clearanceOnLocksOnly", toJSON(s.clearanceOnLocksOnly)},
              {"placement", toJSON(s.placement)}, {"tabSide", toJSON(s.tabSide)},
              {"minWall", toJSON(s.minWall)},     {"cornerRound", toJSON(s.cornerRound)},
              {"overrides", toJSON(s.overrides)}};
    putOptional(j, "body", s.body);
    putOptional(j, "plane", s.plane);
    putOptional(j, "curves", s.curves);
    putOptional(j, "twist", s.twist);
    putOptional(j, "fit", s.fit);
    putOptional(j, "bed", s.bed);
    putOptional(j, "connector", s.connector);
    return j;
}

// Every key of a split may be missing: a missing key or null gives the field's default.
Split fromJSON(const Json& j, Split*) {
    // A default-made split supplies the fallbacks, so they are stated only in the declarations.
    // Changing a default there also changes how saved records without that key load.
    const Split d;
    Split s;
    s.body = optionalField<UUID>(j, "body");
    s.plane = optionalField<PlaneRef>(j, "plane");
    s.mode = fieldOr(j, "mode", d.mode);
    s.curves = optionalField<CurveRef>(j, "curves");
    s.extendOpenEnds = fieldOr(j, "extendOpenEnds", d.extendOpenEnds);
    s.lock = fieldOr(j, "lock", d.lock);
    s.size = fieldOr(j, "size", d.size);
    s.clearance = fieldOr(j, "clearance", d.clearance);
    s.clearanceOnLocksOnly = fieldOr(j, "clearanceOnLocksOnly", d.clearanceOnLocksOnly);
    s.placement = fieldOr(j, "placement", d.placement);
    s.tabSide = fieldOr(j, "tabSide", d.tabSide);
    s.minWall = fieldOr(j, "minWall", d.minWall);
    s.cornerRound = fieldOr(j, "cornerRound", d.cornerRound);
    s.overrides = fieldOr(j, "overrides", d.overrides);
    s.twist = optionalField<TwistLock>(j, "twist");
    s.fit = optionalField<Fit>(j, "fit");
    s.bed = optionalField<BedGrid>(j, "bed");
    s.connector = optionalField<SplitConnector>(j, "connector");
    return s;
}

} // namespace TolvaCore
