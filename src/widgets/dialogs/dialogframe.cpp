/*
 * Builds the frame of the settings dialogs: a fixed-height title bar holding the title, a stretch
 * and the confirm button, over an empty content widget, in a vertical layout with no spacing and a
 * 5-px bottom margin. Pressing confirm runs acceptDialog, which subclasses override. keyPressEvent
 * swallows Return and Enter. paintEvent clears the dialog's own background. The object names let
 * style sheets address each part.
 */
#include "widgets/dialogs/dialogframe.h"
#include "widgets/widgetresources.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kTitleBarHeightPx = 60;
constexpr int kOkWidthPx = 120;
constexpr int kTitleLeftMarginPx = 8;
constexpr int kBottomMarginPx = 5;
constexpr int kMinimumWidthPx = 1000;
constexpr int kMinimumHeightPx = 800;

}  // namespace

CComp_DialogFrame::CComp_DialogFrame(const QString &title, QWidget *parent)
    : QDialog(parent)
{
    initWidgetResources();
    // Logs the title each time a dialog frame is built.
    qInfo("open dialog:%s", qUtf8Printable(title));

    pWgtTitleBar = new QWidget(this);
    pWgtTitleBar->setObjectName(QStringLiteral("titleBar"));
    pWgtTitleBar->setFixedHeight(kTitleBarHeightPx);

    pLabTitle = new QLabel(title, pWgtTitleBar);
    pLabTitle->setObjectName(QStringLiteral("labtitle"));
    pLabTitle->setFixedHeight(kTitleBarHeightPx);

    pBtnOk = new QPushButton(tr("确定"), pWgtTitleBar);
    pBtnOk->setObjectName(QStringLiteral("okBtn"));
    pBtnOk->setFixedSize(kOkWidthPx, kTitleBarHeightPx);
    // Not the dialog's default button: Return anywhere must not press it.
    pBtnOk->setAutoDefault(false);
    // Pressed, not clicked: the touch panel may lose the release.
    connect(pBtnOk, &QPushButton::pressed, this, &CComp_DialogFrame::acceptDialog);

    pTitleLayout = new QHBoxLayout(pWgtTitleBar);
    pTitleLayout->setContentsMargins(kTitleLeftMarginPx, 0, 0, 0);
    pTitleLayout->addWidget(pLabTitle);
    // The stretch keeps the title at the left and the confirm button flush right.
    pTitleLayout->addStretch();
    pTitleLayout->addWidget(pBtnOk);

    pWgtContent = new QWidget(this);
    pWgtContent->setObjectName(QStringLiteral("contentWgt"));

    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, kBottomMarginPx);
    layout->addWidget(pWgtTitleBar);
    layout->addWidget(pWgtContent);

    setMinimumSize(kMinimumWidthPx, kMinimumHeightPx);
    // Stays a dialog window, so exec() is modal also when it has a parent.
    setWindowFlags(windowType() | Qt::FramelessWindowHint | Qt::CustomizeWindowHint);
}

void CComp_DialogFrame::acceptDialog()
{
    // The base version only closes the dialog as accepted.
    QDialog::accept();
}

void CComp_DialogFrame::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Accepting and returning keeps QDialog from seeing the key. Other keys, Escape among
        // them, still reach QDialog's own handling.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CComp_DialogFrame::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Clear mode replaces every pixel of the dialog's own area with transparency instead of
    // blending over it.
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    painter.fillRect(rect(), Qt::transparent);
}
