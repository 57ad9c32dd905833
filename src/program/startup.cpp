#include "program/startup.h"

#include "publish/agentprocess.h"
#include "publish/communicatemanager.h"
#include "control/controlport.h"
#include "control/cycle/cycleengine.h"
#include "control/cycle/interlock.h"
#include "control/iolinksettings.h"
#include "control/ngholdrecord.h"
#include "program/instanceguard.h"
#include "program/shutdownorder.h"
#include "base/globals.h"
#include "control/gpio.h"
#include "base/logmanager.h"
#include "app/mapplication.h"
#include "mainwindow/mojuwizard.h"
#include "params/parametermanager.h"
#include "widgets/sharedpixmaps.h"
#include "systemcommand.h"
#include "app/systemfunctions.h"
#include "app/taskmanager.h"
#include "results/temperaturechartdata.h"
#include "base/texttable.h"
#include "app/translator.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QScreen>
#include <QTextCodec>

namespace {

constexpr char kPublishConfig[] = "./pelmora/config.json";
// How long the start waits for the board to hold its first word before it
// loads the rest; a missing port ends the wait at once.
constexpr int kStartWordWaitMs = 1000;

// The locks live as long as the process (and pass to its restart in place).
InstanceLock &folderLock()
{
    static InstanceLock lock;
    return lock;
}

InstanceLock &lineLock()
{
    static InstanceLock lock;
    return lock;
}

// The IO link, up before cameras, templates, databases and screens load:
// its first word blocks mould close (or is the stored hold's), so that the
// last word of a monitor that died does not stand while this one loads.
// The cycle takes it over as it is, the line never closed in between.
std::unique_ptr<ControlPort> startIoLinkEarly(const SystemParam &record)
{
    const IoLinkSettings settings = IoLinkSettings::forComPort(record.comPort);
    if (!InstanceGuard::takeSerialLine(settings.portName, &lineLock()))
        return nullptr;
    auto link = std::make_unique<ControlPort>(settings, &record);
    CycleEngine::outputsBeforeLoad(*link, record, NgHoldRecord::storedKind());
    link->startIoThread();
    // The shutdown hook holds the machine through it until the window exists.
    gpControlPort = link.get();
    if (!link->waitForStartWord(kStartWordWaitMs))
        qWarning("IO board: the first output word is not confirmed on %s yet; it goes out as soon as the board "
                 "answers", qUtf8Printable(settings.portName));
    return link;
}

}  // namespace

int runMonitor(int argc, char **argv)
{
    QLoggingCategory::defaultCategory()->setEnabled(QtDebugMsg, true);
    QLoggingCategory::defaultCategory()->setEnabled(QtInfoMsg, true);

    auto *app = new MApplication(argc, argv);
    // Before anything of the working folder is opened: a second copy ends
    // here, leaving the running monitor's board, databases and counts alone.
    QString unguarded;
    if (!InstanceGuard::takeWorkingFolder(&folderLock(), &unguarded))
        return InstanceGuard::kRefusedExitCode;
    watchTerminationSignals();
    // Once the event loop runs, a restart of the monitor leaves it and
    // follows the ordered stop, which ends the publishing agent too. Before
    // that the agent is ended here: it is this monitor's, and the new image
    // starts its own.
    SystemCommand::setProgramRestarter([] {
        if (restartAfterOrderedStop())
            return true;
        AgentProcess::endWithMonitor();
        return restartInPlace();
    });
    // Whatever ends the program or the panel leaves the machine held, and
    // no result row only in memory.
    setShutdownHook([] {
        if (gpMainWidget)
            gpMainWidget->holdForExit();
        else if (gpControlPort)
            Interlock::blockForExit(*gpControlPort);
        TemperatureChartData::GetInstance()->flushPendingRows();
        AgentProcess::endWithMonitor();
    });
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
    qRegisterMetaType<QList<int>>("QList<int>");
    qRegisterMetaType<CommunicateManagerConfig>("CommunicateManagerConfig");

    // Sets up the log files and the log writer; lives as long as the run.
    const LogManager logs;
    if (!unguarded.isEmpty())
        qWarning("%s", qUtf8Printable(unguarded));
    TaskManager::GetInstance();
    qInfo("%s", qUtf8Printable(QStringLiteral("application") + programVersion() + QStringLiteral(" release")));

    setupGpio();
    createSharedLocks();
    fillTextTable();

    ParameterManager *parameters = ParameterManager::GetInstance();
    parameters->Init();
    parameters->publish();

    std::unique_ptr<ControlPort> link = startIoLinkEarly(*gpSystemParam);
    if (!link)
        return InstanceGuard::kRefusedExitCode;

    installEnglishTranslator(*app, Language);
    loadSharedPixmaps();

    TemperatureChartData::GetInstance()->openDatabase();

    // Unreadable parameters were posted to the operator by the load; the
    // notice shows once the window runs, never before the outputs are driven.
    // The cycle and the IO link run in a thread of their own: an input edge
    // becomes an output word without waiting for painting or a dialog.
    MoJuWizard::setCycleInThread(true);
    gpMainWidget = new MoJuWizard(parameters->loaded().params.station, std::move(link));
    TemperatureChartData::GetInstance()->setRegularInterval(gpSystemParam->tempSaveInterval);
    gpMainWidget->startIoLink();
    // The panel runs without a window manager, which would otherwise size a
    // full-screen window for us.
    gpMainWidget->setGeometry(QGuiApplication::primaryScreen()->geometry());
    gpMainWidget->showFullScreen();
    TaskManager::GetInstance()->Start();

    CommunicateManager::GetInstance()->init({QString::fromLatin1(kPublishConfig), programVersion()});
    SystemReady = true;

    // Every end now leaves the loop below (a termination signal, the menu's
    // exit, a restart of the monitor) instead of ending the process under its
    // running threads.
    endThroughEventLoop();
    const int status = app->exec();
    ShutdownOrder::run(ShutdownOrder::monitorSteps(), ShutdownOrder::monitorWatch(status));
    // The instance locks pass to the new image; back here only when it
    // could not start (logged), and this one ends.
    if (restartAsked())
        restartInPlace();
    delete app;
    return status;
}
