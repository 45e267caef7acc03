#pragma once
// The sheet that follows the choice of an SVG file: a preview of the drawing, its size in the
// file, and the width it is to have in the sketch, the height following by its aspect.
#include <QDialog>

#include <functional>

#include "app/panels/SVGSheetModel.h"

namespace Quarvel {

class NumberField;

class SVGImportSheet final : public QDialog {
    Q_OBJECT
public:
    /// `insert` receives the chosen width in millimetres; Cancel and Escape reject the sheet.
    SVGImportSheet(const TolvaCore::SVGDrawing& drawing, std::function<void(double width)> insert, QWidget* parent);

    const SVGInsertSize& size() const { return size_; }
    static constexpr int sheetWidth = 360, previewWidth = 320, previewHeight = 200;

private:
    void refresh();

    SVGInsertSize size_;
    NumberField* width_ = nullptr;
    NumberField* height_ = nullptr;
};

} // namespace Quarvel
