/*
 * Builds the photo outline controls once and refreshes them in place whenever a new photo draft
 * comes in. Each draft gets a fresh fields object, which supplies the values shown and receives
 * the edits; the widgets outlive it. Slider drags go to that object as they happen, and the
 * release is passed on separately. The other controls are row values whose callbacks point into
 * the current fields object, so they must be shown again after each replacement. The picture is
 * drawn by a free function that needs only the draft, a width, a colour and a pixel ratio.
 */
#include "app/panelviews/PhotoOutlineFieldsView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

#include "app/panels/PanelRows.h"
#include "app/panelviews/CommandPanel.h"
#include "app/panelviews/PanelRowWidgets.h"

namespace Quarvel {

using namespace TolvaCore;

namespace {

// Sizes in points.
constexpr int pictureHeight = 150, pictureRadius = 6, valueWidth = 34;
constexpr double sheetStroke = 2;
// Slider positions per unit of the value: hundredths.
constexpr int sliderSteps = 100;
constexpr double captionScale = 0.9;

QString text(const std::string& s) { return QString::fromStdString(s); }

// HexArgb keeps the colour's alpha, which the default form of name() would drop, so a translucent
// secondary colour stays translucent in the style sheet.
void setSecondary(QLabel& label) {
    label.setStyleSheet(QStringLiteral("color: %1;").arg(PanelColors::secondary(label).name(QColor::HexArgb)));
}

} // namespace

// Returns a null pixmap when there is no thumbnail or it has an empty side; showPhoto hides the
// picture on that result.
QPixmap sheetPicture(const PhotoDraft& photo, int width, const QColor& accent, qreal ratio) {
    if (!photo.thumbnail || photo.thumbnail->width <= 0 || photo.thumbnail->height <= 0) return {};
    const PhotoOutline::Picture& thumb = *photo.thumbnail;
    // Wraps the thumbnail's bytes without copying them, four per pixel with no row padding, so the
    // draft must stay alive until the drawing below is done.
    const QImage image(thumb.rgba.data(), thumb.width, thumb.height, thumb.width * 4, QImage::Format_RGBA8888);
    // Fits the thumbnail into width by pictureHeight, enlarging small ones too: 400 by 300 in a
    // width of 280 becomes 200 by 150.
    const QSizeF shown = QSizeF(thumb.width, thumb.height).scaled(QSizeF(width, pictureHeight), Qt::KeepAspectRatio);
    // The pixmap has device pixels while the painter works in points: 200 by 150 at a ratio of 2
    // allocates 400 by 300, and the drawing code needs no scaling of its own.
    QPixmap pixmap((shown * ratio).toSize());
    pixmap.setDevicePixelRatio(ratio);
    // A new pixmap's content is undefined, and the rounded clip leaves its corners unpainted, so
    // they have to be cleared first.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF frame(QPointF(0, 0), shown);
    QPainterPath rounded;
    rounded.addRoundedRect(frame, pictureRadius, pictureRadius);
    painter.setClipPath(rounded);
    painter.drawImage(frame, image);
    // Corners are fractions of the picture's sides: x of 0.5 lands at 100 when the picture is
    // shown 200 wide. With fewer than four, the photo appears without an outline.
    if (photo.sheet.corners.size() >= 4) {
        QPainterPath sheet;
        for (size_t i = 0; i < photo.sheet.corners.size(); ++i) {
            const QPointF p(photo.sheet.corners[i].x * shown.width(), photo.sheet.corners[i].y * shown.height());
            if (i == 0)
                sheet.moveTo(p);
            else
                sheet.lineTo(p);
        }
        sheet.closeSubpath();
        painter.setPen(QPen(accent, sheetStroke));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(sheet);
    }
    return pixmap;
}

PhotoOutlineFieldsView::PhotoOutlineFieldsView(Editor& editor, const PhotoDraft& photo, QWidget* parent)
    : QWidget(parent), editor_(editor), fields_(std::make_unique<PhotoOutlineFields>(editor, photo)) {
    setObjectName(QStringLiteral("PhotoOutlineFields"));
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    picture_ = new QLabel(this);
    picture_->setContentsMargins(rowInset, 0, rowInset, 0);
    layout_->addWidget(picture_);
    summary_ = new QLabel(this);
    summary_->setContentsMargins(rowInset, 0, rowInset, 0);
    setSecondary(*summary_);
    layout_->addWidget(summary_);
    sensitivity_ = addSlider(tr("Sensitivity"), PhotoOutlineFields::sensitivityMax, sensitivityValue_);
    smoothing_ = addSlider(tr("Smoothing"), PhotoOutlineFields::smoothingMax, smoothingValue_);
    // sliderMoved comes only from a drag, unlike valueChanged, so the setValue calls in
    // showSliders are not taken for edits.
    connect(sensitivity_, &QSlider::sliderMoved, this, [this](int v) {
        fields_->slideSensitivity(double(v) / sliderSteps);
        showSliders();
    });
    connect(sensitivity_, &QSlider::sliderReleased, this, [this] { fields_->releaseSensitivity(); });
    connect(smoothing_, &QSlider::sliderMoved, this, [this](int v) {
        fields_->slideSmoothing(double(v) / sliderSteps);
        showSliders();
    });
    connect(smoothing_, &QSlider::sliderReleased, this, [this] { fields_->releaseSmoothing(); });
    // Comes last because it reads the sliders and inserts the rows around them, so both must
    // already be in the layout.
    showPhoto(photo);
}

PhotoOutlineFieldsView::~PhotoOutlineFieldsView() = default;

// Hands the number's label back through `value`. The slider's parent is the row widget, which
// showPhoto relies on to find the slider's place in the layout.
QSlider* PhotoOutlineFieldsView::addSlider(const QString& title, double maximum, QLabel*& value) {
    auto* row = new QWidget(this);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(rowInset, 0, rowInset, 0);
    auto* label = new QLabel(title, row);
    setSecondary(*label);
    auto* slider = new QSlider(Qt::Horizontal, row);
    // Rounds rather than truncates, since products such as 0.29 * 100 fall just under the whole
    // number and would lose a step. A maximum of 2 gives positions 0 to 200.
    slider->setRange(0, int(std::lround(maximum * sliderSteps)));
    slider->setAccessibleName(title);
    // Only a drag traces, once, when it ends; the keys and clicks on the track would not say when.
    slider->setFocusPolicy(Qt::NoFocus);
    slider->setPageStep(0);
    value = new QLabel(row);
    value->setFixedWidth(valueWidth);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont digits = value->font();
    digits.setStyleHint(QFont::Monospace);
    digits.setFixedPitch(true);
    value->setFont(digits);
    setSecondary(*value);
    line->addWidget(label);
    line->addWidget(slider, 1);
    line->addWidget(value);
    layout_->addWidget(row);
    return slider;
}

void PhotoOutlineFieldsView::showSliders() {
    const auto place = [](QSlider& slider, QLabel& label, double value) {
        // A held slider is left where the user's hand has it; only its number is updated.
        if (!slider.isSliderDown()) slider.setValue(int(std::lround(value * sliderSteps)));
        label.setText(text(sliderText(value)));
    };
    place(*sensitivity_, *sensitivityValue_, fields_->sensitivity());
    place(*smoothing_, *smoothingValue_, fields_->smoothing());
}

// The order and kinds of the rows are the same on every call, with only their contents changing;
// showPhoto matches them to existing widgets by index.
std::vector<PanelRow> PhotoOutlineFieldsView::rows() const {
    const PhotoOutlineFields& f = *fields_;
    // The callbacks keep this raw pointer, so they are valid only until fields_ is replaced.
    PhotoOutlineFields* edit = fields_.get();
    std::vector<std::string> papers;
    int selected = 0;
    for (const PhotoOutline::Paper paper : PhotoOutline::allPapers()) {
        // The index is the paper's position in allPapers(), the same list the picker's callback
        // indexes. It stays 0 if the current paper is not listed.
        if (paper == f.paper()) selected = int(papers.size());
        papers.push_back(PhotoOutline::title(paper));
    }
    return {
        picker({"Paper", papers, selected, true,
                [edit](int i) { edit->choosePaper(PhotoOutline::allPapers().at(size_t(i))); }}),
        toggle({"Grow by the fit (Slide)", f.photo().growWithFit, {}, [edit](bool on) { edit->setGrowWithFit(on); }}),
        value({"Grow by", f.photo().settings.grow, "mm", f.growEditable(), [edit](double v) { edit->setGrow(v); }}),
        value({"Smallest", f.photo().settings.minSize, "mm", true, [edit](double v) { edit->setMinSize(v); }}),
        button({"OK and Make Bin…",
                {},
                PhotoOutlineFields::makeBinHelp,
                f.canMakeBin(),
                false,
                [edit] { edit->makeBin(); }}),
        note("caption", {PhotoOutlineFields::caption, NoteRow::Style::caption}),
    };
}

void PhotoOutlineFieldsView::showPhoto(const PhotoDraft& photo) {
    // Live slider values stay while the user holds a slider.
    auto next = std::make_unique<PhotoOutlineFields>(editor_, photo);
    // Copies from the old fields, so this has to happen before fields_ is replaced below.
    if (sensitivity_->isSliderDown()) next->slideSensitivity(fields_->sensitivity());
    if (smoothing_->isSliderDown()) next->slideSmoothing(fields_->smoothing());
    fields_ = std::move(next);

    const QPixmap pixmap =
        sheetPicture(photo, CommandPanel::rowWidth, palette().color(QPalette::Highlight), devicePixelRatioF());
    picture_->setVisible(!pixmap.isNull());
    picture_->setPixmap(pixmap);
    const auto line = fields_->summary();
    summary_->setVisible(line.has_value());
    summary_->setText(line ? text(*line) : QString());
    showSliders();

    const std::vector<PanelRow> shown = rows();
    // The first call creates the widgets; later calls only refresh them, which keeps the pointers
    // handed out by row() valid.
    if (rows_.empty()) {
        for (const PanelRow& r : shown) {
            PanelRowWidget* widget = makeRowWidget(r, this);
            // The paper goes above the sliders, the rest below them.
            const int at =
                r.key.starts_with("picker:") ? layout_->indexOf(sensitivity_->parentWidget()) : layout_->count();
            layout_->insertWidget(at, widget);
            rows_.emplace_back(r.key, widget);
        }
        return;
    }
    // Also replaces the callbacks that still point to the previous fields object.
    for (size_t i = 0; i < shown.size(); ++i) rows_[i].second->showRow(shown[i]);
}

// Matches the keys recorded when the widgets were created, including the kind prefix.
PanelRowWidget* PhotoOutlineFieldsView::row(const std::string& key) const {
    for (const auto& [k, widget] : rows_)
        if (k == key) return widget;
    return nullptr;
}

} // namespace Quarvel
