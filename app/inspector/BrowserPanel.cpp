#include "app/inspector/BrowserPanel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

#include "app/icons/Symbol.h"
#include "app/icons/ToolIcons.h"
#include "app/inspector/EditorPanel.h"
#include "app/inspector/PanelMenu.h"
#include "app/panels/BrowserModel.h"

namespace Quarvel {

namespace {

constexpr int dotSize = 10;
constexpr int originPadding = 2;
constexpr int selectedAlpha = 46;

QString qs(const std::string& text) { return QString::fromStdString(text); }

QLabel* sectionTitle(const QString& title, QWidget* parent) {
    auto* label = new QLabel(title, parent);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    return label;
}

QToolButton* eyeButton(bool shown, const QString& help, const QString& name, QWidget* parent) {
    auto* eye = new QToolButton(parent);
    eye->setAutoRaise(true);
    eye->setIcon(symbolIcon(shown ? "eye" : "eye.slash"));
    eye->setToolTip(help);
    eye->setAccessibleName((shown ? QObject::tr("Hide ") : QObject::tr("Show ")) + name);
    return eye;
}

// Opens the entries as a context menu of `widget`.
void offerMenu(QWidget* widget, std::function<std::vector<MenuEntry>()> entries) {
    widget->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(widget, &QWidget::customContextMenuRequested, widget, [widget, entries](const QPoint& at) {
        QMenu menu; // not owned by the row, which a rebuild may delete while the menu is open
        fillMenu(menu, entries());
        menu.exec(widget->mapToGlobal(at));
    });
}

// A row that takes clicks, double clicks and the pointer over its whole rectangle.
class ClickRow : public QWidget {
public:
    using QWidget::QWidget;
    std::function<void()> clicked, doubleClicked;
    std::function<void(bool)> hovered;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        // The release that ends a double click is no further click.
        const bool second = std::exchange(doubled_, false);
        if (event->button() == Qt::LeftButton && !second && rect().contains(event->position().toPoint()) && clicked)
            clicked();
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) return;
        doubled_ = true;
        if (doubleClicked) doubleClicked();
    }
    void enterEvent(QEnterEvent*) override {
        if (hovered) hovered(true);
    }
    void leaveEvent(QEvent*) override {
        if (hovered) hovered(false);
    }

private:
    bool doubled_ = false;
};

class BrowserList final : public EditorPanel {
public:
    explicit BrowserList(std::shared_ptr<Editor> editor) : EditorPanel(std::move(editor), nullptr) {
        setObjectName(QStringLiteral("BrowserList"));
        auto* column = new QVBoxLayout(this);
        column->setAlignment(Qt::AlignTop);
        watch(this->editor().project);
        watch(this->editor().result);
        watch(this->editor().selection);
        watch(this->editor().command);
        rebuildNow();
    }

protected:
    void rebuild() override {
        auto* column = static_cast<QVBoxLayout*>(layout());
        clearLayout();
        const BrowserModel model = browserModel(editor());
        column->addWidget(sectionTitle(tr("Project"), this));
        column->addWidget(sectionTitle(tr("Bodies"), this));
        if (model.bodies.empty()) {
            auto* none = new QLabel(qs(std::string(noBodiesText)), this);
            none->setForegroundRole(QPalette::PlaceholderText);
            column->addWidget(none);
        }
        for (const BodyRowModel& body : model.bodies) column->addWidget(bodyRow(body));
        column->addWidget(sketchesHeader(model.sketchesButton));
        for (const SketchRowModel& sketch : model.sketches) column->addWidget(sketchRow(sketch));
        if (!model.smartObjects.empty()) column->addWidget(sectionTitle(tr("Smart Objects"), this));
        for (const SmartObjectRowModel& object : model.smartObjects) column->addWidget(smartObjectRow(object));
        column->addWidget(sectionTitle(tr("Origin"), this));
        for (const OriginRowModel& origin : model.origins) column->addWidget(originRow(origin));
    }

private:
    QWidget* bodyRow(const BodyRowModel& body) {
        auto* row = new QWidget(this);
        row->setObjectName(QStringLiteral("BodyRow"));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        auto* dot = new QLabel(row);
        dot->setFixedSize(dotSize, dotSize);
        const QColor color = QColor::fromRgbF(body.color.x, body.color.y, body.color.z);
        dot->setStyleSheet(QStringLiteral("background: %1; border-radius: %2px;").arg(color.name()).arg(dotSize / 2));
        line->addWidget(dot);
        auto* name = new QLineEdit(qs(body.name), row);
        name->setPlaceholderText(tr("Name"));
        name->setAccessibleName(tr("Name of ") + qs(body.name));
        name->setFrame(false);
        line->addWidget(name, 1);
        const UUID id = body.id;
        connect(name, &QLineEdit::editingFinished, this, [this, name, id] {
            if (!name->isModified()) return;
            name->setModified(false);
            name->setText(qs(renameBody(editor(), id, name->text().toStdString())));
        });
        auto* filament = new QToolButton(row);
        filament->setObjectName(QStringLiteral("Filament"));
        filament->setAutoRaise(true);
        filament->setText(QStringLiteral("F%1").arg(body.filament));
        filament->setAccessibleName(tr("Filament of ") + qs(body.name));
        filament->setToolTip(tr("The filament this body prints with (AMS / MMU slot), for multi-colour 3MF"));
        if (body.filament == 1) filament->setForegroundRole(QPalette::PlaceholderText);
        filament->setPopupMode(QToolButton::InstantPopup);
        auto* slotMenu = new QMenu(filament);
        connect(slotMenu, &QMenu::aboutToShow, this, [this, slotMenu, id] {
            slotMenu->clear();
            fillMenu(*slotMenu, filamentMenu(editor(), id));
        });
        filament->setMenu(slotMenu);
        line->addWidget(filament);
        auto* eye = eyeButton(!body.hidden, body.hidden ? tr("Show") : tr("Hide"), qs(body.name), row);
        connect(eye, &QToolButton::clicked, this, [this, id] { toggleBodyHidden(editor(), id); });
        line->addWidget(eye);
        offerMenu(row, [this, id, name] { return bodyMenu(editor(), id, [name] { name->setFocus(); }); });
        return row;
    }

