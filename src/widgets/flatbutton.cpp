/*
 * Makes a flat push button of fixed height with no border and no background, its text blue or
 * black by tone; the parent given takes it as a child.
 */
#include "flatbutton.h"

#include <QPushButton>

namespace {

const char kBlueStyle[] = "color:#2687F2;border: none;background-color: transparent;";
const char kBlackStyle[] = "color:black;border: none;background-color: transparent;";

}  // namespace

QPushButton *makeFlatButton(const QString &text, FlatTone tone, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setFlat(true);
    button->setFixedHeight(kFlatButtonHeightPx);
    button->setStyleSheet(QString::fromLatin1(tone == FlatTone::Blue ? kBlueStyle : kBlackStyle));
    return button;
}
