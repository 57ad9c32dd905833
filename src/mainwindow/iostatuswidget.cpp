/*
 * Draws ten input lamps and ten output lamps for the IO board and keeps them in step with the
 * ControlPort. A single-shot timer polls every bit, and the dock's sigOutputsChanged also triggers
 * UpdateStatus. setLinkOpen greys all lamps while the link is down, and each lamp repaints only
 * when its on or known state changes.
 */
#include "mainwindow/iostatuswidget.h"

#include "control/controlport.h"
#include "params/iolabels.h"
#include "params/systemparam.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QTimer>

namespace {

constexpr char kLampStyle[] = "outline:0px;border:none;font-size:20px;color:white;background-color:transparent;";
constexpr int kLampX = 12;
constexpr int kLampDiameter = 36;
constexpr int kLabelTop = 40;
constexpr int kLabelHeight = 20;
constexpr int kLabelPointSize = 10;
constexpr int kRowSpacing = 10;
constexpr int kLampSpacing = 3;
constexpr int kOutputKind = 1;  // readIoBit: the raw output bit
const QColor kOnColour(Qt::green);
const QColor kOffColour(Qt::red);
const QColor kUnknownColour(0x70, 0x78, 0x80);

// Worked example: indices 0 to 4 take their names from the label tables. Any other index gets a
// letter and a one-based number, so output index 7 becomes "O-8".
QString lampLabel(int index, bool isInput)
{
    if (index < IOStatusWidget_2::kShownLamps)
        return isInput ? IoInputNames[index] : IoOutputNames[index];
    return QStringLiteral("%1-%2").arg(isInput ? QLatin1Char('I') : QLatin1Char('O')).arg(index + 1);
}

}  // namespace

IOWidget_Item::IOWidget_Item(int lampIndex, bool isInput, QWidget *parent)
    : QPushButton(parent)
    , input(isInput)
    , index(lampIndex)
{
    setStyleSheet(QString::fromLatin1(kLampStyle));
    setFixedSize(kSizePx, kSizePx);
}

void IOWidget_Item::setOn(bool state)
{
    if (state == on)
        return;
    on = state;
    update();
}

void IOWidget_Item::setKnown(bool state)
{
    if (state == known)
        return;
    known = state;
    update();
}

void IOWidget_Item::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // While the link is unknown, grey wins over the on/off state, so a stale bit is never shown as
    // green or red.
    const QColor colour = !known ? kUnknownColour : (on ? kOnColour : kOffColour);
    painter.setPen(colour);
    painter.setBrush(colour);
    painter.drawEllipse(kLampX, 0, kLampDiameter, kLampDiameter);
    painter.setPen(Qt::white);
    painter.setFont(QFont(QStringLiteral("SimHei"), kLabelPointSize));
    painter.drawText(QRect(0, kLabelTop, kSizePx, kLabelHeight), Qt::AlignCenter, lampLabel(index, input));
}

// A lamp is a display, not a button.
void IOWidget_Item::mousePressEvent(QMouseEvent *event)
{
    // This calls QWidget's handler and skips QPushButton's, so the button never enters the pressed
    // state and clicked is never emitted.
    QWidget::mousePressEvent(event);
}

void IOWidget_Item::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
}

IOStatusWidget_2::IOStatusWidget_2(ControlPort *ioLink, QWidget *parent)
    : QWidget(parent)
    , link(ioLink)
    , refreshTimer(new QTimer(this))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kRowSpacing);
    auto *inputRow = new QHBoxLayout;
    auto *outputRow = new QHBoxLayout;
    for (QHBoxLayout *half : {inputRow, outputRow}) {
        half->setContentsMargins(0, 0, 0, 0);
        half->setSpacing(kLampSpacing);
        row->addLayout(half);
    }
    // Read once at construction; a later change to productNgPulse does not show or hide output
    // lamps 6 to 10.
    const bool pulseOutputs = gpSystemParam && gpSystemParam->productNgPulse != 0;
    // All ten lamps of each kind are created even when hidden, so UpdateStatus can index 0 to 9
    // without checking.
    for (int i = 0; i < kLamps; ++i) {
        auto *in = new IOWidget_Item(i, true, this);
        auto *out = new IOWidget_Item(i, false, this);
        in->setVisible(i < kShownLamps);
        out->setVisible(i < kShownLamps || pulseOutputs);
        inputRow->addWidget(in);
        outputRow->addWidget(out);
        inputs << in;
        outputs << out;
    }
    // With a null link the lamps start grey, and UpdateStatus leaves them as they are.
    setLinkOpen(link && link->isLinkOpen());

    // The timer is single-shot and is restarted after each refresh, so a slow read delays the next
    // poll instead of piling up timeouts. The first poll comes 1 ms after the event loop runs, and
    // every later one 20 ms after the previous poll finishes.
    refreshTimer->setSingleShot(true);
    connect(refreshTimer, &QTimer::timeout, this, &IOStatusWidget_2::onRefreshTimer);
    refreshTimer->start(kFirstRefreshMs);
}

void IOStatusWidget_2::UpdateStatus()
{
    if (!link)
        return;
    for (int i = 0; i < kLamps; ++i) {
        // Hidden lamps are read and updated as well, so they are already current if shown.
        inputs.at(i)->setOn(link->readIoBit(ControlPort::kInputKind, i));
        outputs.at(i)->setOn(link->readIoBit(kOutputKind, i));
    }
}

void IOStatusWidget_2::setLinkOpen(bool open)
{
    for (IOWidget_Item *lamp : inputs)
        lamp->setKnown(open);
    for (IOWidget_Item *lamp : outputs)
        lamp->setKnown(open);
}

void IOStatusWidget_2::onRefreshTimer()
{
    UpdateStatus();
    refreshTimer->start(kRefreshMs);
}
