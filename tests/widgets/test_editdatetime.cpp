/*
 * Tests EditDateTime's date and time editors and its applySystemTime path, with SystemCommand's
 * runner replaced by lambdas that either record or fail each command. A passing run must issue the
 * clock command and then the hardware-clock command in that order, and a failing one must log and
 * return false. The last two tests check that the fixture's prepareWorkFolder writes images into
 * the working folder and keeps one already there.
 */
#include "widgetfixture.h"

#include "widgets/dates/editdatetime.h"
#include "systemcommand.h"

#include <QDateEdit>
#include <QFile>
#include <QTimeEdit>

namespace {

class EditDateTimeTest : public WidgetTest
{
protected:
    // The runner is reset before the base teardown because a test's lambda captures locals of that
    // test body.
    void TearDown() override
    {
        SystemCommand::setRunnerForTesting(nullptr);
        WidgetTest::TearDown();
    }
};

}  // namespace

TEST_F(EditDateTimeTest, ApplyingTheTimeSetsTheClockThenTheHardwareClock)
{
    QStringList commands;
    SystemCommand::setRunnerForTesting([&](const QString &program, const QStringList &arguments) {
        // The program and its arguments are joined with '|' so that each command is stored as a
        // single comparable string.
        commands << (QStringList{program} + arguments).join(QLatin1Char('|'));
        SystemCommand::Result result;
        result.started = true;
        result.exitCode = 0;
        return result;
    });
    EditDateTime editor(QStringLiteral("时间"));
    editor.dateEdit()->setDate(QDate(2024, 2, 29));
    editor.timeEdit()->setTime(QTime(7, 5, 9));
    EXPECT_TRUE(editor.applySystemTime());
    // The date and time are formatted into one argument, and the hardware clock is synced only
    // after the system clock is set.
    EXPECT_EQ(commands, (QStringList{QStringLiteral("date|-s|2024-02-29 07:05:09"), QStringLiteral("hwclock|--systohc")}));
}

TEST_F(EditDateTimeTest, AFailingClockCommandIsLoggedAndReported)
{
    SystemCommand::setRunnerForTesting([](const QString &, const QStringList &) {
        SystemCommand::Result result;
        result.started = true;
        // A started command with exit code 1 counts as a failure.
        result.exitCode = 1;
        return result;
    });
    LogCapture log;
    EditDateTime editor(QStringLiteral("时间"));
    EXPECT_FALSE(editor.applySystemTime());
    EXPECT_TRUE(log.contains(QStringLiteral("setting the clock")));
}

TEST_F(EditDateTimeTest, EditorsShowDateAndTimeWithTheirFormats)
{
    EditDateTime editor(QStringLiteral("时间"));
    EXPECT_EQ(editor.dateEdit()->displayFormat(), QStringLiteral("yyyy-MM-dd"));
    EXPECT_EQ(editor.timeEdit()->displayFormat(), QStringLiteral("HH:mm:ss"));
    EXPECT_EQ(editor.dateEdit()->size(), QSize(330, 60));
    EXPECT_EQ(editor.maximumHeight(), 80);
    // Only the start of the time editor's style sheet is checked.
    EXPECT_TRUE(editor.timeEdit()->styleSheet().startsWith(QStringLiteral(
        "QTimeEdit::up-button{subcontrol-origin:border;subcontrol-position:right;image: url(./images/right.png);"
        "width: 60px;height: 60px;}")));
    editor.setCurrentDateTime();
    EXPECT_EQ(editor.dateEdit()->date(), QDate::currentDate());
}

using WorkFolderImagesTest = WidgetTest;

TEST_F(WorkFolderImagesTest, SetUpWritesTheImagesTheScreensLoadFromTheWorkingFolder)
{
    prepareWorkFolder();
    for (const char *name : {"edit.png", "left.png", "right.png", "slideru.png", "sliderd.png", "slidert.png",
                             "background.png", "title.png", "line.png"}) {
        const QString file = path(QStringLiteral("images/%1").arg(QLatin1String(name)));
        EXPECT_FALSE(QImage(file).isNull()) << name;
        // Each image must load as a picture and be writable by its owner.
        EXPECT_TRUE(QFile::permissions(file) & QFileDevice::WriteOwner) << name;
    }
}

TEST_F(WorkFolderImagesTest, SetUpKeepsAnImageAlreadyInPlace)
{
    writeFile(QStringLiteral("images/edit.png"), QByteArray("mine"));
    prepareWorkFolder();
    // prepareWorkFolder leaves a file already in place untouched, even when it is not an image.
    EXPECT_EQ(readFile(QStringLiteral("images/edit.png")), QStringLiteral("mine"));
}
