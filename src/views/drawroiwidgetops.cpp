// The teaching panel's operations: drawing tools, ROI deletion, template
// samples, leaving the panel and the answers to an NG hold.
#include "views/drawroiwidget.h"

#include "views/cameraviewhost.h"
#include "detection/roi/cammersingleton.h"
#include "views/cammerwidget.h"
#include "widgets/controls/combobox.h"
#include "detection/engine/detectengine.h"
#include "base/failimagestate.h"
#include "widgets/dialogs/prompts.h"
#include "params/systemparam.h"
#include "views/teachinghost.h"
#include "stations/templatefiles.h"
#include "base/texttable.h"

#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QTimer>

namespace {

// Row numbers passed to textRow to fetch the panel's prompt and record texts; changing one changes
// which text appears.
constexpr int kEndPolygonRow = 33;        // "结束多边形"
constexpr int kNoRoiSelectedRow = 65;
constexpr int kConfirmDeleteRoiRow = 66;
constexpr int kConfirmDeleteAllRow = 67;
constexpr int kFirstSampleRow = 68;
constexpr int kConfirmDeleteSampleRow = 69;
constexpr int kSampleDeletedRow = 70;     // "%1号相机删除第%2张模板"
constexpr int kDeleteAllTemplatesRow = 71;
constexpr int kConfirmSkipAllRow = 102;
constexpr int kSkipAllRow = 103;
constexpr int kConfirmSkipRow = 105;
constexpr int kSkipRow = 106;
constexpr int kSwitchToAlarmCameraRow = 107;
constexpr int kConfirmAddSampleRow = 108;
constexpr int kSampleAddedRow = 109;
constexpr int kOneSampleOnlyRow = 258;

// Codes passed as the last argument of alarmOperate to say how the operator answered the NG hold:
// skip, add as template or re-check.
constexpr int kBreakSkip = 0;
constexpr int kBreakAddTemplate = 1;
constexpr int kBreakRecheck = 2;
// Interval in milliseconds given to each NG view's alarm timer when the panel goes back to the
// live picture.
constexpr int kAlarmBlinkMs = 1000;
// Length of the name before the sample number: mid(8) of "template7.bmp" gives "7.bmp", and
// chopping 4 leaves "7".
constexpr int kTemplateNamePrefix = 8;  // "template"

// Settings switches are integers; any nonzero value counts as on.
bool set(int32_t field)
{
    return field != 0;
}

// The login of an operation with its own password switch: with the switch
// on and passwords off, the login box must leave a user logged in;
// otherwise the ordinary login rule.
bool loggedInFor(int32_t passwordSwitch, const SystemParam &settings)
{
    // Without a teaching host nobody can log in, so the operation is refused.
    TeachingHost *host = teachingHost();
    if (!host)
        return false;
    if (set(passwordSwitch) && settings.isPswUsed == 0)
        return host->loginForOperation();
    return host->checkUserLevel() != 0;
}

// The picture "添加为模板" takes: the frame the held detection ran on, or the
// recent NG image shown; empty when there is none.
cv::Mat addableImage(const CammerWidget &view, const CameraViewState &state, int source)
{
    const CameraStation &station = view.station();
    // The station's data lock is held for the whole read, so the frame or ring entry cannot change
    // while it is taken; clone gives the caller its own copy of the live frame.
    const CameraStation::DataLock data = station.lockData();
    if (source == SourceLive) {
        station.completeDetectFrame();
        return station.detectFrame.clone();
    }
    const RecentNgRing &ring = station.recentNg;
    // teachDetect is clamped into 0..kDetectPositions-1, so a stray index still reads a valid ring
    // row.
    const int d = qBound(0, state.teachDetect, kDetectPositions - 1);
    // The counter can run past the ring size, so the valid entries are capped at kEntries; for a
    // ring of 10 entries a counter of 25 gives 10 and a counter of 3 gives 3.
    const int entries = qMin(ring.counter[d], int(RecentNgRing::kEntries));
    // A shown index outside the valid entries, including a negative one, yields an empty Mat,
    // which the callers treat as nothing to add.
    if (ring.shown < 0 || ring.shown >= entries)
        return cv::Mat();
    return ring.frames[static_cast<size_t>(d)][static_cast<size_t>(ring.shown)].unpack();
}

// Drawing and ROI edits need one real camera shown and the template picture as source; shownCamera
// equal to cameraCount is the all-cameras view and fails here.
bool drawingAllowed(const CameraViewState &state, int source)
{
    return state.shownCamera >= 0 && state.shownCamera < state.cameraCount && source == SourceTemplate;
}

}  // namespace

