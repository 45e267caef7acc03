#pragma once
// A number box drawn over the viewport: a caption, the value (or the text being typed) and a
// unit in a capsule 156 × 30 points. Typed text is read as arithmetic; a live box hands on every
// keystroke, the others hand on what was typed on Return or when the box loses the keyboard.
#include <QLineEdit>
#include <QWidget>

#include <functional>
#include <optional>

namespace Quarvel {

class ValueBox final : public QWidget {
public:
    explicit ValueBox(QWidget* parent = nullptr);

    /// The caption, unit and value the box shows while nobody types; `locked` draws the accent border.
    void setContent(const QString& title, const QString& unit, double value, bool locked);
    /// Every keystroke is handed on at once.
    void setLive(bool live) { live_ = live; }
    /// Text typed before the box had the keyboard: the box takes it over and the keyboard.
    void takeTypeAhead(const QString& text);

    std::function<void(std::optional<double>)> onSet;
    std::function<void()> onReturn;
    std::function<void()> onEscape;

    bool isEditing() const { return editing_; }
    QLineEdit* field() { return field_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    /// A press on the capsule around the field is the box's, not the scene's below it.
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void typed(const QString& text);
    void handOn();
    void stopEditing();

    QLineEdit* field_;
    QString title_, unit_;
    double value_ = 0;
    bool locked_ = false, live_ = false, editing_ = false;
};

} // namespace Quarvel
