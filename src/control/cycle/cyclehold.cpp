// An NG hold that outlives the program (stored when it begins and forgotten
// when it ends, cyclestore.cpp) is put back in force by a start that finds it.
#include "control/cycle/cycleengine.h"

#include "control/cycle/cyclecameras.h"
#include "control/controlport.h"
#include "control/cycle/cyclerules.h"
#include "control/modbusserver.h"
#include "control/ngholdrecord.h"

#include <QDateTime>
#include <QScopedValueRollback>

using namespace CycleRules;

void CycleEngine::restoreNgHold()
{
    NgHoldRecord record;
    const NgHoldRecord::State state = NgHoldRecord::load(&record);
    if (state == NgHoldRecord::State::None)
        return;
    holdStored = true;
    const SystemParam &p = params();
    const int position = qBound(0, record.position, qMax(positions(), 1) - 1);
    qWarning("NG hold of position %d since %s restored (cameras 0x%02x): the machine stays held until it is "
             "released",
             position + 1, qUtf8Printable(record.since.toString(Qt::ISODate)), record.ngCameras);
    currentDetect = position;
    if (twoStations(p))
        station = record.station;
    for (int c = 0; c < cameraCount(); ++c) {
        if (cams.exists(c) && (record.ngCameras & (1u << c)) != 0)
            cams.markNg(c);
    }
    outputsOfRestoredHold(record.kind);
    const QScopedValueRollback<bool> restoring(restoringHold, true);
    enterNgHold(record.kind);
    if (record.cause == NgHoldRecord::Cause::LinkInterrupted)
        showLinkHoldReason();
}
