#pragma once

#include <QMargins>

#include <initializer_list>

class QDialog;
class QFont;
class QPushButton;
class QString;
class QWidget;

// The parts the time picker and the range and clock dialogs share.

// The borderless text buttons.
enum class FlatTone { Blue, Black };

constexpr int kFlatButtonHeightPx = 30;

QPushButton *makeFlatButton(const QString &text, FlatTone tone, QWidget *parent);

// A fixed-size bar named for the dialog's style sheet; it paints the
// background and borders the sheet gives it.
QWidget *makeDialogBar(const char *objectName, int widthPx, int heightPx, QWidget *parent);

// A blue "clear" and a black "confirm" button at the right end of `bar`.
struct ClearConfirmButtons {
    QPushButton *clear;
    QPushButton *confirm;
};
ClearConfirmButtons addClearConfirmButtons(QWidget *bar, const QMargins &margins, const QFont &font);

// Stacks the bars from the top of the dialog, `marginPx` from its edges.
void stackDialogBars(QDialog *dialog, std::initializer_list<QWidget *> bars, int marginPx);
