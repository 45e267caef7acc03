#pragma once
// Pieces the inspector and the fit panel build their forms from: captions in the secondary
// style, and labels with a named symbol in the colour of a warning or failure.
#include <QColor>
#include <QString>

#include <optional>
#include <string>

class QLabel;
class QWidget;

namespace Quarvel {

namespace FormColors {
inline const QColor warning{255, 149, 0};
inline const QColor failure{255, 59, 48};
} // namespace FormColors

/// Explanations under a control: smaller, in the secondary style, wrapping.
QLabel* captionLabel(const QString& text, QWidget* parent);
/// Text in the secondary style at the normal size.
QLabel* secondaryLabel(const QString& text, QWidget* parent);
/// A wrapping text with a named symbol before it, both in `color` (secondary when none).
QWidget* symbolLabel(const std::string& symbol, const QString& text, std::optional<QColor> color, QWidget* parent);

} // namespace Quarvel
