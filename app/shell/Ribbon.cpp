/*
 * Builds the strip of tool widgets from the editor's state and keeps it in step with that state. A
 * change in a watched property queues a refresh, which reads the items afresh, rebuilds the
 * widgets only when their description differs, then updates the polygon and radius fields and the
 * shortcuts. Tool buttons hold an index into items_ rather than an action, so widgets and items_
 * have to stay in the same order. Edits in the fields write straight to the editor.
 */
#include "app/shell/Ribbon.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QScrollArea>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

#include "app/editor/Editor.h"
#include "app/icons/Symbol.h"
#include "app/inspector/NumberField.h"
#include "core/print/PrinterProfile.h"

namespace Quarvel {

namespace {

constexpr int stripInset = 8, itemSpacing = 2, trailingInset = 8;
constexpr int printerPixels = 10, optionPixels = 11;
constexpr int radiusRowWidth = 140;
/// The sketch fillet radii the ribbon writes, mm: what is typed, brought within 0 to this.
constexpr double maxCornerRadius = 10000;

/// Everything the widgets of a row show, so that a row equal to the one on show is not built
/// again (which would take the keyboard from a field being typed in).
std::string describe(const std::vector<RibbonItem>& items, const std::optional<RibbonTool>& trailing,
                     const Editor& editor) {
    // The radius and polygon values are left out, since refresh() puts them into the existing
    // widgets. The printer is in, because its menu's text and tick are set only while building. An
    // enabled tool `Line` that is off starts as `[Line|01|`.
    std::string text;
    const auto tool = [&](const RibbonTool& t) {
        text += "[" + t.title + "|" + std::to_string(t.on) + std::to_string(t.enabled) + "|" + t.help.value_or("") +
                "|" +
                (std::holds_alternative<ToolGlyph>(t.icon) ? std::string(toWord(std::get<ToolGlyph>(t.icon)))
                                                           : std::get<std::string>(t.icon));
        for (const RibbonVariant& v : t.variants) text += "|" + v.title;
        text += "]";
    };
    for (const RibbonItem& item : items) {
        if (item.is<RibbonTool>()) tool(item.get<RibbonTool>());
        if (item.is<RibbonItem::Divider>()) text += "/";
        if (item.is<RibbonItem::PrinterMenu>()) text += "printer:" + editor.printSettings()->printer;
        if (item.is<RibbonItem::RadiusRow>()) text += "radius";
        if (item.is<RibbonItem::PolygonOptions>()) text += "polygon";
    }
    if (trailing) tool(*trailing);
    return text;
}

QFont pixelFont(const QFont& base, int pixels) {
    QFont f = base;
    f.setPixelSize(pixels);
    return f;
}

} // namespace

Ribbon::Ribbon(std::shared_ptr<Editor> editor, ImportFile importFile, QWidget* parent)
    : QWidget(parent), editor_(std::move(editor)), importFile_(std::move(importFile)) {
    setObjectName(QStringLiteral("Ribbon"));
    setAccessibleName(QStringLiteral("Ribbon"));
    setFixedHeight(barHeight);
    setBackgroundRole(QPalette::Window);
    setAutoFillBackground(true);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    strip_ = new QScrollArea(this);
    strip_->setFrameShape(QFrame::NoFrame);
    strip_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The content keeps its own width, so it can be wider than the strip and scroll when even the
    // compact size does not fit.
    strip_->setWidgetResizable(false);
    strip_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    strip_->viewport()->setAutoFillBackground(false);
    strip_->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    // The strip is watched rather than the ribbon, because its width also changes when the
    // trailing box appears or goes.
    strip_->installEventFilter(this);
    layout->addWidget(strip_, 1);
    trailingBox_ = new QWidget(this);
    auto* trailing = new QHBoxLayout(trailingBox_);
    trailing->setContentsMargins(0, 0, trailingInset, 0);
    trailing->setSpacing(trailingInset);
    layout->addWidget(trailingBox_);

    Editor& e = *editor_;
    const auto later = [this] { scheduleRefresh(); };
    watch_.watch(e.ribbonTab, later);
    watch_.watch(e.mode, later);
    watch_.watch(e.tool, later);
    watch_.watch(e.lastTools, later);
    watch_.watch(e.polygonSides, later);
    watch_.watch(e.polygonInscribed, later);
    watch_.watch(e.cornerRadius, later);
    watch_.watch(e.scriptPanelOpen, later);
    watch_.watch(e.scriptReferenceShown, later);
    watch_.watch(e.printCheck, later);
    watch_.watch(e.fitPanelOpen, later);
    watch_.watch(e.showOverhangs, later);
    watch_.watch(e.showLayers, later);
    watch_.watch(e.showBed, later);
    watch_.watch(e.section, later);
    watch_.watch(e.printSettings(), later);
    refresh();
}

Ribbon::~Ribbon() = default;

void Ribbon::scheduleRefresh() {
    // Several properties changed by one click lead to a single refresh.
    if (refreshPending_) return;
    refreshPending_ = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before refresh(), so that a change made during the refresh queues another one
        // instead of being dropped.
        refreshPending_ = false;
        refresh();
    });
}

