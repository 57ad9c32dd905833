#pragma once

class QPushButton;
class QString;
class QWidget;

// The borderless text buttons of the time picker and the date dialogs.
enum class FlatTone { Blue, Black };

constexpr int kFlatButtonHeightPx = 30;

QPushButton *makeFlatButton(const QString &text, FlatTone tone, QWidget *parent);
