#include "mojuwizardcycleglue.h"

#include "cameradiscovery.h"
#include "camerainterface.h"
#include "camerainfo.h"
#include "cammerwidget.h"
#include "communicatemanager.h"
#include "cyclerules.h"
#include "detectengine.h"
#include "detectoutcome.h"
#include "drawroiwidget.h"
#include "eventid.h"
#include "mojuwizard.h"
#include "mojuwizarddetectsink.h"
#include "resstatisticsstore.h"
#include "savefialimagethread.h"
#include "systemfunctions.h"
#include "uninspected.h"
#include "warnbox.h"

#include <QDateTime>
#include <QImage>
#include <QTimer>

#include <exception>

using namespace CycleRules;

namespace {

constexpr int kAlarmBlinkMs = 1000;
// Status lamps (GPIO channels).
constexpr int kOkLamp = 1;
constexpr int kNgLamp = 0;
constexpr int kMsPerSecondUi = 1000;
constexpr char kOriginalImagePattern[] = "./originalimage/cammer%1%2/template%3.bmp";
constexpr char kOriginalImageTime[] = "yyyyMMdd-hhmmss-zzz";

}  // namespace

MoJuWizardCycleGlue::MoJuWizardCycleGlue(MoJuWizard &window)
    : main(window)
{
}

// --- the cameras ---

int MoJuWizardCycleGlue::count() const
{
    return qBound(0, OpenCameraCount, int(kCameraSlots));
}

bool MoJuWizardCycleGlue::exists(int camera) const
{
    return camera >= 0 && camera < kCameraSlots && main.cameras[camera] != nullptr;
}

void MoJuWizardCycleGlue::takeFrames()
{
    for (CammerWidget *view : main.cameras) {
        if (view)
            view->GrabFrame();
    }
}

void MoJuWizardCycleGlue::whiteBalance()
{
    for (CammerWidget *view : main.cameras) {
        if (view)
            view->WhiteBalanceOnce();
    }
}

CameraWatch::Uninspected MoJuWizardCycleGlue::whyUninspected(int camera, qint64 staleFrameMs) const
{
    const CammerWidget *view = exists(camera) ? main.cameras[camera] : nullptr;
    if (!view)
        return CameraWatch::Uninspected::NoEngine;
    CameraWatch::CameraFacts facts;
    facts.hasEngine = view->engine != nullptr;
    facts.connected = view->connected;
    facts.frameSizeFits = view->frameFitsView();
    facts.framesContinuous = !view->simulated && main.params().externalTrigger == 0;
    facts.msSinceNewFrame = view->msSinceNewFrame();
    facts.staleFrameMs = staleFrameMs;
    return CameraWatch::whyUninspected(facts);
}

int MoJuWizardCycleGlue::uninspectable() const
{
    int mask = 0;
    for (int c = 0; c < count(); ++c) {
        if (main.cameras[c] && !main.cameras[c]->inspectable())
            mask |= 1 << c;
    }
    return mask;
}

void MoJuWizardCycleGlue::deliver(CammerWidget &view, const DetectOutcome &outcome)
{
    applyOutcome(outcome, view);
    main.detectSink->deliver(outcome);
}

bool MoJuWizardCycleGlue::inspect(int camera, int detect)
{
    CammerWidget *view = main.cameras[camera];
    view->verdictDetect = detect;
    try {
        view->engine->alignAngle(detect);
        view->engine->locateTarget(detect);
        view->ShowDetectionFrame(SimulationMode);
        deliver(*view, view->engine->runDetect(detect));
        return true;
    } catch (const std::exception &error) {
        qCritical("detection of camera %d at position %d failed (%s): NG", camera + 1, detect + 1, error.what());
    } catch (...) {
        qCritical("detection of camera %d at position %d failed: NG", camera + 1, detect + 1);
    }
    return false;
}

void MoJuWizardCycleGlue::judgeUninspected(int camera, int detect)
{
    CammerWidget *view = main.cameras[camera];
    view->verdictDetect = detect;
    if (!view->params) {
        view->resultOk = false;
        view->visualOk = false;
        return;
    }
    deliver(*view, ::judgeUninspected(*view->params, *view, detect));
}

void MoJuWizardCycleGlue::pass(int camera, int detect)
{
    CammerWidget *view = main.cameras[camera];
    view->resultOk = true;
    view->visualOk = true;
    view->temperatureOk = true;
    std::fill(std::begin(view->roiOk[detect]), std::end(view->roiOk[detect]), true);
    std::fill(std::begin(view->roiValue[detect]), std::end(view->roiValue[detect]), 0);
    view->verdictDetect = detect;
}

CycleCameras::Verdict MoJuWizardCycleGlue::verdict(int camera) const
{
    const CammerWidget *view = main.cameras[camera];
    return {view->resultOk, view->visualOk, view->temperatureOk};
}

