// View control and housekeeping of the main window: which cameras the grid
// shows, the shared zoom and pan, the keypads, the screen-off timer, the
// run lamp and the half-second state report.
#include "mainwindow/mojuwizard.h"

#include "views/camerawgtbox.h"
#include "views/camerawgtdatawidget.h"
#include "views/cammerwidget.h"
#include "publish/communicatemanager.h"
#include "mainwindow/dottomdockwidget.h"
#include "views/drawroiwidget.h"
#include "widgets/controls/floatslider.h"
#include "views/imagepickform.h"
#include "mainwindow/menubtnwidget.h"
#include "widgets/keypads/numberinput.h"
#include "widgets/keypads/numcharinput.h"
#include "control/productioncounters.h"
#include "app/systemfunctions.h"
#include "views/cameraviewhost.h"

#include <QEvent>
#include <QLabel>
#include <QSlider>
#include <QTimer>

namespace {

constexpr int kZoomDecimals = 2;

}  // namespace

// The zoom bar only makes sense on one camera's still picture (template,
// recent NG or record), never on the grid or a live image.
void MoJuWizard::applyZoomSliderRule()
{
    const bool allShown = shownCamera == runLayout().cameraCount;
    const bool noStillPicture = !pDrawROIWidget || liveFramesSource(pDrawROIWidget->imageSource());
    pZoomSlider->setVisible(!allShown && !noStillPicture);
}

void MoJuWizard::ChangeCammer()
{
    pCameraBox->slotChangeCameraLayout(shownCamera == runLayout().cameraCount ? -1 : shownCamera);
    applyZoomSliderRule();
    pZoomSlider->value = float(pZoomSlider->slider->value()) / pZoomSlider->scale;
    pZoomSlider->valueLabel()->setText(QString::number(pZoomSlider->value, 'f', kZoomDecimals));
}

void MoJuWizard::SlotReturn()
{
    if (pDrawROIWidget->isVisible())
        return;
    if (runLayout().cameraCount == 1) {
        shownCamera = 0;
        viewZoom.reset();
        applyZoomToViews();
        return;
    }
    shownCamera = runLayout().cameraCount;
    pCameraBox->slotChangeCameraLayout(-1);
    applyZoomSliderRule();
    pZoomSlider->resetValue();
}

void MoJuWizard::MScaleSetToMin()
{
    pZoomSlider->resetValue();
}

void MoJuWizard::SetZoomSliderVisible(bool visible)
{
    pZoomSlider->setVisible(visible);
}

void MoJuWizard::ApplyScreenMode(int mode)
{
    const int layoutIndex = shownCamera == runLayout().cameraCount ? -1 : shownCamera;
    for (CameraWgt_DataWidget *panel : pCameraBox->dataWidgets()) {
        panel->changeTitleMode(mode);
        panel->changeCameraLayout(layoutIndex);
    }
    const bool menuPanel = mode == ScreenNgHold || mode == ScreenEditPage;
    pWgtDottomDock->setVisible(!menuPanel);
    pMenuBtnWidget->switchPage(menuPanel ? mode : ScreenNormal);
}

void MoJuWizard::UpdateCameraLayout()
{
    for (int k = 0; k < pCameraBox->panelCount(); ++k) {
        CameraWgt_DataWidget *panel = pCameraBox->dataWidget(k);
        panel->enabled = gpSystemParam && gpSystemParam->cameraEnable[k] != 0;
        panel->setVisible(panel->enabled);
    }
    pCameraBox->relayoutGrid();
    pCameraBox->resetSplitterSizes(true);
    shownCamera = runLayout().cameraCount;
    pCameraBox->slotChangeCameraLayout(-1);
    applyZoomSliderRule();
    pZoomSlider->resetValue();
}

void MoJuWizard::RestartCameras()
{
    machine->restartGrabbing();
}

void MoJuWizard::CloseCameras()
{
    machine->closeCameras();
}

void MoJuWizard::applyZoomToViews()
{
    // The views read the zoom and pan from the main window when they paint.
    for (CammerWidget *view : cameras) {
        if (view)
            view->update();
    }
    update();
}

void MoJuWizard::onZoomChanged(float z)
{
    viewZoom.changeZoom(z);
    applyZoomToViews();
}

void MoJuWizard::PanImage(int x, int y)
{
    if (!viewZoom.panTo(x, y))
        return;
    applyZoomToViews();
    pZoomSlider->startResetTimer();
}

bool MoJuWizard::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        // A press anywhere else ends typing on an open keypad.
        if (gpNumberInput && gpNumberInput->isVisible() && watched != gpNumberInput)
            gpNumberInput->hide();
        if (gpNumCharInput && gpNumCharInput->isVisible() && watched != gpNumCharInput)
            gpNumCharInput->hide();
    }
    return QWidget::eventFilter(watched, event);
}

void MoJuWizard::mouseReleaseEvent(QMouseEvent *event)
{
    // Taking the focus ends editing in an edit field.
    setFocus(Qt::OtherFocusReason);
    QWidget::mouseReleaseEvent(event);
}

void MoJuWizard::TimerLCD()
{
    pTimerLCD->stop();
    setBacklight(0);
}

void MoJuWizard::SlotDrawHint()
{
    pTimerDrawHint->stop();
    update();
}

void MoJuWizard::TimerPublishState()
{
    machine->publishState();
}
