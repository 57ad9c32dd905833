// A manual snapshot while detection is stopped: the operator looks at what
// the checks find on a fresh frame (the verdict, each ROI, where location
// found the target) without the cycle acting on it. No output changes,
// nothing is counted, logged as a verdict, stored as a row or published.
#include "control/cycle/cycleengine.h"

#include "control/cycle/cyclecameras.h"
#include "control/cycle/cyclerules.h"
#include "control/cycle/cyclescreen.h"
#include "base/monotonicclock.h"

#include <QTimer>

using namespace CycleRules;

void CycleEngine::showSnapshotWhileStopped()
{
    const int m = manualTrigDetect;
    if (m < 0 || m >= positions())
        return;
    // Taken now whatever follows: left pending it would fire as a counted
    // detection once detection starts again.
    manualTrigDetect = positions();
    const SystemParam &p = params();
    const int detect = positionOfTrigger(m);
    if (detect < 0 || detect >= kDetectPositions || !isSet(p.detectEnable[detect])) {
        qInfo("manual snapshot of position %d dropped: the position is not enabled", m + 1);
        return;
    }
    if (screenMode != ScreenNormal && screenMode != ScreenShowResult) {
        qInfo("manual snapshot of position %d dropped: the screen shows no results now", detect + 1);
        return;
    }

    quint32 checked = 0;
    quint32 uninspected = 0;
    cams.checkFramesFrom(monotonicUs());
    for (int c = 0; c < cameraCount(); ++c) {
        if (!cams.exists(c))
            continue;
        const CameraWatch::Uninspected why = cams.whyUninspected(c, staleFrameMs);
        if (why == CameraWatch::Uninspected::None) {
            checked |= 1u << c;
        } else {
            uninspected |= 1u << c;
            qWarning("camera %d %s: shown NG in the snapshot of position %d", c + 1, CameraWatch::describe(why),
                     detect + 1);
        }
    }
    qInfo("manual snapshot of position %d with detection stopped: shown only, no output, count or row",
          detect + 1);
    cams.showCheck(detect, checked, uninspected);

    // Shown as a verdict is shown, for as long; its end moves on to no
    // other position.
    currentDetect = detect;
    resultDetect = detect;
    screenMode = ScreenShowResult;
    stepPhase = PhaseDetected;
    snapshotOnlyShown = true;
    pTimerShow->start(kShowResultMs);
    screen.viewsChanged();
}
