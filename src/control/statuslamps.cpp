#include "control/statuslamps.h"

#include "control/gpio.h"

#include <QTimer>

#include <utility>

StatusLamps::StatusLamps(std::function<bool()> isStopped, QObject *parent)
    : QObject(parent)
    , stopped(std::move(isStopped))
    , blinkTimer(new QTimer(this))
{
    blinkTimer->setInterval(kBlinkMs);
    connect(blinkTimer, &QTimer::timeout, this, &StatusLamps::blink);
}

void StatusLamps::switchOn()
{
    for (int lamp = kLampCount - 1; lamp >= 0; --lamp)
        writeOutput(lamp, 1);
    blinkTimer->start();
}

void StatusLamps::showDetecting(bool detecting)
{
    writeOutput(kStartLamp, detecting ? 1 : 0);
    writeOutput(kStopLamp, detecting ? 0 : 1);
}

void StatusLamps::showStarted()
{
    writeOutput(kStartLamp, 1);
}

void StatusLamps::showVerdict(int ok, int ng)
{
    if (ok >= 0)
        writeOutput(kOkLamp, ok);
    if (ng >= 0)
        writeOutput(kNgLamp, ng);
}

void StatusLamps::blink()
{
    writeOutput(kStopLamp, runLamp.nextLevel(stopped()));
}
