/*
 * Runs the turning of a gear system from a clock instead of adding up steps. The spin in
 * editor.gearSpin holds either a start time or, when paused, the seconds it had run, and angles
 * are worked out from that and the speed. Pausing, resuming, changing speed and scrubbing
 * therefore just rewrite those values. A timer that starts itself again asks for redraws through
 * bumpSceneRevision, and gearSpinTransforms turns the present moment into one matrix per driven
 * shaft.
 */
#include "app/features/GearSpin.h"

#include <chrono>
#include <cmath>
#include <memory>

#include "app/commands/PlaneResolution.h"
#include "app/editor/Editor.h"

namespace Quarvel {

using namespace TolvaCore;
using namespace std::chrono_literals;
using Seconds = std::chrono::duration<double>;

namespace {

// Sets how often the view is redrawn, not how fast gears turn: a late timer drops a frame but the
// next one shows the right angle.
constexpr HostLoop::Duration spinFrame = 16ms;
// Degrees a second per revolution a minute.
constexpr double degreesPerRPM = 6;

HostLoop::Duration now(const Editor& editor) { return editor.host().loop.now(); }

HostLoop::Duration durationOf(double seconds) {
    return std::chrono::duration_cast<HostLoop::Duration>(Seconds(seconds));
}

// Seconds of spin: where it stands when paused, else since it started.
double spinSeconds(const Editor& editor, const GearSpin& spin) {
    return spin.paused ? *spin.paused : Seconds(now(editor) - spin.started).count();
}

// Looks in the project with the open draft applied, so a system still being edited can spin too.
// Null when the step is gone or is of another kind.
const GearSystem* gearSystemStep(const Editor& editor, const UUID& id) {
    const Feature* feature = editor.projectWithDraft()[id];
    return feature ? std::get_if<GearSystem>(&feature->operation.value) : nullptr;
}

void spinRound(const std::weak_ptr<Editor>& weak) {
    // The timer holds the editor weakly, so a pending redraw does not keep a closed editor alive.
    const auto editor = weak.lock();
    if (!editor) return;
    const auto& spin = editor->gearSpin.get();
    if (!spin || !gearSystemStep(*editor, spin->feature)) {
        editor->gearSpin = std::nullopt;
        // Clearing the task lets startGearSpinTask start a timer for a later spin; the redraw
        // after it shows the gears at rest.
        editor->spinTask = std::nullopt;
        editor->bumpSceneRevision();
        return;
    }
    // A paused spin skips the redraw but keeps its timer going, so resuming needs no new one.
    if (!spin->paused) editor->bumpSceneRevision();
    // The loop's timers fire once.
    editor->spinTask = editor->host().loop.startTimer(spinFrame, [weak] { spinRound(weak); });
}

} // namespace

void toggleGearSpin(Editor& editor, const std::optional<UUID>& feature) {
    std::optional<UUID> id = feature;
    if (!id && editor.command.get() && editor.command.get()->draft) id = editor.command.get()->draft->id;
    if (!id) id = editor.selectedFeature.get();
    if (!id || !gearSystemStep(editor, *id)) return;
    const HostLoop::Duration at = now(editor);
    std::optional<GearSpin> spin = editor.gearSpin.get();
    if (spin && spin->feature == *id) {
        if (!spin->paused) {
            spin->paused = Seconds(at - spin->started).count();
        } else {
            // Moves the start so that the elapsed time carries on where it stopped. Started at 100
            // s and paused at 107 s, the spin holds 7; resumed at 120 s, it gets a start of 113 s
            // and again reads 7.
            spin->started = at - durationOf(*spin->paused);
            spin->paused = std::nullopt;
        }
    } else {
        spin = GearSpin{*id, spin ? spin->rpm : startSpinRPM, at, std::nullopt};
    }
    editor.gearSpin = spin;
    // Called after pausing as well, where it has no effect as long as the timer is running.
    startGearSpinTask(editor);
}

void pauseGearSpin(Editor& editor) {
    std::optional<GearSpin> spin = editor.gearSpin.get();
    if (!spin || spin->paused) return;
    spin->paused = Seconds(now(editor) - spin->started).count();
    editor.gearSpin = spin;
}

void setGearSpinRPM(Editor& editor, double rpm) {
    std::optional<GearSpin> spin = editor.gearSpin.get();
    if (!spin || !std::isfinite(rpm)) return;
    // The lower bound is above zero, so a speed of 0 or less becomes slowestSpinRPM and the
    // divisions by next below are sound.
    const double next = std::min(std::max(rpm, slowestSpinRPM), fastestSpinRPM), old = spin->rpm;
    // The same angle at the new speed.
    if (spin->paused) {
        *spin->paused *= old / next;
    } else {
        // The angle is speed times seconds, so the seconds are scaled by old / next. After 6 s at
        // 10 rpm the input has made one turn; at 20 rpm the start moves to 3 s ago, which is still
        // one turn.
        const HostLoop::Duration at = now(editor);
        spin->started = at - durationOf(Seconds(at - spin->started).count() * old / next);
    }
    spin->rpm = next;
    editor.gearSpin = spin;
}

double gearSpinTurns(const Editor& editor) {
    const auto& spin = editor.gearSpin.get();
    if (!spin) return 0;
    const double turns = spin->rpm * spinSeconds(editor, *spin) / 60;
    // Drops the whole turns: 9 s at 10 rpm is 1.5 turns and gives 0.5.
    return turns - std::floor(turns);
}

void setGearSpinTurns(Editor& editor, double fraction) {
    std::optional<GearSpin> spin = editor.gearSpin.get();
    if (!spin || !std::isfinite(fraction)) return;
    // The reverse of gearSpinTurns: 0.25 at 10 rpm is stored as 1.5 s. The time counts from the
    // start of the spin, so whole turns already made are dropped.
    spin->paused = fraction * 60 / spin->rpm;
    editor.gearSpin = spin;
    editor.bumpSceneRevision();
}

void stopGearSpin(Editor& editor) {
    editor.gearSpin = std::nullopt;
    if (editor.spinTask) editor.host().loop.cancelTimer(*editor.spinTask);
    editor.spinTask = std::nullopt;
    editor.bumpSceneRevision();
}

void startGearSpinTask(Editor& editor) {
    // One chain of timers is enough; a second would redraw twice as often and leave a timer that
    // stopGearSpin could not cancel.
    if (editor.spinTask) return;
    // The editor has to be owned by a shared_ptr; otherwise this is empty and spinRound returns on
    // its first firing.
    std::weak_ptr<Editor> weak = editor.weak_from_this();
    editor.spinTask = editor.host().loop.startTimer(spinFrame, [weak] { spinRound(weak); });
}

GearSpinTransforms gearSpinTransforms(const Editor& editor) {
    const auto& spin = editor.gearSpin.get();
    const GearSystem* system = spin ? gearSystemStep(editor, spin->feature) : nullptr;
    if (!system) return {};
    const GearLayout* layout = system->layout ? &*system->layout : nullptr;
    // A layout stored in the step comes first; without one, the layout solved by the last rebuild
    // is used, and until there is one nothing turns.
    if (!layout) {
        const auto solved = editor.result->gearLayouts.find(spin->feature);
        if (solved == editor.result->gearLayouts.end()) return {};
        layout = &solved->second;
    }
    const auto plane = Quarvel::plane(editor, system->plane);
    if (!plane) return {};
    const std::vector<std::optional<GearLayout::Motion>> motions = layout->motion();
    const double inputSense = system->input.turn == GearSystem::Turn::counter ? 1 : -1;
    // At 10 rpm, 1.5 s gives 10 · 6 · 1.5 = 90 degrees of the input shaft.
    const double inputDegrees = spin->rpm * degreesPerRPM * spinSeconds(editor, *spin);
    const float nx = float(plane->normal.x), ny = float(plane->normal.y), nz = float(plane->normal.z);

    GearSpinTransforms out;
    for (size_t shaft = 0; shaft < layout->shafts.size(); ++shaft) {
        const std::vector<int> gears = layout->gearsOn(int(shaft));
        if (gears.empty()) continue;
        // Motions are listed by gear while bodies are made by shaft. Gears on one shaft turn
        // together, so the first speaks for all of them.
        const auto& motion = motions[size_t(gears.front())];
        if (!motion) continue;
        // The two signs multiply: 90 input degrees with a ratio of 0.5, a motion sense of −1 and
        // an input sense of 1 turn this shaft by −45 degrees.
        const double degrees = inputDegrees * motion->ratio * motion->sense * inputSense;

        // The turn about the plane's normal as a unit quaternion, moved onto the shaft's centre.
        const float half = float(degrees * M_PI / 360), s = std::sin(half);
        // A quaternion takes half the angle, hence the division by 360: 90 degrees gives a half of
        // π/4, and both s and w are about 0.707. The normal must have length one, or the matrix
        // would scale the body as well.
        const float x = nx * s, y = ny * s, z = nz * s, w = std::cos(half);
        const std::array<float, 9> r{1 - 2 * (y * y + z * z), 2 * (x * y + w * z),     2 * (x * z - w * y),
                                     2 * (x * y - w * z),     1 - 2 * (x * x + z * z), 2 * (y * z + w * x),
                                     2 * (x * z + w * y),     2 * (y * z - w * x),     1 - 2 * (x * x + y * y)};
        // The translation below is chosen so that this point maps to itself, R c + (c − R c) = c,
        // which makes the body turn in place and not swing round the model's origin.
        const TolvaKernel::Vec3 c = plane->point(layout->shafts[shaft].position);
        const float cx = float(c.x), cy = float(c.y), cz = float(c.z);
        // Column j holds r[3j..3j+2]; the translation is c − R c.
        out[GearSystem::partID(int(shaft), spin->feature)] = {r[0],
                                                              r[1],
                                                              r[2],
                                                              0,
                                                              r[3],
                                                              r[4],
                                                              r[5],
                                                              0,
                                                              r[6],
                                                              r[7],
                                                              r[8],
                                                              0,
                                                              cx - (r[0] * cx + r[3] * cy + r[6] * cz),
                                                              cy - (r[1] * cx + r[4] * cy + r[7] * cz),
                                                              cz - (r[2] * cx + r[5] * cy + r[8] * cz),
                                                              1};
    }
    return out;
}

} // namespace Quarvel
