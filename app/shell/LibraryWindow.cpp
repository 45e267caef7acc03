/*
 * Shows the part library as a grid of cards, lets the user search, filter and remove parts, and
 * hands a picked one to the editor. What is shown follows from browser_: the search box, the group
 * rows and a removal each change it and then call refresh(), which refills the model, the empty
 * message and the rows. The card delegate reads parts straight from the model and asks for their
 * pictures while painting; a picture that arrives later causes another paint. A click on a card
 * closes the dialog before the part is placed.
 */
#include "app/shell/LibraryWindow.h"

#include <QAbstractListModel>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "app/commands/CommandHooks.h"
#include "app/icons/Symbol.h"
#include "app/scripts/ScriptFiles.h"
#include "app/shell/LibraryThumbnails.h"

namespace Quarvel {

using TolvaCore::LibraryPart;

namespace {

constexpr int inset = 20;
constexpr int spacing = 12;
constexpr int groupListWidth = 150;
constexpr int searchWidth = 200;
constexpr int cardMinWidth = 180;
// Has to hold everything CardDelegate::paint() stacks up: 24 of insets, 84 of picture and two gaps
// of 6 leave about 98 for two title lines and three summary lines. A change to one of these sizes
// needs a look at the others.
constexpr int cardHeight = 218;
constexpr int cardInset = 12;
constexpr int cardRadius = 10;
constexpr int pictureHeight = 84;
constexpr int symbolSize = 26;
constexpr int cardGap = 12;
constexpr int headerSymbol = 22;

QString qt(const std::string& text) { return QString::fromStdString(text); }

// Lightness runs from 0 to 255, so a window colour in the lower half counts as dark.
bool isDark(const QPalette& palette) { return palette.color(QPalette::Window).lightness() < 128; }

// The header's symbol, in the application palette's text colour.
QPixmap headerSymbolPicture() { return symbolIcon("books.vertical").pixmap(headerSymbol, headerSymbol); }

} // namespace

/// The parts the grid shows.
class PartListModel final : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;
    // The reset makes the view drop its indexes; references obtained from part() die here too.
    void setParts(std::vector<LibraryPart> parts) {
        beginResetModel();
        parts_ = std::move(parts);
        endResetModel();
    }
    // Returns a reference into parts_, good until the next setParts(). An invalid index has row
    // -1, which at() turns into an exception, so callers test the index first where it may be
    // invalid.
    const LibraryPart& part(const QModelIndex& index) const { return parts_.at(size_t(index.row())); }
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(parts_.size()); }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || size_t(index.row()) >= parts_.size()) return {};
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) return qt(parts_[size_t(index.row())].title);
        return {};
    }

private:
    std::vector<LibraryPart> parts_;
};

namespace {

// One card: the part's picture (its symbol until the picture comes), title and summary. Only cards
// being drawn ask for their pictures.
class CardDelegate final : public QStyledItemDelegate {
public:
    CardDelegate(PartListModel& model, LibraryThumbnails& thumbnails, QObject* parent)
        : QStyledItemDelegate(parent), model_(model), thumbnails_(thumbnails) {}

    // The index plays no part, which is what lets the grid declare uniform item sizes.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        return {std::max(cardMinWidth, option.rect.width()), cardHeight};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const LibraryPart& part = model_.part(index);
        const bool dark = isDark(option.palette);
        // The painter is shared by the cards of one paint pass, so the pen, font and render hint
        // set below are put back at the end.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRectF card = QRectF(option.rect).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath shape;
        shape.addRoundedRect(card, cardRadius, cardRadius);
        QColor fill = option.state & QStyle::State_MouseOver ? option.palette.color(QPalette::Highlight)
                                                             : option.palette.color(QPalette::PlaceholderText);
        // Replaces the alpha that came with the palette colour, so the tint is 12% under the mouse
        // and 8% otherwise.
        fill.setAlphaF(option.state & QStyle::State_MouseOver ? 0.12 : 0.08);
        painter->fillPath(shape, fill);

