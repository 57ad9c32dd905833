// The machine's outputs as the cycle drives them: the output word, the
// word at the monitor's start and end. (Output n+1 is bit n; on means
// blocked for mould close and the ejector.)
#include "cycleengine.h"

#include "controlport.h"
#include "cyclerules.h"
#include "modbusserver.h"

#include <QTimer>

using namespace CycleRules;

void CycleEngine::setOutput(int n, bool on)
{
    if (port)
        port->setOutputBit(n, on);
}

void CycleEngine::publishOutputs()
{
    if (port)
        port->publishOutputs();
}

// StartDetect's idle word, with mould close released (the operator's start,
// the end of a hold after a good check) or still blocked (the program's own
// start, before anything was checked).
void CycleEngine::startDetecting(MouldClose mouldClose)
{
    const SystemParam &p = params();
    if (port) {
        port->buildOutputWord();
        const bool blockEjector = isSet(p.cutEjectorOnClose)
                                  || (p.separateDetectSignal == 1 && isSet(p.ejectorCutAfterProductOk) && p.ejectorPulse > 0);
        if (blockEjector)
            setOutput(CycleOutput::kEjector, true);
        if (mouldClose == MouldClose::KeepBlocked)
            setOutput(CycleOutput::kMouldClose, true);
        publishOutputs();
    }
    screenMode = ScreenNormal;
    std::fill(std::begin(recheckLeft), std::end(recheckLeft), 0);
    recheckPending = 0;
    ResetRun();
    runState = RunDetecting;
}

void CycleEngine::start()
{
    const SystemParam &p = params();
    // Detection starts without releasing anything: whatever the mould holds
    // now is checked first. Only in pulse mode, where output 1 merely pulses
    // an NG, does the idle word go out as it is.
    startDetecting(isSet(p.okNgPulse) ? MouldClose::Release : MouldClose::KeepBlocked);
    if (isSet(p.closeCutAfterCavityOk) && p.closePulse > 0) {
        setOutput(CycleOutput::kMouldClose, true);
        publishOutputs();
    }
    std::fill(std::begin(roiAlarmRaised), std::end(roiAlarmRaised), false);
    manualTrigDetect = DetectCount;
    manualSnapshot = false;
    pTimerRun->start(kFirstRunMs);
}

bool CycleEngine::holdForExit()
{
    return port && port->holdForExit();
}
