/*
 * Builds a hidden numeric pad: ten digit keys, plus backspace and confirm keys captioned from the
 * text table, and a first-key flag. None of its keys is connected to a slot here. eraseAll empties
 * the host's current edit and arms the flag again. The destructor clears gpNumberInput only while
 * it still points at this pad.
 */
#include "widgets/keypads/numberinput.h"

#include "widgets/controls/colorbutton.h"
#include "widgets/controls/edit.h"
#include "widgets/keypads/keypadlook.h"
#include "base/texttable.h"
#include "widgets/widgethost.h"

#include <QButtonGroup>

NumberInput *gpNumberInput = nullptr;

namespace {

constexpr int kWidthPx = 427;
constexpr int kHeightPx = 230;
constexpr int kKeyWidthPx = 100;
constexpr int kKeyHeightPx = 70;
constexpr int kColumnX[] = {5, 110, 215, 320};
constexpr int kRowY[] = {5, 80, 155};
constexpr int kKeysPerRow = 4;
constexpr int kRowConfirm = 121;    // "确定"
constexpr int kRowBackspace = 157;  // "退格"

}  // namespace

NumberInput::NumberInput(QWidget *parent)
    : QWidget(parent)
{
    setWindowFlags(Qt::CustomizeWindowHint);
    setFocusPolicy(Qt::NoFocus);
    resize(kWidthPx, kHeightPx);

    pKeyGroup = new QButtonGroup(this);
    for (int id = 0; id < 10; ++id) {
        // Id 0 is captioned 1 and id 9 is captioned 0, so the keys read 1 to 9 then 0; id 9 lands
        // in column 1 of row 2.
        auto *key = new ColorButton(QString::number((id + 1) % 10), this);
        key->setFocusPolicy(Qt::NoFocus);
        key->setGeometry(kColumnX[id % kKeysPerRow], kRowY[id / kKeysPerRow], kKeyWidthPx, kKeyHeightPx);
        pKeyGroup->addButton(key, id);
    }
    auto *backspace = new ColorButton(textRow(kRowBackspace), this);
    backspace->setFocusPolicy(Qt::NoFocus);
    // Backspace and confirm take columns 2 and 3 of the third row, beside the 9 and 0 keys in
    // columns 0 and 1.
    backspace->setGeometry(kColumnX[2], kRowY[2], kKeyWidthPx, kKeyHeightPx);
    auto *ok = new ColorButton(textRow(kRowConfirm), this);
    ok->setFocusPolicy(Qt::NoFocus);
    ok->setGeometry(kColumnX[3], kRowY[2], kKeyWidthPx, kKeyHeightPx);
    hide();
}

NumberInput::~NumberInput()
{
    if (gpNumberInput == this)
        gpNumberInput = nullptr;
}

void NumberInput::eraseAll()
{
    if (Edit *current = widgetHost()->currentEdit()) {
        current->clear();
        current->setCursorPosition(0);
    }
    firstKeyFlag = true;
}

void NumberInput::paintEvent(QPaintEvent *event)
{
    paintKeypadBackground(this, event);
}
