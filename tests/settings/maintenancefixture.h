#pragma once

#include "settings/maintenancehost.h"
#include "settingsfixture.h"
#include "systemcommand.h"

#include <QFile>
#include <QMap>

// Stands in for the main window's maintenance side: every request becomes a
// line of the shared `events` ("clear counters", "flush", "prepare",
// "close cameras", "exit 0", "restart", "switch 2", "mount").
class RecordingMaintenanceHost : public MaintenanceHost
{
public:
    explicit RecordingMaintenanceHost(QStringList &events)
        : events(events)
    {
    }
    void clearCounters() override { events << QStringLiteral("clear counters"); }
    void flushAll() override { events << QStringLiteral("flush"); }
    void prepareShutdown() override { events << QStringLiteral("prepare"); }
    void closeCameras() override { events << QStringLiteral("close cameras"); }
    void exitProgram(int status) override { events << QStringLiteral("exit %1").arg(status); }
    void restartProgram() override { events << QStringLiteral("restart"); }
    bool switchParamGroup(int index) override
    {
        events << QStringLiteral("switch %1").arg(index);
        return switchSucceeds;
    }
    QString mountUsbDisk() override
    {
        events << QStringLiteral("mount");
        return mountPoint;
    }

    bool switchSucceeds = true;
    QString mountPoint;

private:
    QStringList &events;
};

// The settings fixture with the maintenance host registered. Boxes whose
// text is a key of `answers` get that answer, every other box `answer`.
class MaintenanceTest : public SettingsTest
{
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        ModalHook::install([this](const QString &kind, const QString &text) -> std::optional<int> {
            prompts << kind + QStringLiteral(": ") + text;
            host.events << kind + QStringLiteral(": ") + text;
            return answers.contains(text) ? answers.value(text) : answer;
        });
        setMaintenanceHost(&maintenance);
    }

    void TearDown() override
    {
        setMaintenanceHost(nullptr);
        SettingsTest::TearDown();
    }

    // The host commands recorded in this working folder, without their
    // time stamps ("reboot", "date -s ...").
    QStringList hostCommands() const
    {
        QStringList commands;
        QFile file(SystemCommand::recordFilePath());
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            return commands;
        for (const QByteArray &line : file.readAll().split('\n')) {
            if (!line.isEmpty())
                commands << QString::fromUtf8(line).section(QLatin1Char(' '), 1);
        }
        return commands;
    }

    QMap<QString, int> answers;
    RecordingMaintenanceHost maintenance{host.events};
};
