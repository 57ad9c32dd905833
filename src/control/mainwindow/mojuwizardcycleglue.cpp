#include "mojuwizardcycleglue.h"

#include "cameradiscovery.h"
#include "cammerwidget.h"
#include "communicatemanager.h"
#include "cyclerules.h"
#include "drawroiwidget.h"
#include "eventid.h"
#include "mojuwizard.h"
#include "resstatisticsstore.h"
#include "resultimages.h"
#include "systemfunctions.h"
#include "temperaturechartdata.h"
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

void MoJuWizardCycleGlue::resultRowCamera(int camera)
{
    TemperatureChartData *store = TemperatureChartData::GetInstance();
    RoundRecord record = store->roundRecord();
    record.camera = camera;
    store->setRoundRecord(record);
}

void MoJuWizardCycleGlue::saveResultImage(int camera, int detect, bool ok)
{
    CammerWidget *view = main.cameras[camera];
    const CameraStation::DataLock data = view->station().lockData();
    view->SaveFailImage(detect, ok ? kResultImageOk : kResultImageNg);
}

void MoJuWizardCycleGlue::updateResultImage(int camera, int detect, bool ok)
{
    main.cameras[camera]->UpdateFailImage(detect, ok ? kResultImageOk : kResultImageNg);
}

void MoJuWizardCycleGlue::handOverResultImage(int camera, int detect, bool ok)
{
    raiseResultImage(camera, detect, ok ? kResultImageOk : kResultImageNg);
}

void MoJuWizardCycleGlue::resultsReset()
{
    main.UpdateReportForms();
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
    if (ok >= 0)
        writeOutput(kOkLamp, ok);
    if (ng >= 0)
        writeOutput(kNgLamp, ng);
}

void MoJuWizardCycleGlue::wake()
{
    if (!main.screenOff)
        return;
    setBacklight(1);
    if (params().screenOffTime > 0)
        main.pTimerLCD->start(timerMs(params().screenOffTime, kMsPerSecondUi));
}

// --- the publishing link and the result store ---

void MoJuWizardCycleGlue::cycleBegan(qint64 startSecs)
{
    CycleSession session;
    session.businessId = MakeEventId(0);
    session.detectTime = startSecs;
    session.cameraCount = OpenCameraCount;
    session.model = params().machineType;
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

void MoJuWizardCycleGlue::resultRowStarted(const QDateTime &start)
{
    TemperatureChartData *store = TemperatureChartData::GetInstance();
    RoundRecord record = store->roundRecord();
    record.roundStart = start;
    store->setRoundRecord(record);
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
