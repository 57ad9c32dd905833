// The teaching panel: its controls, entering teaching, the image sources
// and the camera and position choice.
#include "views/drawroiwidget.h"

#include "views/cameraviewhost.h"
#include "detection/roi/cammersingleton.h"
#include "views/cammerwidget.h"
#include "widgets/controls/combobox.h"
#include "widgets/dialogs/prompts.h"
#include "widgets/sharedstyles.h"
#include "params/systemparam.h"
#include "views/teachinghost.h"
#include "stations/templatefiles.h"
#include "base/texttable.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

// Indices into the text table. positionName adds the position number to the first row, so each
// machine type's position names must sit in consecutive rows.
constexpr int kStandardNameRow = 263;    // "成品", "模腔"
constexpr int kTwoStationNameRow = 372;  // "左成品" .. "右模腔"
constexpr int kProductOffRow = 118;      // "警告：成品检测没有启用！"
constexpr int kShareHintRow = 119;
constexpr int kStationShareHintRow = 371;
constexpr int kPolygonRow = 53;          // "画多边形"

constexpr int kControlMinHeightPx = 72;
constexpr int kControlSpacingPx = 4;
constexpr int kBottomMarginPx = 10;
constexpr int kPageButtonWidthPx = 80;
constexpr int kPageButtonSpacingPx = 5;
constexpr int kComboFontPt = 16;
constexpr char kPanelStyle[] = "QWidget{background-color:#353D45;outline:0px;border:none;}";
// The icon on top, the text at the bottom; the re-check button is red.
constexpr char kButtonStyle[] =
    "QPushButton#%1,QPushButton#%1:!hover{padding-top:5px;padding-bottom:4px;background-image:url(%2);"
    "background-repeat:no-repeat;background-origin:content;background-position:top;background-color:%3;"
    "font-size:16px;text-align:bottom;color:#FFFFFF;font-weight:400;}"
    "QPushButton#%1:pressed{padding-top:5px;padding-bottom:4px;background-image:url(%2);"
    "background-repeat:no-repeat;background-origin:content;background-position:top;background-color:#2687F2;"
    "font-size:16px;text-align:bottom;color:#FFFFFF;font-weight:400;}";
constexpr char kButtonColour[] = "#4F5963";
constexpr char kReCheckColour[] = "#F24C3F";

// Parameter flags are int32 fields; any nonzero value counts as on.
bool set(int32_t field)
{
    return field != 0;
}

// Both of these types have four positions, two per station, as the position combo below lists
// them.
bool twoStations(int machineType)
{
    return machineType == MachineTwoColour || machineType == MachineRotaryTable;
}

}  // namespace

