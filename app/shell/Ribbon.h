#pragma once
// The strip of tool buttons above the viewport: the buttons of the tab in force, fitted to the
// width (full size, then tight, then without titles, then scrolling), the trailing Finish Sketch
// or Close Script button, and the ribbon's keys, bound while the ribbon is on screen.
#include <QWidget>

#include <memory>
#include <vector>

#include "app/shell/EditorWatch.h"
#include "app/shell/RibbonButton.h"
#include "app/tools/RibbonTools.h"

class QComboBox;
class QHBoxLayout;
class QScrollArea;
class QShortcut;
class QSpinBox;
class QToolButton;

namespace Quarvel {

class Editor;
class NumberField;

class Ribbon final : public QWidget {
    Q_OBJECT
public:
    /// `importFile` asks the window for a file of a kind.
    Ribbon(std::shared_ptr<Editor> editor, ImportFile importFile, QWidget* parent = nullptr);
    ~Ribbon() override;

    /// The buttons on show, in order (the tool strip's, then the trailing one).
    std::vector<RibbonButton*> buttons() const;
    RibbonButton* button(const QString& title) const;
    /// The size the strip's content fitted at.
    RibbonSize fittedSize() const { return size_; }
    /// The keys bound now, in portable text.
    QStringList boundKeys() const;
    QToolButton* printerMenu() const { return printerMenu_; }
    NumberField* radiusField() const { return radius_; }
    QSpinBox* polygonSides() const { return sides_; }
    QComboBox* polygonInscribed() const { return inscribed_; }

    static constexpr int barHeight = 58;

protected:
    /// Fits the strip's content again whenever the strip's width changes.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    /// Reads the editor again once the running event is over, so a click never removes the
    /// button it came from.
    void scheduleRefresh();
    void refresh();
    void rebuild();
    void bindKeys();
    QWidget* makeItem(const RibbonItem& item, size_t index);
    QWidget* makePrinterMenu();
    QWidget* makeRadiusRow();
    QWidget* makePolygonOptions();
    void fit();

    std::shared_ptr<Editor> editor_;
    ImportFile importFile_;
    std::vector<RibbonItem> items_;
    std::optional<RibbonTool> trailing_;
    /// What the widgets on show were built from; equal content is not built again.
    std::string builtFrom_;
    RibbonSize size_ = RibbonSize::full;
    bool refreshPending_ = false;

    QScrollArea* strip_ = nullptr;
    QWidget* content_ = nullptr;
    QHBoxLayout* row_ = nullptr;
    QWidget* trailingBox_ = nullptr;
    std::vector<RibbonButton*> buttons_;
    std::vector<RibbonDivider*> dividers_;
    QToolButton* printerMenu_ = nullptr;
    NumberField* radius_ = nullptr;
    QSpinBox* sides_ = nullptr;
    QComboBox* inscribed_ = nullptr;
    std::vector<QShortcut*> shortcuts_;
    std::vector<RibbonShortcut> keys_;
    EditorWatch watch_;
};

} // namespace Quarvel
