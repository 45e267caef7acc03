// The printed statements of holes, screw threads and the steps that follow sketch curves or
// profiles: pipes, sweeps, lofts, ribs and emboss.
#include "core/script/ScriptPrinterInternal.h"

#include <charconv>

namespace TolvaCore::ScriptPrint {

namespace {

// A drill point this wide or wider is a flat bottom, which the script writes as "flat".
constexpr double flatTipAngle = 179.9;
// A hole whose tip angle equals this exactly prints no tip word. The text has to read back into
// the same step, so the value must agree with what the reader takes when the word is absent; the
// same goes for the thread clearance below.
constexpr double drillTipAngle = 118;
constexpr double threadClearance = 0.2;

// The sketch of the first profile (bare "?" without one) and the points of every profile.
std::string profiles(const Writer& w, const std::vector<ProfileRef>& profiles) {
    if (profiles.empty()) return "?";
    std::vector<Vec2> points;
    for (const ProfileRef& p : profiles) points.push_back(p.point);
    // Only the first profile's sketch is named, so every point is read as lying in that sketch.
    // Profiles at two points of sketch s give s, then " at ", then both points joined by a comma.
    return w.body(profiles.front().sketch) + atPoints(points);
}

// True only if the number takes up the whole text: "10" and "2.5" pass, while "1/4" stops at the
// slash and the empty text fails. threadSize uses this to decide which codes can stand bare and
// which need quotes.
bool isDecimal(std::string_view text) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

std::string threadSize(const ScrewThread::Size& size) {
    if (size.kind() == ScrewThread::Standard::metric) {
        // The coarse pitch of a catalogue diameter is what "M<d>" reads as; others are written.
        std::string out = "M" + number(size.diameter);
        // The first row of equal diameter settles the answer, and both comparisons are exact. A
        // pitch that differs at all from that row's is written out.
        for (const ScrewThread::Size& row : ScrewThread::Size::metric())
            if (row.diameter == size.diameter)
                return row.pitch == size.pitch ? out : out + " pitch " + number(size.pitch);
        // No row has this diameter, so a reader would have no pitch to fall back on, and it is
        // written even if it looks usual.
        return out + " pitch " + number(size.pitch);
    }
    std::string out(word(size.kind()));
    const ScrewThread::Entry* entry = size.entry();
    if (entry) {
        // A standard of one size needs no code: the word alone reads as that size.
        if (ScrewThread::entries().at(size.kind()).size() >= 2)
            out += " " + (isDecimal(entry->code) ? entry->code : literal(entry->code));
    } else {
        out += " " + number(size.diameter);
    }
    // A catalogue entry supplies the pitch to compare with; a free diameter takes it from the size
    // itself. Either way the pitch appears only when it differs, so the shortest text stands for
    // the standard thread.
    const double standardPitch = entry ? entry->size.pitch : size.standardPitch();
    if (size.pitch != standardPitch) out += " pitch " + number(size.pitch);
    return out;
}

} // namespace

std::string statement(const Writer& w, const Hole& h) {
    std::string out = "hole on " + w.plane(h.plane, StandardPlane::xy) + " at ";
    for (std::size_t i = 0; i < h.points.size(); ++i) out += (i ? ", " : "") + point(h.points[i]);
    out += " diameter " + number(h.diameter);
    out += h.throughAll ? " through" : " depth " + number(h.depth);
    // The kinds share the counter fields but not their wording: a counterbore and a nut trap write
    // a diameter and a depth, while a countersink writes a diameter and an angle, leaving
    // counterDepth out of the text.
    switch (h.kind) {
    case Hole::Kind::counterbore:
        out += " counterbore " + number(h.counterDiameter) + " by " + number(h.counterDepth);
        break;
    case Hole::Kind::countersink:
        out += " countersink " + number(h.counterDiameter) + " at " + number(h.sinkAngle);
        break;
    case Hole::Kind::nutTrap: out += " nut " + number(h.counterDiameter) + " by " + number(h.counterDepth); break;
    case Hole::Kind::simple: break;
    }
    // Flat is tested first, since a flat tip would also pass the second test. A tip of 180 prints
    // "flat", 118 prints nothing and 90 prints "tip" with its value.
    if (h.tipAngle >= flatTipAngle)
        out += " flat";
    else if (h.tipAngle != drillTipAngle)
        out += " tip " + number(h.tipAngle);
    if (h.roof == Hole::Roof::flat) out += " flatroof";
    if (h.roof == Hole::Roof::teardrop) out += " teardrop";
    if (h.bridgeLayer) out += " bridge " + number(*h.bridgeLayer);
    if (h.fit) out += " fit " + std::string(word(*h.fit));
    if (h.fastener) out += " for " + std::string(word(h.fastener->kind)) + " " + literal(h.fastener->size);
    if (h.target) out += " into " + w.body(*h.target);
    return out;
}

std::string statement(const Writer& w, const ScrewThread& t) {
    // A thread without a face is written as face 1, because the missing index counts as 0 and
    // oneBased adds one.
    std::string out =
        "thread face " + oneBased(t.face.value_or(0)) + " of " + w.body(t.body) + " " + threadSize(t.size);
    // A fit replaces the clearance: when both are set only the fit is written, and the clearance
    // value does not reach the text.
    if (t.fit)
        out += " fit " + std::string(word(*t.fit));
    else if (t.clearance != threadClearance)
        out += " clearance " + number(t.clearance);
    if (t.length) out += " length " + number(*t.length);
    return out;
}

std::string statement(const Writer& w, const Pipe& p) {
    std::string out = "pipe along " + w.path(p.path) + " diameter " + number(p.diameter);
    // A wall of 0 or less prints no wall clause.
    if (p.wall > 0) out += " wall " + number(p.wall);
    return out + w.mode(p.mode, p.target);
}

std::string statement(const Writer& w, const Sweep& s) {
    return "sweep " + profiles(w, s.profiles) + " along " + w.path(s.path) + w.mode(s.mode, s.target);
}

std::string statement(const Writer& w, const Loft& l) {
    std::string out = "loft ";
    // Each profile carries its own sketch here, unlike the shared helper that names the first
    // sketch only, so a loft between different sketches keeps all of them.
    for (std::size_t i = 0; i < l.profiles.size(); ++i)
        out += (i ? ", " : "") + w.body(l.profiles[i].sketch) + " at " + point(l.profiles[i].point);
    return out + (l.ruled ? " ruled" : "") + w.mode(l.mode, l.target);
}

std::string statement(const Writer& w, const Rib& r) {
    std::string out = "rib along " + w.path(r.path) + " thickness " + number(r.thickness) + " depth " + number(r.depth);
    if (r.target) out += " into " + w.body(*r.target);
    return out;
}

std::string statement(const Writer& w, const Emboss& e) {
    std::string out = "emboss " + profiles(w, e.profiles) + " depth " + number(e.depth);
    // Inlay is tested before deboss, so an emboss that satisfies both prints just "inlay". One
    // that satisfies neither gets no word.
    if (e.isInlay())
        out += " inlay";
    else if (e.deboss)
        out += " deboss";
    if (e.target) out += " into " + w.body(*e.target);
    return out;
}

} // namespace TolvaCore::ScriptPrint