void MoJuWizardCycleGlue::resetResults(int positions)
{
    for (CammerWidget *view : main.cameras) {
        if (!view)
            continue;
        view->resultOk = true;
        view->visualOk = true;
        view->temperatureOk = true;
        for (int d = 0; d < positions; ++d) {
            std::fill(std::begin(view->roiOk[d]), std::end(view->roiOk[d]), true);
            std::fill(std::begin(view->roiValue[d]), std::end(view->roiValue[d]), 0);
        }
    }
    main.UpdateReportForms();
}

void MoJuWizardCycleGlue::markNg(int camera)
{
    main.cameras[camera]->resultOk = false;
    main.cameras[camera]->visualOk = false;
}

QVector<int> MoJuWizardCycleGlue::failedRoiOutputs(int camera, int detect) const
{
    QVector<int> outputs;
    const CammerWidget *view = main.cameras[camera];
    if (!view->params)
        return outputs;
    const int rois = qBound(0, view->params->roiCount[detect], int(kMaxRois));
    for (int r = 0; r < rois; ++r) {
        if (!view->roiOk[detect][r])
            outputs << view->params->outputIndex[r];
    }
    return outputs;
}

bool MoJuWizardCycleGlue::positionMark(int camera, int detect) const
{
    return main.cameras[camera]->positionMark[detect];
}

void MoJuWizardCycleGlue::setPositionMark(int camera, int detect)
{
    if (exists(camera))
        main.cameras[camera]->positionMark[detect] = true;
}

void MoJuWizardCycleGlue::clearPositionMark(int camera, int detect)
{
    if (exists(camera))
        main.cameras[camera]->positionMark[detect] = false;
}

void MoJuWizardCycleGlue::clearPositionMarks(int camera)
{
    if (exists(camera))
        std::fill(std::begin(main.cameras[camera]->positionMark), std::end(main.cameras[camera]->positionMark), false);
}

bool MoJuWizardCycleGlue::sampleDue(int camera, int detect) const
{
    return exists(camera) && main.cameras[camera]->sampleDue[detect];
}

void MoJuWizardCycleGlue::takeSample(int camera, int detect)
{
    CammerWidget *view = main.cameras[camera];
    if (isSet(main.params().detectEnable[detect]))
        view->SaveReTrainImage(detect);
    view->sampleDue[detect] = false;
    view->resultOk = true;
}

void MoJuWizardCycleGlue::startSampling(int camera, quint32 enabled)
{
    CammerWidget *view = exists(camera) ? main.cameras[camera] : nullptr;
    if (!view)
        return;
    for (int j = 0; j < positions(); ++j) {
        view->sampleDue[j] = (enabled & (1u << j)) != 0;
        view->ignoreMask[static_cast<size_t>(j)].setTo(0);
        view->SaveIgnoreMask(j);
    }
}

void MoJuWizardCycleGlue::takeUpdateSample(int camera, int detect)
{
    if (exists(camera))
        main.cameras[camera]->SaveReTrainImage(detect);
}

void MoJuWizardCycleGlue::retrain(int camera, int detect)
{
    CammerWidget *view = exists(camera) ? main.cameras[camera] : nullptr;
    if (!view || !view->engine)
        return;
    view->engine->trainAngleModel(detect);
    view->engine->trainLocateModel(detect);
    view->engine->trainRoiModels(detect);
}

void MoJuWizardCycleGlue::saveResultImage(int camera, int detect, bool ok)
{
    main.cameras[camera]->SaveFailImage(detect, ok ? kResultImageOk : kResultImageNg);
}

void MoJuWizardCycleGlue::updateResultImage(int camera, int detect, bool ok)
{
    main.cameras[camera]->UpdateFailImage(detect, ok ? kResultImageOk : kResultImageNg);
}

void MoJuWizardCycleGlue::handOverResultImages(int camera, int detect, bool ng, bool ok)
{
    CammerWidget *view = exists(camera) ? main.cameras[camera] : nullptr;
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

void MoJuWizardCycleGlue::storeRecentNg(int camera, int detect)
{
    main.cameras[camera]->StoreRecentNg(detect);
}

void MoJuWizardCycleGlue::saveRawFrame(int camera, int detect)
{
    const CammerWidget *view = main.cameras[camera];
    if (!main.saveOriginalImages || view->rawFrame.empty())
        return;
    const cv::Mat &raw = view->rawFrame;
    QImage image(raw.data, raw.cols, raw.rows, int(raw.step),
                 view->colorFrames ? QImage::Format_RGB32 : QImage::Format_Indexed8);
    if (!view->colorFrames)
        image.setColorTable(main.greyTable);
    const QString file = QString::fromLatin1(kOriginalImagePattern)
                             .arg(camera + 1)
                             .arg(detect + 1)
                             .arg(QDateTime::currentDateTime().toString(QString::fromLatin1(kOriginalImageTime)));
    if (!image.save(file))
        qWarning("cannot save the original image %s", qUtf8Printable(file));
}

void MoJuWizardCycleGlue::triggerSimulated()
{
    for (CammerWidget *view : main.cameras) {
        if (view && view->camera && view->camera->cameraType() == CameraTypeSimulated)
            view->camera->softTrigger();
    }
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
    for (int c = 0; c < count(); ++c) {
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
