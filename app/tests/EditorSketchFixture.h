#pragma once
// An editor with one empty sketch on the xy plane open for editing, seen from straight above:
// target at the origin, distance 200, 35° field of view, an 800 × 600 view (0.2102 mm per point).
#include "app/tests/EditorFixtures.h"

namespace Quarvel::Fixtures {

struct SketchEditor {
    Harness harness;
    std::shared_ptr<Editor> editor;
    UUID sketch;
    int edits = 0;

    explicit SketchEditor(TolvaCore::Sketch start = {}) {
        TolvaCore::Project project;
        sketch = project.append(std::move(start));
        editor = harness.make(project);
        editor->onChange = [this](const TolvaCore::Project&, MergeKey) { ++edits; };
        TolvaCore::RegenResult result;
        result.sketchPlanes[sketch] = TolvaKernel::Plane::xy();
        editor->result = result;
        editor->mode = EditorMode::sketch(sketch);
        Camera camera;
        camera.distance = 200;
        camera.rotation = Quat::identity();
        editor->camera = camera;
    }

    const std::vector<TolvaCore::SketchEntity>& entities() const {
        return (*editor->project)[sketch]->operation.get<TolvaCore::Sketch>().entities;
    }
    /// The view point of a sketch point.
    TolvaKernel::Vec2 view(TolvaKernel::Vec2 p) const {
        return *editor->camera->project({p.x, p.y, 0}, editor->viewSize);
    }
    void tap(std::initializer_list<TolvaKernel::Vec2> points) {
        for (const auto p : points) editor->sketchTap(p);
    }
};

} // namespace Quarvel::Fixtures
