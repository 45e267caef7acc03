// The print check, overhang area, the renderer's overlay parameters and the printer's fit offset.
#include <cmath>

#include "app/editor/Editor.h"

namespace Quarvel {

using TolvaKernel::Vec3;

namespace {

// Overhangs on the first layer are the bed's business, not the support's.
constexpr double bedClearance = 0.05;
// A spot is looked at from above and to the side of its normal, at a distance that shows its
// surroundings.
constexpr Vec3 spotViewTilt{0.35, -0.45, 0.55};
// The tilt is about 0.79 long, so a unit normal pointing straight against it leaves a sum only
// about 0.21 long. Below this limit showSpot looks along the normal itself.
constexpr double minSpotViewTilt = 0.3;
constexpr double spotRadiiInView = 6;
constexpr double minSpotDistance = 25;
constexpr double minFitOffset = -0.5;
constexpr double maxFitOffset = 1;
// Steps per millimetre; dividing by it gives the nearest double to each step.
constexpr double fitOffsetSteps = 1000;

double radians(double degrees) { return degrees * M_PI / 180; }

Vec3 widened(TolvaKernel::Vec3f p) { return {p.x, p.y, p.z}; }

} // namespace

// Switching off also marks the task cancelled, so a result already posted to the loop is ignored
// and cannot bring the report back.
void Editor::setPrintCheck(bool on) {
    printCheck = on;
    if (on) {
        startPrintCheck();
    } else {
        if (printTask_) printTask_->cancelled = true;
        printTask_.reset();
        printReport = std::nullopt;
        printChecking = false;
    }
    bumpSceneRevision();
}

// Also called whenever a regeneration's results are applied, hence the test of the switch first.
// Each start cancels the check before it, so at most one task can still deliver.
void Editor::startPrintCheck() {
    if (!printCheck) return;
    if (printTask_) printTask_->cancelled = true;
    std::vector<TolvaCore::PrintCheck::CheckedBody> bodies;
    std::map<UUID, TolvaKernel::ShapeRef> shapes;
    for (const auto& body : visibleBodies()) {
        if (body.mesh) bodies.push_back({body.id, *body.mesh});
        shapes[body.id] = body.shape;
    }
    printChecking = true;
    auto task = printTask_ = std::make_shared<PrintTask>();
    // The run keeps references to the analyzer and the loop, so both must outlive it; the editor
    // need not.
    PrintAnalyzer& analyzer = host_.print;
    HostLoop& loop = host_.loop;
    // The check holds the editor weakly: closing the window does not wait for it.
    analyzer.run([editor = weak_from_this(), task, &analyzer, &loop, bodies = std::move(bodies),
                  shapes = std::move(shapes), settings = printSettings_.get()] {
        std::optional<TolvaCore::PrintReport> report;
        std::string failure;
        try {
            report = analyzer.analyze(bodies, shapes, settings, printCheckSamples);
        } catch (const std::exception& e) {
            failure = e.what();
        } catch (...) {
            failure = "an unknown error";
        }
        loop.post([editor, task, report = std::move(report), failure] {
            const auto self = editor.lock();
            // A newer check may have replaced this task. Without this test an old report would
            // overwrite the state and reset the newer task.
            if (!self || task->cancelled) return;
            self->printTask_.reset();
            self->printChecking = false;
            if (report) {
                self->printReport = *report;
            } else {
                self->message = "The print check failed: " + failure;
            }
            self->bumpSceneRevision();
        });
    });
}

void Editor::showSpot(const TolvaCore::PrintSpot& spot) {
    Vec3 d = spot.normal + spotViewTilt;
    if (TolvaKernel::length(d) < minSpotViewTilt) d = spot.normal;
    Camera target = camera;
    target.target = spot.centre;
    // A spot of radius 10 is seen from 60, one of radius 2 from 25 rather than 12.
    target.distance = std::max(spotRadiiInView * spot.radius, minSpotDistance);
    target.rotation = Camera::rotationLookingFrom(TolvaKernel::normalize(d));
    animateCamera(target, cameraMoveDuration);
}

// Zero when no visible body has a shape. Hiding the lowest body can raise the bed height.
double Editor::bedHeight() const {
    std::optional<double> lowest;
    for (const auto& body : visibleBodies())
        if (body.shape) lowest = std::fmin(lowest.value_or(INFINITY), body.shape->bounds().min.z);
    return lowest.value_or(0);
}

double Editor::overhangArea(const TolvaCore::BodyResult& body) const {
    // The z of a unit normal is minus the sine of the face's downward lean from the vertical. A
    // limit of 45 degrees gives -0.707, so a face leaning 60 degrees (-0.866) counts and one
    // leaning 30 (-0.5) does not.
    const double limit = -std::sin(radians(overhangLimit));
    const double floor = bedHeight() + bedClearance;
    if (!body.mesh) return 0;
    const auto& mesh = *body.mesh;
    double area = 0;
    for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
        const Vec3 a = widened(mesh.positions[mesh.indices[i]]);
        const Vec3 b = widened(mesh.positions[mesh.indices[i + 1]]);
        const Vec3 c = widened(mesh.positions[mesh.indices[i + 2]]);
        const Vec3 n = cross(b - a, c - a);
        const double length = TolvaKernel::length(n);
        // The cross product's length is twice the triangle's area. Zero-length ones are skipped
        // before the division, and a triangle with even one corner at the bed is left out whole.
        if (length > 0 && n.z / length < limit && std::min({a.z, b.z, c.z}) > floor) area += length / 2;
    }
    return area;
}

void Editor::toggleLayers() {
    showLayers = !showLayers;
    bumpSceneRevision();
}

std::array<float, 4> Editor::overhangFaces() const {
    // The first value is the switch: all zeros mean off, 1 means the rest applies. layerLines uses
    // the same form.
    if (!showOverhangs) return {};
    return {1, float(-std::sin(radians(overhangLimit))), float(bedHeight()), 0};
}

std::array<float, 4> Editor::layerLines() const {
    const double layer = printSettings_->layer;
    // Written as a negated comparison so that a NaN layer height also turns the lines off.
    if (!showLayers || !(layer > 0)) return {};
    const Camera& c = camera;
    // The height seen at the target's distance divided by the view's height: 100 units over 500
    // points make 0.2 units a point. The floor of 1 avoids dividing by zero before the view has a
    // size.
    const double pointSize = c.distance * 2 * std::tan(c.fieldOfView / 2) / std::max(viewSize->height, 1.0);
    return {1, float(layer), float(bedHeight()), float(pointSize)};
}

std::array<float, 4> Editor::sectionPlane() const {
    const auto& s = section.get();
    if (!s) return {};
    const Vec3 n = TolvaCore::plane(s->plane).normal;
    const Vec3 m = s->normal();
    // The plane passes through n * offset, and its constant is measured along m. Where m is
    // opposite to n, an offset of 5 gives -5.
    return {float(m.x), float(m.y), float(m.z), float(dot(m, n * s->offset))};
}

void Editor::setFitOffset(double offset) {
    // NaN fails the comparison and becomes the minimum, so what is stored is finite. Otherwise
    // 0.1234 becomes 0.123 and 3 becomes 1.
    const double stored = !(offset > minFitOffset)
                              ? minFitOffset
                              : std::round(std::min(offset, maxFitOffset) * fitOffsetSteps) / fitOffsetSteps;
    host_.settings.set(std::string(fitOffsetKeyPrefix) + printSettings_->printer, stored);
    updateProjectFit(stored);
    bumpSceneRevision();
}

} // namespace Quarvel
