/*
 * Carries out what the cycle engine asks of the main window and decides nothing itself. Station
 * outcomes go to the window's detect sink, and screen requests become calls on the window, its
 * camera views, the notice box and the GPIO lamps. The cycle's start, end and count go to the
 * CommunicateManager session, and hourly results go to the result statistics store. Only a
 * reference to the window is kept, so the window must outlive this object. The global notice box
 * and statistics store are checked for null on each use, and a missing one is skipped.
 */
#include "mojuwizardcycleglue.h"

#include "cameradiscovery.h"
#include "cammerwidget.h"
#include "communicatemanager.h"
#include "cyclerules.h"
#include "drawroiwidget.h"
#include "eventid.h"
#include "mojuwizard.h"
#include "mojuwizarddetectsink.h"
#include "resstatisticsstore.h"
#include "systemfunctions.h"
#include "warnbox.h"

#include <QDateTime>
#include <QTimer>

using namespace CycleRules;

namespace {

constexpr int kAlarmBlinkMs = 1000;
// Status lamps (GPIO channels).
constexpr int kOkLamp = 1;
constexpr int kNgLamp = 0;
constexpr int kMsPerSecondUi = 1000;

}  // namespace

MoJuWizardCycleGlue::MoJuWizardCycleGlue(MoJuWizard &window)
    : main(window)
{
}

// --- what the stations ask of the interface ---

void MoJuWizardCycleGlue::detected(const DetectOutcome &outcome)
{
    main.detectSink->deliver(outcome);
}

// The queued lambda captures the window by reference, so the window must still exist when a
// deferred call runs.
void MoJuWizardCycleGlue::resultsReset()
{
    // The tables are the interface thread's: at once there, else queued.
    main.onInterfaceThread([&window = main] { window.UpdateReportForms(); });
}

// --- the screen ---

void MoJuWizardCycleGlue::record(const QString &line)
{
    main.InsertRecord(line);
}

void MoJuWizardCycleGlue::showNotice(const QString &text)
{
    if (!gpNoticeBox)
        return;
    gpNoticeBox->setText(text);
    gpNoticeBox->show();
}

void MoJuWizardCycleGlue::hideNotice()
{
    if (gpNoticeBox)
        gpNoticeBox->hide();
}

void MoJuWizardCycleGlue::holdEntered()
{
    main.showNgHold();
}

void MoJuWizardCycleGlue::holdLeft()
{
    main.leaveNgHold();
}

void MoJuWizardCycleGlue::recheckHold()
{
    main.pDrawROIWidget->SlotReCheck();
}

void MoJuWizardCycleGlue::learningEnded()
{
    main.finishLearning();
}

void MoJuWizardCycleGlue::verdictShown(quint32 ngCameras)
{
    // Bit c of ngCameras marks camera c: 0x5 starts the blink timer of cameras 0 and 2, while bits
    // at or past the station count and empty view slots are ignored.
    for (int c = 0; c < main.cameraStations().count(); ++c) {
        if ((ngCameras & (1u << c)) != 0 && main.cameras[c])
            main.cameras[c]->alarmTimer->start(kAlarmBlinkMs);
    }
    main.UpdateReportForms();
}

void MoJuWizardCycleGlue::viewsChanged()
{
    main.update();
    for (CammerWidget *view : main.cameras) {
        if (view)
            view->update();
    }
}

void MoJuWizardCycleGlue::setVerdictLamps(int ok, int ng)
{
    // A negative value leaves that lamp as it is, so setVerdictLamps(1, -1) writes only the OK
    // lamp.
    if (ok >= 0)
        writeOutput(kOkLamp, ok);
    if (ng >= 0)
        writeOutput(kNgLamp, ng);
}

void MoJuWizardCycleGlue::wake()
{
    // Only a dark screen is woken; with screenOffTime at 0 or below, the backlight comes on but no
    // timer is started to turn it off again.
    if (!main.screenOff)
        return;
    setBacklight(1);
    if (main.params().screenOffTime > 0)
        main.pTimerLCD->start(timerMs(main.params().screenOffTime, kMsPerSecondUi));
}

// --- the publishing link and the result store ---

void MoJuWizardCycleGlue::cycleBegan(qint64 startSecs)
{
    CycleSession session;
    session.businessId = MakeEventId(0);
    session.detectTime = startSecs;
    session.cameraCount = OpenCameraCount;
    session.model = main.params().machineType;
    CommunicateManager::GetInstance()->beginSession(session);
}

void MoJuWizardCycleGlue::cycleEnded()
{
    CommunicateManager::GetInstance()->endSession();
}

void MoJuWizardCycleGlue::cycleCounted()
{
    CommunicateManager::GetInstance()->publishResult();
}

void MoJuWizardCycleGlue::checkResultDate()
{
    if (gpResStatisticsStore)
        gpResStatisticsStore->CheckDate();
}

void MoJuWizardCycleGlue::hourlyResult(int hour, bool ok, int camera, int detect)
{
    if (gpResStatisticsStore)
        gpResStatisticsStore->AddResult(hour, ok, camera, detect);
}
