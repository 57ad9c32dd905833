/*
 * Small builders for the date dialogs' frame: flat text buttons in two colours, fixed-size named
 * bars that paint their style-sheet background, a clear and confirm pair set to the right of a
 * bar, and a vertical stack of bars. Each builder creates its widgets under the parent it is
 * given, which owns them.
 */
#include "widgets/dates/datedialogparts.h"

#include "widgets/dates/pickertexts.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const char kBlueStyle[] = "color:#2687F2;border: none;background-color: transparent;";
const char kBlackStyle[] = "color:black;border: none;background-color: transparent;";
constexpr int kClearConfirmSpacingPx = 20;

}  // namespace

QPushButton *makeFlatButton(const QString &text, FlatTone tone, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setFlat(true);
    button->setFixedHeight(kFlatButtonHeightPx);
    // The sheet is set on the button itself, so its colours override those a dialog sheet would
    // give it.
    button->setStyleSheet(QString::fromLatin1(tone == FlatTone::Blue ? kBlueStyle : kBlackStyle));
    return button;
}

QWidget *makeDialogBar(const char *objectName, int widthPx, int heightPx, QWidget *parent)
{
    auto *bar = new QWidget(parent);
    bar->setObjectName(QString::fromLatin1(objectName));
    // A plain QWidget paints no style-sheet background or border otherwise.
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setFixedSize(widthPx, heightPx);
    return bar;
}

ClearConfirmButtons addClearConfirmButtons(QWidget *bar, const QMargins &margins, const QFont &font)
{
    // Creates the bar's layout, so the bar must not already have one.
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(margins);
    row->setSpacing(kClearConfirmSpacingPx);
    // The stretch added before the two buttons pushes them to the right end, with clear first.
    const ClearConfirmButtons buttons{makeFlatButton(pickerText(PickerText::Clear), FlatTone::Blue, bar),
                                      makeFlatButton(pickerText(PickerText::Confirm), FlatTone::Black, bar)};
    // Set on the buttons themselves: the dialogs' style sheets stop the
    // dialog font from reaching them.
    buttons.clear->setFont(font);
    buttons.confirm->setFont(font);
    row->addStretch();
    row->addWidget(buttons.clear);
    row->addWidget(buttons.confirm);
    return buttons;
}

void stackDialogBars(QDialog *dialog, std::initializer_list<QWidget *> bars, int marginPx)
{
    // This becomes the dialog's layout; the trailing stretch keeps the bars at the top when the
    // dialog is taller than they are.
    auto *column = new QVBoxLayout(dialog);
    column->setContentsMargins(marginPx, marginPx, marginPx, marginPx);
    column->setSpacing(0);
    for (QWidget *bar : bars)
        column->addWidget(bar);
    column->addStretch();
}
