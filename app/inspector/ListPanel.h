#pragma once
// A panel of rows along one axis inside a scroll area, of which only the rows in view exist as
// widgets: a timeline of 10,000 steps or a browser of 10,000 bodies makes and lays out the few
// dozen rows the user sees, not one widget per row. The panel places its rows itself as a box
// layout would (margins, spacing, rows at their size along the axis; across it a vertical list's
// rows fill the width and a horizontal one's are centred) from the extents the subclass gives
// for every row, and makes a row's widget when it scrolls into view. A rebuild keeps the widget
// of every row the subclass says is unchanged.
//
// Tab and Shift+Tab walk the rows in list order, made or not: Qt's own chain would put a row made
// late at the window's end and cannot reach rows not made, so the panel steps itself, bringing
// the next row with a tab stop into view. Around the rows the window's chain holds the panel and
// an end of its own, both tab stops that pass the focus on at once: Tab from before the list
// enters it at its first stop, Shift+Tab from past it at its last, as a list of every row would.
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
        /// Whether Tab stops in the row; the panel steps over rows without, made or not.
        bool tabStop = false;
    };
    /// Takes the list anew: one extent per row. `unchanged(i)` says that row i shows what row i
    /// of the list before did, so that its widget stays; every other row is made afresh.
    void setRows(std::vector<Extent> extents, const std::function<bool(size_t)>& unchanged);
    /// A new widget of the row, a child of the panel.
    virtual QWidget* makeRow(size_t index) = 0;
    /// The width a tool button in `font` gives `text`, cached by text while the font stays: a
    /// rebuild meets the same names again.
    int buttonTextWidth(const QFont& font, const QString& text);
    /// Whether Tab stops at the row or a widget in it, made for the purpose or shown.
    static bool hasTabStop(QWidget& row);

    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    bool vertical() const { return orientation_ == Qt::Vertical; }
    /// The part of the panel inside the scroll area's viewport, in the panel's coordinates.
    QRect shownRect() const;
    /// Makes the rows that came into view, deletes those that left it and places the others.
    void placeRows();
    QRect rowRect(size_t index) const;
    /// Scrolls the row into view, which makes it; its widget, or none if it could not be shown.
    QWidget* bringIntoView(size_t index);
    /// Puts the made rows' focusable widgets in the window's chain between the panel and its end.
    void chainRows();
    /// Gives the focus to the first stop (the last going back) of the rows from `index` on, or
    /// else to the window's stop past the list (before it going back).
    void focusRows(std::ptrdiff_t index, bool next);
    /// Passes the focus that came to the panel or its end by Tab or Shift+Tab on into the rows.
    void enter(Qt::FocusReason reason);

    Qt::Orientation orientation_;
    QMargins margins_;
    int spacing_;
    std::vector<Extent> extents_;
    /// Where each row starts along the axis, past the leading margin; one more for the end.
    std::vector<int> starts_;
    int across_ = 0;
    std::map<size_t, QWidget*> made_;
    /// The list's end in the window's tab chain.
    QWidget* tabEnd_;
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
