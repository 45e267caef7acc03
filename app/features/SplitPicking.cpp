/*
 * Turns clicks, drags and the delete key into edits of the split draft. A click is tried against
 * the locks first, then against the curves already cut along, then as a choice of new curves.
 * Distances are measured after projecting the preview's points into the view, so the reach stays
 * the same at any zoom. A drag has two stages: beginSplitDrag selects the lock and notes the index
 * its override will get, and dragSplitLock appends that override once and rewrites it afterwards.
 */
#include "app/features/SplitPicking.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/camera/ViewProjector.h"
#include "app/commands/CommandHooks.h"
#include "app/commands/CommandPick.h"
#include "app/commands/CommandsInternal.h"
#include "app/editor/Editor.h"
#include "app/features/SplitCommand.h"

namespace Quarvel {

using namespace TolvaCore;
using TolvaKernel::Vec2;
using TolvaKernel::Vec3;
using Field = Command::Field;

namespace {

// Reach of a lock's head and centre, and of the cut when a click adds a lock, in view points.
constexpr double headReach = 12;
constexpr double centreReach = 10;
constexpr double cutReach = 8;
// Curve ends this close (mm) join a chain.
constexpr double chainTolerance = 1e-6;

// Needs an open command, since the optional is dereferenced without a test.
void selectLock(Editor& editor, std::optional<int> number) {
    editor.command.modify([&](std::optional<Command>& c) { c->selectedLock = number; });
}

// A split along curves whose cut is being picked.
const Split* pathSplit(const Command& command) {
    const Split* split = draftAs<Split>(command);
    // A bed split is kept out by the active field, which setSplitMode sets to the bodies.
    if (!split || split->mode == Split::Mode::plane || !split->body || command.activeField != Field::path)
        return nullptr;
    return split;
}

bool near(Vec2 a, Vec2 b) { return TolvaKernel::distance(a, b) <= chainTolerance; }

} // namespace

std::optional<SplitLockHit> splitLockHit(const Editor& editor, Vec2 at) {
    const auto preview = commandHooks().splitPreview(editor);
    if (!preview) return std::nullopt;
    const ViewProjector project(editor.camera, editor.viewSize);
    std::optional<SplitLockHit> best;
    double bestDistance = 0;
    for (const SplitLock& lock : preview->locks) {
        // Head and centre compete on plain distance, not on distance relative to their reach: with
        // a head 11 points away and a centre 9 points away, the centre wins. The head is tried
        // first, so it wins a tie with its own centre.
        for (const auto& [point, reach, head] :
             {std::tuple{lock.head, headReach, true}, std::tuple{lock.centre, centreReach, false}}) {
            const auto v = project(point);
            if (!v) continue;
            const double d = TolvaKernel::distance(*v, at);
            if (d < reach && (!best || d < bestDistance)) {
                best = SplitLockHit{lock, head};
                bestDistance = d;
            }
        }
    }
    return best;
}

std::optional<std::pair<int, double>> splitCutHit(const Editor& editor, int edge, bool anyEdge, Vec2 at) {
    const auto preview = commandHooks().splitPreview(editor);
    if (!preview) return std::nullopt;
    const ViewProjector project(editor.camera, editor.viewSize);
    std::optional<std::pair<int, double>> best;
    double bestDistance = 0;
    for (size_t i = 0; i < preview->edges.size(); ++i) {
        // An `edge` outside the list matches nothing and gives none.
        if (!anyEdge && int(i) != edge) continue;
        const auto& line = preview->edges[i];
        if (line.size() < 2) continue;
        // Running length in space up to each point: points 10 and then 20 mm apart give 0, 10, 30.
        std::vector<double> lengths{0};
        for (size_t k = 1; k < line.size(); ++k)
            lengths.push_back(lengths.back() + TolvaKernel::distance(line[k - 1], line[k]));
        const double total = lengths.back();
        // Keeps the division by `total` below valid; written this way round it also skips a length
        // that is not a number.
        if (!(total > 0)) continue;
        for (size_t k = 1; k < line.size(); ++k) {
            const auto a = project(line[k - 1]);
            const auto b = project(line[k]);
            if (!a || !b) continue;
            const Vec2 ab = *b - *a;
            const double span = TolvaKernel::dot(ab, ab);
            // The nearest point of the segment in the view, held between its ends. A segment seen
            // end on has no span and uses its start.
            const double t = span > 0 ? std::clamp(TolvaKernel::dot(at - *a, ab) / span, 0.0, 1.0) : 0.0;
            const double d = TolvaKernel::distance(*a + ab * t, at);
            const bool candidate = anyEdge ? d < cutReach : std::isfinite(d);
            if (!candidate || (best && !(d < bestDistance))) continue;
            // Carries the view fraction over to the length in space. With lengths 0, 10, 30,
            // halfway along the second segment is (10 + 0.5 * 20) / 30, about 0.667.
            best = std::pair{int(i), (lengths[k - 1] + t * (lengths[k] - lengths[k - 1])) / total};
            bestDistance = d;
        }
    }
    return best;
}

bool pickForSplit(Editor& editor, bool extend, Vec2 at) {
    const auto& open = editor.command.get();
    const Split* split = open ? pathSplit(*open) : nullptr;
    if (!split) return false;
    // A copy, because `split` points into the draft that the calls below change, and
    // pickSplitCurve needs the old curves to compare with.
    const Split before = *split;
    if (const auto hit = splitLockHit(editor, at)) {
        selectLock(editor, hit->lock.number);
        // A head click flips the lock. A centre click only selects it and leaves the draft alone,
        // so the scene revision is bumped by hand.
        if (hit->head)
            addSplitLockOverride(editor, hit->lock, false);
        else
            editor.bumpSceneRevision();
        return true;
    }
    selectLock(editor, std::nullopt);
    const auto pick = commandPick(editor, at);
    // A click on anything but a curve still counts as handled; its effect is to drop the lock
    // selection.
    if (!pick || !pick->is<Pick::Curve>()) {
        editor.bumpSceneRevision();
        return true;
    }
    const auto curve = pick->get<Pick::Curve>();
    // In a whole-sketch split any curve of the chosen sketch counts as part of the cut, since the
    // list is empty there.
    const bool onCut = before.curves && before.curves->sketch == curve.sketch &&
                       (before.mode == Split::Mode::wholeSketch ||
                        std::ranges::find(before.curves->curves, curve.entity) != before.curves->curves.end());
    // Clicking the cut adds a lock where the pointer is, if locks are in use and an edge is in
    // reach. With `extend` the click goes on to pickSplitCurve, which can take the curve out of
    // the list.
    if (onCut && !extend) {
        if (before.lock != Split::Lock::none)
            if (const auto place = splitCutHit(editor, 0, true, at)) addSplitLock(editor, place->first, place->second);
        return true;
    }
    changeSplit(editor, [&](Split& s) { pickSplitCurve(editor, s, curve.sketch, curve.entity, extend, before); });
    return true;
}

void pickSplitCurve(const Editor& editor, Split& split, const UUID& sketch, const UUID& entity, bool extend,
                    const Split& before) {
    // The clicked curve only tells which sketch is meant; the empty list stands for all of it.
    if (split.mode == Split::Mode::wholeSketch) {
        split.curves = CurveRef{sketch, {}};
    } else if (extend && split.curves && split.curves->sketch == sketch) {
        // Extending toggles the one clicked curve, without its chain. A curve of another sketch
        // starts over below, because a reference holds a single sketch.
        auto& list = split.curves->curves;
        if (const auto found = std::ranges::find(list, entity); found != list.end())
            list.erase(found);
        else
            list.push_back(entity);
    } else {
        split.curves = CurveRef{sketch, splitCurveChain(editor, entity, sketch)};
    }
    // Compared with the state before the click, so picking the same curves again keeps the hand
    // changes.
    if (split.curves != before.curves) split.overrides.clear();
}

std::vector<UUID> splitCurveChain(const Editor& editor, const UUID& entity, const UUID& sketch) {
    std::vector<UUID> chain{entity};
    const Feature* feature = editor.projectWithDraft()[sketch];
    if (!feature || !feature->operation.is<Sketch>()) return chain;
    const auto& entities = feature->operation.get<Sketch>().entities;
    // Collects the end points of every curve in the chain. A start curve without ends, or one that
    // is not found, leaves it empty, and the chain is then just `entity`.
    std::vector<Vec2> ends;
    for (const SketchEntity& e : entities)
        if (e.id == entity)
            if (const auto own = e.geometry.ends()) ends = {own->first, own->second};
    const auto touches = [&](Vec2 p) { return std::ranges::any_of(ends, [&](Vec2 q) { return near(p, q); }); };
    // Passes repeat until one adds nothing, because a curve may touch one that stands later in the
    // sketch. With C, B, A stored in that order and joined A to B to C, starting at A adds B in
    // the first pass and C in the second. At a branch all the curves that meet there join. No id
    // is added twice, so the loop ends.
    for (bool grew = true; grew;) {
        grew = false;
        for (const SketchEntity& candidate : entities) {
            if (candidate.construction || std::ranges::find(chain, candidate.id) != chain.end()) continue;
            const auto candidateEnds = candidate.geometry.ends();
            if (!candidateEnds || !(touches(candidateEnds->first) || touches(candidateEnds->second))) continue;
            chain.push_back(candidate.id);
            ends.push_back(candidateEnds->first);
            ends.push_back(candidateEnds->second);
            grew = true;
        }
    }
    return chain;
}

bool beginSplitDrag(Editor& editor, Vec2 at) {
    const auto split = draftSplit(editor);
    if (!split) return false;
    const auto hit = splitLockHit(editor, at);
    // A press on a head is left to the click, which flips the lock.
    if (!hit || hit->head) return false;
    selectLock(editor, hit->lock.number);
    // The override this drag will write; it is appended on the first step.
    editor.lockDrag = LockDrag{hit->lock.edge, int(split->overrides.size())};
    return true;
}

void dragSplitLock(Editor& editor, int override, std::pair<int, double> place) {
    const auto split = draftSplit(editor);
    if (!split) return;
    // True on the first step only. With 3 overrides the drag holds index 3; appending makes the
    // size 4, and later steps go straight to the rewrite. If the selected lock is gone from the
    // preview, nothing is written.
    if (override == int(split->overrides.size())) {
        const auto lock = selectedSplitLock(editor);
        if (!lock) return;
        beginSplitLockMove(editor, *lock);
    }
    // Only the fraction is used; the lock stays on the edge its override names.
    moveSplitLockOverride(editor, override, place.second);
}

bool removeSelectedSplitLock(Editor& editor) {
    const auto lock = selectedSplitLock(editor);
    if (!lock) return false;
    // Removal is one more override, also for a lock added by hand; earlier entries stay in the
    // list.
    addSplitLockOverride(editor, *lock, true);
    selectLock(editor, std::nullopt);
    return true;
}

} // namespace Quarvel