        const QRectF content = card.adjusted(cardInset, cardInset, -cardInset, -cardInset);
        const QRectF picture(content.left(), content.top(), content.width(), pictureHeight);
        // The order matters: load() may take the picture from the cache file, and image() then
        // finds it within this same paint. For a part whose render failed load() returns at once,
        // and the symbol stays.
        thumbnails_.load(part, dark);
        const QImage image = thumbnails_.image(part, dark);
        if (!image.isNull()) {
            // Only the ratio survives the scaling: a 320 × 200 picture in a box 163 wide and 84
            // high is drawn 134.4 × 84, centred.
            QSizeF size = QSizeF(image.size()) / 2;
            size.scale(picture.size(), Qt::KeepAspectRatio);
            const QRectF target(picture.center().x() - size.width() / 2, picture.center().y() - size.height() / 2,
                                size.width(), size.height());
            painter->drawImage(target, image);
        } else {
            const QRectF box(picture.center().x() - symbolSize / 2.0, picture.center().y() - symbolSize / 2.0,
                             symbolSize, symbolSize);
            painter->setPen(option.palette.color(QPalette::Highlight));
            drawSymbol(*painter, part.symbol, box);
        }

        QFont titleFont = option.font;
        titleFont.setBold(true);
        painter->setFont(titleFont);
        painter->setPen(option.palette.color(QPalette::Text));
        const QFontMetricsF titleMetrics(titleFont);
        const QRectF titleBox(content.left(), picture.bottom() + 6, content.width(), titleMetrics.lineSpacing() * 2);
        const QRectF titleUsed =
            painter->boundingRect(titleBox, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, qt(part.title));
        painter->drawText(titleBox, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, qt(part.title));

        QFont caption = option.font;
        caption.setPointSizeF(caption.pointSizeF() * 0.85);
        painter->setFont(caption);
        painter->setPen(option.palette.color(QPalette::PlaceholderText));
        const QFontMetricsF captionMetrics(caption);
        // The summary moves up under a short title but never starts lower than two title lines
        // allow. With a line spacing of 16, a one-line title puts it 22 below the title's top; a
        // three-line title measures 48, is held to 32 and puts it at 38.
        const double top = std::min(titleUsed.bottom(), titleBox.bottom()) + 6;
        painter->drawText(QRectF(content.left(), top, content.width(), captionMetrics.lineSpacing() * 3),
                          Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, qt(part.summary()));
        painter->restore();
    }

private:
    PartListModel& model_;
    LibraryThumbnails& thumbnails_;
};

// A grid of cards whose columns share the width, each at least `cardMinWidth` wide.
class CardGrid final : public QListView {
public:
    explicit CardGrid(QWidget* parent) : QListView(parent) {
        setViewMode(QListView::IconMode);
        setResizeMode(QListView::Adjust);
        setMovement(QListView::Static);
        setUniformItemSizes(true);
        setMouseTracking(true);
        setSelectionMode(QAbstractItemView::NoSelection);
        setFrameShape(QFrame::NoFrame);
        // A bar that came and went with the number of parts would change the viewport's width, and
        // with it the columns, during a search.
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        setSpacing(0);
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QListView::resizeEvent(event);
        const int width = viewport()->width();
        // Each column takes a card and one gap. A viewport 600 wide gives 612 / 192 = 3 columns,
        // cards of (600 - 36) / 3 = 188 and cells of 200, which fill the width. The division
        // rounds down, so a few pixels may stay free at the right.
        const int columns = std::max(1, (width + cardGap) / (cardMinWidth + cardGap));
        const int cardWidth = (width - cardGap * columns) / columns;
        setGridSize(QSize(cardWidth + cardGap, cardHeight + cardGap));
        setIconSize(QSize(cardWidth, cardHeight));
    }
};

} // namespace