// Builds every control up front in one vertical column; SlotChangePage decides which ones are
// visible for each source.
DrawROIWidget::DrawROIWidget(const SystemParam &settings, const RunLayout &run, QWidget *parent)
    : QWidget(parent)
    , systemRecord(settings)
    , runLayout(run)
{
    setAttribute(Qt::WA_StyledBackground);
    setWindowFlags(Qt::CustomizeWindowHint | Qt::FramelessWindowHint);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, kBottomMarginPx);
    layout->setSpacing(kControlSpacingPx);

    // Every combo gets the same height, style and font and is appended to the column in creation
    // order.
    const auto makeCombo = [&](const char *name) {
        auto *combo = new ComboBox(this);
        combo->setObjectName(QString::fromLatin1(name));
        combo->setMinimumHeight(kControlMinHeightPx);
        applyComboBoxStyle(combo, kControlMinHeightPx);
        combo->setComboFont(QFont(QStringLiteral("SimHei"), kComboFontPt));
        layout->addWidget(combo);
        return combo;
    };
    pComboChangeSource = makeCombo("pComboChangeSource");
    // Item i carries i as its data, and elsewhere the combo index is used as the source value
    // (setSource, SlotChangeSource), so this order must match the source constants.
    const QStringList sources{tr("模板"), tr("实时画面"), tr("最近NG图"), tr("OK图片记录"), tr("NG图片记录")};
    for (int i = 0; i < sources.size(); ++i)
        pComboChangeSource->addItem(sources.at(i), i);
    pComboChangeCamera = makeCombo("pComboChangeCamera");
    pComboChangeDetect = makeCombo("pComboChangeDetect");
    const SystemParam &p = systemRecord;
    // The position combo's index is the position number; other machine types get no positions at
    // all.
    if (p.machineType == MachineStandard) {
        pComboChangeDetect->addItem(tr("成品检测"), 0);
        pComboChangeDetect->addItem(tr("模腔检测"), 1);
    } else if (twoStations(p.machineType)) {
        const QStringList names{tr("左成品检测"), tr("左模腔检测"), tr("右成品检测"), tr("右模腔检测")};
        for (int i = 0; i < names.size(); ++i)
            pComboChangeDetect->addItem(names.at(i), i);
    }

    QString sheet = QString::fromLatin1(kPanelStyle);
    // Each button appends its own stylesheet rule, keyed by its object name, to one sheet that is
    // applied once at the end. The name must therefore be set before the rule is built; the
    // buttons are not laid out here.
    const auto makeButton = [&](const char *name, const QString &text, const char *icon, const char *colour) {
        auto *button = new QPushButton(text, this);
        button->setObjectName(QString::fromLatin1(name));
        button->setMinimumHeight(kControlMinHeightPx);
        sheet += QString::fromLatin1(kButtonStyle)
                     .arg(button->objectName(), QString::fromLatin1(icon), QString::fromLatin1(colour));
        return button;
    };
    pCButtonReturn = makeButton("pCButtonReturn", tr("完成设定"), ":/SetSystem.png", kButtonColour);
    pCButtonNoCheckCur = makeButton("pCButtonNoCheckCur", tr("不检测此模"), ":/DoNotDetectTemp.png", kButtonColour);
    pCButtonAddTemp = makeButton("pCButtonAddTemp", tr("添加为模板"), ":/AddTemplate.png", kButtonColour);
    pCButtonAutoChange = makeButton("pCButtonAutoChange", tr("实时↔模板"), ":/RealTime2Temp.png", kButtonColour);
    pCButtonDrawRect = makeButton("pCButtonDrawRect", tr("画矩形"), ":/Rectangle.png", kButtonColour);
    pCButtonDrawCircle = makeButton("pCButtonDrawCircle", tr("画圆形"), ":/Circle.png", kButtonColour);
    pCButtonDrawPloygn = makeButton("pCButtonDrawPloygn", tr("画多边形"), ":/Polygon.png", kButtonColour);
    pCButtonDrawHand = makeButton("pCButtonDrawHand", tr("画手势区域"), ":/DrawGestureArea.png", kButtonColour);
    pCButtonCopyArea = makeButton("pCButtonCopyArea", tr("复制当前区域"), ":/CopyArea.png", kButtonColour);
    pCButtonDeleteROI = makeButton("pCButtonDeleteROI", tr("删除选中区域"), ":/DeleteSelect.png", kButtonColour);
    pCButtonDeleteAllROI = makeButton("pCButtonDeleteAllROI", tr("删除全部区域"), ":/DeleteAll.png", kButtonColour);
    pCButtonTempLast = makeButton("pCButtonTempLast", tr("上一张"), ":/LastPage.png", kButtonColour);
    pCButtonTempNext = makeButton("pCButtonTempNext", tr("下一张"), ":/NextPage.png", kButtonColour);
    pCButtonTempDeleteCur = makeButton("pCButtonTempDeleteCur", tr("删除当前模板"), ":/DeleteTemp.png", kButtonColour);
    pCButtonReCheck = makeButton("pCButtonReCheck", tr("重新检测"), ":/Retest.png", kReCheckColour);

    for (QPushButton *button : {pCButtonReturn, pCButtonNoCheckCur, pCButtonAddTemp, pCButtonAutoChange,
                                pCButtonDrawRect, pCButtonDrawCircle, pCButtonDrawPloygn, pCButtonDrawHand,
                                pCButtonCopyArea, pCButtonDeleteROI, pCButtonDeleteAllROI})
        layout->addWidget(button);
    // The previous and next buttons sit side by side on one row.
    auto *pages = new QHBoxLayout;
    pages->setSpacing(kPageButtonSpacingPx);
    pCButtonTempLast->setMinimumWidth(kPageButtonWidthPx);
    pCButtonTempNext->setMinimumWidth(kPageButtonWidthPx);
    pages->addWidget(pCButtonTempLast);
    pages->addWidget(pCButtonTempNext);
    layout->addLayout(pages);
    layout->addWidget(pCButtonTempDeleteCur);
    // The stretch pushes the re-check button to the bottom of the column.
    layout->addStretch();
    layout->addWidget(pCButtonReCheck);

    connect(pComboChangeSource, QOverload<int>::of(&ComboBox::currentIndexChanged), this,
            &DrawROIWidget::SlotChangeSource);
    connect(pComboChangeCamera, QOverload<int>::of(&ComboBox::currentIndexChanged), this,
            &DrawROIWidget::SlotChangeCamera);
    connect(pComboChangeDetect, QOverload<int>::of(&ComboBox::currentIndexChanged), this,
            &DrawROIWidget::SlotChangeDetect);
    connect(pCButtonReturn, &QPushButton::clicked, this, &DrawROIWidget::SlotReturn);
    connect(pCButtonNoCheckCur, &QPushButton::clicked, this, &DrawROIWidget::SlotNoCheckCur);
    connect(pCButtonAddTemp, &QPushButton::clicked, this, &DrawROIWidget::SlotAddTemp);
    connect(pCButtonAutoChange, &QPushButton::clicked, this, &DrawROIWidget::SlotAutoChange);
    connect(pCButtonDrawRect, &QPushButton::clicked, this, &DrawROIWidget::SlotDrawRect);
    connect(pCButtonDrawCircle, &QPushButton::clicked, this, &DrawROIWidget::SlotDrawCircle);
    connect(pCButtonDrawPloygn, &QPushButton::clicked, this, &DrawROIWidget::SlotDrawPloygn);
    connect(pCButtonDrawHand, &QPushButton::clicked, this, &DrawROIWidget::SlotDrawHand);
    connect(pCButtonCopyArea, &QPushButton::clicked, this, &DrawROIWidget::SlotCopyArea);
    connect(pCButtonDeleteROI, &QPushButton::clicked, this, &DrawROIWidget::SlotDeleteROI);
    connect(pCButtonDeleteAllROI, &QPushButton::clicked, this, &DrawROIWidget::SlotDeleteAllROI);
    connect(pCButtonTempLast, &QPushButton::clicked, this, &DrawROIWidget::SlotTempLast);
    connect(pCButtonTempNext, &QPushButton::clicked, this, &DrawROIWidget::SlotTempNext);
    connect(pCButtonTempDeleteCur, &QPushButton::clicked, this, &DrawROIWidget::SlotTempDeleteCur);
    connect(pCButtonReCheck, &QPushButton::clicked, this, &DrawROIWidget::SlotReCheck);
    applyDarkStyle(this, sheet);
    // Hides every control and then shows only those listed for shownSource, which is still at its
    // initial value here.
    SlotChangePage();
}

