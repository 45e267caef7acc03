#pragma once
// The project browser beside the view: bodies, sketches, smart objects and origin planes, with
// their eye buttons, name fields, filament menus and context menus.
#include <QScrollArea>

#include <memory>

namespace Quarvel {

class Editor;

class BrowserPanel final : public QScrollArea {
    Q_OBJECT
public:
    BrowserPanel(std::shared_ptr<Editor> editor, QWidget* parent = nullptr);
};

} // namespace Quarvel
