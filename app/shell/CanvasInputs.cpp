/*
 * Keeps the value boxes over the viewport in step with the editor. CanvasInputs subscribes to the
 * editor's fields, and a change schedules one refresh for the next turn of the event loop. That
 * refresh reuses, creates or drops the boxes by key, then refreshes the sketch row and last hands
 * it any waiting typed text. Values entered in a box go back to the editor, whose changes start
 * the same round again.
 */
#include "app/shell/CanvasInputs.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QTimer>

#include "app/commands/CanvasFields.h"
#include "app/commands/TypedValues.h"
#include "app/shell/ValueBox.h"
#include "app/viewport/CanvasLayout.h"

namespace Quarvel {

namespace {
constexpr int hudSpacing = 6;
}

SketchHUDView::SketchHUDView(Editor& editor, QWidget* viewport) : QWidget(viewport), editor_(editor) {
    setObjectName(QStringLiteral("SketchHUD"));
    setAttribute(Qt::WA_TranslucentBackground);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(hudSpacing);
    hide();
}

void SketchHUDView::refresh() {
    const std::vector<HUDField> fields = editor_.hudFields();
    const std::optional<TolvaKernel::Vec2> anchor = hudAnchor(editor_);
    if (fields.empty() || !anchor) {
        // Asked before hiding, because a hidden box loses the focus. The viewport then takes the
        // keyboard back, so keys keep reaching it.
        const bool hadKeyboard = isAncestorOf(QApplication::focusWidget());
        hide();
        if (hadKeyboard) parentWidget()->setFocus(Qt::OtherFocusReason);
        return;
    }
    // The boxes are rebuilt only when the offered fields differ. While the cursor merely moves
    // they stay, and with them the focus and what is being typed.
    if (fields != fields_) {
        for (ValueBox* box : boxes_) {
            layout()->removeWidget(box);
            box->hide();
            box->deleteLater();
        }
        boxes_.clear();
        fields_ = fields;
        for (const HUDField field : fields_) {
            auto* box = new ValueBox(this);
            box->setLive(true);
            box->onSet = [this, field](std::optional<double> value) { editor_.setHUDLock(field, value); };
            box->onReturn = [this] { editor_.acceptTypedPoint(); };
            box->onEscape = [this] { editor_.escape(); };
            layout()->addWidget(box);
            boxes_.push_back(box);
        }
    }
    for (size_t i = 0; i < fields_.size(); ++i) {
        const HUDField field = fields_[i];
        // The text is passed with its length, so it need not end in a zero byte.
        boxes_[i]->setContent(QString::fromUtf8(hudTitle(field).data(), qsizetype(hudTitle(field).size())),
                              QString::fromUtf8(hudUnit(field).data(), qsizetype(hudUnit(field).size())),
                              editor_.hudValue(field).value_or(0), editor_.hudLocks->contains(field));
    }
    // The size must be settled before the move, since the row is centred by it: a centre at x =
    // 200 and a width of 90 put the left edge at 155.
    adjustSize();
    const TolvaKernel::Vec2 centre = hudRowCentre(*anchor, fields_.size());
    move(int(std::lround(centre.x - width() / 2.0)), int(std::lround(centre.y - height() / 2.0)));
    show();
    raise();
}

void SketchHUDView::takeTypeAhead(const QString& text) {
    if (!isVisible() || boxes_.empty()) return;
    boxes_.front()->takeTypeAhead(text);
}

CanvasInputs::CanvasInputs(std::shared_ptr<Editor> editor, QWidget* viewport)
    : QObject(viewport), editor_(std::move(editor)), viewport_(viewport), hud_(new SketchHUDView(*editor_, viewport)) {
    const auto watch = [this](const auto& field) {
        const uint64_t token = field.subscribe([this] { scheduleRefresh(); });
        // The reference stays good because the field belongs to the editor, which editor_ keeps
        // alive until after the destructor has run these.
        unsubscribe_.push_back([&field, token] { field.unsubscribe(token); });
    };
    Editor& e = *editor_;
    watch(e.sceneRevision);
    watch(e.camera);
    watch(e.result);
    watch(e.command);
    watch(e.mode);
    watch(e.tool);
    watch(e.draft);
    watch(e.cursor);
    watch(e.hudLocks);
    watch(e.viewSize);
    const uint64_t token = e.hudTypeAhead.subscribe([this] {
        // Kept until the refresh, as the row may not be on screen when the character arrives.
        if (const auto& text = editor_->hudTypeAhead.get()) typeAhead_ = QString::fromStdString(*text);
        scheduleRefresh();
    });
    unsubscribe_.push_back([this, token] { editor_->hudTypeAhead.unsubscribe(token); });
}

CanvasInputs::~CanvasInputs() {
    // The subscriptions capture this, so they must end before the object does, even if others
    // still share the editor.
    for (const auto& off : unsubscribe_) off();
}

void CanvasInputs::scheduleRefresh() {
    // Boxes hand on values from inside their own key handlers; rebuilding them there would
    // delete a box under its own feet.
    if (scheduled_) return;
    scheduled_ = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the refresh, so a change made during it can schedule another. With this
        // as the timer's context, a pending call is dropped if the object is destroyed first.
        scheduled_ = false;
        refresh();
    });
}

void CanvasInputs::refresh() {
    std::map<ValueKey, ValueBox*> kept;
    for (const CanvasField& field : canvasFields(*editor_)) {
        const std::optional<ViewRect> frame = placedCanvasField(*editor_, field);
        // A label without a place gets no box, and of two labels with the same key the first wins.
        if (!frame || kept.contains(field.key)) continue;
        ValueBox* box = boxes_.contains(field.key) ? boxes_.at(field.key) : nullptr;
        if (!box) {
            box = new ValueBox(viewport_);
            const ValueKey key = field.key;
            box->onSet = [this, key](std::optional<double> value) {
                if (value) setValue(*editor_, *value, key);
            };
        }
        // A box in use leaves the old map here, so what remains after the loop is exactly the
        // boxes to delete.
        boxes_.erase(field.key);
        box->setContent(QString::fromStdString(field.title), QString::fromStdString(field.unit), field.value, false);
        const TolvaKernel::Vec2 centre = frame->origin + frame->size * 0.5;
        box->move(int(std::lround(centre.x - box->width() / 2.0)), int(std::lround(centre.y - box->height() / 2.0)));
        box->raise();
        kept[field.key] = box;
    }
    for (auto& [key, box] : boxes_) {
        box->hide();
        box->deleteLater();
    }
    boxes_ = std::move(kept);
    // The row comes first, as it ignores typed text while hidden. The text is then dropped either
    // way, so it cannot turn up in a later row.
    hud_->refresh();
    if (typeAhead_) {
        hud_->takeTypeAhead(*typeAhead_);
        typeAhead_.reset();
    }
}

ValueBox* CanvasInputs::box(ValueKey key) const {
    const auto it = boxes_.find(key);
    return it == boxes_.end() ? nullptr : it->second;
}

} // namespace Quarvel
