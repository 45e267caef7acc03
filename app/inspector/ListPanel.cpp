#include "app/inspector/ListPanel.h"

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QScrollArea>
#include <QStyleHints>

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <optional>
#include <utility>

namespace Quarvel {

namespace {

// Whether Tab stops at the widget, by Qt's own rule: every control, or only text and list
// controls where the platform says so.
bool stopsTab(const QWidget& widget, const QWidget& within) {
    const Qt::FocusPolicy needed =
        QGuiApplication::styleHints()->tabFocusBehavior() == Qt::TabFocusAllControls ? Qt::TabFocus : Qt::StrongFocus;
    return (widget.focusPolicy() & needed) == needed && widget.isEnabled() &&
           (&widget == &within || widget.isVisibleTo(&within));
}

// The row and the widgets in it in the order they were made, that of a chain of every row; its
// menus are windows of their own.
std::vector<QWidget*> rowWidgets(QWidget& row) {
    std::vector<QWidget*> widgets{&row};
    for (QWidget* child : row.findChildren<QWidget*>())
        if (child->window() == row.window()) widgets.push_back(child);
    return widgets;
}

std::vector<QWidget*> tabStops(QWidget& row) {
    std::vector<QWidget*> stops = rowWidgets(row);
    std::erase_if(stops, [&](const QWidget* widget) { return !stopsTab(*widget, row); });
    return stops;
}

// What a scroll area leaves around a widget Tab brings into view (QScrollArea::ensureWidgetVisible),
// so that the row after it shows too.
constexpr int tabScrollMargin = 50;

Qt::FocusReason tabReason(bool next) { return next ? Qt::TabFocusReason : Qt::BacktabFocusReason; }

} // namespace

ListPanel::ListPanel(std::shared_ptr<Editor> editor, Qt::Orientation orientation, QMargins margins, int spacing)
    : EditorPanel(std::move(editor), nullptr), orientation_(orientation), margins_(margins),
      spacing_(spacing), starts_{0}, tabEnd_(new QWidget(this)) {
    setFocusPolicy(Qt::TabFocus);
    tabEnd_->setFocusPolicy(Qt::TabFocus);
    tabEnd_->setGeometry(0, 0, 0, 0);
    tabEnd_->installEventFilter(this);
}

QSize ListPanel::sizeHint() const {
    const int along = starts_.back() - (extents_.empty() ? 0 : spacing_);
    const QSize inner = vertical() ? QSize(across_, along) : QSize(along, across_);
    return inner.grownBy(margins_);
}

QSize ListPanel::minimumSizeHint() const { return sizeHint(); }

void ListPanel::setRows(std::vector<Extent> extents, const std::function<bool(size_t)>& unchanged) {
    // A row made again under the focus hands it to the same widget of the new row: after Return in
    // a name or Space on an eye, Tab goes on from there.
    QWidget* focus = QApplication::focusWidget();
    std::optional<std::pair<size_t, size_t>> focused; // the row and the focus's place among its widgets
    for (auto it = made_.begin(); it != made_.end();)
        if (it->first >= extents.size() || !unchanged(it->first)) {
            if (focus && (it->second == focus || it->second->isAncestorOf(focus))) {
                const std::vector<QWidget*> widgets = rowWidgets(*it->second);
                focused.emplace(it->first, size_t(std::ranges::find(widgets, focus) - widgets.begin()));
            }
            delete it->second;
            it = made_.erase(it);
        } else {
            ++it;
        }
    extents_ = std::move(extents);
    starts_.assign(1, 0);
    starts_.reserve(extents_.size() + 1);
    across_ = 0;
    for (const Extent& extent : extents_) {
        starts_.push_back(starts_.back() + extent.along + spacing_);
        across_ = std::max(across_, extent.across);
    }
    updateGeometry();
    placeRows();
    if (focused && focused->first < extents_.size())
        if (QWidget* row = bringIntoView(focused->first)) {
            const std::vector<QWidget*> widgets = rowWidgets(*row);
            if (focused->second < widgets.size() && widgets[focused->second]->focusPolicy() != Qt::NoFocus)
                widgets[focused->second]->setFocus(Qt::OtherFocusReason);
        }
}

bool ListPanel::hasTabStop(QWidget& row) { return !tabStops(row).empty(); }

int ListPanel::buttonTextWidth(const QFont& font, const QString& text) {
    if (!text_ || text_->font != font) text_.emplace(font);
    const auto known = text_->widths.constFind(text);
    if (known != text_->widths.constEnd()) return *known;
    // As QToolButton::sizeHint measures it.
    const int width = text_->metrics.size(Qt::TextShowMnemonic, text).width();
    text_->widths.insert(text, width);
    return width;
}

QRect ListPanel::shownRect() const {
    const QWidget* viewport = parentWidget();
    if (!viewport) return rect();
    return rect().intersected(QRect(-pos(), viewport->size()));
}

QRect ListPanel::rowRect(size_t index) const {
    const Extent& extent = extents_[index];
    if (vertical())
        return {margins_.left(), margins_.top() + starts_[index], width() - margins_.left() - margins_.right(),
                extent.along};
    // As a box layout aligned to the vertical centre: the rows' band is as high as the tallest row
    // where there is room, and each row sits in the middle of it.
    const int band = std::min(height(), across_ + margins_.top() + margins_.bottom());
    const int room = band - margins_.top() - margins_.bottom();
    const int top = (height() - band) / 2 + margins_.top() + (room - extent.across) / 2;
    return {margins_.left() + starts_[index], top, extent.along, extent.across};
}

void ListPanel::placeRows() {
    const QRect shown = shownRect();
    const int lead = vertical() ? margins_.top() : margins_.left();
    const int from = (vertical() ? shown.top() : shown.left()) - lead;
    const int to = (vertical() ? shown.bottom() : shown.right()) + 1 - lead;
    // Rows [first, last) meet the shown part: row i spans [starts_[i], starts_[i] + along).
    const auto ends = [&](size_t i) { return starts_[i] + extents_[i].along; };
    size_t first = 0, last = 0;
    if (!shown.isEmpty() && !extents_.empty()) {
        const auto past = [&](size_t count, auto&& before) {
            size_t low = 0, high = count;
            while (low < high) {
                const size_t middle = (low + high) / 2;
                if (before(middle))
                    low = middle + 1;
                else
                    high = middle;
            }
            return low;
        };
        first = past(extents_.size(), [&](size_t i) { return ends(i) <= from; });
        last = past(extents_.size(), [&](size_t i) { return starts_[i] < to; });
    }
    const QWidget* focus = QApplication::focusWidget();
    for (auto it = made_.begin(); it != made_.end();) {
        // A row the user is typing in stays until the focus leaves it, in view or not.
        const bool inView = it->first >= first && it->first < last;
        if (!inView && !(focus && it->second->isAncestorOf(focus))) {
            delete it->second;
            it = made_.erase(it);
        } else {
            it->second->setGeometry(rowRect(it->first));
            ++it;
        }
    }
    bool added = false;
    for (size_t i = first; i < last; ++i) {
        if (made_.contains(i)) continue;
        QWidget* row = makeRow(i);
        made_[i] = row;
        row->setGeometry(rowRect(i));
        row->show();
        added = true;
    }
    // The panel's children follow the list's order, as the rows of a layout would (what reads
    // them, the accessibility tree for one, reads them in that order); raising one moves it last.
    if (added) {
        for (const auto& [index, row] : made_) row->raise();
        chainRows();
    }
}

void ListPanel::chainRows() {
    QWidget* previous = this;
    for (const auto& [index, row] : made_)
        for (QWidget* widget : rowWidgets(*row))
            if (widget->focusPolicy() != Qt::NoFocus) {
                QWidget::setTabOrder(previous, widget);
                previous = widget;
            }
    QWidget::setTabOrder(previous, tabEnd_);
}

QWidget* ListPanel::bringIntoView(size_t index) {
    // The panel is the widget of a scroll area; scrolling moves it, which makes the rows come in.
    auto* area = qobject_cast<QScrollArea*>(parentWidget() ? parentWidget()->parentWidget() : nullptr);
    const QRect row = rowRect(index);
    if (area && !shownRect().contains(row))
        area->ensureVisible(row.center().x(), row.center().y(), row.width() / 2 + tabScrollMargin,
                            row.height() / 2 + tabScrollMargin);
    const auto made = made_.find(index);
    return made == made_.end() ? nullptr : made->second;
}

void ListPanel::focusRows(std::ptrdiff_t index, bool next) {
    const std::ptrdiff_t step = next ? 1 : -1;
    for (std::ptrdiff_t i = index; i >= 0 && i < std::ptrdiff_t(extents_.size()); i += step) {
        if (!extents_[size_t(i)].tabStop) continue;
        QWidget* row = bringIntoView(size_t(i));
        if (!row) continue;
        const std::vector<QWidget*> stops = tabStops(*row);
        if (stops.empty()) continue;
        (next ? stops.front() : stops.back())->setFocus(tabReason(next));
        return;
    }
    // Past the rows: the window's stop after the panel (before it going back), as if the rows'
    // widgets were not in its chain.
    QWidget* outside = nullptr;
    for (QWidget* widget = nextInFocusChain(); widget != this; widget = widget->nextInFocusChain()) {
        if (isAncestorOf(widget) || !stopsTab(*widget, *window())) continue;
        outside = widget;
        if (next) break;
    }
    if (outside) outside->setFocus(tabReason(next));
}

bool ListPanel::focusNextPrevChild(bool next) {
    QWidget* focus = QApplication::focusWidget();
    const auto held = std::ranges::find_if(
        made_, [&](const auto& made) { return focus && (made.second == focus || made.second->isAncestorOf(focus)); });
    if (held == made_.end()) return EditorPanel::focusNextPrevChild(next);
    const auto [index, row] = *held;
    // The stop after the focus in its own row (before it going back), else in the rows after it.
    std::vector<QWidget*> widgets = rowWidgets(*row);
    if (!next) std::ranges::reverse(widgets);
    const auto stop = std::find_if(std::ranges::find(widgets, focus) + 1, widgets.end(),
                                   [&](const QWidget* widget) { return stopsTab(*widget, *row); });
    if (stop == widgets.end()) {
        focusRows(std::ptrdiff_t(index) + (next ? 1 : -1), next);
        return true;
    }
    // Scrolled before the focus moves: the row the focus leaves stays while it holds the focus,
    // whose key press is still being handled, and would go at a scroll after.
    bringIntoView(index);
    (*stop)->setFocus(tabReason(next));
    return true;
}

void ListPanel::focusInEvent(QFocusEvent* event) {
    EditorPanel::focusInEvent(event);
    enter(event->reason());
}

void ListPanel::enter(Qt::FocusReason reason) {
    if (reason == Qt::TabFocusReason) focusRows(0, true);
    if (reason == Qt::BacktabFocusReason) focusRows(std::ptrdiff_t(extents_.size()) - 1, false);
}

void ListPanel::resizeEvent(QResizeEvent* event) {
    EditorPanel::resizeEvent(event);
    placeRows();
}

void ListPanel::moveEvent(QMoveEvent* event) {
    EditorPanel::moveEvent(event);
    placeRows();
}

bool ListPanel::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::ParentChange:
        if (watchedViewport_) watchedViewport_->removeEventFilter(this);
        watchedViewport_ = parentWidget();
        if (watchedViewport_) watchedViewport_->installEventFilter(this);
        break;
    case QEvent::Show: placeRows(); break;
    // The extents follow the font and the style.
    case QEvent::FontChange:
    case QEvent::StyleChange: scheduleRebuild(); break;
    default: break;
    }
    return EditorPanel::event(event);
}

bool ListPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == watchedViewport_ && event->type() == QEvent::Resize) placeRows();
    if (watched == tabEnd_ && event->type() == QEvent::FocusIn) enter(static_cast<QFocusEvent*>(event)->reason());
    return EditorPanel::eventFilter(watched, event);
}

} // namespace Quarvel
