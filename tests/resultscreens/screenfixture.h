#pragma once

// A result store on the test's working folder, seeded with rows of today
// (and of earlier days where a test asks), the texts the screens read, and
// a record of every modal box the screens open.

#include "modalhook.h"
#include "../results/resultfixtures.h"
#include "screentexts.h"
#include "../results/searchdone.h"
#include "results/temperaturechartdata.h"
#include "base/texttable.h"
#include "widgets/dialogs/tipbox.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QTest>

#include <memory>
#include <optional>

constexpr int kWaitMs = 20000;

// One modal box as a screen opened it.
struct BoxSeen {
    QString kind;
    QString text;
};

class ResultScreenTest : public WorkDirTest
{
protected:
    void SetUp() override
    {
        WorkDirTest::SetUp();
        fillTextTable();
        Language = LangSimplifiedChinese;
        ModalHook::install([this](const QString &kind, const QString &text) -> std::optional<int> {
            boxes.append({kind, text});
            return answers.isEmpty() ? ModalHook::kAnswerOk : answers.takeFirst();
        });
    }

    void TearDown() override
    {
        ModalHook::clear();
        english.reset();
        Language = LangSimplifiedChinese;
        if (store && store->searchRunning()) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return !store->searchRunning(); }, kWaitMs));
        }
        store.reset();
        WorkDirTest::TearDown();
    }

    void useLanguage(int language)
    {
        Language = language;
        if (language == LangEnglish)
            english.emplace();
        else
            english.reset();
    }

    static QDateTime today(int hour, int minute = 0, int second = 0)
    {
        return QDateTime(QDate::currentDate(), QTime(hour, minute, second));
    }

    // Seeds rows into today's file, then opens the store on the folder and
    // waits for today's load.
    void openStore(const QList<RoundRecord> &todayRows)
    {
        if (!todayRows.isEmpty())
            seedRows(ResultFiles(root()).currentDatabase(), todayRows);
        store = std::make_unique<TemperatureChartData>(ResultFiles(root()));
        store->openDatabase();
        ASSERT_TRUE(QTest::qWaitFor([&] { return store->isReady(); }, kWaitMs));
    }

    void seedDay(const QDate &day, const QList<RoundRecord> &rows)
    {
        seedRows(ResultFiles(root()).dayFile(day), rows);
    }

    // An export tool that runs until the test creates "go" beside it, then
    // says it wrote kToolRows rows into the folder it was given.
    static constexpr int kToolRows = 3;
    void installWaitingTool()
    {
        const QString tool = ResultFiles::kExportTool;
        writeFile(tool, "#!/bin/sh\n"
                        "while [ \"$1\" != -dir ]; do shift; done\n"
                        "while [ ! -f \"$(dirname \"$0\")/go\" ]; do sleep 0.02; done\n"
                        "printf 'exported 3 rows to %sresult.csv\\r\\nexport finished\\r\\n' \"$2\"\n");
        QFile::setPermissions(path(tool), QFile::permissions(path(tool)) | QFileDevice::ExeOwner);
    }
    void releaseTool() { writeFile(QStringLiteral("pelmora/dravomil/go"), ""); }

    // The text of a box the screen shows without blocking, beginning with
    // `start`, once one is up; empty when none comes.
    static QString shownNotice(const QString &start)
    {
        QString text;
        const bool shown = QTest::qWaitFor(
            [&] {
                for (QWidget *w : QApplication::topLevelWidgets()) {
                    auto *box = qobject_cast<tipbox *>(w);
                    if (box && box->isVisible() && box->text().startsWith(start))
                        text = box->text();
                }
                return !text.isEmpty();
            },
            kWaitMs);
        return shown ? text : QString();
    }

    QStringList boxTexts() const
    {
        QStringList texts;
        for (const BoxSeen &b : boxes)
            texts << b.text;
        return texts;
    }

    std::unique_ptr<TemperatureChartData> store;
    QList<BoxSeen> boxes;
    QList<int> answers;  // answers of the next boxes, in order; then OK
    std::optional<ShippedEnglish> english;
};