// --- drawing tools ---

void DrawROIWidget::SlotDrawRect()
{
    // Each drawing tool first disarms copy-area mode and resets the shown view, so drawing left
    // from the previous tool does not mix with the new one; setPolygonText is the counterpart of
    // the 结束多边形 text set when point-by-point polygon drawing starts.
    CameraViewHost *host = cameraViewHost();
    if (!drawingAllowed(currentViewState(), shownSource) || !host)
        return;
    host->setCopyAreaArmed(false);
    resetView(shownView());
    host->setDrawMode(DrawRect);
    setPolygonText();
}

void DrawROIWidget::SlotDrawCircle()
{
    CameraViewHost *host = cameraViewHost();
    if (!drawingAllowed(currentViewState(), shownSource) || !host)
        return;
    host->setCopyAreaArmed(false);
    resetView(shownView());
    host->setDrawMode(DrawCircle);
    setPolygonText();
}

void DrawROIWidget::SlotDrawHand()
{
    CameraViewHost *host = cameraViewHost();
    if (!drawingAllowed(currentViewState(), shownSource) || !host)
        return;
    // Free-hand drawing uses DrawPolygon mode with the free-hand flag on; SlotDrawPloygn turns the
    // flag off, so the flag alone tells the two apart.
    host->setFreeHand(true);
    host->setCopyAreaArmed(false);
    resetView(shownView());
    host->setDrawMode(DrawPolygon);
    setPolygonText();
}

void DrawROIWidget::SlotDrawPloygn()
{
    CameraViewHost *host = cameraViewHost();
    const CameraViewState state = currentViewState();
    if (!drawingAllowed(state, shownSource) || !host)
        return;
    host->setFreeHand(false);
    host->setCopyAreaArmed(false);
    CammerWidget *view = shownView();
    // The mode is taken from the state read before this press.
    if (state.drawMode == DrawPolygon) {
        // The second press ends the polygon drawn point by point.
        if (view) {
            view->SavePolygon();
            view->update();
        }
        // The mode is read again after SavePolygon; the button text is reset only if it went back
        // to DrawNone, otherwise the button keeps offering to end the polygon.
        if (currentViewState().drawMode == DrawNone)
            setPolygonText();
        return;
    }
    resetView(view);
    host->setDrawMode(DrawPolygon);
    // With the button now reading 结束多边形, the next press takes the branch above.
    pCButtonDrawPloygn->setText(textRow(kEndPolygonRow));
}

void DrawROIWidget::SlotCopyArea()
{
    CameraViewHost *host = cameraViewHost();
    if (!drawingAllowed(currentViewState(), shownSource) || !host)
        return;
    // Copy-area mode and drawing exclude each other: arming it sets the draw mode to none.
    host->setCopyAreaArmed(true);
    host->setDrawMode(DrawNone);
    setPolygonText();
}

// --- ROI deletion ---

void DrawROIWidget::SlotDeleteROI()
{
    if (!drawingAllowed(currentViewState(), shownSource))
        return;
    if (CameraViewHost *host = cameraViewHost())
        host->setCopyAreaArmed(false);
    CammerWidget *view = shownView();
    if (!view)
        return;
    // A selectedRoi of -1 means nothing is selected, so the operator is warned instead of asked.
    if (view->selectedRoi == -1) {
        showWarning(textRow(kNoRoiSelectedRow));
    } else if (askConfirmation(textRow(kConfirmDeleteRoiRow))) {
        // The view and the source are checked again after the dialog, because the shown camera or
        // source may have changed while it was open; the live picture and no source are refused.
        view = shownView();
        if (view && oneCameraShown() && shownSource != SourceNone && shownSource != SourceLive) {
            view->DeleteSelectedRoi(view->selectedRoi);
            // The selection is cleared after the deletion so the index no longer points at a
            // removed ROI.
            view->selectedRoi = -1;
            view->LayoutRoiPanel();
        }
    }
    // The main window is repainted whatever happened: warning, refusal or deletion.
    if (TeachingHost *teaching = teachingHost())
        teaching->repaintMain();
}

