/*
 * Builds the export dialog and keeps its controls in step with an ExportSheetModel, which holds
 * the options. A click copies the model's options, changes the copy and hands it back; the
 * callback given to the model runs refresh, which sets buttons, boxes, optional rows, status and
 * the Export button from the model again. The body rows are made once, in the constructor, from
 * the editor's result and project at that moment.
 */
#include "app/shell/ExportSheet.h"

#include <algorithm>

#include <QButtonGroup>
#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/panelviews/PanelRowWidgets.h"

namespace Quarvel {

namespace Exporter = TolvaCore::Exporter;

namespace {

constexpr int margin = 20, spacing = 14, sheetMinimumWidth = 420, rowGap = 6, dotSide = 10;
constexpr double titleScale = 1.4, smallScale = 0.9;

QString qs(const std::string& text) { return QString::fromStdString(text); }

void colorText(QLabel& label, const QColor& color) {
    QPalette palette = label.palette();
    palette.setColor(QPalette::WindowText, color);
    label.setPalette(palette);
}

// The scale multiplies the widget's current point size, so calls compound: 1.4 applied twice gives
// 1.96.
void scaleFont(QWidget& widget, double scale, bool bold) {
    QFont font = widget.font();
    font.setPointSizeF(font.pointSizeF() * scale);
    font.setBold(bold);
    widget.setFont(font);
}

QIcon colorDot(const TolvaKernel::Vec3f& color, qreal pixelRatio) {
    // The pixmap is sized in device pixels while painting stays in points: at a ratio of 2 it has
    // 20 by 20 pixels for a dot of 10.
    QPixmap pixmap(QSize(dotSide, dotSide) * pixelRatio);
    pixmap.setDevicePixelRatio(pixelRatio);
    // A new pixmap starts with undefined contents; without this the corners around the circle
    // could show anything.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgbF(color.x, color.y, color.z));
    p.drawEllipse(QRectF(0, 0, dotSide, dotSide));
    return QIcon(pixmap);
}

/// A titled row of exclusive choices; the button of choice i has the id i.
QWidget* segmented(const QString& title, const QStringList& choices, QButtonGroup*& group, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(title, row));
    layout->addStretch(1);
    // A button group is exclusive by default. The row owns it, so the pointer handed back is good
    // for as long as the row lives.
    group = new QButtonGroup(row);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(0);
    for (int i = 0; i < choices.size(); ++i) {
        auto* button = new QPushButton(choices[i], row);
        button->setCheckable(true);
        // Push buttons in a dialog are auto-default, and a focused one would take Return away from
        // the Export button.
        button->setAutoDefault(false);
        group->addButton(button, i);
        buttons->addWidget(button);
    }
    layout->addLayout(buttons);
    return row;
}

template <class T>
int indexOf(const std::vector<T>& values, T value) {
    // A value that is not in the list gives the list's size, an id no button has, so callers must
    // pass a listed value.
    return int(std::find(values.begin(), values.end(), value) - values.begin());
}

} // namespace

