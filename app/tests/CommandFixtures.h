#pragma once
// An editor driven by the real command layer, and small project builders for command tests.
#include "app/commands/CommandHooks.h"
#include "app/commands/Commands.h"
#include "app/tests/EditorFixtures.h"

namespace Quarvel::Fixtures {

/// A harness whose editor runs the real commands; the hooks go back to their defaults.
struct CommandHarness : Harness {
    Commands layer;

    CommandHarness() { commandHooks() = CommandHooks::defaults(); }
    ~CommandHarness() { commandHooks() = CommandHooks::defaults(); }

    /// An editor of `project` whose first regeneration has been applied.
    std::shared_ptr<Editor> open(TolvaCore::Project project = {}) {
        auto editor = Editor::make(std::move(project), EditorHost{loop, settings, regen, print, layer, libraryBuilds});
        editor->regenerate();
        finishRegeneration();
        return editor;
    }
};

inline TolvaCore::SketchEntity line(TolvaKernel::Vec2 a, TolvaKernel::Vec2 b) {
    return TolvaCore::SketchEntity::make({TolvaCore::SketchEntity::Geometry::Line{a, b}});
}

inline TolvaCore::SketchEntity circle(TolvaKernel::Vec2 center, double radius) {
    return TolvaCore::SketchEntity::make({TolvaCore::SketchEntity::Geometry::Circle{center, radius}});
}

/// A sketch of `entities` on a standard plane.
inline TolvaCore::Sketch sketchOn(TolvaCore::PlaneRef plane, std::vector<TolvaCore::SketchEntity> entities) {
    return TolvaCore::Sketch{std::move(plane), std::move(entities)};
}

/// A draft step with a fresh id.
inline TolvaCore::Feature draftOf(TolvaCore::FeatureOperation operation, std::string name = "Draft 1") {
    return TolvaCore::Feature{UUID::random(), std::move(name), false, std::move(operation), std::nullopt};
}

inline Command commandOf(Command::Kind kind, std::optional<TolvaCore::FeatureOperation> operation = std::nullopt) {
    Command c;
    c.kind = kind;
    if (operation) c.draft = draftOf(std::move(*operation));
    return c;
}

/// A box extruded 10 mm up from a rectangle on xy.
struct Block {
    TolvaCore::Project project;
    UUID body;

    static Block make(TolvaKernel::Vec2 from, TolvaKernel::Vec2 to) {
        Block b;
        const UUID sketch = b.project.append(TolvaCore::Sketch{
            TolvaCore::PlaneRef::standard(TolvaCore::StandardPlane::xy), TolvaCore::Sketch::rectangle(from, to)});
        b.body = b.project.append(TolvaCore::Extrude{sketch, {(from + to) / 2}, {}, 10, false});
        return b;
    }
};

/// The first face of a body of the base result that faces up, or -1.
inline int upwardFace(const Editor& editor, const UUID& body) {
    const TolvaCore::BodyResult* b = editor.baseResult->body(body);
    for (int f = 0; b && f < b->shape->faceCount(); ++f)
        if (const auto p = b->shape->plane(f); p && p->normal.z > 0.5) return f;
    return -1;
}

/// The record of the open command's draft.
template <class Record>
const Record& draftRecord(const std::shared_ptr<Editor>& editor) {
    return editor->command.get()->draft->operation.get<Record>();
}

} // namespace Quarvel::Fixtures

/// The names every command test uses unqualified (`using namespace CommandTests;`).
namespace Quarvel::CommandTests {
using namespace TolvaCore;
using namespace Fixtures;
using Kind = Command::Kind;
using Field = Command::Field;
using K = ValueKey;
using TolvaKernel::Vec2;
using TolvaKernel::Vec3;
} // namespace Quarvel::CommandTests
