#pragma once
// A panel made afresh from the editor: it watches the editor fields it reads and rebuilds once
// after the changes of one turn of the event loop, never inside the handler that changed them
// (that handler may belong to a widget the rebuild replaces), and never under the user's typing:
// while the user types in one of its text fields the rebuild waits until the focus leaves it.
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

#include "app/editor/Editor.h"

namespace Quarvel {

class EditorPanel : public QWidget {
    Q_OBJECT
public:
    ~EditorPanel() override;
    Editor& editor() const { return *editor_; }
    /// Rebuilds now rather than at the next turn of the event loop.
    void rebuildNow();

protected:
    EditorPanel(std::shared_ptr<Editor> editor, QWidget* parent);
    template <class T, Announce announce>
    void watch(const Observable<T, announce>& field) {
        const uint64_t token = field.subscribe([this] { scheduleRebuild(); });
        unwatch_.push_back([&field, token] { field.unsubscribe(token); });
    }
    virtual void rebuild() = 0;
    void scheduleRebuild();
    /// Deletes the rows of the panel's layout before a rebuild adds them again.
    void clearLayout();

private:
    std::shared_ptr<Editor> editor_;
    std::vector<std::function<void()>> unwatch_;
    bool pending_ = false;
    bool deferred_ = false;
};

} // namespace Quarvel