void Ribbon::refresh() {
    // Replaced even when nothing is rebuilt, so the buttons on show run the newest actions. Equal
    // descriptions mean the same items in the same order, which keeps the captured indices valid.
    items_ = toolButtons(*editor_, importFile_);
    trailing_ = trailingButton(*editor_);
    std::string content = describe(items_, trailing_, *editor_);
    if (content != builtFrom_) {
        builtFrom_ = std::move(content);
        rebuild();
    }
    if (sides_) {
        // Without the blocker, setValue() would emit valueChanged and write the shown number,
        // bounded to the spin box's range, back into the editor.
        const QSignalBlocker block(sides_);
        sides_->setValue(editor_->polygonSides);
    }
    if (inscribed_) {
        const QSignalBlocker block(inscribed_);
        // Index 0 is Inscribed, matching the order of addItems() and the `index == 0` test in
        // makePolygonOptions().
        inscribed_->setCurrentIndex(editor_->polygonInscribed ? 0 : 1);
    }
    if (radius_) radius_->refresh();
    bindKeys();
}

void Ribbon::rebuild() {
    // These point into the row that setWidget() deletes below. They are emptied first because
    // makeItem() fills them again, and the fields that the new row lacks must stay null for
    // refresh() and the accessors.
    buttons_.clear();
    dividers_.clear();
    printerMenu_ = nullptr;
    radius_ = nullptr;
    sides_ = nullptr;
    inscribed_ = nullptr;

    content_ = new QWidget;
    content_->setObjectName(QStringLiteral("RibbonStrip"));
    row_ = new QHBoxLayout(content_);
    row_->setContentsMargins(stripInset, 0, stripInset, 0);
    row_->setSpacing(itemSpacing);
    row_->setSizeConstraint(QLayout::SetFixedSize);
    for (size_t i = 0; i < items_.size(); ++i) row_->addWidget(makeItem(items_[i], i), 0, Qt::AlignVCenter);
    strip_->setWidget(content_); // deletes the row on show before

    auto* trailing = static_cast<QHBoxLayout*>(trailingBox_->layout());
    while (QLayoutItem* item = trailing->takeAt(0)) {
        // takeAt() only detaches the layout item, so the widget and the item are each deleted
        // here.
        delete item->widget();
        delete item;
    }
    // A hidden box takes no room in the layout, which leaves the full width to the strip;
    // buttons() also goes by this visibility.
    trailingBox_->setVisible(trailing_.has_value());
    if (trailing_) {
        auto* divider = new RibbonDivider(trailingBox_);
        trailing->addWidget(divider, 0, Qt::AlignVCenter);
        auto* button = new RibbonButton(*trailing_, trailingBox_);
        connect(button, &RibbonButton::clicked, this, [this] {
            if (trailing_) trailing_->action(*editor_);
        });
        trailing->addWidget(button, 0, Qt::AlignVCenter);
    }
    // The strip may not have its new width yet if the trailing box has just changed; the resize
    // that follows calls fit() again through eventFilter().
    fit();
}

