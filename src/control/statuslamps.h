#pragma once

#include "control/statuslampblink.h"

#include <QObject>

#include <functional>
#include <memory>

class LampWriter;
class QTimer;

// The panel's four status lamps, and every decision on them: the cycle
// engine owns them (a child, so they live and blink in the engine's thread)
// and tells them what happened; they decide which lamp goes on or off, and
// their LampWriter's thread, the one thread that writes a lamp, carries it
// to the GPIO library without the cycle waiting for it.
//   lamp 0: NG, lamp 1: OK (both lit between verdicts),
//   lamp 2: stopped; blinks once a second while detection runs,
//   lamp 3: started.
class StatusLamps : public QObject
{
    Q_OBJECT
public:
    static constexpr int kNgLamp = 0;
    static constexpr int kOkLamp = 1;
    static constexpr int kStopLamp = StatusLampBlink::kRunLamp;
    static constexpr int kStartLamp = 3;
    static constexpr int kBlinkMs = 1000;

    // `stopped` says whether detection is stopped now; each blink asks it.
    StatusLamps(std::function<bool()> stopped, QObject *parent);
    // What was decided is written before the lamps go.
    ~StatusLamps() override;

    // The monitor starts: every lamp lit, from 3 down to 0; the stop lamp
    // blinks or stays lit from a second later on.
    void switchOn();
    // The operator started (true) or stopped detection: the start lamp lit
    // while it runs, the stop lamp while it is stopped.
    void showDetecting(bool detecting);
    // Template learning started detection: the start lamp.
    void showStarted();
    // The verdict's lamps; -1 leaves one as it is.
    void showVerdict(int ok, int ng);

private:
    void blink();

    const std::function<bool()> stopped;
    QTimer *blinkTimer;
    StatusLampBlink runLamp;
    std::unique_ptr<LampWriter> writer;
};
