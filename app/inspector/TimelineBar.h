#pragma once
// The timeline strip under the view: one chip per step and the rollback marker, scrolling
// sideways. Clicking a chip selects its step, a double click opens it, its context menu edits it.
#include <QScrollArea>

#include <memory>

namespace Quarvel {

class Editor;

class TimelineBar final : public QScrollArea {
    Q_OBJECT
public:
    TimelineBar(std::shared_ptr<Editor> editor, QWidget* parent = nullptr);
    static constexpr int barHeight = 52;
};

} // namespace Quarvel