// Rebuilds the camera combo for the new views. Its signals are blocked, so refilling it does not
// run SlotChangeCamera.
void DrawROIWidget::setViews(const QList<CammerWidget *> &cameraViews)
{
    views = cameraViews;
    const QSignalBlocker blocker(pComboChangeCamera);
    pComboChangeCamera->clear();
    for (int i = 0; i < views.size(); ++i)
        pComboChangeCamera->addItem(tr("%1 号相机").arg(i + 1), i);
    // The "all cameras" entry gets an index equal to the view count; SlotChangeCamera treats an
    // index equal to the camera count as that choice.
    if (views.size() >= 2)
        pComboChangeCamera->addItem(tr("全部相机"), views.size());
    // Re-applies the current source so the new views' stations learn whether to publish live
    // frames.
    setShownSource(shownSource);
}

void DrawROIWidget::setShownSource(int source)
{
    shownSource = source;
    for (CammerWidget *view : qAsConst(views)) {
        if (view)
            view->station().showLiveFrames(liveFramesSource(source));
    }
}

// Returns null when the shown camera is out of range, for example when every camera is shown and
// shownCamera equals the count.
CammerWidget *DrawROIWidget::shownView() const
{
    const int shown = currentViewState().shownCamera;
    return shown >= 0 && shown < views.size() ? views.at(shown) : nullptr;
}

