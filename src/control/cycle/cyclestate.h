#pragma once

#include "control/runstates.h"
#include "params/systemparam.h"

#include <QDateTime>
#include <QVector>
#include <QtGlobal>

// The state of the mould cycle: where the cycle stands, what it still has
// to check, how the machine is held. The cycle engine owns it and alone
// changes it; others read a const view in its thread or the copies it
// publishes (the main window shows them).
struct CycleState {
    static constexpr int kMachineOutputCount = 10;

    int runState = RunDetecting;
    int screenMode = ScreenNormal;  // NG hold and result display are the cycle's; the ROI page the screen's
    int stepPhase = PhaseShown;
    int currentDetect = 0;          // the position being run or shown (even product, odd cavity)
    int resultDetect = 0;           // the position whose verdict is shown
    int station = 0;                // two-station machines: 1 = positions 0/1, 0 = positions 2/3
    int nextDetectRequest = -1;     // a trigger the next pass starts whatever its input
    int doorTriggered = 0;          // a detection the safety door started runs
    // The safety door opened since the cycle started (a standard machine's
    // input 2 went inactive): a held mould may be let go or taught from then on.
    bool safetyDoorOpened = false;
    int pendingCameras[kDetectPositions] = {};  // per position kind: cameras still to check
    int recheckLeft[kDetectPositions] = {};     // per position kind: automatic re-checks left
    int recheckPending = 0;
    int manualTrigDetect = 0;       // a manual snapshot's position; the position count means none
    int softTrigger = -1;           // an input the next pass takes as triggered
    bool inputLatched[kDetectPositions] = {};  // inputs 1..8 confirmed, taken by the next pass
    float delayLeft[kDetectPositions] = {};    // seconds left of each detection delay
    bool roiAlarmRaised[kMachineOutputCount] = {};
    int failImageState[kCameraSlots][kDetectPositions] = {};
    bool cycleNg[kCameraSlots] = {};
    // In an NG hold: the cameras whose NG holds the press, a bit each (none
    // in a hold of the IO link).
    quint32 heldCameras = 0;
    int cycleTime = 0;              // last cycle, tenths of a second
    // Last cycle start in tenths of a second since the epoch: 64 bits, as
    // the count passed 2^31 in 1976.
    qint64 cycleStamp = 0;
    bool manualSnapshot = false;
    bool lastVerdictNg = false;
    bool inCheckWarned = false;
    bool camerasOk = true;
    // A camera whose newest frame is older than this is NG rather than judged
    // on a picture from before the cycle.
    qint64 staleFrameMs = 3000;
    QVector<int> registerValues;    // temperatures of the current position, for Modbus
    // The start of the cycle whose detections write result rows now.
    QDateTime resultRowStart;

    // The return from teaching retrains every enabled position when the
    // result display ends; an OK cavity releases nothing meanwhile.
    bool retrainAll = false;
    // An automatic template update waits for the end of the result display.
    bool templateAutoUpdated = false;
    // Template learning ended and the operator reviews the samples on the
    // ROI page: verdicts wait until the page is left.
    bool learningReview = false;
};
