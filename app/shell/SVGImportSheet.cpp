/*
 * Lays out a fixed-width dialog that previews an SVG drawing and asks for its size. The size model
 * size_ is the one state behind both number fields: each field reads it through a getter and
 * writes it through a setter, after which both fields are refreshed. Insert hands the model's
 * current width to the caller's callback, while Cancel rejects the dialog.
 */
#include "app/shell/SVGImportSheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/inspector/NumberField.h"
#include "app/panelviews/PanelRowWidgets.h"

namespace Quarvel {

namespace {

constexpr int margin = 20, spacing = 14;
constexpr double previewRadius = 8, previewFillAlpha = 0.5, strokeWidth = 1.2, titleScale = 1.25;

/// The drawing centred in a rounded well, stroked in the accent colour.
class Preview final : public QWidget {
public:
    // The size is fixed first, as width() and height() then tell svgPreviewLines() what area to
    // fit the lines to. The path is built once here and drawn again on each paint.
    Preview(const TolvaCore::SVGDrawing& drawing, QWidget* parent) : QWidget(parent) {
        setFixedSize(SVGImportSheet::previewWidth, SVGImportSheet::previewHeight);
        for (const auto& line : svgPreviewLines(drawing, width(), height())) {
            // Each line must hold at least one point, as front() is read without a check; a line
            // of one point adds a move and no stroke.
            path_.moveTo(line.front().x, line.front().y);
            for (size_t i = 1; i < line.size(); ++i) path_.lineTo(line[i].x, line[i].y);
        }
        setAccessibleName(tr("Preview"));
    }

protected:
    // The well is filled before the path is stroked, as the later drawing covers the earlier. Its
    // pen is off so that it has no outline, and the brush is off for the path so that closed
    // shapes stay unfilled.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor well = palette().color(QPalette::Mid);
        well.setAlphaF(previewFillAlpha);
        p.setPen(Qt::NoPen);
        p.setBrush(well);
        p.drawRoundedRect(QRectF(rect()), previewRadius, previewRadius);
        p.setPen(QPen(palette().color(QPalette::Highlight), strokeWidth));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path_);
    }

private:
    QPainterPath path_;
};

} // namespace

SVGImportSheet::SVGImportSheet(const TolvaCore::SVGDrawing& drawing, std::function<void(double width)> insert,
                               QWidget* parent)
    : QDialog(parent), size_(drawing) {
    setWindowTitle(tr("Insert SVG"));
    setFixedWidth(sheetWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(margin, margin, margin, margin);
    column->setSpacing(spacing);

    auto* title = new QLabel(tr("Insert SVG"), this);
    QFont bold = title->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * titleScale);
    title->setFont(bold);
    column->addWidget(title);
    column->addWidget(new Preview(drawing, this));

    auto* sizeRow = new QHBoxLayout;
    sizeRow->addWidget(new QLabel(tr("Size in the file"), this));
    sizeRow->addStretch(1);
    sizeRow->addWidget(new QLabel(QString::fromStdString(size_.fileSizeText()), this));
    column->addLayout(sizeRow);

    // Both setters call refresh() for the two fields, as setting one dimension also changes what
    // the other field has to show.
    width_ = new NumberField(tr("Width"),
                             {[this] { return size_.width(); },
                              [this](double v) {
                                  size_.setWidth(v);
                                  refresh();
                              }},
                             tr("mm"), this);
    height_ = new NumberField(tr("Height"),
                              {[this] { return size_.height(); },
                               [this](double v) {
                                   size_.setHeight(v);
                                   refresh();
                               }},
                              tr("mm"), this);
    column->addWidget(width_);
    column->addWidget(height_);

    // A damaged file gave only the shapes before the damage: the user is told so.
    if (drawing.warning) {
        auto* warning = new QLabel(QString::fromStdString(*drawing.warning), this);
        warning->setWordWrap(true);
        QPalette red = warning->palette();
        red.setColor(QPalette::WindowText, PanelColors::failure);
        warning->setPalette(red);
        column->addWidget(warning);
    }
    auto* note = new QLabel(
        tr("The drawing is centred on the sketch origin. Closed shapes become profiles you can extrude."), this);
    note->setWordWrap(true);
    QPalette secondary = note->palette();
    secondary.setColor(QPalette::WindowText, PanelColors::secondary(*note));
    note->setPalette(secondary);
    column->addWidget(note);

    auto* buttons = new QHBoxLayout;
    auto* cancel = new QPushButton(tr("Cancel"), this);
    // Buttons in a QDialog are auto-default unless told otherwise, so Cancel would take over
    // Return while it has the focus.
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* insertButton = new QPushButton(tr("Insert"), this);
    insertButton->setDefault(true);
    // The click calls the callback and does not accept the dialog itself. The width is read at the
    // click, so it is the last one set in the model; the height is not passed on.
    connect(insertButton, &QPushButton::clicked, this, [this, insert = std::move(insert)] { insert(size_.width()); });
    buttons->addWidget(cancel);
    buttons->addStretch(1);
    buttons->addWidget(insertButton);
    column->addLayout(buttons);
}

// Makes both fields read the size model again, whichever of them was edited.
void SVGImportSheet::refresh() {
    width_->refresh();
    height_->refresh();
}

} // namespace Quarvel