// True only for a single camera in range that has a view; the combined view fails the range check.
bool DrawROIWidget::oneCameraShown() const
{
    const CameraViewState state = currentViewState();
    return state.shownCamera >= 0 && state.shownCamera < state.cameraCount && shownView();
}

// Blocks the combo's signals so that setting it from code does not re-enter the slot it is
// connected to.
void DrawROIWidget::setComboQuietly(ComboBox *combo, int index)
{
    const QSignalBlocker blocker(combo);
    combo->setCurrentIndex(index);
}

// For example, position 2 on a two-station machine reads row kTwoStationNameRow + 2.
QString DrawROIWidget::positionName(int detect) const
{
    const bool stations = twoStations(systemRecord.machineType);
    return textRow((stations ? kTwoStationNameRow : kStandardNameRow) + detect);
}

int DrawROIWidget::positionsInUse() const
{
    return qBound(0, runLayout.positionCount, int(kDetectPositions));
}

void DrawROIWidget::setPolygonText()
{
    pCButtonDrawPloygn->setText(textRow(kPolygonRow));
}

void DrawROIWidget::resetView(CammerWidget *view)
{
    if (!view)
        return;
    view->DeselectRoi();
    view->LayoutRoiPanel();
}

// Discards uncommitted edits: each view's edit record is overwritten by its committed record, and
// its ROI masks are reset. Views missing either record are skipped.
void DrawROIWidget::resetEditRecords()
{
    for (CammerWidget *view : qAsConst(views)) {
        if (!view || !view->params || !view->editParams)
            continue;
        view->editParams->copyFrom(*view->params);
        view->ResetRoiMasks();
    }
}

// Maps a requested position to one that may be taught under the current parameters. On a standard
// machine it returns the cavity when product detection is off, the product when the cavity shares
// its parameters, and otherwise the request. On a two-station machine the steps apply in order: 3
// with cavity sharing and moldSide 0 becomes 1; 0 with moldSide 1 becomes 2, then 3 if product
// detection is off. A result outside the run's positions falls back to 0.
int DrawROIWidget::adjustedTeachDetect(int detect) const
{
    const SystemParam &p = systemRecord;
    if (p.machineType == MachineStandard) {
        if (!set(p.detectEnable[0]))
            return 1;
        return set(p.cavitySameAsProduct) ? 0 : detect;
    }
    if (detect > 1 && set(p.cavitySameAsProduct))
        detect -= 2;
    if (p.moldSide == 0 && detect > 1)
        detect -= 2;
    if (p.moldSide == 1 && detect < 2)
        detect = 2;
    if (!set(p.detectEnable[0]) && detect % 2 == 0)
        detect += 1;
    if (detect < 0 || detect >= runLayout.positionCount)
        detect = 0;
    return detect;
}

