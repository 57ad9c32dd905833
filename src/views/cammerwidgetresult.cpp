// The annotated result images of a camera view: its station paints and
// stages them; the view adds what the screen's state says.
#include "views/cammerwidget.h"

#include "base/texttable.h"
#include "views/cameraviewhost.h"
#include "base/failimagestate.h"

namespace {

bool outcomeInRange(int detect, int ok)
{
    return detect >= 0 && detect < kResultImagePositions && (ok == kResultImageNg || ok == kResultImageOk);
}

}  // namespace

void CammerWidget::SaveFailImage(int detect, int ok)
{
    if (!outcomeInRange(detect, ok)) {
        qWarning("camera %d: no result image for position %d, outcome %d", cameraIndex + 1, detect, ok);
        return;
    }
    cameraStation.saveResultImage(detect, ok == kResultImageOk, currentViewState().doorDetectRunning, Language);
}

void CammerWidget::UpdateFailImage(int detect, int ok)
{
    if (!outcomeInRange(detect, ok))
        return;
    CameraViewHost *host = cameraViewHost();
    const int state = host ? host->failImageState(cameraIndex, detect) : 0;
    const FailImageUpdate step = failImageUpdate(state);
    if (cameraStation.markResultImage(detect, ok == kResultImageOk, releaseLine(step)) && host
        && step.nextState != state)
        host->setFailImageState(cameraIndex, detect, step.nextState);
}
