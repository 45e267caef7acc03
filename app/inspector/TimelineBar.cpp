/*
 * Draws the timeline as a horizontally scrolling row of chips with a rollback marker among them.
 * TimelineRow turns the model from timelineBar() into entries and pixel extents, hands the extents
 * to ListPanel, and builds the widget for an index when makeRow() is called. Clicks, double clicks
 * and menu requests go from a Chip to functions that take the editor and the step's id. entries_
 * links rebuild() to makeRow(), so its order must match that of the extents.
 */
#include "app/inspector/TimelineBar.h"

#include <QGraphicsOpacityEffect>
#include <QMenu>
#include <QMouseEvent>
#include <QToolButton>

#include <optional>

#include "app/icons/ToolIcons.h"
#include "app/inspector/ListPanel.h"
#include "app/inspector/PanelMenu.h"
#include "app/panels/TimelineModel.h"

namespace Quarvel {

namespace {

constexpr int rowSpacing = 6;
constexpr int sidePadding = 12, edgePadding = 8;
constexpr int markerWidth = 3, markerHeight = 26;
constexpr double rolledBackOpacity = 0.4;
constexpr int fillAlpha = 26, selectedFillAlpha = 56, borderAlpha = 77, selectedBorderAlpha = 230;

QColor toneColor(TimelineChip::Tone tone, const QPalette& palette) {
    switch (tone) {
    case TimelineChip::Tone::warning: return QColor(255, 149, 0);
    case TimelineChip::Tone::failure: return QColor(255, 59, 48);
    case TimelineChip::Tone::accent: return palette.color(QPalette::Highlight);
    case TimelineChip::Tone::secondary: break;
    }
    return palette.color(QPalette::PlaceholderText);
}

// Changes its own copy of the colour. HexArgb puts alpha first, as Qt style sheets read it: the
// failure red 255, 59, 48 at alpha 26 becomes #1aff3b30.
QString rgba(QColor color, int alpha) {
    color.setAlpha(alpha);
    return color.name(QColor::HexArgb);
}

// A chip: a click selects, a double click also opens the step.
class Chip final : public QToolButton {
public:
    Chip(Editor& editor, const TimelineChip& chip, QWidget* parent)
        : QToolButton(parent), editor_(editor), id_(chip.feature) {
        setObjectName(QStringLiteral("TimelineChip"));
        setText(QString::fromStdString(chip.name));
        setAccessibleName(QString::fromStdString(chip.name));
        setIcon(toolIcon(chip.glyph));
        setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        setToolTip(QString::fromStdString(chip.help));
        QFont struck = font();
        struck.setStrikeOut(chip.suppressed);
        setFont(struck);
        const QColor color = toneColor(chip.tone, palette());
        setStyleSheet(QStringLiteral("QToolButton { padding: 6px 10px; border-radius: 8px; background: %1; "
                                     "border: 1px solid %2; }")
                          .arg(rgba(color, chip.selected ? selectedFillAlpha : fillAlpha),
                               rgba(color, chip.selected ? selectedBorderAlpha : borderAlpha)));
        if (chip.tone == TimelineChip::Tone::failure || chip.tone == TimelineChip::Tone::warning) {
            QPalette text = palette();
            text.setColor(QPalette::ButtonText, color);
            setPalette(text);
        }
        if (chip.rolledBack) {
            // The effect fades icon, text and frame together, and the chip owns it.
            auto* faded = new QGraphicsOpacityEffect(this);
            faded->setOpacity(rolledBackOpacity);
            setGraphicsEffect(faded);
        }
        // A double click begins with an ordinary click, so the step is selected before
        // mouseDoubleClickEvent() opens it.
        connect(this, &QToolButton::clicked, this, [this] { selectChip(editor_, id_); });
        setContextMenuPolicy(Qt::CustomContextMenu);
        connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
            QMenu menu; // not owned by the chip, which a rebuild may delete while the menu is open
            fillMenu(menu, chipMenu(editor_, id_));
            // Nothing may touch the chip's members after exec() returns, since the chip may have
            // been deleted by then.
            menu.exec(mapToGlobal(at));
        });
    }

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        // The base handler is not called: it would treat the second press as a new click and
        // select once more on release.
        if (event->button() == Qt::LeftButton) openChip(editor_, id_);
    }

