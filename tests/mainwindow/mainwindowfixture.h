#pragma once

#include "boardsimprocess.h"
#include "cameras/cameradiscovery.h"
#include "control/controlport.h"
#include "cameras/cameradrivers.h"
#include "control/gpio.h"
#include "params/iolabels.h"
#include "loadedparamstest.h"
#include "mainwindow/mojuwizard.h"
#include "control/ngholdrecord.h"
#include "cycleenginetestaccess.h"
#include "screentexts.h"

#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>

// The status bar's input and output names of a standard machine in a
// language, as start-up loads them.
inline void setIoLabels(int language)
{
    const IoLabels labels = loadIoLabels(MachineStandard, language);
    for (int i = 0; i < kLabelledInputs; ++i)
        IoInputNames[i] = labels.inputs[i];
    for (int i = 0; i < kLabelledOutputs; ++i)
        IoOutputNames[i] = labels.outputs[i];
}

// The loaded working folder with the lamp library stand-in, no camera
// driver registered, and the window's Modbus server on a free loopback port
// of its own.
class MainWindowTest : public LoadedParamsTest
{
protected:
    // The state a test sets up in the window's engine (in the engine's
    // thread); the window itself only reads it.
    static CycleState &engineState(MoJuWizard &window)
    {
        return CycleEngineTestAccess::state(window.monitorMachine().cycle());
    }

    void SetUp() override
    {
        qputenv("MOULD_MODBUS_PORT", "0");
        qputenv("MOULD_MODBUS_ADDRESS", "127.0.0.1");
        LoadedParamsTest::SetUp();
        setupGpio();  // the stand-in the setup tool put into the folder
        resetCameraDiscovery();
        clearCameraDrivers();
    }

    void TearDown() override
    {
        window.reset();
        english.reset();
        stopBoard();
        resetCameraDiscovery();
        clearCameraDrivers();
        qunsetenv("MOULD_MODBUS_PORT");
        qunsetenv("MOULD_MODBUS_ADDRESS");
        LoadedParamsTest::TearDown();
    }

    // The interface language, the status bar's names in it and, for
    // English, the shipped translation file.
    void useLanguage(int language)
    {
        Language = language;
        setIoLabels(language);
        if (language == LangEnglish)
            english.emplace();
        else
            english.reset();
    }

    MoJuWizard &build()
    {
        window = std::make_unique<MoJuWizard>();
        return *window;
    }

    // The window on a simulated IO board in the working folder, its IO
    // thread running as start-up runs it. Null when the board did not start.
    MoJuWizard *buildOnBoard()
    {
        if (!startBoard())
            return nullptr;
        qputenv("MOULD_IO_PORT", boardLink().toUtf8());
        MoJuWizard &main = build();
        qunsetenv("MOULD_IO_PORT");
        main.startIoLink();
        return &main;
    }

    // A new window in a new language: the window on a board started again,
    // full screen and shown, with no hold of the window before stored (each
    // language starts from the same screen). Null when the board did not
    // start or the window was never shown.
    MoJuWizard *showAgainIn(int language)
    {
        window.reset();
        stopBoard();
        QFile::remove(QString::fromLatin1(NgHoldRecord::kFile));
        useLanguage(language);
        MoJuWizard *main = buildOnBoard();
        if (!main)
            return nullptr;
        main->setGeometry(QGuiApplication::primaryScreen()->geometry());
        main->showFullScreen();
        return QTest::qWaitForWindowExposed(main) ? main : nullptr;
    }

    // The IO-board simulator behind the fixed link "ioboard" of the working
    // folder; again after stopBoard, on the same link.
    bool startBoard() { return board.start({QStringLiteral("--link"), boardLink()}); }
    // The link goes too: a link left to a closed pseudo-terminal could lead
    // the monitor to whatever process gets that terminal next.
    void stopBoard()
    {
        board.stop();
        QFile::remove(boardLink());
    }
    QString boardLink() const { return path(QStringLiteral("ioboard")); }

    // Rows of the operation log as "time|user|text".
    QStringList records() const
    {
        QStringList rows;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("recordReader"));
            db.setDatabaseName(path(QStringLiteral("RECORD.db")));
            if (db.open()) {
                QSqlQuery query(QStringLiteral("select recordtime, recordpassword, remarks from RECORD"), db);
                while (query.next()) {
                    rows << QStringList{query.value(0).toString(), query.value(1).toString(), query.value(2).toString()}
                                .join(QLatin1Char('|'));
                }
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("recordReader"));
        return rows;
    }

    bool recorded(const QString &text) const
    {
        for (const QString &row : records()) {
            if (row.endsWith(QLatin1Char('|') + text))
                return true;
        }
        return false;
    }

    std::unique_ptr<MoJuWizard> window;
    BoardSimProcess board;
    std::optional<ShippedEnglish> english;
};
