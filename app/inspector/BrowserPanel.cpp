/*
 * Shows the project as one scrolling column of rows and turns actions on them into calls on the
 * editor. A change to a watched editor field leads to a rebuild, which asks browserModel for the
 * current state, flattens it into a list of entries, derives each row's size from a sample row and
 * hands the sizes to ListPanel. The widget for an entry is made separately, when makeRow is asked
 * for its index. Row handlers hold ids or planes rather than references into the entries, because
 * the next rebuild replaces those.
 */
#include "app/inspector/BrowserPanel.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QStyle>
#include <QToolButton>

#include <algorithm>
#include <map>
#include <type_traits>
#include <utility>
#include <variant>

#include "app/icons/Symbol.h"
#include "app/icons/ToolIcons.h"
#include "app/inspector/ListPanel.h"
#include "app/inspector/PanelMenu.h"
#include "app/panels/BrowserModel.h"

namespace Quarvel {

namespace {

constexpr int dotSize = 10;
constexpr int originPadding = 2;
// Out of 255, so a selected row is tinted at about 18 % of the highlight colour.
constexpr int selectedAlpha = 46;

QString qs(const std::string& text) { return QString::fromStdString(text); }

QLabel* sectionTitle(const QString& title, QWidget* parent) {
    auto* label = new QLabel(title, parent);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    return label;
}

// The icon shows the present state while the accessible name says what a click does: a shown body
// "Part" has the "eye" icon and is announced as "Hide Part". The caller connects the click.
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
        // The entries are asked for at each opening, so they match the editor at that moment and
        // not when the row was made.
        fillMenu(menu, entries());
        // The position is mapped before exec blocks; nothing after exec touches the widget, which
        // may be gone by then.
        menu.exec(widget->mapToGlobal(at));
    });
}

// A row that takes clicks, double clicks and the pointer over its whole rectangle.
class ClickRow : public QWidget {
public:
    using QWidget::QWidget;
    // Each callback may stay empty and is tested before the call: a smart object row sets
    // doubleClicked alone, an origin row all three.
    std::function<void()> clicked, doubleClicked;
    std::function<void(bool)> hovered;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        // The release that ends a double click is no further click.
        const bool second = std::exchange(doubled_, false);
        // The button has to go up inside the row, so a press dragged out and let go elsewhere is
        // no click.
        if (event->button() == Qt::LeftButton && !second && rect().contains(event->position().toPoint()) && clicked)
            clicked();
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) return;
        // A double click arrives as press, release, double click, release. The first release has
        // already called clicked, so a row with both handlers runs clicked and then doubleClicked;
        // this flag makes the last release do nothing.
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

// The rows stand as in a column laid out by the style.
int layoutMetric(QStyle::PixelMetric which) { return std::max(0, QApplication::style()->pixelMetric(which)); }

// QMargins takes left, top, right and bottom in that order. layoutMetric turns a negative answer
// of the style into 0.
QMargins layoutMargins() {
    return {layoutMetric(QStyle::PM_LayoutLeftMargin), layoutMetric(QStyle::PM_LayoutTopMargin),
            layoutMetric(QStyle::PM_LayoutRightMargin), layoutMetric(QStyle::PM_LayoutBottomMargin)};
}

// Entries can be compared so that rebuild can tell which rows stayed the same; two titles are
// equal when their texts are.
struct SectionTitle {
    QString text;
    friend bool operator==(const SectionTitle&, const SectionTitle&) = default;
};
struct NoBodies {
    friend bool operator==(const NoBodies&, const NoBodies&) = default;
};
struct SketchesHeader {
    /// "Hide All" or "Show All"; none without sketches.
    std::string button;
    friend bool operator==(const SketchesHeader&, const SketchesHeader&) = default;
};
using BrowserEntry = std::variant<SectionTitle, NoBodies, BodyRowModel, SketchesHeader, SketchRowModel,
                                  SmartObjectRowModel, OriginRowModel>;