    QWidget* sketchesHeader(const std::string& button) {
        auto* header = new QWidget(this);
        auto* line = new QHBoxLayout(header);
        line->setContentsMargins(0, 0, 0, 0);
        line->addWidget(sectionTitle(tr("Sketches"), header));
        line->addStretch(1);
        if (!button.empty()) {
            auto* all = new QToolButton(header);
            all->setObjectName(QStringLiteral("AllSketches"));
            all->setAutoRaise(true);
            all->setText(qs(button));
            connect(all, &QToolButton::clicked, this, [this] { toggleAllSketches(editor()); });
            line->addWidget(all);
        }
        return header;
    }

    QWidget* sketchRow(const SketchRowModel& sketch) {
        auto* row = new QWidget(this);
        row->setObjectName(QStringLiteral("SketchRow"));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        auto* title = new QToolButton(row);
        title->setAutoRaise(true);
        title->setIcon(toolIcon(ToolGlyph::sketch));
        title->setText(qs(sketch.name));
        title->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        if (!sketch.visible) title->setForegroundRole(QPalette::PlaceholderText);
        const UUID id = sketch.id;
        connect(title, &QToolButton::clicked, this, [this, id] { editor().selectedFeature = id; });
        line->addWidget(title);
        line->addStretch(1);
        auto* eye =
            eyeButton(sketch.visible, sketch.visible ? tr("Hide sketch") : tr("Show sketch"), qs(sketch.name), row);
        connect(eye, &QToolButton::clicked, this, [this, id] { toggleSketchVisible(editor(), id); });
        line->addWidget(eye);
        offerMenu(row, [this, id] { return sketchMenu(editor(), id); });
        offerMenu(title, [this, id] { return sketchMenu(editor(), id); });
        return row;
    }

    QWidget* smartObjectRow(const SmartObjectRowModel& object) {
        auto* row = new ClickRow(this);
        row->setObjectName(QStringLiteral("SmartObjectRow"));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        auto* icon = new QLabel(row);
        icon->setPixmap(toolIcon(ToolGlyph::copies).pixmap(16, 16));
        line->addWidget(icon);
        line->addWidget(new QLabel(qs(object.name), row));
        line->addStretch(1);
        auto* count = new QLabel(QString::number(object.placements), row);
        count->setForegroundRole(QPalette::PlaceholderText);
        line->addWidget(count);
        const UUID id = object.id;
        row->doubleClicked = [this, id] { editor().objectToEdit = id; };
        offerMenu(row, [this, id] { return smartObjectMenu(editor(), id); });
        return row;
    }

    QWidget* originRow(const OriginRowModel& origin) {
        auto* row = new ClickRow(this);
        row->setObjectName(QStringLiteral("OriginRow"));
        row->setAccessibleName(qs(origin.title));
        row->setToolTip(qs(origin.help));
        row->setAttribute(Qt::WA_StyledBackground);
        if (origin.selected) {
            QColor accent = palette().color(QPalette::Highlight);
            accent.setAlpha(selectedAlpha);
            row->setStyleSheet(QStringLiteral("QWidget#OriginRow { background: %1; border-radius: 6px; }")
                                   .arg(accent.name(QColor::HexArgb)));
        }
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(originPadding, originPadding, originPadding, originPadding);
        auto* icon = new QLabel(row);
        icon->setPixmap(toolIcon(ToolGlyph::plane).pixmap(16, 16));
        line->addWidget(icon);
        line->addWidget(new QLabel(qs(origin.title), row), 1);
        const TolvaCore::StandardPlane plane = origin.plane;
        row->clicked = [this, plane] { clickOrigin(editor(), plane); };
        row->doubleClicked = [this, plane] { sketchOnOrigin(editor(), plane); };
        row->hovered = [this, plane](bool entered) { hoverOrigin(editor(), plane, entered); };
        offerMenu(row, [this, plane] {
            return std::vector<MenuEntry>{
                {"Create Sketch\u2026", {}, {}, [this, plane] { sketchOnOrigin(editor(), plane); }}};
        });
        return row;
    }
};

} // namespace

BrowserPanel::BrowserPanel(std::shared_ptr<Editor> editor, QWidget* parent) : QScrollArea(parent) {
    setObjectName(QStringLiteral("Browser"));
    setAccessibleName(tr("Project"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setWidget(new BrowserList(std::move(editor)));
}

} // namespace Quarvel