// Marks a pending reset and resets the edit records now. An NG hold keeps the held position;
// teaching starts at the adjusted one.
void DrawROIWidget::InitTeaching(bool)
{
    resetPending = true;
    resetEditRecords();
    const CameraViewState state = currentViewState();
    const bool ngHold = state.screenMode == CameraViewState::NgHold;
    const int teach = ngHold ? state.currentDetect : adjustedTeachDetect(state.currentDetect);
    TeachingHost *host = teachingHost();
    if (host)
        host->setTeachDetect(teach);
    // The host's teach position is set first, and the combo is set quietly so SlotChangeDetect
    // does not run; the source change below loads the position.
    setComboQuietly(pComboChangeDetect, teach);
    if (host)
        host->browserSelectDetect(teach);
    // If the combo already shows the target, setCurrentIndex emits nothing, so the slot is called
    // directly to load the source anyway.
    const int target = ngHold ? SourceLive : SourceTemplate;
    if (pComboChangeSource->currentIndex() == target)
        SlotChangeSource(target);
    else
        pComboChangeSource->setCurrentIndex(target);
}

void DrawROIWidget::ExitTeaching()
{
    if (TeachingHost *host = teachingHost())
        host->setScreenMode(CameraViewState::Normal);
    for (CammerWidget *view : qAsConst(views))
        resetView(view);
    // Going through setShownSource tells every station the new source before the controls are
    // hidden and the views repainted.
    setShownSource(SourceNone);
    SlotChangePage();
    hide();
    for (CammerWidget *view : qAsConst(views)) {
        if (view)
            view->update();
    }
}

void DrawROIWidget::setSource(int source)
{
    pComboChangeSource->setCurrentIndex(source);
}

// Switches what the views show. The state read before any change decides both the hold handling
// and the allowed camera range, and the previous source is kept so that a refused switch can be
// undone.
void DrawROIWidget::SlotChangeSource(int source)
{
    const CameraViewState before = currentViewState();
    const int previous = shownSource;
    TeachingHost *host = teachingHost();
    CameraViewHost *viewHost = cameraViewHost();
    setShownSource(source);
    // A copy-area operation armed under the old source is cancelled.
    if (viewHost)
        viewHost->setCopyAreaArmed(false);

    if (before.screenMode == CameraViewState::NgHold) {
        // In an NG hold, the template source needs an operator level. A checkUserLevel of 0
        // restores the previous source and combo entry and tells the browser.
        if (source == SourceTemplate && host && host->checkUserLevel() == 0) {
            // A refused login leaves the picture the operator had.
            setShownSource(previous);
            if (previous >= 0 && previous < pComboChangeSource->count())
                setComboQuietly(pComboChangeSource, previous);
            announceShown();
            return;
        }
        // Any source other than live silences the hold alarm.
        if (source != SourceLive && host)
            host->silenceHoldAlarm();
    }

    // Each station's shown samples are reset, and each view is deselected and its ROI panel laid
    // out again.
    for (CammerWidget *view : qAsConst(views)) {
        if (!view)
            continue;
        view->station().resetShownSamples();
        resetView(view);
    }

    // The browser calls this slot directly: the combo shows what is shown.
    if (source >= 0 && source < pComboChangeSource->count())
        setComboQuietly(pComboChangeSource, source);

    // Live may show every camera at once (shownCamera equal to the count); other sources need a
    // single camera. For example, with 2 cameras and shownCamera 2, switching to templates gives
    // highest 1, so camera 0 is chosen.
    const int cameras = before.cameraCount;
    const int highest = source == SourceLive ? cameras : cameras - 1;
    if (before.shownCamera < 0 || before.shownCamera > highest) {
        if (host) {
            host->setShownCamera(0);
            host->changeCamera();
        }
    }
    // Read again, since the host may have changed the shown camera.
    const CameraViewState state = currentViewState();
    setComboQuietly(pComboChangeCamera, state.shownCamera);
    if (host) {
        host->scaleToMin();
        // The zoom slider is shown only for a single camera, outside live, with image zoom on.
        host->setZoomSliderVisible(systemRecord.imageZoom != 0 && source != SourceLive
                                   && state.shownCamera >= 0 && state.shownCamera < cameras);
    }

    CammerWidget *view = shownView();
    // The position is clamped so the per-position tables are indexed in range.
    const int d = qBound(0, before.teachDetect, kDetectPositions - 1);
    switch (source) {
    case SourceTemplate:
        setPolygonText();
        if (viewHost)
            viewHost->setDrawMode(DrawNone);
        // resetPending makes only the first template switch after InitTeaching reset the edit
        // records again; later switches keep the operator's edits.
        if (resetPending) {
            resetPending = false;
            resetEditRecords();
        }
        if (view)
            showTemplateSample(view, d);
        break;
    case SourceLive:
        // Uses the state after the camera change; in a hold, blinking is cleared on every view.
        if (state.screenMode == CameraViewState::NgHold) {
            for (CammerWidget *v : qAsConst(views)) {
                if (v)
                    v->alarmBlink = 0;
            }
        }
        emit recentNgImg(tr("实时画面"));
        break;
    case SourceRecentNg:
        if (view) {
            // Browsing starts at entry 0 of the ring.
            view->station().setShownRecentNg(0);
            showRecentNg(view, d, true);
        }
        break;
    case SourceOkRecords:
    case SourceNgRecords:
        // Record browsing starts at the first picture of the OK or NG folder; LoadPic fills in the
        // count and name that the text shows.
        recordIsOk = source == SourceOkRecords ? 1 : 0;
        recordIndex = 0;
        LoadPic();
        sendRecordText();
        if (view)
            view->update();
        break;
    default:
        break;
    }
    // The controls follow the new source, and the browser is told what is shown.
    SlotChangePage();
    announceShown();
}

