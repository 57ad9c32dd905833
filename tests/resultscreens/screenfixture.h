#pragma once

// A result store on the test's working folder, seeded with rows of today
// (and of earlier days where a test asks), the texts the screens read, and
// a record of every modal box the screens open.

#include "modalhook.h"
#include "resultfixtures.h"
#include "searchdone.h"
#include "temperaturechartdata.h"
#include "texttable.h"
#include "tipbox.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QTest>
#include <QTranslator>

#include <memory>

constexpr int kWaitMs = 20000;

// The English of the screens' own texts, as the program's translation file
// will carry them.
class ResultScreensEnglish : public QTranslator
{
public:
    QString translate(const char *, const char *source, const char *, int) const override
    {
        static const QHash<QString, QString> english = {
            {QStringLiteral("生产统计"), QStringLiteral("Statistics")},
            {QStringLiteral("温度波形图"), QStringLiteral("Temperature chart")},
            {QStringLiteral("全部"), QStringLiteral("All")},
            {QStringLiteral("相机号"), QStringLiteral("Camera")},
            {QStringLiteral("检测号"), QStringLiteral("Detect")},
            {QStringLiteral("区域号"), QStringLiteral("ROI")},
            {QStringLiteral("日期时间"), QStringLiteral("Time")},
            {QStringLiteral("确定"), QStringLiteral("Search")},
            {QStringLiteral("确认"), QStringLiteral("Search")},
            {QStringLiteral("导出数据"), QStringLiteral("Export")},
            {QStringLiteral("定时记录"), QStringLiteral("Regular")},
            {QStringLiteral("分钟"), QStringLiteral("min")},
            {QStringLiteral("温度°C"), QStringLiteral("Temperature °C")},
            {QStringLiteral("实时"), QStringLiteral("Live")},
            {QStringLiteral("暂停"), QStringLiteral("Paused")},
            {QStringLiteral("还原"), QStringLiteral("Restore")},
            {QStringLiteral("区域移动"), QStringLiteral("Drag")},
            {QStringLiteral("区域放大"), QStringLiteral("Zoom")},
            {QStringLiteral("显示标签"), QStringLiteral("Label on")},
            {QStringLiteral("隐藏标签"), QStringLiteral("Label off")},
            {QStringLiteral("成品检测"), QStringLiteral("Product")},
            {QStringLiteral("模腔检测"), QStringLiteral("Cavity")},
            {QStringLiteral("相机:%1_%2_区域:%3"), QStringLiteral("Camera:%1_%2_ROI:%3")},
            {QStringLiteral("日期:%1\n温度:%2"), QStringLiteral("Date:%1\nTemperature:%2")},
            {QStringLiteral("选择导出文件夹"), QStringLiteral("Choose the export folder")},
            {QStringLiteral("位置："), QStringLiteral("Look in:")},
            {QStringLiteral("文件夹："), QStringLiteral("Folder:")},
            {QStringLiteral("文件名："), QStringLiteral("File name:")},
            {QStringLiteral("类型："), QStringLiteral("Type:")},
            {QStringLiteral("取消"), QStringLiteral("Cancel")},
            {QStringLiteral("选择"), QStringLiteral("Choose")},
            {QStringLiteral("数据导出完成，共 %1 行\n文件：%2"), QStringLiteral("Export finished: %1 rows\nFile: %2")},
            {QStringLiteral("数据导出完成\n文件：%1"), QStringLiteral("Export finished\nFile: %1")},
        };
        return english.value(QString::fromUtf8(source));
    }
    bool isEmpty() const override { return false; }
};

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
        QCoreApplication::removeTranslator(&english);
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
            QCoreApplication::installTranslator(&english);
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
    ResultScreensEnglish english;
};
