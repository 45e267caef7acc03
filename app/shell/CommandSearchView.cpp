/*
 * Shows a search field over a ranked list of tools and runs the one chosen. A change of text
 * resets the highlight and makes showResults rebuild the list, keeping shown_ and rowWidgets_
 * parallel, so one index serves for both. The arrow and Return keys are caught on their way to the
 * field, which keeps the focus throughout, and they or a click on a row end in choose, which
 * closes the dialog before running the tool.
 */
#include "app/shell/CommandSearchView.h"

#include <QAbstractButton>
#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>

#include "app/editor/Editor.h"
#include "app/icons/Symbol.h"
#include "app/icons/ToolIcons.h"
#include "app/shell/RibbonButton.h"

namespace Quarvel {

namespace {

// Sizes are in pixels. ResultRow uses the same listPadding as the list's margins, so its width
// hint fits inside the palette.
constexpr int fieldPadding = 12, listPadding = 6, rowPaddingX = 12, rowPaddingY = 6;
constexpr int glyphSide = 20, symbolSide = 16, titleGap = 8;
constexpr int fieldPixels = 17, shortcutPixels = 12;
constexpr double highlightRadius = 6, highlightAlpha = 0.2, secondaryAlpha = 0.55;

QColor secondary(const QPalette& palette) {
    QColor c = palette.color(QPalette::WindowText);
    c.setAlphaF(secondaryAlpha);
    return c;
}

/// One result: the glyph and title, the key chord at the right; highlighted or clear, no hover.
class ResultRow final : public QAbstractButton {
public:
    ResultRow(const ToolCommand& command, bool highlighted, QWidget* parent)
        : QAbstractButton(parent), glyph_(command.glyph), title_(QString::fromStdString(command.title)),
          highlighted_(highlighted) {
        if (command.shortcut) keys_ = nativeKeys(*command.shortcut);
        setAccessibleName(title_);
        // A click must not take the keyboard from the field, where the event filter listens for
        // the arrow and Return keys.
        setFocusPolicy(Qt::NoFocus);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        keyFont_ = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        keyFont_.setPixelSize(shortcutPixels);
    }
    void setHighlighted(bool on) {
        highlighted_ = on;
        update();
    }
    // The taller of glyph and text sets the height: with a 16-pixel font the glyph's 20 wins, and
    // the padding above and below makes it 32.
    QSize sizeHint() const override {
        return {CommandSearchView::paletteWidth - 2 * listPadding,
                std::max(glyphSide, fontMetrics().height()) + 2 * rowPaddingY};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (highlighted_) {
            QColor accent = palette().color(QPalette::Highlight);
            accent.setAlphaF(highlightAlpha);
            p.setPen(Qt::NoPen);
            p.setBrush(accent);
            p.drawRoundedRect(QRectF(rect()), highlightRadius, highlightRadius);
        }
        const QColor text = palette().color(QPalette::WindowText);
        paintRibbonIcon(p, glyph_, QRectF(rowPaddingX, (height() - glyphSide) / 2.0, glyphSide, glyphSide), text);
        // The right edge of the free space. The key chord is drawn first and moves it left by its
        // own width plus the gap, so the title is laid out in what remains.
        int right = width() - rowPaddingX;
        if (!keys_.isEmpty()) {
            p.setFont(keyFont_);
            p.setPen(secondary(palette()));
            const int keyWidth = QFontMetrics(keyFont_).horizontalAdvance(keys_);
            p.drawText(QRect(right - keyWidth, 0, keyWidth, height()), Qt::AlignVCenter | Qt::AlignRight, keys_);
            right -= keyWidth + titleGap;
        }
        p.setFont(font());
        p.setPen(text);
        // 12 of padding, 20 of glyph and 8 of gap start the title at 40 in each row, with or
        // without a chord.
        const int left = rowPaddingX + glyphSide + titleGap;
        p.drawText(QRect(left, 0, right - left, height()), Qt::AlignVCenter | Qt::AlignLeft, title_);
    }

private:
    ToolGlyph glyph_;
    QString title_, keys_;
    QFont keyFont_;
    bool highlighted_;
};

} // namespace

CommandSearchView::CommandSearchView(std::shared_ptr<Editor> editor, QWidget* window)
    : QDialog(window), editor_(std::move(editor)) {
    setObjectName(QStringLiteral("CommandSearch"));
    setWindowTitle(tr("Find a Tool"));
    setWindowModality(Qt::WindowModal);
    setFixedWidth(paletteWidth);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    auto* search = new QHBoxLayout;
    search->setContentsMargins(fieldPadding, fieldPadding, fieldPadding, fieldPadding);
    auto* glass = new QLabel(this);
    glass->setPixmap(symbolIcon("magnifyingglass").pixmap(symbolSide, symbolSide, QIcon::Disabled));
    search->addWidget(glass);
    field_ = new QLineEdit(this);
    field_->setPlaceholderText(tr("Search tools"));
    field_->setFrame(false);
    field_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    QFont big = field_->font();
    big.setPixelSize(fieldPixels);
    field_->setFont(big);
    // The filter sees the keys before the field does, so the list can be steered while typing.
    field_->installEventFilter(this);
    search->addWidget(field_, 1);
    stack->addLayout(search);

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    stack->addWidget(line);

    list_ = new QScrollArea(this);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setWidgetResizable(true);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setMaximumHeight(maxListHeight);
    stack->addWidget(list_);

    connect(field_, &QLineEdit::textChanged, this, [this] {
        // The highlight goes back to the top before the rebuild, because showResults reads it to
        // mark a row; an old index could lie past the end of a shorter list.
        highlighted_ = 0;
        showResults();
    });
    // Fills the list for the empty field, since no change of text has been signalled yet.
    showResults();
}

void CommandSearchView::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Typing goes straight into the field.
    field_->setFocus();
}

