#include "program/startup.h"

#include "publish/communicatemanager.h"
#include "control/controlport.h"
#include "base/globals.h"
#include "app/gpio.h"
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

}  // namespace

int runMonitor(int argc, char **argv)
{
    QLoggingCategory::defaultCategory()->setEnabled(QtDebugMsg, true);
    QLoggingCategory::defaultCategory()->setEnabled(QtInfoMsg, true);

    auto *app = new MApplication(argc, argv);
    watchTerminationSignals();
    SystemCommand::setProgramRestarter(restartInPlace);
    // Whatever ends the program or the panel leaves the machine held, and
    // no result row only in memory.
    setShutdownHook([] {
        if (gpMainWidget)
            gpMainWidget->holdForExit();
        else if (gpControlPort)
            gpControlPort->holdForExit();
        TemperatureChartData::GetInstance()->flushPendingRows();
    });
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
    qRegisterMetaType<QList<int>>("QList<int>");
    qRegisterMetaType<CommunicateManagerConfig>("CommunicateManagerConfig");

    new LogManager;
    TaskManager::GetInstance();
    qInfo("%s", qUtf8Printable(QStringLiteral("application") + programVersion() + QStringLiteral(" release")));

    setupGpio();
    createSharedLocks();
    fillTextTable();

    ParameterManager *parameters = ParameterManager::GetInstance();
    parameters->Init();
    parameters->publish();

    installEnglishTranslator(*app, Language);
    loadSharedPixmaps();

    TemperatureChartData::GetInstance()->openDatabase();

    // Unreadable parameters were posted to the operator by the load; the
    // notice shows once the window runs, never before the outputs are driven.
    // The cycle and the IO link run in a thread of their own: an input edge
    // becomes an output word without waiting for painting or a dialog.
    MoJuWizard::setCycleInThread(true);
    gpMainWidget = new MoJuWizard(parameters->loaded().params.station);
    TemperatureChartData::GetInstance()->setRegularInterval(gpSystemParam->tempSaveInterval);
    gpMainWidget->startIoLink();
    // The panel runs without a window manager, which would otherwise size a
    // full-screen window for us.
    gpMainWidget->setGeometry(QGuiApplication::primaryScreen()->geometry());
    gpMainWidget->showFullScreen();
    TaskManager::GetInstance()->Start();

    CommunicateManager::GetInstance()->init({QString::fromLatin1(kPublishConfig), programVersion()});
    SystemReady = true;

    const int status = app->exec();
    TemperatureChartData::GetInstance()->flushPendingRows();
    return status;
}
