/*
 * Builds the labels that forms share, each returned as a child of the given parent. The secondary
 * colour comes from the palette's placeholder role rather than a fixed value, so it suits the
 * theme in use when the label is made.
 */
#include "app/inspector/FormParts.h"

#include <QHBoxLayout>
#include <QLabel>

#include "app/icons/Symbol.h"

namespace Quarvel {

namespace {
constexpr int iconSize = 16;
constexpr double captionScale = 0.85;

// Changes a copy of the label's own palette, so no other widget takes the colour.
void paint(QLabel& label, const QColor& color) {
    QPalette palette = label.palette();
    palette.setColor(QPalette::WindowText, color);
    label.setPalette(palette);
}
} // namespace

QLabel* secondaryLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    paint(*label, label->palette().color(QPalette::PlaceholderText));
    return label;
}

QLabel* captionLabel(const QString& text, QWidget* parent) {
    QLabel* label = secondaryLabel(text, parent);
    QFont font = label->font();
    // Scales from the label's inherited font: 10 points become 8.5.
    font.setPointSizeF(font.pointSizeF() * captionScale);
    label->setFont(font);
    label->setWordWrap(true);
    return label;
}

QWidget* symbolLabel(const std::string& symbol, const QString& text, std::optional<QColor> color, QWidget* parent) {
    auto* line = new QWidget(parent);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(text, line);
    // Chosen before the label is painted, so that icon and text share one colour.
    const QColor shown = color.value_or(label->palette().color(QPalette::PlaceholderText));
    if (!symbol.empty()) {
        auto* icon = new QLabel(line);
        icon->setPixmap(symbolPixmap(symbol, shown, iconSize, line->devicePixelRatioF()));
        icon->setAccessibleName(QString::fromStdString(symbol));
        // Held at the top, the icon stays beside the first line when the text wraps.
        row->addWidget(icon, 0, Qt::AlignTop);
    }
    label->setWordWrap(true);
    paint(*label, shown);
    row->addWidget(label, 1);
    return line;
}

} // namespace Quarvel
