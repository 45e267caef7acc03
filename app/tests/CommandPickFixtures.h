#pragma once
// A project window looking straight down from 200 mm at a 20 mm box standing at the origin (a
// 35° field of view in an 800 × 600 view: 0.2102 mm per view point at the target), for the
// command picking and click tests.
#include <cmath>

#include "app/camera/ViewProjector.h"
#include "app/commands/CommandStarts.h"
#include "app/tests/CommandFixtures.h"

namespace Quarvel::Fixtures {

/// The box's top face, as the kernel numbers the faces of a box.
inline constexpr int topFace = 5;

struct BoxView {
    CommandHarness harness;
    std::shared_ptr<Editor> editor;
    UUID box;

    /// The box (unless left out), then the given steps.
    explicit BoxView(std::vector<TolvaCore::FeatureOperation> more = {}, bool withBox = true) {
        TolvaCore::Project project;
        if (withBox)
            box = project.append(TolvaCore::Primitive{{TolvaCore::Primitive::Kind::Box{{20, 20, 20}}},
                                                      TolvaCore::PlaneRef::standard(TolvaCore::StandardPlane::xy)});
        for (auto& step : more) ids.push_back(project.append(std::move(step)));
        editor = harness.open(std::move(project));
        Camera camera;
        camera.distance = 200;
        camera.rotation = Quat::identity();
        camera.fieldOfView = 35 * M_PI / 180;
        editor->camera = camera;
        editor->viewSize = ViewSize{800, 600};
    }

    /// Opens a command and applies its regeneration.
    void open(Command command) {
        begin(*editor, std::move(command));
        harness.finishRegeneration();
    }
    /// Where a model point shows in the view.
    TolvaKernel::Vec2 view(const TolvaKernel::Vec3& p) const {
        return *ViewProjector(editor->camera, editor->viewSize)(p);
    }

    /// The ids of the steps after the box.
    std::vector<UUID> ids;
};

} // namespace Quarvel::Fixtures
