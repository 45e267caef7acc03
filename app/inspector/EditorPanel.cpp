/*
 * Joins change requests into one queued rebuild and puts that rebuild off while a modified line
 * edit inside the panel has the focus.
 */
#include "app/inspector/EditorPanel.h"

#include <QApplication>
#include <QLayout>
#include <QLineEdit>
#include <QTimer>

namespace Quarvel {

EditorPanel::EditorPanel(std::shared_ptr<Editor> editor, QWidget* parent)
    : QWidget(parent), editor_(std::move(editor)) {
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget*) {
        // Only a rebuild that was put off is asked for again; rebuildNow then repeats the typing
        // check.
        if (deferred_ && old && isAncestorOf(old)) scheduleRebuild();
    });
}

EditorPanel::~EditorPanel() {
    for (const auto& unwatch : unwatch_) unwatch();
}

void EditorPanel::scheduleRebuild() {
    if (pending_) return;
    pending_ = true;
    QMetaObject::invokeMethod(
        this, [this] { rebuildNow(); }, Qt::QueuedConnection);
}

void EditorPanel::rebuildNow() {
    pending_ = false;
    const auto* typing = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    deferred_ = typing && typing->isModified() && isAncestorOf(typing);
    if (!deferred_) rebuild();
}

void EditorPanel::clearLayout() {
    while (QLayoutItem* item = layout()->takeAt(0)) {
        // Deleting a layout item leaves its widget alive, so the widget goes first.
        delete item->widget();
        delete item;
    }
}

} // namespace Quarvel
