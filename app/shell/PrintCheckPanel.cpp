/*
 * Builds the column of controls for the print check and keeps it in step with the editor. The
 * constructor lays out the fixed parts once and leaves two empty columns, one for findings and one
 * for the report. Each refresh derives a fresh model from the editor, compares it with the one
 * last shown and rebuilds just the column whose data differs. A rebuild makes a whole new column
 * from the stored model and swaps it for the old one. Clicks change nothing here directly: they go
 * to the editor, its settings functions or the command hooks, and show up at a later refresh.
 */
#include "app/shell/PrintCheckPanel.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/commands/CommandHooks.h"
#include "app/commands/NumberText.h"
#include "app/inspector/NumberField.h"
#include "app/shell/FloatingParts.h"

namespace Quarvel {

namespace {

constexpr int rowSpacing = 6, itemSpacing = 8, problemSpacing = 6, spotSpacing = 4;
constexpr int fieldWidth = 80;
constexpr double problemDot = 9;
constexpr int checkSymbol = 16;
// Text sizes relative to the body text.
constexpr double headlineScale = 1.1, calloutScale = 0.92, captionScale = 0.85;
const QColor orange = QColor::fromRgbF(1.0f, 0.58f, 0.0f);
const QColor red = QColor::fromRgbF(0.9f, 0.2f, 0.15f);
const QColor green = QColor::fromRgbF(0.15f, 0.6f, 0.25f);

QString qs(const std::string& s) { return QString::fromStdString(s); }

// Scales from the font the widget has at the moment, so a second call on the same widget
// compounds: 10 pt at 1.1 gives 11 pt, and again 12.1 pt. It needs a font sized in points, since
// Qt reports -1 for one sized in pixels. Leaving out `bold` clears any boldness the widget had.
void scaleFont(QWidget* widget, double scale, bool bold = false) {
    QFont font = widget->font();
    font.setPointSizeF(font.pointSizeF() * scale);
    font.setBold(bold);
    widget->setFont(font);
}

// The colour comes from a palette role rather than a fixed value, so it follows the theme.
QLabel* secondaryText(const QString& text, double scale, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setForegroundRole(QPalette::PlaceholderText);
    scaleFont(label, scale);
    return label;
}

QPushButton* flatButton(const QString& title, const QString& help, QWidget* parent) {
    auto* button = new QPushButton(title, parent);
    button->setFlat(true);
    button->setToolTip(help);
    return button;
}

// The row has no parent yet: the caller must hand it to a layout or a widget, which then owns it.
QHBoxLayout* itemRow(int spacing) {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    return row;
}

/// Puts `replacement` where `old` stands in the column and lets `old` go once its events are over.
void replaceIn(QWidget* panel, QWidget*& old, QWidget* replacement) {
    // The layout gives back the item that held `old`, and the caller owns it, hence the delete.
    // The widget itself is not freed by this.
    delete panel->layout()->replaceWidget(old, replacement);
    // Deletion waits for the event loop, and until then the old column, no longer laid out, would
    // still be drawn over the new one.
    old->hide();
    old->deleteLater();
    // `old` refers to the panel's own member, so the next rebuild finds the column now standing.
    old = replacement;
}

QWidget* column(int spacing, QWidget* parent) {
    auto* widget = new QWidget(parent);
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return widget;
}

} // namespace

PrintCheckPanel::PrintCheckPanel(std::shared_ptr<Editor> editor, QWidget* parent)
    : QWidget(parent), editor_(std::move(editor)) {
    setObjectName(QStringLiteral("PrintCheckPanel"));
    setFixedWidth(panelWidth);
    // The handlers below hold this plain pointer; `editor_` keeps the editor alive as long as the
    // panel.
    Editor* e = editor_.get();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(rowSpacing);

    QHBoxLayout* header = itemRow(itemSpacing);
    auto* title = new QLabel(tr("Print check"), this);
    scaleFont(title, headlineScale, true);
    header->addWidget(title);
    spinner_ = new Spinner(this);
    header->addWidget(spinner_);
    header->addStretch(1);
    close_ = iconButton("xmark", tr("Close"), this);
    // Only switches the check off in the editor; the panel does not hide itself.
    connect(close_, &QToolButton::clicked, this, [e] { e->setPrintCheck(false); });
    header->addWidget(close_);
    layout->addLayout(header);

    QHBoxLayout* settings = itemRow(itemSpacing);
    settings->addWidget(new QLabel(tr("Nozzle"), this));
    nozzle_ = new QComboBox(this);
    nozzle_->setAccessibleName(tr("Nozzle"));
    nozzle_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // The number travels as the item's data, so a choice is never parsed back from its text, and
    // `refresh` can find the item by value.
    for (const double nozzle : TolvaCore::PrintSettings::nozzles())
        nozzle_->addItem(qs(formatNumber(nozzle) + " mm"), nozzle);
    connect(nozzle_, &QComboBox::activated, this,
            [this, e](int index) { setNozzle(*e, nozzle_->itemData(index).toDouble()); });
    settings->addWidget(nozzle_);
    settings->addWidget(new QLabel(tr("Layer"), this));
    // The field gets a reader and a writer instead of a value, so refreshing it asks the editor
    // for the current settings.
    layer_ = new NumberField(QString(),
                             {[e] { return e->printSettings()->layer; }, [e](double v) { setLayerHeight(*e, v); }},
                             tr("mm"), this);
    layer_->setFixedWidth(fieldWidth);
    layer_->field()->setAccessibleName(tr("Layer"));
    settings->addWidget(layer_);
    settings->addStretch(1);
    layout->addLayout(settings);

    QHBoxLayout* bridge = itemRow(itemSpacing);
    bridge->addWidget(new QLabel(tr("Longest bridge"), this));
    bridge_ = new NumberField(QString(),
                              {[e] { return e->printSettings()->bridge; }, [e](double v) { setLongestBridge(*e, v); }},
                              tr("mm"), this);
    bridge_->setFixedWidth(fieldWidth);
    bridge_->field()->setAccessibleName(tr("Longest bridge"));
    bridge->addWidget(bridge_);
    bridge->addStretch(1);
    layout->addLayout(bridge);

    // Empty until the first findings and report.
    findings_ = column(rowSpacing, this);
    // A hidden widget takes no room and no spacing in the layout. Two empty but visible columns
    // would add 12 pixels, 6 for each.
    findings_->hide();
    layout->addWidget(findings_);
    report_ = column(rowSpacing, this);
    report_->hide();
    layout->addWidget(report_);
    footnote_ = secondaryText(QString(), captionScale, this);
    footnote_->setWordWrap(true);
    layout->addWidget(footnote_);
    // Last, because it touches the spinner, the fields and the footnote made above.
    refresh();
}

void PrintCheckPanel::refresh() {
    spinner_->setVisible(editor_->printChecking);
    {
        const QSignalBlocker quiet(nozzle_);
        // A nozzle that is not among the items gives index -1, which leaves the picker without a
        // selection.
        nozzle_->setCurrentIndex(nozzle_->findData(editor_->printSettings()->nozzle));
    }
    layer_->refresh();
    bridge_->refresh();
    PrintCheckModel model = printCheckModel(*editor_);
    // Compared before `shown_` is overwritten. An unchanged part keeps its widgets, and with them
    // the scroll position and the keyboard focus.
    const bool findingsChanged = model.holes != shown_.holes || model.fillets != shown_.fillets;
    const bool reportChanged = model.report != shown_.report;
    footnote_->setText(qs(model.footnote));
    // Must come before the rebuilds, which read `shown_`, and after the footnote, as the move
    // empties `model`.
    shown_ = std::move(model);
    if (findingsChanged) rebuildFindings();
    if (reportChanged) rebuildReport();
}

// The row is returned without a parent; adding it to a column's layout gives it one. Its font is
// scaled before the children are made, so the text inherits the size. The label takes the spare
// width, which pushes buttons added later to the right end.
QWidget* PrintCheckPanel::problemRow(const QString& text, QColor dot) {
    auto* row = new QWidget;
    QHBoxLayout* items = itemRow(problemSpacing);
    row->setLayout(items);
    scaleFont(row, calloutScale);
    items->addWidget(new Dot(problemDot, dot, row));
    items->addWidget(new ElidedLabel(text, row), 1);
    return row;
}

void PrintCheckPanel::rebuildFindings() {
    QWidget* findings = column(rowSpacing, this);
    Editor* e = editor_.get();
    for (const PrintFixRow& hole : shown_.holes) {
        QWidget* row = problemRow(qs(hole.text), orange);
        auto* teardrop =
            flatButton(tr("Make Teardrop"), tr("A pointed 45° top on the hole, so it prints without support"), row);
        // The id is copied because `shown_` may be replaced while the button still exists. With
        // the row as context, the connection ends when the row is deleted.
        connect(teardrop, &QPushButton::clicked, row, [e, id = hole.feature] { commandHooks().makeTeardrop(*e, id); });
        row->layout()->addWidget(teardrop);
        findings->layout()->addWidget(row);
    }
    for (const PrintFixRow& fillet : shown_.fillets) {
        QWidget* row = problemRow(qs(fillet.text), orange);
        auto* chamfer = flatButton(tr("Make Chamfer"),
                                   tr("A 45° chamfer of the same size instead of the round on the bed edges"), row);
        connect(chamfer, &QPushButton::clicked, row,
                [e, id = fillet.feature] { commandHooks().chamferBedFillet(*e, id); });
        row->layout()->addWidget(chamfer);
        findings->layout()->addWidget(row);
    }
    findings->setVisible(!shown_.holes.empty() || !shown_.fillets.empty());
    replaceIn(this, findings_, findings);
}

// Three outcomes: no report leaves an empty, hidden column; an all-clear text gives one green line
// with a check mark; otherwise come the summary and a row for each spot.
void PrintCheckPanel::rebuildReport() {
    QWidget* report = column(rowSpacing, this);
    // The old scroll area goes with the old column, so the pointer is dropped first and set again
    // only if this report scrolls.
    scroller_ = nullptr;
    report->setVisible(shown_.report.has_value());
    if (shown_.report && shown_.report->allClear) {
        auto* line = new QWidget(report);
        QHBoxLayout* items = itemRow(itemSpacing);
        line->setLayout(items);
        items->addWidget(symbolLabel("checkmark.circle.fill", green, checkSymbol, line));
        auto* text = new QLabel(qs(*shown_.report->allClear), line);
        QPalette palette = text->palette();
        // A label paints its text with this role; changing a copy of the palette leaves other
        // widgets alone.
        palette.setColor(QPalette::WindowText, green);
        text->setPalette(palette);
        text->setWordWrap(true);
        items->addWidget(text, 1);
        report->layout()->addWidget(line);
    } else if (shown_.report) {
        report->layout()->addWidget(secondaryText(qs(shown_.report->summary), calloutScale, report));
        // Made without a parent, since either the scroll area or the report column takes it over
        // below.
        QWidget* spots = column(spotSpacing, nullptr);
        Editor* e = editor_.get();
        for (const SpotRow& spot : shown_.report->spots) {
            QWidget* row = problemRow(qs(spot.text), spot.severe ? red : orange);
            // `act` is `auto` because each lambda passed in has its own type. The spot is copied
            // into the handler, so it does not depend on `shown_`.
            const auto add = [&](const QString& title, const QString& help, auto act) {
                auto* button = flatButton(title, help, row);
                connect(button, &QPushButton::clicked, row, [e, s = spot.spot, act] { act(*e, s); });
                row->layout()->addWidget(button);
            };
            if (spot.thicken)
                add(tr("Thicken"), tr("Offset the wall's face so it is two lines thick; you see it before OK"),
                    [](Editor& ed, const TolvaCore::PrintSpot& s) { commandHooks().thickenWall(ed, s); });
            if (spot.widen)
                add(tr("Widen"),
                    tr("Move one side of the gap back so it is wider than the nozzle; you see it before OK"),
                    [](Editor& ed, const TolvaCore::PrintSpot& s) { commandHooks().widenGap(ed, s); });
            add(tr("Show"), QString(), [](Editor& ed, const TolvaCore::PrintSpot& s) { ed.showSpot(s); });
            spots->layout()->addWidget(row);
        }
        if (shown_.report->scrolled) {
            scroller_ = new QScrollArea(report);
            scroller_->setFixedHeight(spotsHeight);
            scroller_->setFrameShape(QFrame::NoFrame);
            scroller_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            scroller_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            scroller_->setWidgetResizable(true);
            // The glass shows through.
            scroller_->setWidget(spots);
            scroller_->viewport()->setAutoFillBackground(false);
            // Has to follow `setWidget`, which turns the background fill of its widget on.
            spots->setAutoFillBackground(false);
            report->layout()->addWidget(scroller_);
        } else {
            spots->setParent(report);
            report->layout()->addWidget(spots);
        }
    }
    // Swapped in only when complete, so the old report stands until the new one is ready.
    replaceIn(this, report_, report);
}

} // namespace Quarvel
