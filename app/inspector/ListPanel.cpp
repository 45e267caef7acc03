#include "app/inspector/ListPanel.h"

#include <QApplication>
#include <QEvent>

#include <algorithm>

namespace Quarvel {

ListPanel::ListPanel(std::shared_ptr<Editor> editor, Qt::Orientation orientation, QMargins margins, int spacing)
    : EditorPanel(std::move(editor), nullptr), orientation_(orientation), margins_(margins),
      spacing_(spacing), starts_{0} {}

QSize ListPanel::sizeHint() const {
    const int along = starts_.back() - (extents_.empty() ? 0 : spacing_);
    const QSize inner = vertical() ? QSize(across_, along) : QSize(along, across_);
    return inner.grownBy(margins_);
}

QSize ListPanel::minimumSizeHint() const { return sizeHint(); }

void ListPanel::setRows(std::vector<Extent> extents, const std::function<bool(size_t)>& unchanged) {
    for (auto it = made_.begin(); it != made_.end();)
        if (it->first >= extents.size() || !unchanged(it->first)) {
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
}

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
    if (added)
        for (const auto& [index, row] : made_) row->raise();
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
    return EditorPanel::eventFilter(watched, event);
}

} // namespace Quarvel
