/*
 * Builds one row per view aid and keeps the rows in step with the editor. Controls write to the
 * editor, mostly through ViewOptions, and don't touch the rows themselves; the watched values then
 * schedule refresh(), which decides what shows and reloads the fields. The layout sets the panel's
 * size from the visible rows, and corner() derives the position from that size, so each change of
 * size has to be followed by a move.
 */
#include "app/shell/ViewOptionsPanel.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/commands/CommandStarts.h"
#include "app/inspector/FitPanel.h"
#include "app/inspector/NumberField.h"
#include "app/panels/ViewOptions.h"
#include "app/shell/FloatingParts.h"
#include "app/shell/PrintCheckPanel.h"

namespace Quarvel {

namespace {

constexpr int padding = 10, rowSpacing = 8, itemSpacing = 8;
constexpr double cornerRadius = 14;
constexpr double rowDot = 10;
constexpr int symbolSize = 16;
constexpr int overhangWidth = 80, layerWidth = 90, offsetWidth = 90, pickerWidth = 130;
const QColor noticeColour = QColor::fromRgbF(0.9f, 0.35f, 0.2f);
const QColor overhangColour = QColor::fromRgbF(0.95f, 0.25f, 0.2f);

/// A row of items, vertically centred, in the panel's column.
QHBoxLayout* rowOf(QWidget* row) {
    auto* items = new QHBoxLayout(row);
    items->setContentsMargins(0, 0, 0, 0);
    items->setSpacing(itemSpacing);
    items->setAlignment(Qt::AlignVCenter);
    return items;
}

// The field has no visible title, so the name goes to assistive tools only. The binding's first
// function reads the value, the second stores what the user enters.
NumberField* untitledField(Binding<double> value, const QString& unit, const QString& name, int width,
                           QWidget* parent) {
    auto* field = new NumberField(QString(), std::move(value), unit, parent);
    field->setFixedWidth(width);
    field->field()->setAccessibleName(name);
    return field;
}

} // namespace

ViewOptionsPanel::ViewOptionsPanel(std::shared_ptr<Editor> editor, QWidget* viewport)
    : QWidget(viewport), editor_(std::move(editor)) {
    setObjectName(QStringLiteral("ViewOptionsPanel"));
    // Leaves the background unfilled, so that only what paintGlass() draws covers the viewport.
    setAttribute(Qt::WA_TranslucentBackground);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(rowSpacing);
    column->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The panel is as large as its rows.
    column->setSizeConstraint(QLayout::SetFixedSize);
    // The order of these calls is the order of the rows from top to bottom. The column must exist
    // by now, because the build functions add their rows through layout().
    buildNotice();
    fitPanel_ = new FitPanel(editor_, this);
    column->addWidget(fitPanel_);
    printCheck_ = new PrintCheckPanel(editor_, this);
    column->addWidget(printCheck_);
    buildOverhangs();
    buildLayers();
    buildSection();

    const Editor& e = *editor_;
    // One refresh after a burst of changes, once the event that made them is over.
    const auto later = [this] {
        // Five changes within one event find the flag set four times and lead to a single refresh.
        if (refreshPending_) return;
        refreshPending_ = true;
        // With this as the timer's context, a panel destroyed in the meantime gets no call.
        QTimer::singleShot(0, this, [this] {
            // Cleared before refreshing, so that a change made during refresh() can schedule
            // another one.
            refreshPending_ = false;
            refresh();
        });
    };
    watch_.watch(e.showBed, later);
    watch_.watch(e.command, later);
    watch_.watch(e.fitPanelOpen, later);
    watch_.watch(e.printCheck, later);
    watch_.watch(e.printChecking, later);
    watch_.watch(e.printReport, later);
    watch_.watch(e.printSettings(), later);
    watch_.watch(e.showOverhangs, later);
    watch_.watch(e.overhangLimit, later);
    watch_.watch(e.showLayers, later);
    watch_.watch(e.section, later);
    watch_.watch(e.result, later);
    watch_.watch(e.project, later);
    // The first refresh is direct, so the rows don't start out all visible until something
    // changes.
    refresh();
}

void ViewOptionsPanel::buildNotice() {
    notice_ = new QWidget(this);
    QHBoxLayout* items = rowOf(notice_);
    items->addWidget(new Dot(rowDot, noticeColour, notice_));
    noticeText_ = new QLabel(notice_);
    items->addWidget(noticeText_);
    split_ = new QPushButton(tr("Split to Bed"), notice_);
    split_->setToolTip(tr("Cut it into pieces that fit the bed, with pins and labels to put them together"));
    connect(split_, &QPushButton::clicked, this, [this] {
        // The body is looked up at the click, not when the button is made: refresh() replaces
        // noticeBody_ with each notice and empties it when there is none.
        if (noticeBody_) beginSplitToBed(*editor_, *noticeBody_);
    });
    items->addWidget(split_);
    items->addStretch(1);
    layout()->addWidget(notice_);
}

void ViewOptionsPanel::buildOverhangs() {
    // The lambdas take a plain pointer and add no owner; editor_ keeps the editor alive for the
    // panel.
    Editor* e = editor_.get();
    overhang_ = new QWidget(this);
    QHBoxLayout* items = rowOf(overhang_);
    items->addWidget(new Dot(rowDot, overhangColour, overhang_));
    items->addWidget(new QLabel(tr("Overhangs past"), overhang_));
    // An entered angle goes to the editor, and the watch on overhangLimit brings the resulting
    // value back to the field.
    overhangField_ =
        untitledField({[e] { return e->overhangLimit.get(); }, [e](double v) { ViewOptions::setOverhangLimit(*e, v); }},
                      tr("°"), tr("Overhang angle"), overhangWidth, overhang_);
    items->addWidget(overhangField_);
    hideOverhangs_ = iconButton("xmark", tr("Hide"), overhang_);
    connect(hideOverhangs_, &QToolButton::clicked, this, [e] { ViewOptions::hideOverhangs(*e); });
    items->addWidget(hideOverhangs_);
    items->addStretch(1);
    layout()->addWidget(overhang_);
}

void ViewOptionsPanel::buildLayers() {
    Editor* e = editor_.get();
    layer_ = new QWidget(this);
    layer_->setToolTip(tr("Lines every layer when close, every 5th, 10th… further away. Parts are about half as "
                          "strong across the layers as along them."));
    QHBoxLayout* items = rowOf(layer_);
    items->addWidget(symbolLabel("square.3.layers.3d", palette().color(QPalette::WindowText), symbolSize, layer_));
    items->addWidget(new QLabel(tr("Layers"), layer_));
    // The height is read from the print settings, which are watched too, so a change made
    // elsewhere also reaches this field.
    layerField_ = untitledField(
        {[e] { return e->printSettings()->layer; }, [e](double v) { ViewOptions::setLayerHeight(*e, v); }}, tr("mm"),
        tr("Layer height"), layerWidth, layer_);
    items->addWidget(layerField_);
    hideLayers_ = iconButton("xmark", tr("Hide"), layer_);
    connect(hideLayers_, &QToolButton::clicked, this, [e] { ViewOptions::hideLayers(*e); });
    items->addWidget(hideLayers_);
    items->addStretch(1);
    layout()->addWidget(layer_);
}

void ViewOptionsPanel::buildSection() {
    Editor* e = editor_.get();
    section_ = new QWidget(this);
    QHBoxLayout* items = rowOf(section_);
    items->addWidget(new QLabel(tr("Section"), section_));
    // A segmented picker: one exclusive button per standard plane.
    auto* picker = new QWidget(section_);
    picker->setAccessibleName(tr("Plane"));
    picker->setFixedWidth(pickerWidth);
    auto* segments = new QHBoxLayout(picker);
    segments->setContentsMargins(0, 0, 0, 0);
    segments->setSpacing(0);
    planes_ = new QButtonGroup(picker);
    for (size_t i = 0; i < TolvaCore::allStandardPlanes.size(); ++i) {
        auto* segment = new QToolButton(picker);
        segment->setText(QString::fromStdString(ViewOptions::planeLabel(TolvaCore::allStandardPlanes[i])));
        segment->setCheckable(true);
        // Expanding segments share the picker's 130 points, about 43 each for three planes.
        segment->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        // A button's id is its plane's index in allStandardPlanes. The click handler,
        // planeButton() and refresh() all rely on this.
        planes_->addButton(segment, int(i));
        segments->addWidget(segment);
    }
    // idClicked comes from clicks, not from setChecked(), so refresh() can check a segment without
    // writing the plane back to the editor.
    connect(planes_, &QButtonGroup::idClicked, this,
            [e](int id) { ViewOptions::setSectionPlane(*e, TolvaCore::allStandardPlanes[size_t(id)]); });
    items->addWidget(picker);
    // The getter may run while no section is on, and then gives 0 instead of reading an empty
    // optional.
    offsetField_ = untitledField({[e] { return e->section->has_value() ? e->section->value().offset : 0.0; },
                                  [e](double v) { ViewOptions::setSectionOffset(*e, v); }},
                                 tr("mm"), tr("Section offset"), offsetWidth, section_);
    items->addWidget(offsetField_);
    flip_ = iconButton("arrow.left.arrow.right", tr("Flip"), section_);
    connect(flip_, &QToolButton::clicked, this, [e] { ViewOptions::flipSection(*e); });
    items->addWidget(flip_);
    hideSection_ = iconButton("xmark", tr("Hide"), section_);
    connect(hideSection_, &QToolButton::clicked, this, [e] { ViewOptions::hideSection(*e); });
    items->addWidget(hideSection_);
    items->addStretch(1);
    layout()->addWidget(section_);
}

// Null for an index that has no button.
QAbstractButton* ViewOptionsPanel::planeButton(int index) const { return planes_->button(index); }

void ViewOptionsPanel::refresh() {
    const Editor& e = *editor_;
    const std::optional<OverBedNotice> notice = ViewOptions::overBedNotice(e);
    // Keeps the id of the body the notice is about, for the split button.
    noticeBody_ = notice ? std::optional(notice->body) : std::nullopt;
    // Without a notice the old text stays in the label, unseen because the row is hidden.
    if (notice) noticeText_->setText(QString::fromStdString(notice->text));
    notice_->setVisible(notice.has_value());
    printCheck_->setVisible(e.printCheck);
    // The print check is brought up to date only while it shows; the overhang and layer fields
    // below are reloaded even when hidden.
    if (e.printCheck) printCheck_->refresh();
    overhang_->setVisible(e.showOverhangs);
    overhangField_->refresh();
    layer_->setVisible(e.showLayers);
    layerField_->refresh();
    section_->setVisible(e.section->has_value());
    if (e.section->has_value()) {
        // The position found is the button's id, so the section's plane has to be one of
        // allStandardPlanes.
        const auto plane = std::ranges::find(TolvaCore::allStandardPlanes, e.section->value().plane);
        planes_->button(int(plane - TolvaCore::allStandardPlanes.begin()))->setChecked(true);
        offsetField_->refresh();
    }
    setVisible(ViewOptions::shown(e));
    // Last, because the rows shown above determine the height that the position depends on.
    place();
}

// Measured up from the bottom edge: a panel 200 high in a viewport of 600 gets y = 600 - 200 - 12
// = 388.
QPoint ViewOptionsPanel::corner() const { return {margin, parentWidget()->height() - height() - margin}; }

void ViewOptionsPanel::place() {
    // Takes on the size of the current rows first, since corner() reads height().
    adjustSize();
    move(corner());
    raise();
}

void ViewOptionsPanel::paintEvent(QPaintEvent*) { paintGlass(*this, cornerRadius); }

// The layout can also resize the panel outside place(). If it grows from 200 to 240 in a viewport
// of 600, y goes from 388 to 348 and the bottom edge stays put.
void ViewOptionsPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Rows come and go: the panel grows upwards from the corner.
    move(corner());
}

} // namespace Quarvel
