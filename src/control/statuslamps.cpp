/*
 * Turns what the cycle engine reports into lamp levels and hands each write to a LampWriter. A
 * one-second timer, started only by switchOn, asks the stopped callback on every tick to blink or
 * hold the stop lamp.
 */
#include "control/statuslamps.h"

#include "control/gpio.h"
#include "control/lampwriter.h"

#include <QTimer>

#include <utility>

StatusLamps::StatusLamps(std::function<bool()> isStopped, QObject *parent)
    : QObject(parent)
    , stopped(std::move(isStopped))
    , blinkTimer(new QTimer(this))
    , writer(std::make_unique<LampWriter>())
{
    blinkTimer->setInterval(kBlinkMs);
    connect(blinkTimer, &QTimer::timeout, this, &StatusLamps::blink);
}

StatusLamps::~StatusLamps() = default;

void StatusLamps::switchOn()
{
    for (int lamp = kLampCount - 1; lamp >= 0; --lamp)
        writer->write(lamp, 1);
    // No blink happens before switchOn, and the first tick comes kBlinkMs after it, so every lamp
    // first shows lit.
    blinkTimer->start();
}

void StatusLamps::showDetecting(bool detecting)
{
    writer->write(kStartLamp, detecting ? 1 : 0);
    writer->write(kStopLamp, detecting ? 0 : 1);
}

void StatusLamps::showStarted()
{
    writer->write(kStartLamp, 1);
}

void StatusLamps::showVerdict(int ok, int ng)
{
    // Any negative value, not only -1, leaves that lamp unwritten.
    if (ok >= 0)
        writer->write(kOkLamp, ok);
    if (ng >= 0)
        writer->write(kNgLamp, ng);
}

void StatusLamps::blink()
{
    writer->write(kStopLamp, runLamp.nextLevel(stopped()));
}
