#pragma once
// The fit panel, shown in the view options panel while the editor's `fitPanelOpen` is set: the gap
// of each fit class, the printer offset field and the offset worked out from a printed Fit test.
// Each opening starts the Fit test values afresh.
#include <memory>

#include "app/inspector/EditorPanel.h"
#include "app/panels/FitPanelModel.h"

namespace Quarvel {

class FitPanel final : public EditorPanel {
    Q_OBJECT
public:
    /// Stands where its parent's layout puts it; it shows and hides itself with the flag.
    FitPanel(std::shared_ptr<Editor> editor, QWidget* parent);

    static constexpr int width = 360;

protected:
    void rebuild() override;

private:
    FitTest test_;
    bool testShown_ = false;
    bool open_ = false;
};

} // namespace Quarvel