void DrawROIWidget::SlotDeleteAllROI()
{
    if (!drawingAllowed(currentViewState(), shownSource))
        return;
    if (CameraViewHost *host = cameraViewHost())
        host->setCopyAreaArmed(false);
    // The question comes first; the camera and source conditions are checked only after the
    // operator agrees, against the state after the dialog.
    if (askConfirmation(textRow(kConfirmDeleteAllRow)) && oneCameraShown() && shownSource == SourceTemplate) {
        // Like every ROI edit, the removal and the cleared ignore mask take
        // effect with the save.
        CammerWidget *view = shownView();
        view->DeleteAllRois();
        view->LayoutRoiPanel();
        view->update();
    }
    if (TeachingHost *teaching = teachingHost())
        teaching->repaintMain();
}

// --- template samples ---

void DrawROIWidget::SlotAddTemp()
{
    TeachingHost *host = teachingHost();
    CameraViewHost *viewHost = cameraViewHost();
    if (!host)
        return;
    host->hideImageBrowser();
    const SystemParam &p = systemRecord;
    CameraViewState state = currentViewState();
    const bool ngHold = state.screenMode == CameraViewState::NgHold;
    if (ngHold && shownSource == SourceLive) {
        CammerWidget *view = shownView();
        // In an NG hold on the live picture the sample must come from a camera that is NG: the
        // grid of all cameras, no view, or a view showing OK each lead to the warning to switch to
        // the alarm camera.
        if (state.gridShown() || !view || view->shownOk()) {
            showWarning(textRow(kSwitchToAlarmCameraRow));
            return;
        }
    }
    // The cycle says whether the picture may be taught now (in a hold the
    // live picture waits for the safety door where the settings say so).
    if (const QString refusal = host->templateRefusal(shownSource == SourceLive); !refusal.isEmpty()) {
        showWarning(refusal);
        return;
    }
    // A sample always goes into a slot numbered 1 or more, since slot 0 is never replaced, so one
    // slot or none leaves no room.
    if (runLayout.templateSlots <= 1) {
        showWarning(textRow(kOneSampleOnlyRow));
        return;
    }
    // An empty recent-NG ring (or no frame yet) has nothing to add: the
    // operator is told before the login and the question.
    if (oneCameraShown() && (shownSource == SourceLive || shownSource == SourceRecentNg)
        && addableImage(*shownView(), state, shownSource).empty()) {
        showWarning(tr("没有可添加为模板的图片"));
        return;
    }
    // Adding a template has its own password switch, pswAddTemplate.
    if (!loggedInFor(p.pswAddTemplate, p))
        return;
    // The position is fixed before the question: in a hold on the live picture the held one
    // (currentDetect), otherwise the one being taught.
    const bool fromLive = ngHold && shownSource == SourceLive;
    const int d = fromLive ? state.currentDetect : state.teachDetect;
    if (!askConfirmation(textRow(kConfirmAddSampleRow)))
        return;
    // The cycle ran on while the operator answered.
    if (const QString refusal = host->templateRefusal(shownSource == SourceLive); !refusal.isEmpty()) {
        showWarning(refusal);
        return;
    }
    // The state is read again after the dialogs; the source must still fit the screen mode: in a
    // hold the live picture or recent NG, on the edit page recent NG only, otherwise any source.
    state = currentViewState();
    const bool sourceFits = state.screenMode == CameraViewState::NgHold
        ? (shownSource == SourceLive || shownSource == SourceRecentNg)
        : state.screenMode == CameraViewState::EditPage ? shownSource == SourceRecentNg : true;
    CammerWidget *view = shownView();
    if (!oneCameraShown() || !sourceFits || d < 0 || d >= kDetectPositions)
        return;
    // Taken now: the picture may have changed while the boxes were open.
    const cv::Mat image = addableImage(*view, state, shownSource);
    if (image.empty()) {
        showWarning(tr("没有可添加为模板的图片"));
        return;
    }
    const int camera = state.shownCamera;

    CameraStation &station = view->station();
    // The station's data stays locked while a slot is chosen and filled, apart from the host calls
    // below.
    CameraStation::DataLock data = station.lockData();
    TemplateSampleSet &samples = station.templateSamples[static_cast<size_t>(d)];
    const int slotCount = int(samples.present.size());
    int n = -1;
    bool newSlot = false;
    // While count is below the slot count a free slot exists; the first one whose present flag is
    // off is taken and marked new. A free slot 0 gives n of 0, which the check below rejects.
    if (samples.count < slotCount) {
        for (int i = 0; i < slotCount; ++i) {
            if (!samples.present[static_cast<size_t>(i)]) {
                n = i;
                newSlot = true;
                break;
            }
        }
    } else {
        // Every slot is in use: the oldest file other than sample 0 gives
        // its slot. A folder without such a file (files deleted behind the
        // program's back) takes the last slot.
        const QDir folder(cameraFolder(view->cameraIndex, d));
        // QDir::Time puts the newest file first and Reversed turns that round, so the loop meets
        // the oldest file first.
        const QFileInfoList files = folder.entryInfoList({QStringLiteral("template*.bmp")},
                                                         QDir::AllEntries | QDir::NoDotAndDotDot,
                                                         QDir::Time | QDir::Reversed);
        for (const QFileInfo &file : files) {
            if (file.fileName() == QLatin1String("template0.bmp"))
                continue;
            // For "template12.bmp", mid gives "12.bmp" and chop(4) leaves "12".
            QString number = file.fileName().mid(kTemplateNamePrefix);
            number.chop(4);
            bool ok = false;
            n = number.toInt(&ok);
            // Names that do not parse to a number, or parse to 0 such as "template00.bmp", are
            // passed over.
            if (!ok || n <= 0) {
                n = -1;
                continue;
            }
            // A file numbered past the slots, say "template9.bmp" with 5 slots, is deleted and the
            // last slot, 4, takes the new sample.
            if (n >= slotCount) {
                QFile::remove(templatePath(view->cameraIndex, d, n));
                n = slotCount - 1;
            }
            break;
        }
        if (n < 0)
            n = slotCount - 1;
    }
    // n must lie in 1..slotCount-1, so sample 0 is never overwritten.
    if (n < 1 || n >= slotCount) {
        qWarning("camera %d position %d: no template slot for the new sample", camera + 1, d + 1);
        return;
    }
    // The lock is released while the record is written and the hold is answered with
    // kBreakAddTemplate, then taken again to store the sample.
    data.unlock();
    host->insertRecord(textRow(kSampleAddedRow).arg(camera + 1));
    host->alarmOperate(camera, d, kBreakAddTemplate);
    data.lock();
    // Only a slot that was free raises the count; a replaced slot keeps it.
    if (newSlot) {
        samples.present[static_cast<size_t>(n)] = true;
        ++samples.count;
    }
    // The sample is kept in memory and written to its slot's file; the folder is created first in
    // case it does not exist yet.
    samples.samples[static_cast<size_t>(n)] = PackedFrame(image);
    QDir().mkpath(cameraFolder(view->cameraIndex, d));
    if (!writeFrameFile(templatePath(view->cameraIndex, d, n), image))
        qWarning("cannot write %s", qUtf8Printable(templatePath(view->cameraIndex, d, n)));

    // From the live picture the held position is trained and marked at once, a held fail image
    // becomes added-as-template, and the position is re-checked; other sources only mark the
    // camera, and SlotSaveData retrains it.
    if (shownSource == SourceLive) {
        const int current = state.currentDetect;
        station.trainRois(current);
        station.positionMark[current] = true;
        data.unlock();
        if (viewHost && viewHost->failImageState(camera, current) == FailImageHeld)
            viewHost->setFailImageState(camera, current, FailImageAddAsTemplate);
        privateSlotReCheck();
    } else if (camera >= 0 && camera < 8) {
        retrainPending[camera] = true;
    }
}