// The window keeps a reference to `thumbnails`, which must outlive it, and a share of the editor,
// which pick() dereferences without a test.
LibraryWindow::LibraryWindow(std::shared_ptr<Editor> editor, LibraryThumbnails& thumbnails, QWidget* parent)
    : QDialog(parent), editor_(std::move(editor)), thumbnails_(thumbnails) {
    setObjectName(QStringLiteral("LibraryWindow"));
    setWindowTitle(tr("Part Library"));
    setFixedSize(windowWidth, windowHeight);
    // Has to come before the refresh() that ends the constructor. The folder is read here and
    // after a removal, not for each search.
    browser_.mine = userParts(userPartFolder());

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(inset, inset, inset, inset);
    column->setSpacing(spacing);

    auto* header = new QHBoxLayout;
    icon_ = new QLabel(this);
    icon_->setObjectName(QStringLiteral("LibrarySymbol"));
    auto* title = new QLabel(tr("<b>Part Library</b>"), this);
    QFont big = title->font();
    big.setPointSizeF(big.pointSizeF() * 1.3);
    title->setFont(big);
    header->addWidget(icon_);
    header->addWidget(title);
    header->addStretch(1);
    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("LibrarySearch"));
    search_->setPlaceholderText(tr("Search parts"));
    search_->setFixedWidth(searchWidth);
    // refresh() uses the model, the grid, the empty label and the group layout, which are made
    // further down, so the search text must not be changed before the constructor is done.
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
        browser_.query = text.toStdString();
        refresh();
    });
    header->addWidget(search_);
    column->addLayout(header);

    auto* intro = new QLabel(tr("Ready-made parts with values to set. They become ordinary steps, so you can change "
                                "them like anything you draw."),
                             this);
    intro->setWordWrap(true);
    intro->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(intro);

    auto* body = new QHBoxLayout;
    body->setSpacing(spacing);
    auto* groupBox = new QWidget(this);
    groupBox->setFixedWidth(groupListWidth);
    groups_ = new QVBoxLayout(groupBox);
    groups_->setContentsMargins(0, 0, 0, 0);
    groups_->setSpacing(2);
    body->addWidget(groupBox, 0, Qt::AlignTop);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    body->addWidget(line);

    auto* right = new QVBoxLayout;
    model_ = new PartListModel(this);
    cards_ = new CardGrid(this);
    cards_->setObjectName(QStringLiteral("LibraryCards"));
    cards_->setModel(model_);
    // A view does not own its delegate; the grid is given as parent so that it is deleted with it.
    cards_->setItemDelegate(new CardDelegate(*model_, thumbnails_, cards_));
    cards_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(cards_, &QListView::clicked, this, [this](const QModelIndex& index) { pick(model_->part(index)); });
    // For a scroll area this position is in viewport coordinates, so it goes to indexAt() as it is
    // and is mapped to the screen from the viewport.
    connect(cards_, &QListView::customContextMenuRequested, this, [this](const QPoint& at) {
        const QModelIndex index = cards_->indexAt(at);
        if (!index.isValid()) return;
        // A copy, because the menu runs its own event loop and remove() refills the model, either
        // of which could end a reference into it.
        const LibraryPart part = model_->part(index);
        if (part.group != LibraryPart::Group::mine) return;
        QMenu menu(this);
        menu.addAction(tr("Remove from Library"), this, [this, part] { remove(part); });
        menu.exec(cards_->viewport()->mapToGlobal(at));
    });
    right->addWidget(cards_, 1);
    empty_ = new QLabel(this);
    empty_->setObjectName(QStringLiteral("LibraryEmpty"));
    empty_->setForegroundRole(QPalette::PlaceholderText);
    empty_->setContentsMargins(30, 30, 30, 30);
    empty_->setWordWrap(true);
    right->addWidget(empty_);
    body->addLayout(right, 1);
    column->addLayout(body, 1);

    auto* footer = new QHBoxLayout;
    auto* own = new QLabel(tr("Your own: write a script with values, then Save to Library in the script panel."), this);
    own->setForegroundRole(QPalette::PlaceholderText);
    footer->addWidget(own);
    footer->addStretch(1);
    auto* cancel = new QPushButton(tr("Cancel"), this);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    footer->addWidget(cancel);
    column->addLayout(footer);

    // The key is not looked at: each visible card looks up its own picture when repainted.
    // update() only schedules the paint, which matters because load() can emit this signal from
    // inside a card's paint().
    connect(&thumbnails_, &LibraryThumbnails::imageReady, this, [this] { cards_->viewport()->update(); });
    icon_->setPixmap(headerSymbolPicture());
    refresh();
}

