/*
 * Builds the login box, centred in the dialog area, with a password field and cancel and confirm
 * buttons placed by fixed geometry. exec first asks ModalHook and returns its answer without
 * showing the box. accept works out a level through loginLevel when system parameters are loaded,
 * writes it to the host even when it is 0, and then either closes or clears the field for another
 * try. paintEvent draws the shared box frame and the two texts.
 */
#include "widgets/dialogs/inputbox.h"

#include "widgets/dialogs/boxframe.h"
#include "widgets/dialogs/dialogarea.h"
#include "widgets/dialogs/dialogbuttons.h"
#include "widgets/controls/edit.h"
#include "widgets/dialogs/loginrules.h"
#include "modalhook.h"
#include "params/systemparam.h"
#include "base/texttable.h"
#include "widgets/widgethost.h"
#include "widgets/widgetresources.h"

#include <QDateTime>
#include <QPainter>

namespace {

constexpr int kWidthPx = 750;
constexpr int kHeightPx = 550;
constexpr int kButtonGapPx = 30;
constexpr int kButtonRowOffsetPx = 240;
constexpr int kFieldFontPointSize = 18;
constexpr int kRowEnterPassword = 125;  // "请输入密码！"
constexpr int kRowWrongPassword = 357;  // "密码错误，请重新输入！"
constexpr int kAdvancedLevel = 2;

const QRect kFieldRect(100, 230, 550, 60);
const QRect kTitleRect(15, 15, 72, 32);
const QPoint kCaptionBaseline(100, 200);

}  // namespace

inputbox::inputbox(int editFlags, QWidget *parent)
    : QDialog(parent)
{
    initWidgetResources();
    // Centred in the dialog area. With the default area, x = 876 - 375 = 501 and y = 508 - 275 =
    // 233.
    setGeometry(DialogAreaWidth / 2 - kWidthPx / 2, DialogAreaHeight / 2 - kHeightPx / 2, kWidthPx, kHeightPx);
    setDialogFlags(this, false);
    setObjectName(QStringLiteral("inputbox"));

    pEditPassword = new Edit(editFlags | EditFlagText, this, 1);
    pEditPassword->setObjectName(QStringLiteral("pEditPassword"));
    pEditPassword->loginMode = true;
    pEditPassword->setPlaceholderText(tr("请输入密码"));
    pEditPassword->setGeometry(kFieldRect);
    pEditPassword->setFont(QFont(QStringLiteral("SimHei"), kFieldFontPointSize));
    pEditPassword->setEchoMode(QLineEdit::Password);

    // (550 + 240) / 2 = 395, so the button row starts at y 395.
    const int buttonY = (kHeightPx + kButtonRowOffsetPx) / 2;
    auto *cancel = new cancelbtn(this);
    cancel->setObjectName(QStringLiteral("pBtnCancel"));
    // The cancel button spans x 225 to 360 and the confirm button x 390 to 525. That leaves a
    // 30-px gap centred on the box's middle at 375.
    cancel->setGeometry((kWidthPx - kButtonGapPx) / 2 - kDialogButtonWidthPx, buttonY, kDialogButtonWidthPx,
                        kDialogButtonHeightPx);
    auto *ok = new okbtn(this);
    ok->setObjectName(QStringLiteral("pBtnOk"));
    ok->setGeometry((kWidthPx + kButtonGapPx) / 2, buttonY, kDialogButtonWidthPx, kDialogButtonHeightPx);
    connect(ok, &QPushButton::clicked, this, &inputbox::accept);
    connect(cancel, &QPushButton::clicked, this, &inputbox::reject);
}

int inputbox::exec()
{
    // A hooked answer becomes the result without the box being shown. accept never runs, so the
    // user level is left alone.
    if (const std::optional<int> answer = ModalHook::consult(QStringLiteral("inputbox"), tr("请输入密码"))) {
        setResult(*answer);
        return *answer;
    }
    return QDialog::exec();
}

void inputbox::accept()
{
    const QString entered = pEditPassword->text();
    const QDateTime now = QDateTime::currentDateTime();
    int level = 0;
    if (gpSystemParam) {
        level = loginLevel(entered, gpSystemParam->isPswUsed != 0, userPassword(*gpSystemParam), now);
    } else {
        // Without a parameter record there is no user password to match.
        qWarning("login box: no system parameters loaded");
        // Without passwords in use, the advanced code carries no time suffix, so only the bare
        // code earns a level here.
        level = entered == advancedCode(false, now) ? kAdvancedLevel : 0;
    }

    // Written on every attempt, so a wrong entry drops the host to level 0.
    widgetHost()->setUserLevel(level);
    if (level > 0) {
        // Resets the prompt, so the next opening does not show the wrong-password hint.
        pEditPassword->setPlaceholderText(textRow(kRowEnterPassword));
        QDialog::accept();
        return;
    }
    // The dialog stays open; the field is emptied and the hint changes.
    pEditPassword->clear();
    pEditPassword->setPlaceholderText(textRow(kRowWrongPassword));
}

void inputbox::reject()
{
    // Clears the entry so it does not show when the box is opened again.
    pEditPassword->clear();
    QDialog::reject();
}

void inputbox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintBoxFrame(painter, *this);
    useBoxTextStyle(painter);
    painter.drawText(kTitleRect, Qt::AlignCenter, tr("输入框"));
    painter.drawText(kCaptionBaseline, tr("请输入密码"));
}
