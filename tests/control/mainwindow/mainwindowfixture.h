#pragma once

#include "boardprocess.h"
#include "cameradiscovery.h"
#include "controlport.h"
#include "cameradrivers.h"
#include "globals.h"
#include "gpio.h"
#include "modalhook.h"
#include "mojuwizard.h"
#include "parametermanager.h"
#include "texttable.h"
#include "workdir.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>

// A working folder made by the setup tool with the lamp library stand-in,
// the parameters loaded as start-up loads them, and every modal box
// answered (and remembered) instead of blocking.
class MainWindowTest : public WorkDirTest
{
protected:
    void SetUp() override
    {
        WorkDirTest::SetUp();
        // The window's Modbus server on a free loopback port of its own.
        qputenv("MOULD_MODBUS_PORT", "0");
        qputenv("MOULD_MODBUS_ADDRESS", "127.0.0.1");
        prepareWorkFolder();  // with the lamp library stand-in
        setupGpio();
        createSharedLocks();
        fillTextTable();
        ParameterManager *manager = ParameterManager::GetInstance();
        manager->Init();
        manager->publish();
        resetCameraDiscovery();
        clearCameraDrivers();
        ModalHook::install([this](const QString &kind, const QString &text) {
            prompts << kind + QStringLiteral(": ") + text;
            return answer;
        });
    }

    void TearDown() override
    {
        window.reset();
        board.reset();
        resetCameraDiscovery();
        clearCameraDrivers();
        ModalHook::clear();
        ParameterManager::GetInstance()->CloseDatabase();
        gpSystemParam = nullptr;
        gpSystemParamEdit = nullptr;
        Language = LangSimplifiedChinese;
        qunsetenv("MOULD_MODBUS_PORT");
        qunsetenv("MOULD_MODBUS_ADDRESS");
        WorkDirTest::TearDown();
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
        const QString link = path(QStringLiteral("ioboard"));
        board = std::make_unique<BoardProcess>(link);
        if (!board->start())
            return nullptr;
        qputenv("MOULD_IO_PORT", link.toUtf8());
        MoJuWizard &main = build();
        qunsetenv("MOULD_IO_PORT");
        gpControlPort->startIoThread(&main, &MoJuWizard::Run);
        return &main;
    }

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

    std::optional<int> answer = ModalHook::kAnswerOk;
    QStringList prompts;
    std::unique_ptr<MoJuWizard> window;
    std::unique_ptr<BoardProcess> board;
};