void DrawROIWidget::announceShown()
{
    const CameraViewState state = currentViewState();
    emit shownChanged(shownSource, state.shownCamera, state.teachDetect);
}

// An index equal to the camera count is the "all cameras" entry. Template teaching refuses it, and
// a disabled or out-of-range camera is refused with a warning; both cases restore the combo and
// tell the browser.
void DrawROIWidget::SlotChangeCamera(int index)
{
    const CameraViewState state = currentViewState();
    TeachingHost *host = teachingHost();
    const int cameras = state.cameraCount;
    const bool all = index == cameras;
    if (shownSource == SourceTemplate && all) {
        setComboQuietly(pComboChangeCamera, state.shownCamera);
        announceShown();
        return;
    }
    if (!host)
        return;
    if (!all) {
        if (index < 0 || index >= cameras || !host->cameraEnabled(index)) {
            setComboQuietly(pComboChangeCamera, state.shownCamera);
            announceShown();
            showWarning(tr("此相机未启用"));
            return;
        }
        host->setShownCamera(index);
    } else if (shownSource == SourceLive) {
        host->setShownCamera(cameras == 1 ? 0 : cameras);
    } else {
        host->setShownCamera(cameras - 1);
    }
    host->changeCamera();
    // The same source is run again to load the new camera's picture.
    SlotChangeSource(shownSource);
}

