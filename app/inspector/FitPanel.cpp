/*
 * Builds the fit panel from fitPanelModel and works out a printer offset from the results of a
 * printed test. The constructor makes an outer layout that stays; each rebuild empties it and, if
 * the panel is open, puts in one new frame with the whole content. The printer offset is read from
 * the project and written through the editor, while the test's hole, first gap and step live in
 * test_ and survive rebuilds until the panel is next opened.
 */
#include "app/inspector/FitPanel.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/icons/Symbol.h"
#include "app/inspector/FormParts.h"
#include "app/inspector/NumberField.h"

namespace Quarvel {

namespace {

// Points.
constexpr int inset = 12, itemSpacing = 6, headerSpacing = 8;
constexpr int columnSpacing = 10, rowSpacing = 3, testTopSpace = 4;
constexpr int offsetFieldWidth = 90, testFieldWidth = 70;
// Relative to the label's own font: 12 points become 13.8.
constexpr double headlineScale = 1.15;

QString qs(const std::string& text) { return QString::fromStdString(text); }

// The new layout has no parent at first; addLayout makes column its owner, so it goes when the
// frame is deleted.
QHBoxLayout* row(QVBoxLayout* column, int spacing = headerSpacing) {
    auto* line = new QHBoxLayout;
    line->setSpacing(spacing);
    column->addLayout(line);
    return line;
}

// The width and accessible name go to the inner line edit, and the fixed size policy keeps the
// whole field from taking spare room in its row.
NumberField* numberField(const QString& name, Binding<double> value, int width, QWidget* parent) {
    auto* field = new NumberField(QString(), std::move(value), QStringLiteral("mm"), parent);
    field->field()->setFixedWidth(width);
    field->field()->setAccessibleName(name);
    field->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return field;
}

} // namespace

FitPanel::FitPanel(std::shared_ptr<Editor> editor, QWidget* parent) : EditorPanel(std::move(editor), parent) {
    setObjectName(QStringLiteral("FitPanel"));
    setAccessibleName(tr("Fit"));
    setFixedWidth(width);
    setAutoFillBackground(true);
    // rebuild casts layout() to QVBoxLayout, so a layout of this type has to be in place before
    // rebuildNow runs below.
    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    watch(this->editor().fitPanelOpen);
    watch(this->editor().project);
    watch(this->editor().printSettings());
    hide();
    rebuildNow();
}

void FitPanel::rebuild() {
    const bool open = editor().fitPanelOpen.get();
    // open_ still holds the state of the last rebuild, so this is true just when the panel goes
    // from closed to open. The test then starts over, while rebuilds of an open panel keep the
    // values entered.
    if (open && !open_) {
        test_ = FitTest{};
        testShown_ = false;
    }
    open_ = open;
    auto* frame = static_cast<QVBoxLayout*>(layout());
    // Deletes the old frame with all its children. It comes before the return for a closed panel,
    // which therefore holds no widgets.
    clearLayout();
    if (!open) {
        hide();
        return;
    }
    auto* panel = new QFrame(this);
    panel->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
    frame->addWidget(panel);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(inset, inset, inset, inset);
    column->setSpacing(itemSpacing);
    const FitPanelModel model = fitPanelModel(editor());

    QHBoxLayout* header = row(column);
    auto* title = new QLabel(tr("Fit"), panel);
    QFont headline = title->font();
    headline.setBold(true);
    headline.setPointSizeF(headline.pointSizeF() * headlineScale);
    title->setFont(headline);
    header->addWidget(title);
    QLabel* sub = captionLabel(tr("gap on each side"), panel);
    sub->setWordWrap(false);
    header->addWidget(sub);
    header->addStretch(1);
    auto* close = new QToolButton(panel);
    close->setAutoRaise(true);
    close->setIcon(symbolIcon("xmark"));
    close->setToolTip(tr("Close"));
    close->setAccessibleName(tr("Close"));
    connect(close, &QToolButton::clicked, this, [this] { closeFitPanel(editor()); });
    header->addWidget(close);

    auto* table = new QGridLayout;
    table->setHorizontalSpacing(columnSpacing);
    table->setVerticalSpacing(rowSpacing);
    for (int i = 0; i < int(model.gaps.size()); ++i) {
        const FitGapRow& gap = model.gaps[size_t(i)];
        auto* name = new QLabel(qs(gap.title), panel);
        QFont medium = name->font();
        medium.setWeight(QFont::Medium);
        name->setFont(medium);
        auto* value = new QLabel(qs(gap.gap), panel);
        value->setObjectName(QStringLiteral("gap:") + qs(gap.title));
        // The toolkit's fonts have digits of one width: right alignment lines them up.
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        table->addWidget(name, i, 0);
        table->addWidget(value, i, 1);
        table->addWidget(captionLabel(qs(gap.hint), panel), i, 2);
    }
    // The hint column takes the spare width, so names and gaps keep to the width they need.
    table->setColumnStretch(2, 1);
    column->addLayout(table);

    auto* divider = new QFrame(panel);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    column->addWidget(divider);

    QHBoxLayout* offsetRow = row(column);
    offsetRow->addWidget(new QLabel(tr("Printer offset"), panel));
    // Both lambdas below keep this reference; the panel shares ownership of the editor, so it
    // stays valid as long as the panel.
    Editor& e = editor();
    offsetRow->addWidget(numberField(
        tr("Printer offset"), {[&e] { return e.project->fitSettings().offset; }, [&e](double v) { e.setFitOffset(v); }},
        offsetFieldWidth, panel));
    offsetRow->addWidget(secondaryLabel(tr("a side"), panel));
    offsetRow->addStretch(1);
    column->addWidget(captionLabel(qs(model.note), panel));

    auto* disclosure = new QToolButton(panel);
    disclosure->setText(tr("From a printed Fit test"));
    disclosure->setAccessibleName(disclosure->text());
    disclosure->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    disclosure->setAutoRaise(true);
    disclosure->setArrowType(testShown_ ? Qt::DownArrow : Qt::RightArrow);
    connect(disclosure, &QToolButton::clicked, this, [this] {
        testShown_ = !testShown_;
        // Queued, since a rebuild at this point would delete the button whose click is being
        // handled.
        scheduleRebuild();
    });
    column->addWidget(disclosure);
    if (testShown_) {
        column->addSpacing(testTopSpace);
        column->addWidget(captionLabel(tr("Print the Fit test (Library → Fit test), then try the pegs: which is the "
                                          "first hole a peg slides into by hand?"),
                                       panel));
        // The hole on a line of its own: with both fields beside it the line is wider than the panel.
        QHBoxLayout* holeRow = row(column);
        auto* hole = new QComboBox(panel);
        hole->setAccessibleName(tr("Hole"));
        hole->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        for (int n = 1; n <= FitTest::holes; ++n) hole->addItem(tr("Hole %1").arg(n));
        // Holes count from 1 and combo box indexes from 0, so hole 3 is index 2. The activated
        // signal comes from the user's choice alone, so setting the index here starts no rebuild.
        hole->setCurrentIndex(test_.hole - 1);
        connect(hole, &QComboBox::activated, this, [this](int index) {
            test_.hole = index + 1;
            scheduleRebuild();
        });
        holeRow->addWidget(hole);
        holeRow->addStretch(1);
        QHBoxLayout* inputs = row(column);
        inputs->addWidget(new QLabel(tr("First gap"), panel));
        // The test's values are the panel's own: no limits, no project edit.
        const auto state = [this](double FitTest::*field) {
            // The pointer to member lets one lambda serve both start and step. The binding holds
            // copies of this and field, so it can outlive state.
            return Binding<double>{[this, field] { return test_.*field; },
                                   [this, field](double v) {
                                       test_.*field = v;
                                       // Changing test_ touches no watched field, so the rebuild
                                       // that renews the result has to be asked for.
                                       scheduleRebuild();
                                   }};
        };
        inputs->addWidget(numberField(tr("First gap"), state(&FitTest::start), testFieldWidth, panel));
        inputs->addWidget(new QLabel(tr("Step"), panel));
        inputs->addWidget(numberField(tr("Step"), state(&FitTest::step), testFieldWidth, panel));
        inputs->addStretch(1);

        QHBoxLayout* result = row(column);
        auto* found = new QLabel(qs(test_.result()), panel);
        found->setObjectName(QStringLiteral("FitTestResult"));
        found->setWordWrap(true);
        result->addWidget(found, 1);
        auto* set = new QPushButton(tr("Set"), panel);
        set->setAccessibleName(set->text());
        // Worked out at this rebuild and fixed in the handler. A change of hole, first gap or step
        // schedules a rebuild, which makes a new button with the new offset.
        const double offset = test_.suggestedOffset();
        connect(set, &QPushButton::clicked, this, [this, offset] { editor().setFitOffset(offset); });
        result->addWidget(set);

        auto* insert = new QToolButton(panel);
        insert->setText(tr("Insert the Fit test"));
        insert->setAccessibleName(insert->text());
        insert->setIcon(symbolIcon("ruler"));
        insert->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        insert->setAutoRaise(true);
        connect(insert, &QToolButton::clicked, this, [this] { insertFitTest(editor()); });
        column->addWidget(insert);
    }
    // Shown now rather than a turn later, so that the panel takes its new content's size.
    panel->show();
    show();
    // Tells the layout around the panel to ask for its size again.
    updateGeometry();
}

} // namespace Quarvel
