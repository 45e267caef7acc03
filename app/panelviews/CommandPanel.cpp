/*
 * Shows the open command as a panel floating over the viewport, and hides it when there is none. A
 * change in the editor goes through scheduleRebuild() to rebuild(), which makes a fresh PanelModel
 * and hands its parts to the header, the rows, the photo fields, the failures and the OK button;
 * place() then sets size and position. Row widgets live in rows_, with groups_ parallel to it by
 * index, so the two must change together. Input goes the other way, through the rows' closures or
 * the editor's commit and cancel, and the change that follows leads to the next rebuild.
 */
#include "app/panelviews/CommandPanel.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "app/editor/CommandLayer.h"
#include "app/editor/Editor.h"
#include "app/fieldviews/FieldViews.h"
#include "app/icons/Symbol.h"
#include "app/icons/ToolIcons.h"
#include "app/panelviews/PanelRowWidgets.h"
#include "app/panelviews/PhotoOutlineFieldsView.h"

namespace Quarvel {

namespace {

// Points.
constexpr int spacing = 10, cornerRadius = 16, iconSize = 20;
// The panel's background over the viewport: the window colour, slightly see-through.
constexpr int backgroundAlpha = 235;

} // namespace

CommandPanel::CommandPanel(std::shared_ptr<Editor> editor, const CommandLayer& commands, QWidget* viewport)
    : QWidget(viewport), editor_(std::move(editor)), commands_(commands) {
    setObjectName(QStringLiteral("CommandPanel"));
    setAccessibleName(tr("Command panel"));
    setFixedWidth(panelWidth);
    // paintEvent() draws a rounded, see-through background, so Qt must not fill the whole
    // rectangle first.
    setAutoFillBackground(false);

    auto* stack = new QVBoxLayout(this);
    // The rows reach `rowInset` past the panel's column on both sides; the rest is inset to it.
    stack->setContentsMargins(padding - rowInset, padding, padding - rowInset, padding);
    stack->setSpacing(spacing);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(rowInset, 0, rowInset, 0);
    icon_ = new QLabel(this);
    icon_->setObjectName(QStringLiteral("CommandIcon"));
    icon_->setFixedSize(iconSize, iconSize);
    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("CommandTitle"));
    QFont headline = title_->font();
    headline.setBold(true);
    headline.setPointSizeF(headline.pointSizeF() * 1.15);
    title_->setFont(headline);
    header->addWidget(icon_);
    header->addWidget(title_, 1);
    stack->addLayout(header);

    prompt_ = new QLabel(this);
    prompt_->setObjectName(QStringLiteral("CommandPrompt"));
    prompt_->setWordWrap(true);
    prompt_->setContentsMargins(rowInset, 0, rowInset, 0);
    prompt_->setStyleSheet(QStringLiteral("color: %1;").arg(PanelColors::secondary(*this).name(QColor::HexArgb)));
    stack->addWidget(prompt_);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    divider->setContentsMargins(rowInset, 0, rowInset, 0);
    stack->addWidget(divider);

    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll_->viewport()->setAutoFillBackground(false);
    auto* rowsHost = new QWidget(scroll_);
    rowsHost->setAutoFillBackground(false);
    rowsLayout_ = new QVBoxLayout(rowsHost);
    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    rowsLayout_->setSpacing(spacing);
    // Stays the last item and pushes the rows to the top: rows go in at their own index and the
    // photo fields right after them, both ahead of this stretch.
    rowsLayout_->addStretch(1);
    scroll_->setWidget(rowsHost);
    stack->addWidget(scroll_, 1);

    // Outside the scroll area, so the failures stay in view while the rows scroll.
    failuresLayout_ = new QVBoxLayout;
    failuresLayout_->setSpacing(spacing);
    failuresLayout_->setContentsMargins(rowInset, 0, rowInset, 0);
    stack->addLayout(failuresLayout_);

    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(rowInset, 0, rowInset, 0);
    cancel_ = new QPushButton(tr("Cancel"), this);
    cancel_->setAccessibleName(tr("Cancel"));
    ok_ = new QPushButton(tr("OK"), this);
    ok_->setDefault(true);
    footer->addWidget(cancel_);
    footer->addStretch(1);
    footer->addWidget(ok_);
    stack->addLayout(footer);
    connect(cancel_, &QPushButton::clicked, this, [this] { editor_->cancelCommand(); });
    connect(ok_, &QPushButton::clicked, this, [this] { editor_->commitCommand(); });

