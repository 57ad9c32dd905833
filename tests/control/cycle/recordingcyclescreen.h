#pragma once

#include "control/cycle/cyclerecords.h"
#include "control/cycle/cyclescreen.h"

#include <QStringList>
#include <QThread>

#include <functional>

// The screen and records of a cycle as a list of what was called, with the
// thread each call ran in.
class RecordingCycleScreen : public CycleScreen, public CycleRecords
{
public:
    QStringList calls;
    QList<QThread *> threads;
    // Called with each call's name, in the thread it runs in.
    std::function<void(const QString &)> onCall;

    void record(const QString &line) override { note(QStringLiteral("record ") + line); }
    void showNotice(const QString &text) override { note(QStringLiteral("notice ") + text); }
    void hideNotice() override { note(QStringLiteral("hideNotice")); }
    void holdEntered() override { note(QStringLiteral("holdEntered")); }
    void holdLeft() override { note(QStringLiteral("holdLeft")); }
    void recheckHold() override { note(QStringLiteral("recheckHold")); }
    void learningEnded() override { note(QStringLiteral("learningEnded")); }
    void verdictShown(quint32 ng) override { note(QStringLiteral("verdictShown %1").arg(ng)); }
    void viewsChanged() override { note(QStringLiteral("viewsChanged")); }
    void wake() override { note(QStringLiteral("wake")); }

    void cycleBegan(qint64) override { note(QStringLiteral("cycleBegan")); }
    void cycleEnded() override { note(QStringLiteral("cycleEnded")); }
    void cycleCounted() override { note(QStringLiteral("cycleCounted")); }
    void checkResultDate() override { note(QStringLiteral("checkResultDate")); }

private:
    void note(const QString &call)
    {
        calls << call;
        threads << QThread::currentThread();
        if (onCall)
            onCall(call);
    }
};