QWidget* Ribbon::makeItem(const RibbonItem& item, size_t index) {
    if (item.is<RibbonItem::Divider>()) {
        // Dividers and tool buttons are collected for fit(), which resizes them. The printer menu,
        // radius row and polygon options are not, so they look the same at each ribbon size.
        dividers_.push_back(new RibbonDivider(content_));
        return dividers_.back();
    }
    if (item.is<RibbonItem::PrinterMenu>()) return makePrinterMenu();
    if (item.is<RibbonItem::RadiusRow>()) return makeRadiusRow();
    if (item.is<RibbonItem::PolygonOptions>()) return makePolygonOptions();
    auto* button = new RibbonButton(item.get<RibbonTool>(), content_);
    // The action is looked up at the click, not captured, since items_ is replaced on each
    // refresh.
    connect(button, &RibbonButton::clicked, this, [this, index] { items_[index].get<RibbonTool>().action(*editor_); });
    connect(button, &RibbonButton::variantChosen, this,
            [this, index](int v) { items_[index].get<RibbonTool>().variants[v].action(*editor_); });
    buttons_.push_back(button);
    return button;
}

QWidget* Ribbon::makePrinterMenu() {
    printerMenu_ = new QToolButton(content_);
    printerMenu_->setObjectName(QStringLiteral("PrinterMenu"));
    printerMenu_->setAutoRaise(true);
    printerMenu_->setPopupMode(QToolButton::InstantPopup);
    printerMenu_->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
    printerMenu_->setFont(pixelFont(font(), printerPixels));
    printerMenu_->setToolTip(QString::fromUtf8(printerMenuHelp.data(), printerMenuHelp.size()));
    const std::string& current = editor_->printSettings()->printer;
    // The text and the tick below both go through named(), so they agree on one profile even where
    // the stored id differs from that profile's id.
    printerMenu_->setText(QString::fromStdString(TolvaCore::PrinterProfile::named(current).name));
    // setMenu() takes no ownership; the parent deletes the menu along with the button.
    auto* menu = new QMenu(printerMenu_);
    for (const TolvaCore::PrinterProfile& printer : TolvaCore::PrinterProfile::all()) {
        QAction* choice = menu->addAction(QString::fromStdString(printer.name), this,
                                          [this, id = printer.id] { choosePrinter(*editor_, id); });
        choice->setData(QString::fromStdString(printer.id));
        if (printer.id == TolvaCore::PrinterProfile::named(current).id) choice->setIcon(symbolIcon("checkmark"));
    }
    printerMenu_->setMenu(menu);
    return printerMenu_;
}

QWidget* Ribbon::makeRadiusRow() {
    // The field reads and writes the editor through these two functions. A typed 12000 is stored
    // as 10000, and -5 as 0.
    radius_ =
        new NumberField(tr("Radius"),
                        {[this] { return editor_->cornerRadius.get(); },
                         [this](double value) { editor_->cornerRadius = std::clamp(value, 0.0, maxCornerRadius); }},
                        QStringLiteral("mm"), content_);
    radius_->setObjectName(QStringLiteral("RadiusRow"));
    radius_->setFixedWidth(radiusRowWidth);
    return radius_;
}

