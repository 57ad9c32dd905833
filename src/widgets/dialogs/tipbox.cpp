/*
 * Builds the tipbox dialog: a fixed size, the dialog flags and zero, one or two buttons on a row
 * below the centre. paintEvent draws the frame, a fixed title and the wrapped message. setText
 * only stores the message, and paintEvent reads it. exec first consults ModalHook with the box
 * name and message; when the hook gives an answer, that becomes the result and the dialog never
 * opens.
 */
#include "widgets/dialogs/tipbox.h"

#include "widgets/dialogs/boxframe.h"
#include "widgets/dialogs/dialogbuttons.h"
#include "modalhook.h"
#include "widgets/widgetresources.h"

#include <QPainter>
#include <QTextOption>

namespace {

constexpr int kNoButton = 0;
constexpr int kCancelAndOk = 2;
constexpr int kButtonGapPx = 30;
constexpr int kButtonRowOffsetPx = 240;
constexpr int kMessageWidthPx = 400;
constexpr int kMessageHeightPx = 300;

const QRect kTitleRect(15, 15, 48, 32);

}  // namespace

tipbox::tipbox(int buttons, QWidget *parent, int width, int height)
    : QDialog(parent)
{
    initWidgetResources();
    setFixedSize(width, height);
    setDialogFlags(this, true);

    // The top of the button row is half of height plus 240; at the default height of 420 that is y
    // 330.
    const int buttonY = (height + kButtonRowOffsetPx) / 2;
    if (buttons == kCancelAndOk) {
        auto *cancel = new cancelbtn(this);
        cancel->setObjectName(QStringLiteral("pBtnCancel"));
        // Cancel ends half of the 30 px gap left of the centre and OK starts half the gap right of
        // it, so the pair is centred as a whole.
        cancel->setGeometry((width - kButtonGapPx) / 2 - kDialogButtonWidthPx, buttonY, kDialogButtonWidthPx,
                            kDialogButtonHeightPx);
        connect(cancel, &QPushButton::clicked, this, &tipbox::rejectDialog);
        auto *ok = new okbtn(this);
        ok->setObjectName(QStringLiteral("pBtnOk"));
        ok->setGeometry((width + kButtonGapPx) / 2, buttonY, kDialogButtonWidthPx, kDialogButtonHeightPx);
        connect(ok, &QPushButton::clicked, this, &tipbox::acceptDialog);
    } else if (buttons != kNoButton) {
        auto *ok = new okbtn(this);
        ok->setObjectName(QStringLiteral("pBtnOk"));
        ok->setGeometry(width / 2 - kDialogButtonWidthPx / 2, buttonY, kDialogButtonWidthPx, kDialogButtonHeightPx);
        connect(ok, &QPushButton::clicked, this, &tipbox::acceptDialog);
    }
}

void tipbox::setText(const QString &text)
{
    message = text;
}

int tipbox::exec()
{
    if (const std::optional<int> answer = ModalHook::consult(QStringLiteral("tipbox"), message)) {
        // setResult keeps result() in step with the returned answer, as if the dialog had closed
        // with it.
        setResult(*answer);
        return *answer;
    }
    return QDialog::exec();
}

void tipbox::acceptDialog()
{
    accept();
}

void tipbox::rejectDialog()
{
    reject();
}

void tipbox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintBoxFrame(painter, *this);
    useBoxTextStyle(painter);
    painter.drawText(kTitleRect, Qt::AlignCenter, tr("提示"));
    // A 400 by 300 area centred in the box; at 600 by 420 it spans x 100 to 500 and y 60 to 360.
    const QRect messageRect((width() - kMessageWidthPx) / 2, (height() - kMessageHeightPx) / 2, kMessageWidthPx,
                            kMessageHeightPx);
    // A path or file name longer than the line is broken where it must.
    QTextOption wrap(Qt::AlignCenter);
    wrap.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    painter.drawText(QRectF(messageRect), message, wrap);
}