void CommandSearchView::showResults() {
    shown_ = rankTools(ToolCommand::catalogue(*editor_), field_->text().toStdString());
    // These pointers lead into the old rows, which setWidget deletes below, so they are dropped
    // first.
    rowWidgets_.clear();
    empty_ = nullptr;
    rows_ = new QWidget;
    auto* column = new QVBoxLayout(rows_);
    column->setContentsMargins(listPadding, listPadding, listPadding, listPadding);
    column->setSpacing(0);
    if (shown_.empty()) {
        empty_ = new QLabel(QStringLiteral("No tool matches “%1”.").arg(field_->text()), rows_);
        empty_->setForegroundRole(QPalette::PlaceholderText);
        empty_->setContentsMargins(fieldPadding, fieldPadding, fieldPadding, fieldPadding);
        empty_->setAlignment(Qt::AlignCenter);
        column->addWidget(empty_);
    }
    for (size_t i = 0; i < shown_.size(); ++i) {
        auto* row = new ResultRow(shown_[i], static_cast<int>(i) == highlighted_, rows_);
        // The index stays right for the life of the row, because rows and shown_ are replaced
        // together.
        connect(row, &QAbstractButton::clicked, this, [this, i] { choose(static_cast<int>(i), true); });
        column->addWidget(row);
        rowWidgets_.push_back(row);
    }
    column->addStretch(1);
    list_->setWidget(rows_); // deletes the rows shown before
    // The list is as tall as its rows up to the maximum and scrolls beyond it. The dialog is
    // resized after this, so that it shrinks and grows with the results.
    list_->setFixedHeight(std::min(maxListHeight, rows_->sizeHint().height()));
    adjustSize();
}

void CommandSearchView::moveHighlight(int step) {
    // The highlight stops at both ends instead of wrapping. With five rows, a step down from index
    // 4 stays at 4; with no rows the last index is taken as 0, and the check below returns before
    // a row is touched.
    const int last = std::max(static_cast<int>(shown_.size()) - 1, 0);
    const int next = std::clamp(highlighted_ + step, 0, last);
    if (next == highlighted_ || rowWidgets_.empty()) return;
    // The cast holds because showResults puts nothing but ResultRow objects into this list.
    static_cast<ResultRow*>(rowWidgets_[highlighted_])->setHighlighted(false);
    highlighted_ = next;
    static_cast<ResultRow*>(rowWidgets_[highlighted_])->setHighlighted(true);
    // Scrolls just enough to show the row when the highlight leaves the visible part.
    list_->ensureWidgetVisible(rowWidgets_[highlighted_], 0, 0);
}

// A click passes true to stop a running camera animation first, while Return leaves it running. An
// index outside the results does nothing, which covers Return on an empty list.
void CommandSearchView::choose(int index, bool cancelCamera) {
    if (index < 0 || index >= static_cast<int>(shown_.size())) return;
    if (cancelCamera) editor_->cancelCameraAnimation();
    // The command is copied and the dialog closed before it runs, so the tool does not start
    // beneath a modal window and does not depend on the list shown.
    const ToolCommand chosen = shown_[index];
    accept();
    chosen.run(*editor_);
}

bool CommandSearchView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == field_ && event->type() == QEvent::KeyPress) {
        switch (static_cast<QKeyEvent*>(event)->key()) {
        // Returning true ends the key here: neither the field nor the dialog's own handling of
        // Return sees it. Other keys fall through and edit the text as usual.
        case Qt::Key_Down: moveHighlight(1); return true;
        case Qt::Key_Up: moveHighlight(-1); return true;
        case Qt::Key_Return:
        case Qt::Key_Enter: choose(highlighted_, false); return true;
        default: break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

QStringList CommandSearchView::results() const {
    QStringList titles;
    for (const ToolCommand& c : shown_) titles.push_back(QString::fromStdString(c.title));
    return titles;
}

// Null for an index outside the rows. The widget lasts until the next rebuild, so it should not be
// held across a change of text.
QWidget* CommandSearchView::row(int index) const {
    return index >= 0 && index < static_cast<int>(rowWidgets_.size()) ? rowWidgets_[index] : nullptr;
}

// The label exists only while nothing matches, so an empty string means that there are results.
QString CommandSearchView::emptyText() const { return empty_ ? empty_->text() : QString(); }

} // namespace Quarvel
