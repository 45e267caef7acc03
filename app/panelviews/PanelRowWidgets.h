#pragma once
// One widget per kind of panel row, updated in place from each new row value.
#include <QColor>
#include <QWidget>

#include <functional>

#include "app/panels/PanelRows.h"

class QLabel;

namespace Quarvel {

/// The panel's colours: warnings, failures and the unpicked pill are orange or red whatever the
/// palette; the accent is the palette's highlight.
namespace PanelColors {
inline const QColor warning{255, 149, 0};
inline const QColor failure{255, 59, 48};
/// Text of captions, titles of inactive rows and units.
QColor secondary(const QWidget& widget);
} // namespace PanelColors

/// Rows keep their content this far from their sides: the frame of an input that a click makes
/// active is drawn around it, outside the column the rest of the panel lines up on.
inline constexpr int rowInset = 8;

class PanelRowWidget : public QWidget {
public:
    using QWidget::QWidget;
    /// Shows the row; false when it is of another kind than this widget's, which must then be
    /// replaced.
    virtual bool showRow(const PanelRow& row) = 0;
    /// A group's header is open: the rows of its group are shown. Other rows are always open.
    virtual bool isOpen() const { return true; }
    /// Called when the user opens or closes a group's header.
    std::function<void()> openChanged;
};

/// A new widget for the row, already showing it.
PanelRowWidget* makeRowWidget(const PanelRow& row, QWidget* parent);

/// A label with a named symbol before a wrapping text, in one colour: warnings and failures.
QWidget* symbolLabel(const std::string& symbol, const std::string& text, const QColor& color, QWidget* parent);

} // namespace Quarvel
