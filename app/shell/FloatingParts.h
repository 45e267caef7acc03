#pragma once
// The small pieces the panels over the 3D view are made of: their glass, coloured dots, symbols
// in a colour, single-line texts cut short with an ellipsis, icon-only buttons and a spinner.
#include <QColor>
#include <QString>
#include <QTimer>
#include <QWidget>

class QLabel;
class QToolButton;

namespace Quarvel {

/// A translucent window-coloured rounded pane with a hairline rim over the whole widget: Qt's
/// widgets have no blur behind them.
void paintGlass(QWidget& widget, double cornerRadius);

/// An icon button with the borderless look that shows only its symbol; its title is its
/// accessible name and tool tip.
QToolButton* iconButton(const char* symbol, const QString& title, QWidget* parent);

/// A filled circle.
class Dot final : public QWidget {
public:
    Dot(double diameter, QColor colour, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor colour_;
};

/// A named symbol in one colour, `side` points square.
QLabel* symbolLabel(const char* symbol, const QColor& colour, int side, QWidget* parent);

/// One line of text that ends in an ellipsis where it does not fit.
class ElidedLabel final : public QWidget {
public:
    ElidedLabel(const QString& text, QWidget* parent);
    QString text() const { return text_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
};

/// A turning arc, animated only while shown.
class Spinner final : public QWidget {
public:
    explicit Spinner(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QTimer timer_;
    int angle_ = 0;
};

} // namespace Quarvel