QWidget* Ribbon::makePolygonOptions() {
    auto* box = new QWidget(content_);
    box->setObjectName(QStringLiteral("PolygonOptions"));
    auto* stack = new QVBoxLayout(box);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(itemSpacing);
    const QFont small = pixelFont(font(), optionPixels);
    sides_ = new QSpinBox(box);
    sides_->setRange(minPolygonSides, maxPolygonSides);
    sides_->setSuffix(tr(" sides"));
    sides_->setFont(small);
    // Connected after setRange(), which can move the initial value and emit valueChanged; the
    // editor's number of sides must not be overwritten by building the widget.
    connect(sides_, &QSpinBox::valueChanged, this, [this](int sides) { editor_->polygonSides = sides; });
    inscribed_ = new QComboBox(box);
    inscribed_->addItems({tr("Inscribed"), tr("Circumscribed")});
    inscribed_->setAccessibleName(tr("Polygon"));
    inscribed_->setFont(small);
    // Connected after addItems(), because filling an empty combo box selects index 0 and emits
    // this signal. Earlier, that would set polygonInscribed to true on each build. refresh() then
    // selects the editor's real choice.
    connect(inscribed_, &QComboBox::currentIndexChanged, this,
            [this](int index) { editor_->polygonInscribed = index == 0; });
    stack->addWidget(sides_, 0, Qt::AlignLeft);
    stack->addWidget(inscribed_, 0, Qt::AlignLeft);
    return box;
}

void Ribbon::fit() {
    if (!content_) return;
    const int room = strip_->width();
    // Stands when no size fits. The loop has then left the widgets at compact, its last try, and
    // the strip scrolls.
    size_ = RibbonSize::compact;
    // Tries the sizes from widest to narrowest and stops at the first that fits. With row widths
    // of 900, 700 and 500 and room for 720, tight is chosen.
    for (RibbonSize size : {RibbonSize::full, RibbonSize::tight, RibbonSize::compact}) {
        for (RibbonButton* b : buttons_) b->setSize(size);
        for (RibbonDivider* d : dividers_) d->setSize(size);
        // Drops the layout's cached size hint, so that the width measured next belongs to the size
        // just set.
        row_->invalidate();
        if (row_->sizeHint().width() <= room) {
            size_ = size;
            break;
        }
    }
    content_->setFixedHeight(barHeight);
    content_->adjustSize();
}

bool Ribbon::eventFilter(QObject* watched, QEvent* event) {
    if (watched == strip_ && event->type() == QEvent::Resize) fit();
    return QWidget::eventFilter(watched, event);
}

void Ribbon::bindKeys() {
    std::vector<RibbonShortcut> keys = ribbonShortcuts(*editor_);
    // Title and keys stand for the whole shortcut. While both lists match in order, the bound
    // QShortcuts and the actions in keys_ are kept.
    const auto same = [&] {
        if (keys.size() != keys_.size()) return false;
        for (size_t i = 0; i < keys.size(); ++i)
            if (keys[i].title != keys_[i].title || keys[i].keys != keys_[i].keys) return false;
        return true;
    };
    if (same()) return;
    // The old shortcuts go before keys_ is replaced, as their handlers index into it.
    for (QShortcut* s : shortcuts_) delete s;
    shortcuts_.clear();
    keys_ = std::move(keys);
    for (size_t i = 0; i < keys_.size(); ++i) {
        const QKeySequence sequence(
            QString::fromUtf8(keys_[i].keys.data(), static_cast<qsizetype>(keys_[i].keys.size())),
            QKeySequence::PortableText);
        auto* shortcut = new QShortcut(sequence, this);
        // The keys work wherever the focus is within the window, not just in the ribbon.
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, i] { keys_[i].action(*editor_); });
        shortcuts_.push_back(shortcut);
    }
}

std::vector<RibbonButton*> Ribbon::buttons() const {
    std::vector<RibbonButton*> all = buttons_;
    // isVisibleTo() asks whether the box would show if the ribbon did, so the answer is right
    // before the window is on screen too.
    if (trailingBox_->isVisibleTo(this))
        for (RibbonButton* b : trailingBox_->findChildren<RibbonButton*>()) all.push_back(b);
    return all;
}

RibbonButton* Ribbon::button(const QString& title) const {
    // Matches the accessible name, which RibbonButton sets to the tool's title. The first match
    // wins, and null means that no button on show has the title.
    for (RibbonButton* b : buttons())
        if (b->accessibleName() == title) return b;
    return nullptr;
}

QStringList Ribbon::boundKeys() const {
    QStringList keys;
    for (QShortcut* s : shortcuts_) keys.push_back(s->key().toString(QKeySequence::PortableText));
    return keys;
}

} // namespace Quarvel
