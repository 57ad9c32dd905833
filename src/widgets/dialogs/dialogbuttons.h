#pragma once

#include <QPushButton>

class QWidget;

// The large touch buttons of the prompt and login boxes.
constexpr int kDialogButtonWidthPx = 135;
constexpr int kDialogButtonHeightPx = 60;

class okbtn : public QPushButton
{
    Q_OBJECT
public:
    explicit okbtn(QWidget *parent = nullptr);
};

class cancelbtn : public QPushButton
{
    Q_OBJECT
public:
    explicit cancelbtn(QWidget *parent = nullptr);
};

// Frameless with a customised title; on top of the full-screen main window
// when onTop is set.
void setDialogFlags(QWidget *widget, bool onTop);