void DrawROIWidget::SlotTempDeleteCur()
{
    CammerWidget *view = shownView();
    TeachingHost *host = teachingHost();
    if (!oneCameraShown() || !host)
        return;
    const int d = currentViewState().teachDetect;
    if (d < 0 || d >= kDetectPositions)
        return;
    CameraStation &station = view->station();
    TemplateSampleSet &samples = station.templateSamples[static_cast<size_t>(d)];
    // Whether the first sample is shown is read under a short lock that is released before any
    // dialog.
    bool first = false;
    {
        const CameraStation::DataLock data = station.lockData();
        first = samples.shown == 0;
    }
    // Sample 0 cannot be deleted.
    if (first) {
        showWarning(textRow(kFirstSampleRow));
        return;
    }
    if (!askConfirmation(textRow(kConfirmDeleteSampleRow)) || !oneCameraShown())
        return;
    CameraStation::DataLock data = station.lockData();
    // The shown sample is read again under the lock after the question and checked against the
    // slot range.
    const int m = samples.shown;
    if (m < 0 || m >= int(samples.present.size()))
        return;
    // A slot already absent is not counted down twice; its file is still removed below.
    if (samples.present[static_cast<size_t>(m)]) {
        samples.present[static_cast<size_t>(m)] = false;
        samples.samples[static_cast<size_t>(m)].release();
        --samples.count;
    }
    data.unlock();
    const int camera = currentViewState().shownCamera;
    // The camera is retrained at the next SlotSaveData.
    retrainPending[camera] = true;
    QFile::remove(templatePath(view->cameraIndex, d, m));
    // The view moves on to the next sample, then the record names the camera and the sample
    // number, both counted from 1.
    SlotTempNext();
    host->insertRecord(textRow(kSampleDeletedRow).arg(camera + 1).arg(m + 1));
}

