/*
 * Builds one camera's panel: a title stack with the running form at page 0 and the teaching form
 * at page 1, above a body layout holding the camera view and its result table. setReportBeside
 * rebuilds only the body layout, so the grid can move the table beside or below the view without
 * touching the title. changeTitleMode picks the title page and the table's visibility from the
 * screen mode, and showVerdict pushes the view's latest verdict into the badge and table. The hide
 * button sits outside any layout and is re-placed on each paint and resize.
 */
#include "views/camerawgtdatawidget.h"

#include "views/cameraviewhost.h"
#include "views/camerareportform.h"
#include "views/camerawgtbox.h"
#include "views/camerawgttitle.h"
#include "views/cammerwidget.h"
#include "widgets/sharedstyles.h"
#include "stations/templatefiles.h"
#include "widgets/widgetresources.h"

#include <QDateTime>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

constexpr int kPanelMarginPx = 1;
constexpr int kViewStretchBeside = 2;
constexpr int kReportStretchBeside = 1;
constexpr int kHideButtonWidthPx = 40;
constexpr int kHideButtonHeightPx = 80;
// Page numbers follow the order in which the constructor adds the two titles.
constexpr int kNormalTitlePage = 0;
constexpr int kSetRoiTitlePage = 1;
constexpr char kHideButtonStyle[] =
    "QPushButton#btn_hide{background-color: rgba(112,112,112,1);background-image: url(:/Arrow2LeftBold.png);"
    "background-repeat: no-repeat;background-position: center;border: 1px solid #262E34;border-radius: 4px 4px ;}"
    "QPushButton#btn_hide:hover{background-color: rgba(38,135,242,1);}";

}  // namespace

CameraWgt_DataWidget::CameraWgt_DataWidget(int index, QWidget *parent)
    : QWidget(parent)
    , cameraIndex(index)
{
    initWidgetResources();
    box = qobject_cast<CameraWgtBox *>(parent);
    // Without a grid or a station the panel stays empty: the pointer members stay null and the
    // methods below check them before use.
    if (!box)
        return;
    CameraStation *station = box->stationAt(cameraIndex);
    if (!station)
        return;

    // The titles are made after box and cameraIndex are set, since their constructors read both
    // from this panel.
    titleStack = new QStackedWidget(this);
    titleStack->setFixedHeight(kTitleHeightPx);
    titleStack->addWidget(new CameraWgt_DataWidget_Title_Normal(this));
    titleStack->addWidget(new CameraWgt_DataWidget_Title_SetROI(this));
    view = new CammerWidget(this, *station);
    view->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    report = new CameraReportForm(this);
    report->setObjectName(QStringLiteral("CameraReportForm"));

    panelLayout = new QVBoxLayout(this);
    panelLayout->setContentsMargins(kPanelMarginPx, kPanelMarginPx, kPanelMarginPx, kPanelMarginPx);
    panelLayout->setSpacing(kPanelMarginPx);
    panelLayout->addWidget(titleStack);
    // Needs panelLayout, view and report to exist; it adds the body layout under the title stack.
    setReportBeside(false);

    // Not added to any layout, so it floats over the panel wherever placeHideButton puts it.
    hideButton = new QPushButton(this);
    hideButton->setObjectName(QStringLiteral("btn_hide"));
    hideButton->setFixedSize(kHideButtonWidthPx, kHideButtonHeightPx);

    connect(view, &CammerWidget::click, this, &CameraWgt_DataWidget::onViewClicked);
    connect(hideButton, &QPushButton::clicked, this, &CameraWgt_DataWidget::onHideClicked);
    applyDarkStyle(this, QString());
    hideButton->setStyleSheet(QString::fromLatin1(kHideButtonStyle));
}

void CameraWgt_DataWidget::setReportBeside(bool beside)
{
    if (!panelLayout)
        return;
    reportBeside = beside;
    if (bodyLayout) {
        // removeWidget only takes the widgets out of the layout; they stay children of the panel
        // and are re-added below.
        bodyLayout->removeWidget(view);
        bodyLayout->removeWidget(report);
        panelLayout->removeItem(bodyLayout);
        // Deleting the detached layout leaves the view and the table alive.
        delete bodyLayout;
    }
    if (beside) {
        bodyLayout = new QHBoxLayout;
        // Stretch 2 to 1: the view takes two thirds of the spare width, the table one third,
        // aligned to the top.
        bodyLayout->addWidget(view, kViewStretchBeside);
        bodyLayout->addWidget(report, kReportStretchBeside, Qt::AlignTop);
    } else {
        bodyLayout = new QVBoxLayout;
        bodyLayout->addWidget(view);
        bodyLayout->addWidget(report);
    }
    panelLayout->addLayout(bodyLayout);
    update();
}

void CameraWgt_DataWidget::changeCameraLayout(int index)
{
    // A disabled panel keeps the visibility the grid gave it, hidden after relayoutGrid.
    if (!enabled)
        return;
    setVisible(index == -1 || index == cameraIndex);
    // Camera buttons appear only while a single camera is shown.
    if (CameraWgt_DataWidget_Title *title = currentTitle())
        title->showCameraButtons(index != -1);
}

