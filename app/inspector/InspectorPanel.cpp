/*
 * Shows the editor's current state as a column of group boxes and writes edits back as they are
 * made. The form registers the editor values it depends on, and each rebuild empties the column
 * and fills it anew from inspectorModel. Controls take their starting values from the model and
 * hand changes to the model's callbacks or, for the step's name and suppression, to updateProject.
 * Because the widgets are replaced on a rebuild, the callbacks hold copies of what they need, not
 * references into the model.
 */
#include "app/inspector/InspectorPanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/commands/CommandHooks.h"
#include "app/commands/Commands.h"
#include "app/editor/ShownName.h"
#include "app/icons/Symbol.h"
#include "app/icons/ToolIcons.h"
#include "app/inspector/EditorPanel.h"
#include "app/inspector/FormParts.h"
#include "app/inspector/LiveTextField.h"
#include "app/inspector/NumberField.h"
#include "app/inspector/ResultModePicker.h"
#include "app/panels/FeatureSummary.h"
#include "app/panels/InPlaceSections.h"
#include "app/panels/SketchSection.h"
#include "app/panels/InspectorModel.h"

namespace Quarvel {

namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }

// Has no fields of its own: what is shown lives in the child widgets and in the callbacks they
// hold, so a rebuild has no state to carry over.
class InspectorForm final : public EditorPanel {
public:
    explicit InspectorForm(std::shared_ptr<Editor> editor) : EditorPanel(std::move(editor), nullptr) {
        setObjectName(QStringLiteral("InspectorForm"));
        auto* column = new QVBoxLayout(this);
        column->setAlignment(Qt::AlignTop);
        // The parameter hides the editor() method and has already been moved from, hence
        // this->editor() here. A value that rebuild starts to read needs a watch of its own, or
        // the form won't follow its changes.
        watch(this->editor().selectedFeature);
        watch(this->editor().command);
        watch(this->editor().project);
        watch(this->editor().mode);
        watch(this->editor().selection);
        watch(this->editor().result);
        watch(this->editor().gearSpin);
        // Comes last, because rebuild finds its column through layout(), which must be set by
        // then.
        rebuildNow();
    }

protected:
    void rebuild() override {
        // The cast holds because the constructor installs a QVBoxLayout and the column stays in
        // place when its contents are cleared.
        auto* column = static_cast<QVBoxLayout*>(layout());
        clearLayout();
        // The model is a local that ends with this call. Each of its parts is optional, and an
        // absent or empty one gets no box at all. Those present are added in a fixed order:
        // notice, step, library part, selection.
        const InspectorModel model = inspectorModel(editor());
        if (model.notice) {
            auto* section = new QGroupBox(this);
            auto* rows = new QVBoxLayout(section);
            rows->addWidget(symbolLabel(model.notice->symbol, qs(model.notice->text), std::nullopt, section));
            column->addWidget(section);
        }
        if (model.feature) {
            column->addWidget(featureHeader(*model.feature));
            // The sections under the header are independent of each other: a step may give a
            // summary, in-place values, sketch sections, several of these or none.
            if (auto summary = featureSummary(editor(), *model.feature)) column->addWidget(summarySection(*summary));
            if (auto section = inPlaceSection(editor(), *model.feature)) column->addWidget(inPlace(*section));
            if (auto sketch = sketchSections(editor(), *model.feature, localeNumberStyle())) {
                // inPlace copies the texts and callbacks it needs into the widgets, so the
                // sections may end with this block.
                column->addWidget(inPlace(sketch->sketch));
                if (sketch->curve) column->addWidget(inPlace(*sketch->curve));
            }
        }
        if (model.library) {
            auto* section = new QGroupBox(tr("From the Part Library"), this);
            auto* rows = new QFormLayout(section);
            rows->addRow(secondaryLabel(tr("Part"), section), new QLabel(qs(model.library->title), section));
            auto* edit = new QPushButton(tr("Edit Library Part…"), section);
            edit->setToolTip(tr("Open the part again with its values; OK puts the changed part in place of its steps"));
            // The instance is copied into the handler, since a click comes long after the model is
            // gone.
            connect(edit, &QPushButton::clicked, this,
                    [this, instance = *model.library] { commandHooks().editLibraryInstance(editor(), instance); });
            rows->addRow(edit);
            column->addWidget(section);
        }
        if (!model.selection.empty()) {
            auto* section = new QGroupBox(tr("Selection"), this);
            auto* rows = new QVBoxLayout(section);
            for (const std::string& row : model.selection) rows->addWidget(new QLabel(qs(row), section));
            // Looked at only when something is selected, so the button doesn't appear without the
            // rows it refers to.
            if (model.offersSketch) {
                auto* create = new QPushButton(tr("Create Sketch…"), section);
                connect(create, &QPushButton::clicked, this, [this] { beginSketch(editor()); });
                rows->addWidget(create);
            }
            column->addWidget(section);
        }
    }

private:
    // The step's settings as label and value rows, then its spin controls side by side and its
    // buttons one under the other.
    QWidget* summarySection(const FeatureSummary& summary) {
        auto* section = new QGroupBox(this);
        section->setObjectName(QStringLiteral("FeatureSummary"));
        auto* form = new QFormLayout(section);
        for (const SummaryRow& row : summary.rows) {
            auto* value = new QLabel(qs(row.value), section);
            value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            value->setWordWrap(true);
            value->setAccessibleName(qs(row.label));
            // Lets the user select a value with the mouse and copy it.
            value->setTextInteractionFlags(Qt::TextSelectableByMouse);
            form->addRow(secondaryLabel(qs(row.label), section), value);
        }
        // Shared by the spin controls and the buttons below. It captures by reference but is
        // called only within this method; the click handler outlives the method and so takes its
        // own copy of press.
        const auto button = [&](const ButtonRow& row) {
            auto* push = new QPushButton(qs(row.title), section);
            if (!row.symbol.empty()) push->setIcon(symbolIcon(row.symbol));
            push->setAccessibleName(qs(row.title));
            connect(push, &QPushButton::clicked, this, [press = row.press] { press(); });
            return push;
        };
        // Without this check, a step with no spin controls would get an empty row.
        if (!summary.spin.empty()) {
            auto* spin = new QHBoxLayout;
            for (const ButtonRow& row : summary.spin) spin->addWidget(button(row));
            // Takes up the spare width, so the controls stay together at the leading side.
            spin->addStretch(1);
            form->addRow(spin);
        }
        for (const ButtonRow& row : summary.buttons) form->addRow(button(row));
        return section;
    }

