/*
 * Builds the warning dialog at a fixed 600 by 420 with a close button in its top-right corner.
 * paintEvent draws the frame, a warning icon, a fixed title and the wrapped message. exec asks
 * ModalHook under the name Warnbox first and skips the dialog when the hook answers. The close
 * button calls acceptDialog, which closes the box instead of accepting it.
 */
#include "widgets/dialogs/warnbox.h"

#include "widgets/dialogs/boxframe.h"
#include "widgets/dialogs/dialogarea.h"
#include "widgets/dialogs/dialogbuttons.h"
#include "modalhook.h"
#include "widgets/widgetresources.h"

#include <QPainter>
#include <QPixmap>
#include <QPushButton>

namespace {

constexpr int kWidthPx = 600;
constexpr int kHeightPx = 420;
constexpr int kCloseSizePx = 60;
constexpr int kIconWidthPx = 60;
constexpr int kIconHeightPx = 54;
// The icon sits above the message, a little higher than the centre.
constexpr int kIconRaisePx = 67;

const QRect kTitleRect(15, 15, 96, 33);
const QRect kMessageRect(100, 190, 400, 150);

}  // namespace

Warnbox::Warnbox(QWidget *parent)
    : QDialog(parent)
{
    initWidgetResources();
    // The box is centred in the dialog area whatever its parent: its top-left is half the area's
    // size less 300 by 210.
    setGeometry(DialogAreaWidth / 2 - kWidthPx / 2, DialogAreaHeight / 2 - kHeightPx / 2, kWidthPx, kHeightPx);
    setDialogFlags(this, true);

    pBtnClose = new QPushButton(this);
    pBtnClose->setObjectName(QStringLiteral("pBtnClose"));
    // The 60 px square close button sits flush with the top-right corner, from x 540 to 600.
    pBtnClose->setGeometry(kWidthPx - kCloseSizePx, 0, kCloseSizePx, kCloseSizePx);
    pBtnClose->setStyleSheet(
        QStringLiteral("QPushButton{background-color: red;border-image: url(:/Close.png);}"));
    connect(pBtnClose, &QPushButton::clicked, this, &Warnbox::acceptDialog);
}

void Warnbox::setText(const QString &text)
{
    message = text;
}

int Warnbox::exec()
{
    if (const std::optional<int> answer = ModalHook::consult(QStringLiteral("Warnbox"), message)) {
        setResult(*answer);
        return *answer;
    }
    return QDialog::exec();
}

void Warnbox::acceptDialog()
{
    close();
}

void Warnbox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintBoxFrame(painter, *this);
    const QPixmap icon(QStringLiteral(":/Warn.png"));
    // The icon is centred across the width with its top 67 px above the vertical centre; at a
    // height of 420 it spans y 143 to 197.
    painter.drawPixmap(width() / 2 - kIconWidthPx / 2, height() / 2 - kIconRaisePx, kIconWidthPx, kIconHeightPx, icon);
    useBoxTextStyle(painter);
    painter.drawText(kTitleRect, Qt::AlignCenter, tr("警告提示"));
    painter.drawText(kMessageRect, Qt::AlignCenter | Qt::TextWordWrap, message);
}
