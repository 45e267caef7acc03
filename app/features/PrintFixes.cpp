/*
 * Lists and applies repairs for printing problems found in the last rebuild. The functions ending
 * in Fix or Fixes only read the editor and say what could be done; their partners carry it out.
 * Thin walls and tight gaps share faceFix, which picks a face and a distance, and they end in an
 * open offset command that the user can still adjust. Bed fillets, sideways holes and filaments
 * are changed directly in the project through updateProject.
 */
#include "app/features/PrintFixes.h"

#include <algorithm>
#include <cmath>

#include "app/commands/CommandStarts.h"
#include "app/commands/CommandsInternal.h"
#include "app/editor/Editor.h"
#include "app/editor/ShownName.h"

namespace Quarvel {

using namespace TolvaCore;
using TolvaKernel::Vec3;
using Kind = Command::Kind;

namespace {

// A flat face takes a spot's fix when its normal is this close to the spot's ...
constexpr double sameDirection = 0.98;
// ... and the spot lies this close to its plane, mm.
constexpr double onFace = 0.05;
// Measured values count to a micrometre, fixes to a hundredth of a millimetre, targets to 0.05 mm.
constexpr double valueSteps = 1000;
constexpr double fixSteps = 100;
constexpr double targetSteps = 20;
// Without this, a value already on a step could be lifted to the next one by floating-point error.
constexpr double roundingSlack = 1e-6;
// A gap is opened this far past its base width, mm.
constexpr double gapAllowance = 0.05;

const TolvaKernel::Vec3f defaultBodyColour{0.7f, 0.7f, 0.7f};

// Tells whether a step's name still begins as a fillet's; a name that begins otherwise is kept
// when the step becomes a chamfer.
bool startsWithFillet(const std::string& name) { return name.starts_with("Fillet"); }

// The stored edge anchors of the treatment's body among `edges`, in stored order; none when no
// anchor qualifies.
std::optional<std::vector<Anchor>> edgeAnchors(const std::optional<std::vector<Anchor>>& anchors, const UUID& body,
                                               const std::vector<int>& edges) {
    if (!anchors) return std::nullopt;
    std::vector<Anchor> kept;
    for (const Anchor& anchor : *anchors)
        if (anchor.kind == Anchor::Kind::edge && anchor.body == body &&
            std::ranges::find(edges, int(anchor.index)) != edges.end())
            kept.push_back(anchor);
    if (kept.empty()) return std::nullopt;
    return kept;
}

// Rounds up to a multiple of 1 / steps: with 20 steps, 0.83 gives 16.6, then 17, then 0.85, while
// 0.85 stays 0.85.
double upTo(double value, double steps) { return std::ceil(value * steps - roundingSlack) / steps; }

// The flat face nearest the spot that faces its way, and the offset that brings the measured
// value to `target`.
std::optional<FaceFix> faceFix(const Editor& editor, const PrintSpot& spot, double target) {
    const BodyResult* body = editor.result->body(spot.body);
    if (!body || !body->shape || body->shape->faceCount() == 0) return std::nullopt;
    const Vec3 n = TolvaKernel::normalize(spot.normal);
    std::optional<int> chosen;
    double nearest = onFace;
    for (int face = 0; face < body->shape->faceCount(); ++face) {
        const auto plane = body->shape->plane(face);
        // A cosine of 0.98 allows about 11 degrees between the directions. Curved faces give no
        // plane and are passed over.
        if (!plane || !(TolvaKernel::dot(plane->normal, n) > sameDirection)) continue;
        const double d = std::abs(TolvaKernel::dot(plane->normal, spot.centre - plane->origin));
        // The limit starts at onFace and shrinks with each match, so the closest plane wins, and
        // the lower face index on a tie.
        if (d < nearest) {
            nearest = d;
            chosen = face;
        }
    }
    if (!chosen) return std::nullopt;
    // For a target of 0.8 and a measured 0.6234, the value counts as 0.623, the lack is 0.177 and
    // the offset becomes 0.18. Rounding up makes the result reach the target and not stop just
    // short of it.
    const double amount = upTo(target - std::round(spot.value * valueSteps) / valueSteps, fixSteps);
    // The spot already measures the target or more, so there is nothing to offer.
    if (!(amount > 0)) return std::nullopt;
    return FaceFix{*chosen, amount};
}

void openOffsetFace(Editor& editor, const PrintSpot& spot, const std::optional<FaceFix>& fix) {
    // Checked before the cancel, so a spot without a fix does not cost the user the command that
    // is open.
    if (!fix) return;
    if (editor.command.get()) editor.cancelCommand();
    beginOffsetFaces(editor, spot.body, {fix->face}, fix->distance);
}

} // namespace

void useChamferInstead(Editor& editor) {
    const auto& open = editor.command.get();
    if (!open || open->kind != Kind::fillet || !draftAs<Fillet>(*open)) return;
    const std::string chamferName = editor.project->nextName("Chamfer");
    editor.command.modify([&](std::optional<Command>& c) {
        c->kind = Kind::chamfer;
        if (startsWithFillet(c->draft->name)) c->draft->name = chamferName;
        // The chamfer takes over the fillet's edges and size. Kind and operation change in the
        // same modify, so the command is not seen with one of them still a fillet.
        c->draft->operation = FeatureOperation::chamfer(c->draft->operation.get<Fillet>());
    });
    refreshResultMode(editor);
    editor.regenerate();
}

std::vector<BedFilletFix> bedFilletFixes(const Editor& editor) {
    std::vector<BedFilletFix> fixes;
    const double layer = editor.printSettings()->layer;
    for (const auto& [id, fillet] : editor.result->bedFillets) {
        const Feature* feature = editor.project.get()[id];
        // Results are kept by step id, so the step is looked up in the project; one that is gone
        // or suppressed gets no fix.
        if (!feature || feature->suppressed) continue;
        const double angle = fillet.overhang(layer);
        if (angle > editor.overhangLimit.get()) fixes.push_back({*feature, fillet, angle});
    }
    // Largest angle first; equal angles keep the order they have in bedFillets.
    std::ranges::stable_sort(fixes, std::greater<>(), &BedFilletFix::angle);
    return fixes;
}

void chamferBedFillet(Editor& editor, const UUID& id) {
    const RegenResult& result = editor.result;
    const auto found = result.bedFillets.find(id);
    const auto position = editor.project->index(id);
    if (found == result.bedFillets.end() || !position) return;
    // The bed fillet, the treatment and the anchors are copied because updateProject changes the
    // project that the references here point into.
    const PrintAware::BedFillet bed = found->second;
    const Feature& feature = editor.project->features[*position];
    const auto resolved = result.resolved.find(id);
    // The operation as the last rebuild resolved it comes before the stored one, and the anchors
    // below follow the same order of choice.
    const FeatureOperation& operation = resolved != result.resolved.end() ? resolved->second : feature.operation;
    if (!operation.is<Fillet>()) return;
    const EdgeTreatment treatment = operation.get<Fillet>();
    const auto taken = result.anchors.find(id);
    const std::optional<std::vector<Anchor>> anchors =
        taken != result.anchors.end() ? std::optional(taken->second) : feature.anchors;
    editor.updateProject([&](Project& project) {
        Feature& step = project.features[*position];
        // With all its edges on the bed, the step itself becomes the chamfer and keeps its id and
        // its place.
        if (bed.all) {
            if (startsWithFillet(step.name)) step.name = project.nextName("Chamfer");
            step.operation = FeatureOperation::chamfer(treatment);
            step.anchors = edgeAnchors(anchors, treatment.body, treatment.edges);
            return;
        }
        EdgeTreatment onBed{treatment.body, bed.edges, treatment.value};
        EdgeTreatment rest = treatment;
        // Splits the edges between two steps of the same size: a fillet of edges 1, 4 and 7 with 4
        // on the bed becomes a chamfer of 4 and a fillet of 1 and 7.
        std::erase_if(rest.edges, [&](int edge) { return std::ranges::find(bed.edges, edge) != bed.edges.end(); });
        Feature chamfer{UUID::random(), project.nextName("Chamfer"), false, FeatureOperation::chamfer(onBed),
                        edgeAnchors(anchors, treatment.body, bed.edges)};
        step.anchors = edgeAnchors(anchors, treatment.body, rest.edges);
        // Moves rest away, so the anchors above have to be picked from its edges first.
        step.operation = FeatureOperation::fillet(std::move(rest));
        // Goes in ahead of the fillet. Inserting may move the vector's elements and leaves step
        // pointing at the wrong place or at none, so all changes through step come before this
        // line.
        project.features.insert(project.features.begin() + std::ptrdiff_t(*position), std::move(chamfer));
        // A rollback beyond the insertion moves along with the steps it counts: inserting at 2
        // turns a rollback of 5 into 6, while inserting at 5 leaves it at 5.
        if (project.rollback && int(*position) < *project.rollback) ++*project.rollback;
    });
    editor.message = std::string(bed.all ? "The fillet on the bed is a chamfer now."
                                         : "The edges on the bed are chamfered; the others keep their fillet.");
}

std::vector<SidewaysHoleFix> sidewaysHoleFixes(const Editor& editor) {
    std::vector<SidewaysHoleFix> fixes;
    for (const Feature& feature : editor.project->features) {
        const auto entry = editor.result->sidewaysHoles.find(feature.id);
        if (entry == editor.result->sidewaysHoles.end() || feature.suppressed || !feature.operation.is<Hole>())
            continue;
        // A hole that already has another roof is not listed, so the fix disappears once
        // makeTeardrop has been applied.
        if (feature.operation.get<Hole>().roof == Hole::Roof::round) fixes.push_back({feature, entry->second});
    }
    return fixes;
}

void makeTeardrop(Editor& editor, const UUID& id) {
    const Feature* feature = editor.project.get()[id];
    if (!feature || !feature->operation.is<Hole>()) return;
    editor.updateProject([&](Project& project) {
        project.update(id, [](Feature& f) { f.operation.get<Hole>().roof = Hole::Roof::teardrop; });
    });
    // Looked up again, since the update may have left the earlier pointer invalid.
    const Feature* edited = editor.project.get()[id];
    editor.message = (edited ? shownName(edited->name) : std::string("The hole")) +
                     " has a pointed top now: it prints without support.";
}

std::optional<FaceFix> thickenWallFix(const Editor& editor, const PrintSpot& spot) {
    using K = PrintIssue::Kind;
    if ((spot.kind != K::tooThin && spot.kind != K::thin) || spot.vertical) return std::nullopt;
    // A wall should be two nozzle widths thick: a nozzle of 0.4 gives 0.8, and one of 0.42 gives
    // 0.84, rounded up to 0.85.
    return faceFix(editor, spot, upTo(2 * editor.printSettings()->nozzle, targetSteps));
}

std::optional<FaceFix> widenGapFix(const Editor& editor, const PrintSpot& spot) {
    using K = PrintIssue::Kind;
    if (spot.kind != K::gapCloses && spot.kind != K::gapTight) return std::nullopt;
    const auto& settings = editor.printSettings().get();
    // Vertical gaps are measured against layers, others against the nozzle: layers of 0.2 give
    // 0.4, and with the allowance a target of 0.45.
    const double base = spot.vertical ? 2 * settings.layer : settings.nozzle;
    auto fix = faceFix(editor, spot, upTo(base + gapAllowance, targetSteps));
    // faceFix returns the missing width as a positive number; the face has to move the other way,
    // into its body, to open the gap.
    if (fix) fix->distance = -fix->distance;
    return fix;
}

void thickenWall(Editor& editor, const PrintSpot& spot) { openOffsetFace(editor, spot, thickenWallFix(editor, spot)); }
void widenGap(Editor& editor, const PrintSpot& spot) { openOffsetFace(editor, spot, widenGapFix(editor, spot)); }

void setFilament(Editor& editor, std::optional<int> filament, const UUID& body) {
    BodyInfo start;
    // The project may hold no entry for this body yet. One is then prepared from what is shown,
    // draft included, so that setting a filament does not change the body's name or colour.
    if (!editor.project->bodies.contains(body)) {
        const auto& shown = editor.projectWithDraft().bodies;
        const auto entry = shown.find(body);
        start = entry != shown.end() ? entry->second
                                     : BodyInfo{editor.bodyName(body), defaultBodyColour, false, std::nullopt};
    }
    editor.updateProject([&](Project& project) {
        // An existing entry is left as it is by try_emplace, and start is used only for a new one;
        // either way just the filament is then set, or cleared by an empty value.
        auto [entry, added] = project.bodies.try_emplace(body, start);
        entry->second.filament = filament;
    });
}

} // namespace Quarvel