    // The step's main values, each control writing the step at once; then its result pickers.
    QWidget* inPlace(const InPlaceSection& section) {
        auto* box = new QGroupBox(qs(section.header), this);
        box->setObjectName(QStringLiteral("InPlaceSection"));
        auto* form = new QFormLayout(box);
        // Each kind of row has its own branch, and a kind that matches none is left out without a
        // message. A new alternative in InPlaceRow therefore needs a branch here.
        for (const InPlaceRow& row : section.rows) {
            if (const auto* number = std::get_if<ValueRow>(&row)) {
                // The getter returns the number captured now, not a live one: a field built at 5
                // goes on reading 5, and a newer value reaches the form with the next rebuild's
                // new field.
                const double shown = number->value;
                form->addRow(new NumberField(qs(number->title), {[shown] { return shown; }, number->set},
                                             qs(number->unit), box));
            } else if (const auto* picker = std::get_if<PickerRow>(&row)) {
                auto* menu = new QComboBox(box);
                menu->setAccessibleName(qs(picker->title));
                for (const std::string& option : picker->options) menu->addItem(qs(option));
                menu->setCurrentIndex(picker->selected);
                // activated comes only from a user's choice, so setting the index from code
                // doesn't write to the step.
                connect(menu, &QComboBox::activated, this, [choose = picker->choose](int i) { choose(i); });
                form->addRow(secondaryLabel(qs(picker->title), box), menu);
            } else if (const auto* toggle = std::get_if<ToggleRow>(&row)) {
                auto* check = new QCheckBox(qs(toggle->title), box);
                // Set before the connection is made, because toggled is also emitted for changes
                // from code. In the other order, building the form with a ticked box would itself
                // write to the step.
                check->setChecked(toggle->on);
                connect(check, &QCheckBox::toggled, this, [set = toggle->set](bool on) { set(on); });
                form->addRow(check);
            } else if (const auto* button = std::get_if<ButtonRow>(&row)) {
                auto* push = new QPushButton(qs(button->title), box);
                push->setAccessibleName(qs(button->title));
                push->setEnabled(button->enabled);
                connect(push, &QPushButton::clicked, this, [press = button->press] { press(); });
                form->addRow(push);
            } else if (const auto* text = std::get_if<TextRow>(&row)) {
                // The merge key that comes with the typed text is passed on unchanged, so the
                // receiver can tell which edits belong together.
                auto* field = new LiveTextField(
                    qs(text->text),
                    [set = text->set](const QString& typed, MergeKey merge) { set(typed.toStdString(), merge); }, box);
                field->setAccessibleName(qs(text->title));
                form->addRow(secondaryLabel(qs(text->title), box), field);
            } else if (const auto* value = std::get_if<SummaryRow>(&row)) {
                auto* text = new QLabel(qs(value->value), box);
                text->setAccessibleName(qs(value->label));
                text->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
                form->addRow(secondaryLabel(qs(value->label), box), text);
            }
        }
        // The picker needs both the mode and its target; with only one of them, no row is added.
        if (section.mode && section.target)
            form->addRow(new ResultModePicker(editor(), *section.mode, *section.target, box));
        return box;
    }

