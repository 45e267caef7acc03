/*
 * Writes a single number into whatever the open command is building, choosing the destination by
 * key. setValue first drops numbers that would end up infinite or undefined, then sends the rest
 * to the sketch offset, to a gear on the selected shaft, to the pattern of an open sketchModify
 * command, or to the draft step's record. Limits are applied at the moment of writing, in
 * writePattern, writePrimitive and writeOperation. The two key lists near the top must agree with
 * those writers, because the finiteness check relies on them to know which keys have which bounds.
 */
#include "app/commands/TypedValues.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/commands/CommandHooks.h"
#include "app/commands/CommandsInternal.h"
#include "app/commands/PlaneResolution.h"
#include "app/editor/Editor.h"
#include "kernel/core/Basics.h"

namespace Quarvel {

using namespace TolvaCore;
using K = ValueKey;

namespace {

// Smallest sizes a typed value leaves, mm (factors for a scale, turns for a coil).
constexpr double minSize = 0.01;
constexpr double minWall = 0.1;
constexpr double minEmbossDepth = 0.05;
constexpr double minThreadLength = 0.5;
constexpr double minScale = 0.001;
constexpr double minCoilTurns = 0.25;
constexpr double fullTurn = 360;
constexpr int maxBodyCountXY = 100;
constexpr int maxBodyCount = 360;
constexpr int maxFlowCount = 180;

// The value when above `lower`, else `lower` (also for a value that is not a number).
double atLeast(double value, double lower) { return value > lower ? value : lower; }
// Not-a-number becomes the lower bound and +∞ the upper: with bounds 4 and 40 they give 4 and 40.
double clamped(double value, double lower, double upper) { return std::min(atLeast(value, lower), upper); }
int whole(double value, int lower, int upper) {
    return int(TolvaKernel::boundedInt(value, lower, upper, TolvaKernel::RoundingRule::toNearestOrAwayFromZero));
}

// Keys whose value is stored as given.
bool storedUnchanged(K key) {
    switch (key) {
    case K::sketchOffset:
    case K::extrudeDistance:
    case K::moveX:
    case K::moveY:
    case K::moveZ:
    case K::curvesX:
    case K::curvesY:
    case K::curvesAngle:
    case K::spacingX:
    case K::spacingY:
    case K::bodySpacing1:
    case K::bodySpacing2:
    case K::ribDepth:
    case K::offsetDistance:
    case K::faceOffset: return true;
    default: return false;
    }
}

// Keys bounded only from below, which let +∞ through.
bool boundedBelowOnly(K key) {
    switch (key) {
    case K::edgeValue:
    case K::boxWidth:
    case K::boxDepth:
    case K::boxHeight:
    case K::diameter:
    case K::height:
    case K::ringDiameter:
    case K::tubeDiameter:
    case K::scaleFactor:
    case K::holeDiameter:
    case K::holeDepth:
    case K::pipeDiameter:
    case K::ribThickness:
    case K::coilHeight:
    case K::shellThickness:
    case K::threadLength: return true;
    default: return false;
    }
}

// Whether the key's rule gives a finite number for the value.
bool keepsFinite(K key, double value) {
    if (std::isfinite(value)) return true;
    if (storedUnchanged(key)) return false;
    if (key == K::embossDepth) return std::isnan(value); // the magnitude of ±∞ stays infinite
    // For a box width, +∞ is refused, while -∞ and not-a-number pass because atLeast turns both
    // into 0.01.
    return !(boundedBelowOnly(key) && value > 0);
}

void writePrimitive(Primitive& primitive, K key, double v) {
    std::visit(
        [&](auto& kind) {
            using T = std::decay_t<decltype(kind)>;
            if constexpr (std::is_same_v<T, Primitive::Kind::Box>) {
                if (key == K::boxWidth) kind.size.x = atLeast(v, minSize);
                if (key == K::boxDepth) kind.size.y = atLeast(v, minSize);
                if (key == K::boxHeight) kind.size.z = atLeast(v, minSize);
            } else if constexpr (std::is_same_v<T, Primitive::Kind::Torus>) {
                // The typed values are diameters but the record stores radii, so 20 is written as
                // 10. The bound applies before halving, which makes 0.005 the smallest radius.
                if (key == K::ringDiameter) kind.major = atLeast(v, minSize) / 2;
                if (key == K::tubeDiameter) kind.minor = atLeast(v, minSize) / 2;
            } else {
                // This branch serves every kind but box and torus, so a kind added to the variant
                // must have a radius or get a branch of its own, or it will not compile.
                if (key == K::diameter) kind.radius = atLeast(v, minSize) / 2;
                if constexpr (std::is_same_v<T, Primitive::Kind::Cylinder>) {
                    if (key == K::height) kind.height = atLeast(v, minSize);
                }
                if constexpr (std::is_same_v<T, Primitive::Kind::Coil>) {
                    // A coil stores turns rather than height: height 10 at pitch 4 gives 2.5
                    // turns, and height 0.5 gives 0.125, raised to 0.25. The pitch is taken as a
                    // magnitude of at least 0.01, so a zero pitch cannot divide by zero and a
                    // negative one still gives positive turns.
                    if (key == K::coilHeight)
                        kind.turns =
                            atLeast(atLeast(v, minSize) / atLeast(std::abs(kind.pitch), minSize), minCoilTurns);
                }
            }
        },
        primitive.kind.value);
}

// The key's field of the draft record; a record the key does not address stays.
void writeOperation(FeatureOperation& operation, K key, double v) {
    std::visit(
        [&](auto& r) {
            using T = std::decay_t<decltype(r)>;
            if constexpr (std::is_same_v<T, Extrude>) {
                if (key == K::extrudeDistance) r.distance = v;
            } else if constexpr (std::is_same_v<T, Revolve>) {
                if (key == K::revolveAngle) r.angle = clamped(v, -fullTurn, fullTurn);
            } else if constexpr (std::is_base_of_v<EdgeTreatment, T>) {
                if (key == K::edgeValue) r.value = atLeast(v, minSize);
            } else if constexpr (std::is_same_v<T, Primitive>) {
                writePrimitive(r, key, v);
            } else if constexpr (std::is_same_v<T, Move>) {
                if (key == K::moveX) r.translation.x = v;
                if (key == K::moveY) r.translation.y = v;
                if (key == K::moveZ) r.translation.z = v;
            } else if constexpr (std::is_same_v<T, BodyPattern>) {
                if (key == K::bodySpacing1) r.spacing1 = v;
                if (key == K::bodySpacing2) r.spacing2 = v;
                if (key == K::bodyCount1) r.count1 = whole(v, 1, maxBodyCountXY);
                if (key == K::bodyCount2) r.count2 = whole(v, 1, maxBodyCountXY);
                if (key == K::bodyCount) r.count = whole(v, 1, maxBodyCount);
                if (key == K::bodySweep) r.sweep = clamped(v, -fullTurn, fullTurn);
            } else if constexpr (std::is_same_v<T, Scale>) {
                // One typed factor replaces all three, so factors that differed per axis become
                // equal.
                if (key == K::scaleFactor) {
                    const double f = atLeast(v, minScale);
                    r.factors = {f, f, f};
                }
            } else if constexpr (std::is_same_v<T, Hole>) {
                if (key == K::holeDiameter) {
                    r.diameter = atLeast(v, minWall);
                    // The wider part may never be narrower than the hole itself: typing 8 over a
                    // counter diameter of 6 raises that to 8 as well.
                    r.counterDiameter = std::max(r.counterDiameter, r.diameter);
                    // A size typed by hand no longer has to match the fastener, so the link to it
                    // is dropped. The depth below does the same.
                    r.fastener = std::nullopt;
                }
                if (key == K::holeDepth) {
                    r.depth = atLeast(v, minWall);
                    // A typed depth only has meaning for a hole that ends, so it switches off
                    // cutting through everything.
                    r.throughAll = false;
                    r.fastener = std::nullopt;
                }
            } else if constexpr (std::is_same_v<T, Pipe>) {
                if (key == K::pipeDiameter) r.diameter = atLeast(v, minWall);
            } else if constexpr (std::is_same_v<T, Rib>) {
                if (key == K::ribThickness) r.thickness = atLeast(v, minWall);
                if (key == K::ribDepth) r.depth = v;
            } else if constexpr (std::is_same_v<T, Emboss>) {
                // The sign is dropped: -2 is stored as 2, and 0 as 0.05.
                if (key == K::embossDepth) r.depth = atLeast(std::abs(v), minEmbossDepth);
            } else if constexpr (std::is_same_v<T, Shell>) {
                if (key == K::shellThickness) r.thickness = atLeast(v, minWall);
            } else if constexpr (std::is_same_v<T, ScrewThread>) {
                if (key == K::threadLength) r.length = atLeast(v, minThreadLength);
            } else if constexpr (std::is_same_v<T, Split>) {
                if (key == K::lockSize) r.size = clamped(v, 4, 40);
            } else if constexpr (std::is_same_v<T, FunctionBody>) {
                if (key == K::functionWidth) r.width = clamped(v, 1, 1000);
                if (key == K::functionHeight) r.height = clamped(v, 0.1, 1000);
            } else if constexpr (std::is_same_v<T, MapImport>) {
                if (key == K::mapWidth) {
                    r.width = clamped(v, 1, 2000);
                    // A typed width takes the place of a scale, so the two are never both set
                    // after this write.
                    r.scale = std::nullopt;
                }
                // Replaces whatever form of height was stored with a range, even when another
                // alternative was in use.
                if (key == K::mapHeight) r.height.value = MapImport::Height::Range{clamped(v, 0.1, 1000)};
            } else if constexpr (std::is_same_v<T, FlowLines>) {
                if (key == K::flowHeight) r.height = clamped(v, 1, 1000);
                if (key == K::flowCount) r.count = whole(v, 1, maxFlowCount);
            } else if constexpr (std::is_same_v<T, OffsetFaces>) {
                if (key == K::faceOffset) r.distance = v;
            }
        },
        operation.value);
}

void writePattern(SketchPattern& pattern, K key, double v) {
    switch (key) {
    case K::curvesX: pattern.offset.x = v; break;
    case K::curvesY: pattern.offset.y = v; break;
    case K::curvesAngle: pattern.angle = v; break;
    case K::spacingX: pattern.spacing.x = v; break;
    case K::spacingY: pattern.spacing.y = v; break;
    case K::countX: pattern.countX = whole(v, 1, 100); break;
    case K::countY: pattern.countY = whole(v, 1, 100); break;
    case K::patternCount: pattern.count = whole(v, 1, maxPatternCount); break;
    case K::patternSweep: pattern.sweep = clamped(v, -fullTurn, fullTurn); break;
    case K::offsetDistance: pattern.distance = v; break;
    default: break;
    }
    // Runs after every write, whichever key came in, because the bounds above look at one count at
    // a time and not at the counts together.
    clampPatternCounts(pattern);
}

void setGearTeeth(Editor& editor, K key, double value) {
    const auto shaft = editor.selectedShaft.get();
    const auto layout = commandHooks().gearLayout(editor);
    if (!shaft || !layout) return;
    auto gears = layout->gearsOn(*shaft);
    // The list holds indices into layout->gears, sorted by layer. The first key means the gear on
    // the lowest layer and the second key the next one; gears on the same layer keep the layout's
    // order. A shaft with one gear ignores the second key.
    std::ranges::stable_sort(gears, {}, [&](int g) { return layout->gears[size_t(g)].layer; });
    const size_t which = key == K::gearTeeth ? 0 : 1;
    if (gears.size() <= which) return;
    // Bounded as a double first, so that a value no whole number holds cannot overflow.
    const int teeth = whole(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    commandHooks().setGearTeeth(editor, gears[which], teeth);
}

} // namespace

void setValue(Editor& editor, double value, ValueKey key) {
    if (!keepsFinite(key, value)) return;
    if (key == K::sketchOffset) return setSketchOffset(editor, value);
    if (key == K::gearTeeth || key == K::gearTeeth2) return setGearTeeth(editor, key, value);
    const auto& open = editor.command.get();
    // Compares enum positions, so this covers the keys declared from bodySpacing1 to scaleFactor.
    // Reordering ValueKey, or inserting a key between them, changes where values are sent.
    const bool draftKey = (key >= K::bodySpacing1 && key <= K::scaleFactor);
    // Other keys go to the pattern while curves are being modified and never reach the draft, even
    // if there is no pattern to write to.
    if (open && open->kind == Command::Kind::sketchModify && !draftKey) {
        if (!open->pattern) return;
        // The pattern is changed through modify so the write is announced, and only then applied,
        // so that applySketchPattern sees the new number.
        editor.command.modify([&](std::optional<Command>& c) { writePattern(*c->pattern, key, value); });
        applySketchPattern(editor);
        return;
    }
    modifyDraftOperation(editor, [&](FeatureOperation& operation) { writeOperation(operation, key, value); });
}

void setSketchOffset(Editor& editor, double offset) {
    // Repeats the check made in setValue because this function can also be called directly.
    if (!std::isfinite(offset)) return;
    if (editor.command.get()) editor.command.modify([&](std::optional<Command>& c) { c->offset = offset; });
    // Happens even with no command open; the redraw does not depend on the offset having been
    // stored.
    editor.bumpSceneRevision();
}

} // namespace Quarvel
