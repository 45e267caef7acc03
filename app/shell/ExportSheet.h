#pragma once
// The window's dialog for exporting bodies to STEP, 3MF or STL: the format, the bodies, one file
// or one per body and the mesh quality. The files are prepared in the background at every change
// of the options; Export… hands the prepared files and their options to the window.
#include <QDialog>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/panels/ExportSheetModel.h"

class QButtonGroup;
class QCheckBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace Quarvel {

class ExportSheet final : public QDialog {
    Q_OBJECT
public:
    using Save = std::function<void(std::vector<TolvaCore::Exporter::File>, const TolvaCore::Exporter::Options&)>;
    /// The sheet for `editor`'s bodies; Cancel and Escape reject it. The editor outlives it.
    ExportSheet(Editor& editor, std::string baseName, TolvaCore::Exporter::Options start, Save save, QWidget* parent);
    ~ExportSheet() override;

    const ExportSheetModel& model() const { return *model_; }
    QLabel* status() const { return status_; }
    QPushButton* exportButton() const { return export_; }

private:
    void refresh();
    void setOptions(const std::function<void(TolvaCore::Exporter::Options&)>& change);
    void choosePreset(TolvaCore::Exporter::Preset::Kind kind);

    Editor& editor_;
    std::unique_ptr<ExportSheetModel> model_;
    std::vector<std::pair<TolvaCore::UUID, QCheckBox*>> bodies_;
    QButtonGroup* formats_ = nullptr;
    QButtonGroup* filesPerBody_ = nullptr;
    QButtonGroup* qualities_ = nullptr;
    QWidget* filesRow_ = nullptr;
    QLabel* stlRemark_ = nullptr;
    QWidget* qualityRow_ = nullptr;
    QLabel* status_ = nullptr;
    QPushButton* export_ = nullptr;
};

} // namespace Quarvel