// The text whose width adds to a row's least width beyond that of a row of its kind.
QString widthText(const BrowserEntry& entry) {
    // Body rows and the NoBodies row end at the empty text, so they get just the width of their
    // kind: a body's name sits in an edit field, whose least width does not grow with its text.
    return std::visit(
        [](const auto& row) -> QString {
            using Row = std::decay_t<decltype(row)>;
            if constexpr (std::is_same_v<Row, SectionTitle>) return row.text;
            if constexpr (std::is_same_v<Row, SketchesHeader>) return qs(row.button);
            if constexpr (std::is_same_v<Row, SketchRowModel>) return qs(row.name);
            if constexpr (std::is_same_v<Row, OriginRowModel>) return qs(row.title);
            if constexpr (std::is_same_v<Row, SmartObjectRowModel>)
                return qs(row.name) + QString::number(row.placements);
            return {};
        },
        entry);
}

// Rows of one kind are alike in height; a header with a button is taller than one without.
int kindOf(const BrowserEntry& entry) {
    // Doubling the index leaves an odd number free beside each type, which only the header uses.
    // The header has index 3, so it gives 6 without a button and 7 with one; a sketch row gives 8.
    const auto* header = std::get_if<SketchesHeader>(&entry);
    return int(entry.index()) * 2 + (header && !header->button.empty() ? 1 : 0);
}

// The rows of the project; only those in view exist as widgets.
class BrowserList final : public ListPanel {
public:
    explicit BrowserList(std::shared_ptr<Editor> editor)
        : ListPanel(std::move(editor), Qt::Vertical, layoutMargins(), layoutMetric(QStyle::PM_LayoutVerticalSpacing)) {
        setObjectName(QStringLiteral("BrowserList"));
        // The parameter hides the accessor of the same name and has already been moved from, hence
        // this->editor().
        watch(this->editor().project);
        watch(this->editor().result);
        watch(this->editor().selection);
        watch(this->editor().command);
        // The class is final and its members exist by now, so this virtual call reaches the
        // rebuild below with entries_ ready and empty.
        rebuildNow();
    }

protected:
    void rebuild() override {
        const BrowserModel model = browserModel(editor());
        std::vector<BrowserEntry> entries;
        entries.reserve(model.bodies.size() + model.sketches.size() + model.smartObjects.size() + 8);
        entries.emplace_back(SectionTitle{tr("Project")});
        entries.emplace_back(SectionTitle{tr("Bodies")});
        if (model.bodies.empty()) entries.emplace_back(NoBodies{});
        entries.insert(entries.end(), model.bodies.begin(), model.bodies.end());
        entries.emplace_back(SketchesHeader{model.sketchesButton});
        entries.insert(entries.end(), model.sketches.begin(), model.sketches.end());
        if (!model.smartObjects.empty()) entries.emplace_back(SectionTitle{tr("Smart Objects")});
        entries.insert(entries.end(), model.smartObjects.begin(), model.smartObjects.end());
        entries.emplace_back(SectionTitle{tr("Origin")});
        entries.insert(entries.end(), model.origins.begin(), model.origins.end());

        // One row of each kind made for the purpose gives the kind's extent, as rows lay themselves
        // out, and whether Tab stops in it.
        struct Sample {
            Extent extent;
            int textWidth = 0;
        };
        std::map<int, Sample> samples;
        std::vector<Extent> extents;
        extents.reserve(entries.size());
        for (const BrowserEntry& entry : entries) {
            const int textWidth = buttonTextWidth(font(), widthText(entry));
            auto sample = samples.find(kindOf(entry));
            if (sample == samples.end()) {
                // The sample is a child of the list while it is measured, and unique_ptr deletes
                // it at the end of the block; only its numbers stay.
                const std::unique_ptr<QWidget> row(make(entry));
                const Extent extent{row->sizeHint().height(), row->minimumSizeHint().width(), hasTabStop(*row)};
                sample = samples.emplace(kindOf(entry), Sample{extent, textWidth}).first;
            }
            const Sample& kind = sample->second;
            // Takes the sample's text width out and puts this row's in. If the sample needs 120
            // with a text of 40, a row of its kind with a text of 65 gets 120 + 65 - 40 = 145.
            // Height and Tab stop are the sample's.
            extents.push_back(
                {kind.extent.along, kind.extent.across + textWidth - kind.textWidth, kind.extent.tabStop});
        }
        // After the swap entries_ holds the new rows, which makeRow reads, and the local vector
        // the old ones. The callback says whether row i is unchanged, index by index: a second
        // body added after the first leaves rows 0 to 2 equal, while row 3 was the sketches header
        // and now differs. The bounds test covers a list that has grown. The callback refers to
        // locals, so it is valid during this call only.
        std::swap(entries_, entries);
        setRows(std::move(extents), [&](size_t i) { return i < entries.size() && entries[i] == entries_[i]; });
    }

