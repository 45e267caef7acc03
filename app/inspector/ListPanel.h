#pragma once
// A panel of rows along one axis inside a scroll area, of which only the rows in view exist as
// widgets: a timeline of 10,000 steps or a browser of 10,000 bodies makes and lays out the few
// dozen rows the user sees, not one widget per row. The panel places its rows itself as a box
// layout would (margins, spacing, rows at their size along the axis; across it a vertical list's
// rows fill the width and a horizontal one's are centred) from the extents the subclass gives
// for every row, and makes a row's widget when it scrolls into view. A rebuild keeps the widget
// of every row the subclass says is unchanged.
#include <QFontMetrics>
#include <QHash>
#include <QMargins>

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "app/inspector/EditorPanel.h"

namespace Quarvel {

class ListPanel : public EditorPanel {
    Q_OBJECT
public:
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    ListPanel(std::shared_ptr<Editor> editor, Qt::Orientation orientation, QMargins margins, int spacing);

    struct Extent {
        /// The row's size along the axis.
        int along = 0;
        /// Its size across the axis: a horizontal list's row height; a vertical list's rows fill
        /// its width, and this is their least width.
        int across = 0;
    };
    /// Takes the list anew: one extent per row. `unchanged(i)` says that row i shows what row i
    /// of the list before did, so that its widget stays; every other row is made afresh.
    void setRows(std::vector<Extent> extents, const std::function<bool(size_t)>& unchanged);
    /// A new widget of the row, a child of the panel.
    virtual QWidget* makeRow(size_t index) = 0;
    /// The width a tool button in `font` gives `text`, cached by text while the font stays: a
    /// rebuild meets the same names again.
    int buttonTextWidth(const QFont& font, const QString& text);

    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool vertical() const { return orientation_ == Qt::Vertical; }
    /// The part of the panel inside the scroll area's viewport, in the panel's coordinates.
    QRect shownRect() const;
    /// Makes the rows that came into view, deletes those that left it and places the others.
    void placeRows();
    QRect rowRect(size_t index) const;

    Qt::Orientation orientation_;
    QMargins margins_;
    int spacing_;
    std::vector<Extent> extents_;
    /// Where each row starts along the axis, past the leading margin; one more for the end.
    std::vector<int> starts_;
    int across_ = 0;
    std::map<size_t, QWidget*> made_;
    QWidget* watchedViewport_ = nullptr;
    struct TextMetrics {
        explicit TextMetrics(const QFont& font) : font(font), metrics(font) {}
        QFont font;
        QFontMetrics metrics;
        QHash<QString, int> widths;
    };
    std::optional<TextMetrics> text_;
};

} // namespace Quarvel
