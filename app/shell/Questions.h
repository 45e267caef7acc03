#pragma once
// A question asked before work is lost, written over or thrown away: Cancel is its default, so
// that a key pressed in haste loses nothing.
#include <QString>

class QWidget;

namespace Quarvel {

/// Asks `text` under `title` over `parent`, offering `action` and Cancel; true for `action`.
bool confirmedBeforeLoss(QWidget* parent, const QString& title, const QString& text, const QString& action);

} // namespace Quarvel