ExportSheet::ExportSheet(Editor& editor, std::string baseName, Exporter::Options start, Save save, QWidget* parent)
    : QDialog(parent), editor_(editor) {
    setWindowTitle(tr("Export"));
    auto* column = new QVBoxLayout(this);
    // The sheet takes the height of the rows the options call for.
    column->setSizeConstraint(QLayout::SetFixedSize);
    column->setContentsMargins(margin, margin, margin, margin);
    column->setSpacing(spacing);

    auto* title = new QLabel(tr("Export"), this);
    scaleFont(*title, titleScale, true);
    column->addWidget(title);

    auto* form = new QFrame(this);
    // The column adds a margin on both sides: 420 less 2 times 20 leaves 380 for the form.
    form->setMinimumWidth(sheetMinimumWidth - 2 * margin);
    form->setFrameShape(QFrame::StyledPanel);
    auto* rows = new QVBoxLayout(form);
    QStringList formats;
    for (Exporter::Format f : Exporter::allFormats()) formats << qs(Exporter::title(f));
    rows->addWidget(segmented(tr("Format"), formats, formats_, form));
    // The id is the format's index in allFormats, the order the buttons were made in. The signal
    // comes from clicks and not from setChecked, so refresh does not loop back into setOptions.
    connect(formats_, &QButtonGroup::idClicked, this, [this](int id) {
        setOptions([id](Exporter::Options& o) { o.format = Exporter::allFormats()[size_t(id)]; });
    });

    auto* header = new QHBoxLayout;
    auto* bodiesTitle = new QLabel(tr("Bodies"), form);
    scaleFont(*bodiesTitle, 1, true);
    header->addWidget(bodiesTitle);
    header->addStretch(1);
    for (const auto& [text, kind] : {std::pair{tr("Visible"), Exporter::Preset::Kind::visible},
                                     std::pair{tr("All"), Exporter::Preset::Kind::all}}) {
        auto* button = new QPushButton(text, form);
        button->setFlat(true);
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, [this, kind] { choosePreset(kind); });
        header->addWidget(button);
    }
    rows->addLayout(header);
    const auto secondary = PanelColors::secondary(*this);
    for (const ExportBodyRow& body : exportBodyRows(editor.result.get(), editor.projectWithDraft())) {
        auto* line = new QHBoxLayout;
        line->setSpacing(rowGap);
        auto* box = new QCheckBox(qs(body.name), form);
        box->setIcon(colorDot(body.color, devicePixelRatioF()));
        box->setAccessibleName(qs("export.body." + body.name));
        // Uses clicked rather than toggled, so the ticks that refresh sets do not count as
        // changes. The id is copied because the row it comes from ends with the loop.
        connect(box, &QCheckBox::clicked, this, [this, id = body.id](bool on) {
            setOptions([&](Exporter::Options& o) {
                if (on)
                    o.bodies.insert(id);
                else
                    o.bodies.erase(id);
            });
        });
        line->addWidget(box);
        if (body.hidden) {
            auto* hidden = new QLabel(tr("hidden"), form);
            colorText(*hidden, secondary);
            line->addWidget(hidden);
        }
        line->addStretch(1);
        rows->addLayout(line);
        // Pairs each box with its body's id, by which refresh finds whether to tick it.
        bodies_.emplace_back(body.id, box);
    }

    filesRow_ = segmented(tr("Files"), {tr("One file"), tr("One file per body")}, filesPerBody_, form);
    // The ids follow the order of the labels: 0 is one file, 1 is one file per body.
    connect(filesPerBody_, &QButtonGroup::idClicked, this,
            [this](int id) { setOptions([id](Exporter::Options& o) { o.filePerBody = id == 1; }); });
    rows->addWidget(filesRow_);
    stlRemark_ = new QLabel(tr("STL has no objects: the slicer sees all bodies as one part."), form);
    stlRemark_->setWordWrap(true);
    scaleFont(*stlRemark_, smallScale, false);
    colorText(*stlRemark_, secondary);
    rows->addWidget(stlRemark_);

    QStringList qualities;
    for (Exporter::Quality q : Exporter::allQualities()) qualities << qs(Exporter::title(q));
    qualityRow_ = segmented(tr("Quality"), qualities, qualities_, form);
    qualityRow_->setToolTip(tr("How closely triangles follow curved surfaces: Coarse 0.05 mm, Normal 0.01 mm, "
                               "Fine 0.005 mm"));
    connect(qualities_, &QButtonGroup::idClicked, this, [this](int id) {
        setOptions([id](Exporter::Options& o) { o.quality = Exporter::allQualities()[size_t(id)]; });
    });
    rows->addWidget(qualityRow_);
    column->addWidget(form);

    status_ = new QLabel(this);
    status_->setWordWrap(true);
    column->addWidget(status_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(tr("Cancel"), this);
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    export_ = new QPushButton(tr("Export…"), this);
    export_->setDefault(true);
    // Saves only when the model holds prepared files. The click does not itself close the sheet.
    connect(export_, &QPushButton::clicked, this, [this, save = std::move(save)] {
        if (model_->files()) save(model_->takeFiles(), model_->options());
    });
    buttons->addWidget(cancel);
    buttons->addWidget(export_);
    column->addLayout(buttons);

    // A preparation that ends after the sheet has gone reaches nothing.
    const QPointer<ExportSheet> self(this);
    // Made after all the controls, since refresh touches them and reads the model.
    model_ = std::make_unique<ExportSheetModel>(
        std::move(start),
        [self, &editor, baseName = std::move(baseName)](const Exporter::Options& options,
                                                        std::function<void(Editor::ExportOutcome)> done) {
            editor.makeExportFiles(options, baseName, [self, done = std::move(done)](Editor::ExportOutcome outcome) {
                if (self) done(std::move(outcome));
            });
        },
        [this] {
            // While the model's constructor runs, model_ is still null; a change reported then is
            // skipped here and caught up by the refresh that follows.
            if (model_) refresh();
        });
    refresh();
}

ExportSheet::~ExportSheet() = default;

// Applies the change to a copy and passes the whole set to the model in one call, so the model's
// own options are not edited behind its back.
void ExportSheet::setOptions(const std::function<void(Exporter::Options&)>& change) {
    Exporter::Options options = model_->options();
    change(options);
    model_->setOptions(std::move(options));
}

// Resolves the preset to body ids now and replaces the chosen bodies with them, leaving format,
// quality and file layout alone. The options keep the ids and not the preset, so hiding a body
// later does not alter the choice.
void ExportSheet::choosePreset(Exporter::Preset::Kind kind) {
    const auto bodies = Exporter::bodies({kind, {}}, editor_.result.get(), editor_.projectWithDraft());
    setOptions([&](Exporter::Options& o) { o.bodies = bodies; });
}

// Reads everything from the model and writes only to the controls, so it can run at any time once
// the model exists, and repeatedly.
void ExportSheet::refresh() {
    const Exporter::Options& options = model_->options();
    formats_->button(indexOf(Exporter::allFormats(), options.format))->setChecked(true);
    qualities_->button(indexOf(Exporter::allQualities(), options.quality))->setChecked(true);
    filesPerBody_->button(options.filePerBody ? 1 : 0)->setChecked(true);
    for (const auto& [id, box] : bodies_) box->setChecked(options.bodies.contains(id));
    filesRow_->setVisible(model_->offersFilePerBody());
    stlRemark_->setVisible(model_->warnsOfMergedSTL());
    qualityRow_->setVisible(model_->offersQuality());

    // The model gets the size formatter from here, which uses the user's locale, one decimal and
    // steps of 1000: 1500000 bytes read as 1.5 MB in an English locale.
    const ExportStatus status = model_->status([](uint64_t bytes) {
        return QLocale().formattedDataSize(qint64(bytes), 1, QLocale::DataSizeSIFormat).toStdString();
    });
    status_->setText(qs(status.text));
    colorText(*status_, status.failure ? PanelColors::failure : PanelColors::secondary(*this));
    // With no prepared files there is nothing to hand to save, so the button stays disabled until
    // a refresh finds some.
    export_->setEnabled(model_->files().has_value());
}

} // namespace Quarvel