    // One callback serves all eight sources. The destructor unsubscribes by position, so an entry
    // added or moved in this list needs the same change there.
    const auto changed = [this] { scheduleRebuild(); };
    Editor& e = *editor_;
    // The bed-fillet warning also follows the layer height and the overhang limit.
    subscriptions_ = {{&e.command, e.command.subscribe(changed)},
                      {&e.result, e.result.subscribe(changed)},
                      {&e.project, e.project.subscribe(changed)},
                      {&e.printSettings(), e.printSettings().subscribe(changed)},
                      {&e.overhangLimit, e.overhangLimit.subscribe(changed)},
                      // The gear rows show the picked shaft, the output whose axle a click places
                      // and the spin.
                      {&e.selectedShaft, e.selectedShaft.subscribe(changed)},
                      {&e.gearAxleOutput, e.gearAxleOutput.subscribe(changed)},
                      {&e.gearSpin, e.gearSpin.subscribe(changed)}};
    // The panel is a child and hears nothing of the viewport's own resizing; eventFilter() picks
    // it up to keep the panel at the right edge.
    viewport->installEventFilter(this);
    rebuild();
}

// The editor is shared and may live longer than the panel, while the callbacks hold a bare `this`.
// Each index matches the order in which the constructor filled subscriptions_.
CommandPanel::~CommandPanel() {
    editor_->command.unsubscribe(subscriptions_[0].second);
    editor_->result.unsubscribe(subscriptions_[1].second);
    editor_->project.unsubscribe(subscriptions_[2].second);
    editor_->printSettings().unsubscribe(subscriptions_[3].second);
    editor_->overhangLimit.unsubscribe(subscriptions_[4].second);
    editor_->selectedShaft.unsubscribe(subscriptions_[5].second);
    editor_->gearAxleOutput.unsubscribe(subscriptions_[6].second);
    editor_->gearSpin.unsubscribe(subscriptions_[7].second);
}

void CommandPanel::scheduleRebuild() {
    if (rebuildQueued_) return;
    rebuildQueued_ = true;
    // With `this` as context, Qt drops the queued call if the panel is destroyed before it runs.
    QMetaObject::invokeMethod(
        this, [this] { rebuild(); }, Qt::QueuedConnection);
}

void CommandPanel::rebuild() {
    // Cleared before the work starts, so a change made during the rebuild queues another one
    // instead of being lost.
    rebuildQueued_ = false;
    model_ = PanelModel::make(*editor_, commands_, fieldViewRows);
    // The command is dereferenced only when there is a model, which relies on PanelModel::make()
    // giving one only while a command is open.
    const std::optional<UUID> command = model_ ? std::optional(editor_->command.get()->id) : std::nullopt;
    // Closing a command counts as a change too: the id becomes empty, differs from the last one
    // shown and the rows are dropped.
    if (command != shownCommand_) dropRows();
    shownCommand_ = command;
    if (!model_) {
        hide();
        return;
    }
    const PanelModel& m = *model_;
    const QIcon icon = std::holds_alternative<ToolGlyph>(m.icon) ? toolIcon(std::get<ToolGlyph>(m.icon))
                                                                 : symbolIcon(std::get<std::string>(m.icon));
    icon_->setPixmap(icon.pixmap(iconSize, iconSize));
    title_->setText(QString::fromStdString(m.title));
    prompt_->setVisible(m.prompt.has_value());
    prompt_->setText(m.prompt ? QString::fromStdString(*m.prompt) : QString());
    // Must come before updatePhotoFields(), which uses the new number of rows as its place in the
    // layout.
    updateRows(m.rows);
    updatePhotoFields();
    updateFailures(m.failures);
    ok_->setText(QString::fromStdString(m.okTitle));
    ok_->setAccessibleName(QString::fromStdString(m.okTitle));
    ok_->setEnabled(m.okEnabled);
    // Shown first: sizes are right only once the new rows have their style.
    show();
    raise();
    place();
}

// Matches new rows to existing widgets by key, in three passes: reuse or make a widget for each
// row, retire the widgets left over, then put the layout in the order of the model.
void CommandPanel::updateRows(const std::vector<PanelRow>& rows) {
    std::vector<std::pair<std::string, PanelRowWidget*>> kept;
    for (const PanelRow& row : rows) {
        const auto found = std::ranges::find(rows_, row.key, &std::pair<std::string, PanelRowWidget*>::first);
        PanelRowWidget* widget = found == rows_.end() ? nullptr : found->second;
        if (widget && !widget->showRow(row)) widget = nullptr; // another kind: replaced below
        if (!widget) {
            widget = makeRowWidget(row, rowsLayout_->parentWidget());
            widget->openChanged = [this] { showGroups(); };
        } else {
            // Empties the old slot, so that the loop over leftovers below does not retire a widget
            // that is still in use. A replaced widget keeps its slot and is retired there.
            found->second = nullptr;
        }
        kept.emplace_back(row.key, widget);
    }
    // From here until rows_ is replaced below, groups_ describes the new rows and rows_ the old
    // ones, so showGroups() must not run in between.
    groups_.clear();
    for (const PanelRow& row : rows) groups_.push_back(row.group);
    // Widgets of rows that are gone, or were replaced, go after the signal that led here.
    for (auto& [key, widget] : rows_)
        if (widget) {
            widget->hide();
            widget->deleteLater();
        }
    rows_ = std::move(kept);
    for (size_t i = 0; i < rows_.size(); ++i) {
        PanelRowWidget* widget = rows_[i].second;
        // When rows a, b, c lose b, its hidden widget still holds index 1 until it is deleted. So
        // a stays at 0, and c, found at 2, is taken out and put in at 1. A new widget has index -1
        // and is simply inserted.
        if (rowsLayout_->indexOf(widget) == int(i)) continue;
        rowsLayout_->removeWidget(widget);
        rowsLayout_->insertWidget(int(i), widget);
    }
    showGroups();
}

