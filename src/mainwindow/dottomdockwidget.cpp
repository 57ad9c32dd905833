/*
 * Builds the status bar's widgets. The bar holds the IO lamps, a red warning that shows while the
 * IO link is down, and a painted strip with the clock and the cycle time. It repaints nothing on
 * its own: lamp changes arrive from the link's signals, and the strip is drawn whenever something
 * repaints it. With a null link the bar still builds, but it stays in the link-down look.
 */
#include "mainwindow/dottomdockwidget.h"

#include "control/controlport.h"
#include "mainwindow/iostatuswidget.h"
#include "control/mainwindowtexts.h"
#include "mainwindow/mojuwizard.h"
#include "widgets/sharedstyles.h"
#include "base/texttable.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace {

constexpr char kBarStyle[] = "QWidget{background-color:#353D45;outline:0px;border:none;}";
constexpr char kLinkStyle[] =
    "QLabel#pLabLinkState{background-color:#F44336;color:white;font-size:22px;padding-left:16px;padding-right:16px;}";
constexpr int kCycleRow = 110;  // "周期%2秒"
constexpr int kTextPointSize = 20;
constexpr int kClockWidth = 300;
constexpr int kCycleLeft = 300;
constexpr int kCycleWidth = 200;
constexpr int kDescribeMinWidth = 500;
constexpr int kMenuColumnWidth = 165;
constexpr int kTenthsPerSecond = 10;
constexpr int kCycleFieldWidth = 4;
constexpr int kLinkWarningGapPx = 40;

}  // namespace

DottomDock_Describe_part1::DottomDock_Describe_part1(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("DottomDock_Describe_part1"));
    // The link warning takes this same height, so the row lines up.
    setFixedHeight(kHeightPx);
}

// Worked example: 123 tenths becomes 12.3, printed as "12.3"; 5 tenths becomes 0.5, padded on the
// left to " 0.5" by the field width of 4.
QString DottomDock_Describe_part1::cycleText(int cycleTenths)
{
    const double seconds = double(cycleTenths) / kTenthsPerSecond;
    return textRow(kCycleRow).arg(seconds, kCycleFieldWidth, 'f', 1);
}

void DottomDock_Describe_part1::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(Qt::white);
    painter.setFont(QFont(QStringLiteral("SimHei"), kTextPointSize));
    // The clock is read at paint time, so it only advances when the widget is repainted.
    painter.drawText(QRect(0, 0, kClockWidth, height()), Qt::AlignCenter,
                     QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    // With no gpMainWidget the cycle reads 0, shown as " 0.0".
    const int cycleTenths = gpMainWidget ? gpMainWidget->cycleHere().cycleTime : 0;
    painter.drawText(QRect(kCycleLeft, 0, kCycleWidth, height()), Qt::AlignCenter, cycleText(cycleTenths));
}

DottomDock_Describe::DottomDock_Describe(QWidget *parent)
    : QWidget(parent)
{
    setMinimumWidth(kDescribeMinWidth);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new DottomDock_Describe_part1(this));
}

DottomDockWidget::DottomDockWidget(ControlPort *link, QWidget *parent)
    : QWidget(parent)
{
    pIOStatus = new IOStatusWidget_2(link, this);
    pIOStatus->setObjectName(QStringLiteral("IOStatusWidget_2"));
    pLabLinkState = new QLabel(mainWindowText(MainWindowText::LinkDown), this);
    // The object name is what kLinkStyle's selector matches, so renaming it drops the red style.
    pLabLinkState->setObjectName(QStringLiteral("pLabLinkState"));
    pLabLinkState->setFixedHeight(DottomDock_Describe_part1::kHeightPx);
    pLabLinkState->setAlignment(Qt::AlignCenter);

    auto *layout = new QHBoxLayout(this);
    layout->setSpacing(1);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pIOStatus);
    layout->addSpacing(kLinkWarningGapPx);
    layout->addWidget(pLabLinkState);
    layout->addStretch();
    layout->addWidget(new DottomDock_Describe(this), 0, Qt::AlignCenter);
    // An empty label of fixed width keeps the bar's right end clear by kMenuColumnWidth pixels.
    auto *underMenu = new QLabel(this);
    underMenu->setFixedWidth(kMenuColumnWidth);
    layout->addWidget(underMenu);

    setAttribute(Qt::WA_StyledBackground);
    setWindowFlags(Qt::FramelessWindowHint | Qt::CustomizeWindowHint);
    applyDarkStyle(this, QString::fromLatin1(kBarStyle) + QString::fromLatin1(kLinkStyle));

    if (link) {
        // Queued, so UpdateStatus runs in the lamps' thread even when the link emits from its IO
        // thread.
        connect(link, &ControlPort::sigOutputsChanged, pIOStatus, &IOStatusWidget_2::UpdateStatus, Qt::QueuedConnection);
        connect(link, &ControlPort::sigLinkState, this, &DottomDockWidget::setLinkOpen);
    }
    // Sets the initial look before any link signal arrives; a null link counts as down.
    setLinkOpen(link && link->isLinkOpen());
    show();
}

void DottomDockWidget::setLinkOpen(bool open)
{
    // The warning is hidden exactly when the lamps are shown as known.
    pLabLinkState->setVisible(!open);
    pIOStatus->setLinkOpen(open);
}