private:
    Editor& editor_;
    UUID id_;
};

// The chips and the marker; only those in view exist as widgets.
class TimelineRow final : public ListPanel {
public:
    explicit TimelineRow(std::shared_ptr<Editor> editor)
        : ListPanel(std::move(editor), Qt::Horizontal, QMargins(sidePadding, edgePadding, sidePadding, edgePadding),
                    rowSpacing) {
        watch(this->editor().project);
        watch(this->editor().selectedFeature);
        watch(this->editor().result);
        // A virtual call made in the base constructor would not reach this class's rebuild(), so
        // the first build is asked for here.
        rebuildNow();
    }

protected:
    void rebuild() override {
        const TimelineBarModel bar = timelineBar(editor());
        std::vector<Entry> entries;
        entries.reserve(bar.chips.size() + 1);
        // Runs one past the last chip, so the marker can stand at the end. With three chips,
        // marker 1 gives chip, marker, chip, chip, and marker 3 puts it last.
        for (size_t i = 0; i <= bar.chips.size(); ++i) {
            if (i == bar.marker) entries.emplace_back();
            if (i < bar.chips.size()) entries.emplace_back(bar.chips[i]);
        }
        std::vector<Extent> extents;
        extents.reserve(entries.size());
        const ChipSize size = chipSize(bar.chips);
        for (const Entry& entry : entries)
            extents.push_back(entry ? Extent{size.frame + textWidth(*entry), size.height, size.tabStop}
                                    : Extent{markerWidth, markerHeight});
        // The swap comes first because makeRow() reads entries_ and must find the new list there.
        // Afterwards entries holds the old list, and the predicate reports a row as unchanged
        // where old and new are equal at the same index.
        std::swap(entries_, entries);
        setRows(std::move(extents), [&](size_t i) { return i < entries.size() && entries[i] == entries_[i]; });
    }

    QWidget* makeRow(size_t index) override {
        const Entry& entry = entries_[index];
        return entry ? new Chip(editor(), *entry, this) : marker();
    }

private:
    /// A chip, or the rollback marker where empty.
    using Entry = std::optional<TimelineChip>;
    /// A chip is as wide as its text and a frame the same for every chip (icon, padding, border);
    /// Tab stops at every chip or none.
    struct ChipSize {
        int frame = 0, height = 0;
        bool tabStop = false;
    };

    // Measured on one chip made for the purpose: the style sheet's padding is known only to Qt.
    ChipSize chipSize(const std::vector<TimelineChip>& chips) {
        if (chips.empty()) return {};
        Chip sample(editor(), chips.front(), this);
        const QSize hint = sample.sizeHint();
        // What is left of the sample's width without its text is the frame: a hint of 100 with
        // text 60 gives 40, so a chip with text 25 is laid out at 65. The sample itself is
        // destroyed on return.
        return {hint.width() - textWidth(chips.front()), hint.height(), hasTabStop(sample)};
    }

    int textWidth(const TimelineChip& chip) {
        // A struck-through chip measures as a plain one.
        return buttonTextWidth(font(), QString::fromStdString(chip.name));
    }

    QWidget* marker() {
        auto* marker = new QWidget(this);
        marker->setObjectName(QStringLiteral("RollbackMarker"));
        marker->setFixedSize(markerWidth, markerHeight);
        marker->setToolTip(QString::fromUtf8(rollbackMarkerHelp.data(), qsizetype(rollbackMarkerHelp.size())));
        marker->setAttribute(Qt::WA_StyledBackground);
        marker->setStyleSheet(
            QStringLiteral("background: %1; border-radius: 1px;").arg(palette().color(QPalette::Highlight).name()));
        return marker;
    }

    std::vector<Entry> entries_;
};

} // namespace

TimelineBar::TimelineBar(std::shared_ptr<Editor> editor, QWidget* parent) : QScrollArea(parent) {
    setObjectName(QStringLiteral("Timeline"));
    setAccessibleName(tr("Timeline"));
    // The marker and its edge padding take 8 + 26 + 8 = 42 of the 52 pixels.
    setFixedHeight(barHeight);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setWidget(new TimelineRow(std::move(editor)));
}

} // namespace Quarvel