    // The step's kind, its name, its status and whether it is suppressed; every change is written
    // at once.
    QWidget* featureHeader(const UUID& id) {
        // The id must name a step of the current project, as the result of the lookup is
        // dereferenced. The step is copied, so the header is built from one consistent state.
        const TolvaCore::Feature feature = *editor().project.get()[id];
        // Titled after the step's kind, or an import's mesh or file, whose name may be any length.
        auto* section = new QGroupBox(qs(shownName(feature.operation.displayName())), this);
        section->setObjectName(QStringLiteral("FeatureHeader"));
        auto* form = new QFormLayout(section);
        // Keeps the id rather than the step and looks the step up at each write, so an edit
        // applies to the project as it is then. The change and the text it uses are held by
        // reference, which relies on updateProject running the function before it returns. Without
        // a merge key, as for the suppressed box, the edit goes in with noMerge.
        const auto write = [this, id](const std::function<void(TolvaCore::Feature&)>& change,
                                      MergeKey merge = noMerge) {
            editor().updateProject([&](Project& project) { project.update(id, change); }, merge);
        };
        auto* name = new LiveTextField(
            qs(editedName(feature.name)),
            [write](const QString& text, MergeKey merge) {
                write([&](TolvaCore::Feature& f) { f.name = text.toStdString(); }, merge);
            },
            section);
        name->setAccessibleName(tr("Name"));
        form->addRow(tr("Name"), name);
        const TolvaCore::FeatureStatus status = editor().status(id);
        using Status = TolvaCore::FeatureStatus;
        // The status holds one alternative at a time, so at most one message row appears; a status
        // other than these two adds none.
        if (const auto* failed = std::get_if<Status::Failed>(&status.value))
            form->addRow(symbolLabel("xmark.octagon.fill", qs(failed->message), FormColors::failure, section));
        else if (const auto* warning = std::get_if<Status::Warning>(&status.value))
            form->addRow(
                symbolLabel("exclamationmark.triangle.fill", qs(warning->message), FormColors::warning, section));
        auto* suppressed = new QCheckBox(tr("Suppressed"), section);
        // Set before connecting, as with the toggles in inPlace, so that showing a suppressed step
        // doesn't write to the project.
        suppressed->setChecked(feature.suppressed);
        connect(suppressed, &QCheckBox::toggled, this,
                [write](bool on) { write([&](TolvaCore::Feature& f) { f.suppressed = on; }); });
        form->addRow(suppressed);
        return section;
    }
};

} // namespace

InspectorPanel::InspectorPanel(std::shared_ptr<Editor> editor, QWidget* parent) : QScrollArea(parent) {
    setObjectName(QStringLiteral("Inspector"));
    setAccessibleName(tr("Inspector"));
    // Lets the form follow the viewport's width, which is what makes its wrapping labels wrap
    // instead of running out of view.
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    // The scroll area takes ownership of the form here, which is why the form is made without a
    // parent.
    setWidget(new InspectorForm(std::move(editor)));
}

} // namespace Quarvel