void CommandPanel::showGroups() {
    for (size_t i = 0; i < rows_.size(); ++i) {
        // A row without a group is shown, and so is one whose group has no header row among rows_.
        bool open = true;
        if (!groups_[i].empty())
            for (const auto& [key, widget] : rows_)
                if (key == groups_[i]) open = widget->isOpen();
        rows_[i].second->setVisible(open);
    }
    // While the panel is still hidden, placing is left to rebuild(), which does it after show().
    if (model_ && isVisible()) place();
}

void CommandPanel::updatePhotoFields() {
    const auto& open = editor_->command.get();
    if (!open || open->kind != Command::Kind::photoOutline || !open->photo) {
        if (photoFields_) {
            photoFields_->hide();
            photoFields_->deleteLater();
            photoFields_ = nullptr;
        }
        return;
    }
    if (photoFields_) {
        // The same widget takes the changed photo, so its fields are not made anew on every
        // rebuild.
        photoFields_->showPhoto(*open->photo);
        return;
    }
    photoFields_ = new PhotoOutlineFieldsView(*editor_, *open->photo, rowsLayout_->parentWidget());
    rowsLayout_->insertWidget(int(rows_.size()), photoFields_);
    photoFields_->show();
}

void CommandPanel::dropRows() {
    for (auto& [key, widget] : rows_) {
        widget->hide();
        widget->deleteLater();
    }
    rows_.clear();
    groups_.clear();
}

void CommandPanel::updateFailures(const std::vector<std::string>& failures) {
    // Unchanged failures keep their banners; without this they would be made again at each
    // rebuild.
    if (failures == failures_) return;
    failures_ = failures;
    // takeAt() hands over the layout item but not its widget, so both are disposed of. Every item
    // here has a widget, because only banners are added to this layout.
    while (QLayoutItem* item = failuresLayout_->takeAt(0)) {
        item->widget()->hide();
        item->widget()->deleteLater();
        delete item;
    }
    for (const std::string& failure : failures) {
        QWidget* banner = symbolLabel("xmark.octagon.fill", failure, PanelColors::failure, this);
        failuresLayout_->addWidget(banner);
        // Shown now, not when the layout gets to it: the panel takes its height from what is shown.
        banner->show();
    }
}

void CommandPanel::place() {
    const QWidget* viewport = parentWidget();
    // A viewport 800 high leaves 800 - 186 - 12 = 602 for the panel.
    const int available = std::max(0, viewport->height() - topInset - bottomInset);
    // Wrapped labels get taller as they get narrower, so the height is asked for at the width the
    // layout will have.
    const auto heightAt = [](const QLayout& layout, int width) {
        return layout.hasHeightForWidth() ? layout.totalHeightForWidth(width) : layout.totalSizeHint().height();
    };
    // The rows at their own height when they fit, else in the room there is with a scroll bar.
    const int rowsHeight = heightAt(*rowsLayout_, rowWidth + 2 * rowInset);
    // With the scroll area at zero, the layout's height is that of everything around the rows. If
    // that is 150 of 602 available, the rows get at most 452: rows of 200 are shown whole, rows of
    // 600 scroll.
    scroll_->setFixedHeight(0);
    const int frameHeight = heightAt(*layout(), panelWidth);
    scroll_->setFixedHeight(std::max(0, std::min(rowsHeight, available - frameHeight)));
    resize(panelWidth, heightAt(*layout(), panelWidth));
    // In a viewport 1000 wide the left edge is at 1000 - 300 - 12 = 688.
    move(viewport->width() - panelWidth - rightInset, topInset);
}

bool CommandPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize && model_) place();
    return QWidget::eventFilter(watched, event);
}

// Gets the keys that the focused child did not accept. Return is accepted even while OK is
// disabled, so it does not travel on to the viewport.
void CommandPanel::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (ok_->isEnabled()) ok_->click();
        return event->accept();
    case Qt::Key_Escape: cancel_->click(); return event->accept();
    default: QWidget::keyPressEvent(event);
    }
}

void CommandPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor background = palette().color(QPalette::Window);
    background.setAlpha(backgroundAlpha);
    painter.setBrush(background);
    painter.setPen(palette().color(QPalette::Mid));
    // Half a pixel inwards puts the one-pixel border on pixel centres, where it is drawn sharp and
    // not cut off at the widget's edge.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
}

} // namespace Quarvel
