#include "app/inspector/InspectorPanel.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/commands/Commands.h"
#include "app/icons/Symbol.h"
#include "app/icons/ToolIcons.h"
#include "app/inspector/EditorPanel.h"
#include "app/inspector/FormParts.h"
#include "app/panels/InspectorModel.h"

namespace Quarvel {

namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }

class InspectorForm final : public EditorPanel {
public:
    explicit InspectorForm(std::shared_ptr<Editor> editor) : EditorPanel(std::move(editor), nullptr) {
        setObjectName(QStringLiteral("InspectorForm"));
        auto* column = new QVBoxLayout(this);
        column->setAlignment(Qt::AlignTop);
        watch(this->editor().selectedFeature);
        watch(this->editor().command);
        watch(this->editor().project);
        watch(this->editor().mode);
        watch(this->editor().selection);
        watch(this->editor().result);
        rebuildNow();
    }

protected:
    void rebuild() override {
        auto* column = static_cast<QVBoxLayout*>(layout());
        clearLayout();
        const InspectorModel model = inspectorModel(editor());
        if (model.notice) {
            auto* section = new QGroupBox(this);
            auto* rows = new QVBoxLayout(section);
            rows->addWidget(symbolLabel(model.notice->symbol, qs(model.notice->text), std::nullopt, section));
            column->addWidget(section);
        }
        if (model.feature) column->addWidget(featureHeader(*model.feature));
        if (!model.selection.empty()) {
            auto* section = new QGroupBox(tr("Selection"), this);
            auto* rows = new QVBoxLayout(section);
            for (const std::string& row : model.selection) rows->addWidget(new QLabel(qs(row), section));
            if (model.offersSketch) {
                auto* create = new QPushButton(tr("Create Sketch…"), section);
                connect(create, &QPushButton::clicked, this, [this] { beginSketch(editor()); });
                rows->addWidget(create);
            }
            column->addWidget(section);
        }
    }

private:
    // The step's kind, its name, its status and whether it is suppressed; every change is written
    // at once.
    QWidget* featureHeader(const UUID& id) {
        const TolvaCore::Feature feature = *editor().project.get()[id];
        auto* section = new QGroupBox(qs(feature.operation.displayName()), this);
        section->setObjectName(QStringLiteral("FeatureHeader"));
        auto* form = new QFormLayout(section);
        const auto write = [this, id](const std::function<void(TolvaCore::Feature&)>& change) {
            editor().updateProject([&](Project& project) { project.update(id, change); });
        };
        auto* name = new QLineEdit(qs(feature.name), section);
        name->setAccessibleName(tr("Name"));
        connect(name, &QLineEdit::textEdited, this,
                [write](const QString& text) { write([&](TolvaCore::Feature& f) { f.name = text.toStdString(); }); });
        form->addRow(tr("Name"), name);
        const TolvaCore::FeatureStatus status = editor().status(id);
        using Status = TolvaCore::FeatureStatus;
        if (const auto* failed = std::get_if<Status::Failed>(&status.value))
            form->addRow(symbolLabel("xmark.octagon.fill", qs(failed->message), FormColors::failure, section));
        else if (const auto* warning = std::get_if<Status::Warning>(&status.value))
            form->addRow(
                symbolLabel("exclamationmark.triangle.fill", qs(warning->message), FormColors::warning, section));
        auto* suppressed = new QCheckBox(tr("Suppressed"), section);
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
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setWidget(new InspectorForm(std::move(editor)));
}

} // namespace Quarvel
