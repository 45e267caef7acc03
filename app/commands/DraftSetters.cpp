/*
 * Carries out the panel's choices on the open command, whose state lives in two places: the
 * draft's operation record and the `Command` around it. Record edits go through
 * `modifyDraftOperation` or `updateDraft`, which refresh the result mode and regenerate
 * afterwards. Edits of the command itself go through `editor.command.modify`. Functions that touch
 * both depend on the order, since the refresh after a record edit reads the command as it is by
 * then. Values that depend on the editor, such as which way a hole faces, are worked out before
 * the edit starts.
 */
#include "app/commands/DraftSetters.h"

#include <cmath>
#include <limits>

#include "app/commands/CommandStarts.h"
#include "app/commands/CommandsInternal.h"
#include "app/commands/PlaneResolution.h"
#include "app/editor/Editor.h"
#include "core/print/PrintAware.h"

namespace Quarvel {

using namespace TolvaCore;
using Kind = Command::Kind;
using Field = Command::Field;

namespace {

// Render-mesh points within this of the lowest point lie on the bed, mm.
constexpr float bedTolerance = 0.001f;
// A chamfer still at its start size is made the bed chamfer size.
constexpr double chamferStart = 1.0;
// Added to the nut's height for the pocket, mm.
constexpr double nutPocketAllowance = 0.3;

// Halves round away from zero. It also hides binary noise: 2.4 + 0.3 comes out as
// 2.6999999999999997 and is stored as 2.7.
double hundredths(double value) { return std::round(value * 100) / 100; }

// The kinds that may carry a bridge layer. `setHoleKind` adds one when a hole enters this pair,
// and `setFastener` drops it when the hole ends up outside the pair.
bool bridged(Hole::Kind kind) { return kind == Hole::Kind::counterbore || kind == Hole::Kind::nutTrap; }

// The draft part of a cleared slot.
void clearDraft(FeatureOperation& operation, PickSlot slot) {
    // The visitor is compiled once per record type, and each `if constexpr` removes the lines that
    // type has no member for. A slot that means nothing to the current record therefore leaves it
    // unchanged.
    std::visit(
        [&](auto& record) {
            using T = std::decay_t<decltype(record)>;
            switch (slot) {
            case PickSlot::profiles:
                // Faces are cleared here just for records that have both faces and profiles, where
                // the two together form the input. A record with faces alone, such as
                // `OffsetFaces`, loses them through the `faces` slot instead.
                if constexpr (requires {
                                  record.faces;
                                  record.profiles;
                              })
                    record.faces.clear();
                if constexpr (requires { record.profiles.clear(); }) record.profiles.clear();
                break;
            case PickSlot::edges:
                // Testing the base class covers fillets and chamfers in one line. The treatment's
                // body stays set, so `pickBedEdges` still looks at that body first.
                if constexpr (std::is_base_of_v<EdgeTreatment, T>) record.edges.clear();
                break;
            case PickSlot::bodies:
                if constexpr (std::is_same_v<T, Move> || std::is_same_v<T, BodyPattern> || std::is_same_v<T, Scale> ||
                              std::is_same_v<T, Mirror>)
                    record.bodies.clear();
                if constexpr (std::is_same_v<T, Split>) record.body = std::nullopt;
                break;
            case PickSlot::target:
                // These two records hold a mode beside the target, so both are reset together and
                // the record goes back to making a new body. `Combine` below just loses its
                // target.
                if constexpr (std::is_same_v<T, FunctionBody> || std::is_same_v<T, MapImport>) {
                    record.target = std::nullopt;
                    record.mode = ResultMode::newBody;
                }
                if constexpr (std::is_same_v<T, Combine>) record.target = std::nullopt;
                break;
            case PickSlot::tools:
                if constexpr (std::is_same_v<T, Combine>) record.tools.clear();
                break;
            case PickSlot::plane:
                if constexpr (std::is_same_v<T, Mirror> || std::is_same_v<T, Split>) record.plane = std::nullopt;
                // Clearing a hole's plane also drops the points placed for it, while clearing the
                // `points` slot keeps the plane.
                if constexpr (std::is_same_v<T, Hole>) {
                    record.plane = std::nullopt;
                    record.points.clear();
                }
                break;
            case PickSlot::path:
                if constexpr (std::is_same_v<T, Pipe> || std::is_same_v<T, Sweep> || std::is_same_v<T, Rib>)
                    record.path = std::nullopt;
                break;
            case PickSlot::points:
                if constexpr (std::is_same_v<T, Hole>) record.points.clear();
                break;
            case PickSlot::faces:
                if constexpr (std::is_same_v<T, Shell>) record.openFaces.clear();
                if constexpr (std::is_same_v<T, OffsetFaces>) record.faces.clear();
                // The thread's body is kept. Until a face is picked again, `setThreadStandard`
                // changes the size without fitting it, because it needs both.
                if constexpr (std::is_same_v<T, ScrewThread>) record.face = std::nullopt;
                break;
            default: break;
            }
        },
        operation.value);
}

// The command part of a cleared slot.
void clearCommand(Editor& editor, Command& command, PickSlot slot) {
    // Besides emptying what the command itself holds, this moves the active field to the cleared
    // input so that the next pick fills it. Edges and faces leave the active field alone, and so
    // does the sketch plane, which resets its offset as well.
    switch (slot) {
    case PickSlot::sketchPlane:
        command.plane = std::nullopt;
        command.offset = 0;
        break;
    case PickSlot::profiles: command.activeField = Field::profiles; break;
    case PickSlot::axis:
        command.axisPicked = false;
        command.activeField = Field::axis;
        break;
    case PickSlot::bodies: command.activeField = Field::bodies; break;
    case PickSlot::curves:
        command.curves.clear();
        command.activeField = Field::profiles;
        break;
    case PickSlot::center: command.activeField = Field::center; break;
    case PickSlot::target:
        // `targetChosen` becomes true when there is no visible body to choose, and false when
        // there is one, so the target counts as open again.
        if (command.kind == Kind::function || command.kind == Kind::map) command.targetChosen = !hasVisibleBody(editor);
        command.activeField = Field::target;
        break;
    case PickSlot::tools: command.activeField = Field::tools; break;
    case PickSlot::plane: command.activeField = Field::plane; break;
    case PickSlot::path: command.activeField = Field::path; break;
    case PickSlot::points: command.activeField = Field::points; break;
    case PickSlot::edges:
    case PickSlot::faces: break;
    }
}

} // namespace

// Zero and negative counts become 1, so a pattern keeps at least one copy. A request for 500
// columns becomes 200, and 400 copies around a circle become 360.
void clampPatternCounts(SketchPattern& pattern) {
    pattern.countX = std::clamp(pattern.countX, 1, maxPatternCountXY);
    pattern.countY = std::clamp(pattern.countY, 1, maxPatternCountXY);
    pattern.count = std::clamp(pattern.count, 1, maxPatternCount);
}

// The draft is cleared first and the command second. Without a draft the first step does nothing,
// but the command part still runs, which is how a sketch plane can be cleared before a draft
// exists.
void clearPick(Editor& editor, PickSlot slot) {
    modifyDraftOperation(editor, [&](FeatureOperation& operation) { clearDraft(operation, slot); });
    if (editor.command.get()) {
        editor.command.modify([&](std::optional<Command>& c) { clearCommand(editor, *c, slot); });
        // The pattern is applied again with the curve list already emptied, so it has to come
        // after `clearCommand`.
        if (slot == PickSlot::curves) {
            editor.selection = Selection{};
            applySketchPattern(editor);
        }
    }
    // The regeneration inside `modifyDraftOperation` ran before the command was changed and is
    // skipped without a draft, so this one covers both cases.
    editor.regenerate();
}

void setResultMode(Editor& editor, ResultMode mode) {
    // The lock must be set before the record is edited. `modifyDraftOperation` refreshes the
    // result mode right after the edit, and for an unlocked extrude or revolve that could replace
    // the mode just chosen.
    if (editor.command.get()) editor.command.modify([](std::optional<Command>& c) { c->modeLocked = true; });
    modifyDraftOperation(editor, [&](FeatureOperation& operation) {
        std::visit(
            [&](auto& record) {
                using T = std::decay_t<decltype(record)>;
                // The records that have a mode to set. Other drafts stay as they are, although the
                // command is still marked as locked.
                if constexpr (std::is_same_v<T, Extrude> || std::is_same_v<T, Revolve> ||
                              std::is_same_v<T, Primitive> || std::is_same_v<T, PlaceCopies> ||
                              std::is_same_v<T, DataBody> || std::is_same_v<T, FunctionBody> ||
                              std::is_same_v<T, MapImport> || std::is_same_v<T, FlowLines> ||
                              std::is_same_v<T, Sweep> || std::is_same_v<T, Pipe> || std::is_same_v<T, Loft>)
                    record.mode = mode;
            },
            operation.value);
    });
}

void setHoleKind(Editor& editor, Hole::Kind kind) {
    const bool down = facesDown(holePlane(editor));
    updateDraft<Hole>(editor, [&](Hole& hole) {
        // The layer is added just on the change from an unbridged kind to a bridged one. Going
        // from counterbore to nut trap keeps whatever the hole has, including a layer that was
        // changed or removed.
        if (bridged(kind) && !bridged(hole.kind) && down) hole.bridgeLayer = bridgeLayer;
        if (kind == Hole::Kind::nutTrap && hole.kind != Hole::Kind::nutTrap) {
            const Fastener::Metric* nearest = nullptr;
            // Takes the metric row whose `d` is closest to the hole's diameter; on a tie the row
            // met first stays, because the comparison is strict.
            for (const auto& [name, row] : Fastener::metric())
                if (!nearest || std::abs(row.d - hole.diameter) < std::abs(nearest->d - hole.diameter)) nearest = &row;
            if (nearest) {
                // The pocket takes the nut's width across flats and its height plus the allowance:
                // a nut 2.4 mm high gives a pocket 2.7 mm deep.
                hole.counterDiameter = nearest->flats;
                hole.counterDepth = hundredths(nearest->nutHeight + nutPocketAllowance);
            }
        }
        // This has to compare before the new kind is stored. Choosing the current kind again keeps
        // the fastener; a real change forgets it.
        if (kind != hole.kind) hole.fastener = std::nullopt;
        hole.kind = kind;
    });
}

void setFastener(Editor& editor, const std::optional<Fastener>& fastener) {
    const bool down = facesDown(holePlane(editor));
    updateDraft<Hole>(editor, [&](Hole& hole) {
        if (!fastener) {
            hole.fastener = std::nullopt;
            return;
        }
        fastener->apply(hole);
        // The kind is read after `apply`, so the layer follows the hole as the fastener left it.
        // An existing layer on a bridged hole is kept, so a 0.3 mm layer is not reset to 0.2.
        if (!bridged(hole.kind)) {
            hole.bridgeLayer = std::nullopt;
        } else if (down && !hole.bridgeLayer) {
            hole.bridgeLayer = bridgeLayer;
        }
    });
}

std::optional<TolvaKernel::Plane> holePlane(const Editor& editor) {
    const auto& open = editor.command.get();
    const auto* hole = open ? draftAs<Hole>(*open) : nullptr;
    if (!hole || !hole->plane) return std::nullopt;
    return plane(editor, *hole->plane);
}

void setThreadStandard(Editor& editor, ScrewThread::Standard standard) {
    const auto& open = editor.command.get();
    const auto* thread = open ? draftAs<ScrewThread>(*open) : nullptr;
    // Choosing the current standard again returns here, so a size the user picked is not reset to
    // the usual one.
    if (!thread || thread->size.kind() == standard) return;
    updateDraft<ScrewThread>(editor, [&](ScrewThread& t) {
        const auto sizes = ScrewThread::Size::sizes(standard);
        // The catalogue's sixth metric size is the everyday M6 × 1.
        constexpr size_t everydayMetric = 5;
        const size_t pick = standard == ScrewThread::Standard::metric ? everydayMetric : 0;
        // If the catalogue is too short for the index, the old size stays. The fit follows because
        // `fitThread` gets the record with its new size.
        if (pick < sizes.size()) t.size = sizes[pick];
        if (t.body && t.face) fitThread(editor, t, *t.body, int(*t.face));
    });
}

void pickBedEdges(Editor& editor) {
    const auto& open = editor.command.get();
    const EdgeTreatment* treatment = open ? draftEdgeTreatment(*open) : nullptr;
    if (!treatment) return;
    const RegenResult& base = editor.baseResult;
    const BodyResult* body = base.body(treatment->body);
    if (!body) {
        for (const BodyResult& candidate : base.bodies) {
            // A body the project has no entry for counts as visible. The loop runs on to the end,
            // so the last match wins: with three bodies and the third hidden, the second is taken.
            const auto info = editor.project->bodies.find(candidate.id);
            if (info == editor.project->bodies.end() || !info->second.hidden) body = &candidate;
        }
    }
    if (!body || !body->mesh) return;
    const auto edges = PrintAware::bedEdges(*body->mesh, bedTolerance);
    // With no edges on the bed the draft keeps its body, edges and value.
    if (edges.empty()) return;
    const bool chamfer = open->kind == Kind::chamfer;
    // The kind and id are copied out first, so the edit does not read them through references into
    // editor state while that state is being changed.
    const UUID id = body->id;
    modifyDraftOperation(editor, [&](FeatureOperation& operation) {
        EdgeTreatment* t = edgeTreatmentOf(operation);
        if (!t) return;
        t->body = id;
        t->edges = edges;
        // Only a chamfer still at exactly 1.0 mm is resized. One set to 1.5 keeps its value, and a
        // fillet's radius is left alone.
        if (chamfer && t->value == chamferStart) t->value = PrintAware::bedChamfer;
    });
}

void setPatternCenter(Editor& editor, TolvaKernel::Vec2 center) {
    const auto& open = editor.command.get();
    // Needs an open command that already has a pattern. The counts are clamped in the same change,
    // so `applySketchPattern` works with limited ones.
    if (!open || !open->pattern) return;
    editor.command.modify([&](std::optional<Command>& c) {
        c->pattern->center = center;
        clampPatternCounts(*c->pattern);
    });
    applySketchPattern(editor);
}

} // namespace Quarvel
