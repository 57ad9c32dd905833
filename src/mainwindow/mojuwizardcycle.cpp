// The main window's side of the cycle: commands handed to the cycle
// engine, and what the screen does when the cycle holds the machine, ends
// template learning or shows a verdict.
#include "mainwindow/mojuwizard.h"

#include "views/camerawgtbox.h"
#include "views/camerawgtdatawidget.h"
#include "control/controlport.h"
#include "views/drawroiwidget.h"
#include "settings/helpwidget.h"
#include "views/imagepickform.h"
#include "views/cameraviewhost.h"
#include "mainwindow/menubtnwidget.h"

#include <QThread>

void MoJuWizard::showNgHold()
{
    shownCamera = runLayout().cameraCount == 1 ? 0 : runLayout().cameraCount;
    if (pHelpWidget)
        pHelpWidget->hide();
    pImgForm->selectSource(SourceLive);
    pImgForm->selectCamera(shownCamera);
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
    if (level == UserNotLoggedIn) {
        // Nobody to teach: detection resumes on the new samples.
        inCycle([&] { engine->finishLearningReview(); });
        return;
    }
    inCycle([this] { engine->setEditPage(true); });
    pDrawROIWidget->InitTeaching(false);
    ApplyScreenMode(ScreenEditPage);
}

void MoJuWizard::UpdateReportForms()
{
    if (!pCameraBox)
        return;
    for (int c = 0; c < qMin(runLayout().cameraCount, int(kCameraSlots)); ++c) {
        if (CameraWgt_DataWidget *panel = pCameraBox->dataWidget(c))
            panel->showVerdict();
    }
}

void MoJuWizard::startIoLink()
{
    machine->startIoLink();
}

void MoJuWizard::inCycle(const std::function<void()> &command)
{
    machine->inCycle(command);
    showCycleState();
}

void MoJuWizard::inCycle(const std::function<void(CycleEngine &)> &command)
{
    inCycle([this, &command] { command(*engine); });
}

void MoJuWizard::showCycleState()
{
    // Widgets are the interface thread's; a command run from elsewhere is
    // shown by the report that follows it there.
    if (QThread::currentThread() != thread())
        return;
    if (pMenuBtnWidget && pMenuBtnWidget->mainMenu())
        pMenuBtnWidget->mainMenu()->refreshStartStop();
}

const CycleState &MoJuWizard::cycleHere() const
{
    return machine->cycleHere();
}

const ProductionCounters &MoJuWizard::countersHere() const
{
    return machine->countersHere();
}

quint32 MoJuWizard::runningDelaysHere() const
{
    return machine->runningDelaysHere();
}

bool MoJuWizard::holdForExit()
{
    return machine->holdForExit();
}