void DrawROIWidget::allSamplesDeleted()
{
    // At most 8 cameras are marked, the size SlotSaveData walks; their retraining runs at the next
    // save.
    for (int i = 0; i < qMin(views.size(), 8); ++i)
        retrainPending[i] = true;
    if (TeachingHost *host = teachingHost())
        host->insertRecord(textRow(kDeleteAllTemplatesRow));
}

// --- leaving and the NG hold ---

void DrawROIWidget::SlotReturn()
{
    TeachingHost *host = teachingHost();
    if (host) {
        host->hideKeyboard();
        host->hideImageBrowser();
    }
    // Every view drops its shown sample choice and its drawing state.
    for (CammerWidget *view : qAsConst(views)) {
        if (!view)
            continue;
        view->station().resetShownSamples();
        resetView(view);
    }
    if (host)
        host->scaleToMin();
    // Changes are saved, with the operator's consent, before leaving; pending retraining runs
    // there too.
    SlotSaveData();
    if (currentViewState().screenMode == CameraViewState::NgHold) {
        // The hold goes on: the panel stays, on the live picture.
        setSource(SourceLive);
    } else {
        if (CameraViewHost *viewHost = cameraViewHost())
            viewHost->setCopyAreaArmed(false);
        // Outside a hold the panel closes: no source, the normal screen mode, views reset, page
        // changed, panel hidden and views repainted.
        setShownSource(SourceNone);
        if (host)
            host->setScreenMode(CameraViewState::Normal);
        for (CammerWidget *view : qAsConst(views))
            resetView(view);
        SlotChangePage();
        hide();
        for (CammerWidget *view : qAsConst(views)) {
            if (view)
                view->update();
        }
        // Left after template learning: the samples are reviewed, detection
        // resumes on them.
        if (host)
            host->finishLearningReview();
    }
    // Both paths push each view's measure configuration.
    for (CammerWidget *view : qAsConst(views)) {
        if (view)
            view->PushMeasureConfig();
    }
    // The menu and the status bar follow the screen mode now reached.
    if (host) {
        host->setZoomSliderVisible(false);
        host->applyScreenMode(currentViewState().screenMode);
    }
}

