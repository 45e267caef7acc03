#pragma once
// The ribbon's building blocks: a tool button (icon over its title, with a chevron menu of
// variants when it has any) and the divider between groups, each at the three sizes the ribbon
// tries while it fits its width.
#include <QAbstractButton>
#include <QWidget>

#include <string>
#include <utility>
#include <vector>

#include "app/tools/RibbonTools.h"

class QToolButton;

namespace Quarvel {

/// Full size; tight (narrower insets, a smaller title); compact (no title).
enum class RibbonSize { full, tight, compact };

/// The text a tool's tooltip shows: its help with the key chord written out, else its title.
QString ribbonHelp(const RibbonTool& tool);
/// Portable key text ("Ctrl+Return") as this system writes it.
QString nativeKeys(std::string_view portable);
/// Paints a glyph or symbol into `box` in `colour`.
void paintRibbonIcon(QPainter& painter, const RibbonIcon& icon, const QRectF& box, const QColor& colour);

class RibbonButton final : public QWidget {
    Q_OBJECT
public:
    /// Shows the tool's title, icon, highlight, tooltip, variants and enabled state; runs nothing
    /// itself but says what was clicked.
    RibbonButton(const RibbonTool& tool, QWidget* parent = nullptr);

    void setSize(RibbonSize size);
    RibbonSize size() const { return size_; }
    bool isOn() const { return on_; }
    bool hovering() const { return hovering_; }
    /// The main part, which takes the clicks.
    QAbstractButton* face() const { return face_; }
    /// The variant menu's button; none without variants.
    QToolButton* chevron() const { return chevron_; }

    /// The colour of icon, title and chevron: the accent when on.
    QColor foreground() const;
    /// The colour of the background behind icon and title, clear when none is drawn.
    QColor background() const;
    /// Drawn at 0.4 when disabled.
    double opacity() const { return isEnabled() ? 1.0 : disabledOpacity; }

    static constexpr double disabledOpacity = 0.4;
    static constexpr int iconSide = 22;

signals:
    void clicked();
    void variantChosen(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    friend class RibbonFace;

    std::string title_;
    RibbonIcon icon_;
    bool on_ = false;
    bool hovering_ = false;
    RibbonSize size_ = RibbonSize::full;
    QAbstractButton* face_ = nullptr;
    QToolButton* chevron_ = nullptr;
};

/// A vertical line 40 high between groups of buttons.
class RibbonDivider final : public QWidget {
public:
    explicit RibbonDivider(QWidget* parent = nullptr);
    void setSize(RibbonSize size);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    RibbonSize size_ = RibbonSize::full;
};

} // namespace Quarvel
