/*
 * Builds the numeric keypad that a number field opens: ten digit keys, backspace, OK, and a sign
 * key that stays hidden until asked for. Digit presses go through the button group to setContent,
 * which passes the caption and the first-key flag to the target Edit. Backspace and sign also go
 * to the target, and each does nothing once the target is gone. OK takes focus from the host's
 * current edit and closes the pad. ensureKeypads makes the shared keypads on demand.
 */
#include "widgets/keypads/numberkeypad.h"

#include "widgets/controls/colorbutton.h"
#include "widgets/controls/edit.h"
#include "widgets/keypads/keypadlook.h"
#include "widgets/keypads/numberinput.h"
#include "widgets/keypads/numcharinput.h"
#include "widgets/widgethost.h"

#include <QAbstractButton>
#include <QButtonGroup>

QPointer<NumberKeyPad> gpNumKeyPad;

namespace {

constexpr int kKeyWidthPx = 100;
constexpr int kKeyHeightPx = 70;
constexpr int kColumnX[] = {5, 111, 217, 323};
constexpr int kRowY[] = {5, 81, 157, 233};
constexpr int kSignRow = 3;
constexpr int kKeysPerRow = 4;

}  // namespace

NumberKeyPad::NumberKeyPad(Edit *field)
    : QWidget(field), target(field)
{
    setWindowFlags(Qt::CustomizeWindowHint | Qt::WindowStaysOnTopHint);
    setFocusPolicy(Qt::NoFocus);
    resize(kWidthPx, kHeightPx);

    pKeyGroup = new QButtonGroup(this);
    // Keys 1 to 9 then 0, four to a row.
    for (int slot = 0; slot < 10; ++slot) {
        const int digit = (slot + 1) % 10;
        auto *key = new ColorButton(QStringLiteral("%1").arg(digit), this);
        key->setFocusPolicy(Qt::NoFocus);
        key->setGeometry(kColumnX[slot % kKeysPerRow], kRowY[slot / kKeysPerRow], kKeyWidthPx, kKeyHeightPx);
        // Here the group id is the digit itself, not the slot, so setContent(0) comes from the 0
        // key in slot 9.
        pKeyGroup->addButton(key, digit);
    }
    connect(pKeyGroup, &QButtonGroup::idClicked, this, &NumberKeyPad::setContent);

    pBtnBackspace = new ColorButton(tr("退格"), this);
    pBtnBackspace->setFocusPolicy(Qt::NoFocus);
    pBtnBackspace->setGeometry(kColumnX[2], kRowY[2], kKeyWidthPx, kKeyHeightPx);
    connect(pBtnBackspace, &QPushButton::clicked, this, &NumberKeyPad::eraseContent);

    pBtnOk = new ColorButton(tr("确定"), this);
    pBtnOk->setFocusPolicy(Qt::NoFocus);
    pBtnOk->setGeometry(kColumnX[3], kRowY[2], kKeyWidthPx, kKeyHeightPx);
    connect(pBtnOk, &QPushButton::clicked, this, &NumberKeyPad::HideUpdate);

    pBtnSign = new ColorButton(QStringLiteral("-"), this);
    pBtnSign->setFocusPolicy(Qt::NoFocus);
    pBtnSign->setGeometry(kColumnX[0], kRowY[kSignRow], kKeyWidthPx, kKeyHeightPx);
    pBtnSign->hide();
    connect(pBtnSign, &QPushButton::clicked, this, &NumberKeyPad::toggleSign);
}

void NumberKeyPad::showSignKey(bool shown)
{
    pBtnSign->setVisible(shown);
    // The width stays 427; the height becomes 306 with the sign row and 230 without it.
    resize(kWidthPx, shown ? kHeightPx + kSignRowHeightPx : kHeightPx);
}

void NumberKeyPad::toggleSign()
{
    if (target)
        target->toggleSign();
    // Digits typed next go after the sign instead of replacing it.
    firstKey = false;
}

void NumberKeyPad::setContent(int id)
{
    QAbstractButton *key = pKeyGroup->button(id);
    if (target && key)
        target->appendKey(key->text(), firstKey);
    // The flag is cleared even without a target, so digits after the first are appended.
    firstKey = false;
}

void NumberKeyPad::eraseContent()
{
    if (target)
        target->eraseKey(&firstKey);
}

void NumberKeyPad::HideUpdate()
{
    Edit *current = widgetHost()->currentEdit();
    if (current && current->hasFocus())
        current->clearFocus();
    if (isVisible())
        close();
}

void NumberKeyPad::paintEvent(QPaintEvent *event)
{
    paintKeypadBackground(this, event);
}

void ensureKeypads()
{
    if (!gpNumberInput)
        gpNumberInput = new NumberInput(nullptr);
    if (!gpNumCharInput)
        gpNumCharInput = new NumCharInput(nullptr);
    if (!gpNumKeyPad) {
        // One stand-in for the whole program; it is never shown.
        static QPointer<NumberKeyPad> standIn;
        // The static pointer lasts across calls, and a new pad is made only after the old one has
        // been destroyed; every call arms its first-key flag again.
        if (!standIn)
            standIn = new NumberKeyPad(nullptr);
        standIn->firstKey = true;
        gpNumKeyPad = standIn;
    }
}
