// The printed statements of splits (plane, curve and bed forms with their locks, connectors and
// twist locks), mesh and STEP imports, and the surface finishes and brim ears.
#include "core/script/ScriptPrinterInternal.h"

namespace TolvaCore::ScriptPrint {

namespace {

// What a record leaves at these values is not written.
constexpr double usualLockSpacing = 40;
// Each of these values is compared exactly and left out when equal, so it must match what the
// reader fills in for a missing word. If only one side changes, old and new texts build different
// parts.
constexpr double usualMinWall = 2;
constexpr double usualCornerRound = 0.5;
// A default-built record serves as the yardstick, so a changed default in TwistLock changes which
// words planeForm writes without an edit here. The brim ears below work the same way.
const TwistLock usualTwist{};
constexpr double usualTextureMargin = 1;
constexpr int usualTextureSeed = 1;
constexpr double usualWaveDecay = 40;
constexpr double usualWaveMargin = 2;
const BrimEars usualEars{};

std::string connector(const SplitConnector& c) {
    const bool pins = c.kind == SplitConnector::Kind::pin;
    // The two kinds differ in more than their first word: pins put "depth" before the second
    // number, magnets put "by".
    std::string out = pins ? " pins " + number(c.diameter) + " depth " + number(c.depth)
                           : " magnets " + number(c.diameter) + " by " + number(c.depth);
    // The fit that goes unwritten depends on the kind: slide for pins, press for magnets. A pin
    // with a press fit therefore writes its fit, while a magnet with the same fit does not.
    if (c.fit != (pins ? Fit::slide : Fit::press)) out += " fit " + std::string(word(c.fit));
    if (c.count) out += " count " + std::to_string(*c.count);
    return out;
}

std::string bedForm(const Split& s) {
    // Needs a bed to be set; the split statement checks this before it calls.
    const BedGrid& bed = *s.bed;
    std::string out = "bed " + number(bed.piece.x) + " by " + number(bed.piece.y) + " by " + number(bed.piece.z);
    // Axis 0, 1 and 2 become the letters x, y and z. An axis without a value is skipped, so a 3 on
    // the second axis alone gives " y 3".
    for (int axis = 0; axis < 3; ++axis)
        if (bed[axis]) out += " " + std::string(1, char('x' + axis)) + " " + std::to_string(*bed[axis]);
    // "nolabels", the word the reader documents; it reads "nolabel" as well.
    if (!bed.labels) out += " nolabels";
    if (s.connector) out += connector(*s.connector);
    return out;
}

std::string curveForm(const Writer& w, const Split& s) {
    // Needs curves to be set, which the split statement has checked.
    const CurveRef& curves = *s.curves;
    // A whole sketch is named without a dot. A record that lists no curves takes the same form,
    // since a path of none would leave the text empty after "with".
    std::string out =
        s.mode == Split::Mode::wholeSketch || curves.curves.empty() ? w.body(curves.sketch) : w.path(curves);
    out += " lock " + std::string(wordOf(s.lock, Split::lockWords));
    if (s.lock != Split::Lock::none) out += " size " + number(s.size);
    // One of the two is always written, so the clearance appears even at its usual value, unlike
    // in the twist form.
    out += s.fit ? " fit " + std::string(word(*s.fit)) : " clearance " + number(s.clearance);
    if (!s.clearanceOnLocksOnly) out += " whole";
    // A placement is either a count or a spacing. With neither word in the text the spacing is the
    // usual 40; a spacing of 25 prints " every " and the number.
    if (s.placement.is<Split::Placement::Count>())
        out += " count " + std::to_string(s.placement.get<Split::Placement::Count>().count);
    else if (const double spacing = s.placement.get<Split::Placement::Spacing>().distance; spacing != usualLockSpacing)
        out += " every " + number(spacing);
    if (s.tabSide != Split::TabSide::alternate) out += " tabs " + std::string(wordOf(s.tabSide, Split::tabSideWords));
    if (s.minWall != usualMinWall) out += " wall " + number(s.minWall);
    if (s.cornerRound != usualCornerRound) out += " round " + number(s.cornerRound);
    if (!s.extendOpenEnds) out += " noextend";
    // Overrides keep their stored order. One on edge 0 at 0.5 that moves to 0.7 is written as move
    // 1 at 0.5 to 0.7: the edge is counted from 1, the two positions are written as they are.
    for (const Split::LockOverride& o : s.overrides) {
        const std::string where = oneBased(o.edge) + " at " + number(o.at);
        using C = Split::LockOverride::Change;
        if (o.change.is<C::MoveTo>())
            out += " move " + where + " to " + number(o.change.get<C::MoveTo>().to);
        else
            out += (o.change.is<C::Flip>() ? " flip " : o.change.is<C::Remove>() ? " remove " : " add ") + where;
    }
    return out;
}

std::string planeForm(const Writer& w, const Split& s) {
    // A split without a plane is written as xy, so the text always names one.
    std::string out = w.plane(s.plane, StandardPlane::xy);
    if (!s.twist) return out + (s.connector ? connector(*s.connector) : "");
    // A connector beside a twist lock is not written: the reader takes one or the other.
    const TwistLock& t = *s.twist;
    out += " twist";
    // From here on a word appears only where the lock departs from a default-built one, so a lock
    // with all defaults ends at "twist".
    if (t.lugs != usualTwist.lugs) out += " lugs " + std::to_string(t.lugs);
    if (t.turn != usualTwist.turn) out += " turn " + number(t.turn);
    if (t.size) out += " size " + number(*t.size);
    // The fit wins over the clearance; a clearance is written only without a fit and only when it
    // is not the default.
    if (t.fit)
        out += " fit " + std::string(word(*t.fit));
    else if (t.clearance != usualTwist.clearance)
        out += " clearance " + number(t.clearance);
    if (t.count) out += " count " + std::to_string(*t.count);
    // These two flags are on unless the text says otherwise, so the words state their absence.
    if (!t.detent) out += " nodetent";
    if (!t.keyed) out += " unkeyed";
    return out;
}

} // namespace

std::string statement(const Writer& w, const Split& s) {
    std::string out = "split " + w.body(s.body) + " with ";
    // The mode alone does not pick the form; its data must be there too. A bed split without a bed
    // falls to the curve form if it has curves, and to the plane form if not. That keeps both
    // helpers from reading an empty optional.
    if (s.mode == Split::Mode::bed && s.bed) return out + bedForm(s);
    if (s.mode != Split::Mode::plane && s.curves) return out + curveForm(w, s);
    return out + planeForm(w, s);
}

// Only the name goes into the text, not the mesh, so the writer has nothing to look up. The STEP
// import below does the same.
std::string statement(const Writer&, const MeshImport& m) { return "mesh " + literal(m.name); }

std::string statement(const Writer&, const StepImport& s) { return "step " + literal(s.name); }

std::string statement(const Writer& w, const SurfaceTexture& t) {
    // Faces, depth and scale are always written; the words after them only when they differ from
    // the usual values.
    std::string out = "texture " + w.body(t.body) + " faces " + indexList(t.faces) + " " +
                      std::string(rawValue(t.pattern)) + " depth " + number(t.depth) + " scale " + number(t.scale);
    if (t.rotation != 0) out += " rotate " + number(t.rotation);
    if (t.seed != usualTextureSeed) out += " seed " + std::to_string(t.seed);
    if (t.margin != usualTextureMargin) out += " margin " + number(t.margin);
    return out + (t.realGeometry ? " solid" : "");
}

std::string statement(const Writer& w, const SurfaceWaves& s) {
    std::string out = "waves " + w.body(s.body);
    // An empty list drops the whole clause, where the texture statement always writes its own.
    if (!s.faces.empty()) out += " faces " + indexList(s.faces);
    out += " at ";
    // The drops are points in space, so they use the three-number form and not the sketch form of
    // two.
    for (std::size_t i = 0; i < s.drops.size(); ++i) out += (i ? ", " : "") + vector(s.drops[i]);
    out += " amplitude " + number(s.amplitude) + " wavelength " + number(s.wavelength);
    if (s.decay != usualWaveDecay) out += " decay " + number(s.decay);
    if (s.phase != 0) out += " phase " + number(s.phase);
    if (s.margin != usualWaveMargin) out += " margin " + number(s.margin);
    return out + (s.realGeometry ? " solid" : "");
}

std::string statement(const Writer& w, const BrimEars& e) {
    std::string out = "ears " + w.body(e.body);
    // Each value is compared with a default-built record, so untouched ears print as "ears" and
    // the body alone.
    if (e.diameter != usualEars.diameter) out += " diameter " + number(e.diameter);
    if (e.thickness != usualEars.thickness) out += " thick " + number(e.thickness);
    if (e.sharperThan != usualEars.sharperThan) out += " sharper " + number(e.sharperThan);
    return out;
}

} // namespace TolvaCore::ScriptPrint
