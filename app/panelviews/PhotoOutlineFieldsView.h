#pragma once
// The photo outline command's fields in the command panel: the photo with the sheet found in it,
// the line about the last trace, the paper, the Sensitivity and Smoothing sliders, the grow and
// smallest size, "OK and Make Bin…" and a caption. Shown again from each new photo draft.
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "app/panels/PhotoOutlineFields.h"

class QLabel;
class QSlider;
class QVBoxLayout;

namespace Quarvel {

class PanelRowWidget;
struct PanelRow;

/// The photo and its sheet as the fields show it: at most `width` wide and 150 high, in a
/// rounded frame, with the sheet's outline drawn over it in `accent`.
QPixmap sheetPicture(const PhotoDraft& photo, int width, const QColor& accent, qreal ratio);

class PhotoOutlineFieldsView final : public QWidget {
    Q_OBJECT
public:
    PhotoOutlineFieldsView(Editor& editor, const PhotoDraft& photo, QWidget* parent);
    ~PhotoOutlineFieldsView() override;

    /// Shows a new photo draft; a slider being dragged keeps its place.
    void showPhoto(const PhotoDraft& photo);

    const PhotoOutlineFields& fields() const { return *fields_; }
    QLabel* picture() const { return picture_; }
    QLabel* summary() const { return summary_; }
    QSlider* sensitivity() const { return sensitivity_; }
    QSlider* smoothing() const { return smoothing_; }
    /// The row widget of a key ("button:OK and Make Bin…", "value:Grow by", …), or null.
    PanelRowWidget* row(const std::string& key) const;

private:
    std::vector<PanelRow> rows() const;
    QSlider* addSlider(const QString& title, double maximum, QLabel*& value);
    void showSliders();

    Editor& editor_;
    std::unique_ptr<PhotoOutlineFields> fields_;
    QVBoxLayout* layout_ = nullptr;
    QLabel* picture_ = nullptr;
    QLabel* summary_ = nullptr;
    QSlider* sensitivity_ = nullptr;
    QSlider* smoothing_ = nullptr;
    QLabel* sensitivityValue_ = nullptr;
    QLabel* smoothingValue_ = nullptr;
    std::vector<std::pair<std::string, PanelRowWidget*>> rows_;
};

} // namespace Quarvel