LibraryWindow::~LibraryWindow() = default;

// On a click `part` refers into the model, so nothing may refill the model before the hook has
// finished with it.
void LibraryWindow::pick(const LibraryPart& part) {
    accept();
    commandHooks().placeLibraryPart(*editor_, part);
}

// The user's parts are read from the folder again instead of being edited in memory, so the cards
// and the group counts follow what is found there.
void LibraryWindow::remove(const LibraryPart& part) {
    removeUserPart(userPartFolder(), part);
    browser_.mine = userParts(userPartFolder());
    refresh();
}

// Clicking the row already chosen comes here too. The click has unchecked that button, and the
// rebuild in refresh() sets its check mark again from browser_.
void LibraryWindow::chooseGroup(std::optional<LibraryPart::Group> group) {
    browser_.group = group;
    refresh();
}

void LibraryWindow::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) showAppearance();
}

// The header's symbol is a picture in the palette's text colour, so it is drawn again when the
// appearance switches, and so are the group rows; the cards ask for the pictures of the new
// appearance as they are drawn.
void LibraryWindow::showAppearance() {
    icon_->setPixmap(headerSymbolPicture());
    showGroups();
    cards_->viewport()->update();
}

// To be called after every change to browser_. The model is filled first, since the empty label's
// visibility is taken from its row count.
void LibraryWindow::refresh() {
    model_->setParts(browser_.shownParts());
    const bool none = model_->rowCount() == 0;
    empty_->setVisible(none);
    empty_->setText(qt(browser_.emptyMessage()));
    showGroups();
}

// The rows are made again rather than changed: a row's style sheet fixes its text colour when the
// row is made. The old ones go later, as they may be the button being clicked or a widget the
// application is still telling about a new palette.
void LibraryWindow::showGroups() {
    // takeAt() hands over the layout item but not its widget, so the two are deleted separately.
    // Hiding takes the old row off the screen at once; deleteLater() alone would leave it showing
    // until the event loop runs.
    while (QLayoutItem* item = groups_->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    const auto rows = browser_.groupRows();
    for (size_t i = 0; i < rows.size(); ++i) {
        const auto& row = rows[i];
        // The count is filled into its own literal before the two are joined, so a "%1" in a title
        // would stay as it is. The button gets its parent from addWidget() below.
        auto* button = new QPushButton(symbolIcon(row.symbol), qt(row.title) + QStringLiteral("\t%1").arg(row.count));
        button->setObjectName(QStringLiteral("Group ") + qt(row.title));
        button->setFlat(true);
        button->setCheckable(true);
        button->setChecked(row.selected);
        button->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 5px 8px; border-radius: 6px; }"
                                             "QPushButton:checked { background: rgba(10, 132, 255, 46); }"));
        // The group is captured by value because `row` refers into a local vector that is gone
        // when a click comes.
        connect(button, &QPushButton::clicked, this, [this, group = row.group] { chooseGroup(group); });
        groups_->addWidget(button);
        // Only the first row is set apart by a line; without rows there is no line.
        if (i == 0) {
            auto* line = new QFrame;
            line->setFrameShape(QFrame::HLine);
            line->setFrameShadow(QFrame::Sunken);
            groups_->addWidget(line);
        }
    }
    // The loop above removed the previous stretch with the rows, so each rebuild adds exactly one.
    groups_->addStretch(1);
}

} // namespace Quarvel