    QWidget* makeRow(size_t index) override { return make(entries_[index]); }

private:
    // Makes the widget for one entry as a child of the list. It reads its argument and not
    // entries_, so rebuild can make samples before the new entries are in place.
    QWidget* make(const BrowserEntry& entry) {
        return std::visit(
            [this](const auto& row) -> QWidget* {
                using Row = std::decay_t<decltype(row)>;
                if constexpr (std::is_same_v<Row, SectionTitle>) return sectionTitle(row.text, this);
                if constexpr (std::is_same_v<Row, NoBodies>) {
                    auto* none = new QLabel(qs(std::string(noBodiesText)), this);
                    none->setForegroundRole(QPalette::PlaceholderText);
                    return none;
                }
                if constexpr (std::is_same_v<Row, BodyRowModel>) return bodyRow(row);
                if constexpr (std::is_same_v<Row, SketchesHeader>) return sketchesHeader(row.button);
                if constexpr (std::is_same_v<Row, SketchRowModel>) return sketchRow(row);
                if constexpr (std::is_same_v<Row, SmartObjectRowModel>) return smartObjectRow(row);
                if constexpr (std::is_same_v<Row, OriginRowModel>) return originRow(row);
            },
            entry);
    }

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
        // Copied because body refers to an entry that the next rebuild destroys, while the
        // handlers below run later.
        const UUID id = body.id;
        connect(name, &QLineEdit::editingFinished, this, [this, name, id] {
            // The signal also comes when the focus merely leaves the field. Only the user's typing
            // sets the modified flag, so passing through renames nothing.
            if (!name->isModified()) return;
            // Cleared before the rename, so that a second signal does not repeat it and rebuildNow
            // no longer finds unfinished typing to wait for.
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
        // Filled at each opening to match the editor's state then; without clear the entries of
        // earlier openings would pile up.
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
        // An empty text means no button, and kindOf then counts the header as a different kind of
        // row.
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
        // clicked stays empty, so a single click does nothing here and only a double click sets
        // the object to edit.
        row->doubleClicked = [this, id] { editor().objectToEdit = id; };
        offerMenu(row, [this, id] { return smartObjectMenu(editor(), id); });
        return row;
    }

    QWidget* originRow(const OriginRowModel& origin) {
        auto* row = new ClickRow(this);
        row->setObjectName(QStringLiteral("OriginRow"));
        row->setAccessibleName(qs(origin.title));
        row->setToolTip(qs(origin.help));
        // Lets the style sheet below paint the background of this QWidget subclass, which has no
        // paintEvent of its own.
        row->setAttribute(Qt::WA_StyledBackground);
        if (origin.selected) {
            QColor accent = palette().color(QPalette::Highlight);
            accent.setAlpha(selectedAlpha);
            // Naming the row in the selector keeps the background off the labels inside it.
            // HexArgb puts the alpha first, so 46 gives #2e followed by the colour.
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

    std::vector<BrowserEntry> entries_;
};

} // namespace

BrowserPanel::BrowserPanel(std::shared_ptr<Editor> editor, QWidget* parent) : QScrollArea(parent) {
    setObjectName(QStringLiteral("Browser"));
    setAccessibleName(tr("Project"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    // setWidget makes the scroll area the owner of the list.
    setWidget(new BrowserList(std::move(editor)));
}

} // namespace Quarvel
