#pragma once
// The value boxes over the viewport: one per value label of the open command, placed where the
// command's labels go, and the sketch's heads-up row beside the cursor while a shape is drawn.
// Both are children of the viewport and follow the editor.
#include <QObject>
#include <QWidget>

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "app/editor/Editor.h"

namespace Quarvel {

class ValueBox;

/// The row of boxes of the sketch's heads-up display: typing locks a value, Return taps the
/// constrained point, Escape backs out.
class SketchHUDView final : public QWidget {
public:
    SketchHUDView(Editor& editor, QWidget* viewport);
    /// Follows the editor: shown with one box per offered field beside the anchor, else hidden.
    void refresh();
    /// A character typed in the viewport: the first box takes it over with the keyboard.
    void takeTypeAhead(const QString& text);
    const std::vector<ValueBox*>& boxes() const { return boxes_; }

private:
    Editor& editor_;
    std::vector<HUDField> fields_;
    std::vector<ValueBox*> boxes_;
};

class CanvasInputs final : public QObject {
public:
    CanvasInputs(std::shared_ptr<Editor> editor, QWidget* viewport);
    ~CanvasInputs() override;
    /// Places, fills, adds and removes the boxes for the editor as it is now.
    void refresh();
    /// The box of one label, when shown.
    ValueBox* box(ValueKey key) const;
    SketchHUDView* hud() const { return hud_; }

private:
    /// Coalesces the editor's changes into one refresh after the current event.
    void scheduleRefresh();

    std::shared_ptr<Editor> editor_;
    QWidget* viewport_;
    SketchHUDView* hud_;
    std::map<ValueKey, ValueBox*> boxes_;
    std::optional<QString> typeAhead_;
    bool scheduled_ = false;
    std::vector<std::function<void()>> unsubscribe_;
};

} // namespace Quarvel