// Ignored, with the browser told the unchanged state, unless one camera shows a template, recent
// NG or record source and d is a position in use.
void DrawROIWidget::SlotChangeDetect(int d)
{
    if (!oneCameraShown() || shownSource == SourceNone || shownSource == SourceLive || d < 0
        || d >= positionsInUse()) {
        announceShown();
        return;
    }
    if (CameraViewHost *viewHost = cameraViewHost())
        viewHost->setCopyAreaArmed(false);
    const SystemParam &p = systemRecord;
    const bool stations = twoStations(p.machineType);
    // e is the role within a station: on a two-station machine, d 2 gives 0 and d 3 gives 1.
    const int e = stations ? d % 2 : d;
    // A product position chosen while product detection is off gives a warning and moves to the
    // cavity. The combo is set with signals on, so this slot runs again for the cavity.
    if (e == 0 && !set(p.productDetect)) {
        showWarning(textRow(kProductOffRow));
        // The cavity of the same station: on a two-station machine the
        // right product moves to the right cavity, not the left one.
        pComboChangeDetect->setCurrentIndex(stations ? d + 1 : 1);
        return;
    }
    // Both shared-parameter hints clear the same flag, so at most one of them is ever shown per
    // panel.
    if (e == 1 && set(p.cavitySameAsProduct) && p.machineType == MachineStandard && set(p.detectEnable[0])
        && shownSource == SourceTemplate && shareHintPending) {
        shareHintPending = false;
        showWarning(textRow(kShareHintRow));
    }
    if (set(p.cavitySameAsProduct) && shownSource == SourceTemplate && shareHintPending && stations && d > 1) {
        shareHintPending = false;
        showWarning(textRow(kStationShareHintRow));
    }
    // Deselects on the old position before the host's teach position changes; SlotChangeSource
    // then loads the new one.
    resetView(shownView());
    if (TeachingHost *host = teachingHost())
        host->setTeachDetect(d);
    // The browser calls this slot directly: the combo shows the position.
    setComboQuietly(pComboChangeDetect, d);
    SlotChangeSource(shownSource);
}

// Hides every control, then shows the set for the current source; the camera combo appears only
// when there is more than one camera.
void DrawROIWidget::SlotChangePage()
{
    QWidget *const all[] = {pComboChangeSource,   pComboChangeCamera, pComboChangeDetect, pCButtonReturn,
                            pCButtonNoCheckCur,   pCButtonAddTemp,    pCButtonAutoChange, pCButtonDrawRect,
                            pCButtonDrawCircle,   pCButtonDrawPloygn, pCButtonDrawHand,   pCButtonCopyArea,
                            pCButtonDeleteROI,    pCButtonDeleteAllROI, pCButtonTempLast, pCButtonTempNext,
                            pCButtonTempDeleteCur, pCButtonReCheck};
    for (QWidget *w : all)
        w->hide();
    const CameraViewState state = currentViewState();
    const bool ngHold = state.screenMode == CameraViewState::NgHold;
    QList<QWidget *> shown;
    switch (shownSource) {
    case SourceTemplate:
        shown = {pComboChangeCamera, pComboChangeDetect, pCButtonReturn,    pComboChangeSource,
                 pCButtonDrawRect,   pCButtonDrawCircle, pCButtonDrawPloygn, pCButtonDrawHand,
                 pCButtonCopyArea,   pCButtonDeleteROI,  pCButtonDeleteAllROI, pCButtonTempLast,
                 pCButtonTempNext,   pCButtonTempDeleteCur};
        if (ngHold)
            shown << pCButtonAutoChange;
        break;
    case SourceLive:
        // In an NG hold, live shows the hold answers (add template, let go, re-check, switch) in
        // place of the return button.
        if (ngHold)
            shown = {pComboChangeSource, pComboChangeCamera, pCButtonAddTemp, pCButtonNoCheckCur, pCButtonAutoChange,
                     pCButtonReCheck};
        else
            shown = {pComboChangeSource, pComboChangeCamera, pCButtonReturn};
        break;
    case SourceRecentNg:
        shown = {pComboChangeSource, pComboChangeCamera, pComboChangeDetect, pCButtonReturn,
                 pCButtonTempLast,   pCButtonTempNext,   pCButtonAddTemp};
        break;
    case SourceOkRecords:
    case SourceNgRecords:
        shown = {pComboChangeSource, pComboChangeCamera, pComboChangeDetect,
                 pCButtonReturn,     pCButtonTempLast,   pCButtonTempNext};
        break;
    default:
        break;
    }
    for (QWidget *w : qAsConst(shown)) {
        if (w != pComboChangeCamera || state.cameraCount > 1)
            w->show();
    }
    update();
}