void DrawROIWidget::SlotNoCheckCur()
{
    TeachingHost *host = teachingHost();
    if (!host)
        return;
    // Camera and position are taken once here; the boxes that follow do not refresh them.
    const CameraViewState state = currentViewState();
    const int c = state.shownCamera;
    const int p = state.currentDetect;
    host->hideImageBrowser();
    const SystemParam &settings = systemRecord;
    // Skipping has its own password switch, pswSkipMould.
    if (!loggedInFor(settings.pswSkipMould, settings))
        return;
    // Asked before the question; the cycle decides again when it is told.
    const QString refusal = host->skipRefusal();
    if (!refusal.isEmpty()) {
        showWarning(refusal);
        return;
    }
    if (p < 0 || p >= kDetectPositions)
        return;
    // A camera index equal to cameraCount is the all-cameras view: the whole held position is
    // skipped, alarmOperate gets -1 as the camera, and the panel's source is cleared.
    if (c == state.cameraCount) {
        if (!askConfirmation(textRow(kConfirmSkipAllRow)))
            return;
        SlotSaveData();
        // The cycle may still refuse after the save; then nothing is recorded.
        if (const QString refused = host->skipHeldPosition(); !refused.isEmpty()) {
            showWarning(refused);
            return;
        }
        setShownSource(SourceNone);
        host->insertRecord(textRow(kSkipAllRow));
        host->alarmOperate(-1, p, kBreakSkip);
        return;
    }
    CammerWidget *view = shownView();
    if (!view)
        return;
    // A camera showing OK may not be skipped while another camera is NG; the operator is sent to
    // the alarm camera.
    if (view->shownOk() && host->anyCameraNg()) {
        showWarning(textRow(kSwitchToAlarmCameraRow));
        return;
    }
    if (!askConfirmation(textRow(kConfirmSkipRow).arg(c + 1)))
        return;
    SlotSaveData();
    if (const QString refused = host->skipHeldCamera(c); !refused.isEmpty()) {
        showWarning(refused);
        return;
    }
    host->insertRecord(textRow(kSkipRow).arg(c + 1));
    host->alarmOperate(c, p, kBreakSkip);
    // After a single camera is skipped the panel moves on to the next camera still NG.
    followRecheck(state);
}

void DrawROIWidget::SlotReCheck()
{
    // The re-check runs first; the hold is then answered for the camera and position read
    // afterwards.
    privateSlotReCheck();
    const CameraViewState state = currentViewState();
    if (TeachingHost *host = teachingHost())
        host->alarmOperate(state.shownCamera, state.currentDetect, kBreakRecheck);
}

// Re-runs the held position on the newest frames of the cameras the
// operator did not release one by one, under the position's interlock.
void DrawROIWidget::privateSlotReCheck()
{
    TeachingHost *host = teachingHost();
    if (!host)
        return;
    // The state is taken before the save and re-check, so followRecheck starts from the camera
    // shown when the re-check began.
    const CameraViewState before = currentViewState();
    SlotSaveData();
    host->recheckHeldPosition();
    followRecheck(before);
}

// After a re-check the panel follows the hold: on to the next camera still
// NG, or back to the cameras when it ended.
void DrawROIWidget::followRecheck(const CameraViewState &before)
{
    TeachingHost *host = teachingHost();
    const int shownAtStart = before.shownCamera;
    const CameraViewState after = currentViewState();
    const bool stillHeld = after.screenMode == CameraViewState::NgHold;
    // Nothing moves when the all-cameras view was shown.
    if (shownAtStart != before.cameraCount) {
        if (stillHeld && shownSource == SourceLive && !views.isEmpty()) {
            // The view moves on to the next camera that is still NG.
            const int count = views.size();
            int next = shownAtStart;
            // The search starts at the camera shown (step 0), so a camera still NG stays; with 4
            // views, camera 2 now OK and camera 3 NG, it tries 2 then 3 and picks 3. If every view
            // is OK the camera stays.
            for (int step = 0; step < count; ++step) {
                const int candidate = (shownAtStart + step) % count;
                if (views.at(candidate) && !views.at(candidate)->shownOk()) {
                    next = candidate;
                    break;
                }
            }
            host->setShownCamera(next);
            host->changeCamera();
            // The camera combo box is brought to the same index.
            setComboQuietly(pComboChangeCamera, next);
        }
    }
    // When the hold ended the panel no longer shows a source.
    if (!stillHeld)
        setShownSource(SourceNone);
}

void DrawROIWidget::SlotAutoChange()
{
    const CameraViewState state = currentViewState();
    // Switching only happens in an NG hold with one camera shown.
    if (state.screenMode != CameraViewState::NgHold || !oneCameraShown())
        return;
    if (shownSource == SourceLive) {
        setSource(SourceTemplate);
    } else if (shownSource == SourceTemplate) {
        setSource(SourceLive);
        // Back on the live picture, every view still NG restarts its alarm blink from 0 at
        // kAlarmBlinkMs.
        for (CammerWidget *view : qAsConst(views)) {
            if (view && !view->shownOk()) {
                view->alarmBlink = 0;
                view->alarmTimer->start(kAlarmBlinkMs);
            }
        }
    }
}
