#pragma once
// A split along the curves of a sketch on the ground, seen from above, whose lock layout is set by
// hand, with the feature commands answering the hooks.
#include "app/commands/CommandHooks.h"
#include "app/features/FeatureHooks.h"
#include "app/tests/ViewSetup.h"

namespace Quarvel::Fixtures {

struct SplitView {
    UUID sketch;
    /// (-20, 0) to (0, 0) and on to (20, 0): one chain along x.
    UUID left, right;
    /// A line of its own from (-20, 30) to (20, 30).
    UUID apart;
    UUID body = UUID::random();
    TolvaCore::Project project;
    TopView view;

    explicit SplitView(TolvaCore::Split::Lock lock = TolvaCore::Split::Lock::jigsaw)
        : project(makeProject()), view(project) {
        installFeatureHooks(commandHooks());
        auto split = TolvaCore::Split::make(body, std::nullopt);
        split.mode = TolvaCore::Split::Mode::curves;
        split.curves = TolvaCore::CurveRef{sketch, {left, right}};
        split.lock = lock;
        Command command = commandOf(Command::Kind::split, split);
        command.activeField = Command::Field::path;
        view.open(std::move(command));
    }

    Editor& editor() { return *view.editor; }
    const TolvaCore::Split& split() { return draftRecord<TolvaCore::Split>(view.editor); }
    /// Shows `layout` as the last regeneration's preview of the draft.
    void show(const TolvaCore::SplitLayout& layout) {
        TolvaCore::RegenResult result = editor().result;
        result.splitLayouts[editor().command.get()->draft->id] = layout;
        editor().result = result;
    }
    TolvaKernel::Vec2 at(TolvaKernel::Vec3 p) { return *editor().camera->project(p, editor().viewSize); }
    /// Model millimetres per view point on the ground.
    double mm() { return editor().viewScale(); }

private:
    TolvaCore::Project makeProject() {
        auto a = line({-20, 0}, {0, 0});
        auto b = line({0, 0}, {20, 0});
        auto c = line({-20, 30}, {20, 30});
        left = a.id;
        right = b.id;
        apart = c.id;
        TolvaCore::Project p;
        sketch = p.append(sketchOn(TolvaCore::PlaneRef::standard(TolvaCore::StandardPlane::xy), {a, b, c}));
        return p;
    }
};

/// A lock of edge `edge` at `at` with its centre and head, running along x with its tab towards -y
/// (where the lock size arrow points).
inline TolvaCore::SplitLock lockAt(int number, int edge, double at, TolvaKernel::Vec3 centre, TolvaKernel::Vec3 head) {
    TolvaCore::SplitLock lock;
    lock.number = number;
    lock.edge = edge;
    lock.at = at;
    lock.centre = centre;
    lock.along = {1, 0, 0};
    lock.into = {0, -1, 0};
    lock.head = head;
    return lock;
}

} // namespace Quarvel::Fixtures
