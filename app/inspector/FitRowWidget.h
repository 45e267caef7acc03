#pragma once
// The "Fit" picker with the caption of the chosen fit's gap under it, for views that lay out
// their own widgets (the split's field view); the command panel lists the same row as its rows.
#include <QWidget>

#include "app/panels/FitRow.h"

class QComboBox;
class QLabel;

namespace Quarvel {

class FitRowWidget final : public QWidget {
    Q_OBJECT
public:
    explicit FitRowWidget(QWidget* parent = nullptr);
    /// Shows the row; a choice calls its `choose`.
    void showRow(FitRow row);
    QComboBox* picker() const { return picker_; }
    QLabel* caption() const { return caption_; }

private:
    FitRow row_;
    QComboBox* picker_ = nullptr;
    QLabel* caption_ = nullptr;
};

} // namespace Quarvel
