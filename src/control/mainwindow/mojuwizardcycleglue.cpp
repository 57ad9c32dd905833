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
#include "savefialimagethread.h"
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

void MoJuWizardCycleGlue::handOverResultImages(int camera, int detect, bool ng, bool ok)
{
    CammerWidget *view = camera >= 0 && camera < kCameraSlots ? main.cameras[camera] : nullptr;
    if (!view || !main.imageWriter)
        return;
    const QDateTime now = QDateTime::currentDateTime();
    const auto take = [&](bool wanted, bool okPicture) {
        AlarmImage image;
        if (!wanted)
            return image;
        ResultImageStage::Entry entry = view->resultImages.take(detect, okPicture);
        image.camera = camera;
        image.position = detect;
        image.ok = okPicture;
        image.firstNgRoi = entry.firstNgRoi;
        image.picture = std::move(entry.picture);
        image.handedOver = now;
        return image;
    };
    AlarmImage ngImage = take(ng, false);
    AlarmImage okImage = take(ok, true);
    if (!ngImage.picture.isNull() && !okImage.picture.isNull()) {
        ngImage.recheckPair = okImage.recheckPair = true;
        okImage.firstNgRoi = ngImage.firstNgRoi;
    }
    // A position whose picture was never painted has nothing to write.
    for (AlarmImage *image : {&ngImage, &okImage}) {
        if (!image->picture.isNull())
            main.imageWriter->hand(std::move(*image));
    }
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
