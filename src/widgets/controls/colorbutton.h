#pragma once

#include <QPushButton>

class QAbstractButton;

// The coloured push button of keypads, step buttons and dialog buttons.
// colour 1 is red, any other value blue.
class ColorButton : public QPushButton
{
    Q_OBJECT
public:
    static constexpr int kRed = 1;
    static constexpr int kBlue = 0;

    ColorButton(const QString &text, QWidget *parent, int colour = kBlue);

    static QString styleSheetFor(int colour);
};

// Two-state toggle: blue when checked, red when not. The owner sets the
// text and reads or toggles the state.
class customButton : public QPushButton
{
    Q_OBJECT
public:
    explicit customButton(QWidget *parent = nullptr);
};

// A held button repeats its click: first after 300 ms, then every 50 ms.
constexpr int kAutoRepeatDelayMs = 300;
constexpr int kAutoRepeatIntervalMs = 50;
void setButtonAutoRepeat(QAbstractButton *button);
