// The hole command, and the commands that build bodies from sketch curves and regions: pipes,
// sweeps, lofts, ribs and emboss.
#include "core/script/ScriptRunInternal.h"

namespace TolvaCore::ScriptRun {

namespace {

// Ties every point to the same sketch, keeping their order, so one sketch can supply several
// profiles. No points give an empty list.
std::vector<ProfileRef> profiles(const UUID& sketch, const std::vector<TolvaKernel::Vec2>& points) {
    std::vector<ProfileRef> out;
    for (const auto& p : points) out.push_back({sketch, p});
    return out;
}

// Matches the next word against allFastenerKinds and then takes a quoted size. A known word
// without a size fails with that kind's default size as the example; an unknown or absent word
// fails with the list of accepted words.
Fastener fastener(Cursor& c) {
    const auto word = c.word();
    for (Fastener::Kind kind : allFastenerKinds)
        if (word && *word == TolvaCore::word(kind)) {
            auto size = c.text();
            // Nothing after this call guards the read of *size below, so fail must not return.
            if (!size)
                c.fail(c.line, "Give the size in quotes: for " + *word + " \"" + std::string(defaultSize(kind)) + "\"");
            return {kind, std::move(*size)};
        }
    std::string list;
    for (Fastener::Kind kind : allFastenerKinds)
        list += (list.empty() ? "" : ", ") + std::string(TolvaCore::word(kind));
    c.fail(c.line, "Expected what the hole is for: " + list + ".");
}

} // namespace

namespace Commands {

// The clauses are tried once each, in this fixed order. An optional word is looked for at its own
// place alone, so "fit" written ahead of "tip" is not picked up by the "tip" test.
FeatureOperation hole(Cursor& c) {
    c.expect("on");
    Hole h = Hole::make(c.plane(), {});
    c.expect("at");
    h.points = c.points();
    c.expect("diameter");
    h.diameter = c.number();
    if (c.accept("through")) {
        h.throughAll = true;
    } else {
        c.expect("depth");
        h.depth = c.number();
    }
    // Reads the two numbers of a widened mouth. The caller picks where the second one goes:
    // "counterbore 8 by 4" sets counterDiameter 8 and counterDepth 4, while "countersink 8 at 90"
    // puts the 90 in sinkAngle. A nut uses the same fields as a counterbore.
    auto mouth = [&](Hole::Kind kind, std::string_view between, double& second) {
        h.kind = kind;
        h.counterDiameter = c.number();
        c.expect(between);
        second = c.number();
    };
    if (c.accept("counterbore"))
        mouth(Hole::Kind::counterbore, "by", h.counterDepth);
    else if (c.accept("countersink"))
        mouth(Hole::Kind::countersink, "at", h.sinkAngle);
    else if (c.accept("nut"))
        mouth(Hole::Kind::nutTrap, "by", h.counterDepth);
    // "flat" is shorthand for a tip angle of 180. With neither word, tipAngle keeps what
    // Hole::make gave it.
    if (c.accept("flat"))
        h.tipAngle = 180;
    else if (c.accept("tip"))
        h.tipAngle = c.number();
    if (c.accept("teardrop"))
        h.roof = Hole::Roof::teardrop;
    else if (c.accept("flatroof"))
        h.roof = Hole::Roof::flat;
    if (c.accept("bridge")) h.bridgeLayer = c.number();
    if (c.accept("fit")) h.fit = c.fit();
    if (c.accept("for")) h.fastener = fastener(c);
    if (c.accept("into")) h.target = c.body();
    return h;
}

FeatureOperation pipe(Cursor& c) {
    c.expect("along");
    Pipe p{c.path()};
    c.expect("diameter");
    p.diameter = c.number();
    if (c.accept("wall")) p.wall = c.number();
    // Mode and target come back as a pair and are stored together, so neither is set without the
    // other.
    std::tie(p.mode, p.target) = c.resultMode(ResultMode::newBody);
    return p;
}

FeatureOperation sweep(Cursor& c) {
    // The sketch has to be read before the points, because each point becomes a profile of that
    // sketch.
    const UUID sketch = c.sketch();
    Sweep s{profiles(sketch, c.profilePoints())};
    c.expect("along");
    s.path = c.path();
    std::tie(s.mode, s.target) = c.resultMode(ResultMode::newBody);
    return s;
}

FeatureOperation loft(Cursor& c) {
    Loft l;
    // Reads at least one section and goes on as long as a comma follows. Profiles are kept in
    // written order, and each may lie on a different sketch.
    do {
        const UUID sketch = c.sketch();
        c.expect("at");
        l.profiles.push_back({sketch, c.point()});
    } while (c.acceptSymbol(","));
    l.ruled = c.accept("ruled");
    std::tie(l.mode, l.target) = c.resultMode(ResultMode::newBody);
    return l;
}

FeatureOperation rib(Cursor& c) {
    c.expect("along");
    Rib r{c.path()};
    c.expect("thickness");
    r.thickness = c.number();
    c.expect("depth");
    r.depth = c.number();
    if (c.accept("into")) r.target = c.body();
    return r;
}

FeatureOperation emboss(Cursor& c) {
    const UUID sketch = c.sketch();
    Emboss e{profiles(sketch, c.profilePoints())};
    c.expect("depth");
    e.depth = c.number();
    // The words are tested in the order "deboss", "inlay", "into"; each may be missing without
    // affecting the next.
    e.deboss = c.accept("deboss");
    if (c.accept("inlay")) e.inlay = true;
    if (c.accept("into")) e.target = c.body();
    return e;
}

} // namespace Commands

} // namespace TolvaCore::ScriptRun
