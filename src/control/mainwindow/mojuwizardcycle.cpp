// The main window's side of the cycle: the names its callers know, handed
// to the cycle engine, and what the screen does when the cycle holds the
// machine, ends template learning or shows a verdict.
#include "mojuwizard.h"

#include "cameradiscovery.h"
#include "camerawgtbox.h"
#include "camerawgtdatawidget.h"
#include "drawroiwidget.h"
#include "helpwidget.h"
#include "imagepickform.h"
#include "viewglobals.h"

// From here through ClearCounters, the window keeps the names its callers know and hands each
// call, with its arguments, to the cycle engine, which holds the cycle's state and makes the
// decisions.
void MoJuWizard::Run()
{
    engine->Run();
}

void MoJuWizard::TimerUp(int value)
{
    engine->TimerUp(value);
}

// The argument-free form is the same call as CheckNG(false).
void MoJuWizard::CheckNG()
{
    engine->CheckNG(false);
}

void MoJuWizard::CheckNG(bool isClearNG)
{
    engine->CheckNG(isClearNG);
}

void MoJuWizard::RunAlgorithm(int camera, int detect)
{
    engine->RunAlgorithm(camera, detect);
}

void MoJuWizard::ResetRun()
{
    engine->ResetRun();
}

void MoJuWizard::StartDetect()
{
    engine->StartDetect();
}

void MoJuWizard::StopDetect()
{
    engine->StopDetect();
}

void MoJuWizard::SetStopDetect()
{
    engine->SetStopDetect();
}

void MoJuWizard::InCheck()
{
    engine->InCheck();
}

void MoJuWizard::TimerShow()
{
    engine->TimerShow();
}

void MoJuWizard::BackTrain()
{
    engine->BackTrain();
}

void MoJuWizard::OutTimerOutNG()
{
    engine->OutTimerOutNG();
}

void MoJuWizard::OutTimerNotAllowClose()
{
    engine->OutTimerNotAllowClose();
}

void MoJuWizard::OutTimerNotAllowThimble()
{
    engine->OutTimerNotAllowThimble();
}

void MoJuWizard::OutTimerAlarmPulse()
{
    engine->OutTimerAlarmPulse();
}

void MoJuWizard::OutTimerOutput5(int index)
{
    engine->OutTimerOutput5(index);
}

// The two slot names reach the engine as ioChanged and linkState, and the link flag passes through
// unchanged.
void MoJuWizard::SlotIOChange()
{
    engine->ioChanged();
}

void MoJuWizard::SlotLinkState(bool open)
{
    engine->linkState(open);
}

void MoJuWizard::CountRead()
{
    engine->CountRead();
}

void MoJuWizard::CountWrite()
{
    engine->CountWrite();
}

void MoJuWizard::WriteCountRegisters()
{
    engine->WriteCountRegisters();
}

void MoJuWizard::WriteListRegisters()
{
    engine->WriteListRegisters();
}

void MoJuWizard::AppendRegisterValue(int value)
{
    engine->AppendRegisterValue(value);
}

void MoJuWizard::ClearCounters()
{
    engine->clearCounters();
}

void MoJuWizard::showNgHold()
{
    // With one camera open the hold shows camera 0; with more, it takes OpenCameraCount itself, so
    // three open cameras give 3, one past the highest camera index.
    shownCamera = OpenCameraCount == 1 ? 0 : OpenCameraCount;
    if (pHelpWidget)
        pHelpWidget->hide();
    pImgForm->selectSource(SourceLive);
    pImgForm->selectCamera(shownCamera);
    // Teaching is entered on the ROI widget before the screen switches to the hold; leaveNgHold
    // undoes both, running ExitTeaching before the normal screen returns.
    pDrawROIWidget->InitTeaching(false);
    ApplyScreenMode(ScreenNgHold);
}

void MoJuWizard::leaveNgHold()
{
    pDrawROIWidget->ExitTeaching();
    ApplyScreenMode(ScreenNormal);
}

void MoJuWizard::finishLearning()
{
    const int level = CheckUserLevel();
    // Without a login, the engine's review ends learning at once; with one, the edit page opens
    // instead and finishLearningReview is not called here.
    if (level == UserNotLoggedIn) {
        // Nobody to teach: detection resumes on the new samples.
        engine->finishLearningReview();
        return;
    }
    screenMode = ScreenEditPage;
    pDrawROIWidget->InitTeaching(false);
    ApplyScreenMode(ScreenEditPage);
}

void MoJuWizard::UpdateReportForms()
{
    if (!pCameraBox)
        return;
    // qMin keeps the loop inside the camera slots even if more cameras are counted as open, and a
    // slot without a data panel is skipped.
    for (int c = 0; c < qMin(OpenCameraCount, int(kCameraSlots)); ++c) {
        if (CameraWgt_DataWidget *panel = pCameraBox->dataWidget(c))
            panel->showVerdict();
    }
}