void CameraWgt_DataWidget::changeTitleMode(int screenMode)
{
    if (!titleStack)
        return;
    switch (screenMode) {
    case CameraViewState::Normal:
    case CameraViewState::ShowResult:
        titleStack->setCurrentIndex(kNormalTitlePage);
        // Back on the running page the table returns and is brought up to the latest verdict.
        report->show();
        showVerdict();
        break;
    case CameraViewState::EditPage: {
        titleStack->setCurrentIndex(kSetRoiTitlePage);
        report->hide();
        const CameraViewState state = currentViewState();
        // The teaching position is clamped to the valid range before indexing the template sets.
        const int detect = qBound(0, state.teachDetect, kDetectPositions - 1);
        CameraStation &station = view->station();
        // The lock object lives to the end of this case block, covering the read of the template
        // set.
        const CameraStation::DataLock data = station.lockData();
        const TemplateSampleSet &set = station.templateSamples[static_cast<size_t>(detect)];
        // shown counts from zero: shown 0 with count 5 reads 1 / 5. showSetRoiTitle also switches
        // to page 1, already current here.
        showSetRoiTitle()->setImageInfo(tr("模板数 %1 / %2   %3")
                                            .arg(set.shown + 1)
                                            .arg(set.count)
                                            .arg(templateFileTime(state.shownCamera, detect, set.shown)));
        break;
    }
    case CameraViewState::NgHold:
        titleStack->setCurrentIndex(kSetRoiTitlePage);
        report->hide();
        break;
    default:
        break;
    }
    // placeHideButton reads the mode from the current view state, not from screenMode.
    placeHideButton();
}

CameraWgt_DataWidget_Title_SetROI *CameraWgt_DataWidget::showSetRoiTitle()
{
    if (!titleStack)
        return nullptr;
    titleStack->setCurrentIndex(kSetRoiTitlePage);
    // Switches the stack to the teaching page as a side effect; the cast gives null if that page
    // is not a SetROI title.
    return qobject_cast<CameraWgt_DataWidget_Title_SetROI *>(titleStack->currentWidget());
}

CameraWgt_DataWidget_Title *CameraWgt_DataWidget::currentTitle() const
{
    return titleStack ? qobject_cast<CameraWgt_DataWidget_Title *>(titleStack->currentWidget()) : nullptr;
}

void CameraWgt_DataWidget::showVerdict()
{
    if (!view || !report || !titleStack)
        return;
    const ShownVerdict verdict = view->shownVerdict();
    // The badge on the running page is updated even while the teaching page is shown.
    if (auto *running = qobject_cast<CameraWgt_DataWidget_Title_Normal *>(titleStack->widget(kNormalTitlePage)))
        running->showVerdict(verdict.ok, verdict.checked);
    // Only a change resets the table (and its scroll position).
    if (report->model()->rows() != verdict.rows)
        report->setReportRows(verdict.rows);
    view->update();
}

void CameraWgt_DataWidget::onViewClicked(int value)
{
    // The click value is taken as a layout index, -1 for all cameras or a camera index, which the
    // grid relays to every panel.
    emit sigChangeCameraLayout(value);
}

void CameraWgt_DataWidget::onHideClicked()
{
    if (report)
        report->setVisible(!report->isVisible());
}

// The hide button floats over the right edge, out of the layout, and only
// on the running screens, where the table is shown.
void CameraWgt_DataWidget::placeHideButton()
{
    if (!hideButton)
        return;
    // Right edge, vertically centred: a 600 by 400 panel puts the 40 by 80 button at (560, 160).
    hideButton->move(width() - hideButton->width(), (height() - hideButton->height()) / 2);
    const int mode = currentViewState().screenMode;
    hideButton->setVisible(mode == CameraViewState::Normal || mode == CameraViewState::ShowResult);
    // Raised above its sibling widgets so the view and the table do not cover it.
    hideButton->raise();
}

void CameraWgt_DataWidget::paintEvent(QPaintEvent *event)
{
    // Re-placed on each paint so the button follows mode changes that come without a resize.
    placeHideButton();
    QWidget::paintEvent(event);
}

// Keeps the table as tall as the view beside it, and its height when it
// stands below the view.
void CameraWgt_DataWidget::resizeEvent(QResizeEvent *event)
{
    // A view not laid out yet has no height to follow.
    if (view && report && view->height() > 0) {
        if (reportBeside) {
            // Beside the view, the first known view height becomes the kept height; a taller view
            // stretches the table with it, a shorter one leaves the table's height as it was.
            if (keptReportHeight == 0)
                keptReportHeight = view->height();
            if (view->height() == keptReportHeight)
                report->setFixedHeight(keptReportHeight);
            else if (view->height() > keptReportHeight)
                report->setFixedHeight(view->height());
        } else {
            // Below the view, a table as tall as the view records that height, and any kept height
            // is then reapplied as the table's fixed height.
            if (report->height() == view->height())
                keptReportHeight = report->height();
            if (keptReportHeight != 0)
                report->setFixedHeight(keptReportHeight);
        }
    }
    placeHideButton();
    QWidget::resizeEvent(event);
}
