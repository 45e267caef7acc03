#pragma once
// The inspector beside the view: what is open or selected, the selected step's header, and the
// picked faces, edges, planes and sketch items.
#include <QScrollArea>

#include <memory>

namespace Quarvel {

class Editor;

class InspectorPanel final : public QScrollArea {
    Q_OBJECT
public:
    InspectorPanel(std::shared_ptr<Editor> editor, QWidget* parent = nullptr);
};

} // namespace Quarvel
